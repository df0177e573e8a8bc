// The LP run: worker, notifications, cancel, resume and the failures.
#include "core/LpRun.h"

#include "core/LpClpSolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <lp_lib.h>

#include "platform/Shell.h"

namespace lp_run_test {

using namespace core;
using namespace std::chrono_literals;

namespace {

// The name is appended as it stands, so the folder string has to end in its own separator.
std::string TempPath(const std::string& name)
{
    return platform::PrivateTempFolder() + name;
}

// An existing file is replaced, and the stream closes on return, so the text is complete on disk
// before the caller starts a run or renames the file.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// A UI thread stand-in: polls as the dialog's timer does and keeps what the
// notifications said.
struct Sink : ISolverMessageSink {
    int progress = 0;
    std::vector<std::string> lines;
    double lastObjective = 0.0;
    // Progress is only counted, with its latest objective kept, while the text of every other code
    // is stored in order. Tests can thus tell solver log lines from mere ticks.
    void OnSolverMessage(const SolverMessage& m) override
    {
        if (m.code == kSolverProgress) {
            ++progress;
            lastObjective = m.objective;
        } else {
            lines.push_back(m.text);
        }
    }
};

// Polls up to 6000 times with 10 ms between, so a run that hangs gives up after about a minute and
// returns Going, which fails the caller's check. The end is returned as soon as Poll tells it,
// because a later Poll would only answer Idle.
LpRunEnd WaitForEnd(CLpRun& run, Sink* sink = nullptr)
{
    for (int i = 0; i < 6000; ++i) {
        LpRunEnd end = run.Poll();
        // Messages are taken after Poll but before the end is looked at, so those queued up to the
        // end still reach the sink in the last round. The sink argument only switches this on;
        // delivery goes to whatever was attached to the run.
        if (sink) run.TakeMessages();
        if (end != LpRunEnd::Going) return end;
        std::this_thread::sleep_for(10ms);
    }
    return LpRunEnd::Going;
}

// A transport problem big enough that the simplex runs for many iterations.
std::string LongModel(int n)
{
    // Gives n * n columns and 2n rows: n demands of 10 to 14 and n capacities of 12 to 14. It has
    // to stay feasible: for n = 60 the demands sum to 720 and the capacities to 780. The costs are
    // a fixed formula with values 1 to 97, so each run sees the same model.
    std::ostringstream s;
    s << "min: ";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s << " +" << ((i * 7919 + j * 104729) % 97 + 1) << " x" << i << "_" << j;
    s << ";\n";
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) s << " +x" << i << "_" << j;
        s << " >= " << (10 + i % 5) << ";\n";
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) s << " +x" << i << "_" << j;
        s << " <= " << (12 + j % 3) << ";\n";
    }
    return s.str();
}

// One row over `n` columns: a model of many columns that solves at once.
std::string WideModel(int n)
{
    // The cheapest columns cost 1, w0 among them, so the optimum is 3 whatever n is. Only the
    // column count changes, which is what the choice of solver is tested on.
    std::ostringstream s;
    s << "min: ";
    for (int j = 0; j < n; ++j) s << " +" << (j % 7 + 1) << " w" << j;
    s << ";\nc1: ";
    for (int j = 0; j < n; ++j) s << " +w" << j;
    s << " >= 3;\n";
    return s.str();
}

// A plane's model over n points: every point row holds the offset columns
// A1 and A2 beside its own cut and fill, and one ratio row binds the cut to
// the fill.
std::string OffsetModel(int n)
{
    // Gives 2n + 2 columns. The constant stands on the left of each point row, for example 25.19 +
    // X1 - Y1 + A1 - A2 = 0.0 for i = 1. A1 and A2 are both non-negative, so their difference acts
    // as one signed offset shared by all points.
    std::ostringstream s;
    s << "min: ";
    for (int i = 0; i < n; ++i) s << " +" << (1 + i % 5) << " X" << i;
    s << ";\n";
    for (int i = 0; i < n; ++i)
        s << (20 + 0.37 * ((i * 37) % 23) + 0.01 * i) << " + X" << i << " - Y" << i
          << " + A1 - A2 = 0.0;\n";
    // A relation on a single variable is a bound in the LP format, not a row, so the model keeps n
    // + 1 rows and A1 and A2 are missing from the ratio row alone.
    for (int i = 0; i < n; ++i) s << "X" << i << " >= 0.0;\nY" << i << " >= 0.0;\n";
    for (int i = 0; i < n; ++i) s << " + X" << i << " - 0.8 Y" << i;
    s << " >= 0;\n";
    return s.str();
}

