#include "platform/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <dirent.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct Speed {
    int baud;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedCode(int baud, speed_t& code)
{
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    return false;
}

int BaudOfCode(speed_t code)
{
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.baud;
    return 0;
}

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    std::vector<char> text(std::strlen(format) + a.size() + b.size() + 1);
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
    return text.data();
}

std::string WithReason(const char* what, const std::string& device, int error)
{
    return std::string(what) + "\r\n" + device + ": " + std::strerror(error);
}

// A pseudo-terminal has no line: its driver always reports eight data bits
// without parity, whatever was set.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

void ApplyParams(termios& t, const SerialParams& p, speed_t speed)
{
    // Raw bytes both ways: no line editing, echo, signals or translation.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (p.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    switch (p.parity) {
    case 1:
        t.c_cflag |= PARENB;
        break;
    case 2:
        t.c_cflag |= PARENB | PARODD;
        break;
    case 3:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (t.c_cflag & PARENB) t.c_iflag |= INPCK;
    // One and a half stop bits is what the line sends with two set on
    // five-bit words.
    if (p.stopBits == 1 || p.stopBits == 2) t.c_cflag |= CSTOPB;
    if (p.handshake == Handshake::XonXoff) t.c_iflag |= IXON | IXOFF;
    if (p.handshake == Handshake::Hardware) t.c_cflag |= CRTSCTS;
    // Reads return at once with whatever has come.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
}

}  // namespace

bool MakeTerminalSettings(const SerialParams& params, termios& t)
{
    speed_t speed;
    if (!SpeedCode(params.baud, speed)) return false;
    ApplyParams(t, params, speed);
    return true;
}

namespace {

// Whether a process other than this one has the file open: its descriptors
// (those this user may see) name the same path.
bool HeldByAnotherProcess(const std::string& resolved)
{
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const std::string self = std::to_string(::getpid());
    bool held = false;
    while (!held) {
        const dirent* entry = ::readdir(proc);
        if (!entry) break;
        const char* name = entry->d_name;
        if (*name < '1' || *name > '9' || self == name) continue;
        const std::string fds = std::string("/proc/") + name + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (!dir) continue;  // gone, or not ours to look at
        while (const dirent* fd = ::readdir(dir)) {
            if (fd->d_name[0] == '.') continue;
            char target[PATH_MAX];
            const std::string link = fds + "/" + fd->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            if (resolved.compare(0, std::string::npos, target, static_cast<std::size_t>(n)) == 0) {
                held = true;
                break;
            }
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return held;
}

}  // namespace

PortAvailability ProbePort(const std::string& device)
{
    char resolved[PATH_MAX];
    if (!::realpath(device.c_str(), resolved)) return PortAvailability::Missing;
    if (HeldByAnotherProcess(resolved)) return PortAvailability::Busy;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENODEV || errno == ENXIO ? PortAvailability::Missing
                                                                    : PortAvailability::Busy;
    // A port of this program is locked for the one that opened it.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked ? PortAvailability::Busy : PortAvailability::Available;
}

bool IsSupportedBaudRate(int baud)
{
    speed_t code;
    return SpeedCode(baud, code);
}

bool ReadTerminalParams(int fd, SerialParams& p)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    p.baud = BaudOfCode(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        p.dataBits = 5;
        break;
    case CS6:
        p.dataBits = 6;
        break;
    case CS7:
        p.dataBits = 7;
        break;
    default:
        p.dataBits = 8;
        break;
    }
    p.parity = 0;
    if (t.c_cflag & PARENB) {
        const bool odd = (t.c_cflag & PARODD) != 0;
        if (t.c_cflag & CMSPAR)
            p.parity = odd ? 3 : 4;
        else
            p.parity = odd ? 2 : 1;
    }
    p.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    if (t.c_cflag & CRTSCTS)
        p.handshake = Handshake::Hardware;
    else if ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF))
        p.handshake = Handshake::XonXoff;
    else
        p.handshake = Handshake::None;
    return true;
}

Serial::Serial() = default;

Serial::~Serial()
{
    Close();
}

