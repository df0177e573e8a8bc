/*
 * Turns stored port settings into a device name and line parameters, replacing indexes outside
 * their range with defaults.
 */
#include "gps/PortSettings.h"

#include "gps/SerialPorts.h"

namespace gps {

PortChoice PortOfSettings(const gps::SerialSettings& settings)
{
    PortChoice port;
    gps::SerialSettings s = settings;
    // Corrected in the copy, before the device is derived from it; the caller's settings stay
    // unchanged.
    if (s.Connector() < 0 || s.Connector() > 255) s.Connector() = 0;
    port.device = gps::DeviceOfSettings(s);
    const int baud = gps::BaudRateOfIndex(s.values[0]);
    port.params.baud = baud > 0 ? baud : 9600;
    // Index 0 gives 7 bits; 1 and anything out of range give 8.
    port.params.dataBits = s.values[1] + 7 > 8 || s.values[1] < 0 ? 8 : s.values[1] + 7;
    port.params.parity = s.values[2] >= 0 && s.values[2] <= 4 ? s.values[2] : 0;
    port.params.stopBits = s.values[3] == 1 ? 2 : 0;
    switch (s.values[4]) {
    case 0:
        port.params.handshake = platform::Handshake::XonXoff;
        break;
    case 1:
        port.params.handshake = platform::Handshake::Hardware;
        break;
    default:
        port.params.handshake = platform::Handshake::None;
        break;
    }
    return port;
}

}  // namespace gps
