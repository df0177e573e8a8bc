// Dialog 164 "Export AMW FBG File.": the base path, the surface to export
// and which of the surface (.fbg), linework (.drw) and control (.ctl) files
// to write (export/AmwExport.h).
#pragma once

#include <wx/dialog.h>

#include "export/AmwExport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CExportAmwFeb : public wxDialog {
public:
    enum {
        IDD = 164,
        IDC_FILE_NAME_BUTTON = 1155,
        IDC_PATH = 1156,
        IDC_SURFACES = 1157,
        IDC_TRIANGLES = 1158,
        IDC_LINEWORK = 1166,
        IDC_CONTROL = 1167,
    };

    CExportAmwFeb(CBrantlowDoc* doc, wxWindow* parent);

    // Cancelled at once (message 2249) when the job has no surfaces.
    int DoModal();
    // False when the job has no surfaces.
    bool OnInitDialog();
    void OnExportFileName();
    // True when every file asked for was written (the dialog closes); else
    // what went wrong has been told and the dialog stays open.
    bool OnOK();

    exportfmt::AmwOptions m_options;
    exportfmt::AmwResult m_result;

private:
    void TakeControls();
    CBrantlowDoc* m_pDoc;
    wxTextCtrl* m_pPath;
    wxChoice* m_pSurfaces;
    wxCheckBox* m_pTriangles;
    wxCheckBox* m_pLinework;
    wxCheckBox* m_pControl;
};
