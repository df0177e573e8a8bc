// The two key layouts of Tapboard, the on-screen keyboard: where each key lies
// for a given client size, which key a click hits, where the lines and labels
// are painted, and what a key types.
//
// Everything here works in client pixels with the window's integer width W and
// height H, and follows the keyboard's own rounding: key widths are real
// numbers (W / 14 on the keyboard, W / 4 on the number pad), row bounds are
// integer divisions of H, and positions are cut to whole pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapboard {

enum class Layout { Keyboard = 0, NumberPad = 1 };

// What a click on the window does.
struct KeyHit {
    enum class Kind {
        None,    // outside every key (y = 0 or a row bound of the keyboard)
        Key,     // types `label` (the unshifted label of the SendKey table)
        Shift,   // the "shft" key: toggles the shift lock, types nothing
        Options  // the options key: asks for the other layout
    };
    Kind kind = Kind::None;
    std::string label;
};

// The key under client point (x, y) of a W x H window.
KeyHit HitTest(Layout layout, int width, int height, int x, int y);

// One painted line, from (x1, y1) to (x2, y2).
struct Line {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Line&) const = default;
};

// One key as painted: its rectangle (right and bottom exclusive) and its label;
// the options key has no label and `options` set (it shows three bars).
struct KeyFace {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string label;
    bool options = false;
};

struct Picture {
    std::vector<Line> lines;    // the grid of one-pixel lines, the option bars included
    std::vector<KeyFace> keys;  // every key with its label
};

// What the window shows for a W x H client area; `shifted` selects the
// shifted labels of the keyboard (the number pad has none).
Picture Paint(Layout layout, int width, int height, bool shifted);

// What a key shows: its label, and "space" on the space bar.
std::string ShownLabel(const std::string& label);
// The height in pixels of the labels' font on keys `keyHeight` high: as
// large as the key lets it be (six tenths of it), 32 at most, 6 at least.
int LabelFontHeight(int keyHeight);

// The shifted label of an unshifted keyboard label ("1" -> "!", "a" -> "A");
// labels without a shifted form come back unchanged.
std::string ShiftedLabel(const std::string& label);

// What one key press sends: an X keysym, and whether Shift is held around it
// whatever the keymap needs (Shift+Tab and the like while the shift lock is on).
// Printable characters are sent as the keysym of the character itself, so that
// the focused program gets that character on every keyboard map; the sender
// adds the modifier the map needs for it.
struct KeyStroke {
    std::uint32_t keysym = 0;  // 0: nothing to send
    bool holdShift = false;
    bool operator==(const KeyStroke&) const = default;
};

// The stroke for a label of the SendKey table, typed with the shift lock on or off.
KeyStroke StrokeFor(const std::string& label, bool shifted);

// The virtual-key code the keyboard's table gives a label (the codes the
// Windows build sent), 0 for labels outside the table.
int VirtualKeyOf(const std::string& label);

}  // namespace tapboard
