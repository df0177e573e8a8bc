// Progress reports of long work, and cancelling.
//
// Long-running engine code reports text and percentage through a Progress
// and polls a CancelToken between steps. It never pumps events: the UI shows
// the reports (and sets the token when the user presses Cancel or Esc) on its
// own thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void Cancel() noexcept { m_cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    void Reset() noexcept { m_cancelled.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_cancelled{false};
};

class Progress {
public:
    virtual ~Progress() = default;

    // The status text (UTF-8).
    virtual void SetText(const std::string& text) = 0;
    // A short text for the percentage field (e.g. a spinner character).
    virtual void SetPercentText(const std::string& text) { (void)text; }
    // Percentage done, clamped to 0..100.
    virtual void SetPercent(int percent) = 0;
    // Sets the number of steps that make up 100 percent and restarts at 0.
    virtual void SetRange(int steps) = 0;
    // One step further within the range.
    virtual void Step() = 0;

    // The token the UI sets to ask the work to stop.
    CancelToken& Token() noexcept { return m_token; }
    const CancelToken& Token() const noexcept { return m_token; }
    bool IsCancelled() const noexcept { return m_token.IsCancelled(); }

private:
    CancelToken m_token;
};

// Shows nothing.
class NullProgress : public Progress {
public:
    void SetText(const std::string&) override {}
    void SetPercent(int) override {}
    void SetRange(int) override {}
    void Step() override {}
};

// Records every report, for tests. Thread-safe.
class RecordingProgress : public Progress {
public:
    enum class Kind { Text, PercentText, Percent, Range, Step };
    struct Event {
        Kind kind;
        std::string text;  // Text, PercentText
        int value;         // Percent (after clamping), Range; the percent reached for Step
    };

    void SetText(const std::string& text) override;
    void SetPercentText(const std::string& text) override;
    void SetPercent(int percent) override;
    void SetRange(int steps) override;
    void Step() override;

    std::vector<Event> Events() const;
    std::vector<std::string> Texts() const;  // the SetText texts in order
    std::string LastText() const;
    int Percent() const;  // the current percentage
    int Steps() const;    // steps taken since the last SetRange
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    int m_range = 100;
    int m_steps = 0;
    int m_percent = 0;
};

// The process-wide progress. Never null: a NullProgress until something
// installs its own. Passing nullptr restores a NullProgress.
Progress& CurrentProgress();
std::shared_ptr<Progress> CurrentProgressPtr();
void SetCurrentProgress(std::shared_ptr<Progress> progress);

}  // namespace platform
