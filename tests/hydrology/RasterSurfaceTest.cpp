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

// A cell's centre.
double CentreX(const CCatchmentAreas& a, const CCatchmentAreas::CellCA& c)
{
    return a.originX + a.cellSize * (c.column + 0.5);
}
double CentreY(const CCatchmentAreas& a, const CCatchmentAreas::CellCA& c)
{
    return a.originY + a.cellSize * (c.row + 0.5);
}

// 400 m by 300 m shot every 10 m.
constexpr double kEast = 400, kNorth = 300;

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

// A 400 m by 300 m field falling 0.1 % east and 0.05 % south with a furrow
// 1.5 m wide across it from north to south, 0.15 m deep at its head and
// falling 0.25 % south; it lies between two columns of cell centres.
constexpr double kFurrowInvert = 204.9, kFurrowHalfWidth = 0.75;

double FurrowedField(double x, double y)
{
    const double ground = 50.0 - 0.001 * x + 0.0005 * y;
    const double off = std::fabs(x - kFurrowInvert) / kFurrowHalfWidth;
    if (off >= 1.0) return ground;
    return ground - (0.15 + 0.002 * (kNorth - y)) * (1 - off);
}

struct SurfaceCase {
    const char* description;
    std::vector<double> xs, ys;  // the survey's grid
    std::function<double(double, double)> height;
    // The cells' catchments as a sample at the cells' centres gives them
    // (zero: the surface has a channel the centres miss).
    std::uint64_t centresDigest;
    int catchments;
    // What the catchments must show.
    std::function<void(const CCatchmentAreas&)> check;
};

std::vector<double> Steps(double from, double to, double step)
{
    std::vector<double> v;
    for (double x = from; x < to - 1e-9; x += step) v.push_back(x);
    v.push_back(to);
    return v;
}
std::vector<double> With(std::vector<double> v, std::initializer_list<double> more)
{
    v.insert(v.end(), more);
    std::sort(v.begin(), v.end());
    return v;
}

class CatchmentSurface : public RasterSurface, public ::testing::WithParamInterface<SurfaceCase> {};

// The raster keeps the centres' heights on smooth ground, so a plane, a cone
// and a valley give the catchments a sample at the centres gave them, cell
// for cell; a tail drain or a furrow narrower than a cell, which the
// centres miss, still carries the water of the ground that falls to it.
TEST_P(CatchmentSurface, CellsTakeTheLowestGroundWithinThemOnlyWhereAChannelRunsThrough)
{
    const SurfaceCase& s = GetParam();
    FormTri& model = Survey(s.xs, s.ys, s.height);
    CCatchmentAreas areas;
    ASSERT_TRUE(Compute(areas));

    // The sample at the centres alone.
    CCatchmentAreas centres;
    ASSERT_TRUE(centres.BuildGrid(hydrology::TriangleExtents(model),
                                  hydrology::SurfaceHeights(model), kCells));
    ASSERT_EQ(centres.cells.size(), areas.cells.size());
    int lowered = 0;
    for (std::size_t k = 0; k < areas.cells.size(); ++k) {
        const double centre = centres.cells[k].sampledHeight;
        const double taken = areas.cells[k].sampledHeight;
        EXPECT_LE(taken, centre) << k;
        if (taken != centre) ++lowered;
    }
    centres.FillSinks();
    ASSERT_EQ(centres.CountSinks(), 0);
    centres.SetFlowDirections();
    centres.LabelCatchments();
    if (s.centresDigest != 0) {
        EXPECT_EQ(lowered, 0) << "smooth ground keeps its centres";
        EXPECT_EQ(Digest(centres), s.centresDigest);
        EXPECT_EQ(Digest(areas), s.centresDigest);
    } else {
        EXPECT_GT(lowered, 0) << "the channel's cells are lowered";
        EXPECT_LT(lowered, static_cast<int>(areas.cells.size()) / 20) << "and only they";
        EXPECT_NE(Digest(areas), Digest(centres));
    }
    EXPECT_EQ(CellsByCatchment(areas).size(), static_cast<std::size_t>(s.catchments));
    s.check(areas);
}

