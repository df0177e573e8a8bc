// The desktop around the program: its folders, starting other programs and
// opening files with the user's default application, and the build version.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Folder of the running program, with a trailing '/'. Worked out once; when
// it cannot be found the user is told (text 2075) and the result is empty.
std::string ProgramFolder();

// The folder of the program's data files, with a trailing '/': the
// environment's BRANTLOW_DATA_DIR when set, else "<program folder>/../share/brantlow/"
// when it exists, else the source tree's "resources/" when built from one.
std::string DataFolder();

// The user's configuration folder for this program, with a trailing '/':
// $XDG_CONFIG_HOME/brantlow/ or ~/.config/brantlow/. It is not created here.
std::string UserConfigFolder();

// The user's local data folder, with a trailing '/': $XDG_DATA_HOME or
// ~/.local/share (the folder shared data of this user's programs lives in).
// Not created here; empty when neither can be found.
std::string UserDataFolder();

// A folder only this user can enter (mode 0700), made once per process under
// $TMPDIR or /tmp, with a trailing '/'. It and its contents are removed when
// the process exits normally. Empty when it cannot be made.
std::string PrivateTempFolder();

// The result of starting a program.
struct StartResult {
    pid_t pid = -1;       // the child's id when started
    int error = 0;        // errno-style code when not started
    std::string message;  // readable reason when not started

    bool Ok() const { return pid > 0; }
    explicit operator bool() const { return Ok(); }
};

// Starts `program` with the arguments `args` (argv[1]...), each passed to the
// child exactly as given; no shell is involved. A program name without '/' is
// looked for on PATH. The caller waits for the child with WaitForProgram or
// lets it run with DetachProgram.
StartResult StartProgram(const std::string& program, const std::vector<std::string>& args);

// Waits for a child started by StartProgram. Returns its exit status, or
// 128 + signal number when it was killed, or -1 when `pid` is no child of ours.
int WaitForProgram(pid_t pid);

// Lets a child started by StartProgram run on its own; it is reaped in the
// background when it ends.
void DetachProgram(pid_t pid);

// Opens a file or URL with the desktop's default application (xdg-open).
// Returns whether the opener could be started.
StartResult OpenWithDefaultApp(const std::string& path);

// The build's version number.
struct Version {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    std::string text;  // "major.minor.build.revision"
};
Version BuildVersion();

// Parses "a.b.c.d" (missing parts are 0); false when the text is no version.
bool ParseVersion(const std::string& text, Version& out);

}  // namespace platform
