// Point database speed: a bulk load (append without re-sorting, then one
// rebuild of the index columns) and radius searches on the loaded database.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kSide = 10000;  // the points lie in a square of this side

class BenchJob {
public:
    BenchJob() {
        folder_ = benchsupport::MakeScratchFolder();
        if (folder_.empty()) return;
        auto job = platform::Storage::CreateFile(folder_ + "job.qrvdat");
        if (!job) return;
        job_ = job.handle;
        auto stream = job_->CreateStream("database");
        if (!stream) return;
        stream_ = stream.handle;
        points_.Open(job_.get(), stream_.get(), &layers_, "", folder_, "job", CPointDatabase::kAllFields);
        layers_.SetPointDatabase(&points_);
    }
    ~BenchJob() {
        layers_.SetPointDatabase(nullptr);
        points_.Detach();
        stream_.reset();
        job_.reset();
        benchsupport::RemoveScratchFolder(folder_);
    }
    bool Ok() const { return stream_ != nullptr; }

    void Load(int count, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, kSide);
        std::uniform_real_distribution<float> height(90, 110);
        for (int n = 1; n <= count; ++n)
            points_.AddPoint("0", n, coord(rng), coord(rng), height(rng), "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                             false);
        points_.RebuildIndexes();
    }

    CPointDatabase& Points() { return points_; }

private:
    std::string folder_;
    std::shared_ptr<platform::Storage> job_;
    std::shared_ptr<platform::Stream> stream_;
    CLayerTable layers_;
    CPointDatabase points_;
};

void BM_AppendMillionAndRebuild(benchmark::State& state) {
    BenchJob job;
    if (!job.Ok()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        job.Points().Clear();
        state.ResumeTiming();
        job.Load(kPoints, 7);
        benchmark::DoNotOptimize(job.Points().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AppendMillionAndRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindWithinRadius10(benchmark::State& state) {
    static BenchJob* job = [] {
        auto* j = new BenchJob;
        if (j->Ok()) j->Load(kPoints, 7);
        return j;
    }();
    if (!job->Ok()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    constexpr int kQueries = 10000;
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(0, kSide);
    std::vector<std::pair<double, double>> queries(kQueries);
    for (auto& q : queries) q = {coord(rng), coord(rng)};
    std::vector<std::int32_t> found;
    std::size_t total = 0;
    for (auto _ : state) {
        for (const auto& q : queries) {
            found.clear();
            job->Points().FindWithin(q.first, q.second, 10, found);
            total += found.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["found_per_query"] =
        static_cast<double>(total) / static_cast<double>(state.iterations() * kQueries);
}
BENCHMARK(BM_FindWithinRadius10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
