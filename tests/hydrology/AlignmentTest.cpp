// The alignment: its node rules and edge geometry, the mouse hit tests, and
// gridding over tilted planes whose heights are known everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Geometry.h"
#include "hydrology/Alignment.h"
#include "platform/Prompt.h"
#include "tests/support/HydrologyJobTest.h"

using planview::ViewConversion;

namespace {

// Builds an alignment with the given width on each side, so width 5 puts the edges 5 from the
// centre. Y needs at least as many entries as X. Chainages are computed last, once all nodes are
// in place.
CAlignment Line(std::vector<double> X, std::vector<double> Y, double width)
{
    CAlignment a;
    a.defaultWidth = width;
    for (std::size_t k = 0; k < X.size(); ++k) {
        CAlignment::Node n;
        n.x = X[k];
        n.y = Y[k];
        n.leftWidth = n.rightWidth = width;
        a.nodes.push_back(n);
    }
    a.RecomputeChainages();
    return a;
}

// Distance from a point to the alignment's centre polyline.
double FromCentre(const CAlignment& a, double x, double y)
{
    double best = 1e300;
    for (std::size_t k = 1; k < a.nodes.size(); ++k) {
        const auto& p = a.nodes[k - 1];
        const auto& q = a.nodes[k];
        const double dx = q.x - p.x, dy = q.y - p.y;
        double t = ((x - p.x) * dx + (y - p.y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (p.x + t * dx), y - (p.y + t * dy)));
    }
    return best;
}

TEST(Alignment, EdgePointsChainagesAndOffsets)
{
    CAlignment a = Line({0, 40, 40}, {0, 0, 30}, 5);
    double x, y;
    // Going east, the left side is north.
    ASSERT_TRUE(a.PointAtChainage(10, -3, x, y));
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 3, 1e-9);
    ASSERT_TRUE(a.PointAtChainage(40.0009, 0, x, y));
    // The line is 40 + 30 = 70 long, so 70.01 is past its end and is refused.
    EXPECT_FALSE(a.PointAtChainage(70.01, 0, x, y));
    // A left turn: the interior node's left edge is mitred.
    ASSERT_TRUE(a.GetLeftEdgePoint(1, x, y));
    EXPECT_NEAR(x, 35, 1e-6);
    EXPECT_NEAR(y, 5, 1e-6);
    ASSERT_TRUE(a.GetRightEdgePoint(1, x, y));
    EXPECT_NEAR(x, 45, 1e-6);
    EXPECT_NEAR(y, -5, 1e-6);
    // The foot lies 10 up the second leg, which starts at chainage 40.
    EXPECT_NEAR(a.ChainageOf(40, 10), 50, 1e-9);
    // 1e15 means that the point has no chainage; this one is 20 from a line whose edges are 5
    // away.
    EXPECT_EQ(a.ChainageOf(0, 20), 1e15);
    EXPECT_TRUE(a.IsLeftOf(20, 1));
    EXPECT_FALSE(a.IsLeftOf(20, -1));

    // Widths 4 and 6, half way: 5 to the left.
    CAlignment b = Line({0, 20}, {0, 0}, 5);
    b.nodes[0].leftWidth = 4;
    b.nodes[1].leftWidth = 6;
    // Widths set by hand do not reach the stored edges until they are resolved again.
    b.ResolveEdges();
    ASSERT_TRUE(b.LeftEdgeAtChainage(10, x, y));
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);

    // Collinear interior node: the offset is square to the incoming segment.
    CAlignment c = Line({0, 10, 20}, {0, 0, 0}, 5);
    // On a straight run the offset lines of both segments coincide and have no single crossing, so
    // a mitre cannot be computed here.
    ASSERT_TRUE(c.OffsetPointAtNode(1, 3, x, y));
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, -3, 1e-9);
    CAlignment one = Line({5}, {5}, 5);
    // A single node has no direction, hence no left or right.
    EXPECT_FALSE(one.GetLeftEdgePoint(0, x, y));
}

