// The georeference dialog: how the job relates to the earth (UTM WGS84, a
// state plane zone, Trimble FL2, the latitude and longitude of the master
// bench, or not defined) with the zone or bench values of the choice. Shows
// the job's stream "geoid" and writes every field back on OK.
#pragma once

#include <wx/dialog.h>

#include <string>

namespace platform {
class Storage;
}
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

class CGeoidDlg : public wxDialog {
public:
    enum {
        IDC_TYPE_UTM = 1168,
        IDC_TYPE_STATE_PLANE = 1195,
        IDC_TYPE_TRIMBLE = 1083,
        IDC_TYPE_BENCH = 1081,
        IDC_TYPE_NONE = 1084,
        IDC_UTM_ZONE = 1134,
        IDC_UTM_SOUTH = 1085,
        IDC_UTM_NORTH = 1086,
        IDC_STATE_ZONE = 1090,
        IDC_TRIMBLE_ZONE = 1135,
        IDC_TRIMBLE_SOUTH = 1087,
        IDC_TRIMBLE_NORTH = 1088,
        IDC_BENCH_LATITUDE = 1181,
        IDC_BENCH_LONGITUDE = 1182,
        IDC_ROTATION = 1089,
    };

    CGeoidDlg(platform::Storage* storage, wxWindow* parent);

    int DoModal();
    // Fills the zone list and shows the job's settings.
    void OnInitDialog();
    // Enables the controls of the type and disables the others.
    void OnType(int type);
    // Reads the controls and writes the settings; false (dialog stays open)
    // when a box does not hold a value or the settings cannot be written.
    bool OnOK();

    int m_nType = 0;
    int m_nUtmZone = 0;
    int m_nUtmNorthern = 0;
    int m_nTrimbleZone = 0;
    int m_nTrimbleNorthern = 0;
    double m_dBenchLatitude = 0;
    double m_dBenchLongitude = 0;
    double m_dRotation = 0;

    wxRadioButton* TypeCtrl(int type) const { return m_pType[type]; }
    wxComboBox* StateZoneCtrl() const { return m_pStateZone; }

private:
    platform::Storage* m_pStorage;
    std::string m_strStoredStateZone;
    wxRadioButton* m_pType[5];
    wxTextCtrl* m_pUtmZone;
    wxRadioButton* m_pUtmSouth;
    wxRadioButton* m_pUtmNorth;
    wxComboBox* m_pStateZone;
    wxTextCtrl* m_pTrimbleZone;
    wxRadioButton* m_pTrimbleSouth;
    wxRadioButton* m_pTrimbleNorth;
    wxTextCtrl* m_pLatitude;
    wxTextCtrl* m_pLongitude;
    wxTextCtrl* m_pRotation;

    void ShowMembers();
};
