// The network's joins and drained areas, the pipes' node editing with the
// mouse, adding and deleting pipes, and the constraint, lock, reverse and
// recalculate commands.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Geometry.h"
#include "pipes/PipeDefaults.h"
#include "pipes/PipePlanObjects.h"
#include "planview/PlanLayers.h"
#include "platform/Canvas.h"
#include "platform/Storage.h"
#include "tests/pipes/PipeNetworkTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using pipes::kNoValue;
using pipetest::PipeNetworkTest;
using V = std::vector<double>;

namespace {

// ---- joins and drained areas ---------------------------------------------------------------

TEST_F(PipeNetworkTest, TheParentIsTheCorridorHoldingTheOutletWhoseOutletIsFarthest)
{
    // A main along y = 0 and a submain leaving it at x = 100; a lateral's
    // outlet lies within 5 of both near their junction.
    Put("main", CPipe::kMain, {0, 300}, {0, 0});
    Put("sub", CPipe::kSubmain, {100, 100}, {0, 200});
    CPipe& lat = Put("lat", CPipe::kLateral, {103, 150}, {3, 3});
    int parent = -2;
    ASSERT_TRUE(Network().FindParentIndex(lat, parent));
    // The main's outlet (0, 0) lies farther from (103, 3) than the submain's.
    EXPECT_EQ(parent, 0);
    // The tested corridor stays with the pipe: half width 5, five points.
    EXPECT_EQ(Network().GetPipe(0).corridorX.size(), 5u);
    EXPECT_TRUE(Network().GetPipe(0).ContainsPoint(304.9, 4.9));

    // A pipe of the same name is never its parent; without a parent a pipe
    // keeps the joins-to name it had.
    // The twin's outlet lies in the first lateral's corridor only.
    CPipe& twin = Put("lat", CPipe::kLateral, {152, 152}, {6, 60});
    twin.SetJoinsTo("old");
    Network().UpdateParentNames();
    EXPECT_EQ(lat.GetJoinsTo(), "main");
    EXPECT_EQ(twin.GetJoinsTo(), "old");
    EXPECT_EQ(Network().GetPipe(1).GetJoinsTo(), "main");
    std::vector<int> children;
    Network().GetChildren(0, children);
    EXPECT_EQ(children, (std::vector<int>{1, 2}));
}

TEST_F(PipeNetworkTest, JoiningPipesComeInChainageOrderWithTheirOutletHeights)
{
    CPipe& main = Put("main", CPipe::kMain, {0, 300}, {0, 0});
    auto joining = [&](const std::string& name, double x, double h) {
        CPipe& p = Put(name, CPipe::kSubmain, {x, x}, {2, 100});
        p.designChainages = {0, 98};
        p.designHeights = {h, h + 1};
    };
    joining("c30", 30, 7.3);
    joining("c10", 10, 7.1);
    joining("c20", 20, 7.2);
    // Without design nodes a pipe has no outlet height: left out.
    Put("undesigned", CPipe::kSubmain, {40, 40}, {2, 100});
    Network().currentIndex = 0;
    std::vector<std::string> names;
    std::vector<unsigned> indices;
    V chainages, heights;
    Network().FindJoiningPipes(names, indices, chainages, heights);
    EXPECT_EQ(names, (std::vector<std::string>{"c10", "c20", "c30"}));
    EXPECT_EQ(indices, (std::vector<unsigned>{2, 3, 1}));
    pipetest::ExpectNear(chainages, {10, 20, 30});
    pipetest::ExpectNear(heights, {7.1, 7.2, 7.3});
    // The current pipe carries its catch corridor (catch width 10).
    EXPECT_TRUE(main.ContainsPoint(310, 9.9));
    // A lateral has no joining pipes.
    main.kind = CPipe::kLateral;
    names.clear();
    Network().FindJoiningPipes(names, indices, chainages, heights);
    EXPECT_TRUE(names.empty());
}

TEST_F(PipeNetworkTest, UpstreamAreasFollowTheJoinsAndCountEachPipeOnce)
{
    auto put = [&](const std::string& name, const std::string& joins, int cells) {
        CPipe& p = Put(name, CPipe::kLateral, {0, 10}, {0, 0});
        p.SetJoinsTo(joins);
        p.catchmentCellWidth = 2;
        p.catchmentCellHeight = 3;
        p.catchmentCells.assign(static_cast<std::size_t>(cells), 0);
    };
    put("C", "", 1);   // 6
    put("B", "C", 2);  // 12
    put("A", "B", 4);  // 24
    put("X", "Y", 8);  // 48, a cycle with Y
    put("Y", "X", 16);
    EXPECT_DOUBLE_EQ(Network().GetUpstreamArea(0), 42);
    EXPECT_EQ(Network().currentIndex, 0);
    EXPECT_DOUBLE_EQ(Network().GetUpstreamArea(1), 36);
    EXPECT_DOUBLE_EQ(Network().GetUpstreamArea(3), 48 + 96);
    EXPECT_DOUBLE_EQ(Network().GetUpstreamArea(9), 0);
    EXPECT_EQ(Network().currentIndex, 3);
    EXPECT_DOUBLE_EQ(Network().GetTotalCatchmentArea(), 6 + 12 + 24 + 48 + 96);
    EXPECT_EQ(Network().ClearCatchmentCells(), 5);
    EXPECT_DOUBLE_EQ(Network().GetTotalCatchmentArea(), 0);
}

TEST_F(PipeNetworkTest, ANewLateralJoinsTheNearestCrossingOfItsProlongedFirstLeg)
{
    // Its first leg, prolonged 50 back past the outlet, crosses a submain at
    // 30 and the main at 12 from its start: the main is nearer.
    Put("sub", CPipe::kSubmain, {-100, 100}, {70, 70});
    Put("main", CPipe::kMain, {-100, 100}, {88, 88});
    const int i = Network().AddPipe({0, 0}, {100, 160}, CPipe::kLateral, false);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(Network().currentIndex, 2);
    CPipe& lat = Network().GetPipe(2);
    EXPECT_EQ(lat.name, "pipe_2");
    EXPECT_NEAR(lat.alignmentY[0], 88, 1e-9);
    EXPECT_EQ(lat.nodeFlags, (std::vector<std::uint8_t>{0, 0}));
    // Sampled along the alignment as it lies after the join.
    EXPECT_NEAR(lat.sampleY.front(), 88, 1e-9);

    // A lateral drawn inside a corridor but crossing nothing keeps its start.
    Network().AddPipe({500, 600}, {300, 300}, CPipe::kLateral, false);
    EXPECT_EQ(Network().GetPipe(3).alignmentX[0], 500);
    // Too few vertices: nothing added, the last pipe current.
    EXPECT_EQ(Network().AddPipe({1}, {1}, CPipe::kMain, false), 3);
    EXPECT_EQ(Network().GetPipeCount(), 4);
    // After a deletion the next pipe's name is still one no pipe has.
    ASSERT_TRUE(Network().DeletePipe(1, false));
    Network().AddPipe({0, 50}, {-50, -50}, CPipe::kMain, false);
    EXPECT_EQ(Network().GetPipe(3).name, "pipe_4");
}

TEST_F(PipeNetworkTest, PipesWithHeightsAndImportedPipesAreAddedByIndex)
{
    Put("main", CPipe::kMain, {0, 100}, {0, 0});
    EXPECT_EQ(
        Network().AddPipeWithHeights({0, 0, 30}, {0, 40, 40}, {10, 11, 12}, CPipe::kSubmain, true),
        1);
    const CPipe& sub = Network().GetPipe(1);
    EXPECT_EQ(sub.name, "pipe_1");
    EXPECT_EQ(sub.alignmentX, (V{30, 0, 0}));
    pipetest::ExpectNear(sub.designChainages, {0, 30, 70});
    EXPECT_EQ(sub.designHeights, (V{12, 11, 10}));
    EXPECT_EQ(Network().AddImportedPipe({0, 0}, {0, 50}, {9, 8}, {10, 10.5}, CPipe::kLateral), 2);
    EXPECT_EQ(Network().GetPipe(2).naturalHeights.front(), 10);
    EXPECT_EQ(Network().currentIndex, 2);
    // One vertex: nothing added, the last pipe current.
    EXPECT_EQ(Network().AddPipeWithHeights({5}, {5}, {1}, CPipe::kMain, false), 2);
    EXPECT_EQ(Network().GetPipeCount(), 3);
}

// ---- the mouse ----------------------------------------------------------------------------

TEST_F(PipeNetworkTest, HitsWithinFivePixelsPicksWithinTenAndDrags)
{
    CPipe& p = Put("p", CPipe::kSubmain, {100, 200, 200}, {100, 100, 200});
    const planview::ViewConversion view = m_view.GetConversion();
    // 4 pixels beside the first segment hits, 6 does not, 5 is on the band's edge.
    for (auto [dy, hit] : {std::pair{4, true}, {6, false}, {5, true}}) {
        p.selected = false;
        const planview::ScreenPoint s = Px(150, 100);
        EXPECT_EQ(p.HitTest(view, s.x, s.y + dy), hit) << dy;
        EXPECT_EQ(p.selected, hit);
    }
    // The first press on a node marks it, the second starts its drag.
    const planview::ScreenPoint n = Px(200, 100);
    EXPECT_TRUE(p.PickNode(view, n.x + 9, n.y - 9));
    EXPECT_EQ(p.nodeFlags, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(p.draggedNode, -1);
    EXPECT_FALSE(p.PickNode(view, n.x + 10, n.y));
    EXPECT_TRUE(p.PickNode(view, n.x, n.y));
    EXPECT_EQ(p.draggedNode, 1);
    EXPECT_TRUE(p.DragNode(view, n.x + 7, n.y - 3));
    EXPECT_DOUBLE_EQ(p.alignmentX[1], 207);
    EXPECT_DOUBLE_EQ(p.alignmentY[1], 103);
    // Its flag cleared meanwhile: the vertex stays, the drag goes on.
    p.nodeFlags[1] = 0;
    EXPECT_TRUE(p.DragNode(view, n.x + 20, n.y));
    EXPECT_DOUBLE_EQ(p.alignmentX[1], 207);
    EXPECT_DOUBLE_EQ(p.dragX, 220);
    // A locked pipe takes no pick and no drag.
    p.locked = true;
    EXPECT_FALSE(p.PickNode(view, n.x, n.y));
    EXPECT_FALSE(p.DragNode(view, n.x, n.y));
}

TEST_F(PipeNetworkTest, ADraggedMainMakesTheSubmainsThenTheLateralsJoinAgain)
{
    Put("main", CPipe::kMain, {0, 400}, {100, 100});
    CPipe& sub = Put("sub", CPipe::kSubmain, {200, 200}, {105, 300});
    CPipe& lat = Put("lat", CPipe::kLateral, {205, 300}, {200, 200});
    Network().currentIndex = 0;
    Network().GetPipe(0).selected = true;
    // Pick and drag the main's far end 40 up: its line now rises to the east.
    const planview::ScreenPoint end = Px(400, 100);
    ASSERT_TRUE(Network().PickNode(end.x, end.y));
    ASSERT_TRUE(Network().PickNode(end.x, end.y));
    Network().OnMouseMove(end.x, end.y - 40);
    EXPECT_EQ(m_view.drawMode, CPipes::kDragMode);
    Network().OnLButtonUp(end.x, end.y - 40);
    EXPECT_EQ(m_view.drawMode, 0);
    EXPECT_EQ(Network().GetPipe(0).draggedNode, -1);
    // The submain's outlet lies on the moved main (y = 100 + x / 10), then
    // the lateral's on the submain.
    EXPECT_NEAR(sub.alignmentY[0], 120, 1e-9);
    EXPECT_NEAR(sub.alignmentX[0], 200, 1e-9);
    EXPECT_NEAR(lat.alignmentX[0], 200, 1e-9);
    EXPECT_NEAR(lat.alignmentY[0], 200, 1e-9);
}

TEST_F(PipeNetworkTest, DeletingMarkedNodesAsksAndLeavesTheRestUnmarked)
{
    CPipe& p = Put("p", CPipe::kMain, {0, 10, 20, 30, 40, 50}, {0, 0, 0, 0, 0, 0});
    Network().currentIndex = 0;
    p.nodeFlags = {0, 1, 1, 0, 1, 0};
    m_prompt->Script(platform::Answer::No);
    Network().DeleteSelectedNodes();
    EXPECT_TRUE(m_prompt->Saw("Do you wish to delete 3 point nodes"));
    EXPECT_EQ(p.alignmentX.size(), 6u);
    // No still resamples the pipe.
    EXPECT_FALSE(p.sampleX.empty());
    m_prompt->Script(platform::Answer::Yes);
    Network().DeleteSelectedNodes();
    EXPECT_EQ(p.alignmentX, (V{0, 30, 50}));
    // The flags belong to the vertices left: none is marked, so a second
    // Delete asks nothing and removes nothing.
    EXPECT_EQ(p.nodeFlags, (std::vector<std::uint8_t>{0, 0, 0}));
    const std::size_t asked = m_prompt->History().size();
    Network().DeleteSelectedNodes();
    EXPECT_EQ(m_prompt->History().size(), asked);
    EXPECT_EQ(p.alignmentX.size(), 3u);
}

TEST_F(PipeNetworkTest, InsertedNodesGoBeforeTheOutletBetweenOrAtTheEnd)
{
    CPipe& p = Put("p", CPipe::kMain, {0, 100, 200}, {0, 0, 0});
    p.InsertNode(*m_doc, -80, 0);  // beyond the outlet
    EXPECT_EQ(p.alignmentX, (V{-80, 0, 100, 200}));
    p.InsertNode(*m_doc, 150, 3);  // beside the middle of the third segment
    EXPECT_EQ(p.alignmentX, (V{-80, 0, 100, 150, 200}));
    p.InsertNode(*m_doc, 260, 0);  // beyond the far end
    EXPECT_EQ(p.alignmentX.back(), 260);
    EXPECT_EQ(p.nodeFlags.size(), 6u);
    // The release of the Insert Node command puts the point in the current pipe.
    Network().currentIndex = 0;
    Network().insertNode = true;
    const planview::ScreenPoint s = Px(50, 0);
    Network().OnLButtonUp(s.x, s.y);
    EXPECT_EQ(p.alignmentX.size(), 7u);
    EXPECT_FALSE(Network().insertNode);
}

TEST_F(PipeNetworkTest, DeletingPipesAsksAndTheirStreamsLeaveWithTheSave)
{
    Put("a", CPipe::kMain, {0, 10}, {0, 0});
    Put("b", CPipe::kSubmain, {0, 10}, {5, 5}).selected = true;
    Put("c", CPipe::kSubmain, {0, 10}, {9, 9}).selected = true;
    Put("d", CPipe::kLateral, {0, 10}, {20, 20}).locked = true;
    Network().currentIndex = 3;
    platform::Storage& job = *m_doc->GetJobStorage();
    ASSERT_TRUE(Network().SaveToStorage(job));
    ASSERT_TRUE(job.HasElement("b") && job.HasElement("c") && job.HasElement("d"));

    // Two adjacent selected pipes both go.
    m_prompt->Script({platform::Answer::Yes, platform::Answer::Yes});
    EXPECT_TRUE(Network().DeleteSelected());
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetName(1), "d");
    EXPECT_EQ(Network().currentIndex, 1);
    // The streams stay until the save.
    EXPECT_TRUE(job.HasElement("b"));
    // A locked pipe asks its own question; No keeps it, without asking again.
    m_prompt->Script(platform::Answer::No);
    const std::size_t asked = m_prompt->History().size();
    EXPECT_FALSE(Network().DeletePipe(1, true));
    EXPECT_EQ(m_prompt->History().size(), asked + 1);
    EXPECT_EQ(m_prompt->LastText(), "Are you sure you wish to delete the locked pipe");
    EXPECT_EQ(Network().GetPipeCount(), 2);
    ASSERT_TRUE(Network().SaveToStorage(job));
    EXPECT_FALSE(job.HasElement("b"));
    EXPECT_FALSE(job.HasElement("c"));
    EXPECT_TRUE(job.HasElement("a") && job.HasElement("d"));
}

TEST_F(PipeNetworkTest, APolylineSelectsThePipesItCrosses)
{
    Put("a", CPipe::kMain, {0, 100}, {0, 0});
    Put("b", CPipe::kSubmain, {0, 100}, {50, 50});
    Put("c", CPipe::kSubmain, {0, 100}, {90, 90}).selected = true;
    EXPECT_EQ(Network().SelectAlongLine({20, 30, 30}, {10, 10, 60}), 3);
    EXPECT_FALSE(Network().GetPipe(0).selected);
    EXPECT_TRUE(Network().GetPipe(1).selected);
    EXPECT_TRUE(Network().GetPipe(2).selected);  // nothing is deselected
    EXPECT_EQ(Network().ClearSelection(), 3);
    EXPECT_FALSE(Network().GetPipe(2).selected);
}

// ---- constraints, locks, reverse, recalculate ----------------------------------------------

TEST_F(PipeNetworkTest, DefaultsAndLocksOnTheSelectedPipesAndOnAll)
{
    for (int i = 0; i < 3; ++i)
        Put("p" + std::to_string(i), CPipe::kSubmain, {0, 10}, {1.0 * i, 1.0 * i});
    Put("other", CPipe::kSubmain, {0, 10}, {5, 5});
    for (auto& p : Network().pipes) p->minGrade = 9;
    Network().GetPipe(0).selected = Network().GetPipe(2).selected = true;
    Network().currentIndex = 1;
    CPipes::DefaultGroups minGrade;
    minGrade.minGrade = true;
    Network().ApplyDefaultsToSelected(minGrade);
    const double def = pipes::GetPipeValue(CPipe::kSubmain, pipes::PipeValue::MinGrade);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Network().GetPipe(i).minGrade, def) << i;
    EXPECT_DOUBLE_EQ(Network().GetPipe(3).minGrade, 9);
    EXPECT_EQ(Network().currentIndex, 1);

