// The LP run: worker, notifications, cancel, resume and the failures.
#include "core/LpRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Shell.h"

namespace lp_run_test {

using namespace core;
using namespace std::chrono_literals;

namespace {

std::string TempPath(const std::string& name)
{
    return platform::PrivateTempFolder() + name;
}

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

LpRunEnd WaitForEnd(CLpRun& run, Sink* sink = nullptr)
{
    for (int i = 0; i < 6000; ++i) {
        LpRunEnd end = run.Poll();
        if (sink) run.TakeMessages();
        if (end != LpRunEnd::Going) return end;
        std::this_thread::sleep_for(10ms);
    }
    return LpRunEnd::Going;
}

// A transport problem big enough that the simplex runs for many iterations.
std::string LongModel(int n)
{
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
    std::remove(path.c_str());
    run.SetFileWait(1s);
    int owner = 0;
    ASSERT_TRUE(run.Start(path, &owner));
    EXPECT_FALSE(run.Start(path, &owner)) << "a second start while going";
    WriteText(path + ".part", kSmallModel);  // whole before the run can see it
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
    int first = 0, second = 0;
    ASSERT_TRUE(run.Start(path, &first));
    ASSERT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    ASSERT_TRUE(run.Resume(&second));
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::NoModel);

    WriteText(path, kSmallModel);
    ASSERT_TRUE(run.Start(path, &first));
    ASSERT_EQ(WaitForEnd(run), LpRunEnd::Solved);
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
    EXPECT_EQ(WaitForEnd(run), LpRunEnd::Solved);
    run.TakeMessages();
    EXPECT_EQ(sink.progress, 0);
    EXPECT_TRUE(sink.lines.empty());
    run.Finish();
}

TEST(LpRun, ClassRunStateOutlivesItsDialogs)
{
    CLpRun& a = CLpRun::ForClass("test-class");
    EXPECT_EQ(&a, &CLpRun::ForClass("test-class"));
    EXPECT_NE(&a, &CLpRun::ForClass("other-class"));
    EXPECT_EQ(a.ResultCode(), 0) << "0 before the first run";
    EXPECT_FALSE(a.IsGoing());
}

}  // namespace lp_run_test
