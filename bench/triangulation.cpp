// Surface forming speed: a natural surface formed from random points and
// from a survey of a field in passes (point selection, sweep
// triangulation, writing and reading the model stream), the triangulation
// alone on unit-square coordinates, and height queries on a formed model, at
// random places and along rows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/FormBenchJob.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "surface/DelaunaySweep.h"
#include "surface/FormTri.h"

namespace {

using benchsupport::Pattern;
using BenchJob = benchsupport::FormBenchJob;
constexpr double kSide = benchsupport::kFieldSide;

FormSurfaceParams Natural()
{
    return benchsupport::NaturalSurface();
}

void FormNatural(benchmark::State& state, Pattern pattern)
{
    const int count = static_cast<int>(state.range(0));
    BenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    job.Load(count, pattern, 7);
    int triangles = 0;
    for (auto _ : state) {
        FormSurfaceParams s = Natural();
        if (job.Model().FormModel(nullptr, s) != 1) {
            state.SkipWithError("forming failed");
            return;
        }
        triangles = job.Model().GetTriangleCount();
    }
    state.counters["triangles"] = triangles;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FormNaturalRandom(benchmark::State& state)
{
    FormNatural(state, Pattern::Random);
}
void BM_FormNaturalSurvey(benchmark::State& state)
{
    FormNatural(state, Pattern::Survey);
}

// The triangulation alone, as a comparison with other Delaunay codes.
void BM_SweepOnly(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::pair<double, double>> p(static_cast<std::size_t>(count));
    for (auto& q : p) q = {u(rng), u(rng)};
    std::sort(p.begin(), p.end());
    std::vector<double> x = {-0.51, 0.5, 1.51}, y = {-0.01, 2.0, -0.01};
    for (auto& q : p) {
        x.push_back(q.first);
        y.push_back(q.second);
    }
    DelaunaySweep sweep;
    for (auto _ : state) {
        sweep.Run(x, y, true);
        benchmark::DoNotOptimize(sweep.Triangles().size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Height queries on a model of 100,000 random points: at random places
// (each query far from the last), or along rows across the field (each near
// the last, as a profile or a grid of heights asks them). Microseconds a
// query, elapsed and processor time, and the memory the queries keep.
void HeightQueries(benchmark::State& state, bool alongRows)
{
    const int queries = static_cast<int>(state.range(0));
    BenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    job.Load(100000, Pattern::Random, 11);
    FormSurfaceParams s = Natural();
    if (job.Model().FormModel(nullptr, s) != 1) {
        state.SkipWithError("forming failed");
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, kSide);
    std::vector<double> qx(static_cast<std::size_t>(queries)), qy(qx.size());
    const std::size_t perRow = 1000;
    for (std::size_t i = 0; i < qx.size(); ++i) {
        if (alongRows) {
            qx[i] = kSide * static_cast<double>(i % perRow) / perRow;
            qy[i] =
                kSide * static_cast<double>(i / perRow) / (static_cast<double>(qx.size()) / perRow);
        } else {
            qx[i] = u(rng);
            qy[i] = u(rng);
        }
    }
    job.Model().HeightAt(1, 1);  // builds the bucket grid
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < qx.size(); ++i) sum += job.Model().HeightAt(qx[i], qy[i]);
        benchmark::DoNotOptimize(sum);
    }
    const double cpu = ThreadCpuSeconds() - c0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double count = static_cast<double>(state.iterations() * queries);
    state.SetItemsProcessed(state.iterations() * queries);
    state.counters["us_per_query"] = seconds / count * 1e6;
    state.counters["cpu_us_per_query"] = cpu / count * 1e6;
    // What the search and the copy of the corner fields hold beside the model.
    const double triangles = job.Model().GetTriangleCount();
    state.counters["index_bytes_per_triangle"] =
        static_cast<double>(job.Model().GetSearchIndexBytes()) / triangles;
    state.counters["point_copy_bytes_per_point"] =
        static_cast<double>(job.Points().GetCornerFieldsBytes()) / job.Points().GetCount();
}

void BM_HeightAt(benchmark::State& state)
{
    HeightQueries(state, false);
}
void BM_HeightAtAlongRows(benchmark::State& state)
{
    HeightQueries(state, true);
}

}  // namespace

BENCHMARK(BM_FormNaturalRandom)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FormNaturalSurvey)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SweepOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightAt)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeightAtAlongRows)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
