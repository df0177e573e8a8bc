// The Topcon AG3 export dialog: the output path (typed, or chosen with
// "Export File Name"), OK writes the file. Everything the file needs is
// gathered from the job when the dialog opens (CExportAG3::Gather).
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "export/TopconAG3Export.h"

class CBrantlowDoc;
class wxTextCtrl;

class CExportAG3Dialog : public wxDialog {
public:
    enum { IDC_EXPORT_FILE_NAME = 1155, IDC_FILE_NAME = 1156 };

    CExportAG3Dialog(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // Gathers the job's data and tells once what the user should know of it.
    void OnInitDialog();
    // The file chooser; the chosen path goes into the edit box.
    void OnBnClickedExportFileName();
    // Writes the file; false (the dialog stays open) when no file was written.
    bool OnBnClickedOk();

    std::string m_strFileName;
    CExportAG3& Writer() { return m_writer; }
    wxTextCtrl* FileNameCtrl() const { return m_pFileName; }

    // For tests: replaces the file dialog (returns the path, empty for Cancel).
    static void SetFileChooserForTesting(std::function<std::string()> chooser);

private:
    void DoDataExchange(bool save);

    CExportAG3 m_writer;
    wxTextCtrl* m_pFileName = nullptr;
};
