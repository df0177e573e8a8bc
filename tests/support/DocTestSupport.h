// Shared pieces of the job document tests: a private folder per test, a
// scripted prompt and in-memory settings, file helpers and a child process
// that runs as an unprivileged user.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace jobtest {

using Bytes = std::vector<std::uint8_t>;

// A clock for the job archive: 1 January 2026, a second later at every
// reading, so that no two copies of a test share a name.
inline std::function<std::tm()> TickingArchiveClock()
{
    auto seconds = std::make_shared<int>(0);
    return [seconds] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mday = 1;
        t.tm_sec = (*seconds)++;
        std::mktime(&t);
        return t;
    };
}

inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

inline Bytes Fixture(const std::string& name)
{
    return ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/document/" + name);
}

// The bytes of a stream of a compound file (empty optional-like flag through ok).
inline Bytes StreamBytes(platform::Storage& storage, const std::string& name, bool* ok = nullptr)
{
    auto stream = storage.OpenStream(name);
    if (ok) *ok = static_cast<bool>(stream);
    if (!stream) return {};
    Bytes bytes(static_cast<std::size_t>(stream->Size()));
    if (!bytes.empty()) stream->Read(bytes.data(), bytes.size());
    return bytes;
}

inline void PutStream(platform::Storage& storage, const std::string& name, const Bytes& bytes)
{
    auto stream = storage.CreateStream(name);
    ASSERT_TRUE(stream);
    if (!bytes.empty()) {
        ASSERT_EQ(stream->Write(bytes.data(), bytes.size()), platform::StorageError::None);
    }
}

// Bytes of a stream of the file at path as it lies on disk (read from a copy
// of the file, so that a job a document holds open can be looked at too).
inline Bytes FileStream(const std::string& path, const std::string& name, bool* ok = nullptr)
{
    const std::string copy = path + ".look";
    WriteFileBytes(copy, ReadFileBytes(path));
    auto root = platform::Storage::OpenFile(copy, platform::OpenMode::ReadOnly);
    ::unlink(copy.c_str());
    if (!root) {
        if (ok) *ok = false;
        return {};
    }
    return StreamBytes(*root, name, ok);
}

// Output of a command (stdout), and its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

inline bool HaveGsf()
{
    int status = 0;
    RunCommand("command -v gsf >/dev/null 2>&1", &status);
    return status == 0;
}

// Runs fn in a forked child; returns its exit code (or 200 + signal).
inline int InChild(const std::function<int()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 98;
        try {
            code = fn();
        } catch (...) {
            code = 97;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs fn as the user nobody when the tests run as root (permission bits
// do not stop root), else as ourselves in a child. -1: no such user.
inline int AsUnprivileged(const std::function<int()>& fn)
{
    if (::geteuid() != 0) return InChild(fn);
    struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    return InChild([&] {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) return 99;
        return fn();
    });
}

// A private folder, a scripted prompt and fresh settings for each test.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brantlow-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        ::chmod(m_dir.c_str(), 0777);
        m_job = m_dir + "/job.qrvdat";
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        document::ClearJobParts();
    }

    void TearDown() override
    {
        platform::SetCommitFaultHookForTesting(nullptr);
        CBrantlowDoc::SetRenameFunctionForTesting(nullptr);
        document::ClearJobParts();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        std::error_code ec;
        std::filesystem::permissions(m_dir, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }

    // Opens the job at path (created on the default Yes when missing).
    std::unique_ptr<CBrantlowDoc> Open(const std::string& path)
    {
        auto doc = std::make_unique<CBrantlowDoc>();
        if (!doc->OnOpenDocument(path)) return nullptr;
        return doc;
    }

    std::string m_dir;
    std::string m_job;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

}  // namespace jobtest
