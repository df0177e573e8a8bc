// The GPS receiver link: the receiver's port with the "Comms1" settings, and
// the poll that turns its NMEA sentences into fixes for the plan view.
//
// Start opens the port and the link runs (with or without data); the poll,
// called every 50 ms on the user-interface thread, moves the received bytes
// on and handles every whole sentence that has come: a position sentence
// ($GPGGA or $GNGGA; the GGA of other talkers, such as $GLGGA with the
// GLONASS satellites alone, repeats the epoch and is left alone) becomes a
// fix, shown in the GPS panes and passed as one line of text, the fix text,
// to the plan view; a satellite sentence (GSV) updates the satellite table.
// Every other sentence is dropped, as is any sentence whose checksum is
// wrong. A fix with no satellites is no fix; one the job's georeference
// cannot place sensibly (outside its UTM zone's band, or not at all) is
// shown as out of range and passed on to nobody.
//
// Fixes are handed over oldest first, as many a tick as the plan view takes.
// A plan view that is busy refuses a fix; it waits for the next tick with
// every fix that comes meanwhile, in order, up to kMaxPendingBytes of fix
// texts (many minutes of fixes): a window held up for a while loses none.
//
// A receiver that has given no position for kLostAfterSeconds (silent, or
// sending no solution) is lost: the panes show it, the plan views' readouts
// blank and their recording pauses (CGpsFixHandler::ShowNoPositionInAll),
// and the user is told once; the first new fix brings everything back. A
// receiver that goes away (unplugged, the far end closed) is told once, the
// panes show it lost, and the link stops and closes its port: the next
// Start opens it again.
//
// Stop ends the polling at once; the port is closed a second later
// (ClosePort, the frame's close timer). A Start while that close is pending
// closes the old port first.
//
// Everything here runs on the user-interface thread; the only other thread
// is the port's reader, whose failure reaches this thread through CheckPort
// (or the next tick). Messages are shown after a tick's work, so that the
// poll goes on under an open message box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gps/Nmea.h"
#include "gps/PortSettings.h"
#include "planview/GeoPosition.h"

namespace platform {
class Serial;
}

namespace gps {

// Colours of the feedback pane's fields (0x00BBGGRR).
inline constexpr std::uint32_t kGreen = 0x0000FF00;
inline constexpr std::uint32_t kOrange = 0x000080FF;
inline constexpr std::uint32_t kRed = 0x000000FF;

// When the satellite count and the HDOP turn orange and red.
struct LinkThresholds {
    int alarmSatellites = 4;
    int warningSatellites = 6;
    double alarmHdop = 3.0;    // "AlarmPlanDeviationS"
    double warningHdop = 2.0;  // "WarningPlanDeviationS"
};
// Red at or below the alarm count, orange at or below the warning count.
std::uint32_t SatelliteColour(int satellites, const LinkThresholds& t);
// Red above the alarm value, orange above the warning value.
std::uint32_t HdopColour(double hdop, const LinkThresholds& t);

// Texts the link shows.
inline constexpr const char* kOnLine = "On Line.";
inline constexpr const char* kGpsIgnored = "GPS ignored";
inline constexpr const char* kNoSolution = "No Solution";
inline constexpr const char* kChecksumError = "Checksum Error";
inline constexpr const char* kPortClosed = "No Comms - Serial port closed";
inline constexpr const char* kNoActiveJob = "No active job";
inline constexpr const char* kReceiverLost = "Receiver lost";
inline constexpr const char* kReceiverSilent =
    "No position has come from the GPS receiver for %d seconds. Guidance and recording are "
    "paused until it sends one again.";
inline constexpr const char* kLinkStopped = "The GPS link has stopped: Start opens the port again.";

// Where the link shows what it does: the GPS parameter pane's items, the
// feedback pane and the port's failures. Each has a default that shows
// nothing.
class ILinkDisplay {
public:
    virtual ~ILinkDisplay() = default;
    virtual void SetStatus1(const std::string&) {}
    virtual void SetStatus2(const std::string&) {}
    virtual void SetBuffer(const std::string&) {}
    virtual void SetUtc(const std::string&) {}
    virtual void SetLat(const std::string&) {}
    virtual void SetLon(const std::string&) {}
    virtual void SetSignalStrengths(const SatelliteTable&) {}
    virtual void Heartbeat() {}
    virtual void SetFixType(const std::string&, std::uint32_t) {}
    virtual void SetSatellites(int, std::uint32_t) {}
    virtual void SetHdop(double, std::uint32_t) {}
    virtual void SetPosition(double, double, double) {}
    virtual void ShowFeedbackPane() {}
    virtual void HideFeedbackPane() {}
    // The receiver's failures, told to the user: the port could not be
    // opened or stopped on its own, or no position comes.
    virtual void PortError(const std::string&) {}
};

// The last fix taken.
struct LinkFix {
    double easting = 1e15, northing = 1e15, height = 1e15;  // job unit
    double hdop = 0;
    int satellites = 0;
    std::string latitudeText, longitudeText, fixName;
    std::string text;  // the fix text
};

class CReceiverLink {
public:
    // The fix texts waiting for a busy plan view, at most (about ten
    // thousand fixes); beyond it the oldest go.
    static constexpr std::size_t kMaxPendingBytes = std::size_t(1) << 20;
    // A receiver without a position for this long is lost.
    static constexpr double kLostAfterSeconds = 3.0;

