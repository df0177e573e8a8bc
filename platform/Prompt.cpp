#include "platform/Prompt.h"

#include "resources/StringTable.h"

namespace platform {

Answer DefaultAnswerFor(QuestionButtons buttons)
{
    return buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
}

bool IsAnswerOf(QuestionButtons buttons, Answer answer)
{
    switch (buttons) {
    case QuestionButtons::YesNo:
        return answer == Answer::Yes || answer == Answer::No;
    case QuestionButtons::YesNoCancel:
        return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case QuestionButtons::OkCancel:
        return answer == Answer::Ok || answer == Answer::Cancel;
    }
    return false;
}

Answer Prompt::Question(const std::string& text, QuestionButtons buttons)
{
    return Question(text, buttons, DefaultAnswerFor(buttons));
}

void Prompt::Message(int id)
{
    Message(std::string(resources::LoadString(id)));
}

Answer Prompt::Question(int id, QuestionButtons buttons, Answer def)
{
    return Question(std::string(resources::LoadString(id)), buttons, def);
}

Answer Prompt::Question(int id, QuestionButtons buttons)
{
    return Question(std::string(resources::LoadString(id)), buttons, DefaultAnswerFor(buttons));
}

void ScriptedPrompt::Message(const std::string& text)
{
    std::lock_guard lock(mutex_);
    history_.push_back({Kind::Message, text, QuestionButtons::YesNo, Answer::Ok});
}

Answer ScriptedPrompt::Question(const std::string& text, QuestionButtons buttons, Answer def)
{
    std::lock_guard lock(mutex_);
    Answer answer = IsAnswerOf(buttons, def) ? def : DefaultAnswerFor(buttons);
    if (!script_.empty()) {
        Answer scripted = script_.front();
        script_.pop_front();
        if (IsAnswerOf(buttons, scripted)) answer = scripted;
    }
    history_.push_back({Kind::Question, text, buttons, answer});
    return answer;
}

void ScriptedPrompt::Script(Answer answer)
{
    std::lock_guard lock(mutex_);
    script_.push_back(answer);
}

void ScriptedPrompt::Script(std::initializer_list<Answer> answers)
{
    std::lock_guard lock(mutex_);
    script_.insert(script_.end(), answers.begin(), answers.end());
}

size_t ScriptedPrompt::PendingAnswers() const
{
    std::lock_guard lock(mutex_);
    return script_.size();
}

std::vector<ScriptedPrompt::Shown> ScriptedPrompt::History() const
{
    std::lock_guard lock(mutex_);
    return history_;
}

std::vector<std::string> ScriptedPrompt::Texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(history_.size());
    for (const auto& shown : history_) out.push_back(shown.text);
    return out;
}

size_t ScriptedPrompt::Count() const
{
    std::lock_guard lock(mutex_);
    return history_.size();
}

size_t ScriptedPrompt::MessageCount() const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& shown : history_) n += shown.kind == Kind::Message;
    return n;
}

size_t ScriptedPrompt::QuestionCount() const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& shown : history_) n += shown.kind == Kind::Question;
    return n;
}

std::string ScriptedPrompt::LastText() const
{
    std::lock_guard lock(mutex_);
    return history_.empty() ? std::string() : history_.back().text;
}

bool ScriptedPrompt::Saw(const std::string& fragment) const
{
    std::lock_guard lock(mutex_);
    for (const auto& shown : history_)
        if (shown.text.find(fragment) != std::string::npos) return true;
    return false;
}

void ScriptedPrompt::Clear()
{
    std::lock_guard lock(mutex_);
    history_.clear();
    script_.clear();
}

namespace {

std::mutex g_currentMutex;

std::shared_ptr<Prompt>& CurrentSlot()
{
    static std::shared_ptr<Prompt> current = std::make_shared<ScriptedPrompt>();
    return current;
}

}  // namespace

Prompt& CurrentPrompt()
{
    return *CurrentPromptPtr();
}

std::shared_ptr<Prompt> CurrentPromptPtr()
{
    std::lock_guard lock(g_currentMutex);
    return CurrentSlot();
}

void SetCurrentPrompt(std::shared_ptr<Prompt> prompt)
{
    if (!prompt) prompt = std::make_shared<ScriptedPrompt>();
    std::shared_ptr<Prompt> old;
    {
        std::lock_guard lock(g_currentMutex);
        old = std::move(CurrentSlot());
        CurrentSlot() = std::move(prompt);
    }
}

ScopedPrompt::ScopedPrompt() : ScopedPrompt(std::make_shared<ScriptedPrompt>()) {}

ScopedPrompt::ScopedPrompt(std::shared_ptr<Prompt> prompt)
    : current_(prompt ? std::move(prompt) : std::make_shared<ScriptedPrompt>()),
      previous_(CurrentPromptPtr())
{
    SetCurrentPrompt(current_);
}

ScopedPrompt::~ScopedPrompt()
{
    SetCurrentPrompt(previous_);
}

ScriptedPrompt* ScopedPrompt::Scripted() const
{
    return dynamic_cast<ScriptedPrompt*>(current_.get());
}

}  // namespace platform
