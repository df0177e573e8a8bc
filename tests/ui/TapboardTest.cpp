// Tapboard beside brantlow: the real keyboard program runs as a child process
// on the test's X server (with a window manager when openbox is there), types
// into a text box of a brantlow dialog through XTEST, and stays where it is
// while the main program raises and lowers it.
#include "tests/ui/ShellTestSupport.h"

#include "keyboard/TapboardLayout.h"
#include "keyboard/TapboardState.h"
#include "keyboard/ui/TapboardDialogs.h"
#include "platform/Messenger.h"
#include "platform/ui/WxSettings.h"
#include "kit/QrvLink.h"
#include "kit/ui/Companions.h"
#include "kit/ui/SharedDialogs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using kit::IDOK_RESULT;

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Runs a program with the given environment changes (an empty value removes
// the variable); its output goes to `output`.
pid_t Spawn(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& changes,
            const std::string& output)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const auto& [name, value] : changes)
            changed = changed || entry.rfind(name + "=", 0) == 0;
        if (!changed) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits (pumping our own events) until `done` holds; false on time-out.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        uitest::Pump(20ms);
    }
    return true;
}

// The exit status of a child that ends within the limit, -1 otherwise.
int WaitExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

void EndChild(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 3000ms) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test's own connection to the X server: finds windows, reads their
// place and properties, and moves and clicks the pointer.
class XSide {
public:
    XSide() : m_d(XOpenDisplay(nullptr)) {}
    ~XSide()
    {
        if (m_d) XCloseDisplay(m_d);
    }
    Display* display() const { return m_d; }
    Window root() const { return DefaultRootWindow(m_d); }

    // The viewable window of process `pid` titled `title`, 0 when there is none.
    Window Find(pid_t pid, const std::string& title) const { return Find(root(), pid, title); }
    // The same for a window of any process.
    Window FindTitled(const std::string& title) const { return Find(root(), -1, title); }

    long Cardinal(Window w, const char* property) const
    {
        const auto values = Longs(w, property, XA_CARDINAL);
        return values.empty() ? -1 : values[0];
    }
    std::vector<long> Longs(Window w, const char* property, Atom type) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(m_d, w, XInternAtom(m_d, property, False), 0, 64, False, type,
                               &actual, &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }
    bool HasState(Window w, const char* state) const
    {
        const Atom wanted = XInternAtom(m_d, state, False);
        for (long atom : Longs(w, "_NET_WM_STATE", XA_ATOM)) {
            if (static_cast<Atom>(atom) == wanted) return true;
        }
        return false;
    }
    // Whether the window asks never to be given the keyboard focus.
    bool RefusesFocus(Window w) const
    {
        XWMHints* hints = XGetWMHints(m_d, w);
        const bool refuses = hints && (hints->flags & InputHint) && !hints->input;
        if (hints) XFree(hints);
        return refuses;
    }
    // A window manager runs when the check window named on the root exists
    // and names itself (one that ended can leave the root's property behind).
    bool WindowManagerRuns() const
    {
        const auto check = Longs(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (check.empty()) return false;
        XSync(m_d, False);
        const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const auto self =
            Longs(static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        XSync(m_d, False);
        XSetErrorHandler(previous);
        return !self.empty() && self[0] == check[0];
    }

    wxRect Place(Window w) const
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_d, w, &attributes)) return wxRect();
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_d, w, root(), 0, 0, &x, &y, &child);
        return wxRect(x, y, attributes.width, attributes.height);
    }
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_d, -1, x, y, CurrentTime);
        XSync(m_d, False);
        std::this_thread::sleep_for(30ms);
        XTestFakeButtonEvent(m_d, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_d, 1, False, CurrentTime);
        XSync(m_d, False);
    }
    void Close(Window w)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(m_d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_d, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_d, w, False, NoEventMask, &event);
        XSync(m_d, False);
    }

private:
    Window Find(Window under, pid_t pid, const std::string& title) const
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_d, under, &rootReturn, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            const Window w = children[i];
            char* name = nullptr;
            if (XFetchName(m_d, w, &name) && name) {
                XWindowAttributes attributes{};
                if (title == name && (pid < 0 || Cardinal(w, "_NET_WM_PID") == pid) &&
                    XGetWindowAttributes(m_d, w, &attributes) && attributes.map_state == IsViewable)
                    found = w;
                XFree(name);
            }
            if (!found) found = Find(w, pid, title);
        }
        if (children) XFree(children);
        return found;
    }

    Display* m_d;
};

