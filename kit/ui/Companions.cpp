/*
 * Raises the on-screen keyboard, types its keys into the X server, and passes jobs to and from
 * QRV. A keyboard that already runs is messaged to keep areas clear; otherwise one is started with
 * the same areas as an argument. Ribbon commands become virtual keys, then X key symbols, then
 * faked key events. OpenInQrv sends a job out by message or by starting the program, while
 * CQrvReceiver polls the messenger from a timer and queues the paths it accepts.
 */
#include "kit/ui/Companions.h"

#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "resources/StringTable.h"
#include "kit/QrvLink.h"
#include "kit/ui/FrameServices.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

// X headers last: their macros clash with wx names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace kit {

namespace {

std::atomic<int> g_keyboardOption{0};
// Guards g_keyboardProgram, whose empty value means the default program beside this one. The
// option needs no lock because it is atomic.
std::mutex g_programMutex;
std::string g_keyboardProgram;

constexpr int kTextAccessDenied = 2342;
constexpr int kTextNotAccepted = 2343;
constexpr int kTextNotRunning = 2344;

// A process of this user whose name is Tapboard.
// A keyboard counts only when it types on the X display this program shows on.
bool OnOurDisplay(const std::string& processFolder)
{
    const char* ours = std::getenv("DISPLAY");
    // Without a display name of our own there is nothing to compare, so any keyboard process of
    // the user counts.
    if (!ours || !*ours) return true;
    std::ifstream environ(processFolder + "/environ", std::ios::binary);
    std::string entry;
    // Entries in environ end in a zero byte, not a newline. An unreadable file yields no entry and
    // so ends in false.
    while (std::getline(environ, entry, '\0')) {
        if (entry.rfind("DISPLAY=", 0) == 0) return entry.compare(8, std::string::npos, ours) == 0;
    }
    return false;
}

bool KeyboardProcessExists()
{
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    const uid_t uid = getuid();
    while (dirent* entry = readdir(proc)) {
        const char* name = entry->d_name;
        // Process folders are named by their number, which has no leading zero; everything else in
        // /proc is passed over.
        if (*name < '1' || *name > '9') continue;
        const std::string folder = std::string("/proc/") + name;
        struct stat st {};
        // A process can end between readdir and stat, so a failed stat only skips that entry.
        if (stat(folder.c_str(), &st) != 0 || st.st_uid != uid) continue;
        std::ifstream comm(folder + "/comm");
        std::string command;
        // The cheap name test comes first, so the environment is read only for processes named
        // Tapboard.
        if (std::getline(comm, command) && command == "Tapboard" && OnOurDisplay(folder)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

Display* KeyDisplay()
{
    // The connection is opened at the first call and shared by all later ones, apart from the one
    // wx uses.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

KeySym KeySymOf(int vk)
{
    switch (vk) {
    case 0x1B:
        return XK_Escape;
    case 0x0D:
        return XK_Return;
    case 0x08:
        return XK_BackSpace;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6D:
        return XK_KP_Subtract;
    default:
        // Digits run in step in both codes: 0x35 gives XK_0 + 5, which is XK_5. Every value
        // KeyForCommand returns, except 0, has a symbol here.
        if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
        return NoSymbol;
    }
}

}  // namespace

// ---- keyboard ----------------------------------------------------------------------

void SetKeyboardOption(int option)
{
    g_keyboardOption = option;
}

int KeyboardOption()
{
    return g_keyboardOption;
}

int ToggleKeyboardOption()
{
    // Any value other than 0 toggles to 0, so the result is always 0 or 1.
    const int option = g_keyboardOption == 0 ? 1 : 0;
    g_keyboardOption = option;
    platform::CurrentSettings().SetInt("Options", "Keyboard", option);
    return option;
}

std::string KeyboardProgram()
{
    std::lock_guard<std::mutex> lock(g_programMutex);
    if (!g_keyboardProgram.empty()) return g_keyboardProgram;
    return platform::ProgramFolder() + "Tapboard";
}

void SetKeyboardProgramForTesting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_programMutex);
    g_keyboardProgram = path;
}

bool IsKeyboardRunning()
{
    // The process scan runs only when nobody answers on the messenger; it finds a keyboard that
    // runs without answering there.
    return platform::PeerAnswers(kit::kTapboardName) || KeyboardProcessExists();
}

namespace {

// The dialog shown last, when one is up: the one that asks for the keyboard
// from its opening.
const wxWindow* OpeningDialog()
{
    const wxWindow* last = nullptr;
    for (const wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<const wxDialog*>(w) && w->IsShown()) last = w;
    return last;
}

}  // namespace

// The order of the result matters: the typing window's rectangle comes first, then the strip of
// the main frame. Empty rectangles are dropped, so the list may be empty.
std::vector<platform::ScreenRect> KeyboardKeepClear(const wxWindow* window)
{
    std::vector<platform::ScreenRect> rects;
    auto add = [&rects](const wxRect& r) {
        if (!r.IsEmpty()) rects.push_back({r.x, r.y, r.width, r.height});
    };
    if (window) {
        const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
        if (!top) top = window;
        wxRect place = top->GetScreenRect();
        // A dialog still being opened has no place of its own yet.
        const auto* dialog = dynamic_cast<const wxDialog*>(top);
        if (!top->IsShown() || (dialog && !dialog->IsModal())) {
            // Shown modally it comes up centred on its parent (or the screen).
            const wxWindow* parent =
                top->GetParent() ? wxGetTopLevelParent(top->GetParent()) : nullptr;
            wxRect over = parent && parent->IsShown() ? parent->GetScreenRect() : wxRect();
            if (over.IsEmpty()) {
                const int display = wxDisplay::GetFromWindow(top);
                over = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
            }
            // Half the difference in size centres the window: a 400 by 200 dialog over an 800 by
            // 600 parent at (100, 100) lands at (300, 300).
            place.SetPosition(over.GetPosition() + (over.GetSize() - place.GetSize()) / 2);
        }
        add(place);
    }
    // The main frame's menu bar and ribbon: all above its job windows.
    if (IFrameServices* frame = GetFrameServices()) {
        const wxWindow* main = frame->GetFrameWindow();
        const wxWindow* jobs = frame->GetJobNotebookWindow();
        if (main && jobs && main->IsShown()) {
            const wxRect outer = main->GetScreenRect();
            // The strip runs from the frame's top edge to the notebook's: with the frame at y 50
            // and the notebook at y 210 it is 160 high. A notebook at or above the frame's top
            // gives no height, and add drops it.
            const int bottom = jobs->GetScreenRect().y;
            add(wxRect(outer.x, outer.y, outer.width, bottom - outer.y));
        }
    }
    return rects;
}

void KeepKeyboardClearOf(const wxWindow* window)
{
    if (!window || !wxTheApp || !platform::PeerAnswers(kit::kTapboardName)) return;
    // Once the window stands where it is shown, the keyboard leaves it clear.
    wxWeakRef<wxWindow> shown(const_cast<wxWindow*>(window));
    // The call waits for the event loop, and the window may be destroyed before then. The weak
    // reference turns null in that case, where a plain pointer would dangle.
    wxTheApp->CallAfter([shown] {
        if (!shown) return;
        const std::string text = platform::KeepClearText(KeyboardKeepClear(shown.get()));
        platform::SendMessage(kit::kTapboardName, platform::kKeepClearMessage, text.data(),
                              text.size(), 1000);
    });
}

bool ShowKeyboard(const wxWindow* window)
{
    if (g_keyboardOption != 1) return false;
    // Asked for by a dialog as it opens: that dialog takes the typing.
    if (!window) window = OpeningDialog();
    if (IsKeyboardRunning()) {
        // This only messages a keyboard that answers; one known from the process scan alone is
        // left where it is. The result is false because nothing was started.
        KeepKeyboardClearOf(window);
        return false;
    }
    // Not being able to start the keyboard is not reported.
    const platform::StartResult started = platform::StartProgram(
        KeyboardProgram(),
        {platform::kKeepClearArgument + platform::KeepClearText(KeyboardKeepClear(window))});
    // A keyboard just started gets its areas on the command line, since it cannot yet be listening
    // for a message.
    if (!started) return false;
    platform::DetachProgram(started.pid);
    return true;
}

void HideKeyboard() {}

int KeyForCommand(int command)
{
    switch (command) {
    case 36000:
        return 0x1B;
    case 36001:
        return 0x0D;
    case 36015:
        return 0x08;
    case 36002:
        return 0x6E;
    case 36003:
        return 0x6D;
    default:
        // The ten digit commands follow each other: 36007 gives 0x30 + 2, the key 2.
        if (command >= 36005 && command <= 36014) return 0x30 + (command - 36005);
        return 0;
    }
}

// The key goes through the X server's XTest extension as if typed, so the server picks the focused
// window. False means that nothing was sent: no connection, no symbol for the key, no extension,
// or no such key on the keyboard map.
bool SendKey(int virtualKey)
{
    Display* display = KeyDisplay();
    const KeySym sym = KeySymOf(virtualKey);
    if (!display || sym == NoSymbol) return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) return false;
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    // Xlib buffers requests, and this connection has no event loop here to push them out, so
    // without the flush the key could wait.
    XFlush(display);
    return true;
}

bool OnKeyCommand(int command)
{
    const int vk = KeyForCommand(command);
    return vk != 0 && SendKey(vk);
}

// ---- QRV --------------------------------------------------------------------------------

HandOffResult OpenInQrv(const std::string& jobPath, const std::function<bool()>& saveAndClose,
                        const std::string& programFilesFolder)
{
    if (jobPath.empty()) return HandOffResult::NoJob;
    platform::Prompt& prompt = platform::CurrentPrompt();
    std::vector<std::uint8_t> block;
    // The block is built even when QRV will be started rather than messaged, so the length limit
    // holds for both ways.
    if (!kit::BuildHandOffBlock(jobPath, block)) {
        prompt.Message("The job's path is too long to hand to QRV:\n" + jobPath);
        return HandOffResult::PathTooLong;
    }
    // Everything is checked before the job is closed, so that a hand-off
    // that cannot happen leaves the job open here.
    if (platform::PeerAnswers(kit::kQrvName)) {
        // An empty callback counts as consent. Once it has returned true the job is closed, so it
        // runs as late as possible, just before the send.
        if (saveAndClose && !saveAndClose()) return HandOffResult::NotClosed;
        switch (
            platform::SendMessage(kit::kQrvName, kit::kOpenJobCode, block.data(), block.size())) {
        case platform::SendResult::Delivered:
            return HandOffResult::Sent;
        case platform::SendResult::Denied:
            prompt.Message(kTextAccessDenied);
            return HandOffResult::Denied;
        default:
            prompt.Message(kTextNotAccepted);
            return HandOffResult::Refused;
        }
    }
    // Shown before the search for an installed program, so the user sees it whether QRV is then
    // started or not found.
    prompt.Message(kTextNotRunning);
    const std::string qrv = kit::FindInstalledQrv(
        programFilesFolder.empty() ? kit::DefaultProgramFilesFolder() : programFilesFolder);
    if (qrv.empty()) {
        prompt.Message("QRV doesn't seem to be installed");
        return HandOffResult::NotInstalled;
    }
    if (saveAndClose && !saveAndClose()) return HandOffResult::NotClosed;
    // The path is one argument of its own; no shell sees it.
    const platform::StartResult started = platform::StartProgram(qrv, {jobPath});
    if (!started) {
        prompt.Message("QRV could not be started: " + started.message);
        return HandOffResult::StartFailed;
    }
    platform::DetachProgram(started.pid);
    return HandOffResult::Started;
}

CQrvReceiver::CQrvReceiver()
{
    // Timer events come to this handler, where the constructor binds them once; Start and Stop can
    // then be repeated without binding again.
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(0); });
}

