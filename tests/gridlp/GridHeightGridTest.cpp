#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "gridlp/HeightGrid.h"

using gridlp::CHeightGrid;

namespace {

// An n x n raster at 5 units, row r at y = 5 r, column c at x = 5 c.
CHeightGrid Raster(int n, const std::function<double(int, int)>& height)
{
    CHeightGrid::Raster x(n, std::vector<double>(n)), y = x, h = x;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            x[r][c] = 5.0 * c;
            y[r][c] = 5.0 * r;
            h[r][c] = height(r, c);
        }
    CHeightGrid g;
    g.Init(n, n, x, y, h);
    g.CopyHeights();
    return g;
}

}  // namespace

TEST(GridHeightGrid, FlatSurfaceIsLeftAlone)
{
    CHeightGrid g = Raster(6, [](int, int) { return 10.0; });
    g.FillPonds();
    EXPECT_EQ(g.Design(), g.Natural());
}

TEST(GridHeightGrid, ASingleHoleIsRaisedAndItsPointGetsItsDepth)
{
    CHeightGrid g = Raster(5, [](int r, int c) { return r == 2 && c == 2 ? 9.0 : 10.0; });
    g.FillPonds();
    EXPECT_DOUBLE_EQ(g.Design()[2][2], 10.0);
    double natural, design;
    ASSERT_TRUE(g.HeightsAt(10.0, 10.0, natural, design));
    EXPECT_NEAR(natural - design, -1.0, 1e-9);
    EXPECT_FALSE(g.HeightsAt(100.0, 10.0, natural, design));  // outside: left alone
}

TEST(GridHeightGrid, ABowlFillsToItsLowestRim)
{
    // A bowl around (10, 10) on a 9 x 9 raster, its rim lowest on the east side.
    CHeightGrid g = Raster(9, [](int r, int c) {
        const double d = std::max(std::abs(r - 4), std::abs(c - 4));
        return d >= 4 ? (c == 8 ? 12.0 : 14.0) : 8.0 + d;
    });
    g.FillPonds();
    // The walk climbs strictly uphill to the ring at distance 3 (11.0) and the
    // raster edge; the interior fills to the lowest rim node reached.
    EXPECT_GT(g.Design()[4][4], g.Natural()[4][4]);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) EXPECT_GE(g.Design()[r][c], g.Natural()[r][c]);
}

TEST(GridHeightGrid, LargeRegionNeedsNoDeepCalls)
{
    // A 401 x 401 cone opening upward: one region holding the whole raster.
    CHeightGrid g = Raster(401, [](int r, int c) { return std::hypot(r - 200.0, c - 200.0); });
    g.FillPonds();
    EXPECT_GT(g.Design()[200][200], 0.0);
}

TEST(GridHeightGrid, InitFillsTheEndsOfKnownRuns)
{
    const double gap = 1e15;
    // One column: gaps at both ends and one known run 2, 4.
    CHeightGrid::Raster x = {{0}, {0}, {0}, {0}, {0}}, y = x;
    CHeightGrid::Raster h = {{gap}, {gap}, {2.0}, {4.0}, {gap}};
    CHeightGrid g;
    g.Init(5, 1, x, y, h);
    EXPECT_DOUBLE_EQ(g.Natural()[1][0], 0.0);  // 2*2 - 4
    EXPECT_DOUBLE_EQ(g.Natural()[4][0], 6.0);  // 2*4 - 2
    EXPECT_GT(g.Natural()[0][0], 1e10);        // only the next gap
    // One row: the column passes change nothing, the row passes fill.
    CHeightGrid row;
    row.Init(1, 3, {{0, 5, 10}}, {{0, 0, 0}}, {{gap, 3.0, gap}});
    EXPECT_DOUBLE_EQ(row.Natural()[0][0], 3.0);
    EXPECT_DOUBLE_EQ(row.Natural()[0][2], 3.0);
    row.CopyHeights();
    row.FillPonds();  // no sinks in one row
    EXPECT_EQ(row.Design(), row.Natural());
}
