/*
 * Works out folder paths from the environment, the password database and the running executable,
 * and starts, waits for and detaches child processes. The public folder functions return paths
 * ending in '/', or an empty string when nothing suitable is known. StartProgram hands out a pid
 * that goes either to WaitForProgram or to DetachProgram, not to both, because a child can be
 * reaped just once. The private temporary folder is remembered in globals so that an exit handler
 * can remove it.
 */
#include "platform/Shell.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Prompt.h"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string FindProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path() || !exe.is_absolute()) return std::string();
    return WithSlash(exe.parent_path().string());
}

// HOME comes first, so a user can redirect it; the password database serves when it is unset or
// empty. The result has no trailing '/' added.
std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::string();
}

std::string g_tempFolder;
pid_t g_tempOwner = 0;

void RemoveTempFolder()
{
    // Only the process that made the folder removes it, not a forked child.
    if (g_tempFolder.empty() || getpid() != g_tempOwner) return;
    std::error_code ec;
    fs::remove_all(g_tempFolder, ec);
}

std::string MakeTempFolder()
{
    std::string base = Env("TMPDIR");
    if (base.empty() || base.front() != '/' || !IsDirectory(base)) base = "/tmp";
    std::string pattern = WithSlash(base) + "brantlow-XXXXXX";
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer that ends in
    // NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return std::string();  // mkdtemp makes it 0700
    g_tempFolder = WithSlash(buffer.data());
    g_tempOwner = getpid();
    // Registered after g_tempFolder was constructed, so the handler runs before that string is
    // destroyed. If the folder is made again later, the handler runs twice and the second run
    // finds nothing to remove.
    std::atexit(RemoveTempFolder);
    return g_tempFolder;
}

}  // namespace

std::string ProgramFolder()
{
    static std::once_flag once;
    static std::string folder;
    static bool found = false;
    std::call_once(once, [] {
        folder = FindProgramFolder();
        found = !folder.empty();
    });
    // The search runs once, but the message appears on each call that has no folder to give.
    if (!found) CurrentPrompt().Message(2075);
    return folder;
}

std::string DataFolder()
{
    std::string fromEnv = Env("BRANTLOW_DATA_DIR");
    if (!fromEnv.empty()) return WithSlash(fromEnv);

    std::string installed;
    if (std::string program = FindProgramFolder(); !program.empty()) {
        // The ".." is resolved in the text alone: "/opt/x/bin/" becomes "/opt/x/share/brantlow/".
        installed = WithSlash(
            (fs::path(program) / ".." / "share" / "brantlow").lexically_normal().string());
        if (IsDirectory(installed)) return installed;
    }
#ifdef BRANTLOW_SOURCE_DIR
    std::string source = WithSlash(BRANTLOW_SOURCE_DIR) + "resources/";
    if (IsDirectory(source)) return source;
#endif
    // Reached when no candidate exists as a folder. The installed path is given all the same, or
    // an empty string when the program's own folder is unknown.
    return installed;
}

std::string UserConfigFolder()
{
    std::string base = Env("XDG_CONFIG_HOME");
    // Relative values are to be ignored.
    if (base.empty() || base.front() != '/') {
        std::string home = HomeFolder();
        base = home.empty() ? std::string() : WithSlash(home) + ".config";
    }
    if (base.empty()) return std::string();
    return WithSlash(base) + "brantlow/";
}

std::string UserDataFolder()
{
    std::string base = Env("XDG_DATA_HOME");
    if (base.empty() || base.front() != '/') {
        std::string home = HomeFolder();
        base = home.empty() ? std::string() : WithSlash(home) + ".local/share";
    }
    if (base.empty()) return std::string();
    return WithSlash(base);
}

std::string PrivateTempFolder()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The folder may have been deleted while the program ran, so its presence is tested on each
    // call and a new one is made when needed.
    if (g_tempFolder.empty() || !IsDirectory(g_tempFolder)) {
        g_tempFolder.clear();
        return MakeTempFolder();
    }
    return g_tempFolder;
}

StartResult StartProgram(const std::string& program, const std::vector<std::string>& args)
{
    StartResult result;
    auto fail = [&](int error, const std::string& why) {
        result.pid = -1;
        result.error = error;
        result.message = why;
        return result;
    };
    if (program.empty()) return fail(EINVAL, "No program given");
    // The child gets C strings, which end at the first NUL: "a\0b" would arrive as "a", so such
    // text is refused instead of being cut.
    if (program.find('\0') != std::string::npos)
        return fail(EINVAL, "The program name contains a NUL character");
    for (const auto& arg : args)
        if (arg.find('\0') != std::string::npos)
            return fail(EINVAL, "An argument contains a NUL character");

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child starts with no blocked signals and default handlers for the
    // ones we may have changed, whatever this process did to its own.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so without this a child of a process that ignores
    // SIGPIPE would ignore it too.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // Both calls return the error number directly, so rc is used below and not errno.
    int rc = program.find('/') != std::string::npos
                 ? posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
                 : posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return fail(rc, "Cannot start " + program + ": " + std::strerror(rc));
    result.pid = pid;
    return result;
}

int WaitForProgram(pid_t pid)
{
    // waitpid takes 0 and negative numbers as groups of children, so a failed start's -1 would
    // wait for some other child.
    if (pid <= 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 128 + 9 = 137, as shells report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void DetachProgram(pid_t pid)
{
    if (pid <= 0) return;
    // Without a wait the ended child would remain as a zombie; the thread does nothing but wait.
    std::thread([pid] { WaitForProgram(pid); }).detach();
}

StartResult OpenWithDefaultApp(const std::string& path)
{
    if (path.empty()) {
        StartResult result;
        result.error = EINVAL;
        result.message = "No file to open";
        return result;
    }
    StartResult result = StartProgram("xdg-open", {path});
    // The background thread now owns the wait, so the caller may look at the pid but must not wait
    // for it.
    if (result) DetachProgram(result.pid);
    return result;
}

bool ParseVersion(const std::string& text, Version& out)
{
    int parts[4] = {0, 0, 0, 0};
    size_t pos = 0;
    int count = 0;
    while (count < 4) {
        size_t start = pos;
        long value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            // Tested after each digit, so a long row of digits is refused before value can
            // overflow.
            if (value > 65535) return false;
            ++pos;
        }
        if (pos == start) return false;
        parts[count++] = int(value);
        if (pos == text.size()) break;
        if (text[pos] != '.') return false;
        ++pos;
    }
    if (pos != text.size()) return false;
    out.major = parts[0];
    out.minor = parts[1];
    out.build = parts[2];
    out.revision = parts[3];
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%1d.%1d.%1d.%1d", out.major, out.minor, out.build,
                  out.revision);
    out.text = buffer;
    return true;
}

Version BuildVersion()
{
#ifdef BRANTLOW_VERSION
    const char* text = BRANTLOW_VERSION;
#else
    const char* text = "4.0.2.51";
#endif
    Version version;
    if (!ParseVersion(text, version)) ParseVersion("4.0.2.51", version);
    return version;
}

}  // namespace platform
