// The worker side of the progress dialog: a piece of long work run on a
// thread of its own, reporting text and position to the dialog and stopping
// when asked.
//
// The work function receives the context, reads its input through the user
// argument, polls IsTerminateRequested between steps and returns true for
// success. Its reports wait until the dialog has taken them (the dialog's
// thread polls TakeReports), or until termination is requested; once it is,
// they are dropped. The dialog never ends while the worker runs, so the
// caller's data is not used after the dialog has returned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct ProgressWorkerContext;
using ProgressWorkFunction = bool (*)(ProgressWorkerContext*);

struct ProgressWorkerContext {
    void* pUserArg = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> terminateRequested{false};
    ProgressWorkFunction work = nullptr;

    bool IsTerminateRequested() const { return terminateRequested.load(); }

    // Reports of the work function; each returns once the dialog has shown it
    // (or at once after termination was requested, or while no dialog listens).
    void SetText(const std::string& text);
    void SetPos(int position);
    void SetTextAndPos(const std::string& text, int position);

    // ---- the dialog's side ----
    struct Reports {
        std::optional<std::string> text;
        std::optional<int> position;
    };
    // Takes the waiting reports and releases the work function.
    Reports TakeReports();
    // Whether a dialog takes the reports (false: reports are dropped).
    void SetListening(bool listening);

    // Asks the work to stop and releases a report that waits.
    void RequestTerminate();

private:
    void Deliver(const std::optional<std::string>& text, std::optional<int> position);

    std::mutex m_mutex;
    std::condition_variable m_taken;
    bool m_listening = false;
    Reports m_pending;
    unsigned long m_posted = 0;
    unsigned long m_takenCount = 0;
};

// Runs a context's work function on a thread.
class ProgressWorker {
public:
    // Outcomes of a run.
    enum Outcome { kNone = 0, kSucceeded = 1, kFailed = 2 };

    ProgressWorker() = default;
    ~ProgressWorker();  // asks the work to stop and waits for it
    ProgressWorker(const ProgressWorker&) = delete;
    ProgressWorker& operator=(const ProgressWorker&) = delete;

    // Starts the thread; false when it cannot be created.
    bool Start(ProgressWorkerContext& context);
    // Whether the thread has finished its run (the outcome is then known).
    bool Finished() const { return m_finished.load(); }
    // The outcome once finished; whether termination had been requested
    // before the work function returned.
    Outcome GetOutcome() const { return static_cast<Outcome>(m_outcome.load()); }
    bool CancelledBeforeEnd() const { return m_cancelledFirst.load(); }
    // Asks a running work to stop. Returns false (and asks nothing) when the
    // work function has already returned: its outcome then stands.
    bool RequestCancel();
    // Waits for the thread to end. Safe to call more than once.
    void Join();

private:
    std::mutex m_endMutex;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_outcome{kNone};
    std::atomic<bool> m_cancelledFirst{false};
    ProgressWorkerContext* m_context = nullptr;
};
