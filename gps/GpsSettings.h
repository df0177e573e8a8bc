// The receiver's stored settings: the two serial ports ("Comms1" for the
// receiver, "Comms2" for the output port) and the options of section "GPS".
#pragma once

#include <array>
#include <string>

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

}  // namespace gps
