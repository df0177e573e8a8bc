// Messages between this program and its companion programs on the same machine.
//
// Each program that wants to receive messages listens on a local socket named
// after it, in the user's runtime folder ($XDG_RUNTIME_DIR/quillmar/, or a
// private /tmp/quillmar-<uid>/ when there is no usable runtime folder; either
// is a folder only the user can enter). A message is a 32-bit code (the
// dwData of the Windows original) and a block of bytes; the receiver answers
// whether it took the message. Only peers running as the same user are heard:
// a connection from anybody else is refused without reading it, and a sender
// never writes to a listener of another user.
//
// Receiving happens on the thread that calls Messenger::ProcessPending (the
// program calls it from a timer on its user-interface thread), so a handler
// may touch whatever that thread owns.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Names under which the programs of this family listen on the messenger.
inline constexpr const char* kBrantlowPeer = "brantlow";
inline constexpr const char* kQrvPeer = "qrv";
inline constexpr const char* kTapboardPeer = "tapboard";

// The folder of the sockets, with a trailing '/'; made (mode 0700) when
// missing. Empty when no safe folder can be had.
std::string MessengerFolder();
// Tests point the messenger at a folder of their own; empty restores the default.
void SetMessengerFolderForTesting(const std::string& folder);
// The socket of a program; empty when the folder is unusable or the path too long.
std::string MessengerSocketPath(const std::string& program);

// One received message.
struct MessengerMessage {
    std::uint32_t code = 0;
    std::vector<std::uint8_t> data;
    uid_t uid = 0;  // the sender's user and process
    pid_t pid = 0;
};

enum class SendResult {
    Delivered,  // the receiver took the message
    Rejected,   // the receiver read it and did not act on it
    Denied,     // the receiver runs as another user, or refused us as one
    NoPeer,     // nobody listens under that name
    Failed      // the connection broke or timed out
};

// The bytes of a message on the wire: code and length (both uint32,
// little-endian), then the data.
std::vector<std::uint8_t> EncodeMessage(std::uint32_t code, const void* data, std::size_t size);
// Largest message data accepted.
constexpr std::size_t kMaxMessageSize = 1 << 20;

// Whether a program of this user listens under that name now.
bool PeerAnswers(const std::string& program);

// Sends one message and waits (up to timeoutMs) for the receiver's answer.
SendResult SendMessage(const std::string& program, std::uint32_t code, const void* data,
                       std::size_t size, int timeoutMs = 5000);

class Messenger {
public:
    // Returns whether the message was taken.
    using Handler = std::function<bool(const MessengerMessage&)>;

    Messenger() = default;
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Starts listening as `program`. Fails when another live instance listens
    // under that name already (a stale socket of a dead one is replaced).
    bool Listen(const std::string& program, Handler handler, std::string* error = nullptr);
    void Close();
    bool IsListening() const { return m_fd >= 0; }
    const std::string& SocketPath() const { return m_path; }

    // Handles the connections that are waiting, waiting up to timeoutMs for
    // the first. Returns the number of messages handed to the handler.
    int ProcessPending(int timeoutMs = 0);

    // Connections refused because the peer was another user (for tests and logs).
    int RefusedPeers() const { return m_refused; }

private:
    void HandleConnection(int fd, int& handled);

    int m_fd = -1;
    std::string m_path;
    Handler m_handler;
    int m_refused = 0;
};

}  // namespace platform
