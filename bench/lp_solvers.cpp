// lp_solve and CLP on the program's own LP models, of several kinds and
// sizes: the figures the LP run's choice of solver stands on.
//
// BM_LpSolverChoice/<kind>/<points per side> writes one model as the
// program writes it (plane with fixed slopes, plane with free slopes, two
// hinged planes, a constrained Variable section, an All Way section, every
// section of the job in one model, an outlet channel) over a square grid of
// points, and solves the model file with each solver on the calling thread
// the way the run does (lp_solve's read_LP, then lp_solve's solve or CLP's),
// in alternating repetitions. The counters give the columns and rows, the
// median thread processor milliseconds of each, their ratio, the solver the
// run picks, whether CLP solved it by its primal simplex and the relative
// difference of the two objectives. An lp_solve
// solve that has not ended after the time limit counts as the limit.
//
// BM_PlaneFixedSlopes20k and BM_ConstrainedLp20k time what the designer
// waits for on a field of 20,001 points (177 by 113, one section): the model
// written from the job, solved by the program's LP run on its worker thread
// and applied to the design heights. Beside it runs CLP's solve of the same
// model file on the calling thread, alternating; ours is the process's
// processor time (the worker's: this thread sleeps meanwhile) and the
// elapsed time.
//
// BM_Grading40haVsFastest is the constrained Variable section of the 40-ha
// field (65 by 65 points at 10 m): the LP run beside the faster of lp_solve
// and CLP on the same model file. Both sides are timed alike: from a model
// file already written to the model let go again.

#include <benchmark/benchmark.h>

#include <lp_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LpClpSolve.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "document/BrantlowDoc.h"
#include "gridlp/ConstrainedGrading.h"
#include "gridlp/PlaneGrading.h"
#include "hydrology/OutletGrading.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLimitSeconds = 60;  // lp_solve's time limit per solve

enum Kind { kPlaneFixed, kPlaneFree, kHinged, kVariable, kAllWay, kWholeJob, kOutlet };

