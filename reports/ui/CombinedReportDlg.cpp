/*
 * Shows one modal dialog for the combined report in two forms, PDF and CSV, and turns its controls
 * into a report job. The mode fixed at construction decides which controls are enabled, the file
 * extension and which writer runs. A registered command reaches RunCombinedReport, which opens the
 * dialog over the plan view's job; OK then goes through WriteReport, which checks the typed
 * values, gathers the options, builds the job from the document and hands both to gradingreports.
 * A guard object holds the plan's shown surface for the length of the writing.
 */
#include "reports/ui/CombinedReportDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/ui/ExportUiSupport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gradingreports/CombinedReport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/Companions.h"
#include "kit/ui/PlanView.h"
#include "planview/PlanPrinting.h"
#include "planview/PointLayer.h"
#include "platform/Prompt.h"

namespace reportsui {

namespace {

constexpr const char* kNoName = "Please give the report a name (Report Name).";
constexpr const char* kBadDepth = "The topsoil depth must be a number.";

// The part of the plan the view shows, in world units.
planview::WorldWindow ShownWindow(kit::IPlanView& view)
{
    view.UpdateViewTransform();
    const planview::ViewConversion conversion = view.GetViewConversion();
    const wxSize size = view.GetWindow()->GetClientSize();
    const auto a = conversion.ScreenToWorld(0, 0);
    const auto b = conversion.ScreenToWorld(size.x, size.y);
    planview::WorldWindow w;
    // The two corners are sorted by coordinate, since world y may grow upwards while screen y
    // grows downwards: corners (0, 100) and (200, 0) give x 0 to 200 and y 0 to 100.
    w.xmin = std::min(a.x, b.x);
    w.xmax = std::max(a.x, b.x);
    w.ymin = std::min(a.y, b.y);
    w.ymax = std::max(a.y, b.y);
    return w;
}

// The command context of the plan view the dialog reports from.
kit::Context ContextOfView(kit::IPlanView* view)
{
    kit::Context context;
    // A null view, or one that is no wxView, fails the cast and leaves the context without view or
    // document.
    if (auto* v = dynamic_cast<wxView*>(view)) {
        context.view = v;
        context.document = dynamic_cast<CBrantlowDocument*>(v->GetDocument());
    }
    return context;
}

// Accepts a finite number that fills the whole field, blanks around it aside. " 12.5 " gives 12.5;
// "12.5m" stops strtod at the m and "1e999" overflows to infinity, so both are refused. Text that
// is not blank overwrites value even when the result is false, so callers must test the result
// first.
bool ParseNumber(const wxString& text, double& value)
{
    const std::string s = text.Strip(wxString::both).utf8_string();
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

}  // namespace

CCombinedReport::CCombinedReport(CBrantlowDoc& doc, kit::IPlanView* view, wxWindow* parent,
                                 Mode mode)
    : wxDialog(parent, wxID_ANY, mode == kCsv ? "Report (CSV)" : "Combined Report (PDF)",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_view(view),
      m_mode(mode)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    auto* pictures = new wxStaticBoxSizer(wxVERTICAL, this, "Include");
    m_pipeReport = new wxCheckBox(pictures->GetStaticBox(), kPipeReportId, "Pipe Report");
    m_natural = new wxCheckBox(pictures->GetStaticBox(), kNaturalId, "Natural Surface");
    m_design = new wxCheckBox(pictures->GetStaticBox(), kDesignId, "Design Surface");
    m_cutFill = new wxCheckBox(pictures->GetStaticBox(), kCutFillId, "Cut / Fill Surface");
    m_ponding = new wxCheckBox(pictures->GetStaticBox(), kPondingId, "Ponding Surface");
    for (wxCheckBox* box : {m_pipeReport, m_natural, m_design, m_cutFill, m_ponding})
        pictures->Add(box, 0, wxALL, FromDIP(3));
    options->Add(pictures, 1, wxALL | wxEXPAND, FromDIP(6));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    m_one = new wxRadioButton(this, kOneToPageId, "1 to Page", wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
    m_two = new wxRadioButton(this, kTwoToPageId, "2 to Page");
    m_one->SetValue(true);
    layout->Add(m_one, 0, wxALL, FromDIP(3));
    layout->Add(m_two, 0, wxALL, FromDIP(3));
    layout->AddSpacer(FromDIP(10));
    m_topsoil = new wxCheckBox(this, kTopsoilId, "Report Topsoil Volumes");
    layout->Add(m_topsoil, 0, wxALL, FromDIP(3));
    auto* depthRow = new wxBoxSizer(wxHORIZONTAL);
    depthRow->Add(new wxStaticText(this, wxID_ANY, "Topsoil depth"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    m_depth = new wxTextCtrl(this, kTopsoilDepthId, "0");
    depthRow->Add(m_depth, 1);
    layout->Add(depthRow, 0, wxALL | wxEXPAND, FromDIP(3));
    options->Add(layout, 1, wxALL | wxEXPAND, FromDIP(6));
    top->Add(options, 0, wxEXPAND);

    top->Add(new wxStaticText(this, wxID_ANY, "Report Name"), 0, wxLEFT | wxRIGHT, FromDIP(8));
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    m_name = new wxTextCtrl(this, kReportNameId, "", wxDefaultPosition, FromDIP(wxSize(360, -1)));
    nameRow->Add(m_name, 1, wxRIGHT, FromDIP(6));
    nameRow->Add(new wxButton(this, kBrowseId, "Browse"));
    top->Add(nameRow, 0, wxALL | wxEXPAND, FromDIP(8));

    top->Add(new wxStaticText(this, wxID_ANY, "Header Text (Optional) [for tab use Ctrl - Tab]"), 0,
             wxLEFT | wxRIGHT, FromDIP(8));
    m_header = new wxTextCtrl(this, kHeaderTextId, "", wxDefaultPosition, FromDIP(wxSize(420, 120)),
                              wxTE_MULTILINE);
    top->Add(m_header, 1, wxALL | wxEXPAND, FromDIP(8));
    // Starts from the header kept with the field; edits made here go into the report's options and
    // are not stored back by this dialog.
    if (const CField* field = fields::GetField(m_doc))
        m_header->SetValue(wxString::FromUTF8(field->m_reportHeader));

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(8));
    SetSizerAndFit(top);

    const bool csv = mode == kCsv;
    // The two sets of controls are enabled in opposition: CSV leaves topsoil and its depth, PDF
    // the rest. The name and Browse serve both. Disabled controls still exist, so WriteReport can
    // read them in either mode.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_header, m_ponding, m_natural, m_design,
                                                        m_cutFill, m_one, m_two, m_pipeReport})
        w->Enable(!csv);
    m_topsoil->Enable(csv);
    m_depth->Enable(csv);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
    // This handler does not skip the event, so wxDialog's own OK handling does not run and an OK
    // press closes the dialog only through OnOk.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        kit::ShowKeyboard();
        // Skipping passes the event on to wxDialog's own initialisation, which would otherwise be
        // cut off.
        e.Skip();
    });
    CentreOnParent();
}

