/*
 * Turns a keysym into fake key events on an X connection that this object owns. Open must succeed
 * before Send does anything. Send looks for the keysym in the current keymap, and when it is not
 * reachable plain or with Shift, writes it to an unused key code. That code is found once and then
 * reused for later keysyms, and the destructor empties it again, since the keymap belongs to the
 * server and outlasts this program.
 */
#include "keyboard/ui/XKeySender.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace tapboard {

CXKeySender::~CXKeySender()
{
    if (!m_display) return;
    if (m_spareUsed) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_display, m_spare, 2, none, 1);
        // Makes the server process the restored mapping before the connection closes.
        XSync(m_display, False);
    }
    XCloseDisplay(m_display);
}

CXKeySender::OpenResult CXKeySender::Open(std::string* error)
{
    // A repeated call keeps the existing connection.
    if (m_display) return OpenResult::Ready;
    const char* name = std::getenv("DISPLAY");
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        if (error) {
            if (!name || !*name)
                *error = "Tapboard needs an X display, and DISPLAY is not set.";
            else
                *error = std::string("Tapboard cannot open the X display \"") + name + "\".";
            if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
                *error += " On Wayland it needs XWayland.";
        }
        return OpenResult::NoDisplay;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
        if (error) *error = "Tapboard cannot type: the X display has no XTEST extension.";
        XCloseDisplay(m_display);
        // Cleared so that IsOpen and Send see no connection and the destructor does not close it
        // twice.
        m_display = nullptr;
        return OpenResult::NoXTest;
    }
    return OpenResult::Ready;
}

int CXKeySender::SpareKeycode()
{
    // Zero means not found yet, which is unambiguous because X key codes start at 8.
    if (m_spare) return m_spare;
    int low = 0, high = 0;
    XDisplayKeycodes(m_display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(m_display, low, high - low + 1, &perCode);
    if (!map) return 0;
    // The highest code with no symbols at all is least likely to be a real key.
    for (int code = high; code >= low && !m_spare; --code) {
        bool empty = true;
        // The map holds perCode keysyms for each code, starting at low: with low 8 and perCode 7,
        // code 10 begins at index 14.
        for (int i = 0; i < perCode && empty; ++i)
            empty = map[(code - low) * perCode + i] == NoSymbol;
        if (empty) m_spare = code;
    }
    XFree(map);
    return m_spare;
}

bool CXKeySender::Send(const KeyStroke& stroke)
{
    if (!m_display || stroke.keysym == 0) return false;
    const KeySym sym = stroke.keysym;
    KeyCode code = XKeysymToKeycode(m_display, sym);
    bool needShift = false;
    if (code != 0) {
        // Only the first group's plain and shifted levels count. For an exclamation mark on a US
        // keymap, level 1 of the 1 key matches, so Shift is needed; a keysym found elsewhere goes
        // to the spare code.
        if (XkbKeycodeToKeysym(m_display, code, 0, 0) == sym)
            needShift = false;
        else if (XkbKeycodeToKeysym(m_display, code, 0, 1) == sym)
            needShift = true;
        else
            code = 0;
    }
    if (code == 0) {
        const int spare = SpareKeycode();
        if (!spare) return false;
        // Both levels get the keysym, so it comes out the same whether or not Shift is held.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(m_display, spare, 2, both, 1);
        XSync(m_display, False);
        m_spareUsed = true;
        code = static_cast<KeyCode>(spare);
    }
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    const bool withShift = (stroke.holdShift || needShift) && shift != 0;
    if (withShift) XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    if (withShift) XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Xlib buffers requests, so without the flush the key could wait until some later call.
    XFlush(m_display);
    return true;
}

}  // namespace tapboard
