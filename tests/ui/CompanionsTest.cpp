#include "tests/ui/UiTestSupport.h"

#include "platform/Messenger.h"
#include "platform/Prompt.h"
#include "kit/QrvLink.h"
#include "kit/ui/Companions.h"
#include "kit/ui/PropGridItems.h"
#include "kit/QrvLink.h"
#include "kit/ui/PropGridItems.h"
#include "tests/ui/TempJobFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using kit::HookPropertyGridItems;

namespace {

class CompanionsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("comp"));
        m_folder = m_jobs.Dir() + "/";
        // The folder has to exist before the messenger is pointed at it and its mode is set.
        std::filesystem::create_directory(m_folder + "sockets");
        platform::SetMessengerFolderForTesting(m_folder + "sockets");
        chmod((m_folder + "sockets").c_str(), 0700);
        // The blank in the name is deliberate: a path that loses its quotes or is split into
        // arguments on the way would no longer match.
        m_job = m_folder + "field one.qrvdat";
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a test uses it.
        std::ofstream(m_job) << "job";
    }
    void TearDown() override
    {
        platform::SetMessengerFolderForTesting("");
        m_jobs.Remove();
    }

    // Sends from another thread while the UI thread keeps pumping.
    platform::SendResult SendToBrantlow(std::uint32_t code, const std::string& bytes)
    {
        // Capturing by reference works because this function does not return before the future is
        // ready. SendMessage blocks its own thread until it has a result.
        auto result = std::async(std::launch::async, [&] {
            return platform::SendMessage(kit::kBrantlowName, code, bytes.data(), bytes.size());
        });
        // A wait of zero only polls, so the UI thread spends its time in Pump, in slices of 20 ms.
        // There is no time limit: a send that never returns hangs the test here.
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            uitest::Pump(std::chrono::milliseconds(20));
        // One more round after the answer lets events queued by the delivery run before the caller
        // looks at what was opened.
        uitest::Pump();
        return result.get();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_folder;
    std::string m_job;
    // Records the messages the code under test would show to the user, so tests can count and
    // compare them.
    platform::ScopedPrompt m_prompt;
};

