// A drain's own stream: every version read with its defaults, the newest
// written byte for byte, damage kept, names that can never reach another
// stream of the job, and deleting with its questions.
#include <gtest/gtest.h>

#include "drains/Drain.h"
#include "drains/DrainTemplate.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "tests/support/DocTestSupport.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using draintest::Data;
using Bytes = std::vector<std::uint8_t>;

// Reading the fixture and writing it back shows a field lost or misplaced on either side as a byte
// difference. The named values catch what that comparison cannot: a reader and a writer that agree
// with each other but put a value in the wrong member.
TEST(DrainStream, NewestVersionRoundTripsByteForByte)
{
    const Bytes fixture = Data("drain_v11.bin");
    CDrain d;
    ASSERT_EQ(d.ReadBytes(fixture), CDrain::ReadResult::Complete);
    EXPECT_EQ(d.WriteBytes(), fixture);
    EXPECT_EQ(d.m_Name, "Main Drain");
    EXPECT_EQ(d.m_CutFillRatio, 110.0);
    EXPECT_EQ(d.m_LeftVariable, 1);
    EXPECT_EQ(d.m_RightVariable, 0);
    EXPECT_EQ(d.m_LeftUpBatterMin, 5.0);
    EXPECT_EQ(d.m_RightBatterWidthMax, 4.0);
    EXPECT_EQ(d.m_SectionLineId, "SL-7");
    EXPECT_EQ(d.m_StartChainage, 1000.0);
    EXPECT_EQ(d.m_IncludeInAllWay, 0);
    // What is not stored starts empty; one cleared flag per node.
    EXPECT_TRUE(d.m_StationAngles.empty());
    EXPECT_TRUE(d.m_SurfaceDesignHeights.empty());
    EXPECT_EQ(d.m_NodeSelected, std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ(d.m_PickedNode, -1);

    // A drain of its own values, with a text beyond 255 bytes and a table
    // of 25 rows, comes back the same.
    CDrain made;
    made.m_Name = std::string(300, 'n');
    // The three table lists run in parallel, one entry per row, so each pass must add to all of
    // them.
    for (int i = 0; i < 25; ++i) {
        made.m_LeftTableOffsets.push_back(i);
        made.m_LeftTableHeights.push_back(-0.1 * i);
        made.m_LeftTableCodes.push_back("c" + std::to_string(i));
    }
    made.m_NodeX = {1, 2};
    made.m_NodeY = {3, 4};
    // Reserved values go through the round trip as well, so reading and saving a drain does not
    // drop them.
    made.m_Reserved2 = {5, 6, 7};
    const Bytes bytes = made.WriteBytes();
    CDrain back;
    ASSERT_EQ(back.ReadBytes(bytes), CDrain::ReadResult::Complete);
    EXPECT_EQ(back.WriteBytes(), bytes);
    EXPECT_EQ(back.m_LeftTableCodes.size(), 25u);
    drains::DrainTemplate t;
    back.GetTemplate(t);
    // The stream keeps all 25 rows, but the template takes only the first 20. Its last row is
    // therefore index 19, with the code "c19"; rows 20 to 24 stay in the drain alone.
    EXPECT_EQ(t.m_LeftRowCount, 20);
    EXPECT_EQ(t.m_LeftCodes[19], "c19");
}

// Holds only what differs between the fixtures. Values that all of them share are written straight
// into the test body, so a new fixture must carry the same drain or those checks fail.
struct OlderCase {
    const char* file;
    int rightBatterType;
    int leftIntersect, rightIntersect;
    bool leftBank;
    double minGrade;
    bool table;
    double startChainage;
    const char* sectionLineId;
    int includeInAllWay;
};

class OlderDrainStreams : public ::testing::TestWithParam<OlderCase> {};

TEST_P(OlderDrainStreams, ReadWithTheDefaultsOfWhatTheyLack)
{
    const OlderCase& c = GetParam();
    CDrain d;
    // Set beforehand to show whether the read touches the member. Versions 1 and 5 have no section
    // line id and must leave "before" standing, while version 10 must replace it with "SL-7".
    d.m_SectionLineId = "before";
    // An older stream that ends before the later fields is complete, not damaged; only the
    // defaults tell it from a newer one.
    ASSERT_EQ(d.ReadBytes(Data(c.file)), CDrain::ReadResult::Complete) << c.file;
    // Fields of version 1.
    EXPECT_EQ(d.m_Name, "Main Drain");
    EXPECT_EQ(d.m_NodeX, (std::vector<double>{100, 150, 150}));
    EXPECT_EQ(d.m_GradeHeights, (std::vector<double>{50.25, 49.5}));
    EXPECT_EQ(d.m_DrainWidth, 6.0);
    EXPECT_EQ(d.m_DrainType, 0);
    EXPECT_EQ(d.m_RightEnabled, 0);
    EXPECT_EQ(d.m_CorridorWidth, 30.0);
    EXPECT_EQ(d.m_ShowTriangles, 0);
    EXPECT_EQ(d.m_Reserved2, (std::vector<double>{2.5, 3.5}));
    EXPECT_EQ(d.m_Reserved3, (std::vector<double>{4.5}));
    EXPECT_EQ(d.m_RightBatterWidth, 3.0);
    EXPECT_EQ(d.m_Locked, 1);
    // Later fields, or their defaults.
    EXPECT_EQ(d.m_RightBatterType, c.rightBatterType);
    EXPECT_EQ(d.m_LeftIntersectSurface, c.leftIntersect);
    EXPECT_EQ(d.m_RightIntersectSurface, c.rightIntersect);
    EXPECT_EQ(d.m_LeftBank != 0, c.leftBank);
    EXPECT_EQ(d.m_MinGrade, c.minGrade);
    EXPECT_EQ(d.m_LeftTableEnabled != 0, c.table);
    // The code list has to agree with the table flag: three rows where a table is stored, none
    // where it is not.
    EXPECT_EQ(d.m_LeftTableCodes.size(), c.table ? 3u : 0u);
    EXPECT_EQ(d.m_StartChainage, c.startChainage);
    EXPECT_EQ(d.m_SectionLineId, c.sectionLineId);
    EXPECT_EQ(d.m_IncludeInAllWay, c.includeInAllWay);
    // Before version 11: ratio 120, no variable batters, every limit its setting.
    EXPECT_EQ(d.m_CutFillRatio, 120.0);
    EXPECT_EQ(d.m_LeftVariable, 0);
    EXPECT_EQ(d.m_RightVariable, 0);
    EXPECT_EQ(d.m_LeftUpBatterMin, 25.0);
    EXPECT_EQ(d.m_LeftUpBatterMax, 25.0);
    EXPECT_EQ(d.m_LeftDownBatterMax, 33.0);
    EXPECT_EQ(d.m_RightUpBatterMin, 20.0);
    EXPECT_EQ(d.m_RightDownBatterMin, 15.0);
    EXPECT_EQ(d.m_LeftBatterWidthMin, 4.0);
    // The limit is derived from the setting: the right batter width was read as 3.0, so its
    // maximum is 3.0 too. The version 11 fixture has 4.0 of its own here, so a stored limit and a
    // derived one can be told apart.
    EXPECT_EQ(d.m_RightBatterWidthMax, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OlderDrainStreams,
    ::testing::Values(
        // Version 1 has no right batter type (the left one), both sides
        // meet the design surface, no banks, default constraints.
        OlderCase{"drain_v1.bin", 1, 1, 1, false, -0.03, false, 0.0, "before", 1},
        OlderCase{"drain_v5.bin", 2, 0, 1, true, -0.03, false, 0.0, "before", 1},
        OlderCase{"drain_v10.bin", 2, 0, 1, true, -0.05, true, 1000.0, "SL-7", 0}),
    [](const auto& info) {
        // GoogleTest allows no dot in a test name, so the extension is cut off: "drain_v1.bin"
        // gives "drain_v1".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(DrainStream, Version1HasTheConstraintsOfANewDrain)
{
    CDrain d;
    ASSERT_EQ(d.ReadBytes(Data("drain_v1.bin")), CDrain::ReadResult::Complete);
    const CDrain::Constraints c = d.GetConstraints();
    // The expected values come from a default-constructed object instead of literals, so the test
    // follows the defaults if they are changed.
    const CDrain::Constraints fresh;
    EXPECT_EQ(c.designDist, fresh.designDist);
    EXPECT_EQ(c.useMinDepth, fresh.useMinDepth);
    EXPECT_EQ(c.maxDepth, fresh.maxDepth);
    EXPECT_EQ(c.maxGrade, fresh.maxGrade);
    EXPECT_EQ(c.smooth, fresh.smooth);
}

TEST(DrainStream, DamageIsToldAndWhatWasReadStays)
{
    CDrain d;
    EXPECT_EQ(d.ReadBytes(Data("drain_short.bin")), CDrain::ReadResult::Damaged);
    EXPECT_EQ(d.m_Name, "Main Drain");
    EXPECT_EQ(d.m_NodeX.size(), 3u);
    EXPECT_EQ(d.m_LeftTableOffsets, (std::vector<double>{0, 2, 6}));
    // The selection flags are not stored, yet they must match the nodes even when the read breaks
    // off: three nodes were read, so there are three flags.
    EXPECT_EQ(d.m_NodeSelected.size(), 3u);

    // A count beyond the bytes, a version below 1 and a newer version.
    Bytes huge = {11, 0, 0, 0, 1, 'x', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    CDrain a;
    EXPECT_EQ(a.ReadBytes(huge), CDrain::ReadResult::Damaged);
    // The node list must still be empty: a count that the remaining bytes cannot hold is refused
    // before it sizes anything that stays in the drain.
    EXPECT_TRUE(a.m_NodeX.empty());
    Bytes zero = Data("drain_v11.bin");
    zero[0] = 0;
    EXPECT_EQ(CDrain().ReadBytes(zero), CDrain::ReadResult::Damaged);
    Bytes newer = Data("drain_v11.bin");
    newer[0] = 12;
    CDrain n;
    EXPECT_EQ(n.ReadBytes(newer), CDrain::ReadResult::Damaged);
    // A version 12 stream is still read as far as version 11 knows it, so the ratio of 110
    // arrives, but the result is Damaged because the rest is unknown to this reader.
    EXPECT_EQ(n.m_CutFillRatio, 110.0);
}

// ReadBytes sees only the bytes and has no stream name to fall back on, so an empty name becomes
// "drain". LoadFromStorage does know the stream and uses its name instead.
TEST(DrainStream, UnnamedDrainIsNamedDrain)
{
    CDrain made;
    made.m_NodeX = {0, 1};
    made.m_NodeY = {0, 0};
    CDrain back;
    ASSERT_EQ(back.ReadBytes(made.WriteBytes()), CDrain::ReadResult::Complete);
    EXPECT_EQ(back.m_Name, "drain");
}

// Gives each test a job file that already holds a stream which is not a drain's, "database" with
// the bytes 1, 2, 3, so a test can check that it survives.
class DrainStorageTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        // This override hides the base's SetUp, so the base has to be called or its part of the
        // preparation is left out.
        DocTest::SetUp();
        auto job = platform::Storage::CreateFile(m_job);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // dereference m_storage without checking it.
        ASSERT_TRUE(job);
        m_storage = job.handle;
        jobtest::PutStream(*m_storage, "database", {1, 2, 3});
    }
    std::shared_ptr<platform::Storage> m_storage;
};

TEST_F(DrainStorageTest, SavesAndLoadsUnderItsName)
{
    CDrain d;
    ASSERT_EQ(d.ReadBytes(Data("drain_v11.bin")), CDrain::ReadResult::Complete);
    ASSERT_TRUE(d.SaveToStorage(*m_storage, "Main Drain"));
    EXPECT_EQ(jobtest::StreamBytes(*m_storage, "Main Drain"), Data("drain_v11.bin"));
    CDrain back;
    // Starts as true so that the check below proves the load cleared it; a load that left the flag
    // alone would fail.
    bool damaged = true;
    ASSERT_TRUE(back.LoadFromStorage(*m_storage, "Main Drain", &damaged));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(back.WriteBytes(), Data("drain_v11.bin"));
    EXPECT_FALSE(CDrain().LoadFromStorage(*m_storage, "absent"));
}

TEST_F(DrainStorageTest, NeverWritesReadsOrDeletesTheJobsOwnStreams)
{
    CDrain d;
    d.m_Name = "database";
    EXPECT_FALSE(d.SaveToStorage(*m_storage, "database"));
    // The job here holds no stream called "DRAINS", nor the two names that follow, so these
    // refusals rest on the name itself and not on finding a stream in the way.
    EXPECT_FALSE(d.SaveToStorage(*m_storage, "DRAINS"));
    EXPECT_FALSE(d.SaveToStorage(*m_storage, "a/b"));
    EXPECT_FALSE(d.SaveToStorage(*m_storage, std::string(32, 'a')));
    EXPECT_FALSE(CDrain().LoadFromStorage(*m_storage, "database"));
    // The result is true although nothing is removed, so true does not prove that a stream was
    // deleted. The drain is called "database", and the bytes compared next show that stream
    // unchanged.
    EXPECT_TRUE(d.DeleteFromStorage(*m_storage, false));
    EXPECT_EQ(jobtest::StreamBytes(*m_storage, "database"), (Bytes{1, 2, 3}));
}

TEST_F(DrainStorageTest, DamagedStreamIsKeptUntilTheUserAgrees)
{
    const Bytes shortBytes = Data("drain_short.bin");
    jobtest::PutStream(*m_storage, "Main Drain", shortBytes);
    CDrain d;
    bool damaged = false;
    ASSERT_TRUE(d.LoadFromStorage(*m_storage, "Main Drain", &damaged));
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(d.IsDamaged());
    d.m_CorridorWidth = 12;
    // Saving a damaged drain returns true but leaves the stored bytes as they were, so the new
    // width of 12 exists only in memory. AllowReplaceStored must come before a save that is meant
    // to replace them.
    EXPECT_TRUE(d.SaveToStorage(*m_storage, "Main Drain"));
    EXPECT_EQ(jobtest::StreamBytes(*m_storage, "Main Drain"), shortBytes);
    d.AllowReplaceStored();
    EXPECT_TRUE(d.SaveToStorage(*m_storage, "Main Drain"));
    CDrain back;
    ASSERT_TRUE(back.LoadFromStorage(*m_storage, "Main Drain", &damaged));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(back.m_CorridorWidth, 12);
}

TEST_F(DrainStorageTest, RecordOfAnotherNameIsDamageAndTakesTheStreamsName)
{
    jobtest::PutStream(*m_storage, "other", Data("drain_v11.bin"));
    CDrain d;
    bool damaged = false;
    ASSERT_TRUE(d.LoadFromStorage(*m_storage, "other", &damaged));
    EXPECT_TRUE(damaged);
    // DeleteFromStorage is given no name and goes by m_Name, so the drain has to carry the name of
    // the stream it came from; with "Main Drain" it would aim at a different one.
    EXPECT_EQ(d.m_Name, "other");
    // A stream whose record has no name is that drain's.
    CDrain unnamed;
    unnamed.m_NodeX = {0, 1};
    unnamed.m_NodeY = {0, 1};
    jobtest::PutStream(*m_storage, "plain", unnamed.WriteBytes());
    // The drain and the flag still hold the damage of the load before, so this also shows that
    // each load judges its own stream afresh.
    ASSERT_TRUE(d.LoadFromStorage(*m_storage, "plain", &damaged));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(d.m_Name, "plain");
    // The same name in other letters is the same stream.
    jobtest::PutStream(*m_storage, "MAIN drain", Data("drain_v11.bin"));
    ASSERT_TRUE(d.LoadFromStorage(*m_storage, "MAIN drain", &damaged));
    EXPECT_FALSE(damaged);
    // The record's spelling wins over the stream's when they differ only in case.
    EXPECT_EQ(d.m_Name, "Main Drain");
}

// The answers may outnumber the questions expected. The texts asked are compared as a whole list,
// so one question too many fails just as a missing one does.
struct DeleteCase {
    const char* name;
    bool locked;
    std::vector<platform::Answer> answers;
    bool deleted;
    std::vector<std::string> asked;
};

// The storage fixture already derives from GoogleTest's Test class, so the parameter comes in
// through WithParamInterface; TestWithParam would bring in a second Test base.
class DrainDeleteTest : public DrainStorageTest,
                        public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DrainDeleteTest, AsksOnceAndRemovesOnlyItsOwnStream)
{
    const DeleteCase& c = GetParam();
    CDrain d;
    d.m_Name = "ditch";
    d.m_Locked = c.locked;
    // One station is put into every station list so that their clearing can be seen. Only
    // "unlocked_yes" empties them: "locked_yes" removes the stream but leaves the stations in
    // memory.
    d.m_CentreX = {1};
    d.m_CentreY = {1};
    d.m_LeftX = d.m_LeftY = d.m_RightX = d.m_RightY = d.m_StationAngles = {1};
    ASSERT_TRUE(d.SaveToStorage(*m_storage, "ditch"));
    CDrain other;
    // The name begins with "ditch", so a delete that matched by prefix would take this stream as
    // well.
    ASSERT_TRUE(other.SaveToStorage(*m_storage, "ditch2"));
    // The answers must be queued before the delete, which asks its question during the call.
    for (platform::Answer a : c.answers) m_prompt->Script(a);
    EXPECT_EQ(d.DeleteFromStorage(*m_storage, true), c.deleted);
    EXPECT_EQ(m_prompt->Texts(), c.asked);
    EXPECT_EQ(m_storage->HasElement("ditch"), !c.deleted);
    EXPECT_TRUE(m_storage->HasElement("ditch2"));
    EXPECT_TRUE(m_storage->HasElement("database"));
    // A locked drain keeps its stations; an unlocked one's go.
    EXPECT_EQ(d.m_CentreX.empty(), c.deleted && !c.locked);
}

// Both texts are compared character for character, including the space before the question mark,
// so a change of wording in the drain must be made here too.
const char* const kAskLocked = "Are you sure you wish to Delete the Locked Drain ?";
const char* const kAsk = "Are you sure you wish to Delete the Drain ?";

INSTANTIATE_TEST_SUITE_P(
    Answers, DrainDeleteTest,
    ::testing::Values(
        DeleteCase{"unlocked_yes", false, {platform::Answer::Yes}, true, {kAsk}},
        DeleteCase{"unlocked_no", false, {platform::Answer::No}, false, {kAsk}},
        DeleteCase{"locked_yes", true, {platform::Answer::Yes}, true, {kAskLocked}},
        // No to the locked question keeps the drain: nothing further is asked.
        DeleteCase{
            "locked_no", true, {platform::Answer::No, platform::Answer::Yes}, false, {kAskLocked}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