// A picture of the whole X screen as the server has it now (ImageMagick's
// import reads it from the server; the toolkit's screen copy can lag behind
// another program's window).
void ScreenPicture(const std::string& name, const std::string& log)
{
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const pid_t pid = Spawn(
        {"import", "-window", "root", std::string(BRANTLOW_SCREENSHOT_DIR) + "/" + name + ".png"},
        {}, log);
    if (pid <= 0 || WaitExit(pid, 10000ms) != 0) uitest::SaveScreenshot(name);
}

class TapboardTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(m_x.display());
        ASSERT_EQ(mkdir((dir + "config").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir + "runtime").c_str(), 0700), 0);
        // The keyboard's socket lives in its runtime folder; the main program looks there.
        platform::SetMessengerFolderForTesting(dir + "runtime/quillmar");
        if (!m_x.WindowManagerRuns()) {
            m_wm = Spawn({"openbox"}, {}, dir + "openbox.log");
            if (m_wm > 0 && !WaitFor([&] { return m_x.WindowManagerRuns(); }, 5000ms))
                EndChild(m_wm);
        }
        m_frame = Start();
        ASSERT_TRUE(m_frame);
        kit::SetKeyboardOption(1);
    }
    void TearDown() override
    {
        kit::SetKeyboardOption(0);
        EndChild(m_tapboard);
        ShellTest::TearDown();
        EndChild(m_wm);
        platform::SetMessengerFolderForTesting("");
    }

    std::vector<std::pair<std::string, std::string>> ChildEnvironment() const
    {
        return {{"XDG_CONFIG_HOME", dir + "config"}, {"XDG_RUNTIME_DIR", dir + "runtime"}};
    }
    std::string SettingsFile() const { return dir + "config/brantlow/tapboard.ini"; }

    // Starts the keyboard and waits for its window.
    Window StartTapboard()
    {
        m_tapboard = Spawn({BRANTLOW_TAPBOARD}, ChildEnvironment(), dir + "tapboard.log");
        Window w = 0;
        WaitFor([&] { return (w = m_x.Find(m_tapboard, "Tapboard")) != 0; });
        // Until it listens, the main program would not know it runs.
        WaitFor([] { return kit::IsKeyboardRunning(); });
        uitest::Pump(300ms);
        return w;
    }

    // Clicks the key with this label on the keyboard window.
    void ClickKey(Window w, tapboard::Layout layout, const std::string& label)
    {
        const wxRect place = m_x.Place(w);
        const tapboard::Picture picture = tapboard::Paint(layout, place.width, place.height, false);
        for (const tapboard::KeyFace& key : picture.keys) {
            if (key.label == label || (label == "options" && key.options)) {
                m_x.Click(place.x + (key.left + key.right) / 2,
                          place.y + (key.top + key.bottom) / 2);
                uitest::Pump(80ms);
                return;
            }
        }
        ADD_FAILURE() << "no key " << label;
    }

    // Runs `body` while a brantlow dialog with its text box focused is open
    // modally, as the dialogs that raise the keyboard are. Returns the
    // dialog's result and its answer.
    std::pair<int, std::string> InQuestionDialog(const std::function<void(wxTextCtrl*)>& body)
    {
        CAskQuestion dialog(m_frame);
        dialog.m_strQuestion = "Name of the new field";
        std::function<void()> run = [&] {
            auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1290));
            EXPECT_TRUE(text);
            EXPECT_TRUE(WaitFor([&] { return text && text->HasFocus(); }))
                << "the dialog's text box has no focus";
            if (text) body(text);
            // Enter on the keyboard may have closed it already.
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        };
        m_frame->CallAfter(run);
        const int result = dialog.DoModal();
        return {result, dialog.m_strAnswer};
    }

    // While it lives, a keyboard the main program starts is the one built
    // here and inherits the test's folders; at its end that keyboard (not our
    // child) is ended by its own process id.
    class StartedByTheMainProgram {
    public:
        explicit StartedByTheMainProgram(TapboardTest& test) : m_test(test)
        {
            kit::SetKeyboardProgramForTesting(BRANTLOW_TAPBOARD);
            for (const char* name : kNames) {
                const char* value = std::getenv(name);
                m_before.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            }
            setenv("XDG_CONFIG_HOME", (test.dir + "config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (test.dir + "runtime").c_str(), 1);
        }
        ~StartedByTheMainProgram()
        {
            kit::SetKeyboardProgramForTesting("");
            for (std::size_t i = 0; i < m_before.size(); ++i) {
                if (m_before[i])
                    setenv(kNames[i], m_before[i]->c_str(), 1);
                else
                    unsetenv(kNames[i]);
            }
            if (m_test.m_tapboard > 0) {
                kill(m_test.m_tapboard, SIGTERM);
                WaitFor([&] { return m_test.m_x.FindTitled("Tapboard") == 0; });
                m_test.m_tapboard = -1;
            }
        }

    private:
        static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
        TapboardTest& m_test;
        std::vector<std::optional<std::string>> m_before;
    };

    // The keyboard the main program started, once it listens (its process
    // is ended with the test's).
    Window KeyboardTheProgramStarted()
    {
        Window keyboard = 0;
        EXPECT_TRUE(WaitFor([&] {
            keyboard = m_x.FindTitled("Tapboard");
            return keyboard != 0;
        }));
        m_tapboard = static_cast<pid_t>(m_x.Cardinal(keyboard, "_NET_WM_PID"));
        EXPECT_TRUE(WaitFor([] { return platform::PeerAnswers(kit::kTapboardName); }));
        return keyboard;
    }

    XSide m_x;
    pid_t m_wm = -1;
    pid_t m_tapboard = -1;
    CMainFrame* m_frame = nullptr;
};

TEST_F(TapboardTest, TypesIntoTheFocusedTextBoxOfABrantlowDialog)
{
    const Window keyboard = StartTapboard();
    ASSERT_NE(keyboard, 0u) << ReadFile(dir + "tapboard.log");
    const wxRect place = m_x.Place(keyboard);
    // A first start opens the keyboard at its first size, above the other
    // windows and never taking the keyboard focus.
    EXPECT_EQ(place.GetSize(),
              wxSize(tapboard::kDefaultKeypad.width, tapboard::kDefaultKeypad.height));
    EXPECT_TRUE(m_x.RefusesFocus(keyboard));
    EXPECT_TRUE(m_x.HasState(keyboard, "_NET_WM_STATE_ABOVE"));

    using tapboard::Layout;
    const auto [result, answer] = InQuestionDialog([&](wxTextCtrl* text) {
        // The dialog raised the keyboard; the one running is left where it is.
        EXPECT_EQ(m_x.Place(keyboard), place);
        for (const char* key : {"t", "a", "shft", "b", "1", "'", "shft", "2", "/", " ", "z"})
            ClickKey(keyboard, Layout::Keyboard, key);
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "taB!\"2/ z"; })) << text->GetValue();
        ClickKey(keyboard, Layout::Keyboard, "bs");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "taB!\"2/ "; })) << text->GetValue();
        // Quick taps on one key type it every time.
        {
            // "e": the fourth key of the second of the four rows.
            const wxRect at = m_x.Place(keyboard);
            const int ex = 3 * at.width / 14 + 5, ey = 3 * at.height / 8;
            const tapboard::KeyHit e =
                tapboard::HitTest(Layout::Keyboard, at.width, at.height, ex, ey);
            EXPECT_EQ(e.label, "e");
            for (int tap = 0; tap < 3; ++tap) m_x.Click(at.x + ex, at.y + ey);
            uitest::Pump(200ms);
        }
        for (int tap = 0; tap < 2; ++tap) ClickKey(keyboard, Layout::Keyboard, "bs");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "taB!\"2/ e"; })) << text->GetValue();
        ClickKey(keyboard, Layout::Keyboard, "bs");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "taB!\"2/ "; })) << text->GetValue();
        EXPECT_TRUE(text->HasFocus());
        ClickKey(keyboard, Layout::Keyboard, "shft");
        uitest::Pump(200ms);
        ScreenPicture("TapboardBesideADialog", dir + "import.log");
        ClickKey(keyboard, Layout::Keyboard, "shft");
        // Enter is the dialog's OK.
        ClickKey(keyboard, Layout::Keyboard, "ent");
        WaitFor([&] { return !text->GetParent()->IsShown(); }, 3000ms);
    });
    EXPECT_EQ(result, IDOK_RESULT);
    EXPECT_EQ(answer, "taB!\"2/ ");
    // The dialog closed and lowered the keyboard: it stays as it was.
    uitest::Pump(200ms);
    EXPECT_EQ(m_x.Find(m_tapboard, "Tapboard"), keyboard);
    EXPECT_EQ(m_x.Place(keyboard), place);
}

