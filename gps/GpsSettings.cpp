/*
 * Moves the GPS and serial port options between the settings store and plain structs, and judges
 * fixes against them. ReadGuidanceSettings builds on ReadGpsOptions, and one shared copy of its
 * result lives in Current, filled at first use and refilled by ReloadGuidanceSettings. AlarmOf and
 * RecordingStopOf keep no state: they take a fix and the settings and return a text, where empty
 * means no objection.
 */
#include "gps/GpsSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Settings.h"

namespace gps {

// The order must match SerialSettings::values, since both loops below pair name and value by
// index; Baud() and Connector() rely on places 0 and 5.
const std::array<const char*, 6> kSerialValueNames = {"Baud",     "Size",        "Parity",
                                                      "StopBits", "HandShaking", "Connector"};

SerialSettings ReadSerialSettings(const std::string& section)
{
    SerialSettings s;
    const SerialSettings defaults;
    platform::Settings& store = platform::CurrentSettings();
    // A missing value falls back to the struct's own default: without a stored "Baud" the index is
    // 4, which BaudRateOfIndex turns into 2400.
    for (size_t i = 0; i < s.values.size(); ++i)
        s.values[i] =
            static_cast<short>(store.GetInt(section, kSerialValueNames[i], defaults.values[i]));
    s.device = store.GetString(section, "Device", "");
    return s;
}

void WriteSerialSettings(const std::string& section, const SerialSettings& settings)
{
    platform::Settings& store = platform::CurrentSettings();
    for (size_t i = 0; i < settings.values.size(); ++i)
        store.SetInt(section, kSerialValueNames[i], settings.values[i]);
    // An empty device is written only over an existing entry. That clears an earlier choice
    // without adding an empty entry to a store that never had one.
    if (!settings.device.empty() || store.HasValue(section, "Device"))
        store.SetString(section, "Device", settings.device);
}

int BaudRateOfIndex(int index)
{
    static constexpr int kRates[] = {110,  300,   600,   1200,  2400,   4800,
                                     9600, 19200, 38400, 57600, 115200, 230400};
    if (index < 0 || index >= 12) return 0;
    return kRates[index];
}

GpsOptions ReadGpsOptions()
{
    platform::Settings& s = platform::CurrentSettings();
    // Numbers are kept as text, and the default is text too, so both go through the same parse.
    auto number = [&](const char* name, const char* def) {
        return std::strtod(s.GetString("GPS", name, def).c_str(), nullptr);
    };
    GpsOptions o;
    o.alarmIfNotRtk = s.GetInt("GPS", "AlarmIfNotRTK", 0) != 0;
    o.stopRecordingIfNotRtk = s.GetInt("GPS", "StopRecordingIfNotRTK", 0) != 0;
    o.stopRecordingOnAlarm = s.GetInt("GPS", "STopRecordingOnAlarm", 1) != 0;
    o.beepOnPointAdd = s.GetInt("GPS", "BeepOnPointAdd", 1) != 0;
    o.alarmPlanDeviation = number("AlarmPlanDeviationS", "3.0");
    o.warningPlanDeviation = number("WarningPlanDeviationS", "2.0");
    o.showPrecision = s.GetInt("GPS", "ShowPrecision", 0) != 0;
    o.singlePrecision = number("SinglePrecisionS", "6.0");
    o.differentialPrecision = number("DifferentialPrecisionS", "2.0");
    o.rtkPrecision = number("RTKPrecisionS", "0.010");
    return o;
}

namespace {

// A text value as a number; `def` when it holds none.
double Number(const platform::Settings& s, const char* name, double def)
{
    const std::string text = s.GetString(kGpsSection, name, "");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // No characters consumed means no number. The finite check is needed because strtod also
    // accepts "inf" and "nan". Text after a number is ignored, so "2.5 m" gives 2.5.
    if (end == text.c_str() || !std::isfinite(v)) return def;
    return v;
}

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

RecordingRules ReadRecordingRules(const platform::Settings& s)
{
    RecordingRules r;
    r.byTime = s.GetInt(kGpsSection, "TimeInterval", 0) != 0;
    r.interval = s.GetInt(kGpsSection, "TimeIntervalValue", 5);
    r.byDistance = s.GetInt(kGpsSection, "PositionChange", 0) != 0;
    // The typed text wins, and the whole number is the fallback: 2.75 is stored as "2.750" and 2
    // and reads back as 2.75, while a store holding just the whole 2 gives 2. With neither, the
    // distance is 10.
    r.minDistance = Number(s, "PositionChangeValueS",
                           static_cast<double>(s.GetInt(kGpsSection, "PositionChangeValue", 10)));
    r.zoomPan = s.GetInt(kGpsSection, "AutoZoomPan", 0);
    r.local = s.GetInt(kGpsSection, "Local", 0) != 0;
    r.beep = s.GetInt(kGpsSection, "BeepOnPointAdd", 1) != 0;
    return r;
}

// The stored "plan deviation" values become the HDOP limits here. Fields not assigned, such as the
// satellite counts and the local position, keep the struct's defaults.
GuidanceSettings ReadGuidanceSettings()
{
    const GpsOptions o = ReadGpsOptions();
    GuidanceSettings g;
    g.alarmIfNotRtk = o.alarmIfNotRtk;
    g.stopRecordingIfNotRtk = o.stopRecordingIfNotRtk;
    g.stopRecordingOnAlarm = o.stopRecordingOnAlarm;
    g.beepOnPointAdd = o.beepOnPointAdd;
    g.alarmHdop = o.alarmPlanDeviation;
    g.warningHdop = o.warningPlanDeviation;
    return g;
}

namespace {

GuidanceSettings& Current()
{
    static GuidanceSettings settings = ReadGuidanceSettings();
    return settings;
}

}  // namespace

GuidanceSettings& CurrentGuidanceSettings()
{
    return Current();
}

// Assigns into the same object, so references handed out earlier stay valid and see the new
// values. Fields that have no stored entry, the local position among them, go back to their
// defaults.
void ReloadGuidanceSettings()
{
    Current() = ReadGuidanceSettings();
}

double ReadAntennaHeight(const platform::Settings& s)
{
    const double h = Number(s, "AntennaHeight", 0.0);
    // A height of 1e10 or more in size counts as no value and becomes 0.
    return std::fabs(h) < 1e10 ? h : 0.0;
}

// Writes to the store alone; the shared guidance settings are not touched. "BeepOnPointAdd" comes
// from the recording rules, and the guidance copy of that flag is not used.
void WriteGpsOptions(platform::Settings& s, double antennaHeight, const RecordingRules& r,
                     const GuidanceSettings& g)
{
    // The width pads short numbers with blanks, 1.8 becoming "   1.800"; strtod skips them when
    // the height is read back.
    s.SetString(kGpsSection, "AntennaHeight", Format("%8.3f", antennaHeight));
    s.SetInt(kGpsSection, "Local", r.local ? 1 : 0);
    s.SetInt(kGpsSection, "BeepOnPointAdd", r.beep ? 1 : 0);
    s.SetString(kGpsSection, "AlarmPlanDeviationS", Format("%.3f", g.alarmHdop));
    s.SetString(kGpsSection, "WarningPlanDeviationS", Format("%.3f", g.warningHdop));
    s.SetInt(kGpsSection, "StopRecordingOnAlarm", g.stopRecordingOnAlarm ? 1 : 0);
    s.SetInt(kGpsSection, "TimeInterval", r.byTime ? 1 : 0);
    s.SetInt(kGpsSection, "TimeIntervalValue", r.interval);
    s.SetInt(kGpsSection, "PositionChange", r.byDistance ? 1 : 0);
    // Whole for the programs that read it so; as typed for this one.
    s.SetInt(kGpsSection, "PositionChangeValue", static_cast<int>(std::trunc(r.minDistance)));
    s.SetString(kGpsSection, "PositionChangeValueS", Format("%.3f", r.minDistance));
    s.SetInt(kGpsSection, "AutoZoomPan", r.zoomPan);
    s.SetInt(kGpsSection, "AlarmIfNotRTK", g.alarmIfNotRtk ? 1 : 0);
    s.SetInt(kGpsSection, "StopRecordingIfNotRTK", g.stopRecordingIfNotRtk ? 1 : 0);
    s.SetInt(kGpsSection, "STopRecordingOnAlarm", g.stopRecordingOnAlarm ? 1 : 0);
}

bool IsRtkFix(const std::string& fixName)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "RTK float" passes, "No RTK" does not. Case counts.
    return fixName.rfind("RTK", 0) == 0;
}

// The first reason found is returned, in the order satellites, HDOP, RTK. With the default limits
// 4 satellites already raise an alarm, but an HDOP of exactly 3.0 does not.
std::string AlarmOf(const FixQuality& fix, const GuidanceSettings& g)
{
    char text[160];
    if (fix.satellitesKnown && fix.satellites <= g.alarmSatellites) {
        std::snprintf(text, sizeof text, kAlarmSatellites, fix.satellites);
        return text;
    }
    // The size check keeps the 1e15 that stands for a missing HDOP from passing as a very bad one.
    if (std::fabs(fix.hdop) < 1e10 && fix.hdop > g.alarmHdop) {
        std::snprintf(text, sizeof text, kAlarmHdop, fix.hdop);
        return text;
    }
    if (g.alarmIfNotRtk && !IsRtkFix(fix.fixName)) {
        std::snprintf(text, sizeof text, kAlarmNotRtk, fix.fixName.c_str());
        return text;
    }
    return std::string();
}

std::string RecordingStopOf(const FixQuality& fix, const GuidanceSettings& g)
{
    char text[200];
    // This stop works whether or not "Alarm if not RTK" is on. With that alarm on, a fix that is
    // not RTK also stops recording through the alarm branch below.
    if (g.stopRecordingIfNotRtk && !IsRtkFix(fix.fixName)) {
        std::snprintf(text, sizeof text, kStopNotRtk, fix.fixName.c_str());
        return text;
    }
    if (g.stopRecordingOnAlarm) {
        const std::string alarm = AlarmOf(fix, g);
        if (!alarm.empty()) {
            // The alarm text is at most 159 characters, so it fits here with the words put before
            // it.
            std::snprintf(text, sizeof text, kStopAlarm, alarm.c_str());
            return text;
        }
    }
    return std::string();
}

}  // namespace gps