// The cheaper x is used until c2 stops it: x + y = 4 and x - y = 1 give x = 2.5 and y = 1.5, with
// an objective of 9.5.
const char* kSmallModel = "min: +2 x +3 y;\nc1: x + y >= 4;\nc2: x - y <= 1;\n";

}  // namespace

TEST(LpRun, SolvesAndPublishesColumnsAndNotifications)
{
    CLpRun run;
    Sink sink;
    run.Attach(&sink);
    // The model file comes after the start, so the run is surely still
    // going (waiting for it) when the second start is asked.
    std::string path = TempPath("lprun_small.lpx");
    // A file left by an earlier run would let the worker read at once, and the second Start below
    // might then find the run already over.
    std::remove(path.c_str());
    run.SetFileWait(1s);
    // Only the address matters here: it stands for the dialog that owns the run, and the value is
    // never looked at.
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    EXPECT_FALSE(run.Start(path, &owner)) << "a second start while going";
    WriteText(path + ".part", kSmallModel);  // whole before the run can see it
    // The rename makes the whole file appear under its final name in one step, so the worker can't
    // open a half-written model.
    ASSERT_EQ(std::rename((path + ".part").c_str(), path.c_str()), 0);
    ASSERT_EQ(WaitForEnd(run, &sink), LpRunEnd::Solved);
    EXPECT_EQ(run.ResultCode(), 0);
    ASSERT_EQ(run.ColumnNames().size(), 2u);
    EXPECT_EQ(run.ColumnNames()[0], "x");
    EXPECT_NEAR(run.Value("x"), 2.5, 1e-9);
    EXPECT_NEAR(run.Value("y"), 1.5, 1e-9);
    EXPECT_EQ(run.ColumnValues().size(), 3u) << "room for the column count plus one";
    EXPECT_GT(sink.progress, 0);
    EXPECT_EQ(run.Poll(), LpRunEnd::Idle) << "an end is told once";
    // Clearing drops the published columns but keeps the model; only Finish lets go of the model
    // and its file.
    run.ClearColumns();
    EXPECT_TRUE(run.ColumnNames().empty());
    EXPECT_TRUE(run.HasModel());
    EXPECT_TRUE(run.Finish());
    EXPECT_FALSE(run.HasModel());
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr) << "Finish removes the model file";
    run.Detach(&sink);
}

TEST(LpRun, UnreadableModelReturnsToIdleWithTheError)
{
    CLpRun run;
    // The wait between tries is cut to 1 ms, so the ten tries for the missing file below don't
    // slow the test.
    run.SetFileWait(1ms);
    std::string path = TempPath("lprun_bad.lpx");
    WriteText(path, "min: 3 x +;\n this is not a model ;;; <= >=\n");
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::ReadFailed);
    EXPECT_EQ(run.Error(), "Unable to process model - can't read intermediate disk file " + path);
    EXPECT_FALSE(run.HasModel());
    EXPECT_FALSE(run.IsGoing());
    // Resume then has nothing to solve.
    ASSERT_TRUE(run.Resume(&owner));
    // Resume is accepted even without a model; the lack of one is told later through Poll, as an
    // end like the others.
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::NoModel);
    // A missing file is tried ten times, then read_LP fails the same way.
    std::string missing = TempPath("lprun_missing.lpx");
    ASSERT_TRUE(run.Start(missing, &owner));
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::ReadFailed);
    std::remove(path.c_str());
}

TEST(LpRun, WaitsForAModelFileThatComesLate)
{
    CLpRun run;
    // Ten tries 40 ms apart cover well over 300 ms, so a file that appears after 100 ms still
    // finds tries left.
    run.SetFileWait(40ms);
    std::string path = TempPath("lprun_late.lpx");
    std::remove(path.c_str());
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    std::this_thread::sleep_for(100ms);  // about the third try
    EXPECT_TRUE(run.IsGoing());
    WriteText(path + ".part", kSmallModel);
    std::rename((path + ".part").c_str(), path.c_str());
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    run.Finish();
}

