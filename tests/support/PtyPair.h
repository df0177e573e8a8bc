// A pseudo-terminal pair for the serial port tests: the port under test opens
// the terminal end by its path; the test plays the device at the other end,
// writing what a receiver sends and reading what the port writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

namespace ptytest {

class PtyPair {
public:
    PtyPair() = default;
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair()
    {
        CloseDevice();
        if (m_terminal >= 0) ::close(m_terminal);
    }

    // False when the system gives no pseudo-terminal.
    bool Open()
    {
        char name[256] = {};
        if (::openpty(&m_device, &m_terminal, name, nullptr, nullptr) != 0) return false;
        m_path = name;
        ::fcntl(m_device, F_SETFL, ::fcntl(m_device, F_GETFL) | O_NONBLOCK);
        // Neither end goes to a program the test starts: only what the test
        // opens for it there holds the device.
        for (int fd : {m_device, m_terminal}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return true;
    }
    // The terminal end's path ("/dev/pts/N"), which the port opens.
    const std::string& Path() const { return m_path; }
    // The terminal end as the test holds it (for its settings).
    int Terminal() const { return m_terminal; }

    // Writes every byte at the device end.
    bool Write(const std::string& bytes)
    {
        size_t sent = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sent < bytes.size()) {
            const ssize_t n = ::write(m_device, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // What the port wrote, waiting up to `wait` for `atLeast` bytes.
    std::string Read(size_t atLeast, std::chrono::milliseconds wait = std::chrono::seconds(3))
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + wait;
        while (got.size() < atLeast && std::chrono::steady_clock::now() < end) {
            char buffer[4096];
            const ssize_t n = ::read(m_device, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            pollfd p{m_device, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return got;
    }
    // The device end goes away (unplugged).
    void CloseDevice()
    {
        if (m_device >= 0) ::close(m_device);
        m_device = -1;
    }

private:
    int m_device = -1;
    int m_terminal = -1;
    std::string m_path;
};

// Waits until `done` is true or the time is up; whether it became true.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds wait = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Another program that holds a device open (as a second copy of the program
// or a terminal program would): a child process with the device as its
// standard input, until the end of the object.
class HeldByAnotherProcess {
public:
    explicit HeldByAnotherProcess(const std::string& device)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, device.c_str(),
                                         O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
        char sleep[] = "sleep", forever[] = "600";
        char* argv[] = {sleep, forever, nullptr};
        char* envp[] = {nullptr};
        if (::posix_spawnp(&m_pid, "sleep", &actions, nullptr, argv, envp) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Held once the child's standard input is the device.
        char real[PATH_MAX];
        const std::string want = ::realpath(device.c_str(), real) ? real : device;
        const std::string fd0 = "/proc/" + std::to_string(m_pid) + "/fd/0";
        m_held = m_pid > 0 && WaitFor([&] {
                     char target[PATH_MAX];
                     const ssize_t n = ::readlink(fd0.c_str(), target, sizeof target - 1);
                     return n > 0 && std::string(target, static_cast<size_t>(n)) == want;
                 });
    }
    HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
    HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;
    ~HeldByAnotherProcess()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    bool Held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

}  // namespace ptytest
