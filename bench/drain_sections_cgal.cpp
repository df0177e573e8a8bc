// Stations and sections, and the whole recalculation, of a 5 km drain laid
// with a node every metre (as a
// drain traced in the field comes in, the nodes a few centimetres off the
// line) over a surveyed field of 1,000,000 points: the stations, the ground
// profile, the grade heights, 201 ground samples a half section and the
// designed sections with cut and fill. Reported per station, beside the
// same ground samples looked up in CGAL's Delaunay triangulation of the
// same points (a located face, walked to from the last one, and the plane
// through its corners), the fastest way we know to ask a surface for
// heights along a line. The sampling and the reference alternate, five
// times each an iteration, on the same sample positions (made once, outside
// the timing, as the drain makes them): "cpu_ms" and "ref_cpu_ms" (thread
// processor time), "ms" and "ref_ms" (elapsed) and their ratios, each per
// station as well; "us_per_station" is the whole of stations and sections.
// "mismatches" counts the sampled heights that differ, bit for bit, from the
// heights asked one point at a time (0 when the sampling answers alike).

#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "core/Geometry.h"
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
    void HeightsAlong(const double* x, const double* y, std::size_t n, double* natural,
                      double* design) override
    {
        drains::ModelHeightsAlong(m_model, x, y, n, natural, design);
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

// The sample positions of every station's section, as the drain samples them:
// each half from the centre outward.
std::vector<std::pair<double, double>> SamplePositions(const drains::CDrain& d)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < d.GetStationCount(); ++i) {
        const double cx = d.m_CentreX[i], cy = d.m_CentreY[i];
        for (auto [ex, ey] :
             {std::pair{d.m_LeftX[i], d.m_LeftY[i]}, std::pair{d.m_RightX[i], d.m_RightY[i]}}) {
            if (drains::IsMissing(ex) || drains::IsMissing(ey)) continue;
            const double length = PointDistance(cx, cy, ex, ey);
            if (length < 1e-6) continue;
            for (int k = 0; k <= 200; ++k) {
                const double s = length * k / 200;
                p.push_back({cx + (ex - cx) * (s / length), cy + (ey - cy) * (s / length)});
            }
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
    std::vector<std::pair<double, double>> samples;
    std::vector<double> cgalNatural, cgalDesign;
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
        drain.BuildStations(*view);
        samples = SamplePositions(drain);
        cgalNatural.assign(samples.size(), 0);
        cgalDesign.assign(samples.size(), 0);
        ok = true;
    }

    // The same ground samples looked up in CGAL's triangulation, kept as the
    // sections keep theirs.
    double CgalSampling()
    {
        double sink = 0;
        Delaunay::Face_handle hint;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto [x, y] = samples[i];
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
            cgalNatural[i] = h;
            cgalDesign[i] = h;
            sink += h;
        }
        return sink;
    }

    void PointHeights(double x, double y, double& natural, double& design)
    {
        natural = design = drains::kNoValue;
        FormTri& model = job.Model();
        double X[3], Y[3];
        const int t = model.FindTriangle(x, y, X, Y);
        if (t < 0) return;
        const std::int32_t index[3] = {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)};
        double n[3], d[3];
        for (int k = 0; k < 3; ++k) {
            n[k] = index[k] >= 0 ? job.Points().GetHeight(index[k]) : drains::kNoValue;
            d[k] = index[k] >= 0 ? job.Points().GetDesignHeight(index[k]) : drains::kNoValue;
        }
        natural = Plane(x, y, X, Y, n);
        design = Plane(x, y, X, Y, d);
    }
    static double Plane(double x, double y, const double X[3], const double Y[3], const double z[3])
    {
        auto missing = [](double v) { return !(std::fabs(v) <= 1e10); };
        const int count = missing(z[0]) + missing(z[1]) + missing(z[2]);
        if (count == 3 || count == 1) return 1e15;
        if (count == 2) return !missing(z[0]) ? z[0] : !missing(z[1]) ? z[1] : z[2];
        const double f = X[1] - X[0], g = Y[1] - Y[0], l = X[2] - X[0], m = Y[2] - Y[0];
        const double r = f * m - g * l;
        if (!(std::fabs(r) >= 1e-7)) return (z[0] + z[1] + z[2]) / 3.0;
        const double c = X[0] - x, d = Y[0] - y;
        return ((g * (z[2] - z[0]) - (z[1] - z[0]) * m) * c +
                ((z[1] - z[0]) * l - f * (z[2] - z[0])) * d + r * z[0]) /
               r;
    }

    // The bits of every section's heights, hashed (FNV-1a), so that runs
    // before and after a change can be compared.
    double HeightsHash() const
    {
        std::uint64_t hash = 1469598103934665603ull;
        const drains::DrainSectionSet* sections = drain.m_Sections.get();
        if (!sections) return -1;
        for (const auto* side : {&sections->m_NaturalHeights, &sections->m_DesignHeights})
            for (const auto& heights : *side)
                for (const double h : heights) {
                    std::uint64_t bits;
                    std::memcpy(&bits, &h, sizeof bits);
                    for (int k = 0; k < 8; ++k)
                        hash = (hash ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
                }
        // A double holds the top 52 bits exactly.
        return static_cast<double>(hash >> 12);
    }

    // The sampled heights that differ, bit for bit, from those asked one
    // point at a time: the triangle the bucket search finds, its corners'
    // heights and the plane through them written out here, apart from the
    // model's own plane code.
    double Mismatches()
    {
        const drains::DrainSectionSet* sections = drain.m_Sections.get();
        if (!sections) return -1;
        std::size_t at = 0;
        double differ = 0;
        for (int i = 0; i < sections->GetCount(); ++i) {
            const auto& natural = sections->m_NaturalHeights[static_cast<std::size_t>(i)];
            const auto& design = sections->m_DesignHeights[static_cast<std::size_t>(i)];
            const std::size_t n = natural.size();
            if (at + n > samples.size()) return -1;
            // The left half stands outermost first.
            const auto s = static_cast<std::size_t>(i);
            const bool hasLeft = !drains::IsMissing(drain.m_LeftX[s]) &&
                                 !drains::IsMissing(drain.m_LeftY[s]) &&
                                 PointDistance(drain.m_CentreX[s], drain.m_CentreY[s],
                                               drain.m_LeftX[s], drain.m_LeftY[s]) >= 1e-6;
            const std::size_t left = hasLeft ? 201 : 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t sample = k < left ? at + left - 1 - k : at + k;
                double h = 0, d = 0;
                PointHeights(samples[sample].first, samples[sample].second, h, d);
                // Where there is no design surface the section keeps the ground;
                // gaps (beyond the model) are filled along the line.
                if (drains::IsMissing(h)) continue;
                if (drains::IsMissing(d)) d = h;
                if (std::memcmp(&h, &natural[k], sizeof h) != 0 ||
                    std::memcmp(&d, &design[k], sizeof d) != 0)
                    ++differ;
            }
            at += n;
        }
        return differ;
    }
};

