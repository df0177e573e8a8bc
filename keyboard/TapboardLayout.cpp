/*
 * Turns clicks into key labels, builds the lines and key faces to draw, and turns labels into key
 * strokes. HitTest and Paint each hand over to one function per layout; the hit and paint
 * functions work out the key bounds separately from the same fractions of width and height, so a
 * key that moves has to move in both. A hit gives an unshifted label such as "enter", the form
 * StrokeFor looks up, while painted labels such as "ent" are only for show. The shift lock is not
 * stored here: callers pass it in.
 */
#include "keyboard/TapboardLayout.h"

#include <algorithm>
#include <array>
#include <map>

namespace tapboard {

namespace {

// Keyboard rows 1 and 2, 14 keys each: unshifted and shifted labels.
const std::array<const char*, 14> kRow1 = {"`", "1", "2", "3", "4", "5", "6",
                                           "7", "8", "9", "0", "-", "=", "bs"};
// Shifted arrays pair with the plain ones by index, which ShiftedLabel relies on, so a key moved
// in one has to move in the other: "1" and "!" both sit at index 1.
const std::array<const char*, 14> kRow1Shifted = {"~", "!", "@", "#", "$", "%", "^",
                                                  "&", "*", "(", ")", "_", "+", "bs"};
const std::array<const char*, 14> kRow2 = {"tab", "q", "w", "e", "r", "t", "y",
                                           "u",   "i", "o", "p", "[", "]", "esc"};
const std::array<const char*, 14> kRow2Shifted = {"tab", "Q", "W", "E", "R", "T", "Y",
                                                  "U",   "I", "O", "P", "{", "}", "esc"};
// Row 3 between "shft" and "ent".
const std::array<const char*, 11> kRow3 = {"a", "s", "d", "f", "g", "h", "j", "k", "l", ";", "'"};
const std::array<const char*, 11> kRow3Shifted = {"A", "S", "D", "F", "G", "H",
                                                  "J", "K", "L", ":", "\""};
// Row 4 left of the space key, and between it and the options key.
const std::array<const char*, 6> kRow4Left = {"\\", "z", "x", "c", "v", "b"};
const std::array<const char*, 6> kRow4LeftShifted = {"|", "Z", "X", "C", "V", "B"};
const std::array<const char*, 5> kRow4Right = {"n", "m", ",", ".", "/"};
const std::array<const char*, 5> kRow4RightShifted = {"N", "M", "<", ">", "?"};

// Number pad rows 1 to 4 as the hit test reads them (nullptr: the options key).
const std::array<std::array<const char*, 4>, 4> kPadRows = {{
    {"esc", "bs", "/", "*"},
    {"7", "8", "9", "-"},
    {"4", "5", "6", "+"},
    {"1", "2", "3", nullptr},
}};

int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

KeyHit Key(const char* label)
{
    return KeyHit{KeyHit::Kind::Key, label};
}

// The three bars of the options key centred on (cx, cy).
void AddOptionBars(Picture& picture, double cx, int cy, double keyWidth, int gap)
{
    // The bars span 0.4 key widths to each side of the centre: for cx = 675 and keys 50 wide they
    // run from x = 655 to 695.
    const int x1 = static_cast<int>(cx - 0.4 * keyWidth);
    const int x2 = static_cast<int>(cx + 0.4 * keyWidth);
    for (int dy : {-gap, 0, gap}) picture.lines.push_back({x1, cy + dy, x2, cy + dy});
}

KeyHit HitKeyboard(int width, int height, int x, int y)
{
    const double k = width / 14.0;
    const int r = height / 4;
    // Both sides of a row bound are tested strictly, so a click exactly on one leaves row at 0 and
    // hits nothing. With height 200, y = 49 is row 1, y = 50 is no key and y = 51 is row 2.
    int row = 0;
    if (y >= 1 && y < r)
        row = 1;
    else if (y > r && y < height / 2)
        row = 2;
    else if (y > height / 2 && y < 3 * height / 4)
        row = 3;
    else if (y > 3 * height / 4 && y < height)
        row = 4;
    if (row == 0) return {};
    if (row == 1 || row == 2) {
        const int c = Clamp(static_cast<int>(x / k), 0, 13);
        return Key(row == 1 ? kRow1[c] : kRow2[c]);
    }
    if (row == 3) {
        if (x < 1.5 * k) return KeyHit{KeyHit::Kind::Shift, "shft"};
        // The letters start 1.5 keys in and are numbered from 1. With keys 50 wide, x = 75 gives 1
        // ("a"), and x = 625 gives 12, which like 13 is enter, as that key fills the last one and
        // a half widths.
        const int c = Clamp(static_cast<int>((x - 1.5 * k) / k + 1), 1, 13);
        return c <= 11 ? Key(kRow3[c - 1]) : Key("enter");
    }
    int c = Clamp(static_cast<int>(x / k), 0, 13);
    // The space bar covers cells 6 and 7. Moving cells from 7 on down by one makes both of them 6,
    // puts "n" (cell 8) at 7 and leaves 12 for the options key.
    if (c >= 7) --c;
    if (c <= 5) return Key(kRow4Left[c]);
    if (c == 6) return Key(" ");
    if (c <= 11) return Key(kRow4Right[c - 7]);
    return KeyHit{KeyHit::Kind::Options, std::string()};
}

KeyHit HitNumberPad(int width, int height, int x, int y)
{
    const double k = width * 0.25;
    // Row 5 is what remains when no test matches, so y = 0 and the exact row bounds also count as
    // the bottom row; unlike the keyboard, the pad has a key for every point that HitTest lets
    // through.
    int row = 5;
    if (y >= 1 && y < height / 5)
        row = 1;
    else if (y > height / 5 && y < 2 * height / 5)
        row = 2;
    else if (y > 2 * height / 5 && y < 3 * height / 5)
        row = 3;
    else if (y > 3 * height / 5 && y < 4 * height / 5)
        row = 4;
    const int c = Clamp(static_cast<int>(x / k), 0, 3);
    if (row == 5) {
        static const std::array<const char*, 4> bottom = {"0", ".", "enter", "enter"};
        return Key(bottom[c]);
    }
    const char* label = kPadRows[row - 1][c];
    // The null entry has to be caught before Key, which would build a std::string from a null
    // pointer.
    if (!label) return KeyHit{KeyHit::Kind::Options, std::string()};
    return Key(label);
}

void PaintKeyboard(Picture& p, int width, int height, bool shifted)
{
    const double k = width / 14.0;
    const int r = height / 4;
    const int b2 = height / 2;
    const int b3 = 3 * height / 4;
    auto at = [k](double keys) { return static_cast<int>(keys * k); };

    for (int y : {1, r, b2, b3}) p.lines.push_back({0, y, width, y});
    for (int i = 1; i <= 13; ++i) {
        p.lines.push_back({at(i), 1, at(i), r});
        p.lines.push_back({at(i), r, at(i), b2});
    }
    for (int i = 1; i <= 12; ++i) {
        // The key offset and the half key are cut to whole pixels separately, so this can differ
        // by a pixel from at(i + 0.5): at width 640 the first line is at 45 + 22 = 67, while the
        // face of "a" starts at 68.
        const int x = at(i) + static_cast<int>(k / 2);
        p.lines.push_back({x, b2, x, b3});
    }
    for (int i = 1; i <= 13; ++i) {
        // Separator 7 would run through the middle of the space bar, which spans 6 to 8.
        if (i != 7) p.lines.push_back({at(i), b3, at(i), height - 1});
    }

    // Positions are in key widths, and both edges go through the same rounding, so neighbours in a
    // row share an edge without gap or overlap.
    auto face = [&](double from, double to, int top, int bottom, const std::string& label) {
        p.keys.push_back({at(from), top, at(to), bottom, label, false});
    };
    for (int c = 0; c < 14; ++c) {
        face(c, c + 1, 1, r, shifted ? kRow1Shifted[c] : kRow1[c]);
        face(c, c + 1, r, b2, shifted ? kRow2Shifted[c] : kRow2[c]);
    }
    face(0, 1.5, b2, b3, "shft");
    for (int c = 0; c < 11; ++c)
        face(1.5 + c, 2.5 + c, b2, b3, shifted ? kRow3Shifted[c] : kRow3[c]);
    face(12.5, 14, b2, b3, "ent");
    for (int c = 0; c < 6; ++c)
        face(c, c + 1, b3, height, shifted ? kRow4LeftShifted[c] : kRow4Left[c]);
    face(6, 8, b3, height, " ");
    for (int c = 0; c < 5; ++c)
        face(8 + c, 9 + c, b3, height, shifted ? kRow4RightShifted[c] : kRow4Right[c]);
    p.keys.push_back({at(13), b3, at(14), height, std::string(), true});
    AddOptionBars(p, 13.5 * k, (b3 + height) / 2, k, (height / 4) / 5);
}

void PaintNumberPad(Picture& p, int width, int height)
{
    const double k = width * 0.25;
    // Entries row and row + 1 bound each of the five rows. The last is height - 1 so that the
    // closing line is still inside the window; the bottom keys use height instead, as a face's
    // bottom is exclusive.
    const int b[6] = {1, height / 5, 2 * height / 5, 3 * height / 5, 4 * height / 5, height - 1};
    auto at = [k](double keys) { return static_cast<int>(keys * k); };

    for (int y : b) p.lines.push_back({0, y, width, y});
    for (int i = 1; i <= 4; ++i) p.lines.push_back({at(i), 1, at(i), b[4]});
    // Only two separators here, because Enter takes up columns 2 and 3.
    for (int i = 1; i <= 2; ++i) p.lines.push_back({at(i), b[4], at(i), b[5]});

    static const std::array<std::array<const char*, 4>, 4> labels = {{
        {"esc", "bs", "//", "*"},
        {"7", "8", "9", "-"},
        {"4", "5", "6", "+"},
        {"1", "2", "3", nullptr},
    }};
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) {
            const char* label = labels[row][c];
            // A null label marks the options key: it is painted with an empty label and the flag
            // set, and its bars are added at the end.
            p.keys.push_back(
                {at(c), b[row], at(c + 1), b[row + 1], label ? label : "", label == nullptr});
        }
    }
    p.keys.push_back({at(0), b[4], at(1), height, "0", false});
    p.keys.push_back({at(1), b[4], at(2), height, ".", false});
    p.keys.push_back({at(2), b[4], at(4), height, "Enter", false});
    AddOptionBars(p, 3.5 * k, (b[3] + b[4]) / 2, k, (height / 4) / 5);
}

}  // namespace