    Network().SetLockSelected(true);
    EXPECT_TRUE(Network().GetPipe(0).locked && Network().GetPipe(2).locked);
    EXPECT_FALSE(Network().GetPipe(1).locked);
    EXPECT_EQ(Network().currentIndex, 2);
    // A locked pipe takes no defaults.
    Network().GetPipe(3).locked = true;
    Network().GetPipe(3).selected = false;
    for (auto& p : Network().pipes) p->catchWidth = 1;
    CPipes::DefaultGroups width;
    width.catchWidth = true;
    Network().ApplyDefaultsToAll(width);
    EXPECT_DOUBLE_EQ(Network().GetPipe(1).catchWidth, 10);
    EXPECT_DOUBLE_EQ(Network().GetPipe(0).catchWidth, 1);
    // Unlock Selected leaves the unselected locked pipe locked.
    Network().SetLockSelected(false);
    EXPECT_FALSE(Network().GetPipe(0).locked);
    EXPECT_TRUE(Network().GetPipe(3).locked);
    Network().SetLockAll(false);
    EXPECT_FALSE(Network().GetPipe(3).locked);
    // Without a current pipe the commands on all pipes change nothing.
    Network().currentIndex = -1;
    Network().SetLockAll(true);
    EXPECT_FALSE(Network().GetPipe(1).locked);
}

