// A stream that takes a whole buffer of bytes as its contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace {

using platform::Storage;
using platform::StorageError;

// Checks that assigning a whole byte vector to a stream replaces its contents, survives a commit
// and reopening, and leaves the vector with the caller when the stream's element is gone. Each
// test starts from a newly created storage file in the temporary directory, with the process id in
// its name so that parallel runs do not collide. Streams are created through the root in m_root,
// and ReadAll fetches their contents for comparison.
class StreamAssignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("brantlow-assign-" + std::to_string(getpid()) + ".qrvdat"))
                     .string();
        auto root = Storage::CreateFile(m_path);
        ASSERT_TRUE(root);
        m_root = root.handle;
    }
    void TearDown() override
    {
        // The root handle goes before its file is removed. The commit test has already reset it,
        // and a second reset does nothing.
        m_root.reset();
        std::filesystem::remove(m_path);
    }
    std::string m_path;
    std::shared_ptr<Storage> m_root;
};

// Moves the stream's position, so a check of Tell has to come before it. The buffer is cut to the
// count Read returns, so a short read shows up as a shorter vector.
std::vector<std::uint8_t> ReadAll(platform::Stream& s)
{
    std::vector<std::uint8_t> bytes(s.Size());
    s.Seek(0);
    bytes.resize(s.Read(bytes.data(), bytes.size()));
    return bytes;
}

TEST_F(StreamAssignTest, ReplacesTheBytesAndKeepsThemThroughACommit)
{
    auto s = m_root->CreateStream("model1");
    ASSERT_TRUE(s);
    // Leaves the position at 20, beyond the five bytes assigned below, which is what the Tell
    // check depends on.
    ASSERT_EQ(s->Write("old contents, longer", 20), StorageError::None);
    const auto before = s->Revision();
    std::vector<std::uint8_t> bytes = {1, 2, 3, 0, 255};
    ASSERT_EQ(s->Assign(std::move(bytes)), StorageError::None);
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(s->Revision(), before);
    EXPECT_EQ(s->Tell(), 20u);  // the position is left alone
    EXPECT_EQ(ReadAll(*s), (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));

    // Another handle sees them, and so does the file once committed.
    auto other = m_root->OpenStream("model1");
    ASSERT_TRUE(other);
    EXPECT_EQ(ReadAll(*other), (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));
    ASSERT_EQ(m_root->Commit(), StorageError::None);
    // Both streams and the root are let go before reopening, so the bytes compared below come from
    // the committed file.
    s.handle.reset();
    other.handle.reset();
    m_root.reset();
    auto reopened = Storage::OpenFile(m_path);
    ASSERT_TRUE(reopened);
    auto again = reopened->OpenStream("model1");
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadAll(*again), (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));
}

TEST_F(StreamAssignTest, EmptyBytesEmptyTheStream)
{
    auto s = m_root->CreateStream("model1");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Write("abc", 3), StorageError::None);
    ASSERT_EQ(s->Assign({}), StorageError::None);
    EXPECT_EQ(s->Size(), 0u);
}

TEST_F(StreamAssignTest, ADeadHandleChangesNothing)
{
    auto s = m_root->CreateStream("model1");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Write("abc", 3), StorageError::None);
    ASSERT_EQ(m_root->DestroyElement("model1"), StorageError::None);
    std::vector<std::uint8_t> bytes = {9, 9};
    EXPECT_EQ(s->Assign(std::move(bytes)), StorageError::Reverted);
    // The vector is handed over only on success, so after a failed Assign the caller can still use
    // the bytes.
    EXPECT_EQ(bytes.size(), 2u);  // still the caller's
}

}  // namespace