TEST(CompanionsRules, HandOffBlockAndReceivedPaths)
{
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(kit::BuildHandOffBlock("/home/a/job.qrvdat", block));
    ASSERT_EQ(block.size(), 256u);
    // Building the string from a char pointer stops at the first zero byte, so equality also
    // proves that a zero follows the closing quote.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "\"/home/a/job.qrvdat\"");
    // 254 characters with quotes and zero fit; 255 do not.
    EXPECT_TRUE(kit::BuildHandOffBlock(std::string(253, 'a'), block));
    // The path gains two quotes and a zero byte: 253 + 3 = 256 fills the block exactly, 254 + 3 =
    // 257 is one byte too many.
    EXPECT_FALSE(kit::BuildHandOffBlock(std::string(254, 'a'), block));

    struct Case {
        std::string bytes;
        std::string path;
    };
    // The first row passes its length, 18, because a string built from the bare literal would stop
    // at the embedded zero. Together the rows fix the rule: text ends at the first zero, outer
    // blanks and quotes go, inner blanks stay, and a leading zero gives an empty path.
    const Case cases[] = {
        {std::string("\"/a/b.qrvdat\"\0junk", 18), "/a/b.qrvdat"},
        {"/a/b.qrvdat", "/a/b.qrvdat"},
        {"  \"/a/c d.qrvdat\"  ", "/a/c d.qrvdat"},
        {std::string("\0/a", 3), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::PathFromMessage(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                       c.bytes.size()),
                  c.path);
}

TEST(CompanionsRules, WindowTitlesAndKeys)
{
    // Case and outer blanks do not matter, but the digit must end the word: "qrv4x" and "qrv45"
    // fail. The installer's title fails although it begins with a valid name and a blank.
    const std::pair<const char*, bool> qrv[] = {
        {"QRV4 - field.qrvdat", true},
        {"  qrv4  ", true},
        {"QRV2", true},
        {"qrv4x", false},
        {"qrv45", false},
        {"QRV4 Advanced Installer", false},
        {"brantlow", false},
    };
    for (const auto& [title, found] : qrv) EXPECT_EQ(kit::IsQrvTitle(title), found) << title;
    EXPECT_TRUE(kit::IsKeyboardTitle("TAPBOARD"));
    EXPECT_FALSE(kit::IsKeyboardTitle("tapboard keyboard xxxx"));

    // Commands 36005 to 36014 stand for the digits 0 to 9 in order, so 36005 gives 0x30 and 36014
    // gives 0x39. A command without a key, such as 36004, gives 0.
    const std::pair<int, int> keys[] = {{36000, 0x1B}, {36001, 0x0D}, {36015, 0x08}, {36002, 0x6E},
                                        {36003, 0x6D}, {36005, 0x30}, {36014, 0x39}, {36004, 0}};
    for (const auto& [command, vk] : keys) EXPECT_EQ(kit::KeyForCommand(command), vk) << command;
}

// A job file must be an existing regular file with the job extension in either case. Each refusal
// below breaks one of these conditions.
TEST_F(CompanionsTest, JobFileCheck)
{
    EXPECT_TRUE(kit::IsJobFile(m_job));
    std::ofstream(m_folder + "UPPER.QRVDAT") << "x";
    EXPECT_TRUE(kit::IsJobFile(m_folder + "UPPER.QRVDAT"));
    std::ofstream(m_folder + "notes.txt") << "x";
    EXPECT_FALSE(kit::IsJobFile(m_folder + "notes.txt"));
    EXPECT_FALSE(kit::IsJobFile(m_folder + "missing.qrvdat"));
    std::filesystem::create_directory(m_folder + "dir.qrvdat");
    EXPECT_FALSE(kit::IsJobFile(m_folder + "dir.qrvdat"));
    std::filesystem::create_symlink(m_job, m_folder + "link.qrvdat");
    // The link points to a file that passes by itself, so this refusal shows that links are not
    // followed.
    EXPECT_FALSE(kit::IsJobFile(m_folder + "link.qrvdat"));
    EXPECT_FALSE(kit::IsJobFile("relative.qrvdat"));
}

TEST_F(CompanionsTest, PeerSendsAJobPathAndTheReceiverOpensIt)
{
    std::vector<std::string> opened;
    kit::CQrvReceiver receiver;
    ASSERT_TRUE(receiver.Start([&](const std::string& path) { opened.push_back(path); }));

    std::vector<std::uint8_t> block;
    ASSERT_TRUE(kit::BuildHandOffBlock(m_job, block));
    // Building the string from iterators keeps all 256 bytes, including the zeros after the path.
    EXPECT_EQ(SendToBrantlow(20, std::string(block.begin(), block.end())),
              platform::SendResult::Delivered);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], m_job);

    // Unquoted, any length.
    EXPECT_EQ(SendToBrantlow(20, m_job), platform::SendResult::Delivered);
    ASSERT_EQ(opened.size(), 2u);

    // Not a job, a missing job, another code: ignored.
    std::ofstream(m_folder + "passwd") << "x";
    // This file exists and is quoted correctly; only its missing job extension gets it rejected.
    EXPECT_EQ(SendToBrantlow(20, "\"" + m_folder + "passwd\""), platform::SendResult::Rejected);
    EXPECT_EQ(SendToBrantlow(20, m_folder + "missing.qrvdat"), platform::SendResult::Rejected);
    EXPECT_EQ(SendToBrantlow(21, m_job), platform::SendResult::Rejected);
    EXPECT_EQ(opened.size(), 2u);
    // Each of the three rejected messages counts once, and the two delivered ones do not count.
    EXPECT_EQ(receiver.IgnoredCount(), 3);
}

