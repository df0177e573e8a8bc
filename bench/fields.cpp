// Grading field speed: containment of 1,000,000 points in a field of 200
// sections (through the section locator, and through the field's own finder
// on a sample for comparison), and the weighted least-squares plane on
// 1,000,000 points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "fields/Field.h"
#include "fields/LeastSquaresPlane.h"
#include "fields/SectionLocator.h"
#include "platform/Prompt.h"

namespace {

// Builds a synthetic field and random points from fixed seeds, then times lookups and a plane fit
// on them. MakeField serves both containment benchmarks and Points supplies their test positions,
// while the plane fit fills its own columns. Setup stays ahead of each timing loop, and the rate
// counters give points per second, so runs of different sizes compare.
constexpr double kE = 500000, kN = 6200000;

// 20 x 10 sections of 50 x 40 m with shared, slightly bent edges.
CField MakeField()
{
    CField field;
    std::mt19937 random(200);
    std::uniform_real_distribution<double> jitter(-6, 6);
    const int columns = 20, rows = 10;
    std::vector<int> v((columns + 1) * (rows + 1));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            // Border vertices get no jitter, so the outline stays an exact 1000 by 400 m
            // rectangle. Inner ones move at most 6 m each way, which leaves neighbours in a row at
            // least 50 - 12 = 38 m apart and keeps cells from folding over.
            const bool edge = r == 0 || c == 0 || r == rows || c == columns;
            v[r * (columns + 1) + c] = field.AddVertex(kE + 50.0 * c + (edge ? 0 : jitter(random)),
                                                       kN + 40.0 * r + (edge ? 0 : jitter(random)));
        }
    auto at = [&](int c, int r) { return v[r * (columns + 1) + c]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The corners go round the cell in order, and (k + 1) % 4 closes the ring. An inner
            // edge is requested twice, once from each side and in opposite directions.
            const int corners[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            std::vector<std::uint16_t> links;
            for (int k = 0; k < 4; ++k)
                links.push_back(
                    static_cast<std::uint16_t>(field.AddLink(corners[k], corners[(k + 1) % 4])));
            field.AddSection(links);
        }
    field.SetSectionDefaults();
    return field;
}

std::vector<std::pair<double, double>> Points(std::size_t n)
{
    std::mt19937 random(1);
    // Reaches 20 m past the field on every side so that misses are tested too: 400,000 of 457,600
    // square metres lie inside, about 87% of the points.
    std::uniform_real_distribution<double> x(kE - 20, kE + 1020), y(kN - 20, kN + 420);
    std::vector<std::pair<double, double>> points(n);
    for (auto& p : points) p = {x(random), y(random)};
    return points;
}

void BM_ContainmentOfAMillionPoints(benchmark::State& state)
{
    const CField field = MakeField();
    const auto points = Points(1000000);
    std::int64_t inside = 0;
    for (auto _ : state) {
        // Built inside the loop, so preparing the locator counts in each iteration.
        const fields::SectionLocator locator(field);
        inside = 0;
        for (const auto& [x, y] : points) inside += locator.HitTestSection(x, y) >= 0;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["inside"] = static_cast<double>(inside);
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ContainmentOfAMillionPoints)->Unit(benchmark::kMillisecond);

// The field's own finder builds every outline for every point: measured on
// 2,000 points, for the per-point figure beside the locator's.
void BM_ContainmentThroughTheFieldFinder(benchmark::State& state)
{
    const CField field = MakeField();
    // Same seed as the million, so these are its first 2,000 points.
    const auto points = Points(2000);
    for (auto _ : state) {
        std::int64_t inside = 0;
        for (const auto& [x, y] : points) inside += field.HitTestSection(x, y) >= 0;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["points_per_s"] = benchmark::Counter(
        static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ContainmentThroughTheFieldFinder)->Unit(benchmark::kMillisecond);

void BM_PlaneFitOfAMillionWeightedPoints(benchmark::State& state)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.03);
    const std::size_t n = 1000000;
    std::vector<double> x(n), y(n), z(n), w(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = kE + u(random) * 1000;
        y[i] = kN + u(random) * 400;
        // A known plane plus noise: 500 m east and 200 m north of the origin the height is 30 + 2
        // + 0.2 = 32.2 before noise.
        z[i] = 30 + 0.004 * (x[i] - kE) + 0.001 * (y[i] - kN) + noise(random);
        // Weights run from 0.25 to 1.25, so no point has zero weight.
        w[i] = 0.25 + u(random);
    }
    platform::ScopedPrompt quiet;
    double a, gx, ox, gy, oy, hc;
    for (auto _ : state) {
        const bool ok = fields::FitLeastSquaresPlane(x, y, z, w, a, gx, ox, gy, oy, hc, 90, 0.5,
                                                     0.5, fields::kNoLimit, fields::kNoLimit);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(gx);
    }
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaneFitOfAMillionWeightedPoints)->Unit(benchmark::kMillisecond);

}  // namespace
