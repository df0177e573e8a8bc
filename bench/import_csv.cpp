// Importing a 1,000,000-line CSV of points (a surveyed field in passes) into a
// new job: the file read and split, every point added, the four index columns
// rebuilt once; and the same beside a plain reader of the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "bench/RoverSurvey.h"
#include "document/BrantlowDoc.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace {

class FixedLayout : public import::VariableAsciiUi {
public:
    std::string ChooseFile(const std::string&, const std::string&) override { return ""; }
    bool RunWizard(const std::string&, const std::vector<std::string>&,
                   import::VariableAsciiSettings& s) override
    {
        s.dataType = import::kDelimited;
        s.delimiter = import::kComma;
        s.fieldCount = 5;
        s.roles = {'1', '2', '3', '4', '5'};
        return true;
    }
    bool AskStartNumber(std::int32_t&) override { return false; }
    bool AskAllOrRange(int& choice, std::int32_t&, std::int32_t&) override
    {
        choice = 0;
        return true;
    }
};

// FNV-1a of the job's point records (positions, heights, codes, numbers and
// the index columns), to show an import gives the same job as before.
std::uint64_t PointStreamHash(CBrantlowDoc& doc)
{
    std::uint64_t hash = 1469598103934665603ull;
    platform::Stream* stream = doc.m_points.GetStream();
    if (!stream || stream->Seek(0) != platform::StorageError::None) return 0;
    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const std::size_t got = stream->Read(block.data(), block.size());
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) hash = (hash ^ block[i]) * 1099511628211ull;
    }
    return hash;
}

// The page faults of this thread so far (each first touch of a fresh page).
long ThreadFaults()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/brantlow-bench-import-XXXXXX";
    if (!::mkdtemp(pattern)) return "/tmp";
    return pattern;
}

// One CSV for every benchmark of the run, in a folder of its own that goes
// when the program ends.
const std::string& MillionLineCsv()
{
    static const std::string path = [] {
        static const std::string folder = MakeFolder();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        const std::string p = folder + "/million.csv";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        // A surveyed field in passes, in the order the receiver logged it.
        benchsupport::MakeSurvey(1000000, 3, [&](int i, double x, double y) {
            if (f)
                std::fprintf(f, "%d,%.3f,%.3f,%.3f,GND\n", i, 400000.0 + x, 6100000.0 + y,
                             100.0 + 0.002 * x - 0.001 * y + (i % 97) * 0.001);
        });
        if (f) std::fclose(f);
        return p;
    }();
    return path;
}

// The real rover survey tiled to a million lines, in the order it was shot
// (its codes are not in the loader: every point is GND); empty without it.
const std::string& RoverMillionLineCsv()
{
    static const std::string path = [] {
        static const std::string folder = MakeFolder();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        const std::string p = folder + "/rover.csv";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return std::string();
        const bool made =
            benchsupport::MakeRoverField(1000000, [&](int n, double x, double y, float z) {
                std::fprintf(f, "%d,%.3f,%.3f,%.3f,GND\n", n, x, y, static_cast<double>(z));
            });
        std::fclose(f);
        return made ? p : std::string();
    }();
    return path;
}

void BM_ImportMillionLineCsv(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    import::RegisterStandardReaders();
    const std::string folder = MakeFolder();
    const std::string& csv = MillionLineCsv();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string job = folder + "/job" + std::to_string(round++) + ".qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(job);
        state.ResumeTiming();

        FixedLayout ui;
        platform::NullProgress progress;
        CImportWork work(doc.get());
        work.m_strFileName = csv;
        work.SetFlag(static_cast<int>(import::ReaderFlag::VariableAscii));
        const auto summary = work.RunFlagged(platform::CurrentPrompt(), progress, &ui);
        benchmark::DoNotOptimize(summary.pointsAdded);
        if (summary.pointsAdded != 1000000) state.SkipWithError("not every point was added");

        state.PauseTiming();
        // The low 48 bits, which a double counter holds exactly.
        state.counters["job_hash"] = static_cast<double>(PointStreamHash(*doc) & 0xffffffffffffull);
        doc->ReleaseStorages();
        doc.reset();
        std::error_code ec;
        std::filesystem::remove(job, ec);
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_ImportMillionLineCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// The reading alone: lines split into records, nothing added.
void BM_ReadMillionLineCsv(benchmark::State& state)
{
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    const std::string& csv = MillionLineCsv();
    import::VariableAsciiSettings settings;
    settings.fieldCount = 5;
    settings.roles = {'1', '2', '3', '4', '5'};
    for (auto _ : state) {
        import::CVariableAsciiImport reader(nullptr);
        reader.ReadRecords(csv, settings, 1, 0, false, 1, 1, platform::CurrentPrompt());
        benchmark::DoNotOptimize(reader.GetCount());
    }
}

// The adding alone: a million points appended and the indexes rebuilt.
void BM_AddMillionPoints(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    const std::string folder = MakeFolder();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(folder + "/add" + std::to_string(round++) + ".qrvdat");
        state.ResumeTiming();
        for (int i = 1; i <= 1000000; ++i)
            doc->m_points.AddPoint("0", i, 400000.0 + i % 1000, 6100000.0 + i / 1000, 100.0f, "GND",
                                   "", 0, 1e15f, 1e15f, 1e15f, 0, false);
        doc->m_points.RebuildIndexes(nullptr);
        state.PauseTiming();
        doc->ReleaseStorages();
        doc.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_ReadMillionLineCsv)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AddMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(2);

namespace {

// The reference for the import: the same file read whole and every number of
// every line parsed with std::from_chars (the code as a plain string).
void BM_FromCharsReader(benchmark::State& state)
{
    const std::string& csv = MillionLineCsv();
    for (auto _ : state) {
        std::string text;
        if (std::FILE* f = std::fopen(csv.c_str(), "rb")) {
            char buffer[1 << 16];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
            std::fclose(f);
        }
        struct Row {
            long number;
            double x, y, z;
            std::string code;
        };
        std::vector<Row> rows;
        rows.reserve(1000000);
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!eol) eol = end;
            Row row{};
            auto next = [&](auto& value) {
                auto r = std::from_chars(p, eol, value);
                p = r.ptr < eol ? r.ptr + 1 : eol;  // past the comma
            };
            next(row.number);
            next(row.x);
            next(row.y);
            next(row.z);
            row.code.assign(p, eol);
            rows.push_back(std::move(row));
            p = eol + 1;
        }
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 1000000) state.SkipWithError("not every line was read");
    }
}

}  // namespace

