// The triangulation, the forming of a natural surface and height queries
// beside CGAL's 2D Delaunay triangulation of the same points, in one program:
// ours and CGAL's run in alternating repetitions and the counters give the
// median of each and their ratio, in elapsed time ("ms", "ref_ms", "ratio")
// and in the processor time of the thread ("cpu_ms", "ref_cpu_ms",
// "cpu_ratio"), which waiting for a processor on a busy machine does not
// swell.
//
// Both sides get the points in the order the survey gives them: ours sorts
// them by X as the point database's X index holds them (the sort is timed
// with the triangulation), CGAL's range insertion sorts them along its own
// space-filling curve. The surveyed fields are the real rover survey of the
// shared data, tiled to size (the rows of record), and synthetic GPS passes
// (MakeSurvey), an extra row.
//
// BM_FormPeakMemory gives the resident memory forming needs above what the
// job held before it, a first forming and a forming again with the first
// model held, beside CGAL's triangulation of the same points.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "surface/DelaunaySweep.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using VertexWithHeight = CGAL::Triangulation_vertex_base_with_info_2<double, Kernel>;
using HeightDelaunay =
    CGAL::Delaunay_triangulation_2<Kernel, CGAL::Triangulation_data_structure_2<VertexWithHeight>>;

using benchsupport::Pattern;

// The field's plan positions in survey order, brought to the unit square as
// forming brings them.
std::vector<std::pair<double, double>> UnitPoints(Pattern pattern, int count)
{
    std::vector<std::pair<double, double>> p;
    p.reserve(static_cast<std::size_t>(count));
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
    return p;
}

