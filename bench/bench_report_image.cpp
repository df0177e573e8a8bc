// The report picture of a job of 1,000,000 points (about 2,000,000
// triangles): the plan drawn afresh into the 2970 x 2100 landscape report
// image (layers 1 to 16 with the points, triangle edges and contours
// switches of a new view), and the same written as the report's PNG in the
// private temporary folder (each file removed after its round).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/LatticeDoc.h"
#include "planview/PlanPainters.h"
#include "planview/ReportImages.h"

using planview::WorldWindow;

namespace {

constexpr int kSide = 1000;

struct Job {
    benchsupport::LatticeDoc lattice{
        kSide, [](int n) {
            return benchsupport::LatticePoint{n % 5000 == 0 ? "bm" : "gs", 1e15f};
        }};
    ~Job()
    {
        if (lattice.Doc()) planview::ReleaseDocPaintCaches(lattice.Doc());
        lattice.Close();
    }
};

benchsupport::LatticeDoc& Lattice()
{
    static Job job;
    return job.lattice;
}

planview::PlanPageContent Content()
{
    planview::PlanPageContent content;
    content.flags.showTriangles = true;
    return content;
}

const WorldWindow kWindow{-5.0, kSide + 5.0, -5.0, kSide + 5.0};

void BM_RenderReportImage(benchmark::State& state)
{
    CBrantlowDoc* doc = Lattice().Doc();
    if (!doc) {
        state.SkipWithError("the job could not be made");
        return;
    }
    const planview::PlanPageContent content = Content();
    for (auto _ : state) {
        std::string error;
        auto image = planview::RenderPlanToImage(*doc, kWindow, true, content, error);
        if (!image) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_RenderReportImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderReportPng(benchmark::State& state)
{
    CBrantlowDoc* doc = Lattice().Doc();
    if (!doc) {
        state.SkipWithError("the job could not be made");
        return;
    }
    const planview::PlanPageContent content = Content();
    for (auto _ : state) {
        std::string path, error;
        if (!planview::RenderPlanToPng(*doc, kWindow, true, content, path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenderReportPng)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
