// "GPS Options" (344) and "Tillvane Options" (414): how the plan view records
// fixes and follows the position, and (GPS Options only) the antenna height,
// local coordinates, the warning and alarm thresholds and the RTK options.
// The caller fills the values, runs the dialog and reads them back after OK;
// a box that holds no number keeps the dialog open with the standard message.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "gps/GpsSettings.h"
#include "kit/ui/NumberBoxes.h"

class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

namespace gpsui {

// A box that holds no number gets the kit's standard message (kit/ui/NumberBoxes.h).
using kit::kEnterInteger;
using kit::kEnterNumber;

class CGpsOptions : public wxDialog {
public:
    enum {
        IDC_ANTENNA = 1025,
        IDC_START_NUMBER = 388,
        IDC_BY_TIME = 280,
        IDC_INTERVAL = 978,
        IDC_BY_DISTANCE = 298,
        IDC_DISTANCE = 979,
        IDC_STORE = 1008,
        IDC_LOCAL = 299,
        IDC_LOCAL_NORTH = 986,
        IDC_LOCAL_EAST = 987,
        IDC_LOCAL_HEIGHT = 988,
        IDC_ZOOM_PAN = 123,
        IDC_ALARM_SATS = 980,
        IDC_ALARM_HDOP = 981,
        IDC_ALARM_HEIGHT = 982,
        IDC_WARNING_SATS = 983,
        IDC_WARNING_HDOP = 984,
        IDC_WARNING_HEIGHT = 985,
        IDC_SHOW_PRECISION = 1111,
        IDC_SINGLE_PRECISION = 1112,
        IDC_DIFFERENTIAL_PRECISION = 1113,
        IDC_RTK_PRECISION = 1114,
        IDC_ALARM_NOT_RTK = 1103,
        IDC_BEEP = 1104,
        IDC_STOP_NOT_RTK = 1105,
        IDC_STOP_ALARM = 1106,
    };

    explicit CGpsOptions(wxWindow* parent);
    int DoModal() { return ShowModal(); }

    double m_antennaHeight = 0;
    int m_startNumber = 0;
    gps::RecordingRules m_rules;
    gps::GuidanceSettings m_guidance;
    bool m_storeCollected = true;  // always checked when the dialog opens

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* Edit(int id) const;
    wxCheckBox* Check(int id) const;
    wxRadioBox* ZoomPan() const { return m_zoomPan; }

private:
    void EnableRuleEdits();
    wxRadioBox* m_zoomPan = nullptr;
};

class CTillvaneOptions : public wxDialog {
public:
    enum {
        IDC_START_NUMBER = 388,
        IDC_BY_TIME = 280,
        IDC_INTERVAL = 978,
        IDC_BY_DISTANCE = 298,
        IDC_DISTANCE = 979,
        IDC_ZOOM_PAN = 123,
        IDC_BEEP = 1104,
    };

    explicit CTillvaneOptions(wxWindow* parent);
    int DoModal() { return ShowModal(); }

    gps::RecordingRules m_rules;  // time and distance rules and zoom/pan are edited

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* Edit(int id) const;
    wxCheckBox* Check(int id) const;

private:
    wxRadioBox* m_zoomPan = nullptr;
};

}  // namespace gpsui
