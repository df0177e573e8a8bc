// Message boxes as seen by engine code.
//
// Engine code tells the user things and asks yes/no questions through
// CurrentPrompt(); the program installs a prompt that shows dialogs
// (platform/ui/WxPrompt), tests install a ScriptedPrompt.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class Answer { Ok, Yes, No, Cancel };

enum class QuestionButtons { YesNo, YesNoCancel, OkCancel };

// The answer a question's buttons give when the user just presses Enter:
// the first button (Yes, or OK).
Answer DefaultAnswerFor(QuestionButtons buttons);

// Whether `answer` is one of the buttons of `buttons`.
bool IsAnswerOf(QuestionButtons buttons, Answer answer);

class Prompt {
public:
    virtual ~Prompt() = default;

    // An information box with an OK button.
    virtual void Message(const std::string& text) = 0;

    // A question; returns the button pressed. `def` is the default button;
    // when it is not one of `buttons`, the first button is the default.
    virtual Answer Question(const std::string& text, QuestionButtons buttons, Answer def) = 0;
    Answer Question(const std::string& text, QuestionButtons buttons = QuestionButtons::YesNo);

    // The same with texts from the string table (resources/StringTable).
    void Message(int id);
    Answer Question(int id, QuestionButtons buttons, Answer def);
    Answer Question(int id, QuestionButtons buttons = QuestionButtons::YesNo);
};

// A prompt for tests and headless runs: answers come from a queue, every
// box shown is recorded. With the queue empty a question gets its default
// button. Thread-safe.
class ScriptedPrompt : public Prompt {
public:
    enum class Kind { Message, Question };

    struct Shown {
        Kind kind;
        std::string text;
        QuestionButtons buttons;  // YesNo for messages
        Answer answer;            // what was returned (Ok for messages)
    };

    using Prompt::Message;
    using Prompt::Question;

    void Message(const std::string& text) override;
    Answer Question(const std::string& text, QuestionButtons buttons, Answer def) override;

    // Queues answers for the next questions, in order. A queued answer that
    // is not one of the question's buttons is consumed and the default given.
    void Script(Answer answer);
    void Script(std::initializer_list<Answer> answers);
    size_t PendingAnswers() const;

    std::vector<Shown> History() const;
    std::vector<std::string> Texts() const;  // every text shown, in order
    size_t Count() const;
    size_t MessageCount() const;
    size_t QuestionCount() const;
    // The text of the last box shown; empty when none was.
    std::string LastText() const;
    // Whether any shown text contains `fragment`.
    bool Saw(const std::string& fragment) const;
    void Clear();  // forgets history and queued answers

private:
    mutable std::mutex m_mutex;
    std::deque<Answer> m_script;
    std::vector<Shown> m_history;
};

// The process-wide prompt. Never null: a ScriptedPrompt until the program
// installs its own. Passing nullptr restores a fresh ScriptedPrompt.
Prompt& CurrentPrompt();
std::shared_ptr<Prompt> CurrentPromptPtr();
void SetCurrentPrompt(std::shared_ptr<Prompt> prompt);

// Installs a prompt for the lifetime of the object and restores the previous
// one afterwards. The default constructor installs a fresh ScriptedPrompt.
class ScopedPrompt {
public:
    ScopedPrompt();
    explicit ScopedPrompt(std::shared_ptr<Prompt> prompt);
    ~ScopedPrompt();
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

    Prompt& Get() const { return *m_current; }
    // The installed prompt as a ScriptedPrompt; nullptr when it is not one.
    ScriptedPrompt* Scripted() const;
    ScriptedPrompt* operator->() const { return Scripted(); }

private:
    std::shared_ptr<Prompt> m_current;
    std::shared_ptr<Prompt> m_previous;
};

}  // namespace platform