const char* KindName(int kind)
{
    static const char* names[] = {"plane fixed slopes", "plane free slopes", "hinged planes",
                                  "Variable section",   "All Way section",   "whole job",
                                  "outlet channel"};
    return names[kind];
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A scratch job with the field and surface parts, open for one model.
class ScratchDoc {
public:
    ScratchDoc()
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_folder = benchsupport::MakeScratchFolder();
        m_doc = std::make_unique<CBrantlowDoc>();
        if (m_folder.empty() || !m_doc->OnOpenDocument(m_folder + "field.qrvdat")) m_doc.reset();
    }
    ~ScratchDoc()
    {
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        benchsupport::RemoveScratchFolder(m_folder);
        platform::SetCurrentSettings(nullptr);
    }
    CBrantlowDoc* Doc() { return m_doc.get(); }

private:
    platform::ScopedPrompt m_prompt;
    std::string m_folder;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

double Ground(double dx, double dy, int n)
{
    return 50 + 0.004 * dx - 0.002 * dy + 0.3 * std::sin(dx / 90) * std::cos(dy / 70) +
           ((n * 37) % 11) * 0.01;
}

lpjob::GridLayout Layout(int columns, int rows, double cell, std::vector<int> splits)
{
    lpjob::GridLayout g;
    g.columns = columns;
    g.rows = rows;
    g.cell = cell;
    g.splits = std::move(splits);
    g.height = Ground;
    return g;
}

void VariableLimits(CField& f, int s)
{
    const auto k = static_cast<std::size_t>(s);
    f.m_type[k] = CField::kVariable;
    f.m_bearing[k] = 90;
    f.m_cutFill[k] = 130;
    f.m_useMinX[k] = f.m_useMaxX[k] = f.m_useMinY[k] = f.m_useMaxY[k] = 1;
    f.m_minX[k] = 0.1;
    f.m_maxX[k] = 0.5;
    f.m_minY[k] = -0.2;
    f.m_maxY[k] = 0.2;
}

// A plane section over the whole grid; fixed slopes 0.1 % along, 0 across.
gridlp::CPlaneGrading PlaneJob(CBrantlowDoc& doc, const lpjob::GridLayout& g, bool fixed)
{
    lpjob::Build(doc, g);
    CField& f = *fields::GetField(doc);
    f.m_type[0] = CField::kPlane;
    f.m_bearing[0] = 90;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMinY[0] = fixed ? 1 : 0;
    f.m_minX[0] = 0.1;
    f.m_minY[0] = 0.0;
    gridlp::CPlaneGrading grading(doc, *surface::GetWorkingModel(doc));
    grading.m_section = 0;
    return grading;
}

// The outlet model of a channel of `count` centre-line points 10 apart.
std::string OutletText(int count)
{
    hydrology::OutletModelInput in;
    for (int k = 0; k < count; ++k)
        in.points.push_back({10.0 * k, Ground(10.0 * k, 0, k) - 0.001 * k, k + 1});
    in.minGrade = 0.05;
    in.maxGrade = 0.5;
    in.useMinDepth = true;
    in.minDepth = 0.2;
    in.depth = 0.4;
    in.useSmoothing = true;
    in.smoothDistance = 50;
    return hydrology::OutletModelText(in);
}

// The model text of a kind over `side` by `side` points at 10 m; empty when
// it could not be written.
std::string ModelText(int kind, int side)
{
    if (kind == kOutlet) return OutletText(side * side);
    ScratchDoc scratch;
    CBrantlowDoc* doc = scratch.Doc();
    if (!doc) return {};
    std::string text;
    if (kind == kPlaneFixed || kind == kPlaneFree) {
        auto grading = PlaneJob(*doc, Layout(side, side, 10, {0, side - 1}), kind == kPlaneFixed);
        if (!grading.WriteModel(text)) return {};
        return text;
    }
    if (kind == kHinged) {
        const auto g = Layout(side, side, 10, {0, side / 2, side - 1});
        lpjob::Build(*doc, g);
        CField& f = *fields::GetField(*doc);
        for (int s = 0; s < 2; ++s) {
            f.m_type[static_cast<std::size_t>(s)] = CField::kPlane;
            f.m_cutFill[static_cast<std::size_t>(s)] = 130;
        }
        f.m_bearing[0] = 90;
        f.m_bearing[1] = 120;
        f.m_useMinX[0] = 1;
        f.m_minX[0] = 0.2;
        gridlp::CPlaneGrading grading(*doc, *surface::GetWorkingModel(*doc));
        grading.m_hinged = true;
        grading.m_hingedSections = {0, 1};
        grading.m_hingeLinks = {lpjob::HingeLink(g, 0)};
        if (!grading.WriteModel(text)) return {};
        return text;
    }
    const bool whole = kind == kWholeJob;
    const auto g = Layout(side, side, 10,
                          whole ? std::vector<int>{0, side / 3, 2 * side / 3, side - 1}
                                : std::vector<int>{0, side - 1});
    lpjob::Build(*doc, g);
    CField& f = *fields::GetField(*doc);
    const int sections = whole ? 3 : 1;
    for (int s = 0; s < sections; ++s) VariableLimits(f, s);
    if (kind == kAllWay) f.m_type[0] = CField::kAllWay;
    gridlp::CConstrainedSectionGrading grading(*doc, *surface::GetWorkingModel(*doc));
    grading.m_section = 0;
    grading.m_allWay = kind == kAllWay;
    grading.m_allSections = whole;
    std::vector<std::string> lines;
    if (grading.WriteModel(text, lines) != gridlp::CConstrainedSectionGrading::Prepared::Written)
        return {};
    return text;
}

// The constrained models are solved unscaled, as their dialog solves them.
int ScalingOf(int kind)
{
    return kind == kVariable || kind == kAllWay || kind == kWholeJob ? 0 : -1;
}

struct Solved {
    bool ok = false;
    double cpuMs = 0, wallMs = 0, objective = 0;
    int columns = 0, rows = 0;
    bool autoClp = false;
    bool clpPrimal = false;  // CLP's primal simplex solved it
};

// The model file read by lp_solve and solved by lp_solve (within the limit)
// or by CLP, on this thread, as the run reads and solves it.
Solved SolveHere(const std::string& path, bool clp, int scaling)
{
    Solved s;
    const auto w0 = Clock::now();
    const double c0 = benchsupport::ThreadCpuMs();
    static char name[] = "Brantlow Model";
    std::string file = path;
    lprec* lp = read_LP(file.data(), NEUTRAL, name);
    if (!lp) return s;
    s.columns = get_Ncolumns(lp);
    s.rows = get_Nrows(lp);
    s.autoClp = core::CLpRun::Choose(lp, core::LpSolver::Auto) == core::LpSolver::Clp;
    if (clp) {
        core::CClpSolve solver(lp);
        s.ok = solver.Solve({}) == OPTIMAL;
        s.objective = solver.Objective();
        s.clpPrimal = solver.UsesPrimal();
    } else {
        if (scaling >= 0) set_scaling(lp, scaling);
        set_timeout(lp, static_cast<long>(kLimitSeconds));
        s.ok = solve(lp) == OPTIMAL;
        s.objective = s.ok ? get_objective(lp) : 0;
    }
    delete_lp(lp);
    s.cpuMs = benchsupport::ThreadCpuMs() - c0;
    s.wallMs = Ms(w0, Clock::now());
    if (!s.ok && !clp) s.cpuMs = std::max(s.cpuMs, kLimitSeconds * 1e3);
    return s;
}

void BM_LpSolverChoice(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    state.SetLabel(KindName(kind));
    const std::string text = ModelText(kind, side);
    const std::string path =
        text.empty() ? std::string() : core::WriteModelFile("solvers", ".lpx", text);
    if (path.empty()) {
        state.SkipWithError("the model was not written");
        return;
    }
    benchsupport::Timing lpSolve, clp;
    Solved a, b;
    for (auto _ : state) {
        // Slow lp_solve solves are timed once.
        for (int k = 0; k < 3; ++k) {
            for (int half = 0; half < 2; ++half) {
                const bool clpNow = (k + half) % 2 == 1;
                if (!clpNow && k > 0 && a.cpuMs > 5000) continue;
                Solved s = SolveHere(path, clpNow, ScalingOf(kind));
                (clpNow ? clp : lpSolve).Add(s.wallMs, s.cpuMs);
                (clpNow ? b : a) = s;
            }
        }
    }
    core::RemoveModelFile(path);
    state.counters["columns"] = a.columns;
    state.counters["rows"] = a.rows;
    state.counters["lp_solve_cpu_ms"] = lpSolve.Cpu();
    state.counters["clp_cpu_ms"] = clp.Cpu();
    state.counters["clp_over_lp_solve"] = lpSolve.Cpu() > 0 ? clp.Cpu() / lpSolve.Cpu() : 0;
    state.counters["lp_solve_finished"] = a.ok;
    state.counters["clp_finished"] = b.ok;
    state.counters["run_picks_clp"] = a.autoClp;
    state.counters["clp_primal"] = b.clpPrimal;
    state.counters["objective_rel"] =
        a.ok && b.ok ? std::fabs(a.objective - b.objective) / std::max(1.0, std::fabs(a.objective))
                     : -1;
    state.counters["load"] = benchsupport::LoadAverage();
}

void SolverChoiceArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {kPlaneFixed, kPlaneFree, kHinged, kVariable, kAllWay, kWholeJob})
        for (int side : {4, 8, 12, 16, 24, 32, 48, 65}) b->Args({kind, side});
    for (int side : {4, 8, 16, 32, 65}) b->Args({kOutlet, side});
}

