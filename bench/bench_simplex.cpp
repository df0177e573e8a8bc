// Raster grading speed: one 100-node profile graded between 0 % and 2 %
// (the window moves cost about n^3 trial sums), and a 100 x 100 raster
// graded along its rows and down its columns with two-sided limits (five
// passes of 200 profiles). Each iteration starts from the same heights.
// Nothing is written to disk.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gridlp/SimplexGrading.h"
#include "platform/Prompt.h"

namespace {

using gridlp::CSimplexGrading;

std::vector<double> RollingProfile(int n)
{
    std::vector<double> h;
    for (int k = 0; k < n; ++k)
        h.push_back(100.0 + 0.035 * 10.0 * k + 0.6 * std::sin(k * 0.37) + 0.2 * std::cos(k * 1.3));
    return h;
}

void BM_GradeProfile(benchmark::State& state)
{
    platform::ScopedPrompt prompt;  // grade messages go nowhere
    const int n = static_cast<int>(state.range(0));
    std::vector<double> c0;
    for (int k = 0; k < n; ++k) c0.push_back(10.0 * k);
    const std::vector<double> h0 = RollingProfile(n);
    CSimplexGrading g;
    for (auto _ : state) {
        std::vector<double> c = c0, h = h0;
        g.GradeProfile(100.0, -1e15, 1e15, 0.0, 0.02, c, h);
        benchmark::DoNotOptimize(h.data());
    }
    state.SetComplexityN(n);
    state.counters["grade_messages"] = static_cast<double>(prompt->MessageCount());
}
BENCHMARK(BM_GradeProfile)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

void BM_IterateRaster(benchmark::State& state)
{
    platform::ScopedPrompt prompt;
    const int side = static_cast<int>(state.range(0));
    CSimplexGrading::Raster x(side, std::vector<double>(side)), y = x, z = x, d = x;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            x[i][j] = 1000.0 + 10.0 * i;
            y[i][j] = 2000.0 + 10.0 * j;
            z[i][j] = 100.0 + 0.03 * 10 * i - 0.02 * 10 * j +
                      0.4 * std::sin(i * 0.3) * std::cos(j * 0.23);
        }
    for (auto _ : state) {
        CSimplexGrading::Raster natural = z;
        CSimplexGrading g;
        g.m_minXSet = g.m_maxXSet = g.m_minYSet = g.m_maxYSet = 1;
        g.m_minXGrade = 0.1;
        g.m_maxXGrade = 1.0;
        g.m_minYGrade = -0.5;
        g.m_maxYGrade = 0.5;
        g.Init(side, side, &x, &y, &natural, &d);
        g.Iterate(false);
        benchmark::DoNotOptimize(d[side / 2].data());
    }
    state.counters["grade_messages"] = static_cast<double>(prompt->MessageCount());
}
BENCHMARK(BM_IterateRaster)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
