// The serial port on a pseudo-terminal: the settings it runs with, what it
// refuses, the sentence cutter, writes, and a far end that goes away.
#include "platform/Serial.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/PtyPair.h"

using platform::Handshake;
using platform::Serial;
using platform::SerialParams;
using ptytest::PtyPair;
using ptytest::WaitFor;

namespace {

// `stty -a` of the device, or empty when stty cannot open it.
std::string SttyOf(const std::string& path)
{
    const std::string command = "stty -F " + path + " -a 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return std::string();
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
    return out;
}

bool HasWord(const std::string& text, const std::string& word)
{
    size_t at = 0;
    while ((at = text.find(word, at)) != std::string::npos) {
        const bool startOk = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n';
        const size_t end = at + word.size();
        const bool endOk =
            end == text.size() || text[end] == ' ' || text[end] == '\n' || text[end] == ';';
        if (startOk && endOk) return true;
        at = end;
    }
    return false;
}

// Feeds bytes and waits until the port's reader has queued them all.
void Feed(PtyPair& pty, Serial& port, const std::string& bytes)
{
    const size_t before = port.ReceivedCount();
    ASSERT_TRUE(pty.Write(bytes));
    ASSERT_TRUE(WaitFor([&] { return port.ReceivedCount() >= before + bytes.size(); }));
}

struct SettingsCase {
    SerialParams params;
    const char* stty[4];  // words `stty -a` must show of what a terminal keeps
};

}  // namespace

// A pseudo-terminal keeps the speed, the stop bits, the flow control and the
// raw mode; its driver always reports eight bits without parity, so those
// two are checked on the settings the port makes.
TEST(SerialPort, RunsWithTheSettingsAskedForAtEveryOfferedSpeed)
{
    const SettingsCase cases[] = {
        {{110, 7, 1, 0, Handshake::XonXoff}, {"ixon", "ixoff", "-cstopb", "-crtscts"}},
        {{4800, 8, 0, 0, Handshake::None}, {"-ixon", "-ixoff", "-crtscts", "-icanon"}},
        {{9600, 7, 1, 0, Handshake::XonXoff}, {"ixon", "ixoff", "-cstopb", "-echo"}},
        {{19200, 8, 2, 2, Handshake::Hardware}, {"cstopb", "crtscts", "-ixon", "-opost"}},
        {{38400, 7, 1, 2, Handshake::None}, {"cstopb", "-ixon", "-ixoff", "-crtscts"}},
        {{57600, 8, 0, 0, Handshake::XonXoff}, {"ixon", "ixoff", "-isig", "-icrnl"}},
        {{115200, 8, 0, 0, Handshake::None}, {"-ixon", "-icanon", "-echo", "-opost"}},
        {{230400, 8, 0, 0, Handshake::None}, {"-ixon", "-opost", "-isig", "-inlcr"}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.params.baud);
        PtyPair pty;
        ASSERT_TRUE(pty.Open());
        Serial port;
        ASSERT_TRUE(port.Open(pty.Path(), 4096, c.params)) << port.LastError();
        SerialParams got;
        ASSERT_TRUE(platform::ReadTerminalParams(pty.Terminal(), got));
        EXPECT_EQ(got.baud, c.params.baud);
        EXPECT_EQ(got.stopBits, c.params.stopBits);
        EXPECT_EQ(got.handshake, c.params.handshake);
        // stty as the outside judge, where it may open the held port.
        const std::string stty = SttyOf(pty.Path());
        if (stty.empty()) continue;
        EXPECT_NE(stty.find("speed " + std::to_string(c.params.baud) + " baud"), std::string::npos)
            << stty;
        for (const char* word : c.stty) EXPECT_TRUE(HasWord(stty, word)) << word << "\n" << stty;
    }
}

