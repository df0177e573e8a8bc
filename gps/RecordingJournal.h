// The recording journal: every point the fix handling records is written at
// once to a file beside the job ("<job>_gpsjournal") and reaches the disk
// within about a second, so that a program that stops without saving (a
// crash, a kill, a flat battery) loses none of the points it recorded. The
// next open of the job offers the journal's points that the job does not
// hold.
//
// The journal begins with the state of the job file it follows: device,
// file, size and time of the last change. Every save puts a new job file in
// place, so a journal that names another state than the job file's holds
// points that were saved since: it is dropped without a word, and the next
// recorded point begins a new journal.
//
// Each line carries its own check sum. A journal that cannot be read in
// full (a line cut short by a power loss, damage, bytes that are no journal)
// is told when the job opens; its readable points are offered, and its bytes
// are kept beside it ("<job>_gpsjournal.damaged"). The job is never changed
// but by adding the points the user agrees to.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CBrantlowDoc;

namespace gps {

// One recorded point as the job holds it.
struct JournalPoint {
    std::int32_t number = 0;
    double east = 0, north = 0;
    float height = 0;
    std::string code, description;
};

// The state of a job file that a journal follows.
struct JobFileStamp {
    std::uint64_t device = 0, file = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool valid = false;
    bool operator==(const JobFileStamp&) const = default;
};
JobFileStamp StampOf(const std::string& path);

std::string JournalPath(const CBrantlowDoc& doc);

// The lines of a journal: the header, then one line per point.
std::string JournalHeader(const JobFileStamp& stamp);
std::string JournalLine(const JournalPoint& point);

// What the bytes of a journal hold: the header's stamp (when it reads), the
// points of every line that reads, in order, and how many lines did not.
struct JournalContents {
    bool headerOk = false;
    JobFileStamp stamp;
    std::vector<JournalPoint> points;
    int badLines = 0;
};
JournalContents ReadJournal(std::string_view bytes);

// Texts of the journal.
inline constexpr const char* kJournalOffer =
    "%d GPS points recorded after the job was last saved are in its recording journal %s, "
    "but not in the job: the program did not close normally.\nAdd them to the job?";
inline constexpr const char* kJournalDamaged =
    "The GPS recording journal %s could not be read in full: %d of its lines are damaged and "
    "left out. Its bytes are kept in %s.";
inline constexpr const char* kJournalNotWritten =
    "The GPS recording journal %s cannot be written: %s. Recorded points are kept in the job "
    "only until it is saved.";

// The journal the fix handling appends its points to. Its lines are written
// as they come; a thread of its own puts them on the disk at most a second
// later. For the user-interface thread.
class CRecordingJournal {
public:
    // Longest wait before written lines reach the disk.
    static constexpr int kSyncMilliseconds = 1000;

    CRecordingJournal() = default;
    CRecordingJournal(const CRecordingJournal&) = delete;
    CRecordingJournal& operator=(const CRecordingJournal&) = delete;
    // The last lines reach the disk.
    ~CRecordingJournal();

    // Writes the point into the journal of the job; false when the journal
    // cannot be written (told once until a line is written again) or the
    // job has no file yet (nothing told).
    bool Append(const CBrantlowDoc& doc, const JournalPoint& point);

private:
    struct File;
    bool Begin(const std::string& path, const JobFileStamp& stamp, std::string& why);
    void Tell(const std::string& path, const std::string& why);
    void Syncer();

    std::string m_path;
    JobFileStamp m_stamp;
    bool m_failing = false;

    std::mutex m_lock;  // what the syncer takes
    std::condition_variable m_wake;
    std::shared_ptr<File> m_file;
    bool m_dirty = false;
    bool m_syncFolder = false;  // the journal is new: its folder entry too
    bool m_stop = false;
    std::thread m_syncer;
};

// The journal's part of a job's open: the points of a journal that follows
// the job file as it is now, and that the job does not hold, are offered;
// after Yes they are added (a point whose number the job gave another point
// since takes the next free number). Returns the number of points added.
int ReplayRecordingJournal(CBrantlowDoc& doc);

// Installs the replay in every job's open (document::RegisterJobOpenedHook,
// under kRecordingJournalHook).
inline constexpr const char* kRecordingJournalHook = "gps recording journal";
void RegisterRecordingJournal();

}  // namespace gps
