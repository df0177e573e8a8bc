/*
 * Runs a work function on its own thread and hands its reports to a dialog thread one at a time.
 * Each report takes a numbered ticket and blocks until TakeReports has caught up with that number,
 * listening stops or termination is requested. ProgressWorker adds the thread's life cycle, and
 * its own mutex settles whether a cancel came before the end of the work.
 */
#include "kit/ProgressWorker.h"

#include <system_error>

void ProgressWorkerContext::SetText(const std::string& text)
{
    Deliver(text, std::nullopt);
}

void ProgressWorkerContext::SetPos(int position)
{
    Deliver(std::nullopt, position);
}

void ProgressWorkerContext::SetTextAndPos(const std::string& text, int position)
{
    Deliver(text, std::nullopt);
    Deliver(std::nullopt, position);
}

void ProgressWorkerContext::Deliver(const std::optional<std::string>& text,
                                    std::optional<int> position)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_listening || terminateRequested.load()) return;
    if (text) m_pending.text = text;
    if (position) m_pending.position = position;
    const unsigned long ticket = ++m_posted;
    // If this is ticket 5, the wait ends once TakeReports has copied m_posted, now at least 5,
    // into m_takenCount.
    m_taken.wait(
        lock, [&] { return m_takenCount >= ticket || !m_listening || terminateRequested.load(); });
}

ProgressWorkerContext::Reports ProgressWorkerContext::TakeReports()
{
    Reports reports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports = std::move(m_pending);
        // A moved-from optional still counts as filled, so it is reset explicitly.
        m_pending = Reports();
        m_takenCount = m_posted;
    }
    m_taken.notify_all();
    return reports;
}

void ProgressWorkerContext::SetListening(bool listening)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listening = listening;
        if (!listening) m_pending = Reports();
    }
    m_taken.notify_all();
}

void ProgressWorkerContext::RequestTerminate()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a report cannot check the flag and then fall asleep just
        // after the notification.
        terminateRequested.store(true);
        m_pending = Reports();
    }
    m_taken.notify_all();
}

ProgressWorker::~ProgressWorker()
{
    // Without this request, Join could wait forever on a report nobody takes.
    if (m_context && m_thread.joinable()) m_context->RequestTerminate();
    Join();
}

bool ProgressWorker::Start(ProgressWorkerContext& context)
{
    // Assigning to a thread that is still joinable would end the program, so an earlier run is
    // waited for first.
    Join();
    m_context = &context;
    m_finished = false;
    m_outcome = kNone;
    m_cancelledFirst = false;
    context.running = true;
    try {
        m_thread = std::thread([this, &context] {
            int outcome = kFailed;
            if (!context.IsTerminateRequested() && context.work)
                outcome = context.work(&context) ? kSucceeded : kFailed;
            std::lock_guard<std::mutex> lock(m_endMutex);
            m_cancelledFirst = context.IsTerminateRequested();
            m_outcome = outcome;
            context.running = false;
            // Set last, so whoever sees the run finished also sees its outcome.
            m_finished = true;
        });
    } catch (const std::system_error&) {
        context.running = false;
        return false;
    }
    return true;
}

bool ProgressWorker::RequestCancel()
{
    std::lock_guard<std::mutex> lock(m_endMutex);
    if (m_finished || !m_context) return false;
    m_context->RequestTerminate();
    return true;
}

void ProgressWorker::Join()
{
    if (m_thread.joinable()) m_thread.join();
}
