// "Add Mark": a bench mark (master bench or bench mark) or the pivot centre,
// placed on an existing point, at coordinates, or at a latitude and
// longitude. The command presets the members (and the pivot mode), runs the
// dialog and reads the members after OK. Text that is no number is refused
// with a message and the dialog stays open.
#pragma once

#include <wx/dialog.h>

class wxRadioButton;
class wxTextCtrl;

namespace planviewui {

class CAddBenchMark : public wxDialog {
public:
    enum {
        IDC_MASTER_BENCH = 1174,
        IDC_BENCH_MARK = 1175,
        IDC_PIVOT_POINT = 1184,
        IDC_EXISTING = 1176,
        IDC_COORDINATES = 1178,
        IDC_LATLONG = 1127,
        IDC_NUMBER = 1177,
        IDC_NORTHING = 1180,
        IDC_EASTING = 1179,
        IDC_HEIGHT = 1183,
        IDC_LATITUDE = 1181,
        IDC_LONGITUDE = 1182,
        IDC_GEO_HEIGHT = 1110,
    };
    explicit CAddBenchMark(wxWindow* parent);
    ~CAddBenchMark() override;
    int DoModal();

    // 0 master bench, 1 bench mark; -1 when neither is checked (the pivot).
    int m_kind = 0;
    // 0 existing point, 1 coordinates, 2 latitude and longitude.
    int m_source = 0;
    int m_number = 0;
    double m_northing = 0.0, m_easting = 0.0, m_height = 0.0;
    double m_latitude = 0.0, m_longitude = 0.0, m_geoHeight = 0.0;
    // Set before showing: the mark is the pivot centre.
    bool m_pivot = false;

    // Enables the boxes of a source and disables the others.
    void EnableFor(int source);

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void Initialise();
    wxRadioButton* m_pMaster = nullptr;
    wxRadioButton* m_pBench = nullptr;
    wxRadioButton* m_pPivot = nullptr;
    wxRadioButton* m_pSource[3] = {};
    wxTextCtrl* m_pNumber = nullptr;
    wxTextCtrl* m_pNorthing = nullptr;
    wxTextCtrl* m_pEasting = nullptr;
    wxTextCtrl* m_pHeight = nullptr;
    wxTextCtrl* m_pLatitude = nullptr;
    wxTextCtrl* m_pLongitude = nullptr;
    wxTextCtrl* m_pGeoHeight = nullptr;
};

}  // namespace planviewui
