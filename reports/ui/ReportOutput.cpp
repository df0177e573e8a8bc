/*
 * Shows the result of a grading run as a list of report lines and offers a printed report and a
 * volumes CSV from the same field. ShowGradingReport makes the dialog, sets the run's settings in
 * its public members and then shows it; the list is built when wxWidgets initialises the dialog,
 * so the settings must be in place by then. The list and the printed report both read those
 * settings through RunOf.
 */
#include "reports/ui/ReportOutput.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/BrantlowDoc.h"
#include "fields/FieldJobPart.h"
#include "gradingreports/DesignReport.h"

namespace {

constexpr const char* kPerformed =
    "Grading has been performed. Please review cut/fill results in the results dialog to the left. "
    "To "
    "graphically view results create a design surface, triangulate and contour.";

gradingreports::DesignReportRun RunOf(const CReportOutput& d)
{
    // The values are matched by position, so their order must follow that of DesignReportRun.
    return {d.m_gridSize, d.m_smoothing, d.m_smoothing1, d.m_smoothing2};
}

}  // namespace

CReportOutput::CReportOutput(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Report", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, kPerformed);
    text->Wrap(FromDIP(520));
    top->Add(text, 0, wxALL | wxEXPAND, FromDIP(8));
    m_list = new wxListBox(this, kListId, wxDefaultPosition, FromDIP(wxSize(540, 300)), 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL);
    top->Add(m_list, 1, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(8));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kPrintReportId, "Print Report"), 0, wxRIGHT, FromDIP(6));
    buttons->Add(new wxButton(this, kVolsCsvId, "Vols CSV"), 0, wxRIGHT, FromDIP(6));
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, FromDIP(6));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(8));
    SetSizerAndFit(top);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrintReport(); }, kPrintReportId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnVolsCsv(); }, kVolsCsvId);
    CentreOnParent();
}

CReportOutput::~CReportOutput() = default;

bool CReportOutput::TransferDataToWindow()
{
    // wxWidgets calls this from the dialog's init event, once ShowModal has begun. The list is
    // filled even when the base transfer fails, and the base result is what is returned.
    const bool ok = wxDialog::TransferDataToWindow();
    FillReportList();
    return ok;
}

void CReportOutput::BuildDesignReport(std::vector<std::string>& lines) const
{
    // Without a field, lines stays as it came in, so the list box ends up empty.
    if (const CField* field = fields::GetField(m_doc))
        gradingreports::BuildDesignReport(*field, m_doc.m_nLengthUnit2, RunOf(*this), lines);
}

void CReportOutput::FillReportList()
{
    // Cleared first, so that a second transfer replaces the lines instead of repeating them.
    m_list->Clear();
    std::vector<std::string> lines;
    BuildDesignReport(lines);
    for (const std::string& line : lines) m_list->Append(wxString::FromUTF8(line));
}

void CReportOutput::OnPrintReport()
{
    const CField* field = fields::GetField(m_doc);
    if (!field) return;
    // Drive and directory are joined as they stand, with no separator put between them.
    gradingreports::WriteDesignReport(*field, m_doc.m_nLengthUnit2, RunOf(*this),
                                      std::string(m_doc.GetDrive()) + m_doc.GetDirectory(),
                                      m_doc.GetJobName());
}

void CReportOutput::OnVolsCsv()
{
    const CField* field = fields::GetField(m_doc);
    if (!field) return;
    // Unlike the printed report, this one is given no grid size or smoothing settings.
    gradingreports::WriteVolumesCsv(*field, m_doc.m_nLengthUnit2,
                                    std::string(m_doc.GetDrive()) + m_doc.GetDirectory(),
                                    m_doc.GetJobName());
}

namespace reportsui {

void ShowGradingReport(CBrantlowDoc& doc, wxWindow* parent, double gridSize, bool smoothing,
                       double smoothing1, double smoothing2)
{
    CReportOutput dialog(doc, parent);
    dialog.m_gridSize = gridSize;
    dialog.m_smoothing = smoothing;
    dialog.m_smoothing1 = smoothing1;
    dialog.m_smoothing2 = smoothing2;
    dialog.ShowModal();
}

}  // namespace reportsui
