/*
 * Tests how the program finds its folders, reads version numbers and starts other programs. Folder
 * lookups depend on environment variables, which ScopedEnv sets for one case and then restores.
 * Tests that start programs work in scratch folders below the private temporary folder, and let a
 * small shell script write what it received to a file. They wait for the program to end before
 * reading that file, except with the default opener, where they poll for it.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied because the pointer from getenv may no longer be valid after
        // setenv.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty when the variable was not set, which differs from set to empty text; the destructor
    // then unsets it again.
    std::optional<std::string> m_old;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened reads as empty text, with no error.
    out << in.rdbuf();
    return out.str();
}

// A fresh folder inside the private temporary folder.
std::string ScratchFolder(const std::string& name)
{
    // Relies on the private folder ending in a slash. Files left from an earlier run are removed,
    // so each caller starts with an empty folder.
    std::string folder = platform::PrivateTempFolder() + name + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace

TEST(Shell, ProgramFolderHoldsTheRunningProgram)
{
    std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    // On Linux this link leads to the running program, so its file name must be found in the
    // reported folder.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_TRUE(fs::exists(folder + exe.filename().string()));
    EXPECT_EQ(platform::ProgramFolder(), folder);
}

TEST(Shell, DataFolderFollowsTheEnvironment)
{
    struct Case {
        const char* env;
        const char* expected;
    } cases[] = {{"/opt/brantlow/data", "/opt/brantlow/data/"},
                 {"/opt/brantlow/data/", "/opt/brantlow/data/"}};
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case starts from the original environment.
        ScopedEnv env("BRANTLOW_DATA_DIR", c.env);
        EXPECT_EQ(platform::DataFolder(), c.expected);
    }
}

TEST(Shell, DataFolderWithoutEnvironmentIsAnExistingFolder)
{
    ScopedEnv env("BRANTLOW_DATA_DIR", nullptr);
    std::string folder = platform::DataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // With the program in /opt/app/bin/ this gives /opt/app/share/brantlow/. The ".." is resolved
    // in the text alone, without following links.
    std::string installed = (fs::path(platform::ProgramFolder()) / ".." / "share" / "brantlow")
                                .lexically_normal()
                                .string() +
                            "/";
    // An installed data folder wins over the one in the source tree, so the expected result
    // depends on where the test runs.
    if (fs::is_directory(installed)) {
        EXPECT_EQ(folder, installed);
    } else {
#ifdef BRANTLOW_SOURCE_DIR
        EXPECT_EQ(folder, std::string(BRANTLOW_SOURCE_DIR) + "/resources/");
        EXPECT_TRUE(fs::is_directory(folder));
#endif
    }
}

TEST(Shell, UserConfigFolder)
{
    // An absolute XDG_CONFIG_HOME wins; when it is unset, empty or relative, .config below HOME is
    // used. A slash at the end of either must not be doubled.
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/brantlow/"},
        {"/cfg/", "/home/u", "/cfg/brantlow/"},
        {nullptr, "/home/u", "/home/u/.config/brantlow/"},
        {"", "/home/u/", "/home/u/.config/brantlow/"},
        {"relative/cfg", "/home/u", "/home/u/.config/brantlow/"},  // relative values are ignored
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::UserConfigFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(Shell, PrivateTempFolderIsOursAlone)
{
    std::string folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(platform::PrivateTempFolder(), folder);
    EXPECT_NE(folder, "/tmp/");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(Shell, BuildVersionHasFourParts)
{
    platform::Version v = platform::BuildVersion();
    EXPECT_EQ(v.text, std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                          std::to_string(v.build) + "." + std::to_string(v.revision));
#ifdef BRANTLOW_VERSION
    platform::Version expected;
    ASSERT_TRUE(platform::ParseVersion(BRANTLOW_VERSION, expected));
    EXPECT_EQ(v.text, expected.text);
#else
    EXPECT_EQ(v.text, "4.0.2.51");
#endif
}

TEST(Shell, ParseVersion)
{
    // Missing parts at the end become zero and leading zeros go, but an empty part, a fifth part,
    // a letter or a part as large as 70000 is refused.
    struct Case {
        const char* text;
        bool ok;
        const char* expected;
    } cases[] = {
        {"4.0.2.51", true, "4.0.2.51"},
        {"4.1", true, "4.1.0.0"},
        {"7", true, "7.0.0.0"},
        {"04.00.2.051", true, "4.0.2.51"},
        {"", false, ""},
        {"4..2", false, ""},
        {"4.0.2.51.9", false, ""},
        {"4.0.2.", false, ""},
        {"v4.0", false, ""},
        {"4.0.2.x", false, ""},
        {"70000.0", false, ""},
    };
    for (const auto& c : cases) {
        platform::Version v;
        EXPECT_EQ(platform::ParseVersion(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v.text, c.expected) << c.text;
        }
    }
}

TEST(Shell, StartProgramPassesEachArgumentUnchanged)
{
    std::string folder = ScratchFolder("argv");
    // Two of the arguments below are commands that would create this file if a shell ever ran
    // them.
    std::string canary = folder + "canary";
    const std::string args[] = {
        "plain",
        "with spaces  and   more",
        "quotes \"double\" and 'single'",
        "semi;colon && amp | pipe > redirect < in",
        "$(touch " + canary + ")",
        "`touch " + canary + "`",
        "$HOME ${PATH} * ? ~ [a-z]",
        "back\\slash\\",
        "line\nbreak\ttab",
        "Grüße 45°",
        "-n",
        "",
    };
    for (const auto& arg : args) {
        std::string out = folder + "out";
        // Otherwise the output of the argument before could pass for this one's.
        fs::remove(out);
        // After the script, "sh" becomes $0, the argument $1 and the output file $2. The script
        // quotes $1, so the shell does not split or expand it, and printf %s adds no line break.
        auto started =
            platform::StartProgram("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", arg, out});
        ASSERT_TRUE(started.Ok()) << started.message;
        EXPECT_EQ(platform::WaitForProgram(started.pid), 0);
        EXPECT_EQ(ReadFile(out), arg);
    }
    EXPECT_FALSE(fs::exists(canary));
}

TEST(Shell, StartProgramKeepsTheNumberOfArguments)
{
    std::string out = ScratchFolder("count") + "n";
    auto started = platform::StartProgram(
        "/bin/sh", {"-c", "printf %s \"$#\" > \"$1\"", "sh", out, "", "a b", ""});
    ASSERT_TRUE(started.Ok()) << started.message;
    EXPECT_EQ(platform::WaitForProgram(started.pid), 0);
    // The script's own $0 is not counted: out, "", "a b" and "" make 4. Dropping the empty ones
    // would give 2, splitting "a b" would give 5.
    EXPECT_EQ(ReadFile(out), "4");
}

TEST(Shell, StartProgramFindsBareNamesOnPath)
{
    auto started = platform::StartProgram("sh", {"-c", "exit 0"});
    ASSERT_TRUE(started.Ok()) << started.message;
    EXPECT_EQ(platform::WaitForProgram(started.pid), 0);
}

TEST(Shell, WaitForProgramReportsExitStatusAndSignal)
{
    // A program ended by a signal is reported the way shells do, as 128 plus the signal number:
    // 137 for signal 9.
    struct Case {
        const char* script;
        int expected;
    } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + 9}};
    for (const auto& c : cases) {
        auto started = platform::StartProgram("/bin/sh", {"-c", c.script});
        ASSERT_TRUE(started.Ok()) << started.message;
        EXPECT_EQ(platform::WaitForProgram(started.pid), c.expected) << c.script;
    }
    // To waitpid these ids mean any child and any child of the same process group, so they must
    // not be taken for a single program.
    EXPECT_EQ(platform::WaitForProgram(-1), -1);
    EXPECT_EQ(platform::WaitForProgram(0), -1);
}

TEST(Shell, StartProgramRefusesBadInputWithAReason)
{
    // The explicit lengths keep the zero byte inside the strings. Starting a program takes C
    // strings, which end there, so "/bin/sh\0x" would otherwise run /bin/sh.
    struct Case {
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"/nonexistent/brantlow-no-such-program", {}},
        {"brantlow-no-such-program-on-path", {}},
        {std::string("/bin/sh\0x", 9), {}},
        {"/bin/sh", {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        auto started = platform::StartProgram(c.program, c.args);
        EXPECT_FALSE(started.Ok()) << c.program;
        EXPECT_FALSE(static_cast<bool>(started));
        EXPECT_NE(started.error, 0) << c.program;
        EXPECT_FALSE(started.message.empty()) << c.program;
    }
}

TEST(Shell, OpenWithDefaultAppHandsThePathToTheOpener)
{
    // A stand-in xdg-open on PATH that writes the argument it got to a file.
    std::string bin = ScratchFolder("opener");
    std::string out = bin + "opened";
    {
        std::ofstream script(bin + "xdg-open");
        // The script writes to a .part file and then renames it, so once "opened" exists it is
        // complete and the polling below cannot read half of it.
        script << "#!/bin/sh\nprintf %s \"$1\" > \"" << out << ".part\" && mv \"" << out
               << ".part\" \"" << out << "\"\n";
    }
    // The script needs the execute permission to be found and run as a program.
    fs::permissions(bin + "xdg-open", fs::perms::owner_all);
    ScopedEnv path(
        "PATH",
        (bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str());

    // Blanks, a semicolon, $( ) and quotes would split this path or run part of it if it passed
    // through a shell.
    const std::string target = "/tmp/My Job; rm -rf $(echo x) \"v2\".qrvdat";
    auto started = platform::OpenWithDefaultApp(target);
    ASSERT_TRUE(started.Ok()) << started.message;

    // The opener runs on its own; wait until it has written its file.
    for (int i = 0; i < 2000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 2000 waits of 10 ms, at least 20 seconds, and this check then fails.
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(ReadFile(out), target);
}

TEST(Shell, OpenWithDefaultAppRefusesAnEmptyPath)
{
    auto started = platform::OpenWithDefaultApp("");
    EXPECT_FALSE(started.Ok());
    EXPECT_FALSE(started.message.empty());
}
