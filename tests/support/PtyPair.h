// A pseudo-terminal pair for the serial port tests: the port under test opens
// the terminal end by its path; the test plays the device at the other end,
// writing what a receiver sends and reading what the port writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace ptytest
