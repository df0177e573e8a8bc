/*
 * Asks for an edge offset and a cell size and lays grid points over one section of the field or
 * over all of them. The members hold the truth: the edits are read into m_options, and the
 * controls are filled again from the members. Check and OK both begin with that reading and stop
 * when it fails. Check then only counts, while OK changes the job and leaves the outcome in
 * m_report for the caller.
 */
#include "gridlp/ui/GridCurrentFieldDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"

namespace gridlpui {

namespace {

// Six significant digits without trailing zeros: 10.0 gives 10, and 1234567 gives 1.23457e+06.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

CGridCurrentFieldDlg::CGridCurrentFieldDlg(CBrantlowDoc& doc, CField& field, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_doc(doc), m_field(field)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_all = new wxCheckBox(this, IDC_DO_ALL_SECTIONS, "Do all sections");
    top->Add(m_all, 0, wxALL, 8);
    auto row = [&](const char* label, wxTextCtrl*& ctrl, int id, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        ctrl = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(120, -1), style);
        grid->Add(ctrl, 1, wxEXPAND);
    };
    row("Current Field", m_section, IDC_CURRENT_FIELD, wxTE_READONLY);
    row("Offset Distance to Edge", m_offset, IDC_EDGE_OFFSET, 0);
    row("Grid Size", m_size, IDC_GRID_SIZE, 0);
    auto* check = new wxButton(this, IDC_CHECK, "Check");
    // The button takes the label column of the two-column sizer, so the count it produces stands
    // beside it.
    grid->Add(check, 0);
    m_inside = new wxTextCtrl(this, IDC_INSIDE_COUNT, "", wxDefaultPosition, wxSize(120, -1),
                              wxTE_READONLY);
    grid->Add(m_inside, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "New points"), 0, wxALIGN_CENTER_VERTICAL);
    m_new =
        new wxTextCtrl(this, IDC_NEW_COUNT, "", wxDefaultPosition, wxSize(120, -1), wxTE_READONLY);
    grid->Add(m_new, 1, wxEXPAND);
    grid->AddGrowableCol(1);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // Set before the transfer at the end, which shows this text as it stands.
    m_sectionText = SectionText();
    m_all->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDoAllSections(); });
    check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheck(); });
    // The event is not skipped, so wxDialog's own OK handling does not run and OnOK alone decides
    // whether the dialog closes.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    TransferDataToWindow();
}

std::string CGridCurrentFieldDlg::SectionText()
{
    // The field counts sections from 0 and the user from 1: index 0 reads "Section 1".
    if (m_options.allSections) return "All Sections";
    char text[32];
    std::snprintf(text, sizeof text, "Section %d", m_field.GetCurrentSection() + 1);
    return text;
}

bool CGridCurrentFieldDlg::TransferDataToWindow()
{
    m_all->SetValue(m_options.allSections);
    m_section->ChangeValue(wxString::FromUTF8(m_sectionText));
    m_offset->ChangeValue(Number(m_options.edgeOffset));
    m_size->ChangeValue(Number(m_options.gridSize));
    m_inside->ChangeValue(wxString::Format("%d", m_insideCount));
    m_new->ChangeValue(wxString::Format("%d", m_newCount));
    return true;
}

bool CGridCurrentFieldDlg::TransferDataFromWindow()
{
    // Read into locals first, so a refused box leaves the options as they were.
    double offset = 0.0, size = 0.0;
    // The grid size steps every pattern: it must be a real distance.
    if (!kit::ReadNumber(m_offset, "offset distance to edge", offset) ||
        !kit::ReadNumber(m_size, "grid size", size, kit::Between(0.01, kit::kNoValueLimit)))
        return false;
    m_options.allSections = m_all->GetValue();
    m_options.edgeOffset = offset;
    m_options.gridSize = size;
    return true;
}

void CGridCurrentFieldDlg::OnDoAllSections()
{
    // Stored separately because the transfer below stores nothing when a number is refused, and
    // the section text must follow the tick either way. The transfer back then puts the last good
    // numbers over a refused edit.
    m_options.allSections = m_all->GetValue();
    TransferDataFromWindow();
    m_sectionText = SectionText();
    TransferDataToWindow();
}

void CGridCurrentFieldDlg::OnCheck()
{
    if (!TransferDataFromWindow()) return;
    const gridlp::GridPointCounts counts =
        gridlp::CountGridPoints(m_field, m_doc.m_points, m_options);
    // These counts stay on show until the next Check, whatever is edited meanwhile.
    m_insideCount = counts.inside;
    m_newCount = counts.candidates;
    TransferDataToWindow();
}

void CGridCurrentFieldDlg::OnOK()
{
    if (!TransferDataFromWindow()) return;
    m_report = gridlp::LayGridPoints(m_doc, m_field, m_options);
    switch (m_report.result) {
    case gridlp::GridPointsResult::BadSection:
        return;  // stays open
    case gridlp::GridPointsResult::NotArchived:
        // The caller sees a cancel here; m_report tells it apart from the user's own.
        EndModal(wxID_CANCEL);
        return;
    default:
        EndModal(wxID_OK);
        return;
    }
}

}  // namespace gridlpui
