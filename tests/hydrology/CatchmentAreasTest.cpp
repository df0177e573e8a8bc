// The catchment raster: refusals of rasters that cannot be laid, and the
// catchments of surfaces whose drainage is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "hydrology/CatchmentAreas.h"
#include "tests/support/TestNames.h"

namespace catchmenttest {

using hydrology::CCatchmentAreas;
using hydrology::HeightFunction;
using hydrology::ModelExtents;
using hydrology::RasterGeometry;

const ModelExtents kField{0, 0, 100, 100, true};

// The function inside the box and no surface outside it, as a triangle
// model answers beyond its triangles.
HeightFunction Boxed(std::function<double(double, double)> f, const ModelExtents& box = kField)
{
    return [f, box](double x, double y) {
        if (x < box.minX || x > box.maxX || y < box.minY || y > box.maxY) return 1e15;
        return f(x, y);
    };
}

struct RefusalCase {
    const char* description;
    ModelExtents box;
    int n;
    bool laid;
};

class CatchmentRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CatchmentRefusal, ARasterIsLaidOnlyOverAnExtentWithAtLeastThreeCells)
{
    const RefusalCase& c = GetParam();
    CCatchmentAreas areas;
    // A raster from an earlier run must not survive a refused one.
    ASSERT_TRUE(areas.BuildGrid(kField, Boxed([](double, double) { return 1.0; }), 10));
    EXPECT_EQ(areas.BuildGrid(c.box, Boxed([](double, double) { return 1.0; }), c.n), c.laid);
    EXPECT_EQ(hydrology::RasterRefusal(c.box, c.n).empty(), c.laid);
    if (c.laid) {
        EXPECT_GT(areas.cellSize, 0);
        EXPECT_EQ(areas.cells.size(), static_cast<size_t>(areas.rows * areas.columns));
    } else {
        EXPECT_TRUE(areas.cells.empty());
        EXPECT_EQ(areas.rows, 0);
        // The rest of the command runs on the empty raster without harm.
        EXPECT_TRUE(areas.FillSinks());
        EXPECT_EQ(areas.CountSinks(), 0);
        EXPECT_TRUE(areas.SetFlowDirections());
        EXPECT_TRUE(areas.LabelCatchments());
        EXPECT_EQ(areas.CatchmentCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Catchments, CatchmentRefusal,
    ::testing::Values(
        RefusalCase{"a single point", {5, 5, 5, 5, true}, 100, false},
        RefusalCase{"no triangles", {}, 100, false}, RefusalCase{"two cells", kField, 2, false},
        RefusalCase{"no cells", kField, 0, false}, RefusalCase{"negative", kField, -5, false},
        RefusalCase{"more than memory", kField, hydrology::kMaxRasterCells + 1, false},
        RefusalCase{"three cells", kField, 3, true},
        RefusalCase{"a line along x", {0, 5, 100, 5, true}, 100, true},
        RefusalCase{"the command's hundred", kField, 100, true}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

TEST(Catchments, TheRasterReachesOneCellBeyondTheModelOnEverySide)
{
    CCatchmentAreas areas;
    ASSERT_TRUE(areas.BuildGrid({0, 0, 100, 50, true},
                                Boxed([](double, double) { return 1.0; }, {0, 0, 100, 50, true}),
                                22));
    EXPECT_DOUBLE_EQ(areas.cellSize, 5.0);
    EXPECT_DOUBLE_EQ(areas.originX, -5.0);
    EXPECT_DOUBLE_EQ(areas.originY, -5.0);
    EXPECT_EQ(areas.columns, 22);
    EXPECT_EQ(areas.rows, 12);
    // The border cells lie off the model; the first inner cells on it.
    EXPECT_TRUE(CCatchmentAreas::IsUndefined(areas.At(0, 5).height));
    EXPECT_TRUE(CCatchmentAreas::IsUndefined(areas.At(5, 21).height));
    EXPECT_DOUBLE_EQ(areas.At(1, 1).sampledHeight, 1.0);
}

// Boxes whose sides are no whole number of cells, and one whose longer side
// comes out a hair short of a whole number: the last row and column still
// lie beyond the model, so every border cell is off it.
TEST(Catchments, TheBorderCellsLieOffTheModelWhateverItsSides)
{
    const ModelExtents boxes[] = {{0, 0, 100, 38.5, true},
                                  {0, 0, 100, 39.9, true},
                                  {0, 0, 38.5, 100, true},
                                  {283.91, 1070.17, 901.37, 1533.83, true},
                                  {0.1, 0.2, 0.1 + 9.8, 0.2 + 7.77, true}};
    for (const ModelExtents& box : boxes) {
        SCOPED_TRACE(box.maxX);
        SCOPED_TRACE(box.maxY);
        for (int n : {22, 100}) {
            RasterGeometry g;
            ASSERT_TRUE(LayRaster(box, n, g));
            EXPECT_LT(g.CentreX(0), box.minX);
            EXPECT_LT(g.CentreY(0), box.minY);
            EXPECT_GT(g.CentreX(g.columns - 1), box.maxX);
            EXPECT_GT(g.CentreY(g.rows - 1), box.maxY);
            EXPECT_EQ(std::max(g.columns, g.rows), n) << "the longer side";
        }
    }
}

// Runs the command's steps; false when sinks are left.
bool Compute(CCatchmentAreas& areas, const HeightFunction& f, int n = 22)
{
    if (!areas.BuildGrid(kField, f, n)) return false;
    areas.FillSinks();
    if (areas.CountSinks() != 0) return false;
    areas.SetFlowDirections();
    areas.LabelCatchments();
    return true;
}

// Cells of each catchment.
std::map<int, std::vector<const CCatchmentAreas::CellCA*>> ByCatchment(const CCatchmentAreas& a)
{
    std::map<int, std::vector<const CCatchmentAreas::CellCA*>> out;
    for (const auto& c : a.cells)
        if (!CCatchmentAreas::IsUndefined(c.height)) out[c.catchment].push_back(&c);
    return out;
}

TEST(Catchments, TwoValleysAreTwoCatchmentsSplitAtTheRidgeNumberedByTheirOutlets)
{
    // Thalwegs at x 27.5 and 77.5 falling south, the ridge between at 52.5.
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas, Boxed([](double x, double y) {
                            return 10 + 0.1 * std::min(std::fabs(x - 27.5), std::fabs(x - 77.5)) +
                                   0.01 * y;
                        })));
    const auto groups = ByCatchment(areas);
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& c : areas.cells) {
        if (CCatchmentAreas::IsUndefined(c.height)) continue;
        const double x = areas.originX + areas.cellSize * (c.column + 0.5);
        if (x < 52.4) EXPECT_EQ(c.catchment, 0) << c.row << "," << c.column;
        if (x > 52.6) EXPECT_EQ(c.catchment, 1) << c.row << "," << c.column;
    }
    // Each outlet is its thalweg's cell on the south edge.
    EXPECT_EQ(areas.At(1, 6).flowCode, -1);
    EXPECT_EQ(areas.At(1, 16).flowCode, -1);
    // A third of the model each side of the ridge, within one cell per row.
    const double cell = areas.cellSize * areas.cellSize;
    const int rows = areas.rows - 2;
    EXPECT_NEAR(groups.at(1).size() * cell, 47.5 * 100, rows * cell);
}

TEST(Catchments, AVValleyIsOneCatchmentDrainingOutAtTheLowEndOfItsThalweg)
{
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas, Boxed([](double x, double y) {
                            return 10 + 0.1 * std::fabs(x - 52.5) + 0.01 * y;
                        })));
    const auto groups = ByCatchment(areas);
    ASSERT_EQ(groups.size(), 1u);
    // The one outlet: the thalweg's cell at the south edge (centre x 52.5).
    int outlets = 0;
    for (const auto& c : areas.cells)
        if (!CCatchmentAreas::IsUndefined(c.height) && c.flowCode == -1) {
            ++outlets;
            EXPECT_EQ(c.row, 1);
            EXPECT_DOUBLE_EQ(areas.originX + areas.cellSize * (c.column + 0.5), 52.5);
        }
    EXPECT_EQ(outlets, 1);
}

