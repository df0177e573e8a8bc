// "Select Croplane Path Folder": the guidance files (".path", ".shp") of a
// folder tree, newest first, with their dates and sizes. OK hands back the
// chosen rows' paths, top to bottom, and keeps the folder for next time.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "import/GuidanceImport.h"

class wxListCtrl;
class wxTextCtrl;

class CCroplanePath : public wxDialog {
public:
    enum { IDC_FOLDER = 1086, IDC_BROWSE_FOLDER = 1088, IDC_FILE_LIST = 1001 };

    explicit CCroplanePath(wxWindow* parent);

    // wxID_OK with m_SelectedFiles filled, or wxID_CANCEL with it empty.
    int DoModal();
    void OnBrowseFolder();
    // Lists the files under m_strFolder again.
    void RefreshFileList();
    // False (the dialog stays open) when no row is chosen.
    bool OnOK();

    std::string m_strFolder;
    std::vector<import::FoundFile> m_Found;  // newest first, as listed
    std::vector<std::string> m_SelectedFiles;
    wxListCtrl* m_FileList = nullptr;

private:
    wxTextCtrl* m_pFolder = nullptr;
};

namespace importui {
// Makes the chooser the one the guidance readers run.
void InstallCroplaneChooser();
}  // namespace importui
