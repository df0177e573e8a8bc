// Dialog 190 "Export Multiplane File": the georeference of the master bench
// (UTM zone and hemisphere, a state plane zone, or the bench's own latitude
// and longitude), the rotation to the Trimble local frame, the file and the
// surface whose heights are written. Create writes the file
// (export/MultiplaneExport.h) and closes the dialog; a trouble keeps it open.
#pragma once

#include <wx/dialog.h>

#include "export/MultiplaneExport.h"

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CExportMultiplane : public wxDialog {
public:
    enum {
        IDD = 190,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1169,
        IDC_LATLON_MB = 1170,
        IDC_STATE_ZONE = 243,
        IDC_UTM_ZONE = 1126,
        IDC_SOUTH = 1127,
        IDC_NORTH = 1128,
        IDC_LAT = 1171,
        IDC_LON = 1172,
        IDC_ROTATE = 1238,
        IDC_ROTATE_HELP = 1304,
        IDC_CONVERGENCE = 1303,
        IDC_CONVERGENCE_RESULT = 1247,
        IDC_FILE = 1005,
        IDC_BROWSE = 1110,
        IDC_NATURAL = 1301,
        IDC_DESIGN = 1302,
    };

    CExportMultiplane(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    void OnInitDialog();
    // Enabling by the georeference choice.
    void OnGeoreference(int choice);
    void OnBrowse();
    void OnConvergence();
    void OnRotateHelp();
    // Create: true when the file was written (the dialog then closes).
    bool WriteMultiplaneFile();

    // The controls' values.
    bool ReadControls(exportfmt::MultiplaneOptions& options);
    exportfmt::MultiplaneOptions m_options;

private:
    CBrantlowDoc* m_pDoc;
    wxRadioButton* m_pGeoref[3];
    wxChoice* m_pStateZone;
    wxTextCtrl* m_pUtmZone;
    wxRadioButton* m_pSouth;
    wxRadioButton* m_pNorth;
    wxTextCtrl* m_pLat;
    wxTextCtrl* m_pLon;
    wxCheckBox* m_pRotate;
    wxTextCtrl* m_pConvergence;
    wxTextCtrl* m_pFile;
    wxRadioButton* m_pNatural;
    wxRadioButton* m_pDesign;
};
