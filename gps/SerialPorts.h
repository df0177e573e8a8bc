// The serial devices of this machine, for the port settings of the receiver
// and output ports.
//
// The stored "Connector" of "Comms1"/"Comms2" is a port number: n means the
// machine's n+1st serial port (COM1 is 0), which here is /dev/ttyS<n>. USB
// adapters and modems (/dev/ttyUSB*, /dev/ttyACM*, and their stable names
// under /dev/serial/by-id) have no such number: the chosen device's path is
// kept beside it in "Device" (SerialSettings::device), and a stored path wins
// over the number.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gps/GpsSettings.h"
#include "platform/Serial.h"

namespace gps {

struct SerialDevice {
    std::string path;    // "/dev/ttyUSB0", "/dev/serial/by-id/usb-...-port0"
    std::string label;   // what the port list shows
    int connector = -1;  // the port number of a /dev/ttyS<n>, -1 for the others
};

// The serial devices found under `devFolder` ("/dev/" normally): the on-board
// ports that have hardware behind them (those the kernel lists under
// `sysFolder`/class/tty/ttyS<n>/device with a port type other than 0), then
// /dev/ttyUSB*, /dev/ttyACM* and the links of /dev/serial/by-id, each group
// in natural order (ttyUSB2 before ttyUSB10).
std::vector<SerialDevice> ListSerialDevices(const std::string& devFolder = "/dev/",
                                            const std::string& sysFolder = "/sys/");

// The device a port's settings mean: the chosen device when there is one,
// else /dev/ttyS<connector>.
std::string DeviceOfSettings(const SerialSettings& settings);

// Takes a device from the list into the settings: an on-board port by its
// number alone, any other device by its path (the number stays as it was).
void ChooseDevice(SerialSettings& settings, const SerialDevice& device);

// Texts of "List Ports".
inline constexpr const char* kListPortsTitle = "List of available COM ports\r\n";
inline constexpr const char* kPortFound = "Comm port %s found";
inline constexpr const char* kPortInUse = " Not available - may already be in use";

// "List Ports": each device tried in turn, one line for each that answers,
// marked when another program holds it; empty when none answers.
std::string ListPortsReport(const std::vector<SerialDevice>& devices,
                            const std::function<platform::PortAvailability(const std::string&)>&
                                probe = platform::ProbePort);

}  // namespace gps
