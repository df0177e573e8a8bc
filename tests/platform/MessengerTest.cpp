/*
 * Exercises message passing between processes over a Unix socket file named after the listener.
 * Each test gets a temporary folder for its sockets, a Messenger listens there under a name, and a
 * sender gets back whether the message was delivered, rejected or found no peer. Messages are
 * handled only while ProcessPending runs, so sending and receiving have to overlap: the fixture
 * sends from a second thread, and the test of a foreign user sends from a forked child. The
 * remaining tests cover taking a name, replacing a dead socket file and the permissions of the
 * default folder.
 */
#include "platform/Messenger.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-msg-XXXXXX").string();
        // mkdtemp fills in the X's inside the string's own buffer, so pattern holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        platform::SetMessengerFolderForTesting(m_folder);
    }
    void TearDown() override
    {
        platform::SetMessengerFolderForTesting("");
        // With an error code remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Sends on another thread while this one handles the connection.
    platform::SendResult SendWhileProcessing(platform::Messenger& m, std::uint32_t code,
                                             const std::string& text, int* handled = nullptr)
    {
        // The sender's result depends on what the handler returns, and the handler runs in this
        // thread's ProcessPending, so sending from this thread would leave nobody to answer. The
        // captured references stay valid because the loop below runs until the send has finished.
        auto result = std::async(std::launch::async, [&] {
            return platform::SendMessage("peer", code, text.data(), text.size());
        });
        int count = 0;
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            count += m.ProcessPending(20);
        if (handled) *handled = count;
        return result.get();
    }

    std::string m_folder;
};

TEST_F(MessengerTest, SocketLivesInTheFolderAndGoesWithClose)
{
    platform::Messenger m;
    ASSERT_TRUE(m.Listen("peer", [](const platform::MessengerMessage&) { return true; }));
    EXPECT_EQ(m.SocketPath(), m_folder + "/peer.sock");
    EXPECT_TRUE(std::filesystem::exists(m.SocketPath()));
    // No ProcessPending call comes before this, so a listener must count as answering even while
    // it is not handling messages.
    EXPECT_TRUE(platform::PeerAnswers("peer"));
    m.Close();
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/peer.sock"));
    EXPECT_FALSE(platform::PeerAnswers("peer"));
}

TEST_F(MessengerTest, MessageArrivesWithCodeBytesAndSender)
{
    platform::MessengerMessage got;
    platform::Messenger m;
    ASSERT_TRUE(m.Listen("peer", [&](const platform::MessengerMessage& msg) {
        got = msg;
        return true;
    }));
    int handled = 0;
    // The 17 bytes are 13 for the quoted path, one NUL and three for xyz. The explicit length
    // keeps the part after the NUL, and the size check below shows that the message is not cut
    // there.
    EXPECT_EQ(SendWhileProcessing(m, 20, std::string("\"/a/b.qrvdat\"\0xyz", 17), &handled),
              platform::SendResult::Delivered);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(got.code, 20u);
    EXPECT_EQ(got.data.size(), 17u);
    EXPECT_EQ(got.uid, getuid());
    EXPECT_EQ(got.pid, getpid());
}

TEST_F(MessengerTest, ReceiverAnswerIsReported)
{
    platform::Messenger m;
    // The handler's return value travels back to the sender: true for code 20 becomes Delivered,
    // false for 21 becomes Rejected.
    ASSERT_TRUE(
        m.Listen("peer", [](const platform::MessengerMessage& msg) { return msg.code == 20; }));
    EXPECT_EQ(SendWhileProcessing(m, 21, "x"), platform::SendResult::Rejected);
    EXPECT_EQ(SendWhileProcessing(m, 20, "x"), platform::SendResult::Delivered);
}

TEST_F(MessengerTest, NobodyListening)
{
    EXPECT_EQ(platform::SendMessage("nobody-here", 20, "x", 1), platform::SendResult::NoPeer);
}

TEST_F(MessengerTest, OneInstancePerNameAndStaleSocketsReplaced)
{
    platform::Messenger first;
    ASSERT_TRUE(first.Listen("peer", nullptr));
    platform::Messenger second;
    std::string error;
    EXPECT_FALSE(second.Listen("peer", nullptr, &error));
    EXPECT_FALSE(error.empty());
    first.Close();

    // A socket file whose listener died.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = m_folder + "/peer.sock";
        std::strcpy(addr.sun_path, path.c_str());
        // bind creates the socket file and fails if the path exists, so first must have been
        // closed by now. Without a call to listen, and with the descriptor closed, the file stays
        // behind with nobody to answer; Listen has to replace it.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }
    EXPECT_TRUE(second.Listen("peer", nullptr));
}

TEST_F(MessengerTest, DefaultFolderIsPrivate)
{
    platform::SetMessengerFolderForTesting("");
    const std::string folder = platform::MessengerFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    // The last character is dropped because lstat follows a symbolic link when the path ends in a
    // slash; without it a link in place of the folder would fail the directory check.
    ASSERT_EQ(lstat(folder.substr(0, folder.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    // The mask keeps the group and other bits: mode 0700 gives 0, while 0750 would give 050.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(MessengerTest, PeerOfAnotherUserIsRefusedUnread)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to switch users";
    // Let another user reach the socket, so that only the peer check stands.
    chmod(m_folder.c_str(), 0755);
    int handled = 0;
    platform::Messenger m;
    ASSERT_TRUE(m.Listen("peer", [&](const platform::MessengerMessage&) {
        ++handled;
        return true;
    }));
    chmod(m.SocketPath().c_str(), 0777);

    // The length 12 counts the eleven visible characters and the closing NUL of the literal.
    const std::vector<std::uint8_t> bytes = platform::EncodeMessage(20, "\"/x.qrvdat\"", 12);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, m.SocketPath().c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, since a process that has given up root may no longer
        // change it. The child leaves by _exit so that it does not run the parent's exit handlers,
        // and each code tells which step failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // The listener may answer and close before our write lands: a write
        // into the closed socket must not kill the child.
        signal(SIGPIPE, SIG_IGN);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        (void)!write(fd, bytes.data(), bytes.size());
        // Starts at a value other than the expected 2, so only a byte really read from the
        // listener can satisfy the check.
        unsigned char answer = 9;
        const ssize_t got = read(fd, &answer, 1);
        _exit(got == 1 && answer == 2 ? 0 : 6);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) m.ProcessPending(20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The handler never ran, yet the peer was counted and answered, so the refusal comes before
    // the message is handed over.
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(m.RefusedPeers(), 1);
}

}  // namespace
