// "TXT File for Ditch Assist": the file, the UTM zone and hemisphere of the
// job's grid and the surface whose points are written with their design
// heights (export/DocumentExports.h). The dialog writes nothing itself.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "export/DocumentExports.h"

class CBrantlowDoc;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CDitchAssistExportDlg : public wxDialog
{
public:
    enum {
        IDC_FILE = 1005,
        IDC_BROWSE = 1110,
        IDC_UTM_ZONE = 1126,
        IDC_SOUTH = 1127,
        IDC_NORTH = 1128,
        IDC_SURFACES = 1157,
    };

    CDitchAssistExportDlg(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // Reads the controls; false (the dialog stays open) when one is not valid.
    bool OnOK();
    void OnBrowse();

    exportfmt::DitchAssistOptions m_options;

private:
    CBrantlowDoc* m_pDoc;
    std::vector<int> m_surfaceNumbers;
    wxTextCtrl* m_pFile;
    wxTextCtrl* m_pUtmZone;
    wxRadioButton* m_pSouth;
    wxRadioButton* m_pNorth;
    wxChoice* m_pSurfaces;
};
