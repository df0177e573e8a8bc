// Points on the nodes of the first grading grid: numbered from the next
// thousand, the last row and column included when the extents are whole
// multiples of the cells, and nothing without a grid.
#include "planview/GridMarkPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/PointDatabase.h"
#include "planview/PlanViewProfile.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

class GridMarkPointsTest : public hydrotest::HydrologyJobTest {
protected:
    CPlanGrid Grid(double extentX, double extentY, double cellX, double cellY)
    {
        CPlanGrid g;
        g.originX = 10;
        g.originY = 20;
        g.xBearing = 90;  // rows go east
        g.yBearing = 0;   // columns go north
        g.extentX = extentX;
        g.extentY = extentY;
        g.cellX = cellX;
        g.cellY = cellY;
        return g;
    }
};

TEST_F(GridMarkPointsTest, NumbersStartAtTheNextThousand)
{
    EXPECT_EQ(planview::NextThousand(m_doc->m_points), 1000);
    struct Case {
        std::int32_t highest, first;
    };
    for (const Case c : {Case{1, 1000}, Case{998, 1000}, Case{999, 2000}, Case{1000, 2000},
                         Case{1999, 3000}, Case{2500, 3000}}) {
        m_doc->AddPoint("", c.highest, 0, 0, 1.0f, "", "", 0, 0, 0, 0, 0, 0, true);
        EXPECT_EQ(planview::NextThousand(m_doc->m_points), c.first) << c.highest;
    }
}

TEST_F(GridMarkPointsTest, NodesOfANonSquareGridIncludeTheLastRowAndColumn)
{
    // 20 x 8 in cells of 10 x 4: 3 rows of 3 nodes.
    const auto nodes = planview::GridNodes(Grid(20, 8, 10, 4));
    ASSERT_EQ(nodes.size(), 9u);
    for (const auto& n : nodes) {
        EXPECT_NEAR(n.x, 10 + 10 * n.row, 1e-9);
        EXPECT_NEAR(n.y, 20 + 4 * n.column, 1e-9);
    }
    EXPECT_EQ(nodes.back().row, 2);
    EXPECT_EQ(nodes.back().column, 2);
    // Started half a cell of each axis in (the centres of the cells).
    const auto centres = planview::GridNodes(Grid(20, 8, 10, 4), 5, 2);
    ASSERT_EQ(centres.size(), 4u);
    EXPECT_NEAR(centres[0].x, 15, 1e-9);
    EXPECT_NEAR(centres[0].y, 22, 1e-9);
    EXPECT_NEAR(centres[3].x, 25, 1e-9);
    EXPECT_NEAR(centres[3].y, 26, 1e-9);
    // Cells too small for a walk give no nodes.
    EXPECT_TRUE(planview::GridNodes(Grid(20, 8, 0.001, 4)).empty());
}

TEST_F(GridMarkPointsTest, StoredGridPointsNeedBothHeightsAndAddedOnesNone)
{
    Plane(0, 0, 2, 10);  // numbers 1 .. 9
    CPlanGridList grids;
    // Without a grid: nothing, and the adder says so.
    EXPECT_EQ(planview::StoreGridPoints(*m_doc, grids, {}, {}).added, 0);
    const planview::GridPointsOutcome none = planview::AddPointsOnGrid(*m_doc, grids);
    EXPECT_TRUE(none.noGrid);
    EXPECT_EQ(none.added, 0);
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 9);

    grids.Add(Grid(20, 8, 10, 4));
    // Heights only east of x = 25: the first two rows are left out.
    const auto natural = [](double x, double) { return x > 25 ? 50.0 : 1e15; };
    const auto design = [](double x, double y) { return x + y; };
    const planview::GridPointsOutcome stored =
        planview::StoreGridPoints(*m_doc, grids, natural, design);
    EXPECT_EQ(stored.firstNumber, 1000);
    ASSERT_EQ(stored.added, 3);
    const CPointDatabase& p = m_doc->m_points;
    const std::int32_t r = p.FindPoint(1001);
    ASSERT_GE(r, 0);
    EXPECT_STRCASEEQ(p.GetLayerName(r).c_str(), "grid");
    EXPECT_EQ(p.GetCode(r), "grid");
    EXPECT_EQ(p.GetDescription(r), "grid point");
    EXPECT_NEAR(p.GetX(r), 30, 1e-9);
    EXPECT_NEAR(p.GetY(r), 24, 1e-9);
    EXPECT_FLOAT_EQ(static_cast<float>(p.GetHeight(r)), 50.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.GetDesignHeight(r)), 54.0f);

    const planview::GridPointsOutcome added = planview::AddPointsOnGrid(*m_doc, grids);
    EXPECT_EQ(added.firstNumber, 2000);
    EXPECT_EQ(added.added, 9);
    const std::int32_t a = p.FindPoint(2008);
    ASSERT_GE(a, 0);
    EXPECT_STRCASEEQ(p.GetLayerName(a).c_str(), "grid");
    EXPECT_EQ(p.GetCode(a), "");
    EXPECT_GT(std::fabs(p.GetHeight(a)), 1e10);
    EXPECT_NEAR(p.GetX(a), 30, 1e-9);
    EXPECT_NEAR(p.GetY(a), 28, 1e-9);
}

}  // namespace
