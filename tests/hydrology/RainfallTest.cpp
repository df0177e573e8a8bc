// The rainfall flow simulation: the water of a pass on small rasters, the
// steady run-off of a plane, the passes on the worker thread and the run's
// stop rules.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <vector>

#include "hydrology/RainfallModel.h"
#include "planview/TempLines.h"

namespace rainfalltest {

using hydrology::CRainfallModel;
using hydrology::CRainfallRun;
using hydrology::HeightFunction;
using hydrology::ModelExtents;

const ModelExtents kField{0, 0, 100, 100, true};

HeightFunction Boxed(std::function<double(double, double)> f)
{
    return [f](double x, double y) {
        if (x < 0 || x > 100 || y < 0 || y > 100) return 1e15;
        return f(x, y);
    };
}

// Water on the border cells, which is what has run off the surface.
double BorderWater(const CRainfallModel& m)
{
    const auto& g = m.Geometry();
    double water = 0;
    for (const auto& c : m.Cells())
        if (c.row == 0 || c.col == 0 || c.row == g.rows - 1 || c.col == g.columns - 1)
            water += c.depth * g.size * g.size;
    return water;
}

TEST(RainfallModel, APlaneUnderSteadyRainRunsOffRateTimesArea)
{
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, Boxed([](double x, double y) { return 0.002 * x + 0.003 * y; }),
                            22, 0xFF0000));
    const auto& g = m.Geometry();
    const double area = (g.rows - 2) * (g.columns - 2) * g.size * g.size;
    const double rain = 0.0005;  // the slider at 100: per pass on every inner cell
    double before = BorderWater(m), runoff = 0;
    for (int pass = 0; pass < 3000; ++pass) {
        ASSERT_TRUE(m.StartPass(100));
        const double after = BorderWater(m);  // waits for the pass
        runoff = after - before;
        before = after;
    }
    EXPECT_NEAR(runoff, rain * area, 0.01 * rain * area);
    // Steady: the water on the surface no longer changes.
    const double v1 = m.GetWaterVolume();
    m.RunPassNow(100);
    EXPECT_NEAR(m.GetWaterVolume(), v1, 0.01 * rain * area);
}

// A raster of one inner cell (grid count 3, cells 100 wide): the centre
// cell at height `centre`, its west and east neighbours as given, the other
// border cells at `others`.
HeightFunction OneCell(double centre, double west, double east, double others)
{
    return [=](double x, double y) {
        const bool middleRow = y > 0 && y < 100;
        if (middleRow && x > 0 && x < 100) return centre;
        if (middleRow && x < 0) return west;
        if (middleRow && x > 100) return east;
        return others;
    };
}

double Depth(const CRainfallModel& m, int r, int c)
{
    return m.Cells()[static_cast<size_t>(r * m.Geometry().columns + c)].depth;
}

TEST(RainfallModel, ACellInAHollowKeepsAllItsWaterAndGainsTheRainOfEveryPass)
{
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, OneCell(0, 10, 10, 10), 3, 0xFF0000));
    ASSERT_EQ(m.Geometry().columns, 3);
    for (auto [rate, depth] : {std::pair{100, 0.0105}, {50, 0.01075}, {0, 0.01075}}) {
        const double before = m.GetWaterVolume();
        m.RunPassNow(rate);
        EXPECT_NEAR(Depth(m, 1, 1), depth, 1e-12) << rate;
        // The volume grows by the rain on the cell's 100 x 100.
        EXPECT_NEAR(m.GetWaterVolume() - before, rate / 100.0 * 0.0005 * 1e4, 1e-9) << rate;
    }
    EXPECT_NEAR(m.GetMaxDepth(), 0.01075, 1e-12);
}

