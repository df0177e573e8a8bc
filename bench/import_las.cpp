// Reading a 10,000,000-point LAS 1.2 cloud (point format 0, 200 MB): the
// reader alone, beside a plain read of the same file (pieces read with
// fread, X, Y and Z of each record decoded and kept, nothing checked), with
// the ratio of the two; and the whole import into a new job (every record
// kept, points added in batches, the indexes rebuilt once) with points per
// second and the peak memory. The cloud and the jobs live in a scratch
// folder that goes when the program ends. BM_LasImportVsPlainRead runs the
// whole import beside a plain read into a vector reserved for every point, in
// alternating repetitions, and gives the resident memory the import needs
// above what the process held before it, in bytes a point, and that less the
// 123-byte record every point of a job is held as; `faults` and `ref_faults`
// count the fresh pages (minor and major faults of the thread) each side
// touches in a repetition, as medians.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "import/LasReader.h"
#include "import/PointBatch.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

constexpr std::uint32_t kPoints = 10000000;
constexpr std::uint16_t kRecord = 20;

// Never destroyed, so that the removal at exit still knows the folder.
const std::string& Folder()
{
    static const std::string* folder = [] {
        auto* f = new std::string(benchsupport::MakeScratchFolder());
        std::atexit([] { benchsupport::RemoveScratchFolder(Folder()); });
        return f;
    }();
    return *folder;
}

void Put(std::vector<std::uint8_t>& b, std::size_t at, const void* v, std::size_t n)
{
    std::memcpy(&b[at], v, n);
}