KeyHit HitTest(Layout layout, int width, int height, int x, int y)
{
    // The helpers rely on this check: it keeps the key width above zero for their divisions and x
    // and y inside the window.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return {};
    return layout == Layout::Keyboard ? HitKeyboard(width, height, x, y)
                                      : HitNumberPad(width, height, x, y);
}

Picture Paint(Layout layout, int width, int height, bool shifted)
{
    Picture picture;
    if (width <= 0 || height <= 0) return picture;
    if (layout == Layout::Keyboard)
        PaintKeyboard(picture, width, height, shifted);
    else
        PaintNumberPad(picture, width, height);
    return picture;
}

std::string ShownLabel(const std::string& label)
{
    return label == " " ? std::string("space") : label;
}

int LabelFontHeight(int keyHeight)
{
    // Integer arithmetic: a key 40 high gives 24, one 60 high gives 36 cut to 32, and one 5 high
    // gives 3 raised to 6.
    return std::clamp(keyHeight * 6 / 10, 6, 32);
}

std::string ShiftedLabel(const std::string& label)
{
    // Generic because the rows differ in length. A null result means the label is not in that row,
    // so the next row's result is tried.
    auto look = [&label](const auto& plain, const auto& shifted) -> const char* {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (label == plain[i]) return shifted[i];
        }
        return nullptr;
    };
    for (const char* found :
         {look(kRow1, kRow1Shifted), look(kRow2, kRow2Shifted), look(kRow3, kRow3Shifted),
          look(kRow4Left, kRow4LeftShifted), look(kRow4Right, kRow4RightShifted)}) {
        if (found) return found;
    }
    return label;
}