TEST(RainfallModel, LevelDifferencesAreCappedAtATenthAndScaledToTheCellsDepth)
{
    // West 0.3 lower (capped to 0.1), east 0.05 lower: the 0.01 of water is
    // shared as 0.1 : 0.05, and each share divided by the two lower
    // neighbours.
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, OneCell(10, 9.7, 9.95, 20), 3, 0xFF0000));
    m.RunPassNow(0);
    const double scale = 0.01 / 0.15;
    EXPECT_NEAR(Depth(m, 1, 0), 0.01 + 0.1 * scale / 2, 1e-12);
    EXPECT_NEAR(Depth(m, 1, 2), 0.01 + 0.05 * scale / 2, 1e-12);
    EXPECT_NEAR(Depth(m, 1, 1), 0.01 - 0.15 * scale / 2, 1e-12);
    // A single lower neighbour far below takes the whole depth.
    ASSERT_TRUE(m.BuildGrid(kField, OneCell(10, 9.7, 20, 20), 3, 0xFF0000));
    m.RunPassNow(0);
    EXPECT_NEAR(Depth(m, 1, 1), 0.0, 1e-12);
    EXPECT_NEAR(Depth(m, 1, 0), 0.02, 1e-12);
    // Border cells are never counted.
    EXPECT_EQ(m.GetWaterVolume(), 0.0);
}

TEST(RainfallModel, GridCountsBelowThreeAndZeroExtentsAreRefused)
{
    CRainfallModel m;
    for (int n : {2, 0, -3})
        EXPECT_FALSE(m.BuildGrid(
            kField, [](double, double) { return 1.0; }, n, 0xFF0000))
            << n;
    EXPECT_FALSE(m.BuildGrid(
        {3, 3, 3, 3, true}, [](double, double) { return 1.0; }, 100, 0));
    // Nothing to pass over: the passes, readings and drawing do nothing.
    EXPECT_TRUE(m.StartPass(100));
    EXPECT_EQ(m.GetWaterVolume(), 0.0);
    CTempLines lines;
    m.Draw(lines);
    EXPECT_EQ(lines.GetCount(), 0);
}

TEST(RainfallModel, TheDrawingShowsTheWetInnerCellsOnlyShadedByDepth)
{
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, Boxed([](double, double) { return 1.0; }), 7, 0x123456));
    CTempLines lines;
    m.Draw(lines);
    const auto& g = m.Geometry();
    ASSERT_EQ(lines.GetCount(), (g.rows - 2) * (g.columns - 2));
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    lines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(kind, CTempLines::kFilledRect);
    // Every cell 0.01 deep, the deepest there is: full colour.
    EXPECT_NEAR(opacity, 1.0, 1e-6);
    // The first inner cell's own square.
    EXPECT_DOUBLE_EQ(x1, g.originX + g.size);
    EXPECT_DOUBLE_EQ(x2, g.originX + 2 * g.size);
    EXPECT_DOUBLE_EQ(y1, g.originY + g.size);
    EXPECT_DOUBLE_EQ(y2, g.originY + 2 * g.size);

    // Rain gathered in a hollow: the hollow's cell at full colour, the
    // shallow water around it a tint, darker with depth.
    ASSERT_TRUE(m.BuildGrid(kField, Boxed([](double x, double y) {
                                return 0.001 * ((x - 50) * (x - 50) + (y - 50) * (y - 50));
                            }),
                            5, 0x123456));
    for (int pass = 0; pass < 40; ++pass) m.RunPassNow(100);
    m.Draw(lines);
    std::vector<float> shades;
    float hollow = 0;
    for (int k = 0; k < lines.GetCount(); ++k) {
        lines.GetAt(k, x1, y1, x2, y2, colour, opacity, style, flag, kind);
        shades.push_back(opacity);
        const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        if (std::fabs(cx - g.CentreX(2)) < 1e-9 && std::fabs(cy - g.CentreY(2)) < 1e-9)
            hollow = opacity;
    }
    ASSERT_FALSE(shades.empty());
    EXPECT_NEAR(hollow, 1.0, 1e-6);
    EXPECT_LT(*std::min_element(shades.begin(), shades.end()), 0.9f);
    EXPECT_GE(*std::min_element(shades.begin(), shades.end()),
              static_cast<float>(CRainfallModel::kShallowShade) - 1e-6f);
}

// A run driven tick by tick as the view's timers drive it.
struct RunResult {
    int passes = 0;
    int repaints = 0;
    int reports = 0;
    std::vector<double> volumes;
    CRainfallRun::Next last = CRainfallRun::Next::Pass;
};