TEST(LpRun, CancelStopsALongSolveAndResumeCarriesOn)
{
    CLpRun run;
    Sink sink;
    run.Attach(&sink);
    std::string path = TempPath("lprun_long.lpx");
    WriteText(path, LongModel(60));
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    // Cancel comes straight after Start, so it may land before the solve proper has begun. The run
    // must still end as Stopped and keep a model that Resume can use.
    run.Cancel();
    run.Cancel();  // a second press changes nothing while the worker runs
    // A stop the user asked for is told as such, not as an infeasible model.
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Stopped);
    EXPECT_EQ(run.ResultCode(), kLpUserAbort);
    EXPECT_TRUE(run.ColumnNames().empty()) << "nothing to apply after a stop";
    EXPECT_TRUE(run.HasModel()) << "the model is kept for Resume";

    ASSERT_TRUE(run.Resume(&owner));
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Solved);
    EXPECT_EQ(run.ResultCode(), 0);
    // LongModel(60) has 60 * 60 columns, and all of them are published once the resumed solve
    // ends.
    EXPECT_EQ(run.ColumnNames().size(), 3600u);
    EXPECT_GT(run.Objective(), 0.0);
    run.Finish();
    run.Detach(&sink);
}

TEST(LpRun, ResumeFromAnotherDialogOrAfterFinishFindsNoModel)
{
    CLpRun run;
    std::string path = TempPath("lprun_owner.lpx");
    WriteText(path, kSmallModel);
    // Both are 0 on purpose: the run has to tell owners apart by address, not by value.
    int first = 0, second = 0;
    ASSERT_TRUE(run.Start(path, &first));
    ASSERT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    // The model belongs to the first owner, so a second one is accepted but ends with NoModel
    // instead of solving a model it didn't start.
    ASSERT_TRUE(run.Resume(&second));
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::NoModel);

    WriteText(path, kSmallModel);
    ASSERT_TRUE(run.Start(path, &first));
    ASSERT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    // Release gives up the owner's claim, so even the same address finds no model afterwards.
    run.Release(&first);  // the dialog closed
    ASSERT_TRUE(run.Resume(&first));
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::NoModel);
}

TEST(LpRun, NotificationsAfterDetachAreDropped)
{
    CLpRun run;
    Sink sink;
    run.Attach(&sink);
    std::string path = TempPath("lprun_detach.lpx");
    WriteText(path, LongModel(30));
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    run.Detach(&sink);  // the dialog's window has gone
    // No sink is passed, so no messages are taken during the wait. They are taken once below,
    // after the detach, and the run itself must still reach its normal end.
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    run.TakeMessages();
    EXPECT_EQ(sink.progress, 0);
    EXPECT_TRUE(sink.lines.empty());
    run.Finish();
}