bool Serial::Open(const std::string& device, std::size_t capacity, const SerialParams& params)
{
    Close();
    std::lock_guard<std::mutex> lock(m_portLock);
    m_device = device;
    m_lastError.clear();
    m_readerError.clear();
    m_raw.Resize(capacity);
    m_sentence.Resize(capacity);
    m_timedOut = false;
    m_abort = false;
    m_stalled = false;

    speed_t speed;
    if (!SpeedCode(params.baud, speed)) {
        char text[256];
        std::snprintf(text, sizeof text, kSerialBadBaud, device.c_str(), params.baud);
        m_lastError = text;
        return false;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = Format(kSerialOpenFailed, device, std::strerror(errno));
        return false;
    }
    // Held for this process alone: the lock keeps out every other opener
    // that asks for it (another copy of this program, the receiver monitor
    // while the link runs), the exclusive mode every other program.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_lastError = Format(kSerialOpenFailed, device,
                             errno == EWOULDBLOCK ? kSerialInUse : std::strerror(errno));
        ::close(fd);
        return false;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        m_lastError = WithReason(kSerialGetStateFailed, device, errno);
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    ApplyParams(t, params, speed);
    // What the line took must be what was asked: a device that cannot do
    // it (a speed, seven bits, parity) is refused rather than run otherwise.
    const tcflag_t line = IsPseudoTerminal(fd) ? CSTOPB : (CSIZE | PARENB | PARODD | CSTOPB);
    termios applied{};
    if (tcsetattr(fd, TCSANOW, &t) != 0 || tcgetattr(fd, &applied) != 0 ||
        cfgetospeed(&applied) != speed || (applied.c_cflag & line) != (t.c_cflag & line)) {
        const int error = errno;
        if (cfgetospeed(&applied) != speed) {
            char text[256];
            std::snprintf(text, sizeof text, kSerialBadBaud, device.c_str(), params.baud);
            m_lastError = text;
        } else {
            m_lastError = WithReason(kSerialSetStateFailed, device, error);
        }
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    tcflush(fd, TCIFLUSH);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        m_lastError = Format(kSerialOpenFailed, device, std::strerror(errno));
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_running = true;
    m_readerRunning = true;
    m_reader = std::thread(&Serial::ReaderThread, this);
    return true;
}

bool Serial::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_portLock);
    return m_fd >= 0;
}

void Serial::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_portLock);
        m_running = false;
        if (m_wake >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t w = ::write(m_wake, &one, sizeof one);
        }
    }
    if (m_reader.joinable()) m_reader.join();
    std::lock_guard<std::mutex> lock(m_portLock);
    CloseDevice();
    m_readerError.clear();
    m_arrival.notify_all();
}

void Serial::CloseDevice()
{
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

void Serial::ReaderThread()
{
    int fd, wake;
    {
        std::lock_guard<std::mutex> lock(m_portLock);
        fd = m_fd;
        wake = m_wake;
    }
    std::string failure;
    unsigned char buffer[1024];
    unsigned short elements[sizeof buffer];
    while (m_running) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            failure = std::strerror(errno);
            break;
        }
        if (fds[1].revents != 0 || !m_running) break;
        if (fds[0].revents == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) elements[i] = buffer[i];
            m_raw.PushSome(elements, static_cast<std::size_t>(n));  // a full queue drops the rest
            std::lock_guard<std::mutex> lock(m_arrivalLock);
            m_arrival.notify_all();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR) &&
            (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
            continue;
        // Nothing more can come: the far end hung up or the device is gone.
        failure = n < 0 ? std::strerror(errno) : "hung up";
        if (n < 0 && errno == EAGAIN) failure = "hung up";
        break;
    }
    std::function<void()> handler;
    if (!failure.empty() && m_running) {
        std::lock_guard<std::mutex> lock(m_portLock);
        char text[512];
        std::snprintf(text, sizeof text, kSerialLost, m_device.c_str(), failure.c_str());
        m_readerError = text;
        handler = m_readerErrorHandler;
    }
    m_readerRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_arrivalLock);
        m_arrival.notify_all();
    }
    if (handler) handler();
}

