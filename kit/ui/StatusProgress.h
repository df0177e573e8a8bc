// Progress of long work on the user's thread (forming a surface, its
// contours) shown on the main window's status line, as the work reports it:
// the step it is at and how far it has come. The line is repainted at once,
// at most ten times a second, without running the event loop.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/Progress.h"

class CProgressStatusBar1;

namespace kit {

class CStatusBarProgress : public platform::Progress {
public:
    explicit CStatusBarProgress(CProgressStatusBar1& bar);

    void SetText(const std::string& text) override;
    void SetPercent(int percent) override;
    void SetRange(int steps) override;
    void Step() override;

private:
    void Show(bool now);

    CProgressStatusBar1& m_bar;
    std::string m_text;
    int m_percent = -1;
    int m_steps = 0, m_done = 0;
    std::chrono::steady_clock::time_point m_shown{};
};

// While it lives the status line shows the program's progress (the work's
// reports through platform::CurrentProgress()), with the busy cursor; the
// line is emptied afterwards. Does nothing without a bar.
class ScopedStatusProgress {
public:
    explicit ScopedStatusProgress(CProgressStatusBar1* bar);
    ~ScopedStatusProgress();
    ScopedStatusProgress(const ScopedStatusProgress&) = delete;
    ScopedStatusProgress& operator=(const ScopedStatusProgress&) = delete;

private:
    CProgressStatusBar1* m_bar;
    std::shared_ptr<platform::Progress> m_previous;
    std::unique_ptr<class wxBusyCursor> m_busy;
};

}  // namespace kit
