// PointAtChainage over a store of 10,000 strings: one call must cost about
// one string's walk, not a pass over the whole store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "platform/Storage.h"

namespace {

// A scratch job holding the given number of five-vertex strings, built once before a benchmark's
// timed loop; its folder is deleted with it.
struct Job {
    std::string folder;
    std::shared_ptr<platform::Storage> storage;
    std::shared_ptr<platform::Stream> stream;
    CLayerTable layers;
    CPointDatabase points;
    // Declared after points, whose address it is given, so it is destroyed first.
    CStringStore store;

    explicit Job(int strings)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place. A throw here skips ~Job, and no folder exists yet to
        // remove.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern;
        storage = platform::Storage::CreateFile(folder + "/bench.qrvdat").handle;
        stream = storage->CreateStream("database").handle;
        points.Open(storage.get(), stream.get(), &layers, "", folder + "/", "bench",
                    CPointDatabase::kAllFields);
        layers.SetPointDatabase(&points);
        store.SetPointDatabase(&points);
        int number = 1;
        for (int s = 0; s < strings; ++s) {
            store.AddStringEx("s" + std::to_string(s), 0, 0, 1, 1, "", 1, 0, "");
            for (int v = 0; v < 5; ++v) {
                // String s zigzags from x = 3s with y = 0, 3, 4, 7, 8, about 9.15 long in plan, so
                // chainage 4.5 falls well inside it.
                points.AddPoint("0", number, s * 3.0 + v, v * 2.0 + (v % 2), 0, "", "", 0, 0, 0,
                                1e15f, 0, false);
                // The vertex takes the number just given to its point, so string s uses 5s + 1 to
                // 5s + 5.
                store.AddVertex(number++, 0);
            }
        }
        points.RebuildIndexes();
        for (int s = 0; s < strings; ++s) store.SetVertexRecord(s, 0, -1);
        for (int s = 0; s < strings; ++s)
            for (int v = 0; v < 5; ++v) store.GetVertexRecord(s, v);
    }
    ~Job()
    {
        // The points are let go before their stream and storage, and the folder goes last because
        // the job file lies in it.
        layers.SetPointDatabase(nullptr);
        points.Detach();
        stream.reset();
        storage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_PointAtChainage(benchmark::State& state)
{
    Job job(static_cast<int>(state.range(0)));
    const int strings = job.store.GetStringCount();
    int s = 0;
    for (auto _ : state) {
        double x, y;
        benchmark::DoNotOptimize(job.store.PointAtChainage(s, 4.5, 1.0, &x, &y, true));
        // 7 shares no factor with 100 or 10000, so every string is visited before one repeats: 0,
        // 7, ... 98, 5.
        s = (s + 7) % strings;
    }
}
BENCHMARK(BM_PointAtChainage)->Arg(100)->Arg(10000);

// After every change to the store the closed flags of all strings are
// refreshed once: the cost of the first call after an edit.
void BM_PointAtChainageAfterEdit(benchmark::State& state)
{
    Job job(static_cast<int>(state.range(0)));
    const int last = job.store.GetStringCount() - 1;
    for (auto _ : state) {
        // The edit is timed too, and falls on the last string while string 0 is read.
        job.store.SetVertexType(last, 0, 0);
        double x, y;
        benchmark::DoNotOptimize(job.store.PointAtChainage(0, 4.5, 1.0, &x, &y, true));
    }
}
BENCHMARK(BM_PointAtChainageAfterEdit)->Arg(100)->Arg(10000);

}  // namespace
