// Attaches a known latitude, longitude and WGS84 height to existing points,
// one point at a time, as the point attributes "Latitude", "Longitude" and
// "WGS84 height" that the least-squares fit to UTM reads.
#pragma once

#include <wx/dialog.h>

class CBrantlowDoc;
class wxTextCtrl;

class CInsertLatLong : public wxDialog {
public:
    enum {
        IDC_POINT = 1198,
        IDC_LATITUDE = 1181,
        IDC_LONGITUDE = 1182,
        IDC_HEIGHT = 1108,
        IDC_APPLY = 1003,
    };

    CInsertLatLong(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // The point-number box lost the focus: the point's latitude and
    // longitude attributes are shown.
    void OnKillFocusPoint();
    // Sets the point's three attributes; false when nothing was set.
    bool OnApply();
    // Apply, then close (also when there was no such point); false when a
    // box holds no value and the dialog stays open.
    bool OnOK();

    int m_nPointNumber = 1;
    double m_dLatitude = 0;
    double m_dLongitude = 0;
    double m_dHeight = 0;  // metres

    wxTextCtrl* PointCtrl() const { return m_pPoint; }
    wxTextCtrl* LatitudeCtrl() const { return m_pLatitude; }
    wxTextCtrl* LongitudeCtrl() const { return m_pLongitude; }
    wxTextCtrl* HeightCtrl() const { return m_pHeight; }

private:
    CBrantlowDoc* m_pDoc;
    wxTextCtrl* m_pPoint;
    wxTextCtrl* m_pLatitude;
    wxTextCtrl* m_pLongitude;
    wxTextCtrl* m_pHeight;

    bool ReadControls();
    void ShowMembers();
};
