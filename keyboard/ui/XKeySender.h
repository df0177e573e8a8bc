// Typing into the focused window of the X display through the XTEST
// extension, as a physical key press would.
#pragma once

#include "keyboard/TapboardLayout.h"

#include <string>

typedef struct _XDisplay Display;

namespace tapboard {

class CXKeySender {
public:
    CXKeySender() = default;
    ~CXKeySender();
    CXKeySender(const CXKeySender&) = delete;
    CXKeySender& operator=(const CXKeySender&) = delete;

    enum class OpenResult { Ready, NoDisplay, NoXTest };
    // Connects to the display named by DISPLAY and checks for XTEST; on
    // failure `error` says why in words for the user.
    OpenResult Open(std::string* error);
    bool IsOpen() const { return m_display != nullptr; }

    // Presses and releases the stroke's key: left Shift down when the stroke
    // holds it or the keymap needs it for the keysym, the key down, Shift up,
    // the key up. A keysym the keymap lacks is put on a spare key code first.
    bool Send(const KeyStroke& stroke);

private:
    int SpareKeycode();

    Display* m_display = nullptr;
    int m_spare = 0;  // key code borrowed for keysyms the map lacks
    bool m_spareUsed = false;
};

}  // namespace tapboard
