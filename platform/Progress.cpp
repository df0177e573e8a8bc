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
    std::lock_guard lock(mutex_);
    events_.push_back({Kind::Text, text, 0});
}

void RecordingProgress::SetPercentText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    events_.push_back({Kind::PercentText, text, 0});
}

void RecordingProgress::SetPercent(int percent)
{
    std::lock_guard lock(mutex_);
    percent_ = Clamp(percent);
    events_.push_back({Kind::Percent, std::string(), percent_});
}

void RecordingProgress::SetRange(int steps)
{
    std::lock_guard lock(mutex_);
    range_ = std::max(steps, 0);
    steps_ = 0;
    percent_ = 0;
    events_.push_back({Kind::Range, std::string(), range_});
}

void RecordingProgress::Step()
{
    std::lock_guard lock(mutex_);
    ++steps_;
    percent_ = range_ > 0 ? Clamp(int(int64_t(steps_) * 100 / range_)) : 100;
    events_.push_back({Kind::Step, std::string(), percent_});
}

std::vector<RecordingProgress::Event> RecordingProgress::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingProgress::Texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : events_)
        if (e.kind == Kind::Text) out.push_back(e.text);
    return out;
}

std::string RecordingProgress::LastText() const
{
    std::lock_guard lock(mutex_);
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->kind == Kind::Text) return it->text;
    return std::string();
}

int RecordingProgress::Percent() const
{
    std::lock_guard lock(mutex_);
    return percent_;
}

int RecordingProgress::Steps() const
{
    std::lock_guard lock(mutex_);
    return steps_;
}

void RecordingProgress::Clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
    range_ = 100;
    steps_ = 0;
    percent_ = 0;
}

namespace {

std::mutex g_currentMutex;

std::shared_ptr<Progress>& CurrentSlot()
{
    static std::shared_ptr<Progress> current = std::make_shared<NullProgress>();
    return current;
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
    std::shared_ptr<Progress> old;
    {
        std::lock_guard lock(g_currentMutex);
        old = std::move(CurrentSlot());
        CurrentSlot() = std::move(progress);
    }
}

}  // namespace platform
