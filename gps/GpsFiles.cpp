/*
 * Names the GPS files after the job, formats log lines and does the reading and writing. Log and
 * pickup text grows by appending under a file lock, with CAppendReporter turning a run of failures
 * into one message. The local corrections are a single short line, so they are replaced as a whole
 * through a temporary file and a rename.
 */
#include "gps/GpsFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace gps {

namespace {

// Joins the parts without adding separators, so the directory has to end in one already.
std::string Beside(const CBrantlowDoc& doc, const char* suffix)
{
    return std::string(doc.GetDrive()) + doc.GetDirectory() + doc.GetJobName() + suffix;
}

}  // namespace

std::string GpsLogPath(const CBrantlowDoc& doc)
{
    return Beside(doc, "_gpslog");
}

std::string PickupPath(const CBrantlowDoc& doc)
{
    return Beside(doc, "_storegps.csv");
}

std::string LocalCorrectionsPath(const CBrantlowDoc& doc)
{
    return Beside(doc, "_gpslocal");
}

std::string GpsLogLine(double east, double north, double height, const std::string& latitudeText,
                       const std::string& longitudeText, int satellites, double hdop,
                       double quality2)
{
    // The two texts have no fixed length, so the buffer grows with them; the 200 is for the
    // numbers, commas and line end.
    std::vector<char> text(200 + latitudeText.size() + longitudeText.size());
    std::snprintf(text.data(), text.size(), "%12.3f,%12.3f,%8.3f,%s,%s,%3d,%1.3f,%1.3f\r\n", east,
                  north, height, latitudeText.c_str(), longitudeText.c_str(), satellites, hdop,
                  quality2);
    return text.data();
}

bool AppendToFile(const std::string& path, const std::string& bytes, std::string* why)
{
    // O_APPEND puts each write at the file's current end, even if another program has added to it
    // since the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a busy file fail at once instead of holding up the caller. The lock is
    // advisory: it holds off programs that also use flock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (why) *why = errno == EWOULDBLOCK ? "it is in use" : std::strerror(errno);
        ::close(fd);
        return false;
    }
    size_t sent = 0;
    // A write may take fewer bytes than asked: if 60 of 100 go out, the next pass starts at byte
    // 60. An interrupted call is repeated, and a write of nothing is reported as EIO so that the
    // loop cannot spin.
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (why) *why = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    // Closing releases the lock and can still report a write error, so success is not given before
    // it.
    if (::close(fd) != 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    return true;
}

bool CAppendReporter::Append(const std::string& path, const std::string& bytes)
{
    std::string why;
    if (AppendToFile(path, bytes, &why)) {
        m_failing = false;
        return true;
    }
    // Failure, failure, success, failure gives two messages. The flag belongs to the reporter, not
    // to a path.
    if (!m_failing) {
        m_failing = true;
        std::vector<char> text(std::strlen(kFileNotWritten) + path.size() + why.size() + 1);
        std::snprintf(text.data(), text.size(), kFileNotWritten, path.c_str(), why.c_str());
        platform::CurrentPrompt().Message(text.data());
    }
    return false;
}

bool ReadLocalCorrections(const std::string& path, double& east, double& north)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    double e = 0, n = 0;
    // The caller's values are set only after both numbers pass, so a failed read leaves them as
    // they were. The scan skips the blanks that the %8.3f padding puts before a number.
    const bool ok = std::fscanf(f, "%lf,%lf", &e, &n) == 2 && std::isfinite(e) &&
                    std::isfinite(n) && std::fabs(e) < 1e10 && std::fabs(n) < 1e10;
    std::fclose(f);
    if (!ok) return false;
    east = e;
    north = n;
    return true;
}

bool WriteLocalCorrections(const std::string& path, double east, double north, std::string* why)
{
    char text[96];
    std::snprintf(text, sizeof text, "%8.3f,%8.3f\r\n", east, north);
    // Written whole to a new file, then put in place.
    const std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    const size_t length = std::strlen(text);
    const bool written = std::fwrite(text, 1, length, f) == length;
    // The order matters: fclose runs in any case and flushes the last bytes, and the rename is
    // reached only when everything was written. Until then the previous corrections stay in place.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (why) *why = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace gps
