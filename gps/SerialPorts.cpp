/*
 * Finds serial devices by reading directory entries, turns a port setting into a device path and
 * back, and words the report of the ports that answer. Listing filters and sorts one group at a
 * time before appending it, so the groups keep their order whatever the names are. A device with a
 * connector of 0 or more is stored by number and one with -1 by path; ChooseDevice and
 * DeviceOfSettings share that split, an empty device text meaning that the number counts. Trying a
 * port is left to the probe handed to ListPortsReport.
 */
#include "gps/SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace gps {

namespace {

namespace fs = std::filesystem;

// Names compared with their digit runs as numbers.
bool NaturalLess(const std::string& a, const std::string& b)
{
    // Separate positions, because equal numbers may be written in different lengths: after "07"
    // against "7" one side is a character further on.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // The cast matters: isdigit is undefined for the negative values a plain char can hold.
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // "ttyS2" and "ttyS10" agree up to the digits, then 2 < 10 decides. Runs too long for
            // an unsigned long both read as its maximum and count as equal.
            const unsigned long na = std::strtoul(a.substr(i, ei - i).c_str(), nullptr, 10);
            const unsigned long nb = std::strtoul(b.substr(j, ej - j).c_str(), nullptr, 10);
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out and the one with less left goes first. Equal names give 0 < 0, false,
    // as std::sort needs.
    return a.size() - i < b.size() - j;
}

std::string WithSlash(std::string folder)
{
    // An empty folder stays empty; a slash added here would turn it into the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The names in a folder that begin with a prefix followed by digits only.
std::vector<std::string> NumberedNames(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the names found so far are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The bare prefix is refused here, since all_of below is true for an empty rest.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

// Whether the kernel has a real port behind /dev/ttyS<n>: the legacy ports
// are always listed, with port type 0 when nothing answers at their address.
bool HasHardware(const std::string& sysFolder, const std::string& name)
{
    const std::string base = WithSlash(sysFolder) + "class/tty/" + name + "/";
    std::error_code ec;
    if (!fs::exists(base + "device", ec)) return false;
    std::ifstream type(base + "type");
    if (!type) return true;  // no type to tell: the device is there
    int value = 0;
    // A type that opens but does not read as a number counts as no hardware.
    return (type >> value) && value != 0;
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const std::string& devFolder,
                                            const std::string& sysFolder)
{
    const std::string dev = WithSlash(devFolder);
    std::vector<SerialDevice> devices;
    for (const std::string& name : NumberedNames(dev, "ttyS")) {
        if (!HasHardware(sysFolder, name)) continue;
        SerialDevice d;
        d.path = dev + name;
        // Skips the four letters of "ttyS": "ttyS10" gives connector 10 and the label "/dev/ttyS10
        // (COM11)".
        d.connector = std::atoi(name.c_str() + 4);
        d.label = d.path + " (COM" + std::to_string(d.connector + 1) + ")";
        devices.push_back(d);
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const std::string& name : NumberedNames(dev, prefix)) {
            // The connector stays -1, which makes ChooseDevice store the path.
            SerialDevice d;
            d.path = dev + name;
            d.label = d.path;
            devices.push_back(d);
        }
    std::vector<std::string> links;
    std::error_code ec;
    for (fs::directory_iterator it(dev + "serial/by-id", ec), end; !ec && it != end;
         it.increment(ec))
        links.push_back(it->path().filename().string());
    std::sort(links.begin(), links.end(), NaturalLess);
    for (const std::string& name : links) {
        SerialDevice d;
        d.path = dev + "serial/by-id/" + name;
        d.label = name;
        std::error_code lec;
        // Reads one step of the link: a target "../../ttyUSB0" adds " (ttyUSB0)" to the label. An
        // entry that is no link keeps its plain name.
        const fs::path target = fs::read_symlink(d.path, lec);
        if (!lec) d.label += " (" + target.filename().string() + ")";
        devices.push_back(d);
    }
    return devices;
}

std::string DeviceOfSettings(const SerialSettings& settings)
{
    if (!settings.device.empty()) return settings.device;
    // A negative number counts as 0 and gives /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(std::max<int>(0, settings.values[5]));
}

void ChooseDevice(SerialSettings& settings, const SerialDevice& device)
{
    if (device.connector >= 0) {
        // An on-board port is told by its number alone, as it always was.
        settings.Connector() = static_cast<short>(device.connector);
        // A path left here would win over the number just set.
        settings.device.clear();
    } else {
        settings.device = device.path;
    }
}

std::string ListPortsReport(
    const std::vector<SerialDevice>& devices,
    const std::function<platform::PortAvailability(const std::string&)>& probe)
{
    std::string report;
    for (const SerialDevice& d : devices) {
        const platform::PortAvailability state = probe(d.path);
        if (state == platform::PortAvailability::Missing) continue;
        char line[512];
        // A line longer than 511 characters is cut, not overrun.
        std::snprintf(line, sizeof line, kPortFound, d.label.c_str());
        report += line;
        if (state == platform::PortAvailability::Busy) report += kPortInUse;
        report += "\r\n";
    }
    // The title goes on only when a port was listed, so callers can test for an empty report.
    return report.empty() ? report : kListPortsTitle + report;
}

}  // namespace gps
