/*
 * Runs the connection to a GPS receiver: each Tick moves the received bytes, handles the complete
 * sentences, updates the display and hands queued fix texts to the plan view in order. Start opens
 * the port, Stop only ends the handling, and ClosePort releases the port and the queue. A loss is
 * noticed in two ways, a reader error or too long without a position, and both lead to ShowLost.
 * Display and delivery calls may run other messages meanwhile, so the loops test the state again
 * after each one.
 */
#include "gps/ReceiverLink.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gps/FixHandler.h"
#include "gps/FixPosition.h"
#include "gps/GpsSettings.h"
#include "platform/Serial.h"
#include "platform/Settings.h"

namespace gps {

std::uint32_t SatelliteColour(int satellites, const LinkThresholds& t)
{
    // The limits themselves count as reached, and the alarm goes first: with limits 4 and 6, 4
    // satellites are red, 6 orange and 7 green.
    if (satellites <= t.alarmSatellites) return kRed;
    if (satellites <= t.warningSatellites) return kOrange;
    return kGreen;
}

std::uint32_t HdopColour(double hdop, const LinkThresholds& t)
{
    // Unlike the satellite count, a value equal to a limit does not yet reach that colour.
    if (hdop > t.alarmHdop) return kRed;
    if (hdop > t.warningHdop) return kOrange;
    return kGreen;
}

CReceiverLink::CReceiverLink(ILinkDisplay& display, Deliver deliver, JobSource job)
    : m_display(display), m_deliver(std::move(deliver)), m_job(std::move(job))
{
}

CReceiverLink::~CReceiverLink()
{
    ClosePort();
}

double CReceiverLink::Now() const
{
    // Seconds from any fixed starting point will do, as only differences are used; the steady
    // clock does not jump when the system time is changed.
    if (m_clock) return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool CReceiverLink::Start(const PortChoice& port)
{
    // A second Start while running does not reopen the port or change its settings.
    if (m_running) return m_port && m_port->IsOpen();
    // A close still pending after a Stop: the old port goes first.
    ClosePort();
    m_port = std::make_unique<platform::Serial>();
    m_running = true;
    m_busy = false;
    m_live = false;
    m_lost = false;
    m_outOfRange = false;
    // The silence is measured from here until the first position arrives, so a new link gets the
    // full waiting time.
    m_lastPosition = Now();
    if (m_poster) m_port->SetReaderErrorHandler(m_poster);
    if (!m_port->Open(port.device, kReceiverQueueSize, port.params)) {
        m_display.PortError(m_port->LastError());
        return false;
    }
    m_display.ShowFeedbackPane();
    return true;
}

void CReceiverLink::Stop()
{
    if (!m_running) return;
    // Ends the loops in Tick and DeliverPending if Stop comes from inside one of them. The port
    // object is kept for that reason, and ClosePort removes it later.
    m_running = false;
    m_display.SetStatus1(kGpsIgnored);
    if (m_port) m_port->SetTimedOut();
    m_display.HideFeedbackPane();
}

void CReceiverLink::ClosePort()
{
    if (!m_port) return;
    m_port->Flush();
    m_port->Close();
    m_port.reset();
    // Fix texts not yet delivered are discarded with the port.
    m_pending.clear();
    m_pendingBytes = 0;
}

void CReceiverLink::CheckPort()
{
    Tick();
}

bool CReceiverLink::Tick()
{
    // Handling a sentence may run the timers, which call in here again; the flag keeps a nested
    // call from taking sentences out of turn.
    if (!m_running || m_busy) return false;
    bool handled = false;
    {
        // Clears the flag on every way out of the block, the early return included. The block ends
        // before Tell, so polling can go on while a message box is open.
        struct Busy {
            bool& flag;
            explicit Busy(bool& f) : flag(f) { flag = true; }
            ~Busy() { flag = false; }
        } busy(m_busy);
        if (!m_port || !m_port->IsOpen()) return false;
        if (!m_port->ReaderError().empty()) {
            PortLost();
        } else {
            m_port->MoveReceived();
            m_display.SetBuffer(std::to_string(m_port->ReceivedCount()));
            std::string sentence;
            // HandleSentence stands before the "||" so that it runs for every sentence, also once
            // `handled` is true.
            while (m_running && m_port && m_port->GetSentence(sentence))
                handled = HandleSentence(sentence) || handled;
            DeliverPending();
            // Measured from the last GGA with a position: a receiver that keeps sending sentences
            // without one is lost as well. Testing m_lost makes this happen once per loss.
            if (m_running && !m_lost && Now() - m_lastPosition >= kLostAfterSeconds) {
                // A message is due only if a position had arrived since the start or the last
                // loss; otherwise the panes alone tell.
                if (m_live) {
                    char text[256];
                    std::snprintf(text, sizeof text, kReceiverSilent,
                                  static_cast<int>(std::lround(kLostAfterSeconds)));
                    m_toTell = text;
                }
                ShowLost();
            }
            if (m_running) m_display.SetStatus1(m_lost ? kReceiverLost : kOnLine);
        }
    }
    Tell();
    return handled;
}

void CReceiverLink::Tell()
{
    // A message box runs the timers meanwhile: the poll goes on, and a
    // second message waits for the first to be read.
    if (m_toTell.empty() || m_telling) return;
    m_telling = true;
    // Taken out before the box opens, because a Tick during the box may put the next message into
    // m_toTell.
    const std::string text = std::move(m_toTell);
    m_toTell.clear();
    m_display.PortError(text);
    m_telling = false;
}

void CReceiverLink::ShowLost()
{
    m_lost = true;
    // Without a new position no second message about silence follows.
    m_live = false;
    ShowNoSolution(kReceiverLost);
    m_display.SetStatus1(kReceiverLost);
    CGpsFixHandler::ShowNoPositionInAll(kReceiverLost);
}

void CReceiverLink::PortLost()
{
    // What came before the port went is still taken and handed on.
    m_port->MoveReceived();
    std::string sentence;
    while (m_port->GetSentence(sentence)) HandleSentence(sentence);
    // Must come before m_running is cleared, as DeliverPending does nothing once the link is not
    // running.
    DeliverPending();
    // The reason is read while the port still exists; ClosePort below destroys it. Tick shows the
    // message afterwards through Tell.
    m_toTell = m_port->ReaderError() + "\n" + kLinkStopped;
    m_running = false;
    ShowLost();
    // Replaces the status that ShowLost has just set.
    m_display.SetStatus1(kPortClosed);
    ClosePort();
    if (m_stopped) m_stopped();
}

bool CReceiverLink::HandleSentence(const std::string& sentence)
{
    if (!HasValidChecksum(sentence)) {
        ++m_refused;
        return false;
    }
    std::string upper = sentence;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string type = SentenceType(upper);
    // Positions are taken from the talkers GP and GN only, satellite signals from any talker.
    // Other sentences with a right checksum are passed over but still count as handled.
    if (upper.rfind("$GPGGA", 0) == 0 || upper.rfind("$GNGGA", 0) == 0) {
        m_display.Heartbeat();
        HandleGga(upper);
    } else if (type == "GSV") {
        HandleGsv(upper);
    }
    return true;
}

void CReceiverLink::ShowNoSolution(const char* fixType)
{
    m_display.SetFixType(fixType, kRed);
    m_display.SetSatellites(0, kRed);
    m_display.SetHdop(99.0, kRed);
    // 1e15 stands for a value that is not known.
    m_display.SetPosition(1e15, 1e15, 1e15);
}

void CReceiverLink::HandleGga(const std::string& sentence)
{
    GgaFix g;
    const int result = ParseGga(sentence, g);
    if (result == kNmeaChecksumError) {
        ++m_refused;
        m_display.SetStatus2(kChecksumError);
        ShowNoSolution();
        return;
    }
    m_display.SetUtc(g.utc);
    // An empty text leaves the last angle on display.
    if (!g.latitudeText.empty()) m_display.SetLat(g.latitudeText);
    if (!g.longitudeText.empty()) m_display.SetLon(g.longitudeText);
    if (result == kNmeaMalformed) {
        ++m_refused;
        ShowNoSolution();
        return;
    }
    m_display.SetStatus2(g.fixName);
    if (result != kNmeaFix) {
        ShowNoSolution();
        return;
    }
    // The receiver is live again: the panes and the plan views follow its fixes.
    m_lastPosition = Now();
    // Set before the job is asked for: a missing job or a position out of its range does not make
    // the receiver count as silent.
    m_live = true;
    m_lost = false;
    const std::optional<planview::GeoPositionJob> job = m_job ? m_job() : std::nullopt;
    if (!job) {
        ShowNoSolution();
        return;
    }
    const FixPosition at = JobPositionOfFix(*job, g.latitude, g.longitude);
    if (!at.ok) {
        m_display.SetStatus2(at.message);
        ShowNoSolution(kOutOfRange);
        // The plan views are told once, at the first fix out of range; the next one in range arms
        // this again.
        if (!m_outOfRange) CGpsFixHandler::ShowNoPositionInAll(kOutOfRange);
        m_outOfRange = true;
        return;
    }
    m_outOfRange = false;
    LinkFix fix;
    fix.easting = at.easting;
    fix.northing = at.northing;
    // A fix without an altitude is still passed on, with its height marked as not known.
    fix.height =
        g.hasAltitude
            ? FixHeight(g.altitude, ReadAntennaHeight(platform::CurrentSettings()), job->lengthUnit)
            : 1e15;
    fix.hdop = g.hdop;
    fix.satellites = g.satellites;
    fix.latitudeText = g.latitudeText;
    fix.longitudeText = g.longitudeText;
    fix.fixName = g.fixName;
    fix.text = FixText(fix.easting, fix.northing, fix.height, fix.latitudeText, fix.longitudeText,
                       fix.hdop, fix.satellites, fix.fixName);
    m_fix = fix;
    const GuidanceSettings& settings = CurrentGuidanceSettings();
    const LinkThresholds t = Thresholds();
    // Not RTK is an alarm only when the options make it one.
    const bool rtkAlarm = settings.alarmIfNotRtk && !IsRtkFix(fix.fixName);
    m_display.SetFixType(fix.fixName, rtkAlarm ? kRed : kGreen);
    m_display.SetSatellites(fix.satellites, SatelliteColour(fix.satellites, t));
    m_display.SetHdop(fix.hdop, HdopColour(fix.hdop, t));
    m_display.SetPosition(fix.easting, fix.northing, fix.height);
    // Stored apart from the delivery, so a text that Queue later drops has already been handed to
    // the store.
    if (m_store && settings.storeCollectedPoints) m_store(fix.text);
    Queue(fix.text);
}

LinkThresholds CReceiverLink::Thresholds() const
{
    // Thresholds set on the link go before the options; the options are read anew for each fix, so
    // a change shows at the next one.
    if (m_thresholds) return *m_thresholds;
    const GuidanceSettings& g = CurrentGuidanceSettings();
    LinkThresholds t;
    t.alarmSatellites = g.alarmSatellites;
    t.warningSatellites = g.warningSatellites;
    t.alarmHdop = g.alarmHdop;
    t.warningHdop = g.warningHdop;
    return t;
}

void CReceiverLink::HandleGsv(const std::string& sentence)
{
    GsvSentence gsv;
    if (ParseGsv(sentence, gsv) != kNmeaFix) {
        ++m_refused;
        return;
    }
    // Entered sentence by sentence, so the table is already up to date if the last sentence of a
    // cycle fails to arrive.
    for (const GsvSentence::Signal& s : gsv.signals) m_satellites.Update(s.prn, s.snr);
    // The signal bars are refreshed once a cycle is complete.
    if (gsv.number == gsv.messages) m_display.SetSignalStrengths(m_satellites);
}

void CReceiverLink::Queue(const std::string& text)
{
    m_pending.push_back(text);
    m_pendingBytes += text.size();
    // The oldest texts go first. If the limit were 100 bytes, a third text of 40 would push out
    // the first and leave 80. The newest stays even when it alone exceeds the limit.
    while (m_pendingBytes > kMaxPendingBytes && m_pending.size() > 1) {
        m_pendingBytes -= m_pending.front().size();
        m_pending.pop_front();
        ++m_dropped;
    }
}

void CReceiverLink::DeliverPending()
{
    while (!m_pending.empty() && m_running) {
        if (!m_deliver) {
            m_pending.clear();
            m_pendingBytes = 0;
            return;
        }
        // The plan view may pump messages while it works: a Stop and the
        // close meanwhile empty the list.
        const std::string text = m_pending.front();
        // 0 means the text was not taken: it stays at the front and the next Tick offers it again,
        // which keeps the order.
        if (m_deliver(text) == 0) return;
        // Only the text just delivered may be removed; the list may have been emptied during the
        // call, and pop_front on an empty list is undefined.
        if (!m_pending.empty() && m_pending.front() == text) {
            m_pendingBytes -= text.size();
            m_pending.pop_front();
        }
    }
}

}  // namespace gps
