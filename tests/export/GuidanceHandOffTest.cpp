// Handing the written guidance file back: a test peer listening as the
// guidance program receives the path after a checked export; a failed or
// declined export sends nothing; without a peer the program says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "export/GuidanceHandOff.h"
#include "platform/Messenger.h"
#include "platform/Prompt.h"

namespace {

// Hands the path of a written file to a listening peer and checks what arrives, or that nothing
// does. The fixture writes the file into a temporary folder, points the messenger at a socket
// folder inside it, and can run a peer on its own thread that accepts or refuses. Each test
// scripts the user's answer, calls HandOffToGuidance and checks the result; what the peer recorded
// is read only after StopPeer.
class GuidanceHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/brantlow-handoff-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/sockets");
        std::filesystem::permissions(m_dir + "/sockets", std::filesystem::perms::owner_all);
        // Set before anything listens or sends, so that both sides meet in the test's own folder.
        platform::SetMessengerFolderForTesting(m_dir + "/sockets/");
        m_path = m_dir + "/job.brantlow";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test compares it.
        std::ofstream(m_path, std::ios::binary) << m_text;
    }
    void TearDown() override
    {
        StopPeer();
        platform::SetMessengerFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // A peer that takes (or refuses) what it is sent, on a thread of its own.
    void StartPeer(bool accept)
    {
        ASSERT_TRUE(m_peer.Listen(exportfmt::kGuidancePeer,
                                  [this, accept](const platform::MessengerMessage& m) {
                                      // Code and data are plain members written on the peer's
                                      // thread, so they may be read only once that thread is
                                      // joined.
                                      m_code = m.code;
                                      m_received.assign(m.data.begin(), m.data.end());
                                      ++m_messages;
                                      return accept;
                                  }));
        // Set before the thread starts, or its loop could end at once.
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) m_peer.ProcessPending(50);
        });
    }
    void StopPeer()
    {
        m_running = false;
        // Joined before Close, so the peer is not closed while its thread uses it. A second call,
        // from TearDown, finds nothing to join.
        if (m_thread.joinable()) m_thread.join();
        m_peer.Close();
    }

    std::string m_dir, m_path;
    const std::string m_text = "#Version 2.1.2\r\n";
    platform::ScriptedPrompt m_prompt;
    platform::Messenger m_peer;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_messages{0};
    std::uint32_t m_code = 0;
    std::string m_received;
};

TEST_F(GuidanceHandOffTest, APeerOnTheSocketReceivesThePathAfterACheckedExport)
{
    StartPeer(true);
    m_prompt.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text, true, m_prompt),
              exportfmt::HandOffResult::Delivered);
    StopPeer();
    EXPECT_EQ(m_messages, 1);
    EXPECT_EQ(m_code, exportfmt::kGuidancePathCode);
    ASSERT_EQ(m_received.size(), exportfmt::kGuidancePathBytes);
    // The message has a fixed size; c_str() ends the text at the first zero byte, which leaves the
    // path alone.
    EXPECT_EQ(std::string(m_received.c_str()), m_path);
    EXPECT_TRUE(m_prompt.Saw(exportfmt::kReturnQuestion));
}

TEST_F(GuidanceHandOffTest, AFailedOrDeclinedExportSendsNothing)
{
    // A willing peer is listening, so a count of 0 cannot come from having no one to send to.
    StartPeer(true);
    // The file on disk is not what was written.
    m_prompt.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text + "more", true, m_prompt),
              exportfmt::HandOffResult::NotSent);
    m_prompt.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_dir + "/missing.brantlow", m_text, true, m_prompt),
              exportfmt::HandOffResult::NotSent);
    m_prompt.Script(platform::Answer::No);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text, true, m_prompt),
              exportfmt::HandOffResult::Declined);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text, false, m_prompt),
              exportfmt::HandOffResult::NotAsked);
    StopPeer();
    EXPECT_EQ(m_messages, 0);
}

TEST_F(GuidanceHandOffTest, ARefusingPeerOrNoPeerKeepsTheProgramOpen)
{
    m_prompt.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text, true, m_prompt),
              exportfmt::HandOffResult::NotSent);
    // NotSent is also the result for a file that does not match, so the message shown tells the
    // two apart.
    EXPECT_TRUE(m_prompt.Saw(exportfmt::kGuidanceNotRunning));
    StartPeer(false);
    m_prompt.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(m_path, m_text, true, m_prompt),
              exportfmt::HandOffResult::Refused);
    EXPECT_TRUE(m_prompt.Saw(exportfmt::kGuidanceRefused));
}

}  // namespace
