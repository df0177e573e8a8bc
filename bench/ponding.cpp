// Fix ponding speed: a 1000 x 1000 lattice (1,000,000 points, two triangles
// per cell) of rolling ground full of hollows, filled at the default 0.03 % with
// every triangle in use. Each iteration starts from the same design heights; the
// points raised are reported as a counter. The temporary job is removed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "hydrology/Ponding.h"
#include "platform/Storage.h"
#include "surface/Basetri.h"
#include "surface/SurfaceParams.h"

namespace {

constexpr int kSide = 1000;

class PondingJob : public benchsupport::ScratchJob {
public:
    PondingJob() : ScratchJob(true)
    {
        if (!Opened()) return;

        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                double x = i, y = j;
                double z = 25 + 2 * std::sin(x / 15) * std::cos(y / 17) + 0.004 * x;
                design_.push_back(static_cast<float>(z));
                points_.AddPoint("0", i * kSide + j + 1, x, y, static_cast<float>(z), "NS", "", 0,
                                 1e15f, 1e15f, static_cast<float>(z), 0, false);
            }
        points_.RebuildIndexes();
        model_.SetStorage(surface_.get(), "", folder_, "job");
        model_.SetPointDatabase(&points_);
        model_.SetSurfaceKind(kSurfaceDesign);
        for (int i = 0; i + 1 < kSide; ++i)
            for (int j = 0; j + 1 < kSide; ++j) {
                std::int32_t a = i * kSide + j, b = a + kSide, c = b + 1, d = a + 1;
                model_.AppendTriangle(a + 1, b + 1, c + 1, a, b, c);
                model_.AppendTriangle(a + 1, c + 1, d + 1, a, c, d);
            }
        ok_ = true;
    }

    bool Ok() const { return ok_; }

    void ResetDesign()
    {
        for (std::int32_t r = 0; r < points_.GetCount(); ++r)
            points_.SetDesignHeight(r, design_[static_cast<std::size_t>(r)]);
    }

    int Fill()
    {
        CPondingContext context;
        context.points = &points_;
        context.attributes = &attributes_;
        return CPonding().FixPonding(&model_, context, true, false, true);
    }

private:
    bool ok_ = false;
    Basetri model_;
    std::vector<float> design_;
};

void BM_FixPondingOfAMillionPoints(benchmark::State& state)
{
    static PondingJob job;
    if (!job.Ok()) {
        state.SkipWithError("the benchmark job could not be made");
        return;
    }
    int raised = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job.ResetDesign();
        state.ResumeTiming();
        raised = job.Fill();
    }
    state.counters["points"] = kSide * kSide;
    state.counters["raised"] = raised;
}
BENCHMARK(BM_FixPondingOfAMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
