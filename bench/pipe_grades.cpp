// Recalculate All over pipe networks of 100 and 1,000 pipes laid over the
// bundled sample field (one main, submains joining it, laterals joining
// them, every pipe's ground sampled from the field's natural surface):
//   RecalculateAll     the design of every pipe as the program runs it: each
//                      pipe recalculated, its model written to a file and
//                      solved by lp_solve on the worker thread, the results
//                      applied, the sequencer beaten as fast as it will go;
//   SolveModelsInline  the reference: the same pipes' models built from the
//                      same requests and solved one after another by
//                      lp_solve on this thread, straight from memory.
// "per_pipe" is the time per pipe; it should not grow with the network.
#include <benchmark/benchmark.h>
#include <lp_lib.h>

#include <map>
#include <memory>
#include <thread>

#include "bench/BenchSupport.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobParts.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/PipeGradeNetwork.h"

namespace {

// A job on the sample field with a laid network, kept for the process.
struct GradeJob {
    std::string folder;
    std::unique_ptr<CBrantlowDoc> doc;
    std::unique_ptr<pipetest::JobView> view;
    bool ok = false;
};

GradeJob& Job(int pipes)
{
    static std::map<int, std::unique_ptr<GradeJob>> jobs;
    auto& job = jobs[pipes];
    if (job) return *job;
    job = std::make_unique<GradeJob>();
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    surface::RegisterSurfaceJobParts();
    pipes::RegisterPipeJobParts();
    job->folder = benchsupport::MakeScratchFolder();
    job->doc = std::make_unique<CBrantlowDoc>();
    if (job->folder.empty() || !job->doc->OnOpenDocument(job->folder + "field.qrvdat")) return *job;
    if (pipetest::LoadSampleField(*job->doc) < 0) return *job;
    pipes::CPipes& network = *pipes::GetPipes(*job->doc);
    job->view = std::make_unique<pipetest::JobView>(*job->doc);
    network.SetView(job->view.get());
    pipetest::LayGradeNetwork(network, pipes, pipes >= 1000 ? 10 : 2);
    job->ok = network.GetPipeCount() == pipes;
    // Both benchmarks start from designed pipes: the joined outlets are held
    // at their parents' design heights.
    pipes::CPipeGradeDesign design(*job->doc);
    design.RecalculateAll();
    while (design.IsRunning() || !design.IsIdle() || design.IsBatch()) design.Tick();
    return *job;
}

void BM_RecalculateAll(benchmark::State& state)
{
    platform::ScopedPrompt prompt;
    const int count = static_cast<int>(state.range(0));
    GradeJob& job = Job(count);
    if (!job.ok) {
        state.SkipWithError("no sample field job");
        return;
    }
    pipes::CPipeGradeDesign design(*job.doc);
    int solved = 0;
    for (auto _ : state) {
        design.RecalculateAll();
        while (design.IsRunning() || !design.IsIdle() || design.IsBatch()) {
            design.Tick();
            if (design.IsRunning()) std::this_thread::yield();
        }
        solved = design.SolvedCount();
    }
    if (solved != count) state.SkipWithError("not every pipe was solved");
    state.counters["per_pipe"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecalculateAll)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

void BM_SolveModelsInline(benchmark::State& state)
{
    platform::ScopedPrompt prompt;
    const int count = static_cast<int>(state.range(0));
    GradeJob& job = Job(count);
    if (!job.ok) {
        state.SkipWithError("no sample field job");
        return;
    }
    pipes::CPipes& network = *pipes::GetPipes(*job.doc);
    int solved = 0;
    for (auto _ : state) {
        solved = 0;
        for (int i = 0; i < count; ++i) {
            network.GetPipe(i).Recalculate(*job.doc);
            const pipes::PipeGradeRequest r = pipes::RequestFromPipe(network, i, false);
            std::vector<double> c, h;
            pipes::SampleGradeProfile(network.GetPipe(i), r.step, c, h);
            std::string text = pipes::WritePipeGradeModel(r, c, h);
            // lp_solve reads the same text from memory.
            FILE* in = fmemopen(text.data(), text.size(), "r");
            static char name[] = "Brantlow Model";
            lprec* lp = in ? read_lp(in, NEUTRAL, name) : nullptr;
            if (in) std::fclose(in);
            if (!lp) continue;
            set_verbose(lp, NEUTRAL);
            if (solve(lp) == OPTIMAL) {
                std::vector<double> values(static_cast<std::size_t>(get_Ncolumns(lp)));
                get_variables(lp, values.data());
                benchmark::DoNotOptimize(values.data());
                ++solved;
            }
            delete_lp(lp);
        }
    }
    if (solved != count) state.SkipWithError("not every pipe was solved");
    state.counters["per_pipe"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveModelsInline)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace
