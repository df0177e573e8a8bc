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

class GuidanceHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brantlow-handoff-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ + "/sockets");
        std::filesystem::permissions(dir_ + "/sockets", std::filesystem::perms::owner_all);
        platform::SetMessengerFolderForTesting(dir_ + "/sockets/");
        path_ = dir_ + "/job.brantlow";
        std::ofstream(path_, std::ios::binary) << text_;
    }
    void TearDown() override
    {
        StopPeer();
        platform::SetMessengerFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A peer that takes (or refuses) what it is sent, on a thread of its own.
    void StartPeer(bool accept)
    {
        ASSERT_TRUE(peer_.Listen(exportfmt::kGuidancePeer,
                                 [this, accept](const platform::MessengerMessage& m) {
                                     code_ = m.code;
                                     received_.assign(m.data.begin(), m.data.end());
                                     ++messages_;
                                     return accept;
                                 }));
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) peer_.ProcessPending(50);
        });
    }
    void StopPeer()
    {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        peer_.Close();
    }

    std::string dir_, path_;
    const std::string text_ = "#Version 2.1.2\r\n";
    platform::ScriptedPrompt prompt_;
    platform::Messenger peer_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> messages_{0};
    std::uint32_t code_ = 0;
    std::string received_;
};

TEST_F(GuidanceHandOffTest, APeerOnTheSocketReceivesThePathAfterACheckedExport)
{
    StartPeer(true);
    prompt_.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_, true, prompt_),
              exportfmt::HandOffResult::Delivered);
    StopPeer();
    EXPECT_EQ(messages_, 1);
    EXPECT_EQ(code_, exportfmt::kGuidancePathCode);
    ASSERT_EQ(received_.size(), exportfmt::kGuidancePathBytes);
    EXPECT_EQ(std::string(received_.c_str()), path_);
    EXPECT_TRUE(prompt_.Saw(exportfmt::kReturnQuestion));
}

TEST_F(GuidanceHandOffTest, AFailedOrDeclinedExportSendsNothing)
{
    StartPeer(true);
    // The file on disk is not what was written.
    prompt_.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_ + "more", true, prompt_),
              exportfmt::HandOffResult::NotSent);
    prompt_.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(dir_ + "/missing.brantlow", text_, true, prompt_),
              exportfmt::HandOffResult::NotSent);
    prompt_.Script(platform::Answer::No);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_, true, prompt_),
              exportfmt::HandOffResult::Declined);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_, false, prompt_),
              exportfmt::HandOffResult::NotAsked);
    StopPeer();
    EXPECT_EQ(messages_, 0);
}

TEST_F(GuidanceHandOffTest, ARefusingPeerOrNoPeerKeepsTheProgramOpen)
{
    prompt_.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_, true, prompt_),
              exportfmt::HandOffResult::NotSent);
    EXPECT_TRUE(prompt_.Saw(exportfmt::kGuidanceNotRunning));
    StartPeer(false);
    prompt_.Script(platform::Answer::Yes);
    EXPECT_EQ(exportfmt::HandOffToGuidance(path_, text_, true, prompt_),
              exportfmt::HandOffResult::Refused);
    EXPECT_TRUE(prompt_.Saw(exportfmt::kGuidanceRefused));
}

}  // namespace