// The cloud: a 1 km square of points on a 1 cm grid of integers, scale 0.001.
const std::string& TenMillionPointCloud()
{
    static const std::string path = [] {
        const std::string p = Folder() + "cloud.las";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return p;
        std::vector<std::uint8_t> h(227, 0);
        std::memcpy(&h[0], "LASF", 4);
        h[24] = 1;
        h[25] = 2;
        std::memcpy(&h[58], "brantlow bench", 14);
        const std::uint16_t size = 227;
        const std::uint32_t offset = 227, count = kPoints;
        Put(h, 94, &size, 2);
        Put(h, 96, &offset, 4);
        h[104] = 0;
        Put(h, 105, &kRecord, 2);
        Put(h, 107, &count, 4);
        const double scale[3] = {0.001, 0.001, 0.001}, origin[3] = {500000.0, 6900000.0, 100.0};
        const double extents[6] = {501000.0, 500000.0, 6901000.0, 6900000.0, 110.0, 100.0};
        Put(h, 131, scale, 24);
        Put(h, 155, origin, 24);
        Put(h, 179, extents, 48);
        std::fwrite(h.data(), 1, h.size(), f);
        std::vector<std::uint8_t> records(static_cast<std::size_t>(kRecord) * 100000);
        for (std::uint32_t i = 0; i < kPoints;) {
            std::size_t at = 0;
            for (std::uint32_t k = 0; k < 100000; ++k, ++i, at += kRecord) {
                const std::int32_t xyz[3] = {static_cast<std::int32_t>(i % 10000) * 100,
                                             static_cast<std::int32_t>(i / 10000) * 1000,
                                             static_cast<std::int32_t>(i % 10000)};
                std::memcpy(&records[at], xyz, 12);
            }
            std::fwrite(records.data(), 1, records.size(), f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

struct Plain {
    double x, y;
    float z;
};

// The reference: the records read in pieces and decoded, nothing checked
// (into a vector reserved for every point when `reserve`).
std::size_t PlainRead(const std::string& path, bool reserve = false)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 227, SEEK_SET);
    std::vector<Plain> points;
    if (reserve) points.reserve(kPoints);
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(kRecord) * 52428);
    std::size_t got;
    while ((got = std::fread(piece.data(), 1, piece.size(), f)) >= kRecord) {
        for (std::size_t at = 0; at + kRecord <= got; at += kRecord) {
            std::int32_t xyz[3];
            std::memcpy(xyz, &piece[at], 12);
            points.push_back({xyz[0] * 0.001 + 500000.0, xyz[1] * 0.001 + 6900000.0,
                              static_cast<float>(xyz[2] * 0.001 + 100.0)});
        }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(points.data());
    return points.size();
}

std::size_t ReaderRead(const std::string& path)
{
    import::CLasReader reader;
    if (!reader.ReadHeader(path)) return 0;
    reader.m_dSamplingDist = 0;
    std::vector<import::LasPoint> kept;
    reader.m_bRunning = true;
    reader.ReadPoints(kept);
    benchmark::DoNotOptimize(kept.data());
    return kept.size();
}

void BM_LasPlainRead(benchmark::State& state)
{
    const std::string& cloud = TenMillionPointCloud();
    for (auto _ : state)
        if (PlainRead(cloud) != kPoints) state.SkipWithError("the plain read missed points");
    state.counters["points_per_s"] =
        benchmark::Counter(double(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LasReaderRead(benchmark::State& state)
{
    const std::string& cloud = TenMillionPointCloud();
    double reader = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (ReaderRead(cloud) != kPoints) state.SkipWithError("the reader missed points");
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        PlainRead(cloud);
        const auto t2 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        reader += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["points_per_s"] =
        benchmark::Counter(double(kPoints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["reader_vs_plain_read"] = plain > 0 ? reader / plain : 0;
    std::fprintf(stderr, "LAS reader / plain read of the same 10,000,000-point file: %.2f\n",
                 plain > 0 ? reader / plain : 0);
}

// The whole import of the cloud into the job, as the window runs it; false
// when a point is missing.
bool ImportCloud(CBrantlowDoc& doc, const std::string& cloud)
{
    import::CLasReader reader;
    if (!reader.ReadHeader(cloud)) return false;
    reader.m_dSamplingDist = 0;
    std::vector<import::LasPoint> kept;
    reader.m_bRunning = true;
    reader.ReadPoints(kept);
    import::CPointBatch(doc.m_points).Reserve(static_cast<std::int64_t>(kept.size()));
    std::int32_t next = 1;
    for (std::size_t first = 0; first < kept.size(); first += 100000)
        next = import::AddLasPoints(doc, kept, first, std::min(kept.size(), first + 100000), next);
    // As the window does: the kept points go before the indexes are built.
    std::vector<import::LasPoint>().swap(kept);
    doc.m_points.RebuildIndexes(nullptr);
    return doc.m_points.GetCount() == static_cast<std::int32_t>(kPoints);
}

// The page faults of the calling thread so far (each a page touched for the
// first time, or read in).
double ThreadFaults()
{
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

void BM_LasImportVsPlainRead(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    const std::string& cloud = TenMillionPointCloud();
    int round = 0;
    double bytesPerPoint = 0, aboveRecords = 0;
    std::vector<double> ourFaults, referenceFaults;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < 3; ++k)
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    const std::string job = Folder() + "pair" + std::to_string(round++) + ".qrvdat";
                    auto doc = std::make_unique<CBrantlowDoc>();
                    doc->OnOpenDocument(job);
                    malloc_trim(0);
                    const long long base = benchsupport::ReadResident().now;
                    benchsupport::ResetResidentPeak();
                    const double faults = ThreadFaults();
                    benchsupport::Stopwatch watch;
                    const bool ok = ImportCloud(*doc, cloud);
                    watch.AddTo(ours);
                    ourFaults.push_back(ThreadFaults() - faults);
                    if (k == 0) {
                        bytesPerPoint =
                            static_cast<double>(benchsupport::ReadResident().peak - base) / kPoints;
                        // The job itself holds every point as a record of 123 bytes.
                        aboveRecords = bytesPerPoint - static_cast<double>(PointRecord::kSize);
                    }
                    if (!ok) state.SkipWithError("points missing");
                    doc->ReleaseStorages();
                    doc.reset();
                    std::remove(job.c_str());
                } else {
                    const double faults = ThreadFaults();
                    benchsupport::Stopwatch watch;
                    const bool ok = PlainRead(cloud, true) == kPoints;
                    watch.AddTo(reference);
                    referenceFaults.push_back(ThreadFaults() - faults);
                    if (!ok) state.SkipWithError("the plain read missed points");
                }
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
    state.counters["faults"] = benchsupport::Timing::Median(ourFaults);
    state.counters["ref_faults"] = benchsupport::Timing::Median(referenceFaults);
    state.counters["peak_bytes_per_point"] = bytesPerPoint;
    state.counters["above_records_bytes_per_point"] = aboveRecords;
}

// The whole import as the window runs it: read on a worker, points added to a
// new job in batches, indexes rebuilt.
void BM_LasImportTenMillionPoints(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    const std::string& cloud = TenMillionPointCloud();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string job = Folder() + "job" + std::to_string(round++) + ".qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(job);
        state.ResumeTiming();

        if (!ImportCloud(*doc, cloud)) state.SkipWithError("points missing");

        state.PauseTiming();
        doc->ReleaseStorages();
        doc.reset();
        std::remove(job.c_str());
        state.ResumeTiming();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["points_per_s"] =
        benchmark::Counter(double(kPoints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_LasPlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LasReaderRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LasImportTenMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LasImportVsPlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);
