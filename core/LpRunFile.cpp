/*
 * Writes a model's text to a file of its own in the private temporary folder and removes such a
 * file again. WriteModelFile builds the name from the cleaned job name, lets mkstemps fill in the
 * random part and writes until every byte is out. Once the file exists, a failed write or flush
 * deletes it, so the caller gets either a complete file or an empty path.
 */
#include "core/LpRunFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Shell.h"

namespace core {

namespace {

// Keeps the job's name readable in the file name, and safe: only letters,
// digits, '-', '_' and '.' survive, and it is cut at 64 characters.
std::string SafeStem(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (out.size() >= 64) break;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        out += ok ? c : '_';
    }
    // A name of nothing or with a leading dot gets an 'm' in front: "" becomes "m", ".job" becomes
    // "m.job".
    if (out.empty() || out[0] == '.') out.insert(out.begin(), 'm');
    return out;
}

}  // namespace

std::string WriteModelFile(const std::string& jobName, const std::string& suffix,
                           const std::string& text, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    std::string folder = platform::PrivateTempFolder();
    if (folder.empty()) return fail("The private temporary folder could not be made.");
    std::string tail = suffix.empty() || suffix[0] == '.' ? suffix : "-" + suffix;
    std::string pattern = folder + SafeStem(jobName) + "-XXXXXX" + tail;
    std::string path = pattern;
    // mkstemps replaces the six X in place and must be told how many bytes follow them, 4 for
    // ".lpx".
    int fd = ::mkstemps(path.data(), static_cast<int>(tail.size()));
    if (fd < 0)
        return fail("The model file could not be created: " + std::string(std::strerror(errno)));
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The text of errno is taken first, since close and unlink may change it.
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return fail("The model file could not be written: " + why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(path.c_str());
        return fail("The model file could not be written: " + std::string(std::strerror(errno)));
    }
    if (error) error->clear();
    return path;
}

void RemoveModelFile(const std::string& path)
{
    if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace core
