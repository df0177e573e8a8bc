/*
 * Opens a path for reading once it has proved to be a regular file. The check runs twice: by name
 * before the open, and again on the open descriptor, because the path may lead to something else
 * by then. The stream version wraps the descriptor version, and the message text looks at the path
 * afresh for its reason.
 */
#include "import/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace import {

namespace {

std::string KindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    return "it is not a regular file (a pipe, a device or a socket)";
}

}  // namespace

std::string NotARegularFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return KindOf(st);
}

int OpenSourceDescriptor(const std::string& path, std::string* why)
{
    if (why) why->clear();
    std::string kind = NotARegularFile(path);
    if (!kind.empty()) {
        if (why) *why = std::move(kind);
        return -1;
    }
    // Without blocking: should a pipe have taken the file's place since the
    // look above, the open does not wait for its writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        if (why) *why = stated ? KindOf(st) : "the file could not be read";
        ::close(fd);
        return -1;
    }
    // The flag was wanted for the open alone; clearing it gives callers ordinary blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenSourceFile(const std::string& path, std::string* why)
{
    const int fd = OpenSourceDescriptor(path, why);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    // fdopen takes over the descriptor only on success, so after a failure it must be closed here
    // or it would leak.
    if (!f) ::close(fd);
    return f;
}

std::string CannotOpenText(const char* format, const std::string& path)
{
    std::string text = format;
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    const std::string why = NotARegularFile(path);
    if (!why.empty()) text += ": " + why + ".";
    return text;
}

}  // namespace import
