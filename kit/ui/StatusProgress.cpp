/*
 * Turns progress reports into one status line such as "Contours  40%" and limits how often it is
 * redrawn. The setters store their part of the state and leave the drawing to Show. The scoped
 * object installs such a reporter as the current progress and puts the previous one back when it
 * ends, so scopes can nest.
 */
#include "kit/ui/StatusProgress.h"

#include <wx/utils.h>

#include <algorithm>

#include "kit/ui/ProgressStatusBar.h"

namespace kit {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
}

CStatusBarProgress::CStatusBarProgress(CProgressStatusBar1& bar) : m_bar(bar) {}

void CStatusBarProgress::Show(bool now)
{
    const auto t = std::chrono::steady_clock::now();
    // A skipped report is not queued: its state is kept and appears with the next call that gets
    // through.
    if (!now && t - m_shown < kInterval) return;
    m_shown = t;
    std::string line = m_text;
    if (m_percent >= 0) line += (line.empty() ? "" : "  ") + std::to_string(m_percent) + "%";
    m_bar.SetMessageText(line);
}

// From "Point 9" to "Point 10" the part before the digits stays "Point ", so the interval applies.
void CStatusBarProgress::SetText(const std::string& text)
{
    // A new step shows at once; the counts within a step as time allows.
    const bool newStep = text.substr(0, text.find_first_of("0123456789")) !=
                         m_text.substr(0, m_text.find_first_of("0123456789"));
    m_text = text;
    Show(newStep);
}

void CStatusBarProgress::SetPercent(int percent)
{
    m_percent = std::clamp(percent, 0, 100);
    Show(false);
}

void CStatusBarProgress::SetRange(int steps)
{
    m_steps = std::max(steps, 0);
    m_done = 0;
    // -1 leaves the percentage out of the line.
    m_percent = m_steps > 0 ? 0 : -1;
    Show(false);
}

void CStatusBarProgress::Step()
{
    if (m_steps <= 0) return;
    m_done = std::min(m_done + 1, m_steps);
    m_percent = m_done * 100 / m_steps;
    Show(false);
}

ScopedStatusProgress::ScopedStatusProgress(CProgressStatusBar1* bar) : m_bar(bar)
{
    if (!m_bar) return;
    m_previous = platform::CurrentProgressPtr();
    platform::SetCurrentProgress(std::make_shared<CStatusBarProgress>(*m_bar));
    m_busy = std::make_unique<wxBusyCursor>();
}

ScopedStatusProgress::~ScopedStatusProgress()
{
    if (!m_bar) return;
    m_busy.reset();
    platform::SetCurrentProgress(m_previous);
    m_bar->SetMessageText(std::string());
}

}  // namespace kit
