/*
 * Collects the settings of the pipe report in a dialog and writes the report when OK is pressed.
 * The transfer methods copy between the controls and the members, and MakeReport works from the
 * members alone, so the transfer has to come first. MakeReport's result says whether the dialog
 * may close, while m_written says whether a report was written; the two can differ. Its checks and
 * questions come before the plan image is drawn, because they can end the run or change what is
 * printed.
 */
#include "pipes/ui/PipeReportDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

#include "document/BrantlowDoc.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/SharedDialogs.h"
#include "pipes/PipeJobCommands.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipeReport.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "planview/PointLayer.h"
#include "planview/ReportImages.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace pipesui {

namespace {

std::string Lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The question asked; the answer when it ended with OK, else nothing.
bool Ask(wxWindow* parent, const std::string& question, const std::string& second,
         std::string& answer)
{
    CAskQuestion ask(parent);
    ask.m_strQuestion = question;
    ask.m_strQuestion2 = second;
    // Pressing OK without typing answers "yes". The answer comes back in lower case, so callers
    // need to test only for 'n'.
    ask.m_strAnswer = "Yes";
    ask.TransferDataToWindow();
    // Any other ending leaves the caller's `answer` as it was.
    if (RunPipeDialog(ask) != wxID_OK) return false;
    ask.TransferDataFromWindow();
    answer = Lower(ask.m_strAnswer);
    return true;
}

// The world the report's plan shows: the survey and every pipe, with a
// margin of a twentieth each way.
planview::WorldWindow ReportWindow(const CBrantlowDoc& doc, const pipes::CPipes& network)
{
    // The limits start inside out, so the first point added sets all four. If nothing is added, x0
    // stays above x1, and the default window is returned further down.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto add = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    // The survey's limits are used only when they are in order.
    if (doc.m_points.GetMaxX() >= doc.m_points.GetMinX()) {
        add(doc.m_points.GetMinX(), doc.m_points.GetMinY());
        add(doc.m_points.GetMaxX(), doc.m_points.GetMaxY());
    }
    for (const auto& p : network.pipes)
        for (std::size_t i = 0; i < p->alignmentX.size() && i < p->alignmentY.size(); ++i)
            add(p->alignmentX[i], p->alignmentY[i]);
    planview::WorldWindow window;
    if (x0 > x1) return window;
    // The margin is at least 1: an extent of 200 gets 10 each side, while an extent of 8 gets 1
    // instead of 0.4. A single point therefore still gives a window 2 wide and 2 high.
    const double mx = std::max(1.0, (x1 - x0) / 20), my = std::max(1.0, (y1 - y0) / 20);
    window.xmin = x0 - mx;
    window.xmax = x1 + mx;
    window.ymin = y0 - my;
    window.ymax = y1 + my;
    return window;
}

}  // namespace