BENCHMARK(BM_FromCharsReader)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// The import beside its reference on the same file, in alternating
// repetitions: the whole import into a new job (the job made before the
// clock starts) against the file read whole into a buffer of its size and
// every line split with memchr and its numbers parsed with std::from_chars
// into columns (the codes into one text column with their ends).
void BM_ImportCsvVsFromChars(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    import::RegisterStandardReaders();
    // 0: the field surveyed in passes; 1: the real rover survey tiled.
    const std::string& csv = state.range(0) == 1 ? RoverMillionLineCsv() : MillionLineCsv();
    if (csv.empty()) {
        state.SkipWithError("the rover survey is not there");
        for (auto _ : state) {
        }
        return;
    }
    const std::string folder = MakeFolder();
    int round = 0;
    std::unique_ptr<CBrantlowDoc> doc;
    std::string job;
    auto freshJob = [&] {
        if (doc) {
            doc->ReleaseStorages();
            doc.reset();
            std::error_code ec;
            std::filesystem::remove(job, ec);
        }
        job = folder + "/pair" + std::to_string(round++) + ".qrvdat";
        doc = std::make_unique<CBrantlowDoc>();
        doc->OnOpenDocument(job);
    };
    struct Columns {
        std::vector<long> number;
        std::vector<double> x, y, z;
        std::string codes;
        std::vector<std::uint32_t> codeEnds;
    } columns;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        long ourFaults = 0, referenceFaults = 0;
        for (int k = 0; k < 5; ++k) {
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    freshJob();
                    const long faults = ThreadFaults();
                    benchsupport::Stopwatch watch;
                    FixedLayout ui;
                    platform::NullProgress progress;
                    CImportWork work(doc.get());
                    work.m_strFileName = csv;
                    work.SetFlag(static_cast<int>(import::ReaderFlag::VariableAscii));
                    const auto summary = work.RunFlagged(platform::CurrentPrompt(), progress, &ui);
                    watch.AddTo(ours);
                    ourFaults += ThreadFaults() - faults;
                    if (summary.pointsAdded != 1000000)
                        state.SkipWithError("not every point was added");
                } else {
                    columns = Columns{};
                    const long faults = ThreadFaults();
                    benchsupport::Stopwatch watch;
                    std::string text;
                    if (std::FILE* f = std::fopen(csv.c_str(), "rb")) {
                        std::error_code ec;
                        text.resize(static_cast<std::size_t>(std::filesystem::file_size(csv, ec)));
                        text.resize(std::fread(text.data(), 1, text.size(), f));
                        std::fclose(f);
                    }
                    const std::size_t lines = 1000000;
                    columns.number.reserve(lines);
                    columns.x.reserve(lines);
                    columns.y.reserve(lines);
                    columns.z.reserve(lines);
                    columns.codeEnds.reserve(lines);
                    const char* p = text.data();
                    const char* end = p + text.size();
                    while (p < end) {
                        const char* eol = static_cast<const char*>(
                            std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                        if (!eol) eol = end;
                        auto next = [&](auto& value) {
                            auto r = std::from_chars(p, eol, value);
                            p = r.ptr < eol ? r.ptr + 1 : eol;  // past the comma
                        };
                        long number = 0;
                        double x = 0, y = 0, z = 0;
                        next(number);
                        next(x);
                        next(y);
                        next(z);
                        columns.number.push_back(number);
                        columns.x.push_back(x);
                        columns.y.push_back(y);
                        columns.z.push_back(z);
                        columns.codes.append(p, eol);
                        columns.codeEnds.push_back(
                            static_cast<std::uint32_t>(columns.codes.size()));
                        p = eol + 1;
                    }
                    watch.AddTo(reference);
                    referenceFaults += ThreadFaults() - faults;
                    if (columns.x.size() != lines) state.SkipWithError("not every line was read");
                }
            }
        }
        benchsupport::SetReferenceCounters(state, ours, reference);
        // Page faults (fresh pages touched) of a repetition, on average.
        state.counters["faults"] = static_cast<double>(ourFaults) / 5;
        state.counters["ref_faults"] = static_cast<double>(referenceFaults) / 5;
    }
    if (doc) {
        doc->ReleaseStorages();
        doc.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_ImportCsvVsFromChars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
