// The hydrology rasters over triangulated surfaces: the catchments of a
// field whose water runs down a tail drain narrower than the raster's cells
// and of a plane, a cone and a valley whose outlets are known, and the
// rainfall run-off of a plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "hydrology/CatchmentAreas.h"
#include "hydrology/RainfallModel.h"
#include "surface/FormTri.h"
#include "tests/support/SurfaceTestJob.h"
#include "tests/support/TestNames.h"

namespace rastersurfacetest {

using hydrology::CCatchmentAreas;

// The command's count of cells along the longer side.
constexpr int kCells = 100;

class RasterSurface : public SurfaceTestJob {
protected:
    // Survey points on the grid of the given eastings and northings with the
    // surface's heights, two triangles to every rectangle of it.
    FormTri& Survey(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::function<double(double, double)>& height)
    {
        const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
        std::vector<std::int32_t> record(static_cast<std::size_t>(nx * ny));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                const int number = 1 + i * ny + j;
                record[static_cast<std::size_t>(i * ny + j)] =
                    Add(number, xs[i], ys[j], static_cast<float>(height(xs[i], ys[j])));
            }
        Index();
        Bind(m_model);
        m_model.SetSurfaceKind(0);
        auto tri = [&](int a, int b, int c) {
            m_model.AppendTriangle(a + 1, b + 1, c + 1, record[static_cast<std::size_t>(a)],
                                   record[static_cast<std::size_t>(b)],
                                   record[static_cast<std::size_t>(c)]);
        };
        for (int i = 0; i + 1 < nx; ++i)
            for (int j = 0; j + 1 < ny; ++j) {
                const int a = i * ny + j, b = (i + 1) * ny + j;
                tri(a, b, b + 1);
                tri(a, b + 1, a + 1);
            }
        return m_model;
    }

    static std::vector<double> Steps(double from, double to, double step)
    {
        std::vector<double> v;
        for (double x = from; x < to - 1e-9; x += step) v.push_back(x);
        v.push_back(to);
        return v;
    }

    // The command's steps; false when sinks are left.
    bool Compute(CCatchmentAreas& areas)
    {
        if (!areas.BuildGrid(m_model, kCells)) return false;
        areas.FillSinks();
        if (areas.CountSinks() != 0) return false;
        areas.SetFlowDirections();
        areas.LabelCatchments();
        return true;
    }

    FormTri m_model;
};

// Cells of each catchment.
std::map<int, int> CellsByCatchment(const CCatchmentAreas& areas)
{
    std::map<int, int> out;
    for (const auto& c : areas.cells)
        if (!CCatchmentAreas::IsUndefined(c.height)) ++out[c.catchment];
    return out;
}

// A digest of every cell's catchment, row by row.
std::uint64_t Digest(const CCatchmentAreas& areas)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& c : areas.cells) {
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.catchment));
        h *= 1099511628211ull;
    }
    return h;
}

// A 40-ha field (500 m east by 800 m north, shot every 10 m) falling east
// at 0.1 % to a V tail drain 6 m wide along its east edge, 0.3 m deep at
// its head, whose invert falls south at 0.1 % to the field's low corner in
// the south-east; a 6 m strip of the field lies beyond the drain.
constexpr double kFieldEast = 500, kFieldNorth = 800;
constexpr double kDrainLeft = 488, kDrainInvert = 491, kDrainRight = 494;

double TailDrainField(double x, double y)
{
    const double ground = 100.0 - 0.001 * x;
    if (x <= kDrainLeft || x >= kDrainRight) return ground;
    const double invert = 100.0 - 0.001 * kDrainInvert - 0.3 - 0.001 * (kFieldNorth - y);
    const double edge = x < kDrainInvert ? 100.0 - 0.001 * kDrainLeft : 100.0 - 0.001 * kDrainRight;
    const double t = std::fabs(x - kDrainInvert) / (kDrainInvert - kDrainLeft);
    return invert + t * (edge - invert);
}

TEST_F(RasterSurface, AFieldDrainingDownATailDrainNarrowerThanACellIsOneCatchment)
{
    std::vector<double> xs = Steps(0, 480, 10);
    for (double x : {kDrainLeft, kDrainInvert, kDrainRight, kFieldEast}) xs.push_back(x);
    Survey(xs, Steps(0, kFieldNorth, 10), TailDrainField);
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas));
    ASSERT_GT(areas.cellSize, kDrainRight - kDrainLeft) << "the drain is narrower than a cell";

    const auto groups = CellsByCatchment(areas);
    int defined = 0, largest = 0, biggest = -1;
    for (const auto& [k, n] : groups) {
        defined += n;
        if (n > largest) {
            largest = n;
            biggest = k;
        }
    }
    EXPECT_GE(largest, 0.9 * defined) << groups.size() << " catchments";
    // The largest catchment's outlet is the cell at the low corner.
    int outlets = 0;
    for (const auto& c : areas.cells) {
        if (CCatchmentAreas::IsUndefined(c.height) || c.flowCode != -1 || c.catchment != biggest)
            continue;
        ++outlets;
        const double x = areas.originX + areas.cellSize * (c.column + 0.5);
        const double y = areas.originY + areas.cellSize * (c.row + 0.5);
        EXPECT_NEAR(x, kDrainInvert, areas.cellSize) << "outlet at " << x << ", " << y;
        EXPECT_LT(y, areas.cellSize) << "outlet at " << x << ", " << y;
    }
    EXPECT_EQ(outlets, 1);
}