CQrvReceiver::~CQrvReceiver()
{
    // The timer and the messenger's callback both use this object, so both are ended before its
    // members go.
    Stop();
}

bool CQrvReceiver::Start(OpenJob openJob, std::string* error)
{
    // The callback is stored before listening begins, so the first message already finds it. If
    // Listen fails, the timer stays off and false is returned.
    m_openJob = std::move(openJob);
    if (!m_messenger.Listen(
            kit::kBrantlowName,
            [this](const platform::MessengerMessage& m) { return OnMessage(m); }, error))
        return false;
    m_timer.Start(100);
    return true;
}

void CQrvReceiver::Stop()
{
    m_timer.Stop();
    m_messenger.Close();
}

int CQrvReceiver::Poll(int timeoutMs)
{
    return m_messenger.ProcessPending(timeoutMs);
}

bool CQrvReceiver::OnMessage(const platform::MessengerMessage& message)
{
    // Other codes are not ours to act on.
    if (message.code != kit::kOpenJobCode || message.uid != getuid()) {
        ++m_ignored;
        return false;
    }
    const std::string path = kit::PathFromMessage(message.data.data(), message.data.size());
    if (!kit::IsJobFile(path)) {
        ++m_ignored;
        return false;
    }
    // The sender is answered first; the job opens right after.
    CallAfter([this, path] {
        // The path was captured by value because the message may be gone by now. The callback is
        // tested here, at the time of the call, as Start accepts an empty one.
        if (m_openJob) m_openJob(path);
    });
    return true;
}

}  // namespace kit
