/*
 * Logs recorded points to a checksummed text file beside the job and brings them back at a later
 * open. Append compares the job file's stamp with the one it last began under, has Begin reopen or
 * restart the log when they differ, writes one sealed line and wakes the Syncer thread, which
 * forces the file to the disk. ReplayRecordingJournal reads the lines back through ReadJournal,
 * asks the user, adds what the job lacks and rewrites the log. The threads share the open file and
 * the flags under m_lock; path, stamp and failure flag belong to the calling thread.
 */
#include "gps/RecordingJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace gps {

namespace {

// Must stay free of spaces: ReadHeader splits the header at spaces and expects exactly seven
// words.
constexpr const char* kMagic = "BRANTLOW-GPS-JOURNAL";
// ReadHeader accepts this number alone, so raising it makes journals written before count as
// having no readable header.
constexpr int kVersion = 1;
constexpr const char* kDamagedSuffix = ".damaged";
// More than any day of recording holds; the rest of a larger file is not read.
constexpr std::size_t kMostBytesRead = 64u << 20;

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    std::vector<char> text(std::strlen(format) + a.size() + b.size() + 64);
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
    return text.data();
}

// "*" and the eight hexadecimal digits of the line's CRC-32.
std::string Sealed(const std::string& body)
{
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    // Needs 11 bytes: the star, eight digits, the line end and the closing null.
    char seal[16];
    std::snprintf(seal, sizeof seal, "*%08lX\n", static_cast<unsigned long>(crc & 0xFFFFFFFFul));
    return body + seal;
}

// A text as one field: "=" and its bytes, those that could be taken for
// the line's marks or spaces as "%XX".
std::string Field(const std::string& text)
{
    // The leading "=" keeps an empty text from becoming an empty word. "A B" becomes "=A%20B", so
    // a field never contains the space that separates fields or the star that starts the seal.
    std::string out = "=";
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '%' && c != '*' && c != '=') {
            out += static_cast<char>(c);
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

// Capitals only, as Sealed and Field write them; a lower-case digit makes the line unreadable.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadField(std::string_view field, std::string& text)
{
    if (field.empty() || field[0] != '=') return false;
    text.clear();
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] != '%') {
            text += field[i];
            continue;
        }
        // An escape needs two characters after "%": for "=%4" the size is 3 and i is 1, so the
        // field is refused before reading past its end.
        if (i + 2 >= field.size()) return false;
        const int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0) return false;
        text += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The whole field must be the number: "12x", an empty field and a value too large for T are all
