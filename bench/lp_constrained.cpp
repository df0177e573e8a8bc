// Constrained section grading of a 40-ha field at 10 m cells (65 x 65 points,
// 8192 triangles, one Variable section with grade limits both ways): the
// model written from the job, solved by an LP run on its worker thread, and
// the solution applied to the design heights. lp_solve's own library solve
// of the same file (read_LP, unscaled, solve on the calling thread) runs as
// the reference; the counters give each figure in seconds and the ratio of
// our solve to the reference. The run is repeated with the solver the run
// did not choose (lp_solve or CLP), and the largest difference of a point's
// cut or fill and the relative difference of the objectives are counted. The
// scratch job and every model file are removed.
//
// BM_FieldGrading20kLp grades a field of the bundled sample's size and
// extent (800 m by 490 m, 20,001 points, 39,424 triangles, one Variable
// section) the same way. The model file is solved by the program's LP run
// (which hands a model of this size to CLP), by lp_solve's library with other
// options (presolve, geometric scaling with dynamic update, a crash basis),
// each stopped after a time limit, and by CLP called directly on the same
// model read through lp_solve: seconds of the thread's processor time for
// each, 0 for one that did not finish within the limit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include <lp_lib.h>

#ifdef BRANTLOW_BENCH_CLP
#include <coin/ClpSimplex.hpp>
#endif

#include "bench/BenchSupport.h"
#include "document/BrantlowDoc.h"
#include "gridlp/ConstrainedGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ConstrainedSection40ha(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::ScopedPrompt prompt;
    surface::RegisterSurfaceJobParts();
    fields::RegisterFieldJobPart();
    std::string folder = benchsupport::MakeScratchFolder();
    auto doc = std::make_unique<CBrantlowDoc>();
    if (folder.empty() || !doc->OnOpenDocument(folder + "field.qrvdat")) {
        state.SkipWithError("no scratch job");
        return;
    }
    lpjob::GridLayout g;
    g.columns = g.rows = 65;
    g.cell = 10;
    g.splits = {0, 64};
    g.height = [](double dx, double dy, int n) {
        return 50 + 0.004 * dx - 0.002 * dy + 0.3 * std::sin(dx / 90) * std::cos(dy / 70) +
               ((n * 37) % 11) * 0.01;
    };
    lpjob::Build(*doc, g);
    CField& f = *fields::GetField(*doc);
    f.m_type[0] = CField::kVariable;
    f.m_bearing[0] = 90;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
    f.m_minX[0] = 0.1;
    f.m_maxX[0] = 0.5;
    f.m_minY[0] = -0.2;
    f.m_maxY[0] = 0.2;
    FormTri& model = *surface::GetWorkingModel(*doc);

    double write = 0, solving = 0, apply = 0, reference = 0;
    double otherSeconds = 0, worstCut = 0, objectiveDiff = 0;
    bool usedClp = false;
    int solved = 0;
    for (auto _ : state) {
        gridlp::CConstrainedSectionGrading grading(*doc, model);
        grading.m_section = 0;
        std::string text;
        std::vector<std::string> lines;
        auto t0 = Clock::now();
        bool ok = grading.WriteModel(text, lines) ==
                  gridlp::CConstrainedSectionGrading::Prepared::Written;
        std::string path = ok ? core::WriteModelFile("field", ".lpx", text) : std::string();
        auto t1 = Clock::now();
        if (path.empty()) {
            state.SkipWithError("the model was not written");
            break;
        }
        core::CLpRun run;
        run.SetScaling(0);
        int owner = 0;
        run.Start(path, &owner);
        core::LpRunEnd end;
        while ((end = run.Poll()) == core::LpRunEnd::Going)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto t2 = Clock::now();
        if (end == core::LpRunEnd::Solved) {
            grading.ApplySolution(run.ColumnNames(), run.ColumnValues());
            ++solved;
        }
        auto t3 = Clock::now();
        // The same file solved by the other solver: the largest difference
        // of a point's cut or fill and of the objective, against this run's.
        {
            core::CLpRun other;
            other.SetScaling(0);
            const bool clp = run.SolvedWith() == core::LpSolver::Clp;
            other.SetSolver(clp ? core::LpSolver::LpSolve : core::LpSolver::Clp);
            other.Start(path, &owner);
            const auto o0 = Clock::now();
            while (other.Poll() == core::LpRunEnd::Going)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            otherSeconds += Seconds(o0, Clock::now());
            if (end == core::LpRunEnd::Solved && other.ColumnNames() == run.ColumnNames()) {
                for (size_t k = 0; k < run.ColumnNames().size(); ++k) {
                    const char kind = run.ColumnNames()[k][0];
                    if (kind == 'X' || kind == 'Y')
                        worstCut = std::max(
                            worstCut, std::fabs(other.ColumnValues()[k] - run.ColumnValues()[k]));
                }
                objectiveDiff =
                    std::max(objectiveDiff, std::fabs(other.Objective() - run.Objective()) /
                                                std::fabs(run.Objective()));
            } else {
                worstCut = -1;  // not comparable
            }
            usedClp = clp;
        }

        static char name[] = "Brantlow Model";
        lprec* lp = read_LP(path.data(), NEUTRAL, name);
        auto t4 = Clock::now();
        if (lp) {
            set_scaling(lp, 0);
            solve(lp);
            delete_lp(lp);
        }
        auto t5 = Clock::now();
        run.Finish();  // removes the model file
        write += Seconds(t0, t1);
        solving += Seconds(t1, t2);
        apply += Seconds(t2, t3);
        reference += Seconds(t3, t5);  // read_LP and solve, as our run does
        (void)t4;
    }
    double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["write_s"] = write / n;
        state.counters["solve_s"] = solving / n;
        state.counters["apply_s"] = apply / n;
        state.counters["lp_solve_ref_s"] = reference / n;
        state.counters["solve_ratio"] = reference > 0 ? solving / reference : 0;
        state.counters["solved"] = solved;
        state.counters["triangles"] = 2.0 * 64 * 64;
        state.counters["run_used_clp"] = usedClp;
        state.counters["other_solver_s"] = otherSeconds / n;
        state.counters["other_max_dcut_m"] = worstCut;
        state.counters["other_objective_rel"] = objectiveDiff;
    }
    doc->OnCloseDocument();
    doc.reset();
    benchsupport::RemoveScratchFolder(folder);
    platform::SetCurrentSettings(nullptr);
}