BENCHMARK(BM_LpSolverChoice)->Apply(SolverChoiceArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program's LP run of a model file to its end (Auto): true when solved.
bool RunToEnd(const std::string& path, int scaling, core::CLpRun& run)
{
    run.SetScaling(scaling);
    int owner = 0;
    if (!run.Start(path, &owner)) return false;
    core::LpRunEnd end;
    // Looked at every 10 ms (the dialog's timer looks every 100 ms), so that
    // the looking adds next to nothing to the process's processor time.
    while ((end = run.Poll()) == core::LpRunEnd::Going)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return end == core::LpRunEnd::Solved;
}

// Ours: `write` makes the model text from the job, the run solves it,
// `apply` puts it into the job; beside CLP's solve of the same file.
void DesignerWait(benchmark::State& state, int scaling, const std::function<std::string()>& write,
                  const std::function<void(const core::CLpRun&)>& apply)
{
    benchsupport::Timing ours, reference;
    double writeMs = 0, runMs = 0, applyMs = 0;
    bool usedClp = false;
    int columns = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            for (int half = 0; half < 2; ++half) {
                const bool oursNow = (k + half) % 2 == 0;
                if (oursNow) {
                    const auto w0 = Clock::now();
                    const double c0 = ProcessCpuMs();
                    const std::string text = write();
                    const std::string path = core::WriteModelFile("field20k", ".lpx", text);
                    const auto w1 = Clock::now();
                    core::CLpRun run;
                    if (path.empty() || !RunToEnd(path, scaling, run)) {
                        state.SkipWithError("the model was not solved");
                        return;
                    }
                    const auto w2 = Clock::now();
                    apply(run);
                    const auto w3 = Clock::now();
                    ours.Add(Ms(w0, w3), ProcessCpuMs() - c0);
                    writeMs = Ms(w0, w1);
                    runMs = Ms(w1, w2);
                    applyMs = Ms(w2, w3);
                    usedClp = run.SolvedWith() == core::LpSolver::Clp;
                    columns = static_cast<int>(run.ColumnNames().size());
                    run.Finish();
                } else {
                    const std::string path = core::WriteModelFile("field20k", ".lpx", write());
                    const Solved s = SolveHere(path, true, scaling);
                    core::RemoveModelFile(path);
                    if (!s.ok) {
                        state.SkipWithError("CLP did not solve the model");
                        return;
                    }
                    reference.Add(s.wallMs, s.cpuMs);
                }
            }
        }
    }
    benchsupport::SetReferenceCounters(state, ours, reference);
    state.counters["write_ms"] = writeMs;
    state.counters["run_ms"] = runMs;
    state.counters["apply_ms"] = applyMs;
    state.counters["run_used_clp"] = usedClp;
    state.counters["columns"] = columns;
}

