// Stations and sections, and the whole recalculation, of a 5 km drain laid
// with a node every metre (as a
// drain traced in the field comes in, the nodes a few centimetres off the
// line) over a surveyed field of 1,000,000 points: the stations, the ground
// profile, the grade heights, 201 ground samples a half section and the
// designed sections with cut and fill. Reported per station, beside the
// same ground samples looked up in CGAL's Delaunay triangulation of the
// same points (a located face, walked to from the last one, and the plane
// through its corners), the fastest way we know to ask a surface for
// heights along a line. Each iteration times ours and then the reference:
// "us_per_station" and "cgal_us_per_station" (elapsed), "cpu_..." (thread
// processor time), "ratio" and "cpu_ratio" of the sampling alone.

#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<double, Kernel>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, Tds>;

constexpr int kPoints = 1000000;
constexpr double kLength = 5000;

// The plan view of the benchmark: the formed field's model, asked as the
// job's working model is asked.
class ModelView : public drains::CDrainView {
public:
    explicit ModelView(FormTri& model) : CDrainView(nullptr), m_model(model) {}
    bool SelectNaturalSurface() override { return true; }
    bool SelectDesignSurface() override { return false; }
    double NaturalHeightAt(double x, double y) override { return m_model.NaturalHeightAt(x, y); }
    double DesignHeightAt(double x, double y) override { return m_model.DesignHeightAt(x, y); }
    void HeightsAt(double x, double y, double& natural, double& design) override
    {
        drains::ModelHeightsAt(m_model, x, y, natural, design);
    }

private:
    FormTri& m_model;
};

// Nodes a metre apart along rows across the field joined by half circles,
// 5 km in all, each node jittered by 2 cm.
void DrainNodes(std::vector<double>& x, std::vector<double>& y)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> jitter(0, 0.02);
    const double pi = 3.14159265358979323846;
    const double left = 100, right = 900, radius = 100;
    double s = 0;
    int row = 0;
    while (s < kLength) {
        const double yRow = 100 + row * 2 * radius;
        const bool east = row % 2 == 0;
        for (double d = 0; d <= right - left && s < kLength; d += 1, s += 1) {
            x.push_back((east ? left + d : right - d) + jitter(rng));
            y.push_back(yRow + jitter(rng));
        }
        // The turn to the next row.
        const double cx = east ? right : left, cy = yRow + radius;
        const int steps = static_cast<int>(pi * radius);
        for (int k = 1; k < steps && s < kLength; ++k, s += 1) {
            const double a = -pi / 2 + pi * k / steps;
            x.push_back(cx + (east ? 1 : -1) * radius * std::cos(a) + jitter(rng));
            y.push_back(cy + radius * std::sin(a) + jitter(rng));
        }
        ++row;
    }
}

// The sample positions of every station's section, as the drain samples them.
std::vector<std::pair<double, double>> SamplePositions(const drains::CDrain& d)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < d.GetStationCount(); ++i) {
        const double cx = d.m_CentreX[i], cy = d.m_CentreY[i];
        for (auto [ex, ey] :
             {std::pair{d.m_LeftX[i], d.m_LeftY[i]}, std::pair{d.m_RightX[i], d.m_RightY[i]}}) {
            if (drains::IsMissing(ex) || drains::IsMissing(ey)) continue;
            for (int k = 0; k <= 200; ++k)
                p.push_back({cx + (ex - cx) * k / 200.0, cy + (ey - cy) * k / 200.0});
        }
    }
    return p;
}

// The field, its surface, the drain and CGAL's triangulation of the same
// points, made once for the benchmarks.
struct DrainBench {
    benchsupport::FormBenchJob job;
    std::unique_ptr<ModelView> view;
    drains::CDrain drain;
    std::vector<std::pair<Kernel::Point_2, double>> points;
    std::unique_ptr<Delaunay> dt;
    bool ok = false;

    DrainBench()
    {
        if (!job.Opened()) return;
        job.Load(kPoints, benchsupport::Pattern::Survey, 7);
        FormSurfaceParams surface = benchsupport::NaturalSurface();
        if (job.Model().FormModel(nullptr, surface) != 1) return;
        view = std::make_unique<ModelView>(job.Model());
        DrainNodes(drain.m_NodeX, drain.m_NodeY);
        drain.m_NodeSelected.assign(drain.m_NodeX.size(), 0);
        drain.m_LeftIntersectSurface = drain.m_RightIntersectSurface = 0;
        drain.m_GradeChainages = {0, kLength};
        drain.m_GradeHeights = {99, 97};
        CPointDatabase& db = job.Points();
        for (std::int32_t r = 0; r < db.GetCount(); ++r)
            points.push_back({Kernel::Point_2(db.GetX(r), db.GetY(r)), db.GetHeight(r)});
        dt = std::make_unique<Delaunay>(points.begin(), points.end());
        ok = true;
    }