TEST_F(PipeNetworkTest, ReversingTurnsVerticesAndProfilesButNeverALockedPipe)
{
    CPipe& p = Put("p", CPipe::kLateral, {0, 40, 100}, {0, 0, 0});
    p.naturalChainages = {0, 40, 100};
    p.naturalHeights = {1, 2, 3};
    p.designChainages = {0, 100};
    p.designHeights = {0.5, 2.5};
    CPipe& locked = Put("locked", CPipe::kLateral, {0, 10}, {5, 5});
    locked.locked = true;
    p.selected = locked.selected = true;
    Network().currentIndex = 0;
    Network().ReverseSelected();
    EXPECT_EQ(p.alignmentX, (V{100, 40, 0}));
    pipetest::ExpectNear(p.naturalChainages, {0, 60, 100});
    EXPECT_EQ(p.naturalHeights, (V{3, 2, 1}));
    pipetest::ExpectNear(p.designChainages, {0, 100});
    EXPECT_EQ(p.designHeights, (V{2.5, 0.5}));
    EXPECT_EQ(locked.alignmentX, (V{0, 10}));

    // Recalculating samples the selected pipes and gives the view its surface back.
    p.sampleX.clear();
    Network().RecalculateSelected();
    EXPECT_FALSE(p.sampleX.empty());
    EXPECT_TRUE(locked.sampleX.empty());
    EXPECT_EQ(m_view.selectedSurface, 3);
    EXPECT_EQ(Network().currentIndex, 0);
}

}  // namespace

