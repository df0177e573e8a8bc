// What a plan view makes of each fix the receiver link hands it (the fix
// text): the local-coordinate correction, the position mark, the guidance
// windows, the readouts, and the recording of the position as a job point
// with the GPS log line beside the job.
//
// Recording follows the view's rules: by time (at most one recording pass
// per interval), by distance (at least the minimum from the last recorded
// point), or once by Add Point; the program's stop options then keep a fix
// that is not RTK, or that raises an alarm, out of the job. Every point
// recorded goes into the job's recording journal at once
// (gps/RecordingJournal.h), and every 200th point recorded by the view
// saves the job.
//
// A position far from every point of the job (more than kFarFromJobMetres
// beyond their extent) is out of range: it is neither shown nor recorded.
// While the receiver gives no position (it went silent or away, or its
// fixes are out of range) the readouts and guidance windows show nothing
// and recording pauses, until the next fix brings them back.
//
// In local mode the positions are shifted so that the first fix lands on the
// local position of the GPS options; the corrections are kept with the job
// (beside it), and a job that has some asks once whether to go on with them.
//
// A fix text whose position does not read as numbers changes nothing. The
// handler is for the user-interface thread; a fix that arrives while the
// previous one is still being handled (a message box pumps the timers) is
// refused, and the link offers it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gps/GpsFiles.h"
#include "gps/GpsSettings.h"
#include "gps/RecordingJournal.h"

class CBrantlowDoc;

namespace gps {

// The fields of a fix text "%8.3f,%8.3f,%8.3f,%s,%s,%8.3f,%8.3f,%1d,%s,%s".
struct FixTextFields {
    double easting = 0, northing = 0, height = 0;  // job unit
    std::string latitudeText, longitudeText;
    double hdop = 1e15, quality2 = 1e15;  // 1e15: not given
    int satellites = 0;
    std::string satelliteText, fixName;
    // Fields after the height began but the fix type was not reached (the
    // rest keeps the values above); a text of three numbers is not cut short.
    bool cutShort = false;
};
// False when the first three fields are not numbers (or missing).
bool ParseFixText(const std::string& text, FixTextFields& fields);

// Texts the handler shows.
inline constexpr const char* kUseLocalCorrections =
    "Local coordinates: go on with the corrections kept for this job (east %.3f, north %.3f)?\n"
    "No takes new corrections from this position.";
inline constexpr const char* kPointNotRecorded = "Point not added: %s";
inline constexpr const char* kRecordingPaused = "No GPS position (%s): recording paused";
inline constexpr const char* kOutOfRange = "Out of range";
inline constexpr const char* kFarFromJob =
    "Out of range: the position lies %.0f km from the job's points and is not recorded";

// What the handler asks of the plan view.
class IFixHandlerHost {
public:
    virtual ~IFixHandlerHost() = default;
    // The view's job; null while it has none.
    virtual CBrantlowDoc* Job() = 0;
    // The object the view's guidance windows are kept under.
    virtual const void* ViewKey() const = 0;
    // The grey cross at the position.
    virtual void MarkPosition(double east, double north) = 0;
    // Status bar pane 1..8.
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // The GPS pane's values (the position after the correction).
    virtual void ShowGpsPosition(double east, double north, const FixTextFields& fix) = 0;
    // An alarm began (text) or ended (empty); a stop kept a point out.
    virtual void ShowAlarm(const std::string& text) = 0;
    virtual void PointRecorded(std::int32_t number) = 0;
    virtual void Beep() = 0;
    virtual bool SaveJob() = 0;
    // The world window; false when the view has none yet.
    virtual bool GetWorldWindow(double& xmin, double& xmax, double& ymin, double& ymax) = 0;
    virtual void SetWorldWindow(double xmin, double xmax, double ymin, double ymax) = 0;
    virtual void ZoomExtents() = 0;
};

class CGpsFixHandler {
public:
    static constexpr int kSaveEvery = 200;
    // Metres beyond the extent of the job's points where positions end:
    // no field lies so far from the rest of its job.
    static constexpr double kFarFromJobMetres = 500000.0;

    CGpsFixHandler(IFixHandlerHost& host, const RecordingRules& rules);
    ~CGpsFixHandler();
    CGpsFixHandler(const CGpsFixHandler&) = delete;
    CGpsFixHandler& operator=(const CGpsFixHandler&) = delete;

    // 1 taken, 0 busy (offer it again).
    int OnGpsInput(const std::string& fixText);

    const RecordingRules& Rules() const { return m_rules; }
    void SetRules(const RecordingRules& rules) { m_rules = rules; }

    // "Set Code": the code of the next recorded points (single: the next one only).
    void SetPointCode(const std::string& code, bool single);
    const std::string& PointCode() const { return m_code; }
    bool IsSingleCode() const { return m_singleCode; }
    // "Add Point": the next fix is recorded whatever the rules.
    void RequestNextPoint() { m_recordNext = true; }
    bool IsNextPointRequested() const { return m_recordNext; }
    // "Reset Local": the next fix in local mode takes new corrections.
    void RequestLocalReset() { m_localReset = true; }

    int RecordedCount() const { return m_recorded; }
    // The position after the local correction and the height of the last
    // fix (1e15 before the first).
    double East() const { return m_east; }
    double North() const { return m_north; }
    double Height() const { return m_height; }
    const FixTextFields& LastFix() const { return m_fix; }
    bool HasCorrections() const;
    double EastCorrection() const { return m_eastCorrection; }
    double NorthCorrection() const { return m_northCorrection; }
    // The alarm of the last fix (empty: none).
    const std::string& Alarm() const { return m_alarm; }

    // The receiver gives no position (`why`: the state the panes show): the
    // readouts blank, the guidance windows show nothing, recording pauses;
    // the next fix brings them back. Asked while a fix is being handled, it
    // comes once that one is done.
    void ShowNoPosition(const std::string& why);
    bool IsShowingNoPosition() const { return m_noPosition; }
    // The same for every fix handler of the program (the receiver link).
    static void ShowNoPositionInAll(const std::string& why);

    // The clock of the time rule, in seconds (tests give their own).
    static void SetClock(std::function<double()> seconds);
    // The recording memory all plan views share: the last pass and the last
    // recorded position, forgotten.
    static void ResetRecordingMemory();

private:
    void Handle(const std::string& text);
    void ApplyLocalCorrection(CBrantlowDoc& job, double receivedEast, double receivedNorth);
    void FeedGuidanceWindows(CBrantlowDoc& job);
    bool PassesGate(double receivedEast, double receivedNorth) const;
    // How far the position lies beyond the extent of the job's points, in
    // metres; 0 within it or for a job without points.
    double DistanceFromJob(const CBrantlowDoc& job) const;
    void BlankReadouts(const std::string& why);
    void Record(CBrantlowDoc& job, double receivedEast, double receivedNorth);
    void FollowPosition(double east, double north);

    IFixHandlerHost& m_host;
    RecordingRules m_rules;
    bool m_busy = false;
    double m_east = 1e15, m_north = 1e15, m_height = 1e15;
    FixTextFields m_fix;
    std::string m_code;
    bool m_singleCode = false;
    bool m_recordNext = false;
    int m_recorded = 0;
    double m_eastCorrection = 1e15, m_northCorrection = 1e15;
    bool m_localReset = false;
    std::string m_alarm;
    bool m_noPosition = false;
    std::string m_noPositionAsked;  // while busy: shown when the fix is done
    CAppendReporter m_log;
    CRecordingJournal m_journal;
};

}  // namespace gps
