/*
 * Gathers a base path, a natural and a design surface and a set of ticks, then has one
 * CExportTopconCivil writer produce each requested file at the base path plus that file's suffix.
 * The constructor builds the controls and finishes with OnInitDialog, whose refusal is kept in
 * m_abort for DoModal to act on. DoDataExchange joins the controls, the members and the writer, so
 * it has to run before anything reads the members. The command registered at the end runs the
 * dialog inside a guard that puts the plan's surface back.
 */
#include "export/ui/ExportTopconCivilDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "document/ui/BrantlowDocument.h"
#include "export/TopconCivilExport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace {

// The chooser sits in a function-local static, so it is built on first use and stays set for later
// dialogs until it is replaced. An empty function means the real file dialog is used.
std::function<std::string()>& CivilChooser()
{
    static std::function<std::string()> chooser;
    return chooser;
}

using kit::W;

}  // namespace

void CExportTopconCivilDialog::SetFileChooserForTesting(std::function<std::string()> chooser)
{
    CivilChooser() = std::move(chooser);
}

// The document is dereferenced for both m_doc and the writer, so it must not be null and must
// outlive the dialog. The writer gets the prompt that is current at construction.
CExportTopconCivilDialog::CExportTopconCivilDialog(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Topcon Civil"),
      m_doc(*doc),
      m_writer(*doc, platform::CurrentPrompt())
{
    auto* choose = new wxButton(this, IDC_EXPORT_FILE_NAME, "Export File Name");
    choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedExportFileName(); });
    m_pFileName =
        new wxTextCtrl(this, IDC_FILE_NAME, "", wxDefaultPosition, wxSize(420, -1), wxTE_DONTWRAP);
    m_pNatural = new wxChoice(this, IDC_NATURAL_SURFACE, wxDefaultPosition, wxSize(220, -1));
    m_pDesign = new wxChoice(this, IDC_DESIGN_SURFACE, wxDefaultPosition, wxSize(220, -1));
    m_pNaturalBox = new wxCheckBox(this, IDC_EXPORT_NATURAL, "Export Natural Surface");
    m_pDesignBox = new wxCheckBox(this, IDC_EXPORT_DESIGN, "Export Design Surface");
    m_pSectionLines = new wxCheckBox(this, IDC_EXPORT_SECTION_LINES, "Export Section Lines");
    m_pStrings = new wxCheckBox(this, IDC_EXPORT_STRINGS, "Export Strings");
    m_pPoints = new wxCheckBox(this, IDC_EXPORT_POINTS, "Export Points");
    m_pBenchmarks = new wxCheckBox(this, IDC_EXPORT_BENCHMARKS, "Export BenchMarks");
    m_pProgress =
        new wxTextCtrl(this, IDC_PROGRESS, "", wxDefaultPosition, wxSize(-1, -1), wxTE_READONLY);

    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    // The handler does not skip the event, so wxDialog's own closing on wxID_OK does not run and a
    // false result leaves the dialog open. Cancel has no handler here and closes in the standard
    // way.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnBnClickedOk()) EndModal(wxID_OK);
    });

    auto* path = new wxBoxSizer(wxHORIZONTAL);
    path->Add(choose, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    path->Add(m_pFileName, 1, wxALIGN_CENTER_VERTICAL);

    auto* surfaces = new wxFlexGridSizer(2, 8, 12);
    surfaces->AddGrowableCol(0, 1);
    surfaces->Add(m_pNatural, 1, wxEXPAND);
    surfaces->Add(m_pNaturalBox, 0, wxALIGN_CENTER_VERTICAL);
    surfaces->Add(m_pDesign, 1, wxEXPAND);
    surfaces->Add(m_pDesignBox, 0, wxALIGN_CENTER_VERTICAL);

    auto* files = new wxBoxSizer(wxVERTICAL);
    files->Add(m_pSectionLines, 0, wxBOTTOM, 4);
    files->Add(m_pStrings, 0, wxBOTTOM, 4);
    files->Add(m_pPoints, 0, wxBOTTOM, 4);
    files->Add(m_pBenchmarks, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pProgress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(path, 0, wxEXPAND | wxALL, 12);
    top->Add(surfaces, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(files, 0, wxALL, 12);
    top->AddStretchSpacer(1);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizer(top);
    SetMinSize(ConvertDialogToPixels(wxSize(331, 207)));
    Fit();

    // This has to come last, since OnInitDialog fills the controls made above. A constructor
    // cannot return a result, so a refusal is kept for DoModal.
    m_abort = !OnInitDialog();
}

// Callers must use this rather than ShowModal, which knows nothing of m_abort and would show the
// dialog with empty surface lists.
int CExportTopconCivilDialog::DoModal()
{
    if (m_abort) return IDCANCEL_RESULT;
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// With save true the controls go into the members and the writer; with false the members go back
// to the controls. The surface choices take part only in the save direction, so a write-back
// leaves their selection alone.
void CExportTopconCivilDialog::DoDataExchange(bool save)
{
    if (save) {
        m_strFileName = m_pFileName->GetValue().utf8_string();
        // The surfaces reach the writer by name, not by number. A choice with no entries gives an
        // empty name.
        m_writer.m_naturalSurface = m_pNatural->GetStringSelection().utf8_string();
        m_writer.m_designSurface = m_pDesign->GetStringSelection().utf8_string();
        m_bExportNatural = m_pNaturalBox->GetValue();
        m_bExportDesign = m_pDesignBox->GetValue();
        m_bExportPoints = m_pPoints->GetValue();
        m_bExportStrings = m_pStrings->GetValue();
        m_bExportSectionLines = m_pSectionLines->GetValue();
        // Both flags are passed on because one lines file carries strings and section outlines,
        // and the writer must know which of them to put in.
        m_writer.m_exportStrings = m_bExportStrings != 0;
        m_writer.m_exportSectionLines = m_bExportSectionLines != 0;
        m_bExportBenchmarks = m_pBenchmarks->GetValue();
        m_strProgress = m_pProgress->GetValue().utf8_string();
    } else {
        // ChangeValue, unlike SetValue, sends no text event.
        m_pFileName->ChangeValue(W(m_strFileName));
        m_pNaturalBox->SetValue(m_bExportNatural != 0);
        m_pDesignBox->SetValue(m_bExportDesign != 0);
        m_pPoints->SetValue(m_bExportPoints != 0);
        m_pStrings->SetValue(m_bExportStrings != 0);
        m_pSectionLines->SetValue(m_bExportSectionLines != 0);
        m_pBenchmarks->SetValue(m_bExportBenchmarks != 0);
        m_pProgress->ChangeValue(W(m_strProgress));
    }
}

// Shows the default members, then sorts the job's surfaces into the two choices by kind. A missing
// list and an empty one are refused alike, with a message.
bool CExportTopconCivilDialog::OnInitDialog()
{
    DoDataExchange(false);
    const CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!list || list->GetCount() == 0) {
        platform::CurrentPrompt().Message(exportfmt::kNoSurfaces);
        return false;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (!s) continue;
        // A surface of neither kind appears in neither choice, so a job can pass the test above
        // and still leave one or both choices empty.
        if (s->GetKind() == kSurfaceNatural) m_pNatural->Append(W(s->GetName()));
        if (s->GetKind() == kSurfaceDesign) m_pDesign->Append(W(s->GetName()));
    }
    // Index 0 is valid only when there is an entry, hence the count test before each preselection.
    if (m_pNatural->GetCount() > 0) m_pNatural->SetSelection(0);
    if (m_pDesign->GetCount() > 0) m_pDesign->SetSelection(0);
    return true;
}

void CExportTopconCivilDialog::OnBnClickedExportFileName()
{
    std::string path;
    if (CivilChooser()) {
        path = CivilChooser()();
    } else {
        wxFileDialog dialog(this, "Export File Name", "", m_pFileName->GetValue(), "",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath().utf8_string();
    }
    // Cancel leaves the members and the controls as they were.
    if (path.empty()) return;
    // The order matters. Reading the controls first keeps ticks made since the last exchange,
    // which the write-back would otherwise reset to old member values. The path is set after the
    // read, which would otherwise replace it with the text in the box.
    DoDataExchange(true);
    m_strFileName = path;
    DoDataExchange(false);
}

void CExportTopconCivilDialog::ShowProgress(const std::string& text)
{
    m_strProgress = text;
    m_pProgress->ChangeValue(W(text));
    // The files are written inside the button's handler, so the event loop cannot repaint
    // meanwhile. Update draws the text at once; without it the user would not see the step before
    // its file is written.
    m_pProgress->Update();
}

// Runs a fixed table of steps, skipping those whose flag is 0. With no box ticked no step runs,
// the result is true and the dialog closes.
bool CExportTopconCivilDialog::OnBnClickedOk()
{
    // The table below copies the flags as it is built, so the controls must be read before it.
    DoDataExchange(true);
    // OK can be pressed again after a failure, and the list must then hold the paths of the latest
    // run only.
    m_written.clear();
    struct Step {
        int flag;
        const char* progress;
        const char* suffix;
        std::function<bool(const std::string&)> write;
    };
    // Strings and section lines share one step. Ticking either or both writes the lines file once,
    // and the writer's own two flags decide what goes into it.
    const Step steps[] = {
        {m_bExportPoints, "Creating Points File", exportfmt::kPointsSuffix,
         [this](const std::string& p) { return m_writer.WritePointsFile(p); }},
        {m_bExportNatural, "Creating Natural Triangles File", exportfmt::kNaturalSuffix,
         [this](const std::string& p) { return m_writer.WriteSurfaceFile(p, false); }},
        {m_bExportDesign, "Creating Design Triangles File", exportfmt::kDesignSuffix,
         [this](const std::string& p) { return m_writer.WriteSurfaceFile(p, true); }},
        {m_bExportStrings || m_bExportSectionLines, "Creating Lines File", exportfmt::kLinesSuffix,
         [this](const std::string& p) { return m_writer.WriteLinesFile(p); }},
        {m_bExportBenchmarks, "Creating Benchmarks File", exportfmt::kControlsSuffix,
         [this](const std::string& p) { return m_writer.WriteControlsFile(p); }},
    };
    bool all = true;
    for (const Step& step : steps) {
        if (!step.flag) continue;
        ShowProgress(step.progress);
        // The suffix is appended to the base path as it stands, so the files of one export differ
        // only in their endings.
        const std::string path = m_strFileName + step.suffix;
        // A failure clears the result but does not end the loop. If points fail and benchmarks
        // succeed, only the benchmarks path is recorded and the dialog stays open; the next OK
        // writes all ticked files again.
        if (step.write(path))
            m_written.push_back(path);
        else
            all = false;
    }
    return all;
}

namespace {

// The Topcon CIVIL export: the command runs the dialog on the active job.
const kit::DeclareFormatWindow kExportTopconCivilDialogWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportCivil,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Declared before the dialog, so it is destroyed after it: the plan's surface is put
            // back once the dialog and its writer are gone.
            const exportui::KeepShownSurface keep(context);
            CExportTopconCivilDialog dialog(&context.document->GetJob(), context.frame);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