namespace {
// lp_solve's own library solve of a model text: its result code and objective.
struct Reference {
    // Stays at -1 when the model can't be read, which differs from OPTIMAL (0), so a check for an
    // optimal reference then fails.
    int result = -1;
    double objective = 0.0;
};

// Solves the file directly with lp_solve, apart from CLpRun, to give the tests an independent
// answer. The file must still exist, so call it before Finish removes it.
Reference LpSolveReference(const std::string& path)
{
    Reference r;
    static char name[] = "reference";
    // read_LP takes non-const char pointers, hence the copy of the path here and the static array
    // for the name.
    std::string file = path;
    lprec* lp = read_LP(file.data(), NEUTRAL, name);
    if (!lp) return r;
    r.result = solve(lp);
    r.objective = get_objective(lp);
    delete_lp(lp);
    return r;
}

struct SolverCase {
    const char* what;
    const char* model;
};

// Small models in the LP format's forms: both senses, ranges, equalities,
// negative and free bounds, a constant in the objective, a row with
// variables on both sides, an upper bound by "R <= " and a fixed column.
const SolverCase kSolverCases[] = {
    {"the small model", kSmallModel},
    {"a maximum", "max: 3x + 2y;\nc1: x + y <= 4;\nc2: x + 3y <= 6;\nx <= 3;\n"},
    {"a range row",
     "min: x + 2y - z;\n-2 <= x - y <= 3;\nr2: x + y + z >= 2;\nz <= 5;\n"
     "R3: 1 <= y + z <= 4;\n"},
    {"an equality and a free column",
     "min: 2a + 3b + c;\na + b + c = 10;\nc >= -1e30;\na - c >= -4;\nb >= 1;\n"},
    {"a negative lower bound", "min: x + y;\nx >= -5;\nx + 2y >= -3;\ny <= 8;\ny >= -2;\n"},
    {"a constant in the objective", "min: 4x + 5y + 12;\nx + y >= 3;\nx <= 2;\n"},
    {"variables on both sides",
     "max: x + y;\nc1: 3x >= 2y - 4;\nc2: x + y <= 7 + x - y;\n"
     "x <= 6;\n"},
    {"a fixed column", "min: x + y + w;\nx + y >= 2;\nw = 1.5;\nx - y <= 0.5;\n"},
};

}  // namespace

// Each model is solved by lp_solve directly and then through CLpRun with each solver. The
// objective is worked out again from the handed-over values, so a column with a wrong name or
// value shows up even where the reported objective is right.
TEST(LpRunSolvers, SmallModelsGiveLpSolvesObjectiveWithEitherSolver)
{
    int k = 0;
    for (const auto& c : kSolverCases) {
        SCOPED_TRACE(c.what);
        std::string path = TempPath("lprun_case" + std::to_string(k++) + ".lpx");
        WriteText(path, c.model);
        const Reference reference = LpSolveReference(path);
        ASSERT_EQ(reference.result, OPTIMAL);
        // One list per solver, filled in loop order and compared after both have run.
        std::vector<std::string> names[2];
        int i = 0;
        for (LpSolver solver : {LpSolver::LpSolve, LpSolver::Clp}) {
            SCOPED_TRACE(solver == LpSolver::Clp ? "CLP" : "lp_solve");
            WriteText(path, c.model);  // Finish removes it
            CLpRun run;
            run.SetFileWait(1ms);
            Sink sink;
            run.Attach(&sink);
            run.SetSolver(solver);
            int owner = 0;
            ASSERT_TRUE(run.Start(path, &owner));
            ASSERT_EQ(WaitForEnd(run, &sink), LpRunEnd::Solved);
            EXPECT_EQ(run.SolvedWith(), solver);
            EXPECT_EQ(run.ResultCode(), kLpOptimal);
            EXPECT_EQ(run.ColumnValues().size(), run.ColumnNames().size() + 1);
            // The objective of the values handed over, by lp_solve's reading.
            std::string file = path;
            static char name[] = "check";
            lprec* lp = read_LP(file.data(), NEUTRAL, name);
            ASSERT_NE(lp, nullptr);
            // Row 0 is the objective, and its right-hand side holds the constant. For 4x + 5y + 12
            // the sum starts at 12, and x = 2, y = 1 bring it to 25.
            double objective = get_rh(lp, 0);
            // lp_solve counts columns from 1. Values are fetched by name, so this check doesn't
            // depend on the order in which the run published them.
            for (int j = 1; j <= get_Ncolumns(lp); ++j)
                objective += get_mat(lp, 0, j) * run.Value(get_col_name(lp, j));
            delete_lp(lp);
            // Relative to the objective but never below 1e-6: an objective of 25 allows 2.5e-5,
            // and one near 0 still allows 1e-6.
            const double tolerance = 1e-6 * std::max(1.0, std::abs(reference.objective));
            EXPECT_NEAR(objective, reference.objective, tolerance);
            if (solver == LpSolver::Clp) {
                EXPECT_NEAR(run.Objective(), reference.objective, tolerance);
                EXPECT_FALSE(sink.lines.empty()) << "CLP's log reaches the dialog";
            }
            names[i++] = run.ColumnNames();
            // The sink is declared after the run and so destroyed before it; detaching first keeps
            // the run from holding a pointer to a dead sink.
            run.Detach(&sink);
            run.Finish();
        }
        EXPECT_EQ(names[0], names[1]) << "the same columns in the same order";
    }
}

