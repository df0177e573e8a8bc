/*
 * Checks how long-running work reports its progress and is told to stop. A worker calls a progress
 * object with texts, a range and steps, while another thread may cancel it through the object's
 * token. The recording variant keeps these reports as events, from which the tests read order,
 * counts and percentage. The last part covers the process-wide current progress, which one test
 * replaces and must put back.
 */
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <thread>

using platform::RecordingProgress;

TEST(Progress, CancelTokenStartsClearAndResets)
{
    platform::CancelToken token;
    EXPECT_FALSE(token.IsCancelled());
    token.Cancel();
    EXPECT_TRUE(token.IsCancelled());
    token.Cancel();
    EXPECT_TRUE(token.IsCancelled());
    token.Reset();
    EXPECT_FALSE(token.IsCancelled());
}

TEST(Progress, CancelFromAnotherThreadStopsTheLoop)
{
    RecordingProgress progress;
    // Holds back the cancel until the worker is running, so that the token is set by one thread
    // while the other is alive to see it.
    std::atomic<bool> started{false};
    long iterations = 0;
    std::thread worker([&] {
        started = true;
        while (!progress.IsCancelled()) ++iterations;
        progress.SetText("stopped");
    });
    while (!started) std::this_thread::yield();
    progress.Token().Cancel();
    // The text is set after the loop ends, so it can be relied on only once the worker has been
    // joined.
    worker.join();
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_EQ(progress.LastText(), "stopped");
}

TEST(Progress, WorkerReportsAreRecordedInOrder)
{
    RecordingProgress progress;
    std::thread worker([&] {
        progress.SetText("Forming surface");
        progress.SetRange(4);
        for (int i = 0; i < 4; ++i) progress.Step();
        progress.SetPercentText("|");
        progress.SetText("Done");
    });
    worker.join();

    auto events = progress.Events();
    // Eight events: a text, a range, four steps, a percent text and a last text.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, RecordingProgress::Kind::Text);
    EXPECT_EQ(events[1].kind, RecordingProgress::Kind::Range);
    EXPECT_EQ(events[1].value, 4);
    // A step event carries the percentage reached, not the step number: one of four is 25.
    int expected[] = {25, 50, 75, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[2 + i].kind, RecordingProgress::Kind::Step);
        EXPECT_EQ(events[2 + i].value, expected[i]);
    }
    EXPECT_EQ(events[6].kind, RecordingProgress::Kind::PercentText);
    EXPECT_EQ(events[6].text, "|");
    // Percent texts are kept out of this list, so "|" is missing although it was recorded as an
    // event.
    EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Forming surface", "Done"}));
    EXPECT_EQ(progress.Steps(), 4);
    EXPECT_EQ(progress.Percent(), 100);
}

TEST(Progress, PercentIsClamped)
{
    struct Case {
        int in, out;
    } cases[] = {{-5, 0}, {0, 0}, {37, 37}, {100, 100}, {250, 100}};
    RecordingProgress progress;
    for (const auto& c : cases) {
        progress.SetPercent(c.in);
        EXPECT_EQ(progress.Percent(), c.out) << c.in;
    }
}

TEST(Progress, StepsBeyondTheRangeStayAtFullAndZeroRangeIsSafe)
{
    RecordingProgress progress;
    progress.SetRange(2);
    for (int i = 0; i < 5; ++i) progress.Step();
    EXPECT_EQ(progress.Percent(), 100);
    // Setting a new range starts the percentage again from 0. With nothing to divide by, the first
    // step counts as completion and gives 100; a negative range behaves alike.
    progress.SetRange(0);
    EXPECT_EQ(progress.Percent(), 0);
    progress.Step();
    EXPECT_EQ(progress.Percent(), 100);
    progress.SetRange(-3);
    progress.Step();
    EXPECT_EQ(progress.Percent(), 100);
}

TEST(Progress, ConcurrentReportersAreAllRecorded)
{
    RecordingProgress progress;
    progress.SetRange(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) progress.Step();
        });
    for (auto& th : threads) th.join();
    // Four threads of 1000 steps make 4000. An increment lost between threads would show here as a
    // smaller number.
    EXPECT_EQ(progress.Steps(), 4000);
    EXPECT_EQ(progress.Percent(), 100);
}

TEST(Progress, CurrentProgressDefaultsToNullAndCanBeReplaced)
{
    // The current progress is shared by the whole process, so the one in place is kept here and
    // put back at the end for later tests.
    auto before = platform::CurrentProgressPtr();
    ASSERT_NE(before, nullptr);
    platform::CurrentProgress().SetText("ignored");  // never fails

    auto rec = std::make_shared<RecordingProgress>();
    platform::SetCurrentProgress(rec);
    platform::CurrentProgress().SetText("Reading job");
    platform::CurrentProgress().SetPercent(10);
    EXPECT_EQ(rec->LastText(), "Reading job");
    EXPECT_EQ(rec->Percent(), 10);

    // Null is not stored as such: a NullProgress takes its place, so callers can use
    // CurrentProgress without checking.
    platform::SetCurrentProgress(nullptr);
    EXPECT_NE(dynamic_cast<platform::NullProgress*>(platform::CurrentProgressPtr().get()), nullptr);
    platform::SetCurrentProgress(before);
}

TEST(Progress, ClearForgetsEverything)
{
    RecordingProgress progress;
    progress.SetRange(10);
    progress.Step();
    progress.SetText("x");
    progress.Clear();
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(progress.Steps(), 0);
    EXPECT_EQ(progress.Percent(), 0);
    EXPECT_EQ(progress.LastText(), "");
}
