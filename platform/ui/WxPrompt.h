// Message boxes shown as wx dialogs.
#pragma once

#include <functional>

#include "platform/Prompt.h"

class wxWindow;

namespace platform {

class WxPrompt : public Prompt {
public:
    // `parent` gives the window the boxes are centred on; by default the
    // application's top window.
    explicit WxPrompt(std::function<wxWindow*()> parent = {});

    using Prompt::Message;
    using Prompt::Question;

    // Called from another thread, the box is shown on the UI thread and the
    // caller waits for the answer.
    void Message(const std::string& text) override;
    Answer Question(const std::string& text, QuestionButtons buttons, Answer def) override;

private:
    Answer Show(const std::string& text, bool question, QuestionButtons buttons, Answer def);
    Answer ShowOnThisThread(const std::string& text, bool question, QuestionButtons buttons,
                            Answer def);

    std::function<wxWindow*()> m_parent;
};

// Installs a WxPrompt as CurrentPrompt().
void UseWxPrompt();

}  // namespace platform
