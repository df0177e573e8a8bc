// Opening and saving jobs beside what the same bytes cost the file system,
// each in the same program on the same file, in alternating repetitions
// (medians; thread processor time and elapsed time):
//   BM_OpenJobVsRead/P            a job of 4,000,000 points opened and read,
//                                 beside a plain read of its file;
//   BM_SaveJobVsCopy/P            one point added to the open job, then saved,
//                                 beside a read + write + fsync of the file;
//   BM_SaveAndCloseJobVsCopy/P    one point added, saved and the job closed,
//                                 beside the same;
//   BM_TwelfthSaveVsCopy/P        the twelfth save of a session (each after a
//                                 point added), beside the same;
//   BM_TwelveSaves/P              a job of 1,000,000 points saved twelve times
//                                 in a session and twelve times in a second
//                                 one, each save beside a read + write +
//                                 fsync of the file: the twelfth save's time
//                                 over the first's and over the copy's, and
//                                 each save's resident peak (the open job
//                                 included) over the file.
// P is the points' pattern: 0 uniform points in a square, 1 the real rover
// survey (shared/data/survey-rover-120k.csv) tiled side by side to size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RoverSurvey.h"
#include "document/BrantlowDoc.h"
#include "import/ImportReader.h"
#include "import/PointBatch.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

// BRANTLOW_BENCH_JOB_POINTS makes the large job smaller while one works on
// it; the figures of record are those of the full job.
int LargePoints()
{
    static const int points = [] {
        const char* text = std::getenv("BRANTLOW_BENCH_JOB_POINTS");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 4000000;
    }();
    return points;
}

const std::string& Folder()
{
    return benchsupport::ProgramScratchFolder();
}

// The plan positions and heights of a job of count points in the pattern.
template <class Add>
bool MakePoints(int count, int pattern, Add add)
{
    if (pattern == 0) {
        std::mt19937 rng(13);
        const double side = std::sqrt(count * 4.0);
        std::uniform_real_distribution<double> at(0, side);
        for (int n = 1; n <= count; ++n) {
            const double x = at(rng), y = at(rng);
            add(n, 400000.0 + x, 6100000.0 + y, static_cast<float>(100.0 + 0.002 * x - 0.001 * y));
        }
        return true;
    }
    return benchsupport::MakeRoverField(count, add);
}

// The job file of that size and pattern, made and saved once; empty when it
// could not be.
std::string MakeJob(int count, int pattern)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
    const std::string folder =
        Folder() + "p" + std::to_string(pattern) + "n" + std::to_string(count) + "/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "field.qrvdat";
    auto doc = std::make_unique<CBrantlowDoc>();
    if (!CBrantlowDoc::CreateJobFile(path) || !doc->OnOpenDocument(path)) return std::string();
    import::CPointBatch batch(doc->m_points);
    batch.Reserve(count);
    const bool made = MakePoints(count, pattern, [&](int n, double x, double y, float z) {
        batch.Add("0", n, x, y, z, "GND", "", 0, 1e15f, 1e15f, 1e15f, 0, n);
    });
    if (!made) return std::string();
    import::ImportSummary summary;
    batch.Finish(summary);
    if (!doc->OnSaveDocument(path)) return std::string();
    doc->OnCloseDocument();
    return path;
}

const std::string& LargeJob(int pattern)
{
    static const std::string jobs[2] = {MakeJob(LargePoints(), 0), MakeJob(LargePoints(), 1)};
    return jobs[pattern == 0 ? 0 : 1];
}