// refused. The value may have been changed even when the result is false, which is why the readers
// below parse into locals.
template <class T>
bool ReadWhole(std::string_view field, T& value)
{
    if (field.empty()) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

bool ReadReal(std::string_view field, double& value)
{
    if (!ReadWhole(field, value)) return false;
    // from_chars also accepts "inf" and "nan", which are no coordinates.
    return std::isfinite(value);
}

// Two spaces in a row give an empty word, which the number and text readers refuse. The words are
// views into the body and live only as long as its bytes.
std::vector<std::string_view> Words(std::string_view body)
{
    std::vector<std::string_view> words;
    for (;;) {
        const std::size_t space = body.find(' ');
        words.push_back(body.substr(0, space));
        if (space == std::string_view::npos) return words;
        body.remove_prefix(space + 1);
    }
}

// The body of a sealed line; false when the seal is missing or wrong.
bool Unseal(std::string_view line, std::string_view& body)
{
    const std::size_t star = line.rfind('*');
    // The star must be followed by exactly eight characters, so a seal that lost or gained a digit
    // fails before any sum is computed.
    if (star == std::string_view::npos || line.size() != star + 9) return false;
    unsigned long crc = 0;
    for (std::size_t i = star + 1; i < line.size(); ++i) {
        const int d = HexDigit(line[i]);
        if (d < 0) return false;
        crc = crc * 16 + static_cast<unsigned long>(d);
    }
    body = line.substr(0, star);
    const uLong sum =
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return (sum & 0xFFFFFFFFul) == crc;
}

bool ReadHeader(std::string_view body, JobFileStamp& stamp)
{
    const std::vector<std::string_view> w = Words(body);
    int version = 0;
    if (w.size() != 7 || w[0] != kMagic || !ReadWhole(w[1], version) || version != kVersion)
        return false;
    JobFileStamp s;
    if (!ReadWhole(w[2], s.device) || !ReadWhole(w[3], s.file) || !ReadWhole(w[4], s.size) ||
        !ReadWhole(w[5], s.seconds) || !ReadWhole(w[6], s.nanoseconds))
        return false;
    // The valid flag is not written in the header. Setting it here means that a header that reads
    // never equals the stamp of a job file that could not be examined.
    s.valid = true;
    stamp = s;
    return true;
}

bool ReadPoint(std::string_view body, JournalPoint& point)
{
    const std::vector<std::string_view> w = Words(body);
    if (w.size() != 7 || w[0] != "P") return false;
    JournalPoint p;
    double height = 0;
    // The height is checked as a double before it is narrowed: 1e39 is finite here but beyond the
    // range of a float. The point is handed out only when all seven words read.
    if (!ReadWhole(w[1], p.number) || p.number <= 0 || !ReadReal(w[2], p.east) ||
        !ReadReal(w[3], p.north) || !ReadReal(w[4], height) ||
        std::fabs(height) > std::numeric_limits<float>::max() || !ReadField(w[5], p.code) ||
        !ReadField(w[6], p.description))
        return false;
    p.height = static_cast<float>(height);
    point = std::move(p);
    return true;
}

// Goes on after a partial write or an interrupting signal. On failure part of the bytes may
// already be in the file, so a journal can end in half a line, which Begin closes off.
bool WriteAll(int fd, const std::string& bytes, std::string& why)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno; it is reported as an I/O error, since trying
        // again could loop for ever.
        if (n <= 0) {
            why = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes of a file, at most `most`; false when it cannot be read (or is
// no regular file).
bool ReadFile(const std::string& path, std::size_t most, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe; the check for a
    // regular file then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[1 << 16];
    while (bytes.size() < most) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The last read can overshoot by nearly a whole buffer: with a limit of 4096 the first read
    // may bring 65536 bytes.
    if (bytes.size() > most) bytes.resize(most);
    return true;
}

// Keeps the slash, so that "/job" gives "/" and not an empty name; a path without a slash lies in
// the current folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Syncing a file does not by itself put its directory entry on the disk; a new or renamed file
// needs its folder synced too. This is best effort, and a failure is not reported.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the journal whole under a new name, then puts it in place.
bool WriteJournal(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string why;
    // The data must be on the disk before the rename; otherwise a power loss could leave the
    // journal's name on incomplete contents.
    const bool written = WriteAll(fd, bytes, why) && ::fdatasync(fd) == 0;
    // The close comes first in the condition so that it happens even after a failed write, and the
    // rename last so that it runs only when all before it succeeded.
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

// Whether the job holds the point already: its number at the same place.
bool HeldByJob(const CBrantlowDoc& doc, const JournalPoint& p)
{
    // The number alone is not enough: if the job's point 12 lies half a unit away from the
    // journal's point 12, they are different points and the journal's one is still missing. The
    // tolerance of 1e-6 absorbs rounding in the stored coordinates.
    const std::int32_t at = doc.m_points.FindPoint(p.number);
    if (at < 0) return false;
    return std::fabs(doc.m_points.GetX(at) - p.east) < 1e-6 &&
           std::fabs(doc.m_points.GetY(at) - p.north) < 1e-6;
}

}  // namespace

// When the file cannot be examined the stamp stays at its defaults with valid false; two such
// stamps compare equal.
JobFileStamp StampOf(const std::string& path)
{
    JobFileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.file = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    s.valid = true;
    return s;
}

std::string JournalPath(const CBrantlowDoc& doc)
{
    return std::string(doc.GetDrive()) + doc.GetDirectory() + doc.GetJobName() + "_gpsjournal";
}

std::string JournalHeader(const JobFileStamp& s)
{
    char body[256];
    std::snprintf(body, sizeof body, "%s %d %llu %llu %llu %lld %lld", kMagic, kVersion,
                  static_cast<unsigned long long>(s.device),
                  static_cast<unsigned long long>(s.file), static_cast<unsigned long long>(s.size),
                  static_cast<long long>(s.seconds), static_cast<long long>(s.nanoseconds));
    return Sealed(body);
}

// 17 significant digits bring a double back exactly, and 9 a float, so HeldByJob can compare
// positions after a replay. Point 12 at 100.5, 200.25, height 3, with code "A B" and no
// description gives "P 12 100.5 200.25 3 =A%20B =" and the seal.
std::string JournalLine(const JournalPoint& p)
{
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "P %d %.17g %.17g %.9g ", static_cast<int>(p.number),
                  p.east, p.north, static_cast<double>(p.height));
    return Sealed(numbers + Field(p.code) + " " + Field(p.description));
}

// Each line is judged on its own, so one damaged line costs only itself. An empty line counts as
// bad, having no seal.
JournalContents ReadJournal(std::string_view bytes)
{
    JournalContents out;
    bool first = true;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // A last line without its end was cut short.
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        std::string_view body;
        const bool sealed = end != std::string_view::npos && Unseal(line, body);
        // Only the first line can be the header. If it is not one it falls through and is tried as
        // a point, so a journal that lost its header line still yields every readable point.
        if (first) {
            first = false;
            if (sealed && ReadHeader(body, out.stamp)) {
                out.headerOk = true;
                continue;
            }
        }
        JournalPoint p;
        if (sealed && ReadPoint(body, p))
            out.points.push_back(std::move(p));
        else
            ++out.badLines;
    }
    return out;
}

// ---- the writer --------------------------------------------------------------------------

struct CRecordingJournal::File {
    // Closed by the destructor when the last shared pointer goes. The syncer holds its own pointer
    // while it works, so Begin can replace the file without the descriptor being closed under a
    // running sync.
    int fd = -1;
    std::string folder;
    ~File()
    {
        if (fd >= 0) ::close(fd);
    }
};

// The lock is released before the join, because the syncer needs it to see m_stop and finish. If
// lines are still unsynced it makes one more pass before it returns.
CRecordingJournal::~CRecordingJournal()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_syncer.joinable()) m_syncer.join();
}