INSTANTIATE_TEST_SUITE_P(
    Catchments, CatchmentSurface,
    ::testing::Values(
        // Falling east and north: one catchment, out at the north-east corner.
        SurfaceCase{"a plane", Steps(0, kEast, 10), Steps(0, kNorth, 10),
                    [](double x, double y) { return 50.0 - 0.01 * x - 0.004 * y; },
                    0x71079cfdc6d2a747ull, 1,
                    [](const CCatchmentAreas& a) {
                        const auto groups = CellsByCatchment(a);
                        EXPECT_EQ(groups.begin()->second, 7252);
                        const auto outlets = Outlets(a);
                        ASSERT_EQ(outlets.size(), 1u);
                        EXPECT_NEAR(outlets[0].x, kEast, a.cellSize);
                        EXPECT_NEAR(outlets[0].y, kNorth, a.cellSize);
                    }},
        // A cone's lowest edge points are the field's corners: a quarter of
        // the field drains to each. The cells in the middle of the west and
        // east edges are outlets of their own: the survey's triangles are
        // level along the edge between the two shots either side of the
        // cone's centre row, so those cells have no lower neighbour.
        SurfaceCase{"a cone", Steps(0, kEast, 10), Steps(0, kNorth, 10),
                    [](double x, double y) { return 60.0 - 0.05 * std::hypot(x - 205, y - 145); },
                    0xdfba3f2ceeafef4full, 6,
                    [](const CCatchmentAreas& a) {
                        const auto groups = CellsByCatchment(a);
                        int corners = 0;
                        for (const Outlet& o : Outlets(a)) {
                            const bool westOrEast =
                                std::fabs(o.x) < a.cellSize || std::fabs(o.x - kEast) < a.cellSize;
                            EXPECT_TRUE(westOrEast) << o.x << ", " << o.y;
                            const int n = groups.at(o.catchment);
                            if (std::fabs(o.y) < a.cellSize ||
                                std::fabs(o.y - kNorth) < a.cellSize) {
                                ++corners;
                                EXPECT_GT(n, 7252 / 4 * 0.9) << o.x << ", " << o.y;
                                EXPECT_LT(n, 7252 / 4 * 1.1) << o.x << ", " << o.y;
                            } else {
                                EXPECT_NEAR(o.y, 145, a.cellSize);
                                EXPECT_EQ(n, 1);
                            }
                        }
                        EXPECT_EQ(corners, 4);
                    }},
        // Shot every 10 m, its floor is flat for 10 m (x 190 to 200) and falls
        // south: all its water leaves at the floor's south end, in its two
        // cells there.
        SurfaceCase{"a valley", Steps(0, kEast, 10), Steps(0, kNorth, 10),
                    [](double x, double y) { return 40.0 + 0.02 * std::fabs(x - 195) + 0.005 * y; },
                    0x75d95b9649fd16c4ull, 2,
                    [](const CCatchmentAreas& a) {
                        for (const Outlet& o : Outlets(a)) {
                            EXPECT_GT(o.x, 190 - a.cellSize) << o.x << ", " << o.y;
                            EXPECT_LT(o.x, 200 + a.cellSize) << o.x << ", " << o.y;
                            EXPECT_LT(o.y, a.cellSize) << o.x << ", " << o.y;
                        }
                        int defined = 0;
                        for (const auto& [k, n] : CellsByCatchment(a)) defined += n;
                        EXPECT_EQ(defined, 7252);
                    }},
        // The whole field is one catchment, out at the low corner.
        SurfaceCase{"a field with a tail drain",
                    With(Steps(0, 480, 10), {kDrainLeft, kDrainInvert, kDrainRight, kFieldEast}),
                    Steps(0, kFieldNorth, 10), TailDrainField, 0, 1,
                    [](const CCatchmentAreas& a) {
                        ASSERT_GT(a.cellSize, kDrainRight - kDrainLeft)
                            << "the drain is narrower than a cell";
                        const auto outlets = Outlets(a);
                        ASSERT_EQ(outlets.size(), 1u);
                        EXPECT_NEAR(outlets[0].x, kDrainInvert, a.cellSize);
                        EXPECT_LT(outlets[0].y, a.cellSize);
                    }},
        // The ground west of the furrow runs into it and down it to its south
        // end; the ground east of it to the south-east corner, but for the
        // cells next to the furrow's, whose lowest neighbour is the furrow.
        SurfaceCase{"a field with a furrow",
                    With(Steps(0, kEast, 10), {kFurrowInvert - kFurrowHalfWidth, kFurrowInvert,
                                               kFurrowInvert + kFurrowHalfWidth}),
                    Steps(0, kNorth, 10), FurrowedField, 0, 2,
                    [](const CCatchmentAreas& a) {
                        ASSERT_GT(a.cellSize, 2 * kFurrowHalfWidth);
                        int furrow = -1, corner = -1;
                        for (const Outlet& o : Outlets(a)) {
                            EXPECT_LT(o.y, a.cellSize) << o.x << ", " << o.y;
                            if (std::fabs(o.x - kFurrowInvert) < a.cellSize) furrow = o.catchment;
                            if (std::fabs(o.x - kEast) < a.cellSize) corner = o.catchment;
                        }
                        ASSERT_GE(furrow, 0);
                        ASSERT_GE(corner, 0);
                        for (const auto& c : a.cells) {
                            if (CCatchmentAreas::IsUndefined(c.height)) continue;
                            const double x = CentreX(a, c);
                            if (x < kFurrowInvert - a.cellSize)
                                EXPECT_EQ(c.catchment, furrow) << x << ", " << CentreY(a, c);
                            if (x > kFurrowInvert + 2 * a.cellSize)
                                EXPECT_EQ(c.catchment, corner) << x << ", " << CentreY(a, c);
                        }
                    }}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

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