    // The plan view's answer to one fix text: 1 taken, 0 busy (offer it again).
    using Deliver = std::function<int(const std::string& fixText)>;
    // The active job, whose georeference and unit place the fixes; none
    // while no job window is active (a fix then has no position).
    using JobSource = std::function<std::optional<planview::GeoPositionJob>()>;
    // Called on the reader thread when the port stops on its own; it must
    // only post a call of CheckPort to the user-interface thread.
    using PortEventPoster = std::function<void()>;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    CReceiverLink(ILinkDisplay& display, Deliver deliver, JobSource job);
    ~CReceiverLink();
    CReceiverLink(const CReceiverLink&) = delete;
    CReceiverLink& operator=(const CReceiverLink&) = delete;

    // The colours' thresholds; without them the program's GPS settings.
    void SetThresholds(const LinkThresholds& t) { m_thresholds = t; }
    LinkThresholds Thresholds() const;
    // Each fix text is also given here while "Store Collected Points" is on;
    // none: not.
    void SetStoreLine(std::function<void(const std::string&)> store) { m_store = std::move(store); }
    void SetPortEventPoster(PortEventPoster poster) { m_poster = std::move(poster); }
    // Called when the link stops on its own (the receiver went away).
    void SetStoppedHandler(std::function<void()> stopped) { m_stopped = std::move(stopped); }
    // The clock of the lost receiver; none: the steady clock (tests give their own).
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Opens the port and runs the link; false (after PortError) when the
    // port could not be opened: the link runs on without data. A Start
    // while running does nothing (the result tells whether the port is open).
    bool Start(const PortChoice& port);
    // Ends the polling; the port stays until ClosePort.
    void Stop();
    // Flushes, closes and forgets the port (the close a second after Stop).
    void ClosePort();

    bool IsRunning() const { return m_running; }
    // Stopped with the close still to come.
    bool IsClosing() const { return !m_running && m_port != nullptr; }
    // The poll tick: false when nothing was handled (stopped, busy, no port,
    // nothing whole received).
    bool Tick();
    // Takes the news that the port's reader stopped on its own (as the next
    // tick would).
    void CheckPort();
    // No position has come for kLostAfterSeconds, or the receiver went away.
    bool IsLost() const { return m_lost; }

    std::size_t PendingFixes() const { return m_pending.size(); }
    // Fixes dropped because the plan view took none for too long.
    std::size_t DroppedFixes() const { return m_dropped; }
    // Sentences refused for a wrong checksum or a malformed field.
    std::size_t RefusedSentences() const { return m_refused; }
    const LinkFix& LastFix() const { return m_fix; }
    const SatelliteTable& Satellites() const { return m_satellites; }
    platform::Serial* Port() const { return m_port.get(); }

private:
    double Now() const;
    bool HandleSentence(const std::string& sentence);
    void HandleGga(const std::string& sentence);
    void HandleGsv(const std::string& sentence);
    void ShowNoSolution(const char* fixType = kNoSolution);
    // The receiver gives no position: the panes and the plan views show it.
    void ShowLost();
    // The port went away: what came before it is taken, the link stops.
    void PortLost();
    void Tell();
    void Queue(const std::string& text);
    void DeliverPending();

    ILinkDisplay& m_display;
    Deliver m_deliver;
    JobSource m_job;
    std::function<void(const std::string&)> m_store;
    PortEventPoster m_poster;
    std::function<void()> m_stopped;
    Clock m_clock;
    std::optional<LinkThresholds> m_thresholds;

    std::unique_ptr<platform::Serial> m_port;
    bool m_running = false;
    bool m_busy = false;
    bool m_live = false;        // a position came since the start or the last loss
    bool m_lost = false;        // no position for too long, or the port went away
    bool m_outOfRange = false;  // the last positions could not be placed
    double m_lastPosition = 0;  // when the last position came (the clock)
    std::string m_toTell;       // told once the tick's work is done
    bool m_telling = false;
    std::deque<std::string> m_pending;
    std::size_t m_pendingBytes = 0;
    std::size_t m_dropped = 0;
    std::size_t m_refused = 0;
    LinkFix m_fix;
    SatelliteTable m_satellites;
};

}  // namespace gps
