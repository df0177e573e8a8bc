// Surface forming speed: a natural surface formed from random points and
// from a surveyed-field pattern of rows (point selection, sweep
// triangulation, writing and reading the model stream), the triangulation
// alone on unit-square coordinates, and height queries on a formed model.

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "surface/DelaunaySweep.h"
#include "surface/FormTri.h"

namespace {

constexpr double kSide = 1000;  // metres

enum class Pattern { Random, Rows };

class BenchJob : public benchsupport::ScratchJob {
public:
    BenchJob() : ScratchJob(true) {}

    void Load(int count, Pattern pattern, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, kSide);
        std::normal_distribution<double> jitter(0, 0.05);
        auto height = [](double x, double y) {
            return static_cast<float>(100 + 0.002 * x - 0.001 * y + std::sin(x / 50) * 0.3);
        };
        if (pattern == Pattern::Random) {
            for (int n = 1; n <= count; ++n) {
                double x = coord(rng), y = coord(rng);
                Add(n, x, y, height(x, y));
            }
        } else {
            // Rows across the field, as a machine drives them: one point every
            // metre along rows spaced so that the field is square.
            int perRow = static_cast<int>(std::sqrt(count * 10.0));
            int rows = (count + perRow - 1) / perRow;
            double along = kSide / perRow, across = kSide / rows;
            int n = 0;
            for (int r = 0; r < rows && n < count; ++r)
                for (int k = 0; k < perRow && n < count; ++k) {
                    double x = r * across + jitter(rng), y = k * along + jitter(rng) * 0.2;
                    Add(++n, x, y, height(x, y));
                }
        }
        points_.RebuildIndexes();
    }

    FormTri& Model()
    {
        if (!model_) {
            model_ = std::make_unique<FormTri>();
            model_->SetStorage(surface_.get(), "", folder_, "job");
            model_->SetDocument({&points_, &attributes_, &layers_});
        }
        return *model_;
    }

private:
    void Add(int n, double x, double y, float h)
    {
        points_.AddPoint("0", n, x, y, h, "NS", "", 0, 1e15f, 1e15f, 1e15f, 0, false);
    }

    std::unique_ptr<FormTri> model_;
};

FormSurfaceParams Natural()
{
    FormSurfaceParams s;
    s.kind = 0;
    s.number = 1;
    s.minPointDistance = 0.001f;
    return s;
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
void BM_FormNaturalRows(benchmark::State& state)
{
    FormNatural(state, Pattern::Rows);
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

void BM_HeightAt(benchmark::State& state)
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
    for (std::size_t i = 0; i < qx.size(); ++i) {
        qx[i] = u(rng);
        qy[i] = u(rng);
    }
    job.Model().HeightAt(1, 1);  // builds the bucket grid
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < qx.size(); ++i) sum += job.Model().HeightAt(qx[i], qy[i]);
        benchmark::DoNotOptimize(sum);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetItemsProcessed(state.iterations() * queries);
    state.counters["us_per_query"] =
        seconds / static_cast<double>(state.iterations() * queries) * 1e6;
}

}  // namespace

BENCHMARK(BM_FormNaturalRandom)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FormNaturalRows)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SweepOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightAt)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
