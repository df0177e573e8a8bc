// Dialog 153 "Export to Tillvane": the surface whose triangles go out, the
// visible strings, the two height options, and the job's georeference as the
// job holds it (shown, not used: the writer takes the job's). For a Trimble
// FL2 job it finds the master bench, without which nothing can be converted.
//
// Command 32822 ("Croplane"): the file chosen, this dialog, the file written
// (export/TillvaneJobFile.h); when the guidance program started this program,
// the written and checked file is handed back to it (export/GuidanceHandOff.h)
// and the program closes through its normal close, which asks to save.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "export/TillvaneJobFile.h"

class CBrantlowDoc;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

class CExportTillvane : public wxDialog {
public:
    enum {
        IDD = 153,
        IDC_SURFACE = 1096,
        IDC_STRINGS = 1097,
        IDC_NULL_DESIGN = 298,
        IDC_INTERPOLATE = 299,
        IDC_ZONE = 1126,
        IDC_STATE_ZONE = 243,
        IDC_UTM = 1168,
        IDC_STATE_PLANE = 1169,
        IDC_LATLON_MB = 1170,
        IDC_LAT = 1171,
        IDC_LON = 1172,
        IDC_ROTATE_MANUAL = 1068,
        IDC_ROTATION = 1067,
        IDC_SOUTH = 1127,
        IDC_NORTH = 1128,
    };

    CExportTillvane(CBrantlowDoc* doc, exportfmt::TillvaneGeoContext& context, wxWindow* parent);

    int DoModal();
    // False when the dialog is to end as cancelled (a Trimble FL2 job without MB).
    bool OnInitDialog();
    void OnUtm();
    void OnStatePlane();
    void OnLatLonOfMb();
    void OnOK();

    int m_NullDesignToNatural = 0;
    int m_InterpolateNatural = 0;
    int m_ZoneNumber = 0;
    int m_CoordinateChoice = 0;
    double m_Latitude = 0, m_Longitude = 0, m_Rotation = 0;
    int m_RotateManual = 0;
    int m_Hemisphere = 0;
    int m_SurfaceNumber = -1;
    bool m_Strings = false;

private:
    void Enable(const int* ids, const bool* on, int n);
    CBrantlowDoc* m_pDoc;
    exportfmt::TillvaneGeoContext& m_context;
    wxComboBox* m_pSurface;
    wxCheckBox* m_pStrings;
    wxCheckBox* m_pNullDesign;
    wxCheckBox* m_pInterpolate;
    wxTextCtrl* m_pZone;
    wxComboBox* m_pStateZone;
    wxRadioButton* m_pChoice[3];
    wxTextCtrl* m_pLat;
    wxTextCtrl* m_pLon;
    wxCheckBox* m_pRotateManual;
    wxTextCtrl* m_pRotation;
    wxRadioButton* m_pHemisphere[2];
};

namespace exportui {

// "<job>.brantlow" for "<job>.qrvdat"; the job path itself without ".qrvdat".
std::string TillvaneDefaultFileName(const std::string& jobPath);

void RegisterTillvaneExportCommand();

}  // namespace exportui
