// Smooth Entire Job on a 40-hectare field of 50,000 points: eight sections
// whose planes meet with steps, every section balanced and its volumes
// stored; and the smoothing between those sections (over 20 to 40 m, with a
// fence) that triangle-based grading runs after grading. The job lives in a
// scratch folder that the benchmark removes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/SectionGrading.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/FormTri.h"

namespace {

constexpr double kE = 400000, kN = 6100000;
constexpr int kPoints = 50000;

class Job : public benchsupport::ScratchJob {
public:
    Job() : ScratchJob(true) {}
    CField field;
    FormTri model;

    bool Make()
    {
        if (!Opened()) return false;
        CPointDatabase& points = Points();
        // 800 x 500 m of gently falling ground with a swell.
        std::mt19937 random(40);
        std::uniform_real_distribution<double> ux(0, 800), uy(0, 500), noise(-0.02, 0.02);
        std::vector<std::int32_t> numbers;
        for (int n = 1; n <= kPoints; ++n) {
            const double x = ux(random), y = uy(random);
            const double h = 100 - 0.002 * x - 0.001 * y +
                             0.3 * std::sin(x / 120) * std::cos(y / 90) + noise(random);
            points.AddPoint("0", n, kE + x, kN + y, static_cast<float>(h), "GND", "", 0, 1e15f,
                            1e15f, static_cast<float>(h), 0, false);
            numbers.push_back(n);
        }
        points.RebuildIndexes(nullptr);
        model.SetStorage(Surface(), "", Folder(), "job");
        model.SetPointDatabase(&points);
        std::vector<std::int32_t> p0, p1, p2;
        if (model.TriangulateList({&points, &Attributes(), &Layers()}, {}, numbers, p0, p1, p2) !=
            1)
            return false;
        for (std::size_t t = 0; t < p0.size(); ++t) model.AddTriangle(p0[t], p1[t], p2[t]);

        // 4 x 2 sections of 200 x 250 m sharing their edges.
        std::vector<int> v;
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c <= 4; ++c)
                v.push_back(field.AddVertex(kE + 200.0 * c, kN + 250.0 * r));
        auto at = [&](int c, int r) { return v[static_cast<std::size_t>(r * 5 + c)]; };
        std::vector<std::vector<int>> horizontal(3, std::vector<int>(4)),
            vertical(2, std::vector<int>(5));
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c < 4; ++c) horizontal[r][c] = field.AddLink(at(c, r), at(c + 1, r));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c <= 4; ++c) vertical[r][c] = field.AddLink(at(c, r), at(c, r + 1));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                field.AddSection({static_cast<std::uint16_t>(horizontal[r][c]),
                                  static_cast<std::uint16_t>(vertical[r][c + 1]),
                                  static_cast<std::uint16_t>(horizontal[r + 1][c]),
                                  static_cast<std::uint16_t>(vertical[r][c])});
        field.SetSectionDefaults();
        for (int s = 0; s < 8; ++s) {
            field.m_type[s] = CField::kVariable;
            field.m_useSmooth[s] = 1;
            field.m_smooth[s] = s % 2 ? 20 : 40;
            field.m_cutFill[s] = 120;
        }
        // A fence along part of the middle line.
        field.SetLinkFlags(horizontal[1][1], CField::kFenceLink);
        // Each section's design: a plane of its own, so the sections meet in steps.
        for (int i = 0; i < points.GetCount(); ++i) {
            const double x = points.GetX(i) - kE, y = points.GetY(i) - kN;
            const int s = static_cast<int>(y / 250) * 4 + static_cast<int>(x / 200);
            points.SetDesignHeight(
                i, static_cast<float>(99.5 - 0.0015 * x - 0.0005 * y + 0.05 * (s % 3)));
        }
        return true;
    }
};

// Times one grading run over the job, each run from the same design heights.
template <class Run>
bool TimeGrading(benchmark::State& state, Job& job, Run run)
{
    if (!job.Make()) {
        state.SkipWithError("the scratch job could not be made");
        return false;
    }
    fields::GradingJob g;
    g.points = &job.Points();
    g.attributes = &job.Attributes();
    g.layers = &job.Layers();
    g.field = &job.field;
    g.model = &job.model;
    for (auto _ : state) {
        state.PauseTiming();
        fields::JobSnapshot before(g);
        state.ResumeTiming();
        fields::CSectionGrading grading(g);
        if (!run(grading)) state.SkipWithError("cancelled");
        state.PauseTiming();
        before.Restore();
        state.ResumeTiming();
    }
    state.counters["points/s"] =
        benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate);
    return true;
}

void BM_SmoothEntireJob40Hectares(benchmark::State& state)
{
    platform::ScopedPrompt quiet;
    Job job;
    if (!TimeGrading(state, job,
                     [](fields::CSectionGrading& grading) { return grading.OnSmoothEntireJob(); }))
        return;
    state.counters["points"] = kPoints;
    state.counters["triangles"] = job.model.GetTriangleCount();
}
BENCHMARK(BM_SmoothEntireJob40Hectares)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmoothSections40Hectares(benchmark::State& state)
{
    platform::ScopedPrompt quiet;
    Job job;
    TimeGrading(state, job, [&](fields::CSectionGrading& grading) {
        return grading.SmoothSections(job.model);
    });
}
BENCHMARK(BM_SmoothSections40Hectares)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
