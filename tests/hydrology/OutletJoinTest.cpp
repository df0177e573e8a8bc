// Outlets joined into trees: parents and children, the junction nodes of a
// join, refusals, gridding a child on its parent, ungridding back to the
// survey, heights carried down the tree and the cross line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hydrology/AllwayOutlet.h"
#include "tests/support/HydrologyJobTest.h"
#include "drains/SectionProfile.h"
#include "hydrology/OutletSection.h"
#include "planview/SectionLine.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

class OutletJoinTest : public hydrotest::HydrologyJobTest {
protected:
    // A parent along the x axis and a child leaving it northwards at x = 50.
    void Tee(int parentV = 1, int childV = 1)
    {
        CAllwayOutletList& list = Outlets();
        list.AddOutlet("parent", {0, 100}, {0, 0}, 10, 0);
        list.AddOutlet("child", {50, 50}, {0, 60}, 10, 0);
        list.GetOutlet(0).vFlag = parentV;
        list.GetOutlet(0).boxFlag = !parentV;
        list.GetOutlet(1).vFlag = childV;
        list.GetOutlet(1).boxFlag = !childV;
    }
};

TEST_F(OutletJoinTest, ParentsAndChildrenByTheFirstNode)
{
    Tee();
    CAllwayOutletList& list = Outlets();
    std::vector<int> children;
    EXPECT_TRUE(list.FindChildOutlets(0, children));
    EXPECT_EQ(children, std::vector<int>{1});
    EXPECT_EQ(list.FindParentOutlet(1), 0);
    EXPECT_EQ(list.FindParentOutlet(0), -1);
    list.SetCurrent(1);
    int parent = -1;
    EXPECT_TRUE(list.FindCurrentParent(parent));
    EXPECT_EQ(parent, 0);

    // A first node exactly on the parent's grown outline still counts.
    list.AddOutlet("edge", {20, 20}, {10, 40}, 10, 0);
    EXPECT_EQ(list.FindParentOutlet(2), 0);

    list.SetJoinsToNames();
    EXPECT_EQ(list.GetOutlet(1).joinsTo, "parent");
    // 4.9 from the other outlet's first node gives no joins-to name.
    list.AddOutlet("near", {4.9, 4.9}, {0, -40}, 10, 0);
    list.SetJoinsToNames();
    EXPECT_EQ(list.GetOutlet(3).joinsTo, "");
}

