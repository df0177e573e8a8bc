// The GPS options (section "GPS"): how a plan view records the receiver's
// fixes as job points, how the plan follows the position, and when the
// receiver's state counts as a warning or an alarm.
//
// The recording rules belong to each plan view (read when it is made); the
// thresholds, the local position and the RTK options belong to the program
// (read once, changed by the GPS Options dialog). "Alarm if not RTK",
// "Stop recording if not RTK" and "Stop recording if alarm" act as their
// names say: an alarm (red in the feedback pane) is a satellite count at or
// below the alarm count, an HDOP above the alarm value, or, with "Alarm if
// not RTK", a fix that is not RTK; recording stops for every fix the chosen
// stop options name.
//
// Beside them, the stored serial ports ("Comms1" for the receiver, "Comms2"
// for the output port) and the receiver options of section "GPS" that the
// program's GPS settings start from.
#pragma once

#include <array>
#include <string>

namespace platform {
class Settings;
}

namespace gps {

// One serial port's settings: baud index, data size index, parity, stop bits,
// handshaking, connector (port n + 1).
struct SerialSettings {
    std::array<short, 6> values{4, 0, 1, 0, 0, 0};
    // The device chosen from the machine's list ("Device"); empty: the
    // on-board port of the connector number.
    std::string device;
    short& Baud() { return values[0]; }
    short& Connector() { return values[5]; }
};
// The six value names of "Comms1" and "Comms2".
extern const std::array<const char*, 6> kSerialValueNames;
SerialSettings ReadSerialSettings(const std::string& section);
void WriteSerialSettings(const std::string& section, const SerialSettings& settings);
// Baud rate of a baud index (0..11); 0 for another index.
int BaudRateOfIndex(int index);

// Receiver options of section "GPS".
struct GpsOptions {
    bool alarmIfNotRtk = false;
    bool stopRecordingIfNotRtk = false;
    bool stopRecordingOnAlarm = true;
    bool beepOnPointAdd = true;
    double alarmPlanDeviation = 3.0;
    double warningPlanDeviation = 2.0;
    bool showPrecision = false;
    double singlePrecision = 6.0;
    double differentialPrecision = 2.0;
    double rtkPrecision = 0.010;
};
GpsOptions ReadGpsOptions();

inline constexpr const char* kGpsSection = "GPS";

// A plan view's recording rules.
struct RecordingRules {
    bool byTime = false;      // "TimeInterval"
    int interval = 5;         // seconds, "TimeIntervalValue"
    bool byDistance = false;  // "PositionChange"
    double minDistance = 10;  // job unit, "PositionChangeValue"
    int zoomPan = 0;          // 0 none, 1 Auto Zoom, 2 Auto Pan ("AutoZoomPan")
    bool local = false;       // "Local": positions shifted into local coordinates
    bool beep = true;         // "BeepOnPointAdd"
};
// The minimum distance is kept whole in "PositionChangeValue" (as other
// programs read it) and as it was typed in "PositionChangeValueS".
RecordingRules ReadRecordingRules(const platform::Settings& settings);

inline constexpr int kNoZoomPan = 0;
inline constexpr int kAutoZoom = 1;
inline constexpr int kAutoPan = 2;

// The program's GPS settings.
struct GuidanceSettings {
    int alarmSatellites = 4;
    double alarmHdop = 3.0;  // "AlarmPlanDeviationS"
    double alarmHeightDeviation = 5.0;
    int warningSatellites = 6;
    double warningHdop = 2.0;  // "WarningPlanDeviationS"
    double warningHeightDeviation = 2.0;
    // The local position the first fix in local mode is given.
    double localNorth = 0, localEast = 0, localHeight = 0;
    bool alarmIfNotRtk = false;          // "AlarmIfNotRTK"
    bool stopRecordingIfNotRtk = false;  // "StopRecordingIfNotRTK"
    bool stopRecordingOnAlarm = true;    // "STopRecordingOnAlarm"
    bool storeCollectedPoints = true;    // every fix into the pickup file
    bool beepOnPointAdd = true;          // "BeepOnPointAdd"
};
// From the current settings.
GuidanceSettings ReadGuidanceSettings();
// The program's settings: read from the current settings at first use and
// again by ReloadGuidanceSettings (the main frame, when it is made).
GuidanceSettings& CurrentGuidanceSettings();
void ReloadGuidanceSettings();

// The antenna's height over the ground in metres ("AntennaHeight").
double ReadAntennaHeight(const platform::Settings& settings);

// What the GPS Options dialog's OK writes.
void WriteGpsOptions(platform::Settings& settings, double antennaHeight,
                     const RecordingRules& rules, const GuidanceSettings& guidance);

// Whether a fix type names an RTK solution ("RTK", "RTK fixed", "RTK float").
bool IsRtkFix(const std::string& fixName);

// What a fix's state is an alarm for: empty when none, else the reason.
// Satellites and HDOP that the fix does not give raise nothing.
struct FixQuality {
    bool satellitesKnown = false;
    int satellites = 0;
    double hdop = 1e15;  // beyond 1e10: not given
    std::string fixName;
};
std::string AlarmOf(const FixQuality& fix, const GuidanceSettings& settings);
// Why a fix may not be recorded under the stop options; empty when it may.
std::string RecordingStopOf(const FixQuality& fix, const GuidanceSettings& settings);

// Texts of the alarms and stops.
inline constexpr const char* kAlarmSatellites = "Alarm: %d satellites";
inline constexpr const char* kAlarmHdop = "Alarm: HDOP %.3f";
inline constexpr const char* kAlarmNotRtk = "Alarm: not RTK (%s)";
inline constexpr const char* kStopNotRtk = "Recording stopped: not RTK (%s)";
inline constexpr const char* kStopAlarm = "Recording stopped: %s";

}  // namespace gps