TEST_F(TapboardTest, NumberPadTypesAndSwitchesBackInPlace)
{
    {
        platform::WxSettings stored(SettingsFile());
        stored.SetInt("Size", "Type", 1);
        stored.SetInt("Size", "NumpadWidth", 200);
        stored.SetInt("Size", "NumpadHeight", 250);
    }
    const Window keyboard = StartTapboard();
    ASSERT_NE(keyboard, 0u) << ReadFile(dir + "tapboard.log");
    const wxRect place = m_x.Place(keyboard);
    EXPECT_EQ(place.GetSize(), wxSize(200, 250));

    using tapboard::Layout;
    InQuestionDialog([&](wxTextCtrl* text) {
        for (const char* key : {"7", "*", "+", "-", ".", "//", "0"})
            ClickKey(keyboard, Layout::NumberPad, key);
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "7*+-./0"; })) << text->GetValue();

        // Options, cancelled: nothing changes.
        using P = tapboard::OptionsPlaces;
        auto options = [&] {
            ClickKey(keyboard, Layout::NumberPad, "options");
            Window w = 0;
            EXPECT_TRUE(WaitFor([&] { return (w = m_x.Find(m_tapboard, "Options")) != 0; }));
            uitest::Pump(300ms);
            return w;
        };
        auto click = [&](Window w, const wxRect& control) {
            const wxRect at = m_x.Place(w);
            m_x.Click(at.x + control.x + 12, at.y + control.y + control.height / 2);
            uitest::Pump(150ms);
        };
        Window dialog = options();
        ASSERT_NE(dialog, 0u);
        EXPECT_TRUE(m_x.RefusesFocus(dialog));
        ScreenPicture("TapboardNumberPadOptions", dir + "import.log");
        click(dialog, P::keyboard);
        click(dialog, P::cancel);
        EXPECT_TRUE(WaitFor([&] { return m_x.Find(m_tapboard, "Options") == 0; }));
        uitest::Pump(300ms);
        EXPECT_EQ(m_x.Place(keyboard), place);

        // Options, "Keyboard" and OK: the window takes the keyboard's size
        // where it stands.
        dialog = options();
        ASSERT_NE(dialog, 0u);
        click(dialog, P::keyboard);
        click(dialog, P::ok);
        const wxSize keypad(tapboard::kDefaultKeypad.width, tapboard::kDefaultKeypad.height);
        EXPECT_TRUE(WaitFor([&] { return m_x.Place(keyboard).GetSize() == keypad; }))
            << m_x.Place(keyboard).GetSize().x << "x" << m_x.Place(keyboard).GetSize().y;
        EXPECT_EQ(m_x.Place(keyboard).GetPosition(), place.GetPosition());
        // The text box kept the focus throughout and types on.
        EXPECT_TRUE(text->HasFocus());
        ClickKey(keyboard, Layout::Keyboard, "q");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "7*+-./0q"; })) << text->GetValue();
        ScreenPicture("TapboardAfterLayoutSwitch", dir + "import.log");
    });
    EndChild(m_tapboard);
    platform::WxSettings stored(SettingsFile());
    EXPECT_EQ(stored.GetInt("Size", "Type", -1), 0);
    EXPECT_EQ(stored.GetInt("Size", "NumpadWidth", 0), 200);
    EXPECT_EQ(stored.GetInt("Size", "NumpadHeight", 0), 250);
}