TEST(Catchments, AClosedPitIsFilledToItsSpillLevelAndJoinsTheCatchmentOverItsRim)
{
    // A plane rising to the north with a pit 2 deep at its centre.
    auto f = [](double x, double y) {
        const double r = std::hypot(x - 52.5, y - 52.5);
        return 10 + 0.05 * y - 2.0 * std::max(0.0, 1.0 - r / 20.0);
    };
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas, Boxed(f)));
    const auto& pit = areas.At(11, 11);  // centre (52.5, 52.5)
    EXPECT_DOUBLE_EQ(pit.sampledHeight, f(52.5, 52.5));
    // Filled up to the rim on its downhill side at least, and drained.
    EXPECT_GT(pit.height, f(52.5, 32.5) - 1e-9);
    EXPECT_NE(pit.flowCode, -1);
    EXPECT_GE(pit.catchment, 0);
    // Every defined cell ends in a catchment.
    for (const auto& c : areas.cells)
        if (!CCatchmentAreas::IsUndefined(c.height)) {
            EXPECT_GE(c.catchment, 0);
        }
}

TEST(Catchments, FlatGroundGetsAFallSoThatEveryCellDrains)
{
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas, Boxed([](double, double) { return 5.0; })));
    for (const auto& c : areas.cells) {
        if (CCatchmentAreas::IsUndefined(c.height)) continue;
        EXPECT_GE(c.catchment, 0);
        // Cells next to the edge stay; the others rise by 0.001 a cell.
        EXPECT_GE(c.height, 5.0);
    }
    EXPECT_DOUBLE_EQ(areas.At(1, 1).height, 5.0);
    EXPECT_NEAR(areas.At(2, 5).height, 5.001, 1e-9);
}

TEST(Catchments, EqualLowestNeighboursDrainToTheSmallerCode)
{
    // A ridge along a column, level along it: a cell of the ridge sees six
    // equal lowest neighbours, three west (codes 0, 1, 2) and three east
    // (4, 5, 6), and takes code 0; a cell east of it takes code 4.
    CCatchmentAreas areas;
    ASSERT_TRUE(
        Compute(areas, Boxed([](double x, double) { return 10 - 0.1 * std::fabs(x - 52.5); })));
    EXPECT_EQ(areas.At(5, 11).flowCode, 0);
    EXPECT_EQ(areas.At(5, 12).flowCode, 4);
}

}  // namespace catchmenttest