    // The same ground samples looked up in CGAL's triangulation.
    double CgalSampling() const
    {
        double sink = 0;
        Delaunay::Face_handle hint;
        for (const auto& [x, y] : SamplePositions(drain)) {
            const Kernel::Point_2 q(x, y);
            hint = dt->locate(q, hint);
            if (dt->is_infinite(hint)) continue;
            // The plane through the face's corners at the point.
            const auto& a = hint->vertex(0)->point();
            const auto& b = hint->vertex(1)->point();
            const auto& c = hint->vertex(2)->point();
            const double ha = hint->vertex(0)->info(), hb = hint->vertex(1)->info(),
                         hc = hint->vertex(2)->info();
            const double det =
                (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
            const double u = ((b.x() - x) * (c.y() - y) - (c.x() - x) * (b.y() - y)) / det;
            const double v = ((c.x() - x) * (a.y() - y) - (a.x() - x) * (c.y() - y)) / det;
            // The natural and the design height (the field has none: its ground).
            const double h = u * ha + v * hb + (1 - u - v) * hc;
            sink += h + h;
        }
        return sink;
    }
};

DrainBench& Bench()
{
    static DrainBench bench;
    return bench;
}

void Report(benchmark::State& state, int stations, const benchsupport::Timing& ours,
            const benchsupport::Timing& sampling, const benchsupport::Timing& cgal)
{
    const double n = stations > 0 ? stations : 1;
    state.counters["stations"] = stations;
    state.counters["us_per_station"] = ours.wall * 1e3 / n;
    state.counters["cpu_us_per_station"] = ours.cpu * 1e3 / n;
    state.counters["sampling_us_per_station"] = sampling.wall * 1e3 / n;
    state.counters["cgal_us_per_station"] = cgal.wall * 1e3 / n;
    state.counters["cpu_sampling_us_per_station"] = sampling.cpu * 1e3 / n;
    state.counters["cgal_cpu_us_per_station"] = cgal.cpu * 1e3 / n;
    state.counters["ratio"] = cgal.wall > 0 ? sampling.wall / cgal.wall : 0;
    state.counters["cpu_ratio"] = cgal.cpu > 0 ? sampling.cpu / cgal.cpu : 0;
}

// Stations and sections (without the drain surface).
void BM_DrainStationsAndSections(benchmark::State& state)
{
    DrainBench& b = Bench();
    if (!b.ok) {
        state.SkipWithError("cannot make the job");
        return;
    }
    benchsupport::Timing ours, sampling, cgal;
    double sink = 0;
    for (auto _ : state) {
        {
            benchsupport::Stopwatch watch;
            b.drain.BuildStations(*b.view);
            b.drain.BuildNaturalProfile(*b.view);
            b.drain.InterpolateDesignHeights(*b.view);
            b.drain.BuildSections(*b.view);
            b.drain.ComputeSections(*b.view);
            watch.AddTo(ours);
        }
        {
            benchsupport::Stopwatch watch;
            b.drain.BuildSections(*b.view);
            watch.AddTo(sampling);
        }
        {
            benchsupport::Stopwatch watch;
            sink += b.CgalSampling();
            watch.AddTo(cgal);
        }
    }
    benchmark::DoNotOptimize(sink);
    Report(state, b.drain.GetStationCount(), ours, sampling, cgal);
}

// The whole recalculation: the above, the drain surface's triangles and its
// contours at 0.1.
void BM_RecalculateDrain(benchmark::State& state)
{
    DrainBench& b = Bench();
    if (!b.ok) {
        state.SkipWithError("cannot make the job");
        return;
    }
    benchsupport::Timing ours, sampling, cgal;
    double sink = 0;
    for (auto _ : state) {
        {
            benchsupport::Stopwatch watch;
            b.drain.Recalculate(*b.view);
            watch.AddTo(ours);
        }
        {
            benchsupport::Stopwatch watch;
            b.drain.BuildSections(*b.view);
            watch.AddTo(sampling);
        }
        {
            benchsupport::Stopwatch watch;
            sink += b.CgalSampling();
            watch.AddTo(cgal);
        }
    }
    benchmark::DoNotOptimize(sink);
    Report(state, b.drain.GetStationCount(), ours, sampling, cgal);
    state.counters["triangles"] = static_cast<double>(b.drain.m_TriX1.size());
    state.counters["contour_segments"] = static_cast<double>(b.drain.m_ContourLevels.size());
}

}  // namespace

BENCHMARK(BM_DrainStationsAndSections)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecalculateDrain)->Unit(benchmark::kMillisecond)->Iterations(3);