// On a keyboard map without "~" and "|" (as many national maps lack one or
// the other) the keys still type them: Tapboard lends them a spare key code.
TEST_F(TapboardTest, TypesCharactersTheKeyboardMapLacks)
{
    Display* d = m_x.display();
    struct Saved {
        KeyCode code;
        std::vector<KeySym> syms;
    };
    std::vector<Saved> saved;
    int perCode = 0;
    for (KeySym plain : {XK_grave, XK_backslash}) {
        const KeyCode code = XKeysymToKeycode(d, plain);
        ASSERT_NE(code, 0);
        KeySym* map = XGetKeyboardMapping(d, code, 1, &perCode);
        saved.push_back({code, std::vector<KeySym>(map, map + perCode)});
        XFree(map);
        KeySym only[2] = {plain, plain};
        XChangeKeyboardMapping(d, code, 2, only, 1);
    }
    XSync(d, False);
    ASSERT_EQ(XKeysymToKeycode(d, XK_asciitilde) == 0 || XKeysymToKeycode(d, XK_bar) == 0, true)
        << "the test map still has both characters";

    const Window keyboard = StartTapboard();
    ASSERT_NE(keyboard, 0u) << ReadFile(dir + "tapboard.log");
    using tapboard::Layout;
    InQuestionDialog([&](wxTextCtrl* text) {
        // Each character is waited for before the next key: the map changes
        // in between, and every program on the display has to follow it.
        const std::pair<const char*, const char*> steps[] = {
            {"`", "`"},      {"shft", "`"},   {"`", "`~"},    {"\\", "`~|"},
            {"shft", "`~|"}, {"\\", "`~|\\"}, {"a", "`~|\\a"}};
        for (const auto& [key, typed] : steps) {
            ClickKey(keyboard, Layout::Keyboard, key);
            EXPECT_TRUE(WaitFor([&] { return text->GetValue() == typed; }))
                << key << ": " << text->GetValue();
            uitest::Pump(150ms);
        }
    });
    EndChild(m_tapboard);
    for (Saved& s : saved) XChangeKeyboardMapping(d, s.code, perCode, s.syms.data(), 1);
    XSync(d, False);
}