DrainBench& Bench()
{
    static DrainBench bench;
    return bench;
}

// Stations and sections (without the drain surface).
void BM_DrainStationsAndSections(benchmark::State& state)
{
    DrainBench& b = Bench();
    if (!b.ok) {
        state.SkipWithError("cannot make the job");
        return;
    }
    benchsupport::Timing whole;
    double sink = 0;
    for (auto _ : state) {
        {
            benchsupport::Stopwatch watch;
            b.drain.BuildStations(*b.view);
            b.drain.BuildNaturalProfile(*b.view);
            b.drain.InterpolateDesignHeights(*b.view);
            b.drain.BuildSections(*b.view);
            b.drain.ComputeSections(*b.view);
            watch.AddTo(whole);
        }
        benchsupport::Alternate(
            state, 5,
            [&] {
                b.drain.BuildSections(*b.view);
                return true;
            },
            [&] {
                sink += b.CgalSampling();
                return true;
            });
    }
    benchmark::DoNotOptimize(sink);
    const double n = b.drain.GetStationCount() > 0 ? b.drain.GetStationCount() : 1;
    state.counters["stations"] = n;
    state.counters["samples"] = static_cast<double>(b.samples.size());
    state.counters["us_per_station"] = whole.Wall() * 1e3 / n;
    state.counters["cpu_us_per_station"] = whole.Cpu() * 1e3 / n;
    state.counters["sampling_cpu_us_per_station"] = state.counters["cpu_ms"] * 1e3 / n;
    state.counters["cgal_cpu_us_per_station"] = state.counters["ref_cpu_ms"] * 1e3 / n;
    state.counters["mismatches"] = b.Mismatches();
    state.counters["heights_hash"] = b.HeightsHash();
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
    benchsupport::Timing whole;
    double sink = 0;
    for (auto _ : state) {
        {
            benchsupport::Stopwatch watch;
            b.drain.Recalculate(*b.view);
            watch.AddTo(whole);
        }
        benchsupport::Alternate(
            state, 3,
            [&] {
                b.drain.BuildSections(*b.view);
                return true;
            },
            [&] {
                sink += b.CgalSampling();
                return true;
            });
    }
    benchmark::DoNotOptimize(sink);
    const double n = b.drain.GetStationCount() > 0 ? b.drain.GetStationCount() : 1;
    state.counters["stations"] = n;
    state.counters["us_per_station"] = whole.Wall() * 1e3 / n;
    state.counters["cpu_us_per_station"] = whole.Cpu() * 1e3 / n;
    state.counters["triangles"] = static_cast<double>(b.drain.m_TriX1.size());
    state.counters["contour_segments"] = static_cast<double>(b.drain.m_ContourLevels.size());
}

}  // namespace

BENCHMARK(BM_DrainStationsAndSections)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecalculateDrain)->Unit(benchmark::kMillisecond)->Iterations(3);
