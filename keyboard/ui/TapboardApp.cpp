// Tapboard: the on-screen keyboard that brantlow starts on tablets.
#include "keyboard/ui/TapboardFrame.h"
#include "keyboard/ui/XKeySender.h"
#include "platform/KeepClear.h"
#include "platform/Messenger.h"
#include "platform/Shell.h"
#include "platform/ui/WxSettings.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdio>
#include <memory>

namespace {

std::string g_startError;
// What the main program asked the keyboard to leave clear when it started it.
std::string g_keepClear;

class CTapboardApp : public wxApp {
public:
    explicit CTapboardApp(std::unique_ptr<tapboard::CXKeySender> sender)
        : m_sender(std::move(sender))
    {
    }

    bool OnInit() override
    {
        SetVendorName("Quillmar");
        SetAppName("Tapboard");
        if (!g_startError.empty()) {
            wxMessageBox(wxString::FromUTF8(g_startError), "Tapboard", wxOK | wxICON_ERROR);
            return false;
        }
        // Without a usable socket folder the keyboard still types; the main
        // program then finds it by its process name.
        m_messenger.Listen(platform::kTapboardPeer, [this](const platform::MessengerMessage& m) {
            if (m.code != platform::kKeepClearMessage || !m_frame) return false;
            m_frame->KeepClearOf(
                platform::ParseKeepClearText(std::string(m.data.begin(), m.data.end())));
            return true;
        });
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_messenger.ProcessPending(0); });
        m_timer.Start(50);

        m_settings =
            std::make_unique<platform::WxSettings>(platform::UserConfigFolder() + "tapboard.ini");
        auto* frame = new tapboard::CTapboardDlg(*m_settings, *m_sender);
        m_frame = frame;
        // A tablet's keyboard stands at the bottom of the screen, clear of
        // the window it was started for.
        frame->KeepClearOf(platform::ParseKeepClearText(g_keepClear), true);
        SetTopWindow(frame);
        frame->Show(true);
        return true;
    }

    int OnExit() override
    {
        m_timer.Stop();
        m_messenger.Close();
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<tapboard::CXKeySender> m_sender;
    std::unique_ptr<platform::WxSettings> m_settings;
    platform::Messenger m_messenger;
    wxTimer m_timer;
    wxWeakRef<tapboard::CTapboardDlg> m_frame;
};

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string flag = platform::kKeepClearArgument;
        if (argument.rfind(flag, 0) == 0) g_keepClear = argument.substr(flag.size());
    }
    auto sender = std::make_unique<tapboard::CXKeySender>();
    std::string error;
    const auto opened = sender->Open(&error);
    if (opened != tapboard::CXKeySender::OpenResult::Ready) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // Without a display there is nobody to show a window to.
        if (opened == tapboard::CXKeySender::OpenResult::NoDisplay) return 1;
        g_startError = error;
    }
    // The main program looks for the keyboard under its messenger name; a
    // second keyboard is not started beside one that runs.
    if (platform::PeerAnswers(platform::kTapboardPeer)) return 0;
    wxApp::SetInstance(new CTapboardApp(std::move(sender)));
    const int result = wxEntry(argc, argv);
    return g_startError.empty() ? result : 1;
}