// The main program's own start: a dialog raises the keyboard, which starts
// the program beside brantlow once; raising it again starts no second one.
TEST_F(TapboardTest, ADialogStartsTheKeyboardOnce)
{
    if (kit::IsKeyboardRunning()) GTEST_SKIP() << "a keyboard of this user runs already";
    StartedByTheMainProgram started(*this);
    Window keyboard = 0;
    wxRect place;
    InQuestionDialog([&](wxTextCtrl* text) {
        keyboard = KeyboardTheProgramStarted();
        place = m_x.Place(keyboard);
        EXPECT_FALSE(kit::ShowKeyboard());
        ClickKey(keyboard, tapboard::Layout::Keyboard, "7");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "7"; })) << text->GetValue();
    });
    uitest::Pump(200ms);
    EXPECT_EQ(m_x.FindTitled("Tapboard"), keyboard);
    EXPECT_EQ(m_x.Place(keyboard), place);
}

// The keyboard a dialog starts stands clear of the dialog and of the main
// frame's menu bar and ribbon, with keys a finger can hit; one that was moved
// over a window that takes typing moves off it again.
TEST_F(TapboardTest, StandsClearOfTheMenuBarAndTheDialogItTypesInto)
{
    if (kit::IsKeyboardRunning()) GTEST_SKIP() << "a keyboard of this user runs already";
    StartedByTheMainProgram started(*this);
    m_frame->Maximize();
    uitest::Pump(300ms);
    auto clearOf = [&](const wxRect& keyboard, const wxRect& dialog) {
        const std::vector<platform::ScreenRect> band = kit::KeyboardKeepClear(nullptr);
        EXPECT_EQ(band.size(), 1u) << "the menu bar and ribbon";
        for (const platform::ScreenRect& r : band)
            EXPECT_FALSE(keyboard.Intersects(wxRect(r.x, r.y, r.width, r.height)))
                << "over the menu bar: " << keyboard.y << " above " << r.Bottom();
        EXPECT_FALSE(keyboard.Intersects(dialog))
            << "over the dialog: " << keyboard.x << "," << keyboard.y << " " << keyboard.width
            << "x" << keyboard.height << " and " << dialog.x << "," << dialog.y << " "
            << dialog.width << "x" << dialog.height;
        const wxRect screen = wxDisplay(0u).GetGeometry();
        EXPECT_TRUE(screen.Contains(keyboard)) << "off the screen";
    };
    Window keyboard = 0;
    InQuestionDialog([&](wxTextCtrl* text) {
        keyboard = KeyboardTheProgramStarted();
        uitest::Pump(300ms);
        wxWindow* dialog = wxGetTopLevelParent(text);
        const wxRect place = m_x.Place(keyboard);
        clearOf(place, dialog->GetScreenRect());
        EXPECT_GE(place.width / 14, 50) << "keys too small for a finger";
        EXPECT_GE(place.height / 4, 50) << "keys too small for a finger";
        ScreenPicture("TapboardClearOfADialog", dir + "import.log");

        // Put over the dialog's buttons, it moves off when the dialog asks.
        const wxRect over = dialog->GetScreenRect();
        XMoveWindow(m_x.display(), keyboard, over.x, over.y + over.height / 2);
        XSync(m_x.display(), False);
        EXPECT_TRUE(WaitFor([&] { return m_x.Place(keyboard).Intersects(over); }, 3000ms));
        kit::KeepKeyboardClearOf(dialog);
        EXPECT_TRUE(WaitFor([&] { return !m_x.Place(keyboard).Intersects(over); }, 5000ms));
        clearOf(m_x.Place(keyboard), over);
        ClickKey(keyboard, tapboard::Layout::Keyboard, "7");
        EXPECT_TRUE(WaitFor([&] { return text->GetValue() == "7"; })) << text->GetValue();
    });
}

