// Point database speed: a bulk load (append without re-sorting, then one
// rebuild of the index columns) and radius searches on the loaded database.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kSide = 10000;  // the points lie in a square of this side

class BenchJob : public benchsupport::ScratchJob {
public:
    void Load(int count, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, kSide);
        std::uniform_real_distribution<float> height(90, 110);
        for (int n = 1; n <= count; ++n)
            m_points.AddPoint("0", n, coord(rng), coord(rng), height(rng), "NS", "", 0, 1e15f,
                              1e15f, 1e15f, 0, false);
        m_points.RebuildIndexes();
    }
};

void BM_AppendMillionAndRebuild(benchmark::State& state)
{
    BenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        job.Points().Clear();
        state.ResumeTiming();
        job.Load(kPoints, 7);
        benchmark::DoNotOptimize(job.Points().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AppendMillionAndRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The radius search as it was before the cell index: a walk along the X
// column from SearchX's position, reading record by record (here through the
// public field reads). The benchmark runs it on the same queries and prints
// how many times faster the index answers.
void WalkWithin(const CPointDatabase& db, double x, double y, double radius,
                std::vector<std::int32_t>& list)
{
    const int n = db.GetCount();
    const int start = db.SearchX(x);
    if (start < 0) return;
    std::vector<std::pair<double, int>> found;
    auto visit = [&](int p, bool backward) {
        const int r = db.GetByXIndex(p);
        if (db.GetPointNumber(r) < 0) return true;
        const double px = db.GetX(r), py = db.GetY(r);
        if (backward ? (px - x < -radius) : (px - x > radius)) return false;
        const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        if (d <= radius) found.push_back({d, r});
        return true;
    };
    for (int p = start; p >= 0; --p)
        if (!visit(p, true)) break;
    for (int p = start + 1; p < n; ++p)
        if (!visit(p, false)) break;
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) list.push_back(f.second);
}

void BM_FindWithinRadius10(benchmark::State& state)
{
    // The job lives for this benchmark only, so its scratch folder goes with it.
    BenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    job.Load(kPoints, 7);
    constexpr int kQueries = 10000;
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(0, kSide);
    std::vector<std::pair<double, double>> queries(kQueries);
    for (auto& q : queries) q = {coord(rng), coord(rng)};
    std::vector<std::int32_t> found, walked;
    // The first query builds the index: timed apart, like the walk.
    const auto built0 = std::chrono::steady_clock::now();
    job.Points().FindWithin(queries[0].first, queries[0].second, 10, found);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - built0).count();
    std::size_t total = 0;
    const auto loop0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& q : queries) {
            found.clear();
            job.Points().FindWithin(q.first, q.second, 10, found);
            total += found.size();
        }
    }
    const double indexSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loop0).count();
    const double indexMicros =
        indexSeconds / static_cast<double>(state.iterations() * kQueries) * 1e6;

    // The walk on the first queries, and the two lists compared (after the
    // timed loop, so not in the benchmark's own time).
    constexpr int kWalked = 2000;
    const auto walk0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kWalked; ++k) {
        walked.clear();
        WalkWithin(job.Points(), queries[k].first, queries[k].second, 10, walked);
        benchmark::DoNotOptimize(walked.data());
    }
    const double walkMicros =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - walk0).count() / kWalked *
        1e6;
    bool same = true;
    for (int k = 0; k < kWalked && same; ++k) {
        walked.clear();
        found.clear();
        WalkWithin(job.Points(), queries[k].first, queries[k].second, 10, walked);
        job.Points().FindWithin(queries[k].first, queries[k].second, 10, found);
        same = walked == found;
    }
    if (!same) state.SkipWithError("the index and the walk disagree");
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["found_per_query"] =
        static_cast<double>(total) / static_cast<double>(state.iterations() * kQueries);
    state.counters["us_per_query"] = indexMicros;
    state.counters["walk_us_per_query"] = walkMicros;
    state.counters["walk_over_index"] = indexMicros > 0 ? walkMicros / indexMicros : 0;
    state.counters["index_build_ms"] = buildSeconds * 1e3;
}
BENCHMARK(BM_FindWithinRadius10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