void Serial::Flush()
{
    m_raw.Clear();
}

int Serial::MoveReceived()
{
    const std::vector<unsigned short> bytes = m_raw.PopAll();
    if (!bytes.empty()) m_sentence.PushSome(bytes.data(), bytes.size());
    return 1;
}

int Serial::SkipTo(char c)
{
    unsigned short front = 0;
    while (m_sentence.Front(front) == 0) {
        if (front == static_cast<unsigned char>(c)) return 0;
        m_sentence.Pop(front);
    }
    return -1;
}

int Serial::IndexOf(char c) const
{
    const std::size_t count = m_sentence.Count();
    unsigned short e = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (m_sentence.PeekAt(e, i) == 0 && e == static_cast<unsigned char>(c))
            return static_cast<int>(i);
    return -1;
}

void Serial::DropFront(std::size_t n)
{
    unsigned short e = 0;
    for (std::size_t i = 0; i < n; ++i) m_sentence.Pop(e);
}

bool Serial::GetSentence(std::string& sentence)
{
    sentence.clear();
    for (;;) {
        if (SkipTo('$') != 0) return false;
        const std::size_t count = m_sentence.Count();
        unsigned short e = 0;
        std::size_t star = 0;
        std::size_t broken = 0;  // position of a "$" that cuts this run short
        bool overlong = false;
        for (std::size_t i = 1;; ++i) {
            if (i + 2 >= kMaxSentence && star == 0) {
                overlong = true;  // no room left for "*" and the checksum
                break;
            }
            if (star != 0 && i > star + 2) break;
            if (i >= count) return false;  // still arriving
            m_sentence.PeekAt(e, i);
            if (e == '$') {
                broken = i;
                break;
            }
            if (e == '*' && star == 0) star = i;
        }
        if (overlong) {
            DropFront(1);
            continue;
        }
        if (broken != 0) {
            DropFront(broken);
            continue;
        }
        sentence.reserve(star + 3);
        for (std::size_t i = 0; i <= star + 2; ++i) {
            m_sentence.Pop(e);
            sentence.push_back(static_cast<char>(e));
        }
        return true;
    }
}

int Serial::ReadChar()
{
    m_timedOut = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeout.load());
    std::unique_lock<std::mutex> lock(m_arrivalLock);
    for (;;) {
        unsigned short e = 0;
        if (m_raw.Pop(e) == 0) return e;
        if (m_abort) return 0;
        if (m_timedOut || std::chrono::steady_clock::now() >= deadline || !m_readerRunning) {
            m_timedOut = true;
            return 0;
        }
        m_arrival.wait_for(lock, std::chrono::milliseconds(10));
    }
}

std::string Serial::ReadAvailable()
{
    const std::vector<unsigned short> bytes = m_raw.PopAll();
    return std::string(bytes.begin(), bytes.end());
}

std::size_t Serial::ReceivedCount() const
{
    return m_raw.Count();
}

int Serial::Write(const void* bytes, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_portLock);
    if (m_fd < 0) return 1;
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t sent = 0;
    int tries = 0;
    // A far end that takes nothing must not hold the caller up: the wait for
    // room is bounded, and after a write that found no room none is waited
    // for until the port takes bytes again.
    const auto deadline = std::chrono::steady_clock::now() + kWriteWait;
    while (sent < count) {
        const ssize_t n = ::write(m_fd, p + sent, count - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            tries = 0;
            m_stalled = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        if (m_stalled || ++tries >= kWriteRetries) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd out{m_fd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
    }
    if (sent != count) {
        m_stalled = true;
        m_lastError = kSerialWriteFailed;
        return 2;
    }
    return 0;
}

std::string Serial::ReaderError() const
{
    std::lock_guard<std::mutex> lock(m_portLock);
    return m_readerError;
}

void Serial::SetReaderErrorHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_portLock);
    m_readerErrorHandler = std::move(handler);
}

std::string Serial::LastError() const
{
    std::lock_guard<std::mutex> lock(m_portLock);
    return m_lastError;
}

}  // namespace platform