TEST(SerialPort, MakesTheLineSettingsOfEachChoice)
{
    struct Case {
        SerialParams params;
        tcflag_t size;
        bool parenb, parodd, cmspar, inpck;
    };
    const Case cases[] = {
        {{2400, 7, 1, 0, Handshake::XonXoff}, CS7, true, false, false, true},
        {{2400, 8, 2, 0, Handshake::None}, CS8, true, true, false, true},
        {{2400, 8, 3, 0, Handshake::None}, CS8, true, true, true, true},
        {{2400, 8, 4, 0, Handshake::None}, CS8, true, false, true, true},
        {{2400, 8, 0, 0, Handshake::None}, CS8, false, false, false, false},
        {{2400, 6, 7, 0, Handshake::None}, CS6, false, false, false, false},
        {{2400, 9, 0, 0, Handshake::None}, CS8, false, false, false, false},
        {{2400, 5, 0, 1, Handshake::None}, CS5, false, false, false, false},
    };
    for (const Case& c : cases) {
        termios t{};
        t.c_iflag = ICRNL | IXON;
        t.c_lflag = ICANON | ECHO;
        ASSERT_TRUE(platform::MakeTerminalSettings(c.params, t));
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.params.dataBits;
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parenb) << c.params.parity;
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd) << c.params.parity;
        EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.cmspar) << c.params.parity;
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.inpck) << c.params.parity;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.params.stopBits != 0);
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON), c.params.handshake == Handshake::XonXoff ? IXON : 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    }
    termios t{};
    SerialParams odd;
    odd.baud = 14400;
    EXPECT_FALSE(platform::MakeTerminalSettings(odd, t));
}

TEST(SerialPort, RefusesWhatItCannotDoAndSaysWhy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    Serial port;
    // A speed no port here runs at: refused, never another speed.
    SerialParams odd;
    odd.baud = 14400;
    EXPECT_FALSE(port.Open(pty.Path(), 4096, odd));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.LastError().find("14400"), std::string::npos) << port.LastError();
    EXPECT_FALSE(platform::IsSupportedBaudRate(14400));
    EXPECT_TRUE(platform::IsSupportedBaudRate(230400));

    // No such device; a file that is no terminal.
    EXPECT_FALSE(port.Open("/dev/brantlow-no-such-port", 4096, SerialParams{}));
    EXPECT_NE(port.LastError().find("Unable to open serial port /dev/brantlow-no-such-port"),
              std::string::npos);
    char name[] = "/tmp/brantlow-serial-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(port.Open(name, 4096, SerialParams{}));
    EXPECT_NE(port.LastError().find(platform::kSerialGetStateFailed), std::string::npos);
    std::remove(name);
    // Closing a port that never opened returns at once.
    port.Close();
    EXPECT_FALSE(port.IsReaderRunning());
    EXPECT_EQ(port.ReadChar(), 0);
    EXPECT_EQ(port.Write("x"), 1);

    // A held port is not opened a second time.
    ASSERT_TRUE(port.Open(pty.Path(), 4096, SerialParams{}));
    Serial second;
    EXPECT_FALSE(second.Open(pty.Path(), 4096, SerialParams{}));
    EXPECT_NE(second.LastError().find(platform::kSerialInUse), std::string::npos)
        << second.LastError();
    port.Close();
    EXPECT_TRUE(second.Open(pty.Path(), 4096, SerialParams{})) << second.LastError();
}