TEST_F(TapboardTest, KeepsItsSizeFromStartToStartAndRunsOnce)
{
    {
        platform::WxSettings stored(SettingsFile());
        stored.SetInt("Size", "KeypadWidth", 700);
        stored.SetInt("Size", "KeypadHeight", 220);
    }
    for (int start = 0; start < 2; ++start) {
        const Window keyboard = StartTapboard();
        ASSERT_NE(keyboard, 0u) << ReadFile(dir + "tapboard.log");
        EXPECT_EQ(m_x.Place(keyboard).GetSize(), wxSize(700, 220)) << "start " << start;
        if (start == 1) {
            // A second keyboard beside the first ends at once; the first stays.
            pid_t second = Spawn({BRANTLOW_TAPBOARD}, ChildEnvironment(), dir + "second.log");
            EXPECT_EQ(WaitExit(second, 5000ms), 0);
            EXPECT_EQ(m_x.Find(m_tapboard, "Tapboard"), keyboard);
        }
        EndChild(m_tapboard);
    }
    platform::WxSettings stored(SettingsFile());
    EXPECT_EQ(stored.GetInt("Size", "KeypadWidth", 0), 700);
    EXPECT_EQ(stored.GetInt("Size", "KeypadHeight", 0), 220);
}

TEST_F(TapboardTest, SaysSoWithoutAnXDisplay)
{
    auto environment = ChildEnvironment();
    environment.push_back({"DISPLAY", ""});
    environment.push_back({"WAYLAND_DISPLAY", ""});
    const pid_t pid = Spawn({BRANTLOW_TAPBOARD}, environment, dir + "nodisplay.log");
    EXPECT_EQ(WaitExit(pid, 5000ms), 1);
    EXPECT_NE(ReadFile(dir + "nodisplay.log")
                  .find("Tapboard needs an X display, and DISPLAY is not set."),
              std::string::npos)
        << ReadFile(dir + "nodisplay.log");
}

}  // namespace

// On an X server without XTEST the keyboard could not type: it says so
// instead of showing keys that do nothing.
TEST(TapboardWithoutXTest, SaysSo)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "tapboard-noxtest-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder += "/";
    pid_t server = Spawn({"Xvfb", "-displayfd", "1", "-extension", "XTEST", "-nolisten", "tcp"}, {},
                         folder + "xvfb.log");
    ASSERT_GT(server, 0);
    std::string display;
    auto displayNamed = [&] {
        std::istringstream lines(ReadFile(folder + "xvfb.log"));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                display = ":" + line;
        }
        return !display.empty();
    };
    WaitFor(displayNamed, 30000ms);
    ASSERT_FALSE(display.empty()) << ReadFile(folder + "xvfb.log");
    pid_t keyboard = Spawn({BRANTLOW_TAPBOARD}, {{"DISPLAY", display}, {"XDG_CONFIG_HOME", folder}},
                           folder + "tapboard.log");
    auto said = [&] {
        return ReadFile(folder + "tapboard.log")
                   .find("Tapboard cannot type: the X display has no XTEST extension.") !=
               std::string::npos;
    };
    EXPECT_TRUE(WaitFor(said, 30000ms)) << ReadFile(folder + "tapboard.log");
    EndChild(keyboard);
    EndChild(server);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
