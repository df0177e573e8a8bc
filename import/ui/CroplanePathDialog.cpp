/*
 * Lets the user pick guidance files from a folder and hands their paths to the guidance import.
 * The folder comes from the settings or the browse button, a scan of it fills m_Found, and list
 * row r stands for m_Found[r], which is how a selection turns into paths. An accepted OK leaves
 * the paths in m_SelectedFiles and the folder in the settings. The installer is declared as an
 * import format window at the end, and the function it installs builds a new dialog for each
 * choice.
 */
#include "import/ui/CroplanePathDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

namespace {

using kit::W;

}  // namespace

CCroplanePath::CCroplanePath(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, import::kChooserCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_strFolder =
        platform::CurrentSettings().GetString(import::kFolderSection, import::kFolderKey, "");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pFolder =
        new wxTextCtrl(this, IDC_FOLDER, W(m_strFolder), wxDefaultPosition, wxSize(420, -1));
    row->Add(m_pFolder, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* browse = new wxButton(this, IDC_BROWSE_FOLDER, "Browse Folder");
    row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    m_FileList =
        new wxListCtrl(this, IDC_FILE_LIST, wxDefaultPosition, wxSize(560, 220), wxLC_REPORT);
    m_FileList->AppendColumn("File", wxLIST_FORMAT_LEFT, 300);
    m_FileList->AppendColumn("Last Modified", wxLIST_FORMAT_LEFT, 120);
    m_FileList->AppendColumn("Size", wxLIST_FORMAT_RIGHT, 90);
    top->Add(m_FileList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    ok->SetDefault();
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); });
    // The handler does not call Skip, so wxDialog's own closing on wxID_OK does not run and a
    // refused OK leaves the dialog open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnOK()) EndModal(wxID_OK);
    });
    // Without a stored folder nothing is scanned, and the list stays empty until a folder is
    // browsed.
    if (!m_strFolder.empty()) RefreshFileList();
}

int CCroplanePath::DoModal()
{
    m_SelectedFiles.clear();
    const int result = ShowModal();
    if (result != wxID_OK) m_SelectedFiles.clear();
    return result == wxID_OK ? wxID_OK : wxID_CANCEL;
}

void CCroplanePath::OnBrowseFolder()
{
    wxDirDialog dialog(this, "Select Destination Directory", W(m_strFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    m_strFolder = std::string(dialog.GetPath().utf8_str());
    // "/data/fields" becomes "/data/fields/", while the root "/" already ends in a slash and stays
    // as it is.
    if (!m_strFolder.empty() && m_strFolder.back() != '/') m_strFolder += '/';
    m_pFolder->ChangeValue(W(m_strFolder));
    RefreshFileList();
}

void CCroplanePath::RefreshFileList()
{
    // Rows and m_Found are replaced together, because OnOK uses a row number as an index into
    // m_Found.
    m_FileList->DeleteAllItems();
    m_Found = import::ScanGuidanceFolder(m_strFolder);
    for (std::size_t r = 0; r < m_Found.size(); ++r) {
        const import::FoundFile& f = m_Found[r];
        const long item = m_FileList->InsertItem(static_cast<long>(r),
                                                 W(import::FoundFileName(m_strFolder, f.path)));
        m_FileList->SetItem(item, 1, W(import::FoundFileDate(f.modified)));
        m_FileList->SetItem(item, 2,
                            wxString::Format("%llu", static_cast<unsigned long long>(f.size)));
    }
    // The newest file comes chosen.
    if (!m_Found.empty()) m_FileList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The widths set in the constructor last until the first scan. With rows the columns fit their
    // longest entry; an empty list has none to measure, so they fit the headers.
    for (int c = 0; c < 3; ++c)
        m_FileList->SetColumnWidth(c,
                                   m_Found.empty() ? wxLIST_AUTOSIZE_USEHEADER : wxLIST_AUTOSIZE);
}

bool CCroplanePath::OnOK()
{
    m_strFolder = std::string(m_pFolder->GetValue().utf8_str());
    m_SelectedFiles.clear();
    // Starting at -1 makes the search begin with the first row, and -1 comes back after the last
    // selected one. With rows 0 and 2 selected, r runs 0, 2, -1, so the paths keep the list's
    // order.
    for (long r = -1;
         (r = m_FileList->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
        if (r >= 0 && static_cast<std::size_t>(r) < m_Found.size())
            m_SelectedFiles.push_back(m_Found[r].path);
    if (m_SelectedFiles.empty()) {
        platform::CurrentPrompt().Message(import::kNoItemSelected);
        return false;
    }
    // Reached only with a selection, so neither Cancel nor a refused OK changes the stored folder.
    platform::CurrentSettings().SetString(import::kFolderSection, import::kFolderKey, m_strFolder);
    return true;
}

namespace importui {

void InstallCroplaneChooser()
{
    import::SetFolderChooser([](std::vector<std::string>& chosen) {
        CCroplanePath dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // On Cancel the caller's list is left untouched.
    if (dialog.DoModal() != wxID_OK) return false;
    chosen = dialog.m_SelectedFiles;
    return true;
});
}  // namespace importui

}  // namespace importui

namespace {

// Set up with the import commands: the guidance reader chooses its files with this dialog.
const kit::DeclareFormatWindow kCroplanePathDialogWindow(kit::FormatKind::Import,
                                                         importui::InstallCroplaneChooser);

}  // namespace