CPipeReport::CPipeReport(CBrantlowDoc& doc, kit::IPlanView* view, wxWindow* parent)
    : wxDialog(parent, IDD, pipes::kPipeReportCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_view(view)
{
    // Logo and supplier start from the stored values; MakeReport stores them again.
    m_logo = platform::CurrentSettings().GetString("PIPES", "LOGO", "");
    m_supplier = pipes::ReadPipeReportSupplier();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Report name"), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, IDC_NAME, "", wxDefaultPosition, wxSize(380, -1));
    grid->Add(m_name, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Logo (JPEG)"), 0, wxALIGN_CENTER_VERTICAL);
    m_logoBox = new wxTextCtrl(this, IDC_LOGO, "");
    grid->Add(m_logoBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Header"), 0, wxALIGN_TOP);
    m_headerBox =
        new wxTextCtrl(this, IDC_HEADER, "", wxDefaultPosition, wxSize(380, 120), wxTE_MULTILINE);
    grid->Add(m_headerBox, 1, wxEXPAND);
    top->Add(grid, 1, wxEXPAND | wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_sections = new wxCheckBox(this, IDC_SECTIONS, "Display Sections");
    m_quote = new wxCheckBox(this, IDC_QUOTE, "Display Quote");
    m_landscape = new wxRadioButton(this, IDC_LANDSCAPE, "Landscape", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_portrait = new wxRadioButton(this, IDC_PORTRAIT, "Portrait");
    for (wxWindow* w : {static_cast<wxWindow*>(m_sections), static_cast<wxWindow*>(m_quote),
                        static_cast<wxWindow*>(m_landscape), static_cast<wxWindow*>(m_portrait)})
        row->Add(w, 0, wxALL, 4);
    top->Add(row, 0, wxLEFT | wxRIGHT, 4);
    auto* supplier = new wxStaticBoxSizer(wxVERTICAL, this, "Supplier (on the quote)");
    auto* fields = new wxFlexGridSizer(2, 4, 6);
    fields->AddGrowableCol(1);
    // Box i, caption i and m_supplier[i] belong together, so the boxes must be kept in the order
    // of kSupplierFields.
    for (int i = 0; i < pipes::kSupplierFieldCount; ++i) {
        wxWindow* box = supplier->GetStaticBox();
        fields->Add(new wxStaticText(box, wxID_ANY, pipes::kSupplierFields[i].caption), 0,
                    wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(box, IDC_SUPPLIER + i, "");
        m_supplierBoxes.push_back(edit);
        fields->Add(edit, 1, wxEXPAND);
    }
    supplier->Add(fields, 0, wxEXPAND | wxALL, 4);
    top->Add(supplier, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    m_quote->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableSupplier(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The event is not skipped, so the dialog's own OK handling does not close it. A
            // failed check, or false from MakeReport, keeps it open with its entries.
            if (!Validate() || !TransferDataFromWindow()) return;
            if (!MakeReport()) return;
            // EndModal is valid only while the dialog runs modally; otherwise just the return code
            // is set.
            if (IsModal())
                EndModal(wxID_OK);
            else
                SetReturnCode(wxID_OK);
        },
        wxID_OK);
}

bool CPipeReport::TransferDataToWindow()
{
    m_sections->SetValue(m_displaySections);
    m_quote->SetValue(m_displayQuote);
    m_name->ChangeValue(wxString::FromUTF8(m_reportName));
    m_logoBox->ChangeValue(wxString::FromUTF8(m_logo));
    m_headerBox->ChangeValue(wxString::FromUTF8(m_header));
    m_landscape->SetValue(m_orientation == 0);
    m_portrait->SetValue(m_orientation != 0);
    // A list shorter than the boxes leaves the remaining boxes empty.
    for (std::size_t i = 0; i < m_supplierBoxes.size(); ++i)
        m_supplierBoxes[i]->ChangeValue(
            wxString::FromUTF8(i < m_supplier.size() ? m_supplier[i] : std::string()));
    // SetValue on the tick box sends no event, so the supplier boxes must be brought into line
    // here.
    EnableSupplier();
    return true;
}

void CPipeReport::EnableSupplier()
{
    for (wxTextCtrl* box : m_supplierBoxes) box->Enable(m_quote->GetValue());
}

bool CPipeReport::TransferDataFromWindow()
{
    m_displaySections = m_sections->GetValue();
    m_displayQuote = m_quote->GetValue();
    // A name of blanks alone becomes empty and is refused by MakeReport. The header is taken as
    // typed, with its spaces and line breaks.
    m_reportName = m_name->GetValue().Strip(wxString::both).utf8_string();
    m_logo = m_logoBox->GetValue().Strip(wxString::both).utf8_string();
    m_header = m_headerBox->GetValue().utf8_string();
    m_orientation = m_portrait->GetValue() ? 1 : 0;
    m_supplier.clear();
    // Boxes that are greyed out are read as well, so the supplier's details are kept when no quote
    // is wanted.
    for (wxTextCtrl* box : m_supplierBoxes)
        m_supplier.push_back(box->GetValue().Strip(wxString::both).utf8_string());
    return true;
}

bool CPipeReport::MakeReport()
{
    // Cleared first, so an early return cannot leave the result of an earlier run standing.
    m_written = false;
    pipes::CPipes* network = pipes::GetPipes(m_doc);
    if (!network) return true;
    // Comes before the settings are stored: a missing name changes nothing and keeps the dialog
    // open.
    if (m_reportName.empty()) {
        platform::CurrentPrompt().Message(kNoName);
        return false;
    }
    // Stored before the questions, so the entries are kept even if the user turns back at one of
    // them.
    platform::CurrentSettings().SetString("PIPES", "LOGO", m_logo);
    pipes::WritePipeReportSupplier(m_supplier);

    // Nothing joined: the user may go back and run Recalculate All first.
    const bool joined = std::any_of(network->pipes.begin(), network->pipes.end(),
                                    [](const auto& p) { return !p->GetJoinsTo().empty(); });
    std::string answer;
    // An answer without an 'n', such as "yes" or an empty one, closes the dialog with no report
    // written. "No", or leaving the question without OK, goes on.
    if (!joined && Ask(this, pipes::kNoJoinsQuestion, pipes::kReturnQuestion, answer) &&
        answer.find('n') == std::string::npos)
        return true;
    // Catchments in use are worked out again, so that the areas printed
    // follow the pipes as they are now (and a pipe drawn since gets its
    // own); a network without any catchment is left as it is.
    if (std::any_of(network->pipes.begin(), network->pipes.end(),
                    [](const auto& p) { return p->GetCatchmentArea() > 0.001; }))
        pipes::AssignPointCatchment(m_doc, *network);
    // True for a network without pipes, which therefore skips the question.
    const bool sized = std::all_of(network->pipes.begin(), network->pipes.end(),
                                   [](const auto& p) { return !p->sizeRunLengths.empty(); });
    // Only the first letter counts here: "no" skips the sizes dialog, while "yes" or an empty
    // answer opens it. The report goes on however that dialog ends.
    if (!sized && Ask(this, pipes::kSizesQuestion, "", answer) &&
        (answer.empty() || answer[0] != 'n')) {
        CPipesBOMPipes sizes(m_doc, this);
        RunPipeDialog(sizes);
    }

    pipes::PipeReportSettings settings;
    settings.displaySections = m_displaySections;
    settings.displayQuote = m_displayQuote;
    // Always a .pdf, beside the job unless the name says where; the finish
    // tells the full path.
    settings.reportPath = pipes::PipeReportPath(m_doc, m_reportName);
    settings.logoPath = m_logo;
    settings.headerText = m_header;
    settings.orientation = m_orientation;
    settings.supplier = m_supplier;

    planview::PlanPageContent content;
    // Without a plan view the content keeps its default flags and surface.
    if (m_view) {
        content.flags = m_view->GetDisplayFlags();
        content.currentSurface = m_view->GetCurrentSurface();
        content.view = m_view;
    }
    content.textHeight = planview::ReadTextHeight();
    std::string error;
    auto plan = planview::RenderPlanToImage(m_doc, ReportWindow(m_doc, *network),
                                            m_orientation == 0, content, error);
    // Done before the image is checked, so the view's scene is also invalidated when drawing the
    // plan failed.
    if (m_view) m_view->InvalidateScene();
    if (!plan || !plan->Ok()) {
        platform::CurrentPrompt().Message(pipes::kErrorLoadingImage);
        return true;
    }
    // The method returns true even when writing fails: the dialog closes, and m_written carries
    // the outcome.
    m_written = pipes::WritePipeReport(m_doc, *network, settings, *plan);
    return true;
}

}  // namespace pipesui