void TriangulationVsCgal(benchmark::State& state, Pattern pattern)
{
    const int count = static_cast<int>(state.range(0));
    const auto p = UnitPoints(pattern, count);
    if (static_cast<int>(p.size()) != count) {
        state.SkipWithError("the rover survey is missing (shared/data)");
        return;
    }
    std::vector<Kernel::Point_2> points;
    points.reserve(p.size());
    for (const auto& q : p) points.emplace_back(q.first, q.second);
    std::vector<std::pair<double, double>> sorted;
    std::vector<double> x, y;
    for (auto _ : state) {
        const bool ok = benchsupport::Alternate(
            state, 5,
            [&] {
                sorted = p;
                std::sort(sorted.begin(), sorted.end());
                x = {-0.51, 0.5, 1.51};
                y = {-0.01, 2.0, -0.01};
                x.reserve(sorted.size() + 3);
                y.reserve(sorted.size() + 3);
                for (const auto& q : sorted) {
                    x.push_back(q.first);
                    y.push_back(q.second);
                }
                DelaunaySweep sweep;
                sweep.Run(x, y, true);
                benchmark::DoNotOptimize(sweep.Triangles().size());
                return true;
            },
            [&] {
                Delaunay dt(points.begin(), points.end());
                benchmark::DoNotOptimize(dt.number_of_faces());
                return true;
            });
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_TriangulationVsCgalRandom(benchmark::State& state)
{
    TriangulationVsCgal(state, Pattern::Random);
}
void BM_TriangulationVsCgalSurvey(benchmark::State& state)
{
    TriangulationVsCgal(state, Pattern::Survey);
}
void BM_TriangulationVsCgalRover(benchmark::State& state)
{
    TriangulationVsCgal(state, Pattern::Rover);
}

// The whole forming command on the job's points beside CGAL's triangulation
// of the same plan positions in survey order.
void FormVsCgal(benchmark::State& state, Pattern pattern)
{
    const int count = static_cast<int>(state.range(0));
    benchsupport::FormBenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    std::vector<Kernel::Point_2> points;
    points.reserve(static_cast<std::size_t>(count));
    benchsupport::MakeField(count, pattern, 7,
                            [&](int, double x, double y) { points.emplace_back(x, y); });
    if (!job.Load(count, pattern, 7)) {
        state.SkipWithError("the rover survey is missing (shared/data)");
        return;
    }
    // Page faults of the thread, a repetition of each side (fresh pages cost
    // a fault each, which on a busy or virtual machine is a good part of
    // the run).
    long ours = 0, theirs = 0, runs = 0, refRuns = 0;
    auto faults = [] {
        rusage use{};
        getrusage(RUSAGE_THREAD, &use);
        return use.ru_minflt;
    };
    for (auto _ : state) {
        const bool ok = benchsupport::Alternate(
            state, 3,
            [&] {
                FormSurfaceParams s = benchsupport::NaturalSurface();
                const long before = faults();
                const bool formed = job.Model().FormModel(nullptr, s) == 1;
                ours += faults() - before;
                ++runs;
                return formed;
            },
            [&] {
                const long before = faults();
                {
                    Delaunay dt(points.begin(), points.end());
                    benchmark::DoNotOptimize(dt.number_of_faces());
                }
                theirs += faults() - before;
                ++refRuns;
                return true;
            });
        if (!ok) state.SkipWithError("forming failed");
    }
    state.counters["faults"] = runs ? static_cast<double>(ours) / runs : 0;
    state.counters["ref_faults"] = refRuns ? static_cast<double>(theirs) / refRuns : 0;
    state.counters["triangles"] = job.Model().GetTriangleCount();
    // The formed model as stored: the hash of its stream's bytes (its first
    // 48 bits in a counter, which holds them exactly), to show a change of
    // speed changed nothing formed.
    std::uint64_t hash = 1469598103934665603ull;
    if (auto stream = job.Surface()->OpenStream("model1")) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
        bytes.resize(stream->Read(bytes.data(), bytes.size()));
        for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    state.counters["model_hash48"] = static_cast<double>(hash >> 16);
    std::fprintf(stderr, "forming %d points (%s): %d triangles, model stream hash %016llx\n", count,
                 pattern == Pattern::Random  ? "uniform"
                 : pattern == Pattern::Rover ? "rover survey"
                                             : "synthetic survey",
                 job.Model().GetTriangleCount(), static_cast<unsigned long long>(hash));
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FormVsCgal(benchmark::State& state)
{
    FormVsCgal(state, Pattern::Random);
}
void BM_FormVsCgalSurvey(benchmark::State& state)
{
    FormVsCgal(state, Pattern::Survey);
}
void BM_FormVsCgalRover(benchmark::State& state)
{
    FormVsCgal(state, Pattern::Rover);
}

// Resident bytes a point above `base` at the peak since the last reset.
double PeakBytesPerPoint(long long base, int count)
{
    return static_cast<double>(benchsupport::ReadResident().peak - base) / count;
}

void BM_FormPeakMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double first = 0, again = 0, cgal = 0;
        {
            benchsupport::FormBenchJob job;
            if (!job.Opened()) {
                state.SkipWithError("cannot create a job");
                return;
            }
            job.Load(count, Pattern::Random, 7);
            FormSurfaceParams s = benchsupport::NaturalSurface();
            job.Model();
            malloc_trim(0);
            const long long base = benchsupport::ReadResident().now;
            benchsupport::ResetResidentPeak();
            if (job.Model().FormModel(nullptr, s) != 1) {
                state.SkipWithError("forming failed");
                return;
            }
            first = PeakBytesPerPoint(base, count);
            benchsupport::ResetResidentPeak();
            if (job.Model().FormModel(nullptr, s) != 1) {
                state.SkipWithError("forming failed");
                return;
            }
            again = PeakBytesPerPoint(base, count);
        }
        {
            std::vector<Kernel::Point_2> points;
            points.reserve(static_cast<std::size_t>(count));
            benchsupport::MakeField(count, Pattern::Random, 7,
                                    [&](int, double x, double y) { points.emplace_back(x, y); });
            malloc_trim(0);
            const long long base = benchsupport::ReadResident().now;
            benchsupport::ResetResidentPeak();
            {
                Delaunay dt(points.begin(), points.end());
                benchmark::DoNotOptimize(dt.number_of_faces());
                cgal = PeakBytesPerPoint(base, count);
            }
        }
        state.counters["peak_bytes_per_point"] = first;
        state.counters["reform_peak_bytes_per_point"] = again;
        state.counters["reform_ratio"] = first > 0 ? again / first : 0;
        state.counters["ref_peak_bytes_per_point"] = cgal;
        state.counters["load"] = benchsupport::LoadAverage();
    }
}

// Heights along rows across a formed survey of 100,000 points (each query
// near the last, as a profile or a grid of heights asks them) beside CGAL's
// locate hinted by the face of the last query and the plane of that face.
void BM_HeightAtAlongRowsVsCgal(benchmark::State& state)
{
    const int queries = static_cast<int>(state.range(0));
    constexpr int kModelPoints = 100000;
    benchsupport::FormBenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    job.Load(kModelPoints, Pattern::Survey, 11);
    FormSurfaceParams s = benchsupport::NaturalSurface();
    if (job.Model().FormModel(nullptr, s) != 1) {
        state.SkipWithError("forming failed");
        return;
    }
    CPointDatabase& db = job.Points();
    std::vector<std::pair<Kernel::Point_2, double>> withHeights;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        withHeights.push_back({Kernel::Point_2(db.GetX(r), db.GetY(r)), db.GetHeight(r)});
        minX = std::min(minX, db.GetX(r)), maxX = std::max(maxX, db.GetX(r));
        minY = std::min(minY, db.GetY(r)), maxY = std::max(maxY, db.GetY(r));
    }
    const HeightDelaunay dt(withHeights.begin(), withHeights.end());
    // Rows 1 % inside the field's edges, 1,000 queries a row.
    std::vector<double> qx(static_cast<std::size_t>(queries)), qy(qx.size());
    const std::size_t perRow = 1000, rows = (qx.size() + perRow - 1) / perRow;
    const double x0 = minX + 0.01 * (maxX - minX), w = 0.98 * (maxX - minX);
    const double y0 = minY + 0.01 * (maxY - minY), h = 0.98 * (maxY - minY);
    for (std::size_t i = 0; i < qx.size(); ++i) {
        qx[i] = x0 + w * static_cast<double>(i % perRow) / perRow;
        qy[i] = y0 + h * static_cast<double>(i / perRow) / static_cast<double>(rows);
    }
    job.Model().HeightAt(qx[0], qy[0]);  // builds the bucket grid
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        benchsupport::Alternate(
            state, 5,
            [&] {
                double sum = 0;
                for (std::size_t i = 0; i < qx.size(); ++i)
                    sum += job.Model().HeightAt(qx[i], qy[i]);
                ours = sum;
                return true;
            },
            [&] {
                double sum = 0;
                HeightDelaunay::Face_handle hint;
                for (std::size_t i = 0; i < qx.size(); ++i) {
                    const double x = qx[i], y = qy[i];
                    hint = dt.locate(Kernel::Point_2(x, y), hint);
                    if (dt.is_infinite(hint)) continue;
                    const auto& a = hint->vertex(0)->point();
                    const auto& b = hint->vertex(1)->point();
                    const auto& c = hint->vertex(2)->point();
                    const double det =
                        (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
                    const double u = ((b.x() - x) * (c.y() - y) - (c.x() - x) * (b.y() - y)) / det;
                    const double v = ((c.x() - x) * (a.y() - y) - (a.x() - x) * (c.y() - y)) / det;
                    sum += u * hint->vertex(0)->info() + v * hint->vertex(1)->info() +
                           (1 - u - v) * hint->vertex(2)->info();
                }
                theirs = sum;
                return true;
            });
    }
    // The two sums agree to the heights' float rounding.
    state.counters["mean_height_difference"] = std::fabs(ours - theirs) / queries;
    state.counters["cpu_us_per_query"] = state.counters["cpu_ms"] * 1e3 / queries;
    state.counters["ref_cpu_us_per_query"] = state.counters["ref_cpu_ms"] * 1e3 / queries;
}

}  // namespace

BENCHMARK(BM_TriangulationVsCgalRandom)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulationVsCgalSurvey)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TriangulationVsCgalRover)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FormVsCgal)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FormVsCgalSurvey)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FormVsCgalRover)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FormPeakMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeightAtAlongRowsVsCgal)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