// The outlets (cells that drain nowhere) with their plan positions.
struct Outlet {
    double x, y;
    int catchment;
};
std::vector<Outlet> Outlets(const CCatchmentAreas& areas)
{
    std::vector<Outlet> out;
    for (const auto& c : areas.cells)
        if (!CCatchmentAreas::IsUndefined(c.height) && c.flowCode == -1)
            out.push_back({areas.originX + areas.cellSize * (c.column + 0.5),
                           areas.originY + areas.cellSize * (c.row + 0.5), c.catchment});
    return out;
}

// 400 m by 300 m shot every 10 m.
constexpr double kEast = 400, kNorth = 300;

// A plane falling east and north drains to its north-east corner.
TEST_F(RasterSurface, APlaneGivesTheCatchmentsItGaveBeforeCellForCell)
{
    Survey(Steps(0, kEast, 10), Steps(0, kNorth, 10),
           [](double x, double y) { return 50.0 - 0.01 * x - 0.004 * y; });
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas));
    const auto groups = CellsByCatchment(areas);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->second, 7252);
    // Every cell's catchment, as a sample at the cells' centres gave it (with
    // the cells whose centres lie on the survey's far edges on the surface).
    EXPECT_EQ(Digest(areas), 0x71079cfdc6d2a747ull);
    const auto outlets = Outlets(areas);
    ASSERT_EQ(outlets.size(), 1u);
    EXPECT_NEAR(outlets[0].x, kEast, areas.cellSize);
    EXPECT_NEAR(outlets[0].y, kNorth, areas.cellSize);
}

// A cone's lowest edge points are the corners of the field: it drains to
// them, a quarter of the field to each.
TEST_F(RasterSurface, AConeDrainsToTheFourCornersOfTheField)
{
    Survey(Steps(0, kEast, 10), Steps(0, kNorth, 10),
           [](double x, double y) { return 60.0 - 0.05 * std::hypot(x - 205, y - 145); });
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas));
    const auto outlets = Outlets(areas);
    ASSERT_EQ(outlets.size(), 4u);
    for (const Outlet& o : outlets) {
        EXPECT_TRUE(std::fabs(o.x) < areas.cellSize || std::fabs(o.x - kEast) < areas.cellSize)
            << o.x << ", " << o.y;
        EXPECT_TRUE(std::fabs(o.y) < areas.cellSize || std::fabs(o.y - kNorth) < areas.cellSize)
            << o.x << ", " << o.y;
    }
    const auto groups = CellsByCatchment(areas);
    ASSERT_EQ(groups.size(), 4u);
    for (const auto& [k, n] : groups) {
        EXPECT_GT(n, 7252 / 4 * 0.9) << "catchment " << k;
        EXPECT_LT(n, 7252 / 4 * 1.1) << "catchment " << k;
    }
}

// A valley shot every 10 m has a flat floor 10 m wide (x 190 to 200) that
// falls south: all its water leaves at the floor's south end.
TEST_F(RasterSurface, AValleyDrainsDownItsFloorToItsLowEnd)
{
    Survey(Steps(0, kEast, 10), Steps(0, kNorth, 10),
           [](double x, double y) { return 40.0 + 0.02 * std::fabs(x - 195) + 0.005 * y; });
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas));
    const auto outlets = Outlets(areas);
    ASSERT_FALSE(outlets.empty());
    for (const Outlet& o : outlets) {
        EXPECT_GT(o.x, 190 - areas.cellSize) << o.x << ", " << o.y;
        EXPECT_LT(o.x, 200 + areas.cellSize) << o.x << ", " << o.y;
        EXPECT_LT(o.y, areas.cellSize) << o.x << ", " << o.y;
    }
    int defined = 0;
    for (const auto& [k, n] : CellsByCatchment(areas)) defined += n;
    EXPECT_EQ(defined, 7252);
}

// Water on the defined inner cells: what stands on the surface.
double SurfaceWater(const hydrology::CRainfallModel& m)
{
    const auto& g = m.Geometry();
    double water = 0;
    for (const auto& c : m.Cells())
        if (c.row > 0 && c.col > 0 && c.row < g.rows - 1 && c.col < g.columns - 1 && c.z > -990)
            water += c.depth * g.size * g.size;
    return water;
}

TEST_F(RasterSurface, APlaneUnderSteadyRainRunsOffAllTheRainOnceTheWaterStandsSteady)
{
    // 400 m by 300 m falling 1 % east.
    Survey(Steps(0, 400, 10), Steps(0, 300, 10), [](double x, double) { return 50.0 - 0.01 * x; });
    hydrology::CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(m_model, kCells, 0xFF0000));
    const auto& g = m.Geometry();
    int wet = 0;
    for (const auto& c : m.Cells())
        if (c.row > 0 && c.col > 0 && c.row < g.rows - 1 && c.col < g.columns - 1 && c.z > -990)
            ++wet;
    const double rain = 0.5 * 0.0005 * wet * g.size * g.size;  // the slider at 50
    std::vector<double> outflow;
    double before = SurfaceWater(m);
    for (int pass = 1; pass <= 3000; ++pass) {
        m.RunPassNow(50);
        const double after = SurfaceWater(m);
        outflow.push_back(rain - (after - before));
        before = after;
    }
    std::printf("rain %.3f a pass; outflow at 100 %.3f, 500 %.3f, 1000 %.3f, 3000 %.3f\n", rain,
                outflow[99], outflow[499], outflow[999], outflow[2999]);
    EXPECT_NEAR(outflow[2999], rain, 0.01 * rain);
    EXPECT_GE(outflow[2999], outflow[499] - 0.01 * rain);
}

}  // namespace rastersurfacetest
