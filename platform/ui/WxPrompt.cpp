/*
 * Shows messages and questions as modal wx dialogs and turns the button pressed into an Answer.
 * Message and Question both go through Show, which settles the thread: without a wx application it
 * answers at once, on the main thread it opens the dialog directly, and elsewhere it queues the
 * dialog there and blocks. ShowOnThisThread must therefore run on the main thread only.
 */
#include "platform/ui/WxPrompt.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <future>

namespace platform {

namespace {

// Boxes show line breaks; the "\r" of "\r\n" would show as a stray mark.
wxString BoxText(const std::string& utf8)
{
    // Only a "\r" directly before "\n" is dropped: "a\r\nb" becomes "a\nb", while a lone "\r"
    // stays.
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) text += utf8[i];
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

WxPrompt::WxPrompt(std::function<wxWindow*()> parent) : m_parent(std::move(parent)) {}

void WxPrompt::Message(const std::string& text)
{
    Show(text, false, QuestionButtons::YesNo, Answer::Ok);
}

Answer WxPrompt::Question(const std::string& text, QuestionButtons buttons, Answer def)
{
    // A default that does not belong to these buttons is replaced here, so the style chosen later
    // names a button the box has.
    return Show(text, true, buttons, IsAnswerOf(buttons, def) ? def : DefaultAnswerFor(buttons));
}

Answer WxPrompt::Show(const std::string& text, bool question, QuestionButtons buttons, Answer def)
{
    if (!wxTheApp) return question ? def : Answer::Ok;
    if (wxIsMainThread()) return ShowOnThisThread(text, question, buttons, def);

    // Shared because CallAfter needs a copyable functor and std::promise can only be moved.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    wxTheApp->CallAfter([this, promise, text, question, buttons, def] {
        promise->set_value(ShowOnThisThread(text, question, buttons, def));
    });
    // Blocks until the main thread's event loop has run the box, so the caller must not hold a
    // lock that thread may wait for.
    return answer.get();
}

Answer WxPrompt::ShowOnThisThread(const std::string& text, bool question, QuestionButtons buttons,
                                  Answer def)
{
    wxWindow* parent = m_parent ? m_parent() : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    long style = wxCENTRE;
    // A plain message has just an OK button; buttons and def are ignored for it.
    if (!question) {
        style |= wxOK | wxICON_INFORMATION;
    } else {
        switch (buttons) {
        case QuestionButtons::YesNo:
            style |= wxYES_NO;
            break;
        case QuestionButtons::YesNoCancel:
            style |= wxYES_NO | wxCANCEL;
            break;
        case QuestionButtons::OkCancel:
            style |= wxOK | wxCANCEL;
            break;
        }
        switch (def) {
        case Answer::No:
            style |= wxNO_DEFAULT;
            break;
        case Answer::Cancel:
            style |= wxCANCEL_DEFAULT;
            break;
        case Answer::Ok:
            style |= wxOK_DEFAULT;
            break;
        case Answer::Yes:
            style |= wxYES_DEFAULT;
            break;
        }
        style |= wxICON_QUESTION;
    }

    wxMessageDialog dialog(parent, BoxText(text), "brantlow", style);
    int result = dialog.ShowModal();
    if (!question) return Answer::Ok;
    switch (result) {
    case wxID_YES:
        return Answer::Yes;
    case wxID_NO:
        return Answer::No;
    case wxID_OK:
        return Answer::Ok;
    default:
        // Closing a box without a Cancel button counts as its last button.
        if (buttons == QuestionButtons::YesNo) return Answer::No;
        return Answer::Cancel;
    }
}

void UseWxPrompt()
{
    SetCurrentPrompt(std::make_shared<WxPrompt>());
}

}  // namespace platform
