// Editing a drain on the plan: selection bands, node picks and drags, the
// readouts under the cursor, inserting and deleting nodes (refused on a
// merged drain), and drains made from a line with heights.
#include <gtest/gtest.h>

#include "drains/Drain.h"
#include "platform/Prompt.h"
#include "tests/support/TestNames.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using draintest::GroundView;
using draintest::MakeDrain;
using draintest::PixelView;

// The shared starting point: three nodes on y = 100 and a grade line from 98 to 97 over 200. The
// middle node is kept although it lies on the straight line. Pixels and plan coordinates have the
// same numbers in these tests, so clicks can be read as positions.
std::unique_ptr<CDrain> Recalculated(PixelView& view)
{
    auto d = MakeDrain({100, 200, 300}, {100, 100, 100});
    d->m_GradeChainages = {0, 200};
    d->m_GradeHeights = {98, 97};
    d->Recalculate(view);
    return d;
}

// A click and whether it should select the drain that Recalculated makes.
struct BandCase {
    const char* name;
    int x, y;
    bool hit;
};

class DrainSelectBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(DrainSelectBand, SelectsWithinFivePixelsOfTheCentreLine)
{
    PixelView view;
    auto d = Recalculated(view);
    EXPECT_EQ(d->SelectAt(view, GetParam().x, GetParam().y), GetParam().hit);
    // The returned value and the drain's own flag must agree, on a miss as well as on a hit.
    EXPECT_EQ(d->m_Selected != 0, GetParam().hit);
}

