// Exporting the points of a job of 1,000,000 points (a surveyed field in
// passes) as a PointZ shapefile, and importing that file into a new job, each
// beside GDAL's ogr2ogr converting the same file to CSV (run once in this
// program; the counter "vs_ogr2ogr" is our time over its time). Where GDAL's
// library is at hand, the import also runs beside OGR's C API reading every
// feature of the file into columns, in alternating repetitions: like the
// import, which takes nothing from the attribute table of shapes that carry
// their own heights, OGR is told to leave the attributes unread.
#include <benchmark/benchmark.h>

#ifdef BRANTLOW_BENCH_GDAL
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "core/PointDatabase.h"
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

const std::string& Folder()
{
    return benchsupport::ProgramScratchFolder();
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
        // A surveyed field in passes, in the order the receiver logged it.
        benchsupport::MakeSurvey(kPoints, 9, [&](int n, double x, double y) {
            batch.Add("0", n, 400000.0 + x, 6100000.0 + y,
                      static_cast<float>(100.0 + 0.002 * x - 0.001 * y), "", "", 0, 1e15f, 1e15f,
                      1e15f, 0, n);
        });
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

// FNV-1a over every point record of the job (numbers, positions, heights,
// codes, layers, flags), in record order: a faster import must leave the
// same job.
std::uint64_t JobPointsHash(CBrantlowDoc& doc)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    const std::int32_t count = doc.m_points.GetCount();
    add(reinterpret_cast<const std::uint8_t*>(&count), sizeof count);
    doc.m_points.VisitRecords(
        [&](std::int32_t, const std::uint8_t* record) { add(record, PointRecord::kSize); });
    return hash;
}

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
        const std::uint64_t hash = JobPointsHash(*job);
        state.counters["points_hash48"] = static_cast<double>(hash >> 16);
        // On stderr: stdout carries the benchmark's JSON for the speed table.
        std::fprintf(stderr, "shapefile import, %d points: job's points hash %016" PRIx64 "\n",
                     kPoints, hash);
        job.reset();
        state.ResumeTiming();
    }
    Report(state, total, runs);
}
BENCHMARK(BM_ImportPointZ)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef BRANTLOW_BENCH_GDAL
// OGR reading every feature of the file: its position, kept in columns, and
// (when `attributes`) each attribute field's value. False when the file
// cannot be read.
bool ReadWithOgr(const std::string& path, std::vector<double>& xyz,
                 std::vector<std::string>& fields, bool attributes)
{
    GDALDatasetH ds =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return false;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    xyz.clear();
    fields.clear();
    xyz.reserve(3 * static_cast<std::size_t>(kPoints));
    if (layer) {
        std::vector<const char*> ignored;
        if (!attributes) {
            OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
            for (int k = 0, n = OGR_FD_GetFieldCount(defn); k < n; ++k)
                ignored.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, k)));
            ignored.push_back(nullptr);
            if (OGR_L_SetIgnoredFields(layer, ignored.data()) != OGRERR_NONE) {
                GDALClose(ds);
                return false;
            }
        }
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
                xyz.push_back(OGR_G_GetX(g, 0));
                xyz.push_back(OGR_G_GetY(g, 0));
                xyz.push_back(OGR_G_GetZ(g, 0));
            }
            for (int k = 0, n = attributes ? OGR_F_GetFieldCount(f) : 0; k < n; ++k)
                fields.emplace_back(OGR_F_GetFieldAsString(f, k));
            OGR_F_Destroy(f);
        }
    }
    GDALClose(ds);
    return layer != nullptr;
}

void BM_ImportPointZVsOgr(benchmark::State& state)
{
    if (ExportedFile().empty()) {
        state.SkipWithError("no file");
        return;
    }
    import::RegisterStandardReaders();
    GDALAllRegister();
    std::vector<double> xyz;
    std::vector<std::string> fields;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < 5; ++k)
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    auto job = NewJob("into");
                    platform::ScriptedPrompt prompt;
                    platform::NullProgress progress;
                    benchsupport::Stopwatch watch;
                    CImportWork work(job.get());
                    work.m_strFileName = ExportedFile();
                    work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
                    const auto summary = work.RunFlagged(prompt, progress, nullptr);
                    watch.AddTo(ours);
                    if (summary.pointsAdded != kPoints) state.SkipWithError("points missing");
                } else {
                    benchsupport::Stopwatch watch;
                    const bool read = ReadWithOgr(ExportedFile(), xyz, fields, false);
                    watch.AddTo(reference);
                    if (!read || xyz.size() != 3 * static_cast<std::size_t>(kPoints))
                        state.SkipWithError("OGR did not read every feature");
                }
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
}
BENCHMARK(BM_ImportPointZVsOgr)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace
