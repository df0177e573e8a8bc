/*
 * Records progress reports for later inspection and holds the process-wide progress object. Each
 * RecordingProgress call takes the object's mutex, so an event and the counters it changes are
 * seen together, and the getters return copies. The current progress sits in one slot behind a
 * separate mutex, and replacing it swaps the shared pointer.
 */
#include "platform/Progress.h"

#include <algorithm>

namespace platform {

namespace {

int Clamp(int percent)
{
    return std::clamp(percent, 0, 100);
}

}  // namespace

void RecordingProgress::SetText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({Kind::Text, text, 0});
}

void RecordingProgress::SetPercentText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({Kind::PercentText, text, 0});
}

void RecordingProgress::SetPercent(int percent)
{
    std::lock_guard lock(m_mutex);
    m_percent = Clamp(percent);
    m_events.push_back({Kind::Percent, std::string(), m_percent});
}

void RecordingProgress::SetRange(int steps)
{
    std::lock_guard lock(m_mutex);
    m_range = std::max(steps, 0);
    m_steps = 0;
    m_percent = 0;
    m_events.push_back({Kind::Range, std::string(), m_range});
}

// The percentage is worked out afresh from the step count, overriding an earlier SetPercent: with
// range 3, successive steps give 33, 66 and 100, and further ones stay at 100. A range of 0 gives
// 100 at the first step. The product is 64-bit so that a large count times 100 cannot overflow.
void RecordingProgress::Step()
{
    std::lock_guard lock(m_mutex);
    ++m_steps;
    m_percent = m_range > 0 ? Clamp(int(int64_t(m_steps) * 100 / m_range)) : 100;
    m_events.push_back({Kind::Step, std::string(), m_percent});
}

std::vector<RecordingProgress::Event> RecordingProgress::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<std::string> RecordingProgress::Texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& e : m_events)
        if (e.kind == Kind::Text) out.push_back(e.text);
    return out;
}

std::string RecordingProgress::LastText() const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if (it->kind == Kind::Text) return it->text;
    return std::string();
}

int RecordingProgress::Percent() const
{
    std::lock_guard lock(m_mutex);
    return m_percent;
}

int RecordingProgress::Steps() const
{
    std::lock_guard lock(m_mutex);
    return m_steps;
}

void RecordingProgress::Clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_range = 100;
    m_steps = 0;
    m_percent = 0;
}

namespace {

std::mutex g_currentMutex;

// Callers hold g_currentMutex while they use the returned reference.
std::shared_ptr<Progress>& CurrentSlot()
{
    // Never destroyed: a document closed at the program's end (after the
    // statics made since it) still reaches it.
    static auto* current = new std::shared_ptr<Progress>(std::make_shared<NullProgress>());
    return *current;
}

}  // namespace

Progress& CurrentProgress()
{
    return *CurrentProgressPtr();
}

std::shared_ptr<Progress> CurrentProgressPtr()
{
    std::lock_guard lock(g_currentMutex);
    return CurrentSlot();
}

void SetCurrentProgress(std::shared_ptr<Progress> progress)
{
    if (!progress) progress = std::make_shared<NullProgress>();
    // Declared outside the locked block so that the replaced object, if this was its last owner,
    // is destroyed after the mutex is released; its destructor may then call CurrentProgress
    // without deadlocking.
    std::shared_ptr<Progress> old;
    {
        std::lock_guard lock(g_currentMutex);
        old = std::move(CurrentSlot());
        CurrentSlot() = std::move(progress);
    }
}

}  // namespace platform
