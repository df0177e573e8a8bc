// The pipe profile window's plot and edits without a window: the range and
// its labels, design heights between the nodes, the Add, Delete and Move
// edits, the design table read back, Raise, and the readouts.
#include <gtest/gtest.h>

#include "pipes/PipeProfilePlot.h"
#include "pipes/Pipes.h"
#include "tests/pipes/PipeTestSupport.h"

using pipes::CPipe;
using pipes::kNoValue;

namespace pipeprofileplottest {

CPipe Profiled(std::vector<double> c, std::vector<double> h)
{
    CPipe p = pipetest::Line({0, c.back()}, {0, 0});
    p.naturalChainages = std::move(c);
    p.naturalHeights = std::move(h);
    return p;
}

CPipe Designed(std::vector<double> c, std::vector<double> h)
{
    CPipe p = Profiled({0, 100}, {10, 10});
    p.designChainages = std::move(c);
    p.designHeights = std::move(h);
    return p;
}

TEST(PipeProfilePlot, RangeTakesKnownHeightsWithHalfAUnitEachSide)
{
    CPipe p = Profiled({0, 50, 100}, {10, kNoValue, 14});
    drains::ProfileScale s;
    ASSERT_TRUE(pipes::PipeProfileRange(p, s));
    EXPECT_DOUBLE_EQ(s.c0, 0);
    EXPECT_DOUBLE_EQ(s.c1, 100);
    EXPECT_DOUBLE_EQ(s.h0, 9.5);
    EXPECT_DOUBLE_EQ(s.h1, 14.5);
    // A design reaching farther and lower widens it; a single node does not
    // lengthen it.
    p.designChainages = {0, 120};
    p.designHeights = {8, 9};
    ASSERT_TRUE(pipes::PipeProfileRange(p, s));
    EXPECT_DOUBLE_EQ(s.c1, 120);
    EXPECT_DOUBLE_EQ(s.h0, 7.5);
    p.designChainages = {130};
    p.designHeights = {9};
    ASSERT_TRUE(pipes::PipeProfileRange(p, s));
    EXPECT_DOUBLE_EQ(s.c1, 100);
    // No natural profile: nothing to draw.
    CPipe empty = pipetest::Line({0, 10}, {0, 0});
    EXPECT_FALSE(pipes::PipeProfileRange(empty, s));
}

TEST(PipeProfilePlot, TickLabels)
{
    // Ground from 10 to 14: step 1, the first candidate 9 below the range.
    EXPECT_EQ(pipes::PipeHeightTicks(9.5, 14.5), (std::vector<double>{10, 11, 12, 13, 14}));
    // A range of 25: step 3 from floor(100.2).
    EXPECT_EQ(pipes::PipeHeightTicks(100.2, 125.2),
              (std::vector<double>{103, 106, 109, 112, 115, 118, 121, 124}));
    struct Case {
        double length;
        std::vector<double> ticks;
    };
    for (const Case& k : {
             Case{250, {0, 50, 100, 150, 200, 250}},
             Case{35, {0, 10, 20, 30}},
             Case{999, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
             Case{1200, {0, 500, 1000}},
             Case{20000, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}},
         })
        EXPECT_EQ(pipes::PipeChainageTicks(k.length), k.ticks) << k.length;
}

TEST(PipeProfilePlot, DesignHeightOnlyBetweenTheNodes)
{
    const CPipe p = Designed({0, 10, 10.0005, 30}, {5, 4, 9, 2});
    struct Case {
        double c, h;
    };
    // The step of 0.0005 is passed over: from 10 on the line runs from the
    // third node.
    auto third = [](double c) { return 9 + (2 - 9) * (c - 10.0005) / (30 - 10.0005); };
    for (const Case& k :
         {Case{0, 5}, Case{5, 4.5}, Case{10.0002, third(10.0002)}, Case{20, third(20)},
          Case{-1, kNoValue}, Case{30, kNoValue}, Case{31, kNoValue}})
        EXPECT_NEAR(pipes::PipeDesignHeightAt(p, k.c), k.h, 1e-6) << k.c;
    EXPECT_EQ(pipes::PipeDesignHeightAt(Designed({}, {}), 1), kNoValue);
}

TEST(PipeProfilePlot, AddDeleteAndMoveNodes)
{
    CPipe p = Designed({}, {});
    EXPECT_TRUE(pipes::AddPipeDesignNode(p, 10, 5));
    EXPECT_TRUE(pipes::AddPipeDesignNode(p, 30, 4));  // beyond the last: appended
    EXPECT_TRUE(pipes::AddPipeDesignNode(p, 20, 4.5));
    EXPECT_FALSE(pipes::AddPipeDesignNode(p, 20.0005, 9));  // too near a node
    EXPECT_TRUE(pipes::AddPipeDesignNode(p, 0, 6));
    EXPECT_EQ(p.designChainages, (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(p.designHeights, (std::vector<double>{6, 5, 4.5, 4}));

    drains::ProfileScale s{0, 40, 0, 10, 440, 220};
    // Node 2 is drawn at (220, 119): found within 10 pixels both ways.
    EXPECT_EQ(pipes::FindPipeDesignNode(p, s, 229, 128), 2);
    // Exactly 10 pixels off both ways still finds it (a drain's grade node
    // is found only nearer than 10).
    EXPECT_EQ(pipes::FindPipeDesignNode(p, s, 230, 129), 2);
    EXPECT_EQ(pipes::FindPipeDesignNode(p, s, 231, 119), -1);
    EXPECT_EQ(pipes::FindPipeDesignNode(p, s, 220, 130), -1);
    pipes::MovePipeDesignNode(p, 2, 21, 3);
    EXPECT_EQ(p.designChainages[2], 21);
    EXPECT_EQ(p.designHeights[2], 3);
    EXPECT_TRUE(pipes::DeletePipeDesignNode(p, 0));
    EXPECT_FALSE(pipes::DeletePipeDesignNode(p, -1));
    EXPECT_FALSE(pipes::DeletePipeDesignNode(p, 3));
    EXPECT_EQ(p.designChainages, (std::vector<double>{10, 21, 30}));

    // With a start chainage the nodes carry it: drawn, found and placed at
    // the plot's chainage.
    CPipe shifted = Designed({100, 120}, {5, 4});
    shifted.startChainage = 100;
    EXPECT_EQ(pipes::FindPipeDesignNode(shifted, s, 20, 110), 0);
    EXPECT_TRUE(pipes::AddPipeDesignNode(shifted, 10, 4.5));
    EXPECT_EQ(shifted.designChainages, (std::vector<double>{100, 110, 120}));
}

TEST(PipeProfilePlot, RaiseMovesEveryKnownHeight)
{
    CPipe p = Designed({0, 10, 20}, {5, kNoValue, 4});
    pipes::RaisePipeDesign(p, -0.25);
    EXPECT_EQ(p.designHeights, (std::vector<double>{4.75, kNoValue, 3.75}));
}

TEST(PipeProfilePlot, TheDesignTableTakesOnlyNumbersWithRisingChainages)
{
    struct Case {
        std::vector<std::string> c, h;
        bool ok;
        std::string fault;  // a word of the message
    };
    for (const Case& k : {
             Case{{"0.000", " 10.5 ", "20"}, {"5", "4.5", "-1e1"}, true, ""},
             Case{{}, {}, true, ""},
             Case{{"0", "ten"}, {"5", "4"}, false, "Row 2"},
             Case{{"0", "10"}, {"5", "4m"}, false, "Row 2"},
             Case{{"0", ""}, {"5", "4"}, false, "Row 2"},
             Case{{"0", "10", "10"}, {"5", "4", "3"}, false, "row 3"},
             Case{{"10", "5"}, {"5", "4"}, false, "row 2"},
             Case{{"0", "inf"}, {"5", "4"}, false, "Row 2"},
         }) {
        std::vector<double> c{99}, h{99};
        std::string error;
        EXPECT_EQ(pipes::ReadPipeDesignTable(k.c, k.h, c, h, error), k.ok) << k.c.size();
        if (k.ok) {
            EXPECT_EQ(c.size(), k.c.size());
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_TRUE(c.empty() && h.empty());
            EXPECT_NE(error.find(k.fault), std::string::npos) << error;
        }
    }
    std::vector<double> c, h;
    std::string error;
    ASSERT_TRUE(pipes::ReadPipeDesignTable({"0", "10.5"}, {"5", "-10"}, c, h, error));
    EXPECT_EQ(c, (std::vector<double>{0, 10.5}));
    EXPECT_EQ(h, (std::vector<double>{5, -10}));
}

TEST(PipeProfilePlot, ReadoutsUnderThePointer)
{
    CBrantlowDoc doc;
    pipes::CPipes network;
    auto p = std::make_unique<CPipe>(Profiled({0, 100}, {10, 12}));
    p->designChainages = {0, 100};
    p->designHeights = {9, 10};
    p->minGrade = 1;
    p->extraArea = 20000;  // 2 ha
    network.pipes.push_back(std::move(p));
    network.currentIndex = 0;
    network.SetDrainageCoefficient(10);  // 10 mm a day

    const pipes::PipeProfileReadouts r = pipes::PipeReadoutsAt(network, doc, 50, 7);
    EXPECT_DOUBLE_EQ(r.x, 50);
    EXPECT_DOUBLE_EQ(r.y, 7);
    EXPECT_NEAR(r.surface, 11, 1e-9);
    EXPECT_NEAR(r.depth, 1.5, 1e-9);
    EXPECT_NEAR(r.grade, 1, 1e-9);
    EXPECT_TRUE(r.onPlan);
    EXPECT_NEAR(r.planX, 50, 1e-9);
    EXPECT_GT(r.diameter, 0);
    EXPECT_GT(r.flow, 0);
    EXPECT_GT(r.velocity, 0);

    // Past the last node the design height is missing and the figures show it.
    const pipes::PipeProfileReadouts past = pipes::PipeReadoutsAt(network, doc, 100, 7);
    EXPECT_GT(std::fabs(past.depth), 1e10);
    // A flat minimum grade gives no size: 0 in the readouts.
    network.GetPipe(0).minGrade = 0;
    const pipes::PipeProfileReadouts flat = pipes::PipeReadoutsAt(network, doc, 50, 7);
    EXPECT_EQ(flat.diameter, 0);
    EXPECT_EQ(flat.flow, 0);
}

}  // namespace pipeprofileplottest