namespace {

// The plan layer of the pipes: the screen's drawing, and the printed pens
// when the pass prints; nothing while the pipes are hidden.
TEST_F(PipeNetworkTest, ThePlanLayerDrawsTheScreenAndThePaper)
{
    pipes::RegisterPipePlanObjects();
    Put("main", CPipe::kMain, {20, 380}, {200, 200});
    auto paint = [&](bool printing) {
        platform::ImageSurface image(400, 400);
        image.Fill(0xFFFFFF);
        platform::Canvas canvas(image);
        planview::PlanLayerContext c{canvas, *m_doc,  m_view.GetConversion(), 400, 400, 1,
                                     {},     printing};
        c.conversion.transform.dy = 400;
        EXPECT_TRUE(planview::PaintLayer(planview::PlanLayer::Pipes, c));
        int red = 0;
        for (int y = 190; y <= 210; ++y)
            // Between the markers: the screen's at 10, 20 ..., the paper's at 5, 15 ...
            red += image.PixelColour(printing ? 110 : 105, y) == platform::MakeColour(255, 0, 0);
        return red;
    };
    // Three wide on the screen (two whole pixels and two halves about the
    // line); 6 device pixels (4.5 points) on paper.
    EXPECT_EQ(paint(false), 2);
    EXPECT_GE(paint(true), 4);
    Network().SetShown(false);
    EXPECT_EQ(paint(false), 0);
    pipes::UnregisterPipePlanObjects();
}

}  // namespace