TEST_F(CompanionsTest, PeerOfAnotherUserIsIgnored)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to switch users";
    // Opens the folders, and below the socket and the job, to everyone. Otherwise file permissions
    // would stop the other user first and the receiver's own check of the peer would never be
    // reached.
    chmod((m_folder + "sockets").c_str(), 0755);
    chmod(m_folder.c_str(), 0755);
    std::vector<std::string> opened;
    kit::CQrvReceiver receiver;
    ASSERT_TRUE(receiver.Start([&](const std::string& path) { opened.push_back(path); }));
    const std::string socketPath = platform::MessengerSocketPath(kit::kBrantlowName);
    chmod(socketPath.c_str(), 0777);
    chmod(m_job.c_str(), 0644);

    // Encoded before the fork, so the child has little left to do but make system calls.
    const std::vector<std::uint8_t> bytes = platform::EncodeMessage(20, m_job.data(), m_job.size());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socketPath.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // The exit codes 3, 4 and 6 tell which step failed. The child leaves by _exit so that it
        // runs none of the parent's test or exit handling.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // The receiver may refuse and close before our write lands: a write into
        // the closed socket must not kill the child.
        signal(SIGPIPE, SIG_IGN);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        (void)!write(fd, bytes.data(), bytes.size());
        unsigned char answer = 9;
        _exit(read(fd, &answer, 1) == 1 && answer == 2 ? 0 : 6);
    }
    // Polls instead of blocking: the receiver lives in this process, and the child sits in read
    // until it is answered or cut off.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) uitest::Pump(std::chrono::milliseconds(20));
    uitest::Pump();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(CompanionsTest, HandOffSavesAndClosesThenSendsTheQuotedPath)
{
    // A stand-in QRV on the messenger.
    std::atomic<bool> closed{false};
    std::atomic<bool> closedBeforeMessage{false};
    // Not atomic: the peer thread writes it, and this thread reads it only after the join.
    std::vector<std::uint8_t> received;
    platform::Messenger qrv;
    // The handler notes whether the job was already closed at the moment the message arrived,
    // which is what proves the order.
    ASSERT_TRUE(qrv.Listen(kit::kQrvName, [&](const platform::MessengerMessage& m) {
        closedBeforeMessage = closed.load();
        received = m.data;
        return m.code == 20;
    }));
    std::atomic<bool> stop{false};
    // OpenInQrv blocks this thread, so the listener needs its own. Put no ASSERT between here and
    // the join: returning early would destroy a running thread and end the process.
    std::thread peer([&] {
        while (!stop) qrv.ProcessPending(20);
    });
    const kit::HandOffResult result = kit::OpenInQrv(m_job, [&] {
        closed = true;
        return true;
    });
    stop = true;
    peer.join();
    EXPECT_EQ(result, kit::HandOffResult::Sent);
    EXPECT_TRUE(closedBeforeMessage);
    ASSERT_EQ(received.size(), 256u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(received.data())), "\"" + m_job + "\"");
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(CompanionsTest, HandOffChecksBeforeClosingTheJob)
{
    bool closed = false;
    auto close = [&] {
        closed = true;
        return true;
    };
    // Too long a path: told, job stays open.
    EXPECT_EQ(kit::OpenInQrv("/" + std::string(300, 'a') + ".qrvdat", close),
              kit::HandOffResult::PathTooLong);
    EXPECT_FALSE(closed);
    EXPECT_EQ(m_prompt->Count(), 1u);

    // No QRV running and none installed.
    m_prompt->Clear();
    // The programs folder is never created in this test, so the search for an installed program
    // finds nothing.
    EXPECT_EQ(kit::OpenInQrv(m_job, close, m_folder + "programs/"),
              kit::HandOffResult::NotInstalled);
    EXPECT_FALSE(closed);
    EXPECT_EQ(m_prompt->Texts(),
              (std::vector<std::string>{"QRV2 needs to be running - opening up an instance of QRV",
                                        "QRV doesn't seem to be installed"}));
    EXPECT_EQ(kit::OpenInQrv("", close), kit::HandOffResult::NoJob);
}

TEST_F(CompanionsTest, HandOffStartsAnInstalledQrvWithThePathAsOneArgument)
{
    const std::string program = m_folder + "programs/quillmar/qrv3/program/qrv3";
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    const std::string out = m_folder + "args.txt";
    // The script writes a bar after each argument. One argument gives "path|"; a path split at its
    // blank would give two bars.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out << "'\n";
    chmod(program.c_str(), 0755);
    bool closed = false;
    EXPECT_EQ(kit::OpenInQrv(
                  m_job, [&] { return closed = true; }, m_folder + "programs/"),
              kit::HandOffResult::Started);
    EXPECT_TRUE(closed);
    std::string args;
    // The started program runs on its own, so its output is awaited for up to 200 x 10 ms, about 2
    // seconds.
    for (int i = 0; i < 200 && args.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, args);
    }
    EXPECT_EQ(args, m_job + "|");
}

