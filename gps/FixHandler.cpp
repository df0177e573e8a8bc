/*
 * Takes a fix text through correction, guidance, readouts and alarms to a recorded job point.
 * OnGpsInput refuses nested calls and runs Handle, which parses, corrects and checks the distance
 * from the job before anything is shown; a complete fix then goes through PassesGate and the stop
 * rules to Record. Received coordinates serve the distance rule, corrected ones the job and the
 * view. The pass time and last recorded place are shared by the handlers, while corrections, alarm
 * and point code belong to each. The shared state has no lock, so calls must stay on one thread.
 */
#include "gps/FixHandler.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <set>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "gps/GuidanceWindows.h"
#include "gps/HeightOutput.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace gps {

namespace {

constexpr double kNoValue = 1e15;

// The limit lies far below kNoValue, so the "no value" mark, infinities and NaN all count as
// unknown in one test.
bool Known(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e10;
}

// A field of blanks and one decimal number, nothing else.
bool ReadNumber(std::string_view field, double& value)
{
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    // Line ends are dropped as well, since the last number of a fix text may carry them.
    while (!field.empty() && (field.back() == ' ' || field.back() == '\r' || field.back() == '\n'))
        field.remove_suffix(1);
    if (field.empty() || field.size() > 40) return false;
    const std::string text(field);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "1.5m" fails, and so does "1e999", which overflows to
    // infinity.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    // strtod also takes "inf", "nan" and hexadecimal: a fix text never has them.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    value = v;
    return true;
}

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The recording memory every plan view of the program shares.
struct RecordingMemory {
    bool started = false;
    double lastPass = 0;  // seconds on the clock
    double lastEast = kNoValue, lastNorth = kNoValue;
};

RecordingMemory& Memory()
{
    // Built on first use, so a handler made during static initialisation finds it ready.
    static RecordingMemory memory;
    return memory;
}

std::function<double()>& Clock()
{
    static std::function<double()> clock;
    return clock;
}

double Now()
{
    // A clock that was set wins; an empty one falls back to the steady clock, which a change of
    // the system time does not move.
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Every fix handler of the program, for the receiver link's news.
std::set<CGpsFixHandler*>& Handlers()
{
    static std::set<CGpsFixHandler*> handlers;
    return handlers;
}

double DesignHeightAt(CBrantlowDoc& job, double east, double north)
{
    FormTri* model = surface::GetWorkingModel(job);
    if (!model) return kNoValue;
    const double h = model->HeightAt(east, north);
    // No model and an unusable height give the same mark, so callers need just one Known test.
    return Known(h) ? h : kNoValue;
}

}  // namespace

bool ParseFixText(const std::string& text, FixTextFields& f)
{
    // Clears what an earlier fix left in a reused object. After a false return the first numbers
    // may already be filled in, so the caller must not use them.
    f = FixTextFields{};
    std::vector<std::string_view> fields;
    std::string_view rest(text);
    for (;;) {
        const size_t comma = rest.find(',');
        // At the last field comma is npos and substr takes the rest, so a text ending in a comma
        // yields an empty last field.
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (fields.size() < 3 || !ReadNumber(fields[0], f.easting) ||
        !ReadNumber(fields[1], f.northing) || !ReadNumber(fields[2], f.height))
        return false;
    // Exactly three numbers: a position without the receiver's state.
    if (fields.size() == 3) return true;
    // Set early so that each return below leaves it true; it is cleared once the fix type is
    // reached.
    f.cutShort = true;
    // Latitude and longitude texts, each ended by its comma.
    if (fields.size() < 6) return true;
    f.latitudeText = std::string(fields[3]);
    f.longitudeText = std::string(fields[4]);
    double hdop = 0, quality2 = 0, satellites = 0;
    // A number counts only when another field follows it, because the last field of a broken text
    // may have lost digits: "0.85" could arrive as "0.8".
    if (fields.size() < 7 || !ReadNumber(fields[5], hdop)) return true;
    f.hdop = hdop;
    if (fields.size() < 8 || !ReadNumber(fields[6], quality2)) return true;
    f.quality2 = quality2;
    // The range check comes before the cast, since converting a double that does not fit an int is
    // undefined.
    if (fields.size() < 9 || !ReadNumber(fields[7], satellites) || satellites < 0 ||
        satellites > 9999)
        return true;
    f.satellites = static_cast<int>(satellites);
    f.satelliteText = std::string(fields[7]);
    while (!f.satelliteText.empty() && f.satelliteText.front() == ' ') f.satelliteText.erase(0, 1);
    // The fix type ends with the comma before the empty last field.
    if (fields.size() < 10) return true;
    f.fixName = std::string(fields[8]);
    f.cutShort = false;
    return true;
}

CGpsFixHandler::CGpsFixHandler(IFixHandlerHost& host, const RecordingRules& rules)
    : m_host(host), m_rules(rules)
{
    Handlers().insert(this);
}

CGpsFixHandler::~CGpsFixHandler()
{
    Handlers().erase(this);
}

void CGpsFixHandler::ShowNoPositionInAll(const std::string& why)
{
    // Works on a copy, because a host called from here may create or destroy handlers and so
    // change the set. Looking each pointer up again skips those that have gone meanwhile.
    const std::vector<CGpsFixHandler*> all(Handlers().begin(), Handlers().end());
    for (CGpsFixHandler* handler : all)
        if (Handlers().count(handler)) handler->ShowNoPosition(why);
}

void CGpsFixHandler::ShowNoPosition(const std::string& why)
{
    if (m_busy) {
        // Blanking now would be undone by the rest of the running Handle. OnGpsInput picks the
        // reason up afterwards; a later reason replaces an earlier one.
        m_noPositionAsked = why;
        return;
    }
    BlankReadouts(why);
}

void CGpsFixHandler::BlankReadouts(const std::string& why)
{
    m_noPosition = true;
    m_east = m_north = m_height = kNoValue;
    const void* key = m_host.ViewKey();
    if (ICutFillReadout* cutFill = CutFillReadouts::Of(key)) cutFill->Blank();
    if (IStakeOutWindow* stakeOut = StakeOutWindows::Of(key)) stakeOut->Blank();
    BlankHeightReadout(key);
    for (int pane = 1; pane <= 3; ++pane) m_host.SetPaneText(pane, "");
    FixTextFields none;
    none.easting = none.northing = none.height = kNoValue;
    none.fixName = why;
    m_host.ShowGpsPosition(kNoValue, kNoValue, none);
    std::vector<char> text(std::strlen(kRecordingPaused) + why.size() + 1);
    std::snprintf(text.data(), text.size(), kRecordingPaused, why.c_str());
    // Repeated calls with the same reason raise the message once.
    if (m_alarm != text.data()) {
        m_alarm = text.data();
        m_host.ShowAlarm(m_alarm);
    }
}

void CGpsFixHandler::SetClock(std::function<double()> seconds)
{
    Clock() = std::move(seconds);
}

void CGpsFixHandler::ResetRecordingMemory()
{
    // The started flag goes too, so the next gate check begins a fresh interval, and no last place
    // is left for the distance rule.
    Memory() = RecordingMemory{};
}

void CGpsFixHandler::SetPointCode(const std::string& code, bool single)
{
    m_code = code;
    m_singleCode = single;
}

bool CGpsFixHandler::HasCorrections() const
{
    // The corrections start at 1e15, so this is false until some are accepted from the file or
    // derived.
    return Known(m_eastCorrection) && Known(m_northCorrection);
}

int CGpsFixHandler::OnGpsInput(const std::string& fixText)
{
    // The text is not kept here; the caller has to offer it again.
    if (m_busy) return 0;
    m_busy = true;
    try {
        Handle(fixText);
    } catch (const std::exception&) {
        // A failure of one fix leaves the next one to come.
    }
    m_busy = false;
    if (!m_noPositionAsked.empty()) {
        // The reason is taken out and cleared before the host is called, so a new request made
        // during the blanking is not wiped.
        const std::string why = std::move(m_noPositionAsked);
        m_noPositionAsked.clear();
        BlankReadouts(why);
    }
    return 1;
}

double CGpsFixHandler::DistanceFromJob(const CBrantlowDoc& job) const
{
    const CPointDatabase& points = job.m_points;
    if (points.GetCount() <= 0) return 0;
    const double xmin = points.GetMinX(), xmax = points.GetMaxX();
    const double ymin = points.GetMinY(), ymax = points.GetMaxY();
    // Without a usable extent no position can be called far, so 0 lets it pass.
    if (!Known(xmin) || !Known(xmax) || !Known(ymin) || !Known(ymax) || xmin > xmax || ymin > ymax)
        return 0;
    // At most one of the outer terms is positive, and inside the extent 0 wins. With points from
    // 100 to 200, an east of 250 gives max(-150, 0, 50) = 50.
    const double dx = std::max({xmin - m_east, 0.0, m_east - xmax});
    const double dy = std::max({ymin - m_north, 0.0, m_north - ymax});
    double metres = std::hypot(dx, dy);
    // Until this call the variable holds job units; it is converted in place.
    ConvertUnits(job.m_nLengthUnit2, 0, &metres);
    return metres;
}

void CGpsFixHandler::Handle(const std::string& text)
{
    CBrantlowDoc* job = m_host.Job();
    if (!job) return;
    FixTextFields f;
    if (!ParseFixText(text, f)) return;

    if (m_rules.local)
        ApplyLocalCorrection(*job, f.easting, f.northing);
    else {
        m_east = f.easting;
        m_north = f.northing;
    }
    m_height = f.height;
    // Keeps the received coordinates, so in local mode LastFix differs from East and North by the
    // corrections.
    m_fix = f;
    // A position the job cannot mean is none (a receiver in another zone,
    // a fix thrown far off).
    if (const double far = DistanceFromJob(*job); far > kFarFromJobMetres) {
        BlankReadouts(kOutOfRange);
        char line[256];
        std::snprintf(line, sizeof line, kFarFromJob, far / 1000.0);
        if (m_alarm != line) {
            m_alarm = line;
            m_host.ShowAlarm(line);
        }
        m_recordNext = false;  // said, not kept waiting
        return;
    }
    m_noPosition = false;
    m_host.MarkPosition(m_east, m_north);
    // Comes before the test for a cut text: three good numbers are enough to move the mark and the
    // guidance, but not for readouts, alarms or recording.
    FeedGuidanceWindows(*job);
    if (f.cutShort) return;

    // Readouts.
    m_host.SetPaneText(1, Format("d%8.3f", f.easting));
    m_host.SetPaneText(2, Format("d%8.3f", f.northing));
    m_host.SetPaneText(3, Format("d%8.3f", f.height));
    m_host.ShowGpsPosition(m_east, m_north, f);
    FixQuality quality;
    // A count of 0 may mean none seen or none given; the kept text tells them apart.
    quality.satellitesKnown = !f.satelliteText.empty();
    quality.satellites = f.satellites;
    quality.hdop = f.hdop;
    quality.fixName = f.fixName;
    const GuidanceSettings& settings = CurrentGuidanceSettings();
    const std::string alarm = AlarmOf(quality, settings);
    if (alarm != m_alarm) {
        // Beeps when an alarm starts from none, not when one alarm replaces another.
        if (m_alarm.empty()) m_host.Beep();
        m_alarm = alarm;
        m_host.ShowAlarm(alarm);
    }

    // A fix stopped below does not touch the pass time, so the next good one need not wait another
    // interval. Leaving here also skips FollowPosition.
    if (!PassesGate(f.easting, f.northing)) return;
    const std::string stop = RecordingStopOf(quality, settings);
    if (stop.empty()) {
        Record(*job, f.easting, f.northing);
    } else if (m_recordNext) {
        // Add Point on a fix that may not be recorded: said, not kept waiting.
        char line[256];
        std::snprintf(line, sizeof line, kPointNotRecorded, stop.c_str());
        m_host.ShowAlarm(line);
        m_recordNext = false;
    }
    FollowPosition(m_east, m_north);
}

void CGpsFixHandler::ApplyLocalCorrection(CBrantlowDoc& job, double receivedEast,
                                          double receivedNorth)
{
    // The file is asked about only while no corrections are held. A reset skips the question and
    // derives new ones.
    if (m_localReset || !HasCorrections()) {
        const std::string path = LocalCorrectionsPath(job);
        double e = 0, n = 0;
        bool derive = true;
        if (!m_localReset && ReadLocalCorrections(path, e, n)) {
            char question[512];
            std::snprintf(question, sizeof question, kUseLocalCorrections, e, n);
            if (platform::CurrentPrompt().Question(question, platform::QuestionButtons::YesNo,
                                                   platform::Answer::Yes) ==
                platform::Answer::Yes) {
                m_eastCorrection = e;
                m_northCorrection = n;
                derive = false;
            }
        }
        if (derive) {
            const GuidanceSettings& g = CurrentGuidanceSettings();
            // Receiving 1005 with a local east of 1000 gives a correction of 5, and 1005 - 5 puts
            // this fix on 1000.
            m_eastCorrection = receivedEast - g.localEast;
            m_northCorrection = receivedNorth - g.localNorth;
            m_localReset = false;
            std::string why;
            // A failed write is only reported; the corrections stay in force in memory.
            if (!WriteLocalCorrections(path, m_eastCorrection, m_northCorrection, &why)) {
                std::vector<char> message(std::strlen(kFileNotWritten) + path.size() + why.size() +
                                          1);
                std::snprintf(message.data(), message.size(), kFileNotWritten, path.c_str(),
                              why.c_str());
                platform::CurrentPrompt().Message(message.data());
            }
        }
    }
    m_east = receivedEast - m_eastCorrection;
    m_north = receivedNorth - m_northCorrection;
}

void CGpsFixHandler::FeedGuidanceWindows(CBrantlowDoc& job)
{
    const void* key = m_host.ViewKey();
    ICutFillReadout* cutFill = CutFillReadouts::Of(key);
    IStakeOutWindow* stakeOut = StakeOutWindows::Of(key);
    const bool height = HeightReadoutOf(key) != nullptr;
    if (!cutFill && !stakeOut && !height) return;
    // The surface is looked up only for the windows that need it, not for stake-out alone.
    const double design = (cutFill || height) ? DesignHeightAt(job, m_east, m_north) : kNoValue;
    // Positive above the design: a height of 101.2 over a design of 100.0 gives 1.2.
    if (cutFill) cutFill->SetValue(Known(design) && Known(m_height) ? m_height - design : kNoValue);
    if (stakeOut) stakeOut->UpdatePosition(m_east, m_north);
    if (height) FeedHeightReadout(key, design, m_height, job.m_nLengthUnit2);
}

bool CGpsFixHandler::PassesGate(double receivedEast, double receivedNorth) const
{
    RecordingMemory& memory = Memory();
    const double now = Now();
    // The first check starts the interval, so under the time rule the first fix waits it out in
    // full.
    if (!memory.started) {
        memory.started = true;
        memory.lastPass = now;
    }
    if (m_recordNext) return true;
    if (!m_rules.byTime && !m_rules.byDistance) return false;
    // Whole seconds count: with an interval of 5, 4.9 seconds floor to 4 and are refused. When
    // both rules are on, both must be met.
    if (m_rules.byTime && std::floor(now - memory.lastPass) < m_rules.interval) return false;
    // Received coordinates are compared with received ones, so new local corrections do not look
    // like movement. Before the first recorded point there is nothing to measure from and the rule
    // passes.
    if (m_rules.byDistance && Known(memory.lastEast) &&
        PointDistance(memory.lastEast, memory.lastNorth, receivedEast, receivedNorth) <
            m_rules.minDistance)
        return false;
    return true;
}

void CGpsFixHandler::Record(CBrantlowDoc& job, double receivedEast, double receivedNorth)
{
    RecordingMemory& memory = Memory();
    const std::int32_t number = job.m_points.GetHighestNumber() + 1;
    char description[256];
    std::snprintf(description, sizeof description, "Sats %1d,dev %1.3f,ht dev %1.3f",
                  m_fix.satellites, m_fix.hdop, m_fix.quality2);
    // Written before the point is added, so the log has the line even when the job refuses the
    // point.
    m_log.Append(GpsLogPath(job),
                 GpsLogLine(m_east, m_north, m_height, m_fix.latitudeText, m_fix.longitudeText,
                            m_fix.satellites, m_fix.hdop, m_fix.quality2));
    const std::int32_t index =
        job.AddPoint("", number, m_east, m_north, static_cast<float>(m_height), m_code, description,
                     0, 0.0f, 0.0f, 0.0f, 0, 0, true);
    // A refused point leaves the journal, the last place, the count and a single code as they
    // were, but still ends the pass below.
    if (index != CBrantlowDoc::kPointRefused) {
        job.SetModifiedFlag(true);
        // In the journal before anything else can stop the program.
        m_journal.Append(
            job, {number, m_east, m_north, static_cast<float>(m_height), m_code, description});
        m_host.PointRecorded(number);
        memory.lastEast = receivedEast;
        memory.lastNorth = receivedNorth;
        if (m_rules.beep) m_host.Beep();
        if (m_singleCode) {
            m_singleCode = false;
            m_code.clear();
        }
        ++m_recorded;
        // Saves at 200, 400 and so on, counted by this handler alone.
        if (m_recorded % kSaveEvery == 0) m_host.SaveJob();
    }
    // The clock is read again, so the next interval runs from the end of this work, a save
    // included.
    memory.lastPass = Now();
    m_recordNext = false;
}

void CGpsFixHandler::FollowPosition(double east, double north)
{
    if (m_rules.zoomPan != kAutoZoom && m_rules.zoomPan != kAutoPan) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!m_host.GetWorldWindow(xmin, xmax, ymin, ymax)) return;
    if (m_rules.zoomPan == kAutoZoom) {
        if (east < xmin || east > xmax || north < ymin || north > ymax) m_host.ZoomExtents();
        return;
    }
    // A position beyond a side puts the window a third of its size past it,
    // the same size as before.
    auto follow = [](double at, double& low, double& high) {
        // For a window from 0 to 90, a position at 120 gives 60 to 150: still 90 wide, with 30
        // beyond the position. A position exactly on a side moves nothing.
        const double size = high - low;
        if (at < low) {
            low = at - size / 3.0;
            high = at + 2.0 * size / 3.0;
            return true;
        }
        if (at > high) {
            low = at - 2.0 * size / 3.0;
            high = at + size / 3.0;
            return true;
        }
        return false;
    };
    // Both calls are made before the results are joined; inside one || expression a move east
    // would skip the north side.
    const bool movedEast = follow(east, xmin, xmax);
    const bool movedNorth = follow(north, ymin, ymax);
    const bool moved = movedEast || movedNorth;
    if (moved) m_host.SetWorldWindow(xmin, xmax, ymin, ymax);
}

}  // namespace gps
