/*
 * Carries messages over Unix stream sockets, one connection for each message. SendMessage
 * connects, checks which user is behind the socket, writes an eight-byte header and the data, then
 * waits for a one-byte answer. ProcessPending accepts what is waiting and HandleConnection does
 * the mirror image, with the handler's result as the answer. Both sides get the path from
 * MessengerSocketPath, so they meet only while they resolve the same folder. Listen must succeed
 * before ProcessPending does anything, and Close removes the socket file again.
 */
#include "platform/Messenger.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Guards g_testFolder, which the whole process shares.
std::mutex g_folderMutex;
std::string g_testFolder;

// A folder that is ours alone: a real directory (no link), owned by us, with
// no access for group or others.
bool IsPrivateFolder(const std::string& folder)
{
    // lstat looks at the entry itself, so a link to a good directory still fails. The mask 077
    // covers group and others: mode 0700 leaves 0 and passes, 0750 leaves 050 and does not.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& folder)
{
    // An entry that exists already is no error here, but it may be a file, a link or another
    // user's folder, so the check below runs in either case.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateFolder(folder);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool PeerUid(int fd, uid_t& uid, pid_t& pid)
{
    // The kernel supplies these credentials for a connected Unix socket; nothing the peer writes
    // can alter them.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Time that has run out must become 0, because poll takes a negative timeout as "wait without
    // end".
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads exactly n bytes before the deadline.
bool ReadAll(int fd, void* buffer, std::size_t n, Clock::time_point deadline)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = recv(fd, p, n, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A result of 0 means the peer closed the connection before all n bytes came, which counts
        // as failure.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t n, Clock::time_point deadline)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (n > 0) {
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the process.
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

std::uint32_t LoadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void StoreLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01, and
    // LoadLe32 puts it together again.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must be shorter than the field so that its closing zero fits, which the copy of
    // size + 1 bytes below includes. An empty path, the failure result of MessengerSocketPath,
    // ends here as well.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects to a program's socket; -1 when nobody listens there.
int Connect(const std::string& program)
{
    sockaddr_un addr;
    if (!FillAddress(MessengerSocketPath(program), addr)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Answers of the receiver.
constexpr std::uint8_t kAnswerRejected = 0;
constexpr std::uint8_t kAnswerTaken = 1;
constexpr std::uint8_t kAnswerDenied = 2;

}  // namespace

std::string MessengerFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        // A test folder decides alone: when it is unusable the result is empty, with no fall back
        // to the runtime folder or /tmp.
        if (!g_testFolder.empty())
            return IsPrivateFolder(g_testFolder) || access(g_testFolder.c_str(), W_OK) == 0
                       ? WithSlash(g_testFolder)
                       : std::string();
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string base = WithSlash(runtime);
        // The slash comes off for the check because lstat follows a link whose path ends in "/".
        // The base has at least one character here, as the value was seen to start with "/".
        if (IsPrivateFolder(base.substr(0, base.size() - 1))) {
            const std::string folder = base + "quillmar";
            if (MakePrivateFolder(folder)) return folder + "/";
        }
    }
    const std::string folder = "/tmp/quillmar-" + std::to_string(getuid());
    if (MakePrivateFolder(folder)) return folder + "/";
    return {};
}

void SetMessengerFolderForTesting(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_testFolder = folder;
}

std::string MessengerSocketPath(const std::string& program)
{
    // The name becomes a file name inside the folder, so a "/" in it would lead elsewhere.
    if (program.empty() || program.find('/') != std::string::npos) return {};
    const std::string folder = MessengerFolder();
    if (folder.empty()) return {};
    std::string path = folder + program + ".sock";
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

std::vector<std::uint8_t> EncodeMessage(std::uint32_t code, const void* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(8 + size);
    StoreLe32(out, code);
    StoreLe32(out, static_cast<std::uint32_t>(size));
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size > 0) out.insert(out.end(), p, p + size);
    return out;
}

// Connecting is enough to find out, since the kernel completes it from the listen queue before the
// other side accepts. The listener later meets a closed connection without a header and drops it
// without calling its handler.
bool PeerAnswers(const std::string& program)
{
    const int fd = Connect(program);
    if (fd < 0) return false;
    uid_t uid = 0;
    pid_t pid = 0;
    const bool ours = PeerUid(fd, uid, pid) && uid == getuid();
    close(fd);
    return ours;
}

SendResult SendMessage(const std::string& program, std::uint32_t code, const void* data,
                       std::size_t size, int timeoutMs)
{
    // Checked before EncodeMessage, which narrows the size to 32 bits; the receiver applies the
    // same limit.
    if (size > kMaxMessageSize) return SendResult::Failed;
    const int fd = Connect(program);
    if (fd < 0) return SendResult::NoPeer;
    uid_t uid = 0;
    pid_t pid = 0;
    if (!PeerUid(fd, uid, pid) || uid != getuid()) {
        close(fd);
        return SendResult::Denied;
    }
    // One deadline spans writing the message and waiting for the answer, so time spent on the
    // first is missing from the second.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::vector<std::uint8_t> bytes = EncodeMessage(code, data, size);
    std::uint8_t answer = kAnswerRejected;
    const bool ok =
        WriteAll(fd, bytes.data(), bytes.size(), deadline) && ReadAll(fd, &answer, 1, deadline);
    close(fd);
    if (!ok) return SendResult::Failed;
    if (answer == kAnswerTaken) return SendResult::Delivered;
    if (answer == kAnswerDenied) return SendResult::Denied;
    return SendResult::Rejected;
}

Messenger::~Messenger()
{
    Close();
}

bool Messenger::Listen(const std::string& program, Handler handler, std::string* error)
{
    // An earlier socket of this object has to go first, or PeerAnswers below could reach it and
    // report another instance.
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::string path = MessengerSocketPath(program);
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return fail("no private folder for the messenger socket");
    if (PeerAnswers(program)) return fail("another instance is listening as " + program);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(std::strerror(errno));
    // A socket file left by an instance that died is replaced.
    struct stat st {};
    // bind fails on a path that exists, even when nobody listens there. Only a socket is removed;
    // any other kind of file stays and makes bind report the error.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        // The text is taken before close, which may change errno.
        const std::string why = std::strerror(errno);
        close(fd);
        return fail(why);
    }
    // The members are set only after bind and listen succeeded, so a failed Listen leaves the
    // object closed.
    m_fd = fd;
    m_path = path;
    m_handler = std::move(handler);
    return true;
}

void Messenger::Close()
{
    // Makes a second call harmless, which matters because Listen and the destructor both call
    // Close whatever the state.
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(m_path.c_str());
    m_path.clear();
}

int Messenger::ProcessPending(int timeoutMs)
{
    if (m_fd < 0) return 0;
    int handled = 0;
    pollfd pfd{m_fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return 0;
    // The listening socket is non-blocking, so accept4 returns EAGAIN once the queue is empty
    // instead of holding the calling thread. The timeout applies only to the wait for the first
    // connection.
    for (;;) {
        const int conn = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR) continue;
            break;  // EAGAIN: nothing more waiting
        }
        HandleConnection(conn, handled);
        close(conn);
    }
    return handled;
}

void Messenger::HandleConnection(int fd, int& handled)
{
    // Header, data and answer share these two seconds, and the handler's own time counts too. Once
    // they are over, poll runs with 0 ms and an answer still goes out if the socket is ready for
    // it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(2000);
    MessengerMessage message;
    if (!PeerUid(fd, message.uid, message.pid) || message.uid != getuid()) {
        ++m_refused;
        const std::uint8_t answer = kAnswerDenied;
        WriteAll(fd, &answer, 1, deadline);
        return;
    }
    std::uint8_t header[8];
    if (!ReadAll(fd, header, sizeof header, deadline)) return;
    message.code = LoadLe32(header);
    const std::uint32_t size = LoadLe32(header + 4);
    // Tested before the resize, so that a header announcing 4 GB does not allocate it. Returning
    // without an answer closes the connection, which the sender sees as Failed.
    if (size > kMaxMessageSize) return;
    message.data.resize(size);
    if (size > 0 && !ReadAll(fd, message.data.data(), size, deadline)) return;
    bool taken = false;
    if (m_handler) {
        // Counts messages handed over, including those the handler turns down.
        ++handled;
        taken = m_handler(message);
    }
    const std::uint8_t answer = taken ? kAnswerTaken : kAnswerRejected;
    WriteAll(fd, &answer, 1, deadline);
}

}  // namespace platform
