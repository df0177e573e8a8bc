// Reference figure for the sweep triangulation: CGAL's 2D Delaunay
// triangulation over the same random unit-square points as the sweep-only
// benchmark, so both figures come from one machine and one run of `make bench`.

#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;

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

BENCHMARK(BM_CgalDelaunay)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
