/*
 * Shows the lines a receiver sends over a serial port in a dialog driven by three timers. OnStart
 * opens the port and starts the step timer, and each step lets ShowReceived move the waiting bytes
 * through the filters into the list. The watchdog runs while nothing comes. Stopping takes two
 * stages: StopMonitor ends the reading, and the close timer releases the port a second later.
 * m_port stays set for that whole time, so a null m_port is what allows a new start or an
 * immediate exit.
 */
#include "gps/ui/GpsUtilities.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gps/PortSettings.h"
#include "gps/ui/CommDialog.h"
#include "platform/Prompt.h"
#include "platform/Serial.h"
#include "gps/GpsSettings.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/FrameInterfaces.h"

namespace gpsui {

CGpsUtilities::CGpsUtilities(wxWindow* parent)
    : wxDialog(parent, 152, "GPS Utilities", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_stepTimer(this, kStepTimer),
      m_closeTimer(this, kCloseTimer),
      m_watchdog(this, kWatchdogTimer)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (auto [id, label] : {std::pair{kStart, "Start"}, {kStop, "Stop"}, {kPort, "Port"}})
        buttons->Add(new wxButton(this, id, label), 0, wxRIGHT, 6);

    auto* filters = new wxBoxSizer(wxHORIZONTAL);
    // Filters picks the boxes by the kGga to kGsv indexes, so this order has to match them.
    const char* names[kFilters] = {"GGA", "VTG", "RMC", "GSA", "GSV"};
    for (int i = 0; i < kFilters; ++i) {
        m_filters[i] = new wxCheckBox(this, wxID_ANY, names[i]);
        m_filters[i]->SetValue(true);
        filters->Add(m_filters[i], 0, wxRIGHT, 10);
    }

    m_status = new wxStaticText(this, wxID_ANY, "Messages");
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(560, 300), 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL);
    m_list->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALL, 10);
    top->Add(m_status, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "Commands"), 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(filters, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    kit::FitToTitle(this);
    CentreOnParent();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, kStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); }, kStop);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPort(); }, kPort);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkOrCancel(wxID_OK); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkOrCancel(wxID_CANCEL); }, wxID_CANCEL);
    // The title bar's close takes the same path as Cancel. The event is not skipped, so wxWidgets
    // does not close the dialog by itself while the port is still in use.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnOkOrCancel(wxID_CANCEL); });
    Bind(wxEVT_TIMER, &CGpsUtilities::OnTimer, this);
}

// Covers destruction while the monitor runs: the timers stop first so that no step follows, and
// the port closes without the usual delay.
CGpsUtilities::~CGpsUtilities()
{
    m_stepTimer.Stop();
    m_closeTimer.Stop();
    m_watchdog.Stop();
    if (m_port) m_port->Close();
}

// Read anew at each step, so a changed box counts from the next bytes on.
gps::MonitorFilters CGpsUtilities::Filters() const
{
    gps::MonitorFilters f;
    f.gga = m_filters[kGga]->GetValue();
    f.vtg = m_filters[kVtg]->GetValue();
    f.rmc = m_filters[kRmc]->GetValue();
    f.gsa = m_filters[kGsa]->GetValue();
    f.gsv = m_filters[kGsv]->GetValue();
    return f;
}

void CGpsUtilities::OnStart()
{
    if (m_port) return;  // running, or its close still to come
    m_port = std::make_unique<platform::Serial>();
    m_busy = false;
    m_stopping = false;
    m_toldTimeout = false;
    m_lines.Clear();
    m_list->Clear();
    const gps::PortChoice port = gps::PortOfSettings(gps::ReadSerialSettings("Comms1"));
    // After a failed open m_port stays set and the steps go on showing kNoComms; OnStop has to
    // release it before another start.
    if (!m_port->Open(port.device, gps::kMonitorQueueSize, port.params)) {
        m_status->SetLabel(kNoComms);
        platform::CurrentPrompt().Message(m_port->LastError());
    }
    m_stepTimer.Start(1000);
}

