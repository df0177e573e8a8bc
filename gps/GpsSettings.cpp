#include "gps/GpsSettings.h"

#include <cstdlib>

#include "platform/Settings.h"

namespace gps {

const std::array<const char*, 6> kSerialValueNames = {"Baud",     "Size",        "Parity",
                                                      "StopBits", "HandShaking", "Connector"};

SerialSettings ReadSerialSettings(const std::string& section)
{
    SerialSettings s;
    const SerialSettings defaults;
    platform::Settings& store = platform::CurrentSettings();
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

}  // namespace gps
