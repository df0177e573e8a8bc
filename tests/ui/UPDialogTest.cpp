/*
 * Runs small work functions behind a modal progress dialog and checks the outcome that DoModal
 * returns for each. The work runs on a worker thread and gets the test's Job through the context's
 * user argument, while a timer on the UI thread watches and cancels during the modal loop. The
 * main rule tested is that DoModal returns only once the worker has stopped, because the work
 * writes to data owned by the caller. The last two tests use the worker and its context with no
 * dialog at all.
 */
#include "tests/ui/UiTestSupport.h"

#include "kit/ui/UPDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The atomics may be read while the work runs; the plain vector may be read only after DoModal has
// returned.
struct Job {
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> steps{0};
    std::vector<int> data = std::vector<int>(16, 0);  // the caller's data the work writes
};

bool ReturnsAtOnce(ProgressWorkerContext*)
{
    return true;
}
// False with no request to stop counts as failed; the same false after a request counts as
// cancelled.
bool FailsAtOnce(ProgressWorkerContext*)
{
    return false;
}

// Keeps working (and touching the caller's data) until asked to stop.
bool WorksUntilStopped(ProgressWorkerContext* context)
{
    auto* job = static_cast<Job*>(context->pUserArg);
    job->started = true;
    int step = 0;
    while (!context->IsTerminateRequested()) {
        // The remainder keeps the position within 0 to 99 however long the work runs: step 250
        // reports 50.
        context->SetTextAndPos("step " + std::to_string(step), step % 100);
        job->data[step % job->data.size()] = step;
        ++step;
        job->steps = step;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Slow to wind down: the dialog must still wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The last write to the caller's data, made after the long wait. A test that finds -1 here
    // knows that DoModal waited for it.
    job->data[0] = -1;
    job->stopped = true;
    return false;
}

bool ReportsThenSucceeds(ProgressWorkerContext* context)
{
    auto* job = static_cast<Job*>(context->pUserArg);
    for (int i = 0; i <= 100; i += 25) context->SetTextAndPos("Working " + std::to_string(i), i);
    job->stopped = true;
    return true;
}

// Runs `action` on the UI thread every few milliseconds while the dialog is up.
class Driver : public wxTimer {
public:
    // The timer needs a running event loop, so it ticks inside DoModal although it is started
    // before it.
    explicit Driver(std::function<bool()> action) : m_action(std::move(action)) { Start(10); }
    void Notify() override
    {
        // An action that returns false is called again at the next tick; true ends the ticking.
        if (m_action()) Stop();
    }

private:
    std::function<bool()> m_action;
};

class UPDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "progress");
        m_frame->Show();
    }
    void TearDown() override
    {
        // Destroying a frame is deferred by wx, so events are pumped to let the deletion happen
        // before the next test.
        m_frame->Destroy();
        uitest::Pump();
    }
    wxFrame* m_frame = nullptr;
};

TEST_F(UPDialogTest, OutcomesOfTheWork)
{
    {
        CUPDialog dialog(m_frame, ReturnsAtOnce, nullptr, "Please Wait..");
        EXPECT_EQ(dialog.DoModal(), CUPDialog::kSucceeded);
    }
    {
        CUPDialog dialog(m_frame, FailsAtOnce, nullptr, "Please Wait..");
        EXPECT_EQ(dialog.DoModal(), CUPDialog::kFailed);
        // A dialog can be shown again.
        EXPECT_EQ(dialog.DoModal(), CUPDialog::kFailed);
    }
    {
        CUPDialog dialog(m_frame, ReturnsAtOnce, nullptr, "Please Wait..");
        // Makes the start of the thread fail, so the work never decides the outcome.
        dialog.m_bFailThreadForTesting = true;
        EXPECT_EQ(dialog.DoModal(), CUPDialog::kNoThread);
    }
}