// Makes the journal at the path ready for appending under the given stamp. m_path is cleared first
// and set again only at the end, so after any failure the next Append comes back here.
bool CRecordingJournal::Begin(const std::string& path, const JobFileStamp& stamp, std::string& why)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_file.reset();
    }
    m_path.clear();
    // A journal of the job file as it is now goes on (the points the open
    // took from it stay in it); one of an older state holds saved points.
    std::string bytes;
    if (ReadFile(path, 4096, bytes)) {
        // Only the first line is parsed, as the header is all that matters here. Without a line
        // end in the bytes read, npos + 1 wraps to 0 and the empty text counts as no header.
        const JournalContents head = ReadJournal(bytes.substr(0, bytes.find('\n') + 1));
        if (!head.headerOk) {
            // No journal of ours: its bytes are kept, never written over.
            std::rename(path.c_str(), (path + kDamagedSuffix).c_str());
        }
        if (!(head.headerOk && head.stamp == stamp)) std::remove(path.c_str());
    }
    auto file = std::make_shared<File>();
    file->folder = FolderOf(path);
    // O_APPEND puts each line at the end of the file, and read access is needed for the look at
    // the last byte below.
    file->fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (file->fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // Something else goes by the journal's name: it is left alone.
        why = std::strerror(EINVAL);
        return false;
    }
    // Only an empty file gets a header; a journal being continued already has one that matches the
    // stamp.
    const bool fresh = st.st_size == 0;
    if (fresh && !WriteAll(file->fd, JournalHeader(stamp), why)) return false;
    // A line cut short at the end (a power loss) stays a line of its own.
    char last = '\n';
    // Without the added line end, the next point would join the cut line and both would be lost. A
    // line that lacked nothing but its end becomes readable again.
    if (!fresh && ::pread(file->fd, &last, 1, st.st_size - 1) == 1 && last != '\n' &&
        !WriteAll(file->fd, "\n", why))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_file = file;
        // A folder sync still waiting from an earlier Begin is kept, not overwritten. Setting
        // m_dirty covers the header just written.
        m_syncFolder = m_syncFolder || fresh;
        m_dirty = true;
    }
    m_path = path;
    m_stamp = stamp;
    return true;
}

