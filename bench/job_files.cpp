// Opening, saving and closing a job of 4,000,000 points (a surveyed field in
// passes) beside copying the job's file, in alternating repetitions:
//   BM_OpenJobVsCopy          the job opened and read;
//   BM_SaveJobVsCopy          one point added to the open job, then saved;
//   BM_SaveAndCloseJobVsCopy  one point added, saved and the job closed.
// The reference copies the file to another in the same folder
// (std::filesystem::copy_file, which hands the copy to the kernel). The
// counters give the median times and their ratios, and the resident memory
// each needs above what the process held before it, over the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "document/BrantlowDoc.h"
#include "import/ImportReader.h"
#include "import/PointBatch.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace {

// BRANTLOW_BENCH_JOB_POINTS makes the job smaller while one works on it; the
// figures of record are those of the full job.
int Points()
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

// The job file, made and saved once; empty when it could not be.
const std::string& JobFile()
{
    static const std::string path = [] {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
        const std::string p = Folder() + "field.qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        if (!CBrantlowDoc::CreateJobFile(p) || !doc->OnOpenDocument(p)) return std::string();
        import::CPointBatch batch(doc->m_points);
        batch.Reserve(Points());
        benchsupport::MakeSurvey(Points(), 13, [&](int n, double x, double y) {
            batch.Add("0", n, 400000.0 + x, 6100000.0 + y,
                      static_cast<float>(100.0 + 0.002 * x - 0.001 * y), "GND", "", 0, 1e15f, 1e15f,
                      1e15f, 0, n);
        });
        import::ImportSummary summary;
        batch.Finish(summary);
        if (!doc->OnSaveDocument(p)) return std::string();
        doc->OnCloseDocument();
        return p;
    }();
    return path;
}

enum class Step { Open, Save, SaveAndClose };

void JobVsCopy(benchmark::State& state, Step step)
{
    const std::string& job = JobFile();
    if (job.empty()) {
        state.SkipWithError("the job could not be made");
        return;
    }
    const std::string copy = Folder() + "copy.qrvdat";
    std::error_code ec;
    const double fileBytes = static_cast<double>(std::filesystem::file_size(job, ec));
    int added = 0;
    double peakOverFile = 0;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < 3; ++k)
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    malloc_trim(0);
                    const long long base = benchsupport::ReadResident().now;
                    benchsupport::ResetResidentPeak();
                    auto doc = std::make_unique<CBrantlowDoc>();
                    bool ok = true;
                    {
                        std::unique_ptr<benchsupport::Stopwatch> watch;
                        if (step == Step::Open) watch = std::make_unique<benchsupport::Stopwatch>();
                        ok = doc->OnOpenDocument(job);
                        if (ok && step != Step::Open) {
                            ok = doc->m_points.AddPoint("0", 5000000 + ++added, 400100.0, 6100100.0,
                                                        101.0f, "GND", "", 0, 1e15f, 1e15f, 1e15f,
                                                        0, false) >= 0;
                            watch = std::make_unique<benchsupport::Stopwatch>();
                            ok = ok && doc->OnSaveDocument(job);
                            if (step == Step::SaveAndClose) doc->OnCloseDocument();
                        }
                        if (!watch) watch = std::make_unique<benchsupport::Stopwatch>();
                        watch->AddTo(ours);
                    }
                    doc.reset();
                    if (k == 0)
                        peakOverFile =
                            static_cast<double>(benchsupport::ReadResident().peak - base) /
                            fileBytes;
                    if (!ok) state.SkipWithError("the job was not opened or saved");
                } else {
                    benchsupport::Stopwatch watch;
                    const bool ok = std::filesystem::copy_file(
                        job, copy, std::filesystem::copy_options::overwrite_existing, ec);
                    watch.AddTo(reference);
                    if (!ok) state.SkipWithError("the file was not copied");
                    std::filesystem::remove(copy, ec);
                }
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_over_file"] = peakOverFile;
}

void BM_OpenJobVsCopy(benchmark::State& state)
{
    JobVsCopy(state, Step::Open);
}
void BM_SaveJobVsCopy(benchmark::State& state)
{
    JobVsCopy(state, Step::Save);
}
void BM_SaveAndCloseJobVsCopy(benchmark::State& state)
{
    JobVsCopy(state, Step::SaveAndClose);
}

}  // namespace

BENCHMARK(BM_OpenJobVsCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveJobVsCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAndCloseJobVsCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
