// What the stored settings of a port ("Comms1" for the receiver, "Comms2" for
// the output port) open it with: the device and the line settings.
//
// Stored indexes: baud 0..11 (110, 300, 600, 1200, 2400, 4800, 9600, 19200,
// 38400, 57600, 115200, 230400; any other index 9600), data size 0 seven
// bits and 1 eight, parity 0 none, 1 even, 2 odd, stop bits 0 one and 1 two,
// flow control 0 "XonXoff", 1 "Hardware", 2 "None", 3 "By Line then Wait
// (GTS6)", 4 "Ack/Nak", 5 "Ack/Nak with CR LF" (the last three are ways of
// talking that the line itself does not control: the port runs without flow
// control for them), and the connector (port n + 1; above 255 the first).
#pragma once

#include <string>

#include "platform/Serial.h"
#include "gps/GpsSettings.h"

namespace gps {

struct PortChoice {
    std::string device;
    platform::SerialParams params;
};

PortChoice PortOfSettings(const gps::SerialSettings& settings);

// Queue sizes of the three users of a port. The receiver's queue holds well
// over a minute of a fast receiver's output, so a window busy for a while
// loses nothing that came in meanwhile.
inline constexpr std::size_t kReceiverQueueSize = std::size_t{1} << 20;
inline constexpr std::size_t kMonitorQueueSize = 4096;
inline constexpr std::size_t kOutputQueueSize = 65536;

}  // namespace gps