// Returns true when bytes arrived, even if the filters let no line through, because the watchdog
// is about silence on the port and not about what is listed.
bool CGpsUtilities::ShowReceived()
{
    if (!m_port || m_busy || m_stopping) return false;
    // Clears the flag on every way out, early returns included. While it is set, a nested call
    // returns at once instead of reading the port a second time.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_busy);
    if (!m_port->IsOpen()) {
        m_status->SetLabel(kNoComms);
        return false;
    }
    const std::string lost = m_port->ReaderError();
    m_status->SetLabel(wxString::FromUTF8(lost.empty() ? std::string(kOnLine) : lost));
    const std::string bytes = m_port->ReadAvailable();
    if (m_lines.Add(bytes, Filters()) > 0) {
        wxArrayString lines;
        for (const std::string& line : m_lines.Lines()) lines.Add(wxString::FromUTF8(line));
        m_list->Set(lines);
        if (!lines.IsEmpty()) m_list->EnsureVisible(static_cast<int>(lines.GetCount()) - 1);
    }
    return !bytes.empty();
}

void CGpsUtilities::OnStop()
{
    if (m_port && !m_stopping) StopMonitor(false);
}

// m_stopping is set first, so that ShowReceived and the watchdog do nothing more while the port
// waits for the close timer.
void CGpsUtilities::StopMonitor(bool closeAfter)
{
    m_closeAfterStop = closeAfter;
    m_stopping = true;
    m_status->SetLabel(kTurningOff);
    m_stepTimer.Stop();
    m_watchdog.Stop();
    if (m_port) m_port->SetTimedOut();
    m_closeTimer.StartOnce(1000);
}

void CGpsUtilities::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kStepTimer) {
        // The first silent step arms the watchdog and later ones leave it running: with bytes at
        // step 10 and none from step 11 on, it counts from step 11. Any bytes disarm it and allow
        // a new warning.
        if (ShowReceived()) {
            m_watchdog.Stop();
            m_toldTimeout = false;
        } else if (m_port && m_port->IsOpen() && !m_stopping && !m_toldTimeout &&
                   !m_watchdog.IsRunning()) {
            m_watchdog.StartOnce(kWatchdogMilliseconds);
        }
        return;
    }
    if (event.GetId() == kWatchdogTimer) {
        // Nothing has come for five seconds: said once, until data comes.
        m_watchdog.Stop();
        if (m_stopping || m_toldTimeout) return;
        // Set before the message, so a step that fires while it is up does not arm the watchdog
        // again.
        m_toldTimeout = true;
        platform::CurrentPrompt().Message(kTimeoutLookingForData);
        return;
    }
    if (event.GetId() != kCloseTimer) return;
    if (m_port) {
        m_port->Flush();
        m_port->Close();
        // Only now can OnStart run again, since it returns while m_port is set.
        m_port.reset();
    }
    m_stopping = false;
    // EndModal is valid only for a dialog shown modally. The result here is wxID_CANCEL, whichever
    // button began the stop.
    if (m_closeAfterStop && IsModal()) EndModal(wxID_CANCEL);
}

// The dialog ends at once only when no port is held; otherwise the close timer ends it after the
// port is released.
void CGpsUtilities::OnOkOrCancel(int id)
{
    if (!m_port) {
        if (IsModal())
            EndModal(id);
        else
            Hide();
        return;
    }
    if (m_stopping) {
        m_closeAfterStop = true;  // a Stop in progress now ends the dialog too
        return;
    }
    StopMonitor(true);
}

// The settings are saved for the next OnStart; a port already open keeps those it was opened with.
void CGpsUtilities::OnPort()
{
    CCommdlg dlg(this, gps::ReadSerialSettings("Comms1"), false);
    if (dlg.DoModal() != wxID_OK) return;
    gps::WriteSerialSettings("Comms1", dlg.GetSettings());
}

void InstallGpsUtilities()
{
    // The dialog lives on the stack for the length of the modal call, so its destructor runs as
    // soon as it is closed.
    kit::SetGpsUtilitiesHook([](wxWindow* parent) {
        CGpsUtilities dlg(parent);
        dlg.DoModal();
    });
}

}  // namespace gpsui
