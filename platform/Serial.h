// A serial port (any terminal device: /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*,
// a pseudo-terminal) with a reader thread that copies every received byte
// into a ring buffer.
//
// The port is opened for this process alone (a second open, from this
// program or another, is refused while it is held) and set up exactly as
// asked: speed, data bits, parity, stop bits and flow control. A speed the
// port cannot run at is refused, never silently replaced.
//
// Two queues hold the received bytes. The reader thread pushes onto the raw
// queue; the user-interface thread moves them onto the sentence queue, from
// which NMEA sentences ("$" ... "*" and two checksum characters) are cut, or
// reads the raw queue byte by byte. Nothing here shows a message: a failure
// of Open or Write is told by the result and LastError(), and a reader that
// stops because the device went away (unplugged, the far end closed) keeps
// its reason for ReaderError() and calls the reader-error handler once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Queue.h"

struct termios;

namespace platform {

enum class Handshake { XonXoff, Hardware, None };

struct SerialParams {
    int baud = 9600;   // bits per second
    int dataBits = 8;  // 5, 6 and 7 as given; any other value gives 8
    int parity = 0;    // 1 even, 2 odd, 3 mark, 4 space (each checked); other: none
    int stopBits = 0;  // 1 one and a half, 2 two; other: one
    Handshake handshake = Handshake::None;
};

// Whether the ports of this machine can be set to that speed.
bool IsSupportedBaudRate(int baud);

// Whether a port can be had now: Missing when nothing answers at the path,
// Busy when another program holds it (has it open, or locked for itself,
// as this program's ports are), else Available. The port is opened and
// closed again only when no other program was found holding it.
enum class PortAvailability { Missing, Available, Busy };
PortAvailability ProbePort(const std::string& device);

// The terminal settings of a port run with `params`, made from `t` (raw
// bytes both ways, reads that return at once); false for a speed no port
// here runs at.
bool MakeTerminalSettings(const SerialParams& params, ::termios& t);

// The settings a terminal device runs with now; false when it is no terminal.
bool ReadTerminalParams(int fd, SerialParams& params);

// Texts of the port's failures.
inline constexpr const char* kSerialOpenFailed =
    "Unable to open serial port %s\r\nerror returned is %s";
inline constexpr const char* kSerialInUse = "the port is in use by another program";
inline constexpr const char* kSerialGetStateFailed = "Failed to get Comm State!";
inline constexpr const char* kSerialSetStateFailed = "Failed to set Comm State!";
inline constexpr const char* kSerialBadBaud = "The serial port %s cannot run at %d baud.";
inline constexpr const char* kSerialWriteFailed =
    "Warning!\nFailed to send correct number of characters.";
inline constexpr const char* kSerialLost = "The serial port %s was closed or unplugged (%s).";

class Serial {
public:
    // Longest sentence cut, "$" through the second checksum character.
    static constexpr std::size_t kMaxSentence = 255;
    // Attempts per write when the port takes nothing, and the longest a
    // write waits for room.
    static constexpr int kWriteRetries = 100;
    static constexpr std::chrono::milliseconds kWriteWait{50};

    Serial();
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;
    virtual ~Serial();

    // Opens `device` for this process alone with both queues of `capacity`
    // elements, applies the settings and starts the reader. False, with the
    // port closed and LastError() telling why, when the device cannot be
    // opened, is held by another, is no terminal or refuses the settings.
    bool Open(const std::string& device, std::size_t capacity, const SerialParams& params);
    bool IsOpen() const;
    // Ends the reader and closes the device; nothing when not open.
    void Close();
    const std::string& Device() const { return m_device; }

    // Empties the raw queue.
    void Flush();
    // Moves every byte of the raw queue, oldest first, onto the sentence
    // queue (a full sentence queue drops the rest). Always 1.
    int MoveReceived();
    // Cuts the next whole sentence from the front of the sentence queue.
    // Bytes before a "$" are dropped; a sentence still arriving stays
    // queued (false). A run cut short by the "$" of the next sentence, or
    // one longer than kMaxSentence, is dropped up to that next "$", so the
    // sentence after it is kept.
    bool GetSentence(std::string& sentence);
    // Drops sentence-queue bytes until the front is `c`: 0, or -1 when the
    // queue ran empty.
    int SkipTo(char c);
    // Position of the first `c` from the front of the sentence queue, or -1.
    int IndexOf(char c) const;

    // The next byte of the raw queue, waiting for one at most the read
    // time-out; 0 when the wait ends without one, at once while the abort
    // flag is set or once the timed-out flag is set.
    int ReadChar();
    // Every byte now in the raw queue, oldest first.
    std::string ReadAvailable();
    std::size_t ReceivedCount() const;
    void SetReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout.count(); }
    // Makes a waiting ReadChar give up (the stop paths set it).
    void SetTimedOut() { m_timedOut = true; }
    bool IsTimedOut() const { return m_timedOut; }
    void SetAbort(bool abort) { m_abort = abort; }

    // Writes the bytes: 0 all sent, 2 not all (LastError tells), 1 the port
    // is not open. A port that has no room waits at most kWriteWait; once a
    // write found none, the next ones do not wait until the port takes bytes.
    int Write(const void* bytes, std::size_t count);
    int Write(const std::string& text) { return Write(text.data(), text.size()); }

    bool IsReaderRunning() const { return m_readerRunning; }
    // Why the reader stopped on its own; empty while it runs or after Close.
    std::string ReaderError() const;
    // Called once, on the reader thread, when the reader stops on an error.
    // It must only pass the news on (post an event); it may not wait for
    // the user-interface thread nor call back into this port.
    void SetReaderErrorHandler(std::function<void()> handler);
    // The last failure of Open or Write.
    std::string LastError() const;

private:
    void ReaderThread();
    void CloseDevice();
    // Drops sentence-queue elements from the front.
    void DropFront(std::size_t n);

    mutable std::mutex m_portLock;  // the device, the texts and the handler
    int m_fd = -1;
    int m_wake = -1;  // an event descriptor that ends the reader's wait
    std::string m_device;
    std::string m_lastError;
    std::string m_readerError;
    std::function<void()> m_readerErrorHandler;
    std::thread m_reader;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_readerRunning{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<bool> m_abort{false};
    std::atomic<long long> m_readTimeout{1000};  // milliseconds
    bool m_stalled = false;                      // the last write found no room (port lock)

    Queue<unsigned short> m_raw;
    Queue<unsigned short> m_sentence;
    std::mutex m_arrivalLock;
    std::condition_variable m_arrival;  // a byte came, or the reader ended
};

}  // namespace platform
