/*
 * Edits a copy of the caller's settings, held in m_settings, which is also where the caller finds
 * the outcome. On opening, TransferDataToWindow shows the settings in the controls. OK goes
 * through TransferDataFromWindow, which can refuse the input, while Draw Guides keeps what it can
 * and closes regardless. Run shows the dialog and turns its result code into an answer; Cancel
 * leaves m_settings unchanged.
 */
#include "pipes/ui/LateralPipeCopy.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace pipesui {

CLateralPipeCopy::CLateralPipeCopy(wxWindow* parent, const pipes::LateralCopySettings& settings)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_settings(settings)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Spacing"), 0, wxALIGN_CENTER_VERTICAL);
    m_spacing = new wxTextCtrl(this, IDC_SPACING);
    grid->Add(m_spacing, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Number"), 0, wxALIGN_CENTER_VERTICAL);
    m_count = new wxTextCtrl(this, IDC_COUNT);
    grid->Add(m_count, 1, wxEXPAND);

    auto* directions = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new set of exclusive buttons. Displacement below carries it too; without
    // it the direction and mode buttons would form one set, and choosing a mode would clear the
    // direction.
    m_directions[0] = new wxRadioButton(this, IDC_UPSTREAM, "Upstream", wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    m_directions[1] = new wxRadioButton(this, IDC_DOWNSTREAM, "Downstream");
    for (wxRadioButton* r : m_directions) directions->Add(r, 0, wxALL, 4);
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    m_modes[0] = new wxRadioButton(this, IDC_DISPLACEMENT, "Displacement", wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    m_modes[1] = new wxRadioButton(this, IDC_PARALLEL, "Parallel");
    m_modes[2] = new wxRadioButton(this, IDC_GUIDE_LINES, "Guide Lines");
    for (wxRadioButton* r : m_modes) modes->Add(r, 0, wxALL, 4);

    auto* drawGuides = new wxButton(this, IDC_DRAW_GUIDES, "Draw Guides");
    drawGuides->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // What was typed comes along when it is a number of its range: the
        // dialog opens again with it after the guide line.
        kit::TakeNumber(m_spacing, m_settings.spacing, kit::Between(0.1, 10000));
        kit::TakeInteger(m_count, m_settings.count, 1, 1000);
        ReadChoices();
        EndModal(IDC_DRAW_GUIDES);
    });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(directions, 0, wxLEFT | wxRIGHT, 6);
    top->Add(modes, 0, wxLEFT | wxRIGHT, 6);
    top->Add(drawGuides, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // This handler does not call Skip, so the default one, which would fill the controls, does not
    // run; the transfer has to be called here.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) {
        TransferDataToWindow();
        kit::ShowKeyboard();
    });
}

bool CLateralPipeCopy::TransferDataToWindow()
{
    kit::ShowPlainNumber(m_spacing, m_settings.spacing);
    kit::ShowInteger(m_count, m_settings.count);
    // Values outside the known choices fall back to the first button: a mode of 7 selects
    // Displacement, and a direction of 5 selects Upstream.
    m_directions[m_settings.direction == 1 ? 1 : 0]->SetValue(true);
    m_modes[m_settings.mode >= 0 && m_settings.mode <= 2 ? m_settings.mode : 0]->SetValue(true);
    return true;
}

void CLateralPipeCopy::ReadChoices()
{
    m_settings.direction = m_directions[1]->GetValue() ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (m_modes[i]->GetValue()) m_settings.mode = i;
}

bool CLateralPipeCopy::TransferDataFromWindow()
{
    // Both numbers are read into locals first, so a refusal changes nothing: with a spacing of 50
    // and a count of 2000, the count is refused and the old spacing stays too.
    double spacing = m_settings.spacing;
    int count = m_settings.count;
    if (!kit::ReadNumber(m_spacing, "spacing", spacing, kit::Between(0.1, 10000)) ||
        !kit::ReadInteger(m_count, "number of copies", count, 1, 1000))
        return false;
    m_settings.spacing = spacing;
    m_settings.count = count;
    ReadChoices();
    return true;
}

pipes::LateralCopyAnswer CLateralPipeCopy::Run()
{
    const int result = ShowModal();
    if (result == IDC_DRAW_GUIDES) return pipes::LateralCopyAnswer::DrawGuides;
    // Any result other than Draw Guides or OK counts as Cancel.
    return result == wxID_OK ? pipes::LateralCopyAnswer::Ok : pipes::LateralCopyAnswer::Cancel;
}

}  // namespace pipesui
