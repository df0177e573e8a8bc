// The progress worker's thread against the dialog's polling thread, without a
// window: reports handed over one by one, a cancel midway, and a worker
// destroyed while its work still runs. Part of make test-tsan.
#include "kit/ProgressWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Job {
    int steps = 0;
    int done = 0;  // written by the work thread only, read after Join
};

bool CountSteps(ProgressWorkerContext* context)
{
    auto* job = static_cast<Job*>(context->pUserArg);
    for (int i = 1; i <= job->steps; ++i) {
        if (context->IsTerminateRequested()) return false;
        context->SetTextAndPos("step " + std::to_string(i), i);
        job->done = i;
    }
    return true;
}

// The dialog's side: polls the reports until the worker has finished.
int PollUntilFinished(ProgressWorker& worker, ProgressWorkerContext& context, int cancelAfter = -1)
{
    int last = 0;
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!worker.Finished() && std::chrono::steady_clock::now() < deadline) {
        const auto reports = context.TakeReports();
        if (reports.position) {
            last = *reports.position;
            if (++seen == cancelAfter) worker.RequestCancel();
        }
        std::this_thread::yield();
    }
    worker.Join();
    return last;
}

}  // namespace

TEST(ProgressWorkerThread, ReportsReachTheDialogAndTheOutcomeIsKnown)
{
    Job job{200};
    ProgressWorkerContext context;
    context.pUserArg = &job;
    context.work = &CountSteps;
    context.SetListening(true);
    ProgressWorker worker;
    ASSERT_TRUE(worker.Start(context));
    const int last = PollUntilFinished(worker, context);
    EXPECT_EQ(worker.GetOutcome(), ProgressWorker::kSucceeded);
    EXPECT_EQ(job.done, 200);
    EXPECT_LE(last, 200);
}

TEST(ProgressWorkerThread, CancelMidwayStopsTheWork)
{
    Job job{100000};
    ProgressWorkerContext context;
    context.pUserArg = &job;
    context.work = &CountSteps;
    context.SetListening(true);
    ProgressWorker worker;
    ASSERT_TRUE(worker.Start(context));
    PollUntilFinished(worker, context, 10);
    EXPECT_EQ(worker.GetOutcome(), ProgressWorker::kFailed);
    EXPECT_TRUE(worker.CancelledBeforeEnd());
    EXPECT_LT(job.done, 100000);
}

TEST(ProgressWorkerThread, DestroyedWhileRunningWaitsForTheWork)
{
    Job job{100000};
    ProgressWorkerContext context;
    context.pUserArg = &job;
    context.work = &CountSteps;
    context.SetListening(true);  // nobody takes the reports: the work waits in its first one
    {
        ProgressWorker worker;
        ASSERT_TRUE(worker.Start(context));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(job.done, 100000);
}