RunResult Drive(CRainfallModel& m, CRainfallRun& run, int rain, int maxTicks,
                std::function<void(int tick, CRainfallRun&)> during = {})
{
    RunResult r;
    CRainfallRun::Report report;
    report.passDone = [&r](double volume, int, double) {
        ++r.reports;
        r.volumes.push_back(volume);
    };
    run.Start();
    for (int tick = 0; tick < maxTicks; ++tick) {
        if (during) during(tick, run);
        r.last = run.Tick(m, rain, report);
        // The next tick comes once the pass has had its time.
        if (r.last == CRainfallRun::Next::Pass) m.WaitForPass();
        if (r.last == CRainfallRun::Next::Repaint) {
            ++r.repaints;
            CTempLines lines;
            m.Draw(lines);  // the repaint reads a finished pass
        }
        if (r.last == CRainfallRun::Next::End) break;
    }
    r.passes = run.GetPassCount();
    return r;
}

TEST(RainfallRun, WithoutRainTheWaterDrainsAwayAndTheRunEndsByItself)
{
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, Boxed([](double x, double y) { return 0.05 * x + 0.02 * y; }),
                            30, 0xFF0000));
    CRainfallRun run;
    const RunResult r = Drive(m, run, 0, 200000);
    EXPECT_EQ(r.last, CRainfallRun::Next::End);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_GT(r.passes, 0);
    EXPECT_EQ(r.reports, r.passes);
    // Every tenth pass is followed by a repaint (but a last one that ends the run).
    EXPECT_LE(r.repaints, r.passes / 10);
    EXPECT_GE(r.repaints, r.passes / 10 - 1);
    ASSERT_FALSE(r.volumes.empty());
    EXPECT_LT(r.volumes.back(), r.volumes.front());
}

TEST(RainfallRun, StoppingLetsThePassUnderWayFinishAndStartsNoOther)
{
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(kField, Boxed([](double x, double) { return 0.01 * x; }), 60, 0));
    CRainfallRun run;
    const RunResult r = Drive(m, run, 100, 100000, [](int tick, CRainfallRun& run) {
        if (tick == 25) run.Stop();
    });
    EXPECT_EQ(r.last, CRainfallRun::Next::End);
    EXPECT_LE(r.passes, 26);
    EXPECT_EQ(r.reports, r.passes);
    EXPECT_FALSE(m.IsPassRunning());
}

TEST(RainfallRun, ASurfaceWithoutTrianglesEndsAtTheTickAfterItsFirstPass)
{
    // Off the surface everywhere: the first pass takes the starting water
    // away, and the next tick finds less than 1 and ends without a pass.
    CRainfallModel m;
    ASSERT_TRUE(m.BuildGrid(
        kField, [](double, double) { return 1e15; }, 20, 0));
    CRainfallRun run;
    const RunResult r = Drive(m, run, 100, 10);
    EXPECT_EQ(r.last, CRainfallRun::Next::End);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(m.GetWaterVolume(), 0.0);
}

TEST(RainfallRun, ARebuildWhileAPassRunsWaitsForIt)
{
    CRainfallModel m;
    auto plane = Boxed([](double x, double y) { return 0.01 * x + 0.02 * y; });
    ASSERT_TRUE(m.BuildGrid(kField, plane, 300, 0));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m.StartPass(100));
        // A second pass is refused while the first runs, never run alongside.
        if (m.IsPassRunning()) EXPECT_FALSE(m.StartPass(100));
        ASSERT_TRUE(m.BuildGrid(kField, plane, 300, 0));
        EXPECT_FALSE(m.IsPassRunning());
        EXPECT_NEAR(m.Cells()[static_cast<size_t>(m.Geometry().columns + 1)].depth, 0.01, 1e-12);
    }
    // The model's end waits for a pass still under way.
    auto* last = new CRainfallModel;
    ASSERT_TRUE(last->BuildGrid(kField, plane, 300, 0));
    last->StartPass(100);
    delete last;
}

}  // namespace rainfalltest
