// "INPUT COMMUNICATION" (and "Output Communications"): one serial port's
// settings, the receiver's ("Comms1") or the output port's ("Comms2").
//
// The radio groups exchange the stored indexes as they stand (see
// gps/PortSettings.h). The port list holds the machine's serial devices as
// the system lists them, without opening any; the stored port stays on it,
// and chosen, when its device is not plugged in now. "List Ports" tries each
// port of that list and tells which answer and which another program holds.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <string>
#include <vector>

#include "gps/GpsSettings.h"
#include "gps/SerialPorts.h"

class wxChoice;
class wxRadioBox;

namespace gpsui {

// "List Ports" when no port answers.
inline constexpr int kNoPortsFound = 2210;

class CCommdlg : public wxDialog {
public:
    // The radio groups.
    enum Group { kBaud, kDataBits, kStopBits, kParity, kFlowControl, kGroups };
    static constexpr int kListPorts = 1001;

    CCommdlg(wxWindow* parent, const gps::SerialSettings& settings, bool output);
    int DoModal() { return ShowModal(); }
    // The settings as chosen now.
    gps::SerialSettings GetSettings() const;

    wxRadioBox* GroupBox(Group g) const { return m_groups[g]; }
    // The port list as shown.
    wxChoice* PortChoice() const { return m_port; }
    // "List Ports": the report, or string 2210 when there is no port.
    void OnListPorts();

    // Where the devices are listed from ("/dev/", "/sys/"); tests give
    // folders of their own. Empty texts restore the machine's.
    static void SetDeviceFolders(const std::string& dev, const std::string& sys);

private:
    std::vector<gps::SerialDevice> Devices() const;

    std::array<wxRadioBox*, kGroups> m_groups{};
    wxChoice* m_port = nullptr;
    gps::SerialSettings m_settings;
    std::vector<gps::SerialDevice> m_devices;
};

}  // namespace gpsui
