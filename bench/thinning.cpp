// Minimum-distance thinning speed at 100,000 and 1,000,000 points: the grid
// walk of CMinDistDataThinning::FindRemovals against the easting-strip walk
// it replaced (kept here as the reference), which must remove the very same
// points. The survey is a field at one shot per 4 square units thinned at 3
// units, with a few points without heights, bench marks and repeated shots.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "surface/MinDistThinning.h"

namespace {

constexpr double kDistance = 3.0;

class BenchJob : public benchsupport::ScratchJob {
public:
    // Shots anywhere in the field in any order, or (inRows) along the rows a
    // surveyor drives, each row a little apart and the shots along it jittered.
    void Load(int count, unsigned seed, bool inRows = false)
    {
        std::mt19937 rng(seed);
        const double side = 2.0 * std::sqrt(static_cast<double>(count));
        std::uniform_real_distribution<double> coord(0, side);
        std::uniform_real_distribution<double> jitter(-0.5, 0.5);
        const int perRow = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
        std::uniform_real_distribution<float> height(90, 110);
        std::uniform_int_distribution<int> roll(0, 99);
        std::vector<int> numbers(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) numbers[static_cast<std::size_t>(k)] = k + 1;
        std::shuffle(numbers.begin(), numbers.end(), rng);
        double lastX = 0, lastY = 0;
        for (int k = 0; k < count; ++k) {
            const int r = roll(rng);
            double x = coord(rng), y = coord(rng);
            if (inRows) {
                const int rowNumber = k / perRow, along = k % perRow;
                x = (rowNumber % 2 ? perRow - 1 - along : along) * side / perRow + jitter(rng);
                y = rowNumber * side / perRow + jitter(rng);
            }
            if (r < 2 && k > 0) {  // shot twice
                x = lastX;
                y = lastY;
            }
            const float h = r < 5 ? 1e15f : height(rng);
            const char* code = r == 99 ? "BM" : "NS";
            m_points.AddPoint("0", numbers[static_cast<std::size_t>(k)], x, y, h, code, "", 0,
                              1e15f, 1e15f, 1e15f, 0, false);
            lastX = x;
            lastY = y;
        }
        m_points.RebuildIndexes();
    }
};

// The thinning walk as it was: every neighbour list from the database's
// radius search along the easting index.
std::vector<std::int32_t> EastingStripRemovals(const CPointDatabase& points, double minDistance)
{
    const std::int32_t n = points.GetCount();
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(0, n)), 0);
    std::vector<std::int32_t> near, candidates;
    auto noHeight = [&](std::int32_t r) {
        return !(std::fabs(static_cast<float>(points.GetHeight(r))) <= 1e10f);
    };
    auto isBench = [&](std::int32_t r) {
        return CMinDistDataThinning::IsBenchMark(points.GetCode(r));
    };
    auto mark = [&](std::int32_t r) {
        if (points.IsLayerLocked(r) == 0) marks[static_cast<std::size_t>(r)] = 1;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        if (points.GetPointNumber(i) < 0) continue;
        if (isBench(i)) continue;
        near.clear();
        points.FindWithin(points.GetX(i), points.GetY(i), minDistance, near);
        if (near.size() <= 1) continue;
        candidates.clear();
        candidates.push_back(i);
        for (std::int32_t r : near)
            if (r != i && points.GetPointNumber(r) >= 0 && !isBench(r)) candidates.push_back(r);
        std::erase_if(candidates,
                      [&](std::int32_t r) { return marks[static_cast<std::size_t>(r)] != 0; });
        for (std::size_t k = 0; k + 1 < candidates.size(); ++k) {
            const std::int32_t A = candidates[k], B = candidates[k + 1];
            if (noHeight(A)) {
                mark(A);
                break;
            }
            if (noHeight(B)) {
                mark(B);
                continue;
            }
            if (points.GetPointNumber(A) > points.GetPointNumber(B)) {
                mark(A);
                break;
            }
            mark(B);
        }
    }
    std::vector<std::int32_t> marked;
    for (std::int32_t r = 0; r < n; ++r)
        if (marks[static_cast<std::size_t>(r)]) marked.push_back(r);
    return marked;
}

// One job per size and order, made once and removed at exit.
BenchJob* JobOf(int count, bool inRows = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<BenchJob>> jobs;
    auto& job = jobs[{count, inRows}];
    if (!job) {
        job = std::make_unique<BenchJob>();
        if (job->Opened()) job->Load(count, 17, inRows);
    }
    return job.get();
}

// Seconds of the grid walk per size, for the ratio the reference prints.
std::map<int, double>& GridSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

// Times the grid walk over the job of that size and order; the seconds of one run.
double RunThinning(benchmark::State& state, bool inRows)
{
    const int count = static_cast<int>(state.range(0));
    BenchJob* job = JobOf(count, inRows);
    if (!job->Opened()) {
        state.SkipWithError("cannot create a job");
        return 0;
    }
    std::size_t removed = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bool cancelled = false;
        auto marked = CMinDistDataThinning::FindRemovals(job->Points(), kDistance, nullptr, nullptr,
                                                         cancelled);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        removed = marked.size();
        benchmark::DoNotOptimize(marked.data());
    }
    const double seconds = total / static_cast<double>(state.iterations());
    state.counters["removed"] = static_cast<double>(removed);
    // Flat across sizes when the cost grows as n log n.
    state.counters["ns_per_n_log2n"] =
        seconds * 1e9 / (count * std::log2(static_cast<double>(count)));
    return seconds;
}

void BM_Thinning(benchmark::State& state)
{
    GridSeconds()[static_cast<int>(state.range(0))] = RunThinning(state, false);
}
BENCHMARK(BM_Thinning)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same field shot in rows, as a survey records it: the records of one
// cell lie near each other, so the walk's memory use follows the survey.
void BM_ThinningRows(benchmark::State& state)
{
    RunThinning(state, true);
}
BENCHMARK(BM_ThinningRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The walk it replaced, once per size: the same points must go.
void BM_ThinningEastingStripReference(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchJob* job = JobOf(count);
    if (!job->Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    std::vector<std::int32_t> reference;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        reference = EastingStripRemovals(job->Points(), kDistance);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    bool cancelled = false;
    const auto grid =
        CMinDistDataThinning::FindRemovals(job->Points(), kDistance, nullptr, nullptr, cancelled);
    state.counters["removed"] = static_cast<double>(reference.size());
    state.counters["same_points"] = grid == reference ? 1 : 0;
    if (GridSeconds().count(count) && GridSeconds()[count] > 0)
        state.counters["reference_over_grid"] = seconds / GridSeconds()[count];
    std::fprintf(
        stderr, "thinning %d points at %.1f: reference %.3f s, grid %.3f s, %zu removed, %s\n",
        count, kDistance, seconds, GridSeconds().count(count) ? GridSeconds()[count] : -1.0,
        reference.size(), grid == reference ? "the same points" : "DIFFERENT POINTS");
    if (grid != reference)
        state.SkipWithError("the grid walk removes other points than the reference");
}
BENCHMARK(BM_ThinningEastingStripReference)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
