// The triangulation and the forming of a natural surface beside CGAL's 2D
// Delaunay triangulation of the same points, in one program and one run, so
// that the ratios hold on a loaded machine: each iteration times ours and
// then CGAL's, and the counters give the best time of each and their ratio,
// both in elapsed time ("ms", "cgal_ms", "ratio") and in the processor time
// of the thread ("cpu_ms", "cgal_cpu_ms", "cpu_ratio"), which waiting for a
// processor on a busy machine does not swell.
// Forming also reports its peak heap use in bytes a point (every allocation
// of the program is counted; the figure is the peak above what was in use
// when forming started).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <random>
#include <vector>

#include "bench/FormBenchJob.h"
#include "surface/DelaunaySweep.h"

// ---- heap use --------------------------------------------------------------------------

namespace {

std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};

void CountAllocation(void* p)
{
    const long long now = g_heapNow.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void* Allocate(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    CountAllocation(p);
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t a)
{
    const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    void* p = std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    CountAllocation(p);
    return p;
}

void Release(void* p) noexcept
{
    if (!p) return;
    g_heapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

// The heap in use now, and the peak is reset to it.
long long ResetHeapPeak()
{
    const long long now = g_heapNow.load();
    g_heapPeak.store(now);
    return now;
}

}  // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}

// ---- the comparisons ---------------------------------------------------------------------

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;

using benchsupport::Stopwatch;
using benchsupport::Timing;

void SetRatioCounters(benchmark::State& state, const Timing& ours, const Timing& cgal)
{
    state.counters["ms"] = ours.wall;
    state.counters["cgal_ms"] = cgal.wall;
    state.counters["ratio"] = cgal.wall > 0 ? ours.wall / cgal.wall : 0;
    state.counters["cpu_ms"] = ours.cpu;
    state.counters["cgal_cpu_ms"] = cgal.cpu;
    state.counters["cpu_ratio"] = cgal.cpu > 0 ? ours.cpu / cgal.cpu : 0;
}

// Random points in the unit square (as the sweep-only benchmark makes them),
// or the rows of a surveyed field brought to the unit square as forming
// brings them; in ascending X, as forming hands them to the triangulation.
std::vector<std::pair<double, double>> UnitPoints(benchsupport::Pattern pattern, int count)
{
    std::vector<std::pair<double, double>> p;
    p.reserve(static_cast<std::size_t>(count));
    if (pattern == benchsupport::Pattern::Random) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0, 1);
        for (int k = 0; k < count; ++k) {
            double x = u(rng);
            p.push_back({x, u(rng)});
        }
    } else {
        benchsupport::MakeField(count, pattern, 7, [&](int, double x, double y) {
            p.push_back({x, y});
        });
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (const auto& q : p) {
            minX = std::min(minX, q.first);
            maxX = std::max(maxX, q.first);
            minY = std::min(minY, q.second);
            maxY = std::max(maxY, q.second);
        }
        const double scale = std::max(maxX - minX, maxY - minY);
        for (auto& q : p) q = {(q.first - minX) / scale, (q.second - minY) / scale};
    }
    std::sort(p.begin(), p.end());
    return p;
}

void TriangulationVsCgal(benchmark::State& state, benchsupport::Pattern pattern)
{
    const int count = static_cast<int>(state.range(0));
    const auto p = UnitPoints(pattern, count);
    std::vector<double> x = {-0.51, 0.5, 1.51}, y = {-0.01, 2.0, -0.01};
    std::vector<Kernel::Point_2> points;
    points.reserve(p.size());
    for (const auto& q : p) {
        x.push_back(q.first);
        y.push_back(q.second);
        points.emplace_back(q.first, q.second);
    }
    Timing ours, cgal;
    for (auto _ : state) {
        {
            Stopwatch watch;
            DelaunaySweep sweep;
            sweep.Run(x, y, true);
            benchmark::DoNotOptimize(sweep.Triangles().size());
            watch.AddTo(ours);
        }
        {
            Stopwatch watch;
            Delaunay dt(points.begin(), points.end());
            benchmark::DoNotOptimize(dt.number_of_faces());
            watch.AddTo(cgal);
        }
    }
    SetRatioCounters(state, ours, cgal);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_TriangulationVsCgalRandom(benchmark::State& state)
{
    TriangulationVsCgal(state, benchsupport::Pattern::Random);
}
void BM_TriangulationVsCgalRows(benchmark::State& state)
{
    TriangulationVsCgal(state, benchsupport::Pattern::Rows);
}

// The whole forming command on the job's points beside CGAL's triangulation
// of the same plan positions.
void BM_FormVsCgal(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    benchsupport::FormBenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    std::vector<Kernel::Point_2> points;
    points.reserve(static_cast<std::size_t>(count));
    benchsupport::MakeField(count, benchsupport::Pattern::Random, 7,
                            [&](int, double x, double y) { points.emplace_back(x, y); });
    job.Load(count, benchsupport::Pattern::Random, 7);
    Timing ours, cgal;
    long long peak = -1;
    for (auto _ : state) {
        FormSurfaceParams s = benchsupport::NaturalSurface();
        const long long before = ResetHeapPeak();
        {
            Stopwatch watch;
            if (job.Model().FormModel(nullptr, s) != 1) {
                state.SkipWithError("forming failed");
                return;
            }
            watch.AddTo(ours);
        }
        if (peak < 0) peak = g_heapPeak.load() - before;  // forming into an empty model
        {
            Stopwatch watch;
            Delaunay dt(points.begin(), points.end());
            benchmark::DoNotOptimize(dt.number_of_faces());
            watch.AddTo(cgal);
        }
    }
    SetRatioCounters(state, ours, cgal);
    state.counters["peak_bytes_per_point"] = static_cast<double>(peak) / count;
    state.counters["triangles"] = job.Model().GetTriangleCount();
    state.SetItemsProcessed(state.iterations() * count);
}

// CGAL alone over the sweep-only benchmark's points.
void BM_CgalDelaunay(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::pair<double, double>> p(static_cast<std::size_t>(count));
    for (auto& q : p) q = {u(rng), u(rng)};
    std::sort(p.begin(), p.end());
    std::vector<Kernel::Point_2> points;
    points.reserve(p.size());
    for (auto& q : p) points.emplace_back(q.first, q.second);
    for (auto _ : state) {
        Delaunay dt(points.begin(), points.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_TriangulationVsCgalRandom)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TriangulationVsCgalRows)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormVsCgal)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalDelaunay)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