// The band includes its limit: 5 pixels beside the line still selects and 6 does not. It ends with
// the line, so a click on the same height but 10 past the last node misses.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DrainSelectBand,
    ::testing::Values(BandCase{"on the line", 150, 100, true}, BandCase{"4 beside", 150, 104, true},
                      BandCase{"5 beside", 250, 95, true}, BandCase{"6 beside", 150, 106, false},
                      BandCase{"beyond the end", 310, 100, false}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

TEST(DrainEditing, PickDragAndReleaseMoveOneNodeAndRebuild)
{
    PixelView view;
    auto d = Recalculated(view);
    // The first press selects the node, the second picks it for the drag.
    ASSERT_TRUE(d->PickNode(view, 205, 96));
    // The first press only sets the node's flag. A picked node of -1 means that no drag can start
    // yet.
    EXPECT_EQ(d->m_NodeSelected[1], 1);
    EXPECT_EQ(d->m_PickedNode, -1);
    EXPECT_FALSE(d->PickNode(view, 210, 100));  // 10 away: nothing
    ASSERT_TRUE(d->PickNode(view, 205, 96));
    EXPECT_EQ(d->m_PickedNode, 1);
    d->m_NodeSelected[0] = 1;  // another selected node stays where it is
    // The node moves by the distance the cursor travelled and does not jump to the cursor. From
    // the press at (205, 96) to (215, 126) is 10 and 30, which takes the node from (200, 100) to
    // (210, 130).
    ASSERT_TRUE(d->OnMouseMove(view, 215, 126));
    EXPECT_EQ(view.dragMode, 1);
    EXPECT_DOUBLE_EQ(d->m_NodeX[1], 210);
    EXPECT_DOUBLE_EQ(d->m_NodeY[1], 130);
    EXPECT_DOUBLE_EQ(d->m_NodeX[0], 100);
    // The release ends the drag and clears the picked node, the node flags, including the one set
    // by hand, and the drain's own selection.
    d->OnLButtonUp(view, 215, 126);
    EXPECT_EQ(view.dragMode, 0);
    EXPECT_EQ(d->m_PickedNode, -1);
    EXPECT_EQ(d->m_Selected, 0);
    EXPECT_EQ(d->m_NodeSelected, (std::vector<std::uint8_t>{0, 0, 0}));
    // Rebuilt: a station on the moved node; the current station the nearest.
    bool onNode = false;
    // The exact comparison asks for a station on the moved node itself, not merely near it.
    for (int i = 0; i < d->GetStationCount(); ++i)
        onNode = onNode || (d->m_CentreX[i] == 210 && d->m_CentreY[i] == 130);
    EXPECT_TRUE(onNode);
    EXPECT_FALSE(d->m_TriX1.empty());
    // A release without a drag makes the nearest station current.
    d->OnLButtonUp(view, 212, 127);
    // The click at (212, 127) is not on a station; the nearest one is that on the moved node.
    EXPECT_DOUBLE_EQ(d->m_CentreX[view.currentStation], 210);
    EXPECT_DOUBLE_EQ(d->m_CentreY[view.currentStation], 130);
}

TEST(DrainEditing, ReadoutsInsideTheDrain)
{
    PixelView view;
    auto d = Recalculated(view);
    // On the bottom: its design height there.
    EXPECT_TRUE(d->OnMouseMove(view, 150, 101));
    // At x = 150 the chainage is 50, so the design height is 98 - 50 / 200 = 97.75. Both texts go
    // to pane 6, in this order.
    EXPECT_EQ(view.panes, (std::vector<std::string>{"6:in drain", "6:drh:97.750  "}));
    view.panes.clear();
    // At y = 180 the cursor is 80 off the line and outside the drain: nothing is written and the
    // call returns false.
    EXPECT_FALSE(d->OnMouseMove(view, 150, 180));
    EXPECT_TRUE(view.panes.empty());
}

TEST(DrainEditing, EditNodeTakesTheTypedCoordinates)
{
    PixelView view;
    auto d = Recalculated(view);
    ASSERT_TRUE(d->EditNodeAt(view, 300, 100));
    EXPECT_EQ(d->m_NodeX[2], 123);
    EXPECT_EQ(d->m_NodeY[2], 456);
    // Now the view declines the entry, so the node must keep its old coordinates and the call must
    // report no change.
    view.accept = false;
    EXPECT_FALSE(d->EditNodeAt(view, 100, 100));
    EXPECT_EQ(d->m_NodeX[0], 100);
    EXPECT_FALSE(d->EditNodeAt(view, 500, 500));
}

// A click, and the x values of all nodes in order after the insertion.
struct InsertCase {
    const char* name;
    int x, y;
    std::vector<double> wantX;
};

class DrainInsertNode : public ::testing::TestWithParam<InsertCase> {};

TEST_P(DrainInsertNode, GoesWhereTheClickFits)
{
    PixelView view;
    auto d = Recalculated(view);
    d->InsertNodeAt(view, GetParam().x, GetParam().y);
    EXPECT_EQ(d->m_NodeX, GetParam().wantX);
    // A flag has to be inserted along with the node, or the two lists would no longer match.
    EXPECT_EQ(d->m_NodeSelected.size(), d->m_NodeX.size());
    EXPECT_GE(view.invalidated, 10);
}

// The position of the click along the line decides the place in the list: before the first node,
// between two, or after the last. The new node takes the x of the click, and a click 10 beside a
// segment still belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DrainInsertNode,
    ::testing::Values(InsertCase{"beyond the first node", 50, 100, {50, 100, 200, 300}},
                      InsertCase{"in the first segment", 150, 110, {100, 150, 200, 300}},
                      InsertCase{"in the second segment", 260, 90, {100, 200, 260, 300}},
                      InsertCase{"beyond the last node", 340, 100, {100, 200, 300, 340}}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

TEST(DrainEditing, DeletingSelectedNodesAsksAndAlwaysRebuilds)
{
    platform::ScopedPrompt prompt;
    PixelView view;
    auto d = MakeDrain({0, 10, 20, 30, 40}, {0, 0, 0, 0, 0});
    // Two flags are set, which gives the 2 in the question.
    d->m_NodeSelected = {0, 1, 0, 1, 0};
    prompt->Script(platform::Answer::No);
    d->DeleteSelectedNodes(view);
    EXPECT_EQ(prompt->LastText(), "Do you wish to delete 2 drain nodes");
    EXPECT_EQ(d->m_NodeX.size(), 5u);
    // Nothing here has called Recalculate, so the five stations show that the drain is rebuilt
    // even after the answer No.
    EXPECT_EQ(d->GetStationCount(), 5);
    prompt->Script(platform::Answer::Yes);
    d->DeleteSelectedNodes(view);
    EXPECT_EQ(d->m_NodeX, (std::vector<double>{0, 20, 40}));
    // The flags of the deleted nodes go with them, and none of the remaining nodes is selected.
    EXPECT_EQ(d->m_NodeSelected, (std::vector<std::uint8_t>{0, 0, 0}));
    // A merged drain keeps its nodes.
    d->m_Locked = 1;
    // One node is selected so that the deletion has something to refuse. Deleting and inserting
    // each show the message, which makes the two texts compared below.
    d->m_NodeSelected = {1, 0, 0};
    prompt->Clear();
    d->DeleteSelectedNodes(view);
    d->InsertNodeAt(view, 5, 5);
    EXPECT_EQ(d->m_NodeX.size(), 3u);
    EXPECT_EQ(prompt->Texts(),
              std::vector<std::string>(2, "This drain is locked. Unmerge from job and try again."));
    // On a locked drain even a press exactly on node 0 picks nothing.
    EXPECT_FALSE(d->PickNode(view, 0, 0));
}

TEST(DrainEditing, CreateFromHeightsKeepsEveryHeight)
{
    PixelView view;
    CDrain d;
    // The first two points are 0.004 apart and merge into one node, the later of the two. The
    // grade line still takes all four heights, at chainages measured along the points as given.
    d.CreateFromHeights(view, "bank1", {0, 0.004, 50, 100}, {0, 0, 0, 0}, {10, 9.9, 9.5, 9});
    EXPECT_EQ(d.m_Name, "bank1");
    EXPECT_EQ(d.m_NodeX, (std::vector<double>{0.004, 50, 100}));
    // Four grade points stand beside three nodes, so a node's index must not be used to look up
    // its height.
    ASSERT_EQ(d.m_GradeChainages.size(), 4u);
    EXPECT_DOUBLE_EQ(d.m_GradeChainages[1], 0.004);
    EXPECT_DOUBLE_EQ(d.m_GradeChainages[3], 100);
    EXPECT_EQ(d.m_NodeSelected.size(), 3u);
    EXPECT_GT(d.GetStationCount(), 0);
    EXPECT_TRUE(d.m_LeftSectionLines.empty());
}

}  // namespace
