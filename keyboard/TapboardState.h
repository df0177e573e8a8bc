// What the keyboard window remembers and decides, apart from drawing it: the
// layout shown, the shift lock, the window size of each layout kept in the
// settings section "Size", and what a click, a size change or the options
// dialog's answer does to them.
#pragma once

#include "keyboard/TapboardLayout.h"
#include "platform/Settings.h"

#include <optional>

namespace tapboard {

inline constexpr const char* kSizeSection = "Size";

struct ClientSize {
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};

// The sizes a first start opens with: keys of about 50 and 60 pixels, as
// large as a fingertip on a tablet.
inline constexpr ClientSize kDefaultKeypad{700, 200};
inline constexpr ClientSize kDefaultNumpad{240, 300};

// Limits for stored sizes, so that a damaged settings file cannot give a
// window of no size (every key would be zero pixels wide) or one of absurd size.
inline constexpr int kMinSide = 20;
inline constexpr int kMaxSide = 8192;

class CTapboardState {
public:
    // Reads the five values of "Size" (defaults kDefaultKeypad, kDefaultNumpad,
    // type 0).
    explicit CTapboardState(platform::Settings& settings);

    Layout GetLayout() const { return m_layout; }
    bool IsShifted() const { return m_shift; }
    bool IsInitialising() const { return m_initialising; }
    // The window starts up, then size changes are stored from here on.
    void EndInitialising() { m_initialising = false; }

    // The client size kept for a layout, and for the one shown.
    ClientSize SizeFor(Layout layout) const;
    ClientSize CurrentSize() const { return SizeFor(m_layout); }

    // What a click on a key asks of the window.
    struct Click {
        enum class Action {
            Nothing,      // between keys: nothing happens
            Type,         // send `stroke`
            Repaint,      // the shift lock changed
            ChooseLayout  // show the options dialog with the current layout chosen
        };
        Action action = Action::Nothing;
        KeyStroke stroke;
        std::string label;
    };
    // A click at client point (x, y) of the window's current client size.
    Click OnClick(int width, int height, int x, int y);

    // The options dialog's answer: the chosen layout, or nothing when it was
    // cancelled. Returns true when the layout changed (the window then takes
    // CurrentSize() and repaints); "Type" is written then.
    bool OnLayoutChosen(std::optional<Layout> chosen);

    // A new client size of the window: kept and written as the current
    // layout's size unless the window is still starting. Returns whether it was kept.
    bool OnSize(int width, int height);

private:
    platform::Settings& m_settings;
    Layout m_layout = Layout::Keyboard;
    bool m_shift = false;
    bool m_initialising = true;
    ClientSize m_keypad = kDefaultKeypad;
    ClientSize m_numpad = kDefaultNumpad;
};

}  // namespace tapboard