BENCHMARK(BM_ConstrainedSection40ha)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

namespace {

constexpr double kLpLimitSeconds = 120;  // elapsed

// A field of the sample's size graded by one Variable section, its model
// written to a file; the path, or empty.
std::string WriteFieldModel(CBrantlowDoc& doc)
{
    lpjob::GridLayout g;
    g.columns = 177;
    g.rows = 113;
    g.cell = 4.55;
    g.splits = {0, g.columns - 1};
    g.height = [](double dx, double dy, int n) {
        return 110.6 + 0.0012 * dx - 0.0006 * dy + 0.2 * std::sin(dx / 90) * std::cos(dy / 70) +
               ((n * 37) % 11) * 0.01;
    };
    lpjob::Build(doc, g);
    CField& f = *fields::GetField(doc);
    f.m_type[0] = CField::kVariable;
    f.m_bearing[0] = 90;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
    f.m_minX[0] = 0.1;
    f.m_maxX[0] = 0.5;
    f.m_minY[0] = -0.2;
    f.m_maxY[0] = 0.2;
    gridlp::CConstrainedSectionGrading grading(doc, *surface::GetWorkingModel(doc));
    grading.m_section = 0;
    std::string text;
    std::vector<std::string> lines;
    if (grading.WriteModel(text, lines) != gridlp::CConstrainedSectionGrading::Prepared::Written)
        return {};
    return core::WriteModelFile("field20k", ".lpx", text);
}

// Processor seconds of lp_solve's solve of the file with `options` applied,
// 0 when it did not finish within the limit; the objective in `objective`.
double LpSolveSeconds(const std::string& path, void (*options)(lprec*), double& objective)
{
    static char name[] = "Brantlow Model";
    std::string file = path;
    lprec* lp = read_LP(file.data(), NEUTRAL, name);
    if (!lp) return 0;
    options(lp);
    set_timeout(lp, static_cast<long>(kLpLimitSeconds));
    const double c0 = benchsupport::ThreadCpuMs();
    const int rc = solve(lp);
    const double seconds = (benchsupport::ThreadCpuMs() - c0) / 1e3;
    objective = rc == OPTIMAL ? get_objective(lp) : 0;
    delete_lp(lp);
    return rc == OPTIMAL ? seconds : 0;
}

#ifdef BRANTLOW_BENCH_CLP
// CLP's solve of the model lp_solve reads from the file (its rows, bounds and
// objective handed over as they are); processor seconds, 0 when it failed.
double ClpSeconds(const std::string& path, double& objective)
{
    static char name[] = "Brantlow Model";
    std::string file = path;
    lprec* lp = read_LP(file.data(), NEUTRAL, name);
    if (!lp) return 0;
    const int rows = get_Nrows(lp), columns = get_Ncolumns(lp);
    const double infinity = get_infinite(lp);
    auto bound = [infinity](double v) {
        return v >= infinity ? COIN_DBL_MAX : v <= -infinity ? -COIN_DBL_MAX : v;
    };
    std::vector<CoinBigIndex> start(1, 0);
    std::vector<int> index;
    std::vector<double> value, objectiveRow(static_cast<std::size_t>(columns));
    std::vector<double> columnLow(objectiveRow.size()), columnHigh(objectiveRow.size());
    std::vector<double> column(static_cast<std::size_t>(rows) + 1);
    std::vector<int> rowOf(column.size());
    const double sense = is_maxim(lp) ? -1 : 1;
    for (int j = 1; j <= columns; ++j) {
        const int n = get_columnex(lp, j, column.data(), rowOf.data());
        for (int k = 0; k < n; ++k) {
            if (rowOf[k] == 0) {
                objectiveRow[j - 1] = sense * column[k];
            } else {
                index.push_back(rowOf[k] - 1);
                value.push_back(column[k]);
            }
        }
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        columnLow[j - 1] = bound(get_lowbo(lp, j));
        columnHigh[j - 1] = bound(get_upbo(lp, j));
    }
    std::vector<double> rowLow(static_cast<std::size_t>(rows)), rowHigh(rowLow.size());
    for (int i = 1; i <= rows; ++i) {
        const double rh = get_rh(lp, i), range = get_rh_range(lp, i);
        const int type = get_constr_type(lp, i);
        double low = -COIN_DBL_MAX, high = COIN_DBL_MAX;
        if (type == EQ) {
            low = high = rh;
        } else if (type == LE) {
            high = rh;
            if (range < infinity) low = rh - range;
        } else if (type == GE) {
            low = rh;
            if (range < infinity) high = rh + range;
        }
        rowLow[i - 1] = bound(low);
        rowHigh[i - 1] = bound(high);
    }
    delete_lp(lp);
    ClpSimplex clp;
    clp.setLogLevel(0);
    clp.loadProblem(columns, rows, start.data(), index.data(), value.data(), columnLow.data(),
                    columnHigh.data(), objectiveRow.data(), rowLow.data(), rowHigh.data());
    const double c0 = benchsupport::ThreadCpuMs();
    ClpSolve how;
    clp.initialSolve(how);
    const double seconds = (benchsupport::ThreadCpuMs() - c0) / 1e3;
    objective = sense * clp.objectiveValue();
    return clp.isProvenOptimal() ? seconds : 0;
}
#endif

void BM_FieldGrading20kLp(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::ScopedPrompt prompt;
    surface::RegisterSurfaceJobParts();
    fields::RegisterFieldJobPart();
    std::string folder = benchsupport::MakeScratchFolder();
    auto doc = std::make_unique<CBrantlowDoc>();
    if (folder.empty() || !doc->OnOpenDocument(folder + "field.qrvdat")) {
        state.SkipWithError("no scratch job");
        return;
    }
    for (auto _ : state) {
        const std::string path = WriteFieldModel(*doc);
        if (path.empty()) {
            state.SkipWithError("the model was not written");
            break;
        }
        // The program's run, on its worker thread: elapsed seconds and the
        // process's processor seconds (the worker's, the waiting here is
        // asleep), stopped at the limit.
        core::CLpRun run;
        int owner = 0;
        const auto t0 = Clock::now();
        timespec p0{}, p1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p0);
        run.Start(path, &owner);
        core::LpRunEnd end;
        while ((end = run.Poll()) == core::LpRunEnd::Going) {
            if (Seconds(t0, Clock::now()) > kLpLimitSeconds) run.Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double ours = end == core::LpRunEnd::Solved ? Seconds(t0, Clock::now()) : 0;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p1);
        const double oursCpu = (p1.tv_sec - p0.tv_sec) + (p1.tv_nsec - p0.tv_nsec) * 1e-9;
        double objective = 0;
        state.counters["run_s"] = ours;
        state.counters["run_cpu_s"] = ours > 0 ? oursCpu : 0;
        state.counters["lp_solve_presolve_s"] = LpSolveSeconds(
            path,
            [](lprec* lp) {
                set_presolve(lp, PRESOLVE_ROWS | PRESOLVE_COLS | PRESOLVE_LINDEP, -1);
            },
            objective);
        state.counters["lp_solve_scaled_s"] = LpSolveSeconds(
            path,
            [](lprec* lp) {
                set_scaling(lp, SCALE_GEOMETRIC | SCALE_EQUILIBRATE | SCALE_DYNUPDATE);
            },
            objective);
        state.counters["lp_solve_crash_s"] = LpSolveSeconds(
            path, [](lprec* lp) { set_basiscrash(lp, CRASH_MOSTFEASIBLE); }, objective);
        state.counters["lp_solve_objective"] = objective;
#ifdef BRANTLOW_BENCH_CLP
        double clpObjective = 0;
        state.counters["clp_s"] = ClpSeconds(path, clpObjective);
        state.counters["clp_objective"] = clpObjective;
#endif
        state.counters["limit_s"] = kLpLimitSeconds;
        state.counters["load"] = benchsupport::LoadAverage();
        run.Finish();  // removes the model file
    }
    doc->OnCloseDocument();
    doc.reset();
    benchsupport::RemoveScratchFolder(folder);
    platform::SetCurrentSettings(nullptr);
}

BENCHMARK(BM_FieldGrading20kLp)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
