/*
 * Puts messages and questions to whichever prompt is installed, and supplies the scripted one that
 * answers from a queue. The Prompt overloads taking a string id or no default fill in what is
 * missing and end in the virtual text versions. ScriptedPrompt takes an answer, records the box
 * and returns, all under one lock. The current prompt lives in a mutex-guarded slot, which
 * ScopedPrompt changes on construction and puts back on destruction.
 */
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
    // Reached only by a value outside the enumeration, which has no valid answers.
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
    std::lock_guard lock(m_mutex);
    m_history.push_back({Kind::Message, text, QuestionButtons::YesNo, Answer::Ok});
}

Answer ScriptedPrompt::Question(const std::string& text, QuestionButtons buttons, Answer def)
{
    std::lock_guard lock(m_mutex);
    // The fallback is settled before the queue is looked at, so an unusable scripted answer still
    // leaves a valid one. For OkCancel with def Yes and a queued No, the fallback is Ok, the No is
    // consumed, and Ok is returned and recorded.
    Answer answer = IsAnswerOf(buttons, def) ? def : DefaultAnswerFor(buttons);
    if (!m_script.empty()) {
        Answer scripted = m_script.front();
        m_script.pop_front();
        if (IsAnswerOf(buttons, scripted)) answer = scripted;
    }
    m_history.push_back({Kind::Question, text, buttons, answer});
    return answer;
}

void ScriptedPrompt::Script(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(answer);
}

void ScriptedPrompt::Script(std::initializer_list<Answer> answers)
{
    std::lock_guard lock(m_mutex);
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

size_t ScriptedPrompt::PendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_script.size();
}

std::vector<ScriptedPrompt::Shown> ScriptedPrompt::History() const
{
    std::lock_guard lock(m_mutex);
    return m_history;
}

std::vector<std::string> ScriptedPrompt::Texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_history.size());
    for (const auto& shown : m_history) out.push_back(shown.text);
    return out;
}

size_t ScriptedPrompt::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_history.size();
}

size_t ScriptedPrompt::MessageCount() const
{
    std::lock_guard lock(m_mutex);
    size_t n = 0;
    for (const auto& shown : m_history) n += shown.kind == Kind::Message;
    return n;
}

size_t ScriptedPrompt::QuestionCount() const
{
    std::lock_guard lock(m_mutex);
    size_t n = 0;
    for (const auto& shown : m_history) n += shown.kind == Kind::Question;
    return n;
}

std::string ScriptedPrompt::LastText() const
{
    std::lock_guard lock(m_mutex);
    return m_history.empty() ? std::string() : m_history.back().text;
}

// The match is case-sensitive and within a single text; an empty fragment matches as soon as
// anything was shown.
bool ScriptedPrompt::Saw(const std::string& fragment) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& shown : m_history)
        if (shown.text.find(fragment) != std::string::npos) return true;
    return false;
}

void ScriptedPrompt::Clear()
{
    std::lock_guard lock(m_mutex);
    m_history.clear();
    m_script.clear();
}

namespace {

std::mutex g_currentMutex;

std::shared_ptr<Prompt>& CurrentSlot()
{
    // Never destroyed: a document closed at the program's end (after the
    // statics made since it) still reaches it.
    static auto* current = new std::shared_ptr<Prompt>(std::make_shared<ScriptedPrompt>());
    return *current;
}

}  // namespace

Prompt& CurrentPrompt()
{
    // The temporary pointer ends with this statement, so the reference lasts only while the slot
    // or another owner keeps the prompt. Hold CurrentPromptPtr() instead where another thread may
    // replace it.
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
    // Outlives the lock below, so a replaced prompt's destructor runs with the mutex free and may
    // itself ask for the current prompt.
    std::shared_ptr<Prompt> old;
    {
        std::lock_guard lock(g_currentMutex);
        old = std::move(CurrentSlot());
        CurrentSlot() = std::move(prompt);
    }
}

ScopedPrompt::ScopedPrompt() : ScopedPrompt(std::make_shared<ScriptedPrompt>()) {}

ScopedPrompt::ScopedPrompt(std::shared_ptr<Prompt> prompt)
    : m_current(prompt ? std::move(prompt) : std::make_shared<ScriptedPrompt>()),
      m_previous(CurrentPromptPtr())
{
    // The previous prompt was already fetched in the initialiser list; fetching it after this call
    // would save the new one instead.
    SetCurrentPrompt(m_current);
}

ScopedPrompt::~ScopedPrompt()
{
    // Puts back the saved prompt whatever is installed by now, so nested scopes must end in
    // reverse order of their creation.
    SetCurrentPrompt(m_previous);
}

ScriptedPrompt* ScopedPrompt::Scripted() const
{
    // The result is null for another kind of prompt, and operator-> passes that null on, so use
    // the arrow only when a ScriptedPrompt was installed.
    return dynamic_cast<ScriptedPrompt*>(m_current.get());
}

}  // namespace platform