void CRecordingJournal::Tell(const std::string& path, const std::string& why)
{
    // Points can come many times a second; the flag keeps each failed one from opening another
    // message. Append clears it after a line is written.
    if (m_failing) return;
    m_failing = true;
    platform::CurrentPrompt().Message(Format(kJournalNotWritten, path, why));
}

bool CRecordingJournal::Append(const CBrantlowDoc& doc, const JournalPoint& point)
{
    // A job that was never on the disk has nothing to follow.
    if (doc.GetPathName().empty()) return false;
    const std::string path = JournalPath(doc);
    // Taken anew for every point, because a save in between changes the stamp. The mismatch sends
    // Append through Begin, which discards the old journal and starts one for the new job file.
    const JobFileStamp stamp = StampOf(doc.GetPathName());
    std::string why;
    // m_file may be read here without the lock: only this thread assigns it, and the syncer merely
    // copies it.
    if (m_path != path || !(m_stamp == stamp) || !m_file) {
        if (!Begin(path, stamp, why)) {
            Tell(path, why);
            return false;
        }
    }
    if (!WriteAll(m_file->fd, JournalLine(point), why)) {
        // Going through Begin again also ends a half-written line, so that the next point starts
        // on a line of its own.
        m_path.clear();  // begun again with the next point
        Tell(path, why);
        return false;
    }
    m_failing = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_dirty = true;
    }
    // The thread starts with the first line written. m_dirty is already set, so a thread that
    // starts after the notification still finds the work.
    if (!m_syncer.joinable()) m_syncer = std::thread(&CRecordingJournal::Syncer, this);
    m_wake.notify_all();
    return true;
}

// Waits for unsynced lines, syncs them without holding the lock, then pauses for up to a second.
// The pause ends early only for m_stop; the notifications from Append do not shorten it.
void CRecordingJournal::Syncer()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_dirty; });
        // m_dirty is tested rather than m_stop, so a stop that arrives with unsynced lines still
        // leads to one last sync.
        if (!m_dirty) return;  // stopped, everything on the disk
        std::shared_ptr<File> file = m_file;
        const bool folder = m_syncFolder;
        // Cleared before the sync, not after it: a line written while the sync runs sets the flag
        // again and gets a pass of its own.
        m_dirty = false;
        m_syncFolder = false;
        // The disk can be slow; holding the lock through the sync would make Append wait for it.
        lock.unlock();
        if (file) {
            ::fdatasync(file->fd);
            if (folder) SyncFolder(file->folder);
        }
        // Let go before the pause, so that a file Begin has replaced is closed now and not a
        // second later.
        file.reset();
        lock.lock();
        // At most one sync a second; the lines of that second wait for it.
        m_wake.wait_for(lock, std::chrono::milliseconds(kSyncMilliseconds),
                        [this] { return m_stop; });
    }
}

// ---- the replay at the job's open ------------------------------------------------------