void BM_PlaneFixedSlopes20k(benchmark::State& state)
{
    ScratchDoc scratch;
    if (!scratch.Doc()) {
        state.SkipWithError("no scratch job");
        return;
    }
    CBrantlowDoc& doc = *scratch.Doc();
    auto grading = PlaneJob(doc, Layout(177, 113, 4.55, {0, 176}), true);
    DesignerWait(
        state, -1,
        [&] {
            std::string text;
            grading.WriteModel(text);
            return text;
        },
        [&](const core::CLpRun& run) {
            grading.ApplySolution(run.ColumnNames(), run.ColumnValues());
        });
}

BENCHMARK(BM_PlaneFixedSlopes20k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ConstrainedLp20k(benchmark::State& state)
{
    ScratchDoc scratch;
    if (!scratch.Doc()) {
        state.SkipWithError("no scratch job");
        return;
    }
    CBrantlowDoc& doc = *scratch.Doc();
    lpjob::Build(doc, Layout(177, 113, 4.55, {0, 176}));
    VariableLimits(*fields::GetField(doc), 0);
    gridlp::CConstrainedSectionGrading grading(doc, *surface::GetWorkingModel(doc));
    grading.m_section = 0;
    DesignerWait(
        state, 0,
        [&] {
            std::string text;
            std::vector<std::string> lines;
            grading.WriteModel(text, lines);
            return text;
        },
        [&](const core::CLpRun& run) {
            grading.ApplySolution(run.ColumnNames(), run.ColumnValues());
        });
}

BENCHMARK(BM_ConstrainedLp20k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Grading40haVsFastest(benchmark::State& state)
{
    const std::string text = ModelText(kVariable, 65);
    const std::string path =
        text.empty() ? std::string() : core::WriteModelFile("field40ha", ".lpx", text);
    if (path.empty()) {
        state.SkipWithError("the model was not written");
        return;
    }
    benchsupport::Timing ours, clp, lpSolve;
    bool usedClp = false;
    for (auto _ : state) {
        const Solved slow = SolveHere(path, false, 0);  // once: it is the slow one
        lpSolve.Add(slow.wallMs, slow.cpuMs);
        for (int k = 0; k < 3; ++k) {
            for (int half = 0; half < 2; ++half) {
                if ((k + half) % 2 == 0) {
                    // The run removes the file it solved: give it a copy, written
                    // before the clock starts, as the reference's file is.
                    const std::string copy = core::WriteModelFile("field40ha", ".lpx", text);
                    const auto w0 = Clock::now();
                    const double c0 = ProcessCpuMs();
                    core::CLpRun run;
                    if (!RunToEnd(copy, 0, run)) {
                        state.SkipWithError("the run did not solve the model");
                        return;
                    }
                    usedClp = run.SolvedWith() == core::LpSolver::Clp;
                    // The model let go, as the reference lets go of its own.
                    run.Finish();
                    ours.Add(Ms(w0, Clock::now()), ProcessCpuMs() - c0);
                } else {
                    const Solved s = SolveHere(path, true, 0);
                    clp.Add(s.wallMs, s.cpuMs);
                }
            }
        }
    }
    core::RemoveModelFile(path);
    const bool clpFaster = clp.Cpu() <= lpSolve.Cpu();
    benchsupport::SetReferenceCounters(state, ours, clpFaster ? clp : lpSolve);
    state.counters["lp_solve_cpu_ms"] = lpSolve.Cpu();
    state.counters["clp_cpu_ms"] = clp.Cpu();
    state.counters["run_used_clp"] = usedClp;
}

BENCHMARK(BM_Grading40haVsFastest)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