// Pairs with the ShowKeyboard of the init event; RunCombinedReport keeps the dialog on its stack,
// so this runs however ShowModal ends.
CCombinedReport::~CCombinedReport()
{
    kit::HideKeyboard();
}

void CCombinedReport::OnBrowse()
{
    const bool csv = m_mode == kCsv;
    const char* extension = csv ? ".csv" : ".pdf";
    wxFileDialog chooser(this, "Report Name", wxString::FromUTF8(m_doc.GetDirectory()),
                         csv ? "*.csv" : "*.pdf",
                         csv ? "csv files (*.csv)|*.csv" : "pdf files (*.pdf)|*.pdf", wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK) return;
    m_name->SetValue(
        wxString::FromUTF8(core::TypedFileName(chooser.GetPath().utf8_string(), extension)));
}

bool CCombinedReport::WriteReport()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    // The name as typed, with the report's extension once: "comboA" writes
    // comboA.pdf, and comboA.csv in the CSV form (also for "comboA.pdf").
    const bool csv = m_mode == kCsv;
    const std::string name = core::TypedFileName(m_name->GetValue().utf8_string(),
                                                 csv ? ".csv" : ".pdf", {csv ? ".pdf" : ".csv"});
    // This check and the one for the depth return before the job is built, so a refused entry
    // writes no file and the focus lands on the control to correct.
    if (name.empty()) {
        prompt.Message(kNoName);
        m_name->SetFocus();
        return false;
    }
    gradingreports::CombinedReportOptions o;
    o.pipeReport = m_pipeReport->GetValue();
    o.natural = m_natural->GetValue();
    o.design = m_design->GetValue();
    o.cutFill = m_cutFill->GetValue();
    o.ponding = m_ponding->GetValue();
    // Holds the radio choice and not a count: 0 stands for "1 to Page", 1 for "2 to Page".
    o.picturesPerPage = m_two->GetValue() ? 1 : 0;
    o.headerText = m_header->GetValue().utf8_string();
    o.topsoil = m_topsoil->GetValue();
    // The short-circuit parses the depth only for a CSV with topsoil ticked, so odd text in an
    // unused box does not block a report.
    if (m_mode == kCsv && o.topsoil && !ParseNumber(m_depth->GetValue(), o.topsoilDepth)) {
        prompt.Message(kBadDepth);
        m_depth->SetFocus();
        return false;
    }
    wxBusyCursor wait;
    // The pictures and the topsoil figures load the surfaces they read; the
    // plan goes back to the surface it showed.
    const exportui::KeepShownSurface keep(ContextOfView(m_view));
    // The job is made and written while keep is alive; keep is destroyed when WriteReport returns,
    // after the writer has finished with the surfaces.
    gradingreports::CombinedReportJob job = gradingreports::CombinedJobOf(m_doc);
    if (m_mode == kCsv) {
        if (!o.topsoil) job.cutTopsoil = nullptr;
        gradingreports::WriteCombinedCsv(job, o, name);
    } else {
        // Plan pictures need a view for their window, display flags and text height; without one,
        // job.picture stays as CombinedJobOf left it.
        if (m_view) {
            planview::PlanPageContent content;
            content.flags = m_view->GetDisplayFlags();
            content.textHeight = planview::ReadTextHeight();
            content.view = m_view;
            job.picture = gradingreports::PlanPictures(m_doc, ShownWindow(*m_view), content);
        }
        gradingreports::WriteCombinedPdf(job, o, name);
    }
    if (m_view) m_view->InvalidateScene();
    return true;
}

void CCombinedReport::OnOk()
{
    if (!WriteReport()) return;
    EndModal(wxID_OK);
}

namespace {

bool HasJob(const kit::Context& c, int)
{
    kit::IPlanView* view = kit::PlanViewOf(c);
    return view && view->GetJob();
}

void RunCombinedReport(const kit::Context& c, int id)
{
    kit::IPlanView* view = kit::PlanViewOf(c);
    // Repeats the test of HasJob, because the job is dereferenced below and the handler does not
    // rely on having been gated.
    if (!view || !view->GetJob()) return;
    CCombinedReport dialog(*view->GetJob(), view, c.frame,
                           id == kCmdCombinedCsv ? CCombinedReport::kCsv : CCombinedReport::kPdf);
    dialog.ShowModal();
}

}  // namespace

void RegisterCombinedReportCommands()
{
    for (int id : {kCmdCombinedPdf, kCmdCombinedCsv}) kit::Register(id, RunCombinedReport, HasJob);
}

}  // namespace reportsui