TEST(SerialPort, CutsWholeSentencesFromWhateverArrives)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    Serial port;
    ASSERT_TRUE(port.Open(pty.Path(), 4096, SerialParams{}));
    std::string s;

    // Garbage before the first "$" goes; a sentence split across reads waits.
    Feed(pty, port, std::string("\x01\xff garbage\r\n$GPGGA,1,2", 22));
    port.MoveReceived();
    EXPECT_FALSE(port.GetSentence(s));
    EXPECT_EQ(port.IndexOf('$'), 0);
    // "*" has come, the second checksum character not yet: still waiting.
    Feed(pty, port, ",3*4");
    port.MoveReceived();
    EXPECT_FALSE(port.GetSentence(s));
    Feed(pty, port, "F\r\n");
    port.MoveReceived();
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, "$GPGGA,1,2,3*4F");

    // A sentence cut short by the next one is dropped; the next one is kept.
    Feed(pty, port, "$GPGSV,1,1,0$GPRMC,A*00\r\n");
    port.MoveReceived();
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, "$GPRMC,A*00");
    // A "$" among the checksum characters cuts short as well.
    Feed(pty, port, "$GPVTG,1*0$GPGSA,2*11");
    port.MoveReceived();
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, "$GPGSA,2*11");

    // A run longer than a sentence may be never overruns anything: it is
    // dropped, and the sentence after it is cut whole.
    const std::string longest = "$" + std::string(Serial::kMaxSentence - 4, 'A') + "*00";
    ASSERT_EQ(longest.size(), Serial::kMaxSentence);
    Feed(pty, port, "$" + std::string(600, 'x') + "\r\n" + longest + "$GPZDA*11");
    port.MoveReceived();
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, longest);
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, "$GPZDA*11");
    const std::string tooLong = "$" + std::string(Serial::kMaxSentence - 3, 'B') + "*00";
    Feed(pty, port, tooLong + "$GPZDA*22");
    port.MoveReceived();
    ASSERT_TRUE(port.GetSentence(s));
    EXPECT_EQ(s, "$GPZDA*22");
    EXPECT_FALSE(port.GetSentence(s));
    EXPECT_EQ(port.SkipTo('$'), -1);
}

TEST(SerialPort, WritesReachTheFarEndAndReadsWaitNoLongerThanAsked)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    Serial port;
    ASSERT_TRUE(port.Open(pty.Path(), 4096, SerialParams{}));
    EXPECT_EQ(port.Write("101.250,100.000\r\n"), 0);
    EXPECT_EQ(pty.Read(17), "101.250,100.000\r\n");

    Feed(pty, port, "ab");
    EXPECT_EQ(port.ReadChar(), 'a');
    EXPECT_EQ(port.ReadChar(), 'b');
    port.SetReadTimeout(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.ReadChar(), 0);
    EXPECT_TRUE(port.IsTimedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // A byte that comes while it waits is taken.
    port.SetReadTimeout(std::chrono::seconds(5));
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.Write("z");
    });
    EXPECT_EQ(port.ReadChar(), 'z');
    later.join();
    Feed(pty, port, "xyz");
    EXPECT_EQ(port.ReadAvailable(), "xyz");
    Feed(pty, port, "123");
    port.Flush();
    EXPECT_EQ(port.ReceivedCount(), 0u);
}

// Equipment that reads nothing (a full line) costs a write a short wait once,
// then nothing, until it reads again.
TEST(SerialPort, AFarEndThatReadsNothingNeverHoldsTheWriterUp)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    Serial port;
    ASSERT_TRUE(port.Open(pty.Path(), 4096, SerialParams{}));
    const std::string line = "101.250,100.000\r\n";
    int result = 0, writes = 0;
    while ((result = port.Write(line)) == 0 && ++writes < 100000) {
    }
    ASSERT_EQ(result, 2);
    EXPECT_GT(writes, 10);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(port.Write(line), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    // The equipment reads again: the lines go out again.
    EXPECT_FALSE(pty.Read(1 << 20, std::chrono::milliseconds(300)).empty());
    EXPECT_TRUE(ptytest::WaitFor([&] { return port.Write(line) == 0; }));
}

TEST(SerialPort, AFarEndThatGoesAwayIsReportedOnceAndNothingBlocks)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    Serial port;
    std::atomic<int> told{0};
    port.SetReaderErrorHandler([&] { ++told; });
    ASSERT_TRUE(port.Open(pty.Path(), 4096, SerialParams{}));
    Feed(pty, port, "$GPGGA,1*00");
    EXPECT_TRUE(port.ReaderError().empty());
    pty.CloseDevice();
    ASSERT_TRUE(WaitFor([&] { return !port.IsReaderRunning(); }));
    EXPECT_EQ(told.load(), 1);
    EXPECT_NE(port.ReaderError().find(pty.Path()), std::string::npos) << port.ReaderError();
    // What came before stays to be read; nothing waits on the dead port.
    port.MoveReceived();
    std::string s;
    EXPECT_TRUE(port.GetSentence(s));
    port.SetReadTimeout(std::chrono::seconds(10));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.ReadChar(), 0);
    EXPECT_EQ(port.Write("x"), 2);
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(told.load(), 1);
}