TEST_F(OutletJoinTest, TwoVOutletsJoinAtTheJunctionNodes)
{
    Tee();
    CAllwayOutletList& list = Outlets();
    double x1, y1, x2, y2;
    ASSERT_TRUE(list.FindEdgeJunctions(0, 1, x1, y1, x2, y2));
    EXPECT_NEAR(x1, 60, 1e-6);
    EXPECT_NEAR(y1, 10, 1e-6);
    EXPECT_NEAR(x2, 40, 1e-6);
    EXPECT_NEAR(y2, 10, 1e-6);

    list.JoinAtParent(0, 1);
    const CAllwayOutlet& parent = list.GetOutlet(0);
    ASSERT_EQ(parent.GetNodeCount(), 5);
    std::vector<double> junctions;
    for (const auto& n : parent.nodes)
        if (n.junction) junctions.push_back(n.x);
    ASSERT_EQ(junctions.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(junctions[static_cast<std::size_t>(k)], 40 + 10 * k, 1e-6);
    // The centre-line junction is open on the child's side (left, north).
    const auto& centre = parent.nodes[2];
    EXPECT_DOUBLE_EQ(centre.leftWidth, 0);
    EXPECT_DOUBLE_EQ(centre.rightWidth, 10);
    EXPECT_DOUBLE_EQ(parent.nodes[1].leftWidth, 10);

    list.JoinAtChild(1, 0);
    const CAllwayOutlet& child = list.GetOutlet(1);
    ASSERT_EQ(child.GetNodeCount(), 3);
    EXPECT_NEAR(child.nodes[1].x, 50, 1e-6);
    EXPECT_NEAR(child.nodes[1].y, 10, 1e-6);
    EXPECT_FALSE(child.nodes[1].junction);
    // The new node's edges are the parent's edge crossings.
    EXPECT_NEAR(child.nodes[1].leftEdgeX, 40, 1e-6);
    EXPECT_NEAR(child.nodes[1].rightEdgeX, 60, 1e-6);
    EXPECT_NEAR(child.nodes[0].x, 50, 1e-6);
    EXPECT_NEAR(child.nodes[0].y, 0, 1e-6);
    EXPECT_NEAR(child.nodes[0].leftEdgeX, 50, 1e-6);

    // Ungridding the parent takes its junction nodes out again.
    list.SetCurrent(0);
    list.UngridCurrent();
    EXPECT_EQ(list.GetOutlet(0).GetNodeCount(), 2);
}

struct RefusalCase {
    const char* name;
    int parentV, childV;
    const char* message;
};

class OutletJoinRefusalTest : public OutletJoinTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OutletJoinRefusalTest, OnlyVOutletsJoin)
{
    Tee(GetParam().parentV, GetParam().childV);
    CAllwayOutletList& list = Outlets();
    const std::size_t before = m_prompt->History().size();
    list.JoinAtParent(0, 1);
    list.JoinAtChild(1, 0);
    EXPECT_EQ(m_prompt->History().size(), before + 2);
    EXPECT_EQ(m_prompt->LastText(), GetParam().message);
    EXPECT_EQ(list.GetOutlet(0).GetNodeCount(), 2);
    EXPECT_EQ(list.GetOutlet(1).GetNodeCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutletJoinRefusalTest,
    ::testing::Values(RefusalCase{"BothBox", 0, 0, "both box outlets"},
                      RefusalCase{"BoxParent", 0, 1, "parent box child V outlets"},
                      RefusalCase{"BoxChild", 1, 0, "parent V child Box outlets"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutletJoinTest, GriddingAChildSplitsTheParentsCentreLineAndUngridRestoresTheSurvey)
{
    Plane(-50, -50, 20, 10);
    FormSurfaces();
    CAllwayOutletList& list = Outlets();
    Tee();
    const int survey = m_doc->m_points.GetCount();

    // The parent first: its survey points inside become kept points.
    list.SetCurrent(0);
    std::vector<std::int32_t> inside;
    list.SelectPointsInCurrent(*m_doc, 1.0, -1, inside);
    ASSERT_FALSE(inside.empty());
    ASSERT_GT(list.GridCurrent(*m_doc, -1), 0);
    list.KeepPointsInCurrent(*m_doc, inside);
    EXPECT_EQ(list.GetOutlet(0).keptPoints.size(), inside.size());
    for (std::int32_t n : inside) EXPECT_LT(m_doc->m_points.FindPoint(n), 0);
    // The plan view re-forms the surfaces here, on the parent's points.
    FormSurfaces();

    CStringStore* parentStrings = m_doc->FindStringFolder("parent");
    ASSERT_NE(parentStrings, nullptr);
    auto clStrings = [&] {
        int n = 0;
        for (int i = 0; i < parentStrings->GetStringCount(); ++i)
            if (parentStrings->GetStringName(i) == "cl") ++n;
        return n;
    };
    EXPECT_EQ(clStrings(), 1);

    // The child, on its parent: the parent's centre line is split where the
    // child's begins, and the child has no "start" string.
    list.SetCurrent(1);
    ASSERT_GT(list.GridCurrent(*m_doc, 0), 0);
    EXPECT_EQ(clStrings(), 2);
    CStringStore* childStrings = m_doc->FindStringFolder("child");
    ASSERT_NE(childStrings, nullptr);
    for (int i = 0; i < childStrings->GetStringCount(); ++i)
        EXPECT_NE(childStrings->GetStringName(i), "start");

    std::vector<std::int32_t> centre;
    EXPECT_GT(list.GetCentrelinePoints(0, centre), 0);
    EXPECT_EQ(centre.size(), 11u);  // 0, 10, ... 90 and the end point at 100

    // Ungridding the parent puts the survey points back where they were.
    list.SetCurrent(0);
    const int reformsBefore = m_reforms;
    list.RemoveCurrentGridPoints(*m_doc);
    list.UngridCurrent();
    EXPECT_EQ(m_reforms, reformsBefore + 1);
    EXPECT_TRUE(list.GetOutlet(0).gridPoints.empty());
    EXPECT_TRUE(list.GetOutlet(0).keptPoints.empty());
    for (std::int32_t n : inside) {
        const int r = m_doc->m_points.FindPoint(n);
        ASSERT_GE(r, 0);
        const double x = m_doc->m_points.GetX(r), y = m_doc->m_points.GetY(r);
        EXPECT_NEAR(m_doc->m_points.GetHeight(r), Natural(x, y), 1e-3);
        EXPECT_NEAR(m_doc->m_points.GetDesignHeight(r), Design(x, y), 1e-3);
    }
    list.SetCurrent(1);
    list.RemoveCurrentGridPoints(*m_doc);
    int live = 0;
    for (int r = 0; r < m_doc->m_points.GetCount(); ++r)
        if (m_doc->m_points.GetPointNumber(r) > 0) ++live;
    EXPECT_EQ(live, survey);
}

TEST_F(OutletJoinTest, JunctionHeightsComeFromTheGradedParent)
{
    Plane(-50, -50, 20, 10);
    FormSurfaces();
    CAllwayOutletList& list = Outlets();
    // A grandparent, the parent on it, and a child on the parent.
    list.AddOutlet("top", {-40, -40}, {-40, 60}, 10, 0);
    list.AddOutlet("mid", {-40, 60}, {0, 0}, 10, 0);
    list.AddOutlet("low", {20, 20}, {0, 50}, 10, 0);
    for (auto& o : list.outlets) o->vFlag = 1;
    list.SetCurrent(1);
    ASSERT_GT(list.GridCurrent(*m_doc, 0), 0);
    // The grading writes design heights of 90 + chainage / 100 along "mid".
    for (const auto& p : list.GetOutlet(1).gridPoints) {
        const int r = m_doc->m_points.FindPoint(p.number);
        if (std::fabs(p.offset) < 0.001)
            m_doc->m_points.SetDesignHeight(r, static_cast<float>(90 + p.chainage / 100));
    }
    std::vector<int> graded;
    list.UpdateJunctions(*m_doc, [&](int o) {
        graded.push_back(o);
        return true;
    });
    EXPECT_EQ(graded, std::vector<int>{1});
    const CAllwayOutlet& low = list.GetOutlet(2);
    EXPECT_EQ(low.useOutletHeight, 1);
    // "low" starts 60 along "mid".
    EXPECT_NEAR(low.outletHeight, 90.6, 1e-4);

    // A cancelled grading changes nothing; an ungraded parent neither.
    list.GetOutlet(2).useOutletHeight = 0;
    list.UpdateJunctions(*m_doc, [](int) { return false; });
    EXPECT_EQ(list.GetOutlet(2).useOutletHeight, 0);
}

TEST_F(OutletJoinTest, CrossLine)
{
    CAllwayOutletList& list = Outlets();
    double x1, y1, x2, y2, start;
    EXPECT_FALSE(list.GetCurrentCrossLine(0, x1, y1, x2, y2, start));
    list.AddOutlet("a", {0, 100}, {0, 0}, 10, 0);
    ASSERT_TRUE(list.GetCurrentCrossLine(30, x1, y1, x2, y2, start));
    EXPECT_NEAR(x1, 30, 1e-9);
    EXPECT_NEAR(y1, 30, 1e-9);
    EXPECT_NEAR(y2, -30, 1e-9);
    EXPECT_NEAR(start, -30, 1e-9);
    EXPECT_FALSE(list.GetCurrentCrossLine(130, x1, y1, x2, y2, start));
    EXPECT_EQ(x1, 1e15);
}

TEST_F(OutletJoinTest, SectionFromOutletIsItsCrossLineAtTheWholeChainage)
{
    planview::SectionLine line;
    line.X = {1, 2, 3};
    line.Y = {1, 2, 3};
    line.drainSection = true;
    // No outlet: the line stays as it was.
    EXPECT_FALSE(hydrology::DefineSectionFromOutlet(*m_doc, 0, line));
    EXPECT_EQ(line.X.size(), 3u);

    Outlets().AddOutlet("a", {0, 100}, {0, 0}, 10, 0);
    ASSERT_TRUE(hydrology::DefineSectionFromOutlet(*m_doc, 30.9, line));
    ASSERT_EQ(line.X.size(), 2u);
    EXPECT_NEAR(line.X[0], 30, 1e-9);
    EXPECT_NEAR(line.X[1], 30, 1e-9);
    EXPECT_NEAR(line.Y[0], 30, 1e-9);
    EXPECT_NEAR(line.Y[1], -30, 1e-9);
    EXPECT_TRUE(line.outletSection);
    EXPECT_FALSE(line.drainSection);
    EXPECT_EQ(line.outletChainage, 30);
    EXPECT_NEAR(line.startOffset, -30, 1e-9);

    // Beyond the outlet's end there is no cross line: nothing changes.
    EXPECT_FALSE(hydrology::DefineSectionFromOutlet(*m_doc, 130, line));
    EXPECT_EQ(line.outletChainage, 30);
}

TEST_F(OutletJoinTest, LeftAndRightMoveAnOutletSection30AlongTheOutlet)
{
    Outlets().AddOutlet("a", {0, 100}, {0, 0}, 10, 0);
    planview::SectionLine line;
    ASSERT_TRUE(hydrology::DefineSectionFromOutlet(*m_doc, 45, line));
    EXPECT_EQ(drains::OutletSectionTitle(*m_doc, line), "a chainage (station) 45.000");
    struct Move {
        int direction, chainage;
        bool moved;
    };
    // From 45: Left to 15, Left again to 0, Right to 30, 60 and 90; Right
    // once more would pass the outlet's end, and the line stays at 90.
    const Move moves[] = {{-1, 15, true}, {-1, 0, true}, {1, 30, true},
                          {1, 60, true},  {1, 90, true}, {1, 90, false}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.chainage);
        EXPECT_EQ(drains::MoveSectionLine(line, nullptr, m.direction, true, m_doc.get()), m.moved);
        EXPECT_EQ(line.outletChainage, m.chainage);
        EXPECT_TRUE(line.outletSection);
        EXPECT_NEAR(line.X[0], m.chainage, 1e-9);
    }
    // Left at 30 or less goes to 0.
    ASSERT_TRUE(hydrology::DefineSectionFromOutlet(*m_doc, 30, line));
    ASSERT_TRUE(drains::MoveSectionLine(line, nullptr, -1, true, m_doc.get()));
    EXPECT_EQ(line.outletChainage, 0);
}

}  // namespace
