// The receiver monitor ("Utilities" in the GPS menu): opens the receiver's
// port ("Comms1") on its own and lists the sentences that come, once a
// second, filtered by type; "Port" edits the receiver port's settings.
//
// Start while the monitor runs does nothing; Stop, OK and Cancel close the
// port a second later (OK and Cancel then end the dialog). The monitor's
// port is its own: while the receiver link holds the port, Start tells that
// the port is in use. A watchdog (timer 1108) tells once, with string 2007
// "timeout looking for data", that nothing has come for five seconds; it
// watches again once data has come.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

#include "gps/ReceiverMonitor.h"

class wxCheckBox;
class wxListBox;
class wxStaticText;
namespace platform {
class Serial;
}

namespace gpsui {

inline constexpr const char* kNoComms = "No Comms - Serial port not open";
inline constexpr const char* kOnLine = "On Line";
inline constexpr const char* kTurningOff = "Turning off comms port.";

class CGpsUtilities : public wxDialog {
public:
    static constexpr int kStart = 1001;
    static constexpr int kStop = 1002;
    static constexpr int kPort = 1003;
    static constexpr int kStepTimer = 1105;
    static constexpr int kCloseTimer = 1106;
    static constexpr int kWatchdogTimer = 1108;
    static constexpr int kWatchdogMilliseconds = 5000;
    static constexpr int kTimeoutLookingForData = 2007;
    enum Filter { kGga, kVtg, kRmc, kGsa, kGsv, kFilters };

    explicit CGpsUtilities(wxWindow* parent);
    ~CGpsUtilities() override;
    int DoModal() { return ShowModal(); }

    void OnStart();
    void OnStop();
    void OnPort();
    // One monitor step (the step timer's tick): false when nothing was read.
    bool ShowReceived();

    bool IsMonitoring() const { return m_port != nullptr; }
    // Whether the watchdog waits for data now.
    bool IsWatching() const { return m_watchdog.IsRunning(); }
    platform::Serial* Port() const { return m_port.get(); }
    wxListBox* SentenceList() const { return m_list; }
    wxStaticText* StatusText() const { return m_status; }
    wxCheckBox* FilterBox(Filter f) const { return m_filters[f]; }

private:
    void StopMonitor(bool closeAfter);
    void OnTimer(wxTimerEvent& event);
    void OnOkOrCancel(int id);
    gps::MonitorFilters Filters() const;

    std::unique_ptr<platform::Serial> m_port;
    gps::CMonitorList m_lines;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_closeAfterStop = false;
    bool m_toldTimeout = false;
    wxTimer m_stepTimer;
    wxTimer m_closeTimer;
    wxTimer m_watchdog;
    wxStaticText* m_status = nullptr;
    wxListBox* m_list = nullptr;
    wxCheckBox* m_filters[kFilters] = {};
};

// Installs the dialog as the frame's GPS Utilities command (32852).
void InstallGpsUtilities();

}  // namespace gpsui