TEST(Alignment, InsertNodeByTheDistanceRule)
{
    CAlignment a;
    a.defaultWidth = 10;
    // InsertNode returns the index that the new node received; the first one in an empty alignment
    // gets 0.
    EXPECT_EQ(a.InsertNode(0, 0), 0);
    EXPECT_EQ(a.InsertNode(100, 0), 1);
    // Beyond the first node.
    EXPECT_EQ(a.InsertNode(-20, 0), 0);
    // A node with no segment to interpolate from gets half the default width on each side, here 10
    // / 2.
    EXPECT_DOUBLE_EQ(a.nodes[0].leftWidth, 5);
    // Into the segment 20 -> 100 (from x = 0), widths interpolated.
    a.nodes[1].leftWidth = 2;
    a.nodes[2].leftWidth = 12;
    EXPECT_EQ(a.InsertNode(25, 3), 2);
    // The share is the straight distance from the previous node over the segment length, not the
    // projected one: 25.18 / 100 of the way from 2 to 12 gives about 4.52.
    EXPECT_NEAR(a.nodes[2].leftWidth, 2 + 10 * std::hypot(25, 3) / 100, 1e-9);
    // Beyond the last node nobody takes it: appended.
    EXPECT_EQ(a.InsertNode(130, 0), 4);
    // Chainages follow the new node off the axis: 20 + 25.18 + 75.06 + 30, about 150.24.
    EXPECT_NEAR(a.nodes[4].value, 20 + std::hypot(25, 3) + std::hypot(75, 3) + 30, 1e-9);

    platform::ScopedPrompt prompt;
    // The x values are now -20, 0, 25, 100 and 130. Deleting nodes 1, 3 and 4 leaves -20 and 25.
    a.nodes[1].selected = a.nodes[3].selected = a.nodes[4].selected = true;
    // The answer has to be queued before the call that asks the question.
    prompt->Script(platform::Answer::Yes);
    EXPECT_TRUE(a.DeleteSelectedNodes());
    EXPECT_TRUE(prompt->Saw("Do you wish to delete 3 allway stop alignment nodes"));
    ASSERT_EQ(a.GetNodeCount(), 2);
    EXPECT_DOUBLE_EQ(a.nodes[1].x, 25);
    prompt->Clear();
    // With nothing marked there is nothing to confirm, so no question may appear.
    EXPECT_FALSE(a.DeleteSelectedNodes());
    EXPECT_EQ(prompt->Count(), 0u);

    // Widths that are not numbers or too wide become half the default.
    CAlignment b = Line({0, 10}, {0, 0}, 8);
    b.nodes[0].leftWidth = 5000;
    // NaN makes any comparison false, so a test for "too wide" alone would let it through.
    b.nodes[1].rightWidth = std::nan("");
    b.ResolveEdges();
    EXPECT_DOUBLE_EQ(b.nodes[0].leftWidth, 4);
    EXPECT_DOUBLE_EQ(b.nodes[1].rightWidth, 4);
    // The edge is computed from the corrected width, half of 8, and not from 5000.
    EXPECT_NEAR(b.nodes[0].leftEdgeY, 4, 1e-9);
}

TEST(Alignment, HitTestsAndDragging)
{
    ViewConversion view;  // world units are pixels, y down
    CAlignment a = Line({100, 200}, {100, 100}, 20);
    // The reach is measured per axis: 9 off in both directions hits although that is 12.7 away,
    // while 10 along one axis misses.
    EXPECT_TRUE(a.HitTestNodes(view, 109, 91));
    EXPECT_TRUE(a.nodes[0].selected);
    EXPECT_FALSE(a.HitTestNodes(view, 110, 100));
    // A second click on a marked node starts dragging it.
    EXPECT_TRUE(a.HitTestNodes(view, 100, 100));
    EXPECT_EQ(a.selectedNode, 0);
    EXPECT_TRUE(a.Drag(view, 110, 120));
    EXPECT_NEAR(a.nodes[0].x, 110, 1e-6);
    EXPECT_NEAR(a.nodes[0].y, 120, 1e-6);
    // Ending the drag clears both the mark and selectedNode, so the next click starts afresh.
    EXPECT_TRUE(a.EndDrag());
    EXPECT_FALSE(a.nodes[0].selected);
    EXPECT_EQ(a.selectedNode, -1);

    CAlignment b = Line({0, 100}, {0, 0}, 20);
    EXPECT_TRUE(b.HitTestLine(view, 50, 5));
    EXPECT_TRUE(b.selected);
    b.selected = false;
    // The line is caught at 5 pixels but not at 6, whether sideways or, as in the next check,
    // beyond its end.
    EXPECT_FALSE(b.HitTestLine(view, 50, 6));
    EXPECT_FALSE(b.HitTestLine(view, 106, 0));
}

// ---- gridding
// ----------------------------------------------------------------------------------------

class GriddingTest : public hydrotest::HydrologyJobTest {
protected:
    CAlignment Outlet(std::vector<double> X, std::vector<double> Y, double width)
    {
        CAlignment a = Line(std::move(X), std::move(Y), width);
        return a;
    }
    // Counts grid points by their full code, prefix included, such as "outletcl".
    static int Count(const CAlignment& a, const std::string& code)
    {
        return static_cast<int>(std::count_if(a.gridPoints.begin(), a.gridPoints.end(),
                                              [&](const auto& p) { return p.Code() == code; }));
    }
};

