#include "export/ExportFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Prompt.h"

namespace exportfmt {

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* reason)
{
    namespace fs = std::filesystem;
    auto fail = [&](int error) {
        if (reason) *reason = std::strerror(error);
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            ::unlink(name.data());
            return fail(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.data());
        return fail(error);
    }
    // mkstemp makes the file private; an export is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.data(), 0666 & ~mask);
    if (std::rename(name.data(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.data());
        return fail(error);
    }
    return true;
}

bool WriteDocumentExport(const std::string& path, const std::string& text,
                         const char* createdFormat)
{
    std::string reason;
    if (!WriteWholeFile(path, text, &reason)) {
        platform::CurrentPrompt().Message(CannotCreateText(path, reason));
        return false;
    }
    platform::CurrentPrompt().Message(Format(createdFormat, path.c_str()));
    return true;
}

std::string CannotCreateText(const std::string& path, const std::string& reason)
{
    return "File " + path + " could not be created" + (reason.empty() ? "" : " (" + reason + ")") +
           ".";
}

std::string Format(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, copy);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(copy);
    return out;
}

}  // namespace exportfmt
