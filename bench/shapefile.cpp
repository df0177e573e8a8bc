// Exporting the points of a job of 1,000,000 points as a PointZ shapefile,
// and importing that file into a new job, each beside GDAL's ogr2ogr
// converting the same file to CSV (run once in this program; the counter
// "vs_ogr2ogr" is our time over its time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "document/BrantlowDoc.h"
#include "export/ShapefileExport.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/PointBatch.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

constexpr int kPoints = 1000000;

struct Scratch {
    std::string folder = benchsupport::MakeScratchFolder();
    ~Scratch() { benchsupport::RemoveScratchFolder(folder); }
};
const std::string& Folder()
{
    static const Scratch scratch;
    return scratch.folder;
}

std::unique_ptr<CBrantlowDoc> NewJob(const std::string& name)
{
    auto doc = std::make_unique<CBrantlowDoc>();
    const std::string path = Folder() + name + ".qrvdat";
    std::remove(path.c_str());
    if (!CBrantlowDoc::CreateJobFile(path) || !doc->OnOpenDocument(path)) return nullptr;
    return doc;
}

// The job of a million points; made once.
CBrantlowDoc* MillionPointJob()
{
    static std::unique_ptr<CBrantlowDoc> doc = [] {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        auto job = NewJob("million");
        if (!job) return job;
        import::CPointBatch batch(job->m_points);
        batch.Reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            batch.Add("0", i + 1, 400000.0 + (i % 1000) * 2.0, 6100000.0 + (i / 1000) * 2.0,
                      static_cast<float>(100.0 + 0.001 * (i % 997)), "", "", 0, 1e15f, 1e15f, 1e15f,
                      0);
        import::ImportSummary summary;
        batch.Finish(summary);
        return job;
    }();
    return doc.get();
}

const std::string& ExportedFile()
{
    static const std::string path = [] {
        platform::ScriptedPrompt prompt;
        CBrantlowDoc* job = MillionPointJob();
        if (!job) return std::string();
        exportfmt::CEsriShapeExport e(*job, prompt, Folder() + "million");
        return e.WritePoints() ? Folder() + "million_ptz.shp" : std::string();
    }();
    return path;
}

// Seconds ogr2ogr takes to turn the file into CSV (once).
double OgrSeconds()
{
    static const double seconds = [] {
        if (ExportedFile().empty() || std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
            return 0.0;
        const std::string csv = Folder() + "million.csv";
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(
            ("ogr2ogr -f CSV -lco GEOMETRY=AS_XYZ " + csv + " " + ExportedFile()).c_str());
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::remove(csv.c_str());
        return rc == 0 ? s : 0.0;
    }();
    return seconds;
}

void Report(benchmark::State& state, double total, int runs)
{
    state.counters["points"] = kPoints;
    if (OgrSeconds() > 0 && runs > 0) {
        state.counters["ogr2ogr_s"] = OgrSeconds();
        state.counters["vs_ogr2ogr"] = total / runs / OgrSeconds();
    }
}

void BM_ExportPointZ(benchmark::State& state)
{
    CBrantlowDoc* job = MillionPointJob();
    if (!job) {
        state.SkipWithError("no job");
        return;
    }
    platform::ScriptedPrompt prompt;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        exportfmt::CEsriShapeExport e(*job, prompt, Folder() + "run");
        if (!e.WritePoints()) state.SkipWithError("not written");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    Report(state, total, runs);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::remove((Folder() + "run_ptz" + ext).c_str());
}
BENCHMARK(BM_ExportPointZ)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportPointZ(benchmark::State& state)
{
    if (ExportedFile().empty()) {
        state.SkipWithError("no file");
        return;
    }
    import::RegisterStandardReaders();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto job = NewJob("into");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        platform::ScriptedPrompt prompt;
        platform::NullProgress progress;
        CImportWork work(job.get());
        work.m_strFileName = ExportedFile();
        work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
        const auto summary = work.RunFlagged(prompt, progress, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (summary.pointsAdded != kPoints) state.SkipWithError("points missing");
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    Report(state, total, runs);
}
BENCHMARK(BM_ImportPointZ)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