TEST_F(GriddingTest, StraightLineGivesTheStationExample)
{
    Plane(-50, -50, 10, 10);
    FormTri& natural = Model(0);
    FormTri& design = Model(1);
    CAlignment a = Outlet({0, 25}, {0, 0}, 10);
    // Has to be read before gridding, which adds its own points and raises the highest number.
    const int first = m_doc->m_points.GetHighestNumber() + 1;
    // Four stations with three points each: every 10 along the line, plus its end at 25.
    ASSERT_EQ(a.Grid(*m_doc, "o", -1, &natural, &design, "outlet", "o", 0, 0), 12);
    std::vector<double> centres;
    for (const auto& p : a.gridPoints)
        if (p.Code() == "outletcl") centres.push_back(p.chainage);
    EXPECT_EQ(centres, (std::vector<double>{0, 10, 20, 25}));
    // Numbered centre, left, right per station, then the end points.
    const char* codes[] = {"outletcl", "outletledge", "outletredge"};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(a.gridPoints[static_cast<std::size_t>(k)].number, first + k);
        EXPECT_EQ(a.gridPoints[static_cast<std::size_t>(k)].Code(), codes[k % 3]) << k;
    }
    EXPECT_NEAR(a.gridPoints[1].y, 10, 1e-9);
    EXPECT_NEAR(a.gridPoints[1].offset, -10, 1e-9);
    // The last two entries are the left and right edge at the end station.
    EXPECT_NEAR(a.gridPoints[10].offset, -10, 1e-9);
    EXPECT_NEAR(a.gridPoints[11].offset, 10, 1e-9);
    // Every point went to the database, with the heights of both planes.
    for (const auto& p : a.gridPoints) {
        const int r = m_doc->m_points.FindPoint(p.number);
        ASSERT_GE(r, 0);
        EXPECT_NEAR(m_doc->m_points.GetHeight(r), Natural(p.x, p.y), 1e-3);
        EXPECT_NEAR(m_doc->m_points.GetDesignHeight(r), Design(p.x, p.y), 1e-3);
        EXPECT_EQ(m_doc->m_points.GetDescription(r), "o");
    }
    CStringStore* store = m_doc->FindStringFolder("o");
    ASSERT_NE(store, nullptr);
    // A set, because the order of the strings in the folder is not part of what is checked.
    std::set<std::string> names;
    for (int i = 0; i < store->GetStringCount(); ++i) names.insert(store->GetStringName(i));
    EXPECT_EQ(names, (std::set<std::string>{"left", "cl", "right", "start", "end"}));

    // Gridding an alignment that already has grid points adds nothing and says why.
    ASSERT_EQ(a.Grid(*m_doc, "o", -1, &natural, &design, "outlet", "o", 0, 0), 0);
    EXPECT_TRUE(m_prompt->Saw("need to ungrid first"));
}