TEST(LpRunSolvers, InfeasibleAndUnboundedAreToldAlike)
{
    // The bounds case has no conflicting rows: x <= 2 and y <= 3 allow a sum of 5 at most, while
    // c1 asks for 10. In both unbounded cases y can grow without limit and improve the objective.
    const SolverCase cases[] = {
        {"infeasible", "min: x + y;\nc1: x + y >= 5;\nc2: x + y <= 3;\n"},
        {"infeasible by bounds", "min: x;\nc1: x + y >= 10;\nx <= 2;\ny <= 3;\n"},
        {"unbounded", "max: x + y;\nc1: x - y <= 1;\n"},
        {"unbounded below", "min: x - 2y;\nc1: x + y >= 1;\n"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TempPath("lprun_bad" + std::to_string(k++) + ".lpx");
        WriteText(path, c.model);
        const Reference reference = LpSolveReference(path);
        ASSERT_NE(reference.result, OPTIMAL);
        for (LpSolver solver : {LpSolver::LpSolve, LpSolver::Clp}) {
            SCOPED_TRACE(solver == LpSolver::Clp ? "CLP" : "lp_solve");
            WriteText(path, c.model);  // Finish removes it
            CLpRun run;
            run.SetFileWait(1ms);
            run.SetSolver(solver);
            int owner = 0;
            ASSERT_TRUE(run.Start(path, &owner));
            EXPECT_EQ(WaitForEnd(run), LpRunEnd::NoSolution);
            EXPECT_EQ(run.SolvedWith(), solver);
            // NoSolution covers both kinds of failure, so the code has to tell them apart, and a
            // CLP run must report it in lp_solve's numbers.
            EXPECT_EQ(run.ResultCode(), reference.result);
            EXPECT_TRUE(run.ColumnNames().empty());
            EXPECT_TRUE(run.HasModel()) << "kept for Resume or Finish";
            run.Finish();
        }
    }
}

TEST(LpRunSolvers, CancelStopsAClpSolveAndResumeFinishesIt)
{
    CLpRun run;
    run.SetSolver(LpSolver::Clp);
    Sink sink;
    // The first notification comes from inside the solve; Cancel is pressed
    // then (it only sets flags, so any thread may press it).
    std::atomic<bool> cancel{true};
    run.Attach(&sink, [&] {
        // The exchange lets only the first notification cancel. Later ones, including those of the
        // resumed solve, find false and leave the run alone.
        if (cancel.exchange(false)) run.Cancel();
    });
    std::string path = TempPath("lprun_clp_long.lpx");
    WriteText(path, LongModel(60));
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Stopped);
    EXPECT_EQ(run.SolvedWith(), LpSolver::Clp);
    EXPECT_EQ(run.ResultCode(), kLpUserAbort);
    EXPECT_TRUE(run.ColumnNames().empty()) << "nothing to apply after a stop";
    EXPECT_TRUE(run.HasModel());

    ASSERT_TRUE(run.Resume(&owner));
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Solved);
    EXPECT_EQ(run.SolvedWith(), LpSolver::Clp);
    EXPECT_EQ(run.ColumnNames().size(), 3600u);
    // Read before Finish, which would remove the model file.
    const Reference reference = LpSolveReference(path);
    EXPECT_NEAR(run.Objective(), reference.objective, 1e-6 * std::abs(reference.objective));
    EXPECT_GT(sink.progress, 0);
    run.Detach(&sink);
    run.Finish();
}