// A plain read of the whole file into memory.
bool ReadWhole(const std::string& path, std::vector<char>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::error_code ec;
    bytes.resize(static_cast<std::size_t>(std::filesystem::file_size(path, ec)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

// The reference of a save: the file read, written to another file of the
// same folder and flushed to disk.
bool ReadWriteSync(const std::string& from, const std::string& to)
{
    std::vector<char> bytes;
    if (!ReadWhole(from, bytes)) return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    ::unlink(to.c_str());
    return ok;
}

bool AddOnePoint(CBrantlowDoc& doc, int& added)
{
    return doc.m_points.AddPoint("0", 50000000 + ++added, 400100.0, 6100100.0, 101.0f, "GND", "", 0,
                                 1e15f, 1e15f, 1e15f, 0, false) >= 0;
}

// The size of a job file made for a benchmark; 0, the benchmark skipped,
// when it could not be made.
double JobBytes(benchmark::State& state, const std::string& job)
{
    std::error_code ec;
    const auto bytes = job.empty() ? 0 : std::filesystem::file_size(job, ec);
    if (ec || bytes == 0) {
        state.SkipWithError("the job could not be made (is the rover survey there?)");
        return 0;
    }
    return static_cast<double>(bytes);
}

enum class Step { Open, Save, SaveAndClose, TwelfthSave };

void JobVsReference(benchmark::State& state, Step step)
{
    const std::string& job = LargeJob(static_cast<int>(state.range(0)));
    const double fileBytes = JobBytes(state, job);
    if (fileBytes <= 0) return;
    const std::string copy = job + ".copy";
    int added = 0;
    double peakOverFile = 0;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < 3; ++k)
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    malloc_trim(0);
                    const long long base = benchsupport::ReadResident().now;
                    auto doc = std::make_unique<CBrantlowDoc>();
                    bool done = true;
                    if (step == Step::Open) {
                        benchsupport::ResetResidentPeak();
                        benchsupport::Stopwatch watch;
                        done = doc->OnOpenDocument(job);
                        watch.AddTo(ours);
                    } else {
                        // Only the last save (and the close) is timed.
                        done = doc->OnOpenDocument(job);
                        const int before = step == Step::TwelfthSave ? 11 : 0;
                        for (int s = 0; done && s < before; ++s)
                            done = AddOnePoint(*doc, added) && doc->OnSaveDocument(job);
                        done = done && AddOnePoint(*doc, added);
                        benchsupport::ResetResidentPeak();
                        benchsupport::Stopwatch watch;
                        done = done && doc->OnSaveDocument(job);
                        if (step == Step::SaveAndClose) doc->OnCloseDocument();
                        watch.AddTo(ours);
                    }
                    peakOverFile = std::max(
                        peakOverFile,
                        static_cast<double>(benchsupport::ReadResident().peak - base) / fileBytes);
                    doc.reset();
                    if (!done) state.SkipWithError("the job was not opened or saved");
                } else {
                    benchsupport::Stopwatch watch;
                    std::vector<char> bytes;
                    const bool done =
                        step == Step::Open ? ReadWhole(job, bytes) : ReadWriteSync(job, copy);
                    watch.AddTo(reference);
                    if (!done) state.SkipWithError("the file was not read or copied");
                }
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_over_file"] = peakOverFile;
}

void BM_OpenJobVsRead(benchmark::State& state)
{
    JobVsReference(state, Step::Open);
}
void BM_SaveJobVsCopy(benchmark::State& state)
{
    JobVsReference(state, Step::Save);
}
void BM_SaveAndCloseJobVsCopy(benchmark::State& state)
{
    JobVsReference(state, Step::SaveAndClose);
}
void BM_TwelfthSaveVsCopy(benchmark::State& state)
{
    JobVsReference(state, Step::TwelfthSave);
}

// Twelve saves in each of two sessions of a job of 1,000,000 points, each
// save after a point added and each beside a read + write + fsync of the job
// file as that save left it, the two alternating which goes first. Ours: the
// twelfth save of a session; its reference: the first save of the session
// ("ms", "cpu_ms" over "ref_ms", "ref_cpu_ms"); "copy_ms", "copy_cpu_ms": the
// read + write + fsync beside the saves; "peak_over_file": the highest
// resident peak of a save (the open job included) over the job file. Each
// save's figures go to stderr.
void BM_TwelveSaves(benchmark::State& state)
{
    const std::string job = MakeJob(1000000, static_cast<int>(state.range(0)));
    const double fileBytes = JobBytes(state, job);
    if (fileBytes <= 0) return;
    const std::string copy = job + ".copy";
    int added = 0;
    for (auto _ : state) {
        benchsupport::Timing first, twelfth, copies;
        double peak = 0, worstWall = 0, worstCpu = 0;
        for (int session = 0; session < 2; ++session) {
            malloc_trim(0);
            const long long base = benchsupport::ReadResident().now;
            auto doc = std::make_unique<CBrantlowDoc>();
            if (!doc->OnOpenDocument(job)) {
                state.SkipWithError("the job was not opened");
                return;
            }
            benchsupport::Timing firstOfSession;
            for (int k = 0; k < 12; ++k) {
                if (!AddOnePoint(*doc, added)) {
                    state.SkipWithError("no point was added");
                    return;
                }
                benchsupport::Timing one, reference;
                double peakOfSave = 0;
                for (int half = 0; half < 2; ++half) {
                    if ((k + session + half) % 2 == 0) {
                        malloc_trim(0);
                        benchsupport::ResetResidentPeak();
                        benchsupport::Stopwatch watch;
                        const bool saved = doc->OnSaveDocument(job);
                        watch.AddTo(one);
                        if (!saved) {
                            state.SkipWithError("the job was not saved");
                            return;
                        }
                        peakOfSave = static_cast<double>(benchsupport::ReadResident().peak - base) /
                                     fileBytes;
                    } else {
                        // The file as the last save left it (the first: as opened).
                        benchsupport::Stopwatch watch;
                        const bool done = ReadWriteSync(job, copy);
                        watch.AddTo(reference);
                        if (!done) {
                            state.SkipWithError("the file was not copied");
                            return;
                        }
                    }
                }
                copies.Add(reference.Wall(), reference.Cpu());
                peak = std::max(peak, peakOfSave);
                std::fprintf(stderr,
                             "pattern %d session %d save %2d: %8.1f ms (cpu %8.1f ms), "
                             "read+write+fsync %8.1f ms (cpu %7.1f ms), peak %.2fx file\n",
                             static_cast<int>(state.range(0)), session + 1, k + 1, one.Wall(),
                             one.Cpu(), reference.Wall(), reference.Cpu(), peakOfSave);
                if (k == 0) {
                    first.Add(one.Wall(), one.Cpu());
                    firstOfSession = one;
                }
                if (k == 11) {
                    twelfth.Add(one.Wall(), one.Cpu());
                    worstWall = std::max(worstWall, one.Wall() / firstOfSession.Wall());
                    worstCpu = std::max(
                        worstCpu, firstOfSession.Cpu() > 0 ? one.Cpu() / firstOfSession.Cpu() : 0);
                }
            }
            doc.reset();
        }
        benchsupport::SetReferenceCounters(state, twelfth, first);
        state.counters["copy_ms"] = copies.Wall();
        state.counters["copy_cpu_ms"] = copies.Cpu();
        state.counters["worst_twelfth_over_first"] = worstCpu;
        state.counters["worst_twelfth_over_first_wall"] = worstWall;
        state.counters["peak_over_file"] = peak;
    }
    state.counters["file_MB"] = fileBytes / 1e6;
}

}  // namespace

BENCHMARK(BM_OpenJobVsRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveJobVsCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAndCloseJobVsCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwelfthSaveVsCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwelveSaves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
