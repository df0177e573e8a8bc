/*
 * Runs the Topcon AG3 export from a small modal dialog. The constructor builds the controls and
 * ends in OnInitDialog, which has m_writer gather the job's data before the window is shown. The
 * path lives both in m_strFileName and in the edit box, and DoDataExchange copies it one way or
 * the other. OK passes the path to that same m_writer, so the gathering has to come first.
 */
#include "export/ui/ExportAG3Dialog.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdio>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/SharedDialogs.h"
#include "document/ui/BrantlowDocument.h"
#include "export/TopconAG3Export.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

// The function-local static is shared by all instances and keeps its chooser until another is set.
// While it is empty, the real file dialog is used.
std::function<std::string()>& Chooser()
{
    static std::function<std::string()> chooser;
    return chooser;
}

}  // namespace

void CExportAG3Dialog::SetFileChooserForTesting(std::function<std::string()> chooser)
{
    Chooser() = std::move(chooser);
}

// The job is dereferenced here, so doc must not be null.
CExportAG3Dialog::CExportAG3Dialog(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Topcon AG3"), m_writer(*doc)
{
    m_pFileName =
        new wxTextCtrl(this, IDC_FILE_NAME, "", wxDefaultPosition, wxSize(440, -1), wxTE_DONTWRAP);
    auto* choose = new wxButton(this, IDC_EXPORT_FILE_NAME, "Export File Name");
    choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedExportFileName(); });

    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    // The event is not skipped, so wxDialog's own OK handling does not run and a false result
    // leaves the dialog open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnBnClickedOk()) EndModal(wxID_OK);
    });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(choose, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_pFileName, 1, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 12);
    top->AddStretchSpacer(1);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 12);
    SetSizer(top);
    // Set before Fit, which does not go below the minimum size.
    SetMinSize(ConvertDialogToPixels(wxSize(310, 90)));
    Fit();

    OnInitDialog();
}

int CExportAG3Dialog::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CExportAG3Dialog::DoDataExchange(bool save)
{
    if (save)
        m_strFileName = exportui::TypedExportPath(m_pFileName, "ag3");
    else
        m_pFileName->ChangeValue(wxString::FromUTF8(m_strFileName));
}

void CExportAG3Dialog::OnInitDialog()
{
    DoDataExchange(false);
    m_writer.Gather();
    std::string notes;
    // A line break goes before each note but the first, so three notes make one message of three
    // lines.
    for (const std::string& note : m_writer.Notes()) notes += (notes.empty() ? "" : "\n") + note;
    if (!notes.empty()) platform::CurrentPrompt().Message(notes);
}

void CExportAG3Dialog::OnBnClickedExportFileName()
{
    std::string path;
    if (Chooser()) {
        path = Chooser()();
    } else {
        wxFileDialog dialog(this, "Export File Name", "", m_pFileName->GetValue(), "",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath().utf8_string();
    }
    // Cancel gives an empty path, and the edit box stays as typed.
    if (path.empty()) return;
    DoDataExchange(true);
    m_strFileName = path;
    DoDataExchange(false);
}

bool CExportAG3Dialog::OnBnClickedOk()
{
    DoDataExchange(true);
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (m_strFileName.empty()) {
        char text[512];
        std::snprintf(text, sizeof text, exportfmt::kCannotCreate, "");
        prompt.Message(text);
        return false;
    }
    const CExportAG3::Outcome outcome = m_writer.Write(m_strFileName);
    // The message is shown whether or not a file was written; the written flag alone decides if
    // the dialog closes.
    if (!outcome.message.empty()) prompt.Message(outcome.message);
    return outcome.written;
}

namespace {

// The AG3 export (no ribbon, menu or accelerator entry; its result is not used): the command runs
// the dialog on the active job.
const kit::DeclareFormatWindow kExportAG3DialogWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportAG3,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Declared before the dialog, so it is destroyed after it and covers the dialog's
            // opening and closing too.
            const exportui::KeepShownSurface keep(context);
            CExportAG3Dialog dialog(&context.document->GetJob(), context.frame);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
});

}  // namespace