TEST_F(CompanionsTest, KeyboardStartsOnceAndOnlyWhenTheOptionIsOn)
{
    const std::string program = m_folder + "fake-tapboard";
    const std::string out = m_folder + "started.txt";
    std::ofstream(program) << "#!/bin/sh\necho started >> '" << out << "'\n";
    chmod(program.c_str(), 0755);
    kit::SetKeyboardProgramForTesting(program);
    kit::SetKeyboardOption(0);
    EXPECT_FALSE(kit::ShowKeyboard());

    // A keyboard that listens already is left as it is.
    kit::SetKeyboardOption(1);
    {
        // Listening under the keyboard's name is enough to count as running. The end of the scope
        // takes the listener away, so the next call has to start the program.
        platform::Messenger tapboard;
        ASSERT_TRUE(tapboard.Listen(kit::kTapboardName, nullptr));
        EXPECT_TRUE(kit::IsKeyboardRunning());
        EXPECT_FALSE(kit::ShowKeyboard());
    }
    EXPECT_TRUE(kit::ShowKeyboard());
    // Option and program outlast the test's objects, so both are reset before the wait below.
    kit::SetKeyboardOption(0);
    kit::SetKeyboardProgramForTesting("");
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(CompanionsTest, KeyCommandsReachTheFocusedTextField)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(50, 50), wxSize(300, 100));
    auto* text = new wxTextCtrl(frame, wxID_ANY);
    frame->Show();
    frame->Raise();
    uitest::Pump(std::chrono::milliseconds(300));
    text->SetFocus();
    uitest::Pump(std::chrono::milliseconds(300));
    // The field passes through "124-0", the backspace removes the 0, and the 9 makes "124-9".
    for (int command : {36006, 36007, 36009, 36003, 36005, 36015, 36014})  // 1 2 4 - 0 BS 9
        EXPECT_TRUE(kit::OnKeyCommand(command)) << command;
    EXPECT_FALSE(kit::OnKeyCommand(36004));
    // The keys reach the field through the event loop, so the text is awaited for up to 50 x 20
    // ms.
    for (int i = 0; i < 50 && text->GetValue() != "124-9"; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(text->GetValue(), "124-9");
    frame->Destroy();
    uitest::Pump();
}

TEST(CompanionsPropertyGrid, ProgressBarsAndTickBoxes)
{
    // The pairs sit on the borders: red up to 19, orange from 20 to 39, green from 40.
    const std::pair<int, wxColour> colours[] = {
        {0, wxColour(255, 0, 0)},    {19, wxColour(255, 0, 0)}, {20, wxColour(255, 165, 0)},
        {39, wxColour(255, 165, 0)}, {40, wxColour(0, 255, 0)}, {100, wxColour(0, 255, 0)}};
    for (const auto& [percent, colour] : colours)
        EXPECT_EQ(CPropertyGridProgress::BarColour(percent), colour) << percent;
    const wxRect cell(10, 20, 107, 24);
    EXPECT_EQ(CPropertyGridProgress::BarRect(cell, 0).width, 0);
    EXPECT_EQ(CPropertyGridProgress::BarRect(cell, 50).width, 50);
    // A cell 107 wide loses 5 pixels on the left and 2 on the right, which leaves 100, one pixel
    // per percent. Height 24 loses 2 at the top and 2 at the bottom.
    EXPECT_EQ(CPropertyGridProgress::BarRect(cell, 100), wxRect(15, 22, 100, 20));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(400, 300));
    auto* grid = new wxPropertyGrid(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300));
    HookPropertyGridItems(grid);
    int told = 0;
    auto* tick = new CPropertyGridTickBox([&] { ++told; }, "Slope", "0.1");
    // The grid owns the appended properties; tick stays usable only until the frame is destroyed.
    grid->Append(tick);
    grid->Append(new CPropertyGridProgress("Sat"));
    grid->Append(new CPropertyGridColorProperty(wxColour(200, 0, 0), "Cut", "12"));
    frame->Show();
    uitest::Pump();

    // Two clicks bring the tick back to where it was, yet the callback runs for both.
    tick->OnClickName();
    tick->OnClickName();
    EXPECT_FALSE(tick->m_bTicked);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(CPropertyGridTickBox::NameColour(true), wxColour(180, 255, 180));
    EXPECT_EQ(CPropertyGridTickBox::NameColour(false), wxColour(255, 180, 180));

    // Ending an edit without a change: nothing; with a change: ticked and told.
    tick->OnEdit();
    tick->OnEndEdit();
    EXPECT_FALSE(tick->m_bTicked);
    EXPECT_EQ(told, 2);
    tick->OnEdit();
    grid->ChangePropertyValue(tick, "0.2");  // sends the change event
    EXPECT_TRUE(tick->m_bTicked);
    EXPECT_EQ(told, 3);
    frame->Destroy();
    uitest::Pump();
}

}  // namespace