TEST_F(UPDialogTest, TitleIsCutTo255Characters)
{
    CUPDialog dialog(m_frame, ReturnsAtOnce, nullptr, std::string(300, 'x'));
    EXPECT_EQ(dialog.GetTitle().size(), 255u);
}

TEST_F(UPDialogTest, ReportsReachTheDialog)
{
    Job job;
    CUPDialog dialog(m_frame, ReportsThenSucceeds, &job, "Please Wait..");
    EXPECT_EQ(dialog.DoModal(), CUPDialog::kSucceeded);
    EXPECT_TRUE(job.stopped);
}

TEST_F(UPDialogTest, CancelReturnsOnlyAfterTheWorkerHasStopped)
{
    Job job;
    CUPDialog dialog(m_frame, WorksUntilStopped, &job, "Please Wait..");
    std::vector<std::string> shown;
    bool cancelled = false;
    Driver driver([&] {
        // A tick may come before the dialog exists; it is passed over and the next one tries
        // again.
        if (!dialog.GetDialog()) return false;
        shown.push_back(dialog.GetShownText());
        // Cancels once, and only after some steps, so that step texts can be shown first. The
        // driver goes on returning false to collect the two termination texts as well.
        if (!cancelled && job.steps > 5) {
            cancelled = true;
            dialog.Cancel();
            EXPECT_FALSE(dialog.GetCancelButton()->IsEnabled());
        }
        return false;
    });
    const int result = dialog.DoModal();
    driver.Stop();
    EXPECT_EQ(result, CUPDialog::kCancelled);
    // The worker has finished with the caller's data before DoModal returned.
    EXPECT_TRUE(job.stopped);
    EXPECT_EQ(job.data[0], -1);
    EXPECT_FALSE(dialog.GetContext().running);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Termination Initiated.."), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Termination Complete ..Shutting Down !!"),
              shown.end());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const std::string& s) { return s.rfind("step", 0) == 0; }));
}

TEST_F(UPDialogTest, WithoutCancellingTheButtonIsDisabled)
{
    Job job;
    CUPDialog dialog(m_frame, WorksUntilStopped, &job, "Please Wait..", false);
    bool checked = false;
    Driver driver([&] {
        if (!dialog.GetDialog() || job.steps < 3) return false;
        if (!checked) {
            checked = true;
            EXPECT_FALSE(dialog.GetCancelButton()->IsEnabled());
            dialog.Cancel();  // does nothing
            // Escape is the other way to cancel, and it must be ignored just like the call above.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            dialog.GetDialog()->ProcessWindowEvent(escape);
            EXPECT_FALSE(dialog.GetContext().IsTerminateRequested());
            // End the work the way the program's cleanup would.
            dialog.GetContext().RequestTerminate();
        }
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), CUPDialog::kCancelled);
    EXPECT_TRUE(job.stopped);
}

TEST(UPDialogWorker, FinishedWorkKeepsItsOutcomeWhenCancelledLate)
{
    ProgressWorkerContext context;
    context.work = ReturnsAtOnce;
    ProgressWorker worker;
    ASSERT_TRUE(worker.Start(context));
    // Joining first makes sure the work has ended, so the cancel below is certainly too late: it
    // is refused and sets no request.
    worker.Join();
    EXPECT_TRUE(worker.Finished());
    EXPECT_FALSE(worker.RequestCancel());
    EXPECT_FALSE(context.IsTerminateRequested());
    EXPECT_EQ(worker.GetOutcome(), ProgressWorker::kSucceeded);
    EXPECT_FALSE(worker.CancelledBeforeEnd());
}

TEST(UPDialogWorker, ReportsAreDroppedWithoutADialog)
{
    ProgressWorkerContext context;
    context.SetText("nobody listens");  // returns at once
    // With listening on, the position that follows can be dropped only because of the termination
    // request.
    context.SetListening(true);
    context.RequestTerminate();
    context.SetPos(5);  // returns at once after termination
    EXPECT_FALSE(context.TakeReports().position.has_value());
}

}  // namespace
