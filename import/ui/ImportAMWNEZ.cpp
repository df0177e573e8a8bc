/*
 * Asks for the path, unit and height kind of an NEZ file and runs the import step from its own OK
 * button. m_options is the shared state: ShowMembers writes it to the controls and TakeControls
 * reads them back, so a method that shows it again must take the controls first. The dialog ends
 * with OK only when the step returns true; otherwise it stays open with the entries kept.
 */
#include "import/ui/ImportAMWNEZ.h"

#include "kit/ui/FormatWindows.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

CImportAMWNEZ::CImportAMWNEZ(const import::NezOptions& options, import::NezImportStep import,
                             wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import AMW NEZ File"),
      m_options(options),
      m_import(std::move(import))
{
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse NEZ File");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_pPath = new wxTextCtrl(this, IDC_NEZ_FILE, "", wxDefaultPosition, wxSize(360, -1));
    auto* path = new wxBoxSizer(wxHORIZONTAL);
    path->Add(browse, 0, wxRIGHT, 6);
    path->Add(m_pPath, 1);

    auto* units = new wxStaticBoxSizer(wxVERTICAL, this, "Units");
    const char* const unitTexts[3] = {"Data in Meters", "Data in US Survey Feet",
                                      "Data in International Feet"};
    // The ids are not consecutive, so the array index serves as the value of m_options.units: 0
    // meters, 1 US survey feet, 2 international feet. Texts and ids must keep the same order.
    const int unitIds[3] = {IDC_METERS, IDC_US_FEET, IDC_INTERNATIONAL_FEET};
    for (int i = 0; i < 3; ++i) {
        // wxRB_GROUP on the first button opens the group and the others join it, so choosing one
        // clears the rest.
        m_pUnits[i] = new wxRadioButton(units->GetStaticBox(), unitIds[i], unitTexts[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        units->Add(m_pUnits[i], 0, wxALL, 3);
    }
    auto* heights = new wxStaticBoxSizer(wxVERTICAL, this, "Heights");
    const char* const heightTexts[2] = {"Import Heights as Natural",
                                        "Import Heights as Design Height"};
    // The index is again the stored value: 0 natural, 1 design.
    const int heightIds[2] = {IDC_NATURAL, IDC_DESIGN};
    for (int i = 0; i < 2; ++i) {
        m_pHeights[i] =
            new wxRadioButton(heights->GetStaticBox(), heightIds[i], heightTexts[i],
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        heights->Add(m_pHeights[i], 0, wxALL, 3);
    }
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    choices->Add(units, 1, wxRIGHT, 8);
    choices->Add(heights, 1);

    m_Message =
        new wxTextCtrl(this, IDC_MESSAGE, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_Message->Disable();
    m_Progress = new wxGauge(this, IDC_PROGRESS, 100);

    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    // Without Skip the default closing on wxID_OK does not run, so OnOK alone decides when the
    // dialog ends. Cancel needs no handler, as wxDialog closes on wxID_CANCEL by itself.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(path, 0, wxALL | wxEXPAND, 8);
    top->Add(choices, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(m_Message, 0, wxALL | wxEXPAND, 8);
    top->Add(m_Progress, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    // Must come after the path field and all the radio buttons exist, since it writes to them.
    ShowMembers();
}

bool CImportAMWNEZ::DoModal()
{
    return ShowModal() == wxID_OK;
}

void CImportAMWNEZ::ShowMembers()
{
    m_pPath->ChangeValue(wxString::FromUTF8(m_options.path));
    // The clamp keeps an out-of-range option inside the array: 5 selects button 2 and -1 selects
    // button 0.
    m_pUnits[std::clamp(m_options.units, 0, 2)]->SetValue(true);
    m_pHeights[std::clamp(m_options.heights, 0, 1)]->SetValue(true);
}

void CImportAMWNEZ::TakeControls()
{
    m_options.path = m_pPath->GetValue().utf8_string();
    for (int i = 0; i < 3; ++i)
        if (m_pUnits[i]->GetValue()) m_options.units = i;
    m_options.heights = m_pHeights[1]->GetValue() ? 1 : 0;
}

void CImportAMWNEZ::OnBrowse()
{
    // Saves a unit or height chosen before browsing; ShowMembers below rewrites all these controls
    // from m_options and would otherwise set them back.
    TakeControls();
    wxFileDialog dialog(this, "Open", "", "*.nez", "NEZ files (*.nez)|*.nez|All files (*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    m_options.path = dialog.GetPath().utf8_string();
    ShowMembers();
}

void CImportAMWNEZ::OnOK()
{
    TakeControls();
    m_Message->ChangeValue("");
    // A dialog given no step stays open on OK, as does one whose step returns false.
    if (m_import && m_import(m_options)) EndModal(wxID_OK);
}

namespace importui {

void InstallAmwNezDialog()
{
    import::SetNezDialogRunner([](import::NezOptions& options, const import::NezImportStep& step) {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    CImportAMWNEZ dialog(options, step, parent);
    const bool ok = dialog.DoModal();
    // Copied back after Cancel too. The caller then gets what the last Browse or OK took from the
    // controls, but not edits made after that.
    options = dialog.m_options;
    return ok;
});
}  // namespace importui

}  // namespace importui

namespace {

// Set up with the import commands: the NEZ dialog asks the reader its questions.
const kit::DeclareFormatWindow kImportAMWNEZWindow(kit::FormatKind::Import,
                                                   importui::InstallAmwNezDialog);

}  // namespace
