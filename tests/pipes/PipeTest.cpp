// The pipe record: its stream against fixtures written from the layout
// (tests/data/pipes/make_pipe_streams.py), round trips, damage, constraints
// and the point at a chainage.
#include <gtest/gtest.h>

#include <cmath>

#include "pipes/Pipe.h"
#include "tests/support/TestNames.h"
#include "tests/pipes/PipeTestSupport.h"

namespace pipe_test {

namespace {

using pipes::CPipe;
using pipes::kNoValue;
using Bytes = std::vector<std::uint8_t>;

using pipetest::Data;
using pipetest::Line;

TEST(PipeStream, VersionOneReadsItsFieldsAndTheDefaultsOfTheRest)
{
    CPipe p;
    ASSERT_EQ(p.ReadBytes(Data("pipe_v1.bin")), CPipe::ReadResult::Complete);
    EXPECT_EQ(p.name, "lat1");
    EXPECT_EQ(p.alignmentY, (std::vector<double>{200.0, 250.0}));
    EXPECT_EQ(p.naturalHeights, (std::vector<double>{101.5, 100.25}));
    EXPECT_EQ(p.designChainages, (std::vector<double>{0.0, 50.0}));
    EXPECT_EQ(p.profileType, 1);
    EXPECT_EQ(p.nodeSpacing, 20.0);
    EXPECT_TRUE(p.minHeightOn);
    // GetOutletDepth returns the minimum height, not a depth. The exact comparison holds because
    // 98.7 stays a double throughout; a trip through a float would change it.
    EXPECT_EQ(p.GetOutletDepth(), 98.7);
    EXPECT_FALSE(p.maxGradeOn);
    EXPECT_EQ(p.kind, CPipe::kLateral);
    // What version 1 lacks.
    EXPECT_FALSE(p.IsLocked());
    EXPECT_TRUE(p.IsSolved());
    EXPECT_EQ(p.GetCatchWidth(), 10.0);
    EXPECT_EQ(p.catchmentOpacity, 0.5f);
    EXPECT_EQ(p.catchmentColour, 0u);
    EXPECT_EQ(p.coefficient, 0.015);
    EXPECT_EQ(p.GetExtraArea(), 0.0);
    EXPECT_EQ(p.diameter, 0.0);
    EXPECT_TRUE(p.flowRunLengths.empty());
    // Node flags are not in the stream: reading sizes them to the alignment, here two vertices and
    // so two zeros.
    EXPECT_EQ(p.nodeFlags, (std::vector<std::uint8_t>{0, 0}));
}

// The older versions the fixture script writes: the fields each has, and
// the Part's values for what it lacks.
struct OlderPipe {
    const char* file;
    // Picks the expected values and must match the file, since it also ends the stored name, as in
    // sub3.
    int version;
};

class PipeOlderVersion : public ::testing::TestWithParam<OlderPipe> {};

// Each expected value turns on the version that introduced its field. Version 6 passes the tests
// for 4, 5 and 6, so it has colour, coefficient and runs, yet it is unlocked, has no offset and
// counts as solved. Version 9 reads those three as well, while catch width and extra area still
// get their defaults, 10 and 0.
TEST_P(PipeOlderVersion, ReadsItsFieldsAndTheDefaultsOfTheRest)
{
    const OlderPipe c = GetParam();
    CPipe p;
    ASSERT_EQ(p.ReadBytes(Data(c.file)), CPipe::ReadResult::Complete);
    EXPECT_EQ(p.name, "sub" + std::to_string(c.version));
    EXPECT_EQ(p.alignmentX, (std::vector<double>{10, 40, 40}));
    EXPECT_EQ(p.alignmentY, (std::vector<double>{5, 5, 45}));
    EXPECT_EQ(p.designChainages, (std::vector<double>{0, 50}));
    EXPECT_EQ(p.kind, CPipe::kLateral);
    EXPECT_EQ(p.GetOutletDepth(), 98.7);
    // Version 3 on: the calculator's results and the description.
    EXPECT_EQ(p.diameter, 100.0);
    EXPECT_EQ(p.description, "plastic");
    EXPECT_EQ(p.velocity, 0.6);
    // Catchment colour and opacity from 4, the coefficient from 5, runs from 6.
    EXPECT_EQ(p.catchmentColour, c.version >= 4 ? 0x00336699u : 0u);
    EXPECT_EQ(p.catchmentOpacity, c.version >= 4 ? 0.25f : 0.5f);
    EXPECT_EQ(p.coefficient, c.version >= 5 ? 0.017 : 0.015);
    EXPECT_EQ(p.sizeRunLengths, c.version >= 6 ? std::vector<double>{50} : std::vector<double>{});
    EXPECT_EQ(p.flowRunColours.size(), c.version >= 6 ? 2u : 0u);
    // Locked from 7, offset from 8, solved from 9 (true before), catch width
    // from 10, extra area from 11.
    EXPECT_EQ(p.IsLocked(), c.version >= 7);
    EXPECT_EQ(p.offsetOn, c.version >= 8);
    EXPECT_EQ(p.offset, c.version >= 8 ? 0.15 : 0.0);
    // The version 9 fixture stores false, the opposite of the default, so false shows that the
    // flag was read.
    EXPECT_EQ(p.IsSolved(), c.version < 9);
    EXPECT_EQ(p.GetCatchWidth(), 10.0);
    EXPECT_EQ(p.GetExtraArea(), 0.0);
    // Written back as version 11, it reads the same.
    const Bytes written = p.WriteBytes();
    EXPECT_EQ(written[0], 11);
    CPipe q;
    ASSERT_EQ(q.ReadBytes(written), CPipe::ReadResult::Complete);
    // Equal bytes also cover the stored fields that have no check of their own above.
    EXPECT_EQ(q.WriteBytes(), written);
}

INSTANTIATE_TEST_SUITE_P(Pipe, PipeOlderVersion,
                         ::testing::Values(OlderPipe{"pipe_v3.bin", 3}, OlderPipe{"pipe_v6.bin", 6},
                                           OlderPipe{"pipe_v9.bin", 9}),
                         [](const auto& info) { return "v" + std::to_string(info.param.version); });

TEST(PipeStream, VersionElevenWritesBackByteForByte)
{
    const Bytes stored = Data("pipe_v11.bin");
    CPipe p;
    ASSERT_EQ(p.ReadBytes(stored), CPipe::ReadResult::Complete);
    EXPECT_EQ(p.description, "plastic");
    EXPECT_EQ(p.catchmentColour, 0x00336699u);
    EXPECT_EQ(p.catchmentOpacity, 0.25f);
    EXPECT_EQ(p.sizeRunColours, (std::vector<std::uint32_t>{0x00FF0000}));
    EXPECT_TRUE(p.IsLocked());
    EXPECT_TRUE(p.offsetOn);
    EXPECT_FALSE(p.IsSolved());
    EXPECT_EQ(p.GetCatchWidth(), 12.5);
    EXPECT_EQ(p.GetExtraArea(), 340.0);
    // The stored bytes come from the script, not from WriteBytes, so this catches a reader and a
    // writer that agree with each other but not with the layout.
    EXPECT_EQ(p.WriteBytes(), stored);
}

// Every stored field comes back; what is not stored comes back as a new pipe has it.
TEST(PipeStream, WriteThenReadKeepsEveryStoredField)
{
    CPipe p = Line({1, 2, 3}, {4, 5, 6});
    p.name = "Main Ø";
    p.description = "clay";
    p.sampleX = {1, 1.5};
    p.sampleY = {4, 4.5};
    p.naturalChainages = {0, 1};
    // kNoValue must pass through the stream like any other height. The vectors can be compared
    // with == below because it is an ordinary number; a NaN would not equal itself.
    p.naturalHeights = {10, kNoValue};
    p.designChainages = {0, 2};
    p.designHeights = {9, 8.5};
    p.flowRunLengths = {1.25};
    p.flowRunDiameters = {75};
    p.flowRunColours = {255};
    p.sizeRunLengths = {2.5};
    p.sizeRunDiameters = {100};
    p.sizeRunColours = {65280};
    p.kind = CPipe::kMain;
    p.diameter = 150;
    p.fullFlow = 0.02;
    p.velocity = 0.9;
    p.coefficient = 0.013;
    p.catchWidth = 7;
    p.extraArea = 12;
    p.SetCatchmentColour(0x123456, 0.75f);
    CPipe::Constraints c;
    c.locked = true;
    c.profileType = 1;
    c.nodeSpacing = 5;
    c.minDepth = 0.6;
    c.idealDepth = 0.9;
    c.maxDepthOn = true;
    c.maxDepth = 1.6;
    c.minGrade = 0.08;
    c.maxGradeOn = false;
    c.maxGrade = 4;
    c.minHeightOn = true;
    c.minHeight = 97.5;
    c.smoothOn = true;
    c.smooth = 30;
    c.offsetOn = true;
    c.offset = 0.2;
    p.SetConstraints(c);
    // WriteBytes leaves out the fields from here to the corridor. They get values unlike a new
    // pipe's, so that one slipping into the stream would show in q.
    p.sectionLineId = "SL7";
    p.selected = true;
    p.draggedNode = 1;
    p.nodeFlags = {1, 0, 1};
    p.corridorX = {1, 2};
    p.corridorY = {1, 2};

    const Bytes written = p.WriteBytes();
    CPipe q;
    ASSERT_EQ(q.ReadBytes(written), CPipe::ReadResult::Complete);
    EXPECT_EQ(q.WriteBytes(), written);
    EXPECT_EQ(q.name, "Main Ø");
    EXPECT_EQ(q.alignmentX, p.alignmentX);
    EXPECT_EQ(q.naturalHeights, p.naturalHeights);
    EXPECT_EQ(q.designHeights, p.designHeights);
    EXPECT_EQ(q.sizeRunColours, p.sizeRunColours);
    const CPipe::Constraints back = q.GetConstraints();
    EXPECT_EQ(back.nodeSpacing, 5.0);
    EXPECT_TRUE(back.locked);
    EXPECT_EQ(back.profileType, 1);
    EXPECT_EQ(back.minHeight, 97.5);
    EXPECT_TRUE(back.smoothOn);
    EXPECT_EQ(back.offset, 0.2);
    EXPECT_EQ(q.catchmentOpacity, 0.75f);
    EXPECT_TRUE(q.sectionLineId.empty());
    EXPECT_FALSE(q.IsSelected());
    EXPECT_EQ(q.draggedNode, -1);
    EXPECT_EQ(q.nodeFlags, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_TRUE(q.corridorX.empty());
}

TEST(PipeStream, DamageAndShortPipes)
{
    // Cut inside the design chainages: what came before is read, the rest
    // keeps a new pipe's values.
    CPipe p;
    EXPECT_EQ(p.ReadBytes(Data("pipe_short.bin")), CPipe::ReadResult::Damaged);
    EXPECT_EQ(p.name, "lat1");
    EXPECT_EQ(p.alignmentX.size(), 3u);
    // A new pipe is a submain, so kLateral means that the kind stands before the design chainages
    // in the stream and was read.
    EXPECT_EQ(p.kind, CPipe::kLateral);
    // The array that was cut stays empty rather than half filled.
    EXPECT_TRUE(p.designChainages.empty());
    EXPECT_TRUE(p.description.empty());
    EXPECT_EQ(p.GetCatchWidth(), 10.0);
    EXPECT_TRUE(p.IsUsable());

    // An empty name reads as "pipe"; one vertex is no pipe.
    CPipe one = Line({5}, {5});
    one.name = "";
    CPipe back;
    // One vertex is still a complete read; only IsUsable turns the pipe down, so a caller needs
    // both answers.
    EXPECT_EQ(back.ReadBytes(one.WriteBytes()), CPipe::ReadResult::Complete);
    EXPECT_EQ(back.name, "pipe");
    EXPECT_FALSE(back.IsUsable());

    // Nothing at all, and a count beyond the bytes.
    EXPECT_EQ(back.ReadBytes({}), CPipe::ReadResult::Damaged);
    // Version 11, the one-letter name x, then a count with no elements behind it. Making room for
    // that count before comparing it with the bytes left could exhaust memory.
    const Bytes huge{11, 0, 0, 0, 1, 'x', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(back.ReadBytes(huge), CPipe::ReadResult::Damaged);
    // The earlier read left the vertex (5, 5) in this pipe, so reading must also clear what was
    // there.
    EXPECT_TRUE(back.alignmentX.empty());
}

// ClearSamples looks at the lock itself, so a caller that really needs the samples gone has to
// unlock the pipe first.
TEST(PipeRecord, ClearSamplesLeavesALockedPipe)
{
    CPipe p = Line({0, 1}, {0, 0});
    p.sampleX = p.sampleY = {0.5};
    p.SetLocked(true);
    p.ClearSamples();
    EXPECT_EQ(p.sampleX.size(), 1u);
    p.SetLocked(false);
    p.ClearSamples();
    EXPECT_TRUE(p.sampleX.empty() && p.sampleY.empty());
    // SetMinHeight stores the value but leaves its switch alone, and GetOutletDepth returns the
    // value even while the switch is off.
    p.SetMinHeight(3);
    EXPECT_FALSE(p.minHeightOn);
    EXPECT_EQ(p.GetOutletDepth(), 3.0);
}

// X and Y are the vertices of the alignment; x and y are the expected point, both kNoValue when ok
// is false.
struct ChainageCase {
    const char* description;
    std::vector<double> X, Y;
    double chainage;
    bool ok;
    double x, y;
};

class PointAtChainage : public ::testing::TestWithParam<ChainageCase> {};

TEST_P(PointAtChainage, LiesAlongTheAlignment)
{
    const ChainageCase& c = GetParam();
    const CPipe p = Line(c.X, c.Y);
    // Starting from 0 shows that a refused call still writes kNoValue to both.
    double x = 0, y = 0;
    EXPECT_EQ(p.GetPointAtChainage(c.chainage, x, y), c.ok);
    EXPECT_NEAR(x, c.x, 1e-9);
    EXPECT_NEAR(y, c.y, 1e-9);
}

// The bent alignment has legs of 10 and 20, so it ends at chainage 30. Chainage 15 lies 5 up the
// second leg, at (10, 5); 130 runs 100 beyond the end in the direction of the last leg, to (10,
// 120); -5 runs back along the first leg. A repeated end vertex has no direction, so the last leg
// with a length gives it: 14 on a leg of 10 is (14, 0). Vertices only 0.0005 apart make no
// segment, and the call fails.
INSTANTIATE_TEST_SUITE_P(
    Pipe, PointAtChainage,
    ::testing::Values(
        ChainageCase{"on the first segment", {0, 10, 10}, {0, 0, 20}, 4, true, 4, 0},
        ChainageCase{"at the bend", {0, 10, 10}, {0, 0, 20}, 10, true, 10, 0},
        ChainageCase{"on the second segment", {0, 10, 10}, {0, 0, 20}, 15, true, 10, 5},
        ChainageCase{"100 past the end", {0, 10, 10}, {0, 0, 20}, 130, true, 10, 120},
        ChainageCase{"before the start", {0, 10, 10}, {0, 0, 20}, -5, true, -5, 0},
        ChainageCase{"zero-length segments add nothing",
                     {0, 0, 10, 10, 10},
                     {0, 0, 0, 0, 20},
                     12,
                     true,
                     10,
                     2},
        ChainageCase{"a repeated end vertex keeps the prolongation",
                     {0, 10, 10},
                     {0, 0, 0},
                     14,
                     true,
                     14,
                     0},
        ChainageCase{"one vertex", {3}, {4}, 0, false, kNoValue, kNoValue},
        ChainageCase{"no segment of 0.001", {3, 3.0005}, {4, 4}, 0, false, kNoValue, kNoValue}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

}  // namespace

}  // namespace pipe_test