int ReplayRecordingJournal(CBrantlowDoc& doc)
{
    // Works on the file by its path alone, apart from any CRecordingJournal. The order matters: a
    // journal of another job file state is dropped before its damage is counted or anything is
    // asked.
    const std::string path = JournalPath(doc);
    std::string bytes;
    if (!ReadFile(path, kMostBytesRead, bytes)) return 0;
    // Made, but stopped before its first line.
    if (bytes.empty()) {
        std::remove(path.c_str());
        return 0;
    }
    const JournalContents journal = ReadJournal(bytes);
    // Saved since: the job file is not the one the journal followed.
    if (journal.headerOk && !(journal.stamp == StampOf(doc.GetPathName()))) {
        std::remove(path.c_str());
        return 0;
    }
    // A header that does not read is one of the bad lines.
    const int damaged = journal.headerOk ? journal.badLines : std::max(journal.badLines, 1);
    // Points the job already holds at the same place are left out, so the number in the question
    // is of points it lacks.
    std::vector<JournalPoint> missing;
    for (const JournalPoint& p : journal.points)
        if (!HeldByJob(doc, p)) missing.push_back(p);

    std::string damage;
    if (damaged > 0) {
        const std::string kept = path + kDamagedSuffix;
        std::vector<char> text(std::strlen(kJournalDamaged) + 2 * path.size() + 64);
        std::snprintf(text.data(), text.size(), kJournalDamaged, path.c_str(), damaged,
                      kept.c_str());
        damage = text.data();
        if (std::rename(path.c_str(), kept.c_str()) != 0) damage.clear();
    }
    if (missing.empty()) {
        if (!damage.empty()) platform::CurrentPrompt().Message(damage);
        std::remove(path.c_str());
        return 0;
    }
    std::vector<char> text(std::strlen(kJournalOffer) + path.size() + 64);
    std::snprintf(text.data(), text.size(), kJournalOffer, static_cast<int>(missing.size()),
                  path.c_str());
    std::string question = text.data();
    // The damage and the offer share one message, so the user answers knowing that some lines are
    // missing.
    if (!damage.empty()) question = damage + "\n" + question;
    if (platform::CurrentPrompt().Question(question, platform::QuestionButtons::YesNo,
                                           platform::Answer::Yes) != platform::Answer::Yes) {
        // After No the journal goes and its points are not offered again; the bytes of a damaged
        // one remain under the other name.
        std::remove(path.c_str());
        return 0;
    }
    int added = 0;
    // Adding points does not write the job file, so its present stamp is the right one for the new
    // journal. The next recorded point continues it, and a save makes it outdated.
    std::string rewritten = JournalHeader(StampOf(doc.GetPathName()));
    const auto add = [&](JournalPoint p) {
        if (doc.AddPoint("", p.number, p.east, p.north, p.height, p.code, p.description, 0, 0.0f,
                         0.0f, 0.0f, 0, 0, true) == CBrantlowDoc::kPointRefused)
            return;
        ++added;
        // Written with the number the job gave the point, so that after another abrupt stop it is
        // offered under that number. A refused point never gets here.
        rewritten += JournalLine(p);
    };
    // Each point keeps its number where it can; one whose number went to
    // another point since takes the next free one after them all.
    std::vector<JournalPoint> renumbered;
    // Two passes keep as many numbers as possible. If the job has another point 10 and the journal
    // holds 10, 11 and 12, then 11 and 12 go in first and 10 becomes 13, provided 12 is then the
    // highest number.
    for (const JournalPoint& p : missing) {
        if (HeldByJob(doc, p)) continue;  // a line the journal holds twice
        if (doc.m_points.FindPoint(p.number) >= 0)
            renumbered.push_back(p);
        else
            add(p);
    }
    for (JournalPoint& p : renumbered) {
        // Asked again for each point, since the one just added has raised the highest number: two
        // displaced points get 13 and 14.
        p.number = doc.m_points.GetHighestNumber() + 1;
        add(p);
    }
    // The added points are in the open document but not yet in its file.
    if (added > 0) doc.SetModifiedFlag(true);
    // The journal goes on holding them until the job is saved.
    if (!WriteJournal(path, rewritten)) std::remove(path.c_str());
    return added;
}

// Must run before a job is opened for its journal to be offered. The hook ignores the count that
// the replay returns.
void RegisterRecordingJournal()
{
    document::RegisterJobOpenedHook(kRecordingJournalHook,
                                    [](CBrantlowDoc& doc) { ReplayRecordingJournal(doc); });
}

}  // namespace gps