TEST(LpRunSolvers, TheRunChoosesBySizeAndKind)
{
    struct Case {
        const char* what;
        LpSolver asked;
        std::string model;
        LpSolver used;
    };
    // The threshold is inclusive: exactly kClpFromColumns columns go to CLP and one fewer stays
    // with lp_solve. Integer columns go to lp_solve even when CLP was asked for.
    const Case cases[] = {
        {"a small model", LpSolver::Auto, kSmallModel, LpSolver::LpSolve},
        {"a big model", LpSolver::Auto, WideModel(kClpFromColumns), LpSolver::Clp},
        {"a model just below", LpSolver::Auto, WideModel(kClpFromColumns - 1), LpSolver::LpSolve},
        {"lp_solve asked", LpSolver::LpSolve, kSmallModel, LpSolver::LpSolve},
        {"integer columns", LpSolver::Clp, "min: x + y;\nc1: x + y >= 2.5;\nint x;\n",
         LpSolver::LpSolve},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TempPath("lprun_choice.lpx");
        WriteText(path, c.model);
        CLpRun run;
        run.SetSolver(c.asked);
        int owner = 0;
        ASSERT_TRUE(run.Start(path, &owner));
        EXPECT_EQ(WaitForEnd(run), LpRunEnd::Solved);
        EXPECT_EQ(run.SolvedWith(), c.used);
        run.Finish();
    }
}

// A model with a column in (nearly) every row goes to CLP's primal simplex,
// the others to its dual; the primal answers lp_solve's optimum, and Cancel
// and Resume work in it alike.
TEST(LpRunSolvers, ModelsWithAColumnInEveryRowAreSolvedByThePrimal)
{
    struct Case {
        const char* what;
        std::string model;
        bool primal;
    };
    // In OffsetModel(400) A1 and A2 stand in 400 of 401 rows, which counts as nearly every row. In
    // LongModel(20) each column is in just 2 of 40 rows, one demand and one capacity, so the dual
    // is used.
    const Case cases[] = {
        {"offset columns in every row", OffsetModel(400), true},
        {"rows of their own columns", LongModel(20), false},
        {"one row", WideModel(kClpFromColumns), true},
        {"both columns in both rows", kSmallModel, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TempPath("lprun_method.lpx");
        WriteText(path, c.model);
        static char name[] = "method";
        lprec* lp = read_LP(path.data(), NEUTRAL, name);
        ASSERT_NE(lp, nullptr);
        CClpSolve clp(lp);
        EXPECT_EQ(clp.UsesPrimal(), c.primal);
        ASSERT_EQ(clp.Solve({}), OPTIMAL);
        // The objective is read after this, so CClpSolve has to hold its result without the lprec
        // it was built from.
        delete_lp(lp);
        const Reference reference = LpSolveReference(path);
        ASSERT_EQ(reference.result, OPTIMAL);
        EXPECT_NEAR(clp.Objective(), reference.objective, 1e-7 * std::abs(reference.objective));
        // No CLpRun is involved in this loop, so no Finish removes the file.
        std::remove(path.c_str());
    }

    CLpRun run;
    run.SetSolver(LpSolver::Clp);
    Sink sink;
    std::atomic<bool> cancel{true};
    run.Attach(&sink, [&] {
        if (cancel.exchange(false)) run.Cancel();
    });
    std::string path = TempPath("lprun_offset.lpx");
    // 3000 points give 6002 columns, and A1 and A2 stand in 3000 of the 3001 rows, so this run
    // takes the primal path and the cancel from the first notification is tried there.
    WriteText(path, OffsetModel(3000));
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Stopped);
    EXPECT_EQ(run.ResultCode(), kLpUserAbort);
    ASSERT_TRUE(run.Resume(&owner));
    EXPECT_EQ(WaitForEnd(run, &sink), LpRunEnd::Solved);
    EXPECT_EQ(run.SolvedWith(), LpSolver::Clp);
    const Reference reference = LpSolveReference(path);
    EXPECT_NEAR(run.Objective(), reference.objective, 1e-7 * std::abs(reference.objective));
    run.Detach(&sink);
    run.Finish();
}

TEST(LpRun, ClassRunStateOutlivesItsDialogs)
{
    // The run is looked up by name and returned by reference: the same name gives the same object,
    // so its state doesn't depend on any one dialog being open.
    CLpRun& a = CLpRun::ForClass("test-class");
    EXPECT_EQ(&a, &CLpRun::ForClass("test-class"));
    EXPECT_NE(&a, &CLpRun::ForClass("other-class"));
    EXPECT_EQ(a.ResultCode(), 0) << "0 before the first run";
    EXPECT_FALSE(a.IsGoing());
}

}  // namespace lp_run_test
