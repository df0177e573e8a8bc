// Names an object's stream may be written under.

#include <gtest/gtest.h>

#include <filesystem>

#include "document/ObjectStreams.h"
#include "platform/Storage.h"

using document::IsJobStreamName;
using document::IsObjectStreamName;
using document::ObjectStreamNames;

namespace {

TEST(ObjectStreamNames, JobStreamsAndNamesTheStorageRefusesAreNeverAnObjectsStream)
{
    // Names are judged without regard to case. Digits after "gradinggrid" still make a job name,
    // so "gradinggrid12" is refused, while "gradinggridx" and "database2" stay free for objects. A
    // name of 31 characters passes and one of 40 does not.
    const struct {
        std::string name;
        bool usable;
    } cases[] = {
        {"database", false},
        {"DATABASE", false},
        {"strings", false},
        {"attributes", false},
        {"Images", false},
        {"images", false},
        {"surface", false},
        {"gradinggrid", false},
        {"gradinggrid12", false},
        {"SurfaceParametersList", false},
        {"DrainTemplates", false},
        {".", false},
        {"..", false},
        {"", false},
        {"a/b", false},
        {"a:b", false},
        {"a!b", false},
        {"a\\b", false},
        {std::string(40, 'x'), false},
        {std::string(31, 'x'), true},
        {"Stop 1", true},
        {"gradinggridx", true},
        {"database2", true},
        {"Überfläche", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsObjectStreamName(c.name), c.usable) << '"' << c.name << '"';
    // Letter case does not matter here either, and one letter after the digits is enough to make
    // the name an ordinary one.
    EXPECT_TRUE(IsJobStreamName("MODEL3"));
    EXPECT_FALSE(IsJobStreamName("model3a"));
}

TEST(ObjectStreamNames, AListMayReplaceItsOwnStreamsOnlyAndEachNameOnce)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/brantlow-names-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        // The inner scope closes the storage before its directory is removed.
        auto root = platform::Storage::CreateFile(dir + "/job.qrvdat");
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->CreateStream("Stop A"));
        ASSERT_TRUE(root->CreateStream("Outlet B"));
        // The list's own stream is given as "stop a" though the storage holds "Stop A", so
        // ownership must be matched without case.
        ObjectStreamNames names(*root, {"stop a"});
        EXPECT_TRUE(names.MayWrite("Stop A"));
        EXPECT_FALSE(names.MayWrite("Outlet B")) << "another list's stream";
        EXPECT_FALSE(names.MayWrite("outlet b"));
        EXPECT_TRUE(names.MayWrite("Stop C")) << "a name nobody has";
        EXPECT_TRUE(names.Claim("Stop C"));
        EXPECT_FALSE(names.Claim("STOP C")) << "two objects of one list under one name";
        EXPECT_EQ(names.ClaimFresh("stop_"), "stop_1");
        EXPECT_EQ(names.ClaimFresh("stop_"), "stop_2");
        // With a prefix of 30 characters the name is not built from the prefix at all but falls
        // back to "object" and a number.
        EXPECT_EQ(names.ClaimFresh(std::string(30, 's')), "object1");
    }
    std::filesystem::remove_all(dir);
}

TEST(ObjectStreamNames, AStoredNameMustBeItsStreamsName)
{
    EXPECT_TRUE(document::StoredNameMatchesStream("Stop A", "stop a"));
    EXPECT_FALSE(document::StoredNameMatchesStream("database", "Stop A"));
    EXPECT_FALSE(document::StoredNameMatchesStream("", "Stop A"));
}

}  // namespace
