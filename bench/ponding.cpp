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

using surface::kSurfaceDesign;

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
                m_design.push_back(static_cast<float>(z));
                m_points.AddPoint("0", i * kSide + j + 1, x, y, static_cast<float>(z), "NS", "", 0,
                                  1e15f, 1e15f, static_cast<float>(z), 0, false);
            }
        m_points.RebuildIndexes();
        m_model.SetStorage(m_surface.get(), "", m_folder, "job");
        m_model.SetPointDatabase(&m_points);
        m_model.SetSurfaceKind(kSurfaceDesign);
        for (int i = 0; i + 1 < kSide; ++i)
            for (int j = 0; j + 1 < kSide; ++j) {
                std::int32_t a = i * kSide + j, b = a + kSide, c = b + 1, d = a + 1;
                m_model.AppendTriangle(a + 1, b + 1, c + 1, a, b, c);
                m_model.AppendTriangle(a + 1, c + 1, d + 1, a, c, d);
            }
        m_ok = true;
    }

    bool Ok() const { return m_ok; }

    void ResetDesign()
    {
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r)
            m_points.SetDesignHeight(r, m_design[static_cast<std::size_t>(r)]);
    }

    int Fill()
    {
        CPondingContext context;
        context.points = &m_points;
        context.attributes = &m_attributes;
        return CPonding().FixPonding(&m_model, context, true, false, true);
    }

private:
    bool m_ok = false;
    Basetri m_model;
    std::vector<float> m_design;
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