KeyStroke StrokeFor(const std::string& label, bool shifted)
{
    // X keysyms of the keys that type no character.
    static const std::map<std::string, std::uint32_t> control = {
        {"bs", 0xff08}, {"tab", 0xff09}, {"enter", 0xff0d}, {"esc", 0xff1b}};
    // These come first because their labels are longer than one character and would be dropped by
    // the length check below. Shift is held for them, since they have no shifted label that could
    // carry it.
    if (const auto it = control.find(label); it != control.end()) return {it->second, shifted};
    // The code itself is not used, only whether the label is in the table: "shft" or an already
    // shifted "A" sends nothing.
    if (VirtualKeyOf(label) == 0) return {};
    const std::string text = shifted ? ShiftedLabel(label) : label;
    // Printable ASCII: the keysym is the character's code.
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (text.size() != 1 || c < 0x20 || c > 0x7e) return {};
    // Shift is already part of the character, so it is not held as well: "1" with the lock on
    // becomes "!" and sends 0x21.
    return {c, false};
}

int VirtualKeyOf(const std::string& label)
{
    // Keys are unshifted labels plus the pad's "*" and "+". Codes are not unique: "*" shares 56
    // with "8", and "+" shares 187 with "=".
    static const std::map<std::string, int> codes = {
        {"`", 192}, {"0", 48},  {"1", 49},  {"2", 50},  {"3", 51},     {"4", 52},   {"5", 53},
        {"6", 54},  {"7", 55},  {"8", 56},  {"9", 57},  {"-", 189},    {"=", 187},  {"bs", 8},
        {"tab", 9}, {"q", 81},  {"w", 87},  {"e", 69},  {"r", 82},     {"t", 84},   {"y", 89},
        {"u", 85},  {"i", 73},  {"o", 79},  {"p", 80},  {"[", 219},    {"]", 221},  {"esc", 27},
        {"a", 65},  {"s", 83},  {"d", 68},  {"f", 70},  {"g", 71},     {"h", 72},   {"j", 74},
        {"k", 75},  {"l", 76},  {";", 186}, {"'", 222}, {"enter", 13}, {"\\", 220}, {"z", 90},
        {"x", 88},  {"c", 67},  {"v", 86},  {"b", 66},  {" ", 32},     {"n", 78},   {"m", 77},
        {",", 188}, {".", 190}, {"/", 191}, {"*", 56},  {"+", 187}};
    const auto it = codes.find(label);
    return it == codes.end() ? 0 : it->second;
}

}  // namespace tapboard
