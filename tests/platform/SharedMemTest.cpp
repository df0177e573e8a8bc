/*
 * Tests memory blocks that processes share by opening the same mapping name. The name is first
 * turned into a POSIX object name, which must come out the same in each process and differ between
 * mappings. Open runs a callback that learns whether the block was newly created, so the first
 * holder can fill it and later ones join. The object goes when its last holder closes it, and one
 * left by a dead process is started afresh. Forked children play the other process and report
 * through their exit status.
 */
#include "platform/SharedMem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using platform::SharedBlock;
using platform::SharedMemoryExists;
using platform::SharedMemoryObjectName;

// A mapping name no other test run uses.
std::string UniqueName(const char* what)
{
    static int counter = 0;
    // The process id keeps parallel runs apart, the counter the names within one run. If "join" is
    // the first name made in process 4321, it becomes brantlow-test\join\4321-1$.
    return std::string("brantlow-test\\") + what + "\\" + std::to_string(getpid()) + "-" +
           std::to_string(++counter) + "$";
}

TEST(SharedMemName, DerivedFromTheMappingName)
{
    // A slash becomes %2F, and the percent sign itself is escaped as %25. Without the second rule
    // "a/b" and "a%2Fb" would both give "/a%2Fb" and share one object.
    struct Case {
        const char* mapping;
        const char* object;
    } cases[] = {
        {"C:_Jobs_.northdbdata$", "/C:_Jobs_.northdbdata$"},
        {"/home/ann/jobs/.northdbdata$", "/%2Fhome%2Fann%2Fjobs%2F.northdbdata$"},
        {"a/b", "/a%2Fb"},
        {"a_b", "/a_b"},
        {"a%2Fb", "/a%252Fb"},
    };
    for (const Case& c : cases) EXPECT_EQ(SharedMemoryObjectName(c.mapping), c.object);
    // Folders spelt alike never share an object.
    EXPECT_NE(SharedMemoryObjectName("/x/a_b/.jobdbdata$"),
              SharedMemoryObjectName("/x/a/b/.jobdbdata$"));
}

TEST(SharedMemName, LongNamesAreHashed)
{
    const std::string folder = "/" + std::string(300, 'f') + "/";
    const std::string a = folder + ".northdbdata$";
    const std::string b = folder + ".southdbdata$";
    const std::string na = SharedMemoryObjectName(a);
    const std::string nb = SharedMemoryObjectName(b);
    // Linux allows 255 characters in such a name, and the mapping name alone is over 300.
    EXPECT_LE(na.size(), 201u);
    EXPECT_EQ(na[0], '/');
    EXPECT_EQ(na.find('/', 1), std::string::npos);
    EXPECT_NE(na, nb);
    // Processes find each other by this name, so the same input must always give the same result.
    EXPECT_EQ(na, SharedMemoryObjectName(a));
    EXPECT_NE(na.find(".northdbdata$"), std::string::npos);  // the tail stays readable
    // Names that differ only early on still differ.
    EXPECT_NE(SharedMemoryObjectName("x" + a.substr(1)), na);
}

TEST(SharedMem, CreateJoinAndRemove)
{
    const std::string name = UniqueName("join");
    // Both flags start at the opposite of what is expected, so a callback that never ran fails the
    // test.
    bool createdFirst = false, createdSecond = true;
    auto first = SharedBlock::Open(name, 800, [&](void* data, bool created) {
        createdFirst = created;
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        // A failed ASSERT leaves only this lambda, not the test; the text is then not written and
        // the later comparisons fail too.
        for (int i = 0; i < 800; ++i) ASSERT_EQ(bytes[i], 0);
        std::memcpy(data, "hello", 6);
    });
    ASSERT_TRUE(first);
    EXPECT_TRUE(createdFirst);
    EXPECT_TRUE(SharedMemoryExists(name));

    struct stat st;
    // Opens the object behind the block by its derived name to see the permissions it really has.
    const int fd = shm_open(SharedMemoryObjectName(name).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto second =
        SharedBlock::Open(name, 800, [&](void*, bool created) { createdSecond = created; });
    ASSERT_TRUE(second);
    EXPECT_FALSE(createdSecond);
    EXPECT_STREQ(static_cast<const char*>(second->Data()), "hello");
    std::memcpy(second->Data(), "world", 6);
    EXPECT_STREQ(static_cast<const char*>(first->Data()), "world");

    // The first block still holds the object, so this close must not remove it.
    SharedBlock::Close(std::move(second), [](void*) {});
    EXPECT_TRUE(SharedMemoryExists(name));
    first.reset();  // closing without a callback
    EXPECT_FALSE(SharedMemoryExists(name));
}

TEST(SharedMem, ObjectOpenToOthersIsRefused)
{
    const std::string name = UniqueName("foreign");
    const std::string object = SharedMemoryObjectName(name);
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The mode given to shm_open is cut by the umask, so permissions for others have to be set in
    // a separate step.
    ASSERT_EQ(fchmod(fd, 0666), 0);
    // A new object has size zero; giving it the size asked for leaves the permissions as the
    // reason for the refusal.
    ASSERT_EQ(ftruncate(fd, 800), 0);
    close(fd);
    std::string error;
    auto block = SharedBlock::Open(name, 800, &error);
    EXPECT_FALSE(block);
    EXPECT_FALSE(error.empty());
    shm_unlink(object.c_str());
}

TEST(SharedMem, BlockOfADeadProcessStartsAfresh)
{
    const std::string name = UniqueName("dead");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Letting go of the pointer keeps the destructor from closing the block, as if the process
        // had died holding it.
        auto* block = SharedBlock::Open(name, 800).release();  // never closed
        if (!block) _exit(1);
        std::memset(block->Data(), 0x5A, 800);
        // _exit skips the exit handlers and the buffered output copied from the parent by fork.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(SharedMemoryExists(name));  // left behind ...
    bool created = false;
    auto block = SharedBlock::Open(name, 800, [&](void* data, bool c) {
        created = c;
        // The child left 0x5A in this byte, so zero shows that the old contents were cleared
        // before the callback ran.
        EXPECT_EQ(static_cast<unsigned char*>(data)[10], 0);
    });
    ASSERT_TRUE(block);
    EXPECT_TRUE(created);  // ... but nobody alive holds it
    block.reset();
    EXPECT_FALSE(SharedMemoryExists(name));
}

TEST(SharedMem, ChildJoinsWhileTheParentHoldsIt)
{
    const std::string name = UniqueName("child");
    auto block =
        SharedBlock::Open(name, 64, [](void* data, bool) { static_cast<int*>(data)[0] = 1; });
    ASSERT_TRUE(block);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool joined = false;
        auto mine = SharedBlock::Open(name, 64, [&](void* data, bool created) {
            joined = !created;
            static_cast<int*>(data)[0] += 1;
        });
        if (!mine) _exit(2);
        // The callback still has the data at hand while closing; the parent reads this 7 later
        // from its own block.
        SharedBlock::Close(std::move(mine), [](void* data) { static_cast<int*>(data)[1] = 7; });
        // The exit status tells the cases apart: 0 joined, 1 created a new block, 2 could not open
        // it.
        _exit(joined ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's 1 plus the child's 1.
    EXPECT_EQ(static_cast<int*>(block->Data())[0], 2);
    EXPECT_EQ(static_cast<int*>(block->Data())[1], 7);
    EXPECT_TRUE(SharedMemoryExists(name));
    block.reset();
    EXPECT_FALSE(SharedMemoryExists(name));
}

}  // namespace