TEST_F(GriddingTest, LShapedBoxOutletOverTiltedPlanes)
{
    Plane(-50, -50, 15, 10);
    FormTri& natural = Model(0);
    FormTri& design = Model(1);
    CAlignment a = Outlet({0, 40, 40}, {0, 0, 30}, 10);
    // The last two arguments switch the box on and give its full width: 4 puts the box points at
    // offset 2 on either side.
    ASSERT_GT(a.Grid(*m_doc, "L", -1, &natural, &design, "outlet", "L", 1, 4), 0);

    std::vector<double> chainages;
    for (const auto& p : a.gridPoints)
        if (p.Code() == "outletcl") chainages.push_back(p.chainage);
    // The bend at 40 and the end at 70 fall on regular stations and still appear only once.
    EXPECT_EQ(chainages, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(Count(a, "outletlbox"), 8);
    EXPECT_EQ(Count(a, "outletrbox"), 8);
    // One station: five points in the order of the cross section.
    const char* order[] = {"outletcl", "outletlbox", "outletledge", "outletrbox", "outletredge"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(a.gridPoints[static_cast<std::size_t>(k)].Code(), order[k]);
    for (const auto& p : a.gridPoints) {
        const std::string code = p.Code();
        // At the bend the outer box point is the box line's mitred corner.
        const bool atNode = std::fabs(p.chainage - 40) < 1e-9 || std::fabs(p.chainage - 70) < 1e-9;
        if (code == "outletlbox" || code == "outletrbox") {
            if (!atNode) {
                EXPECT_NEAR(FromCentre(a, p.x, p.y), 2, 1e-6) << code << " " << p.chainage;
            }
            EXPECT_DOUBLE_EQ(std::fabs(p.offset), 2);
        }
        if ((code == "outletledge" || code == "outletredge") && !atNode) {
            // This holds up to a width of 10: at chainage 30 the left edge point (30, 10) is 10
            // from both legs, and a wider side would come closer to the other leg.
            EXPECT_NEAR(FromCentre(a, p.x, p.y), 10, 1e-6) << code << " " << p.chainage;
        }
        EXPECT_NEAR(p.height, Natural(p.x, p.y), 1e-3);
        EXPECT_NEAR(p.designHeight, Design(p.x, p.y), 1e-3);
    }
    CStringStore* store = m_doc->FindStringFolder("L");
    ASSERT_NE(store, nullptr);
    std::set<std::string> names;
    int zigzag = -1;
    for (int i = 0; i < store->GetStringCount(); ++i) {
        names.insert(store->GetStringName(i));
        if (store->GetStringName(i) == "leftedge") zigzag = i;
    }
    EXPECT_EQ(names, (std::set<std::string>{"left", "leftedge", "cl", "rightedge", "right", "start",
                                            "end"}));
    ASSERT_GE(zigzag, 0);
    // Eight stations with two vertices each.
    EXPECT_EQ(store->GetVertexCount(zigzag), 16);  // an edge point before each box point
}

TEST_F(GriddingTest, CrossingsOfTheDesignBoundaryAndMissingSurfaces)
{
    Plane(-50, -50, 10, 10);
    FormTri& natural = Model(0);
    // A design model ending at x = 25 (cells with i < 7).
    auto design = std::make_unique<FormTri>();
    design->SetPointDatabase(&m_doc->m_points);
    design->SetSurfaceKind(1);
    // Number of the grid point in column i, row j. Numbers start at 1 and run up each column of 11
    // points, so num(1, 0) is 12; the formula depends on the 10 cells per column given to Plane.
    auto num = [&](int i, int j) { return 1 + i * 11 + j; };
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 10; ++j) {
            // Each cell becomes two triangles over points that the natural surface uses as well.
            for (auto [a, b, c] : {std::tuple{num(i, j), num(i + 1, j), num(i + 1, j + 1)},
                                   std::tuple{num(i, j), num(i + 1, j + 1), num(i, j + 1)}})
                design->AppendTriangle(a, b, c, m_doc->m_points.FindPoint(a),
                                       m_doc->m_points.FindPoint(b), m_doc->m_points.FindPoint(c));
        }
    CAlignment a = Outlet({5, 35}, {5, 5}, 4);
    ASSERT_GT(a.Grid(*m_doc, "x", -1, &natural, design.get(), "outlet", "x", 0, 0), 0);
    // Regular stations fall at x = 5, 15, 25 and 35, so a centre point at x = 20 can only come
    // from crossing the edge of the design model. Its chainage is 20 - 5 = 15.
    const auto crossing = std::find_if(a.gridPoints.begin(), a.gridPoints.end(), [](const auto& p) {
        return p.Code() == "outletcl" && std::fabs(p.x - 20) < 1e-6;
    });
    ASSERT_NE(crossing, a.gridPoints.end());
    EXPECT_NEAR(crossing->chainage, 15, 1e-6);
    // Beyond the design model the design height is undefined.
    const auto beyond = std::find_if(a.gridPoints.begin(), a.gridPoints.end(), [](const auto& p) {
        return p.Code() == "outletcl" && p.x > 30;
    });
    ASSERT_NE(beyond, a.gridPoints.end());
    EXPECT_GT(beyond->designHeight, 1e10);

    CAlignment b = Outlet({0, 10}, {-20, -20}, 4);
    // Without a design surface the call stops before creating any points.
    EXPECT_EQ(b.Grid(*m_doc, "y", -1, &natural, nullptr, "outlet", "y", 0, 0), 0);
    EXPECT_TRUE(m_prompt->Saw("needs a natural and a design surface"));
    EXPECT_TRUE(b.gridPoints.empty());
}

TEST_F(GriddingTest, FeetSpacingAndOneNode)
{
    Plane(-50, -50, 10, 10);
    FormTri& natural = Model(0);
    FormTri& design = Model(1);
    // This unit setting changes the station spacing from 10 to 30.
    m_doc->m_nLengthUnit2 = 1;
    CAlignment a = Outlet({-40, 40}, {0, 0}, 4);
    a.Grid(*m_doc, "f", -1, &natural, &design, "outlet", "f", 0, 0);
    EXPECT_EQ(Count(a, "outletcl"), 4);  // 0, 30, 60, end 80

    CAlignment one = Outlet({5}, {5}, 4);
    // One node gives no direction for the edges, so only the centre point is made.
    EXPECT_EQ(one.Grid(*m_doc, "one", -1, &natural, &design, "outlet", "one", 0, 0), 1);
    EXPECT_EQ(one.gridPoints[0].Code(), "outletcl");
}

}  // namespace
