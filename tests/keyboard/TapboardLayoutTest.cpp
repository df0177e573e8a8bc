/*
 * Checks the on-screen keyboard's geometry and typing rules as pure functions, with no window
 * involved. HitTest turns a click into a kind and a label, and the label then goes to StrokeFor or
 * VirtualKeyOf, so the tests walk that same path over tables of points and over whole pixel grids.
 * Paint is checked separately for the lines and key faces it returns, using the same window sizes
 * as the clicks so that drawn bounds and hit bounds can be compared. Labels on faces may differ
 * from labels of hits: "ent" and "Enter" are drawn where a click gives "enter".
 */
#include "keyboard/TapboardLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <set>

namespace {

using tapboard::HitTest;
using tapboard::KeyHit;
using tapboard::KeyStroke;
using tapboard::Layout;
using tapboard::StrokeFor;

// One click in a window of the given size and the answer expected for it. The label is empty for
// None and Options, while Shift carries "shft".
struct HitCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    Layout layout;
    int width, height, x, y;
    KeyHit::Kind kind;
    const char* label;
};

// Keyboard 300 x 100: key width 21.43, rows bounded at 25, 50 and 75.
// Number pad 150 x 150: key width 37.5, rows bounded at 30, 60, 90 and 120.
const HitCase kHits[] = {
    {"TopLineIsNoKey", Layout::Keyboard, 300, 100, 10, 0, KeyHit::Kind::None, ""},
    {"FirstRowBound", Layout::Keyboard, 300, 100, 10, 25, KeyHit::Kind::None, ""},
    {"MiddleRowBound", Layout::Keyboard, 300, 100, 100, 50, KeyHit::Kind::None, ""},
    {"LastRowBound", Layout::Keyboard, 300, 100, 100, 75, KeyHit::Kind::None, ""},
    {"Backtick", Layout::Keyboard, 300, 100, 5, 1, KeyHit::Kind::Key, "`"},
    {"One", Layout::Keyboard, 300, 100, 22, 10, KeyHit::Kind::Key, "1"},
    {"Backspace", Layout::Keyboard, 300, 100, 299, 24, KeyHit::Kind::Key, "bs"},
    {"Tab", Layout::Keyboard, 300, 100, 5, 26, KeyHit::Kind::Key, "tab"},
    {"Q", Layout::Keyboard, 300, 100, 25, 40, KeyHit::Kind::Key, "q"},
    {"Escape", Layout::Keyboard, 300, 100, 290, 49, KeyHit::Kind::Key, "esc"},
    {"ShiftLeftEdge", Layout::Keyboard, 300, 100, 0, 60, KeyHit::Kind::Shift, "shft"},
    {"ShiftRightEdge", Layout::Keyboard, 300, 100, 32, 60, KeyHit::Kind::Shift, "shft"},
    {"AJustRightOfShift", Layout::Keyboard, 300, 100, 33, 60, KeyHit::Kind::Key, "a"},
    {"Apostrophe", Layout::Keyboard, 300, 100, 260, 60, KeyHit::Kind::Key, "'"},
    {"EnterLeftPart", Layout::Keyboard, 300, 100, 270, 60, KeyHit::Kind::Key, "enter"},
    {"EnterRightThird", Layout::Keyboard, 300, 100, 295, 74, KeyHit::Kind::Key, "enter"},
    {"Backslash", Layout::Keyboard, 300, 100, 5, 76, KeyHit::Kind::Key, "\\"},
    {"B", Layout::Keyboard, 300, 100, 118, 90, KeyHit::Kind::Key, "b"},
    {"SpaceLeftHalf", Layout::Keyboard, 300, 100, 139, 90, KeyHit::Kind::Key, " "},
    {"SpaceRightHalf", Layout::Keyboard, 300, 100, 160, 90, KeyHit::Kind::Key, " "},
    {"N", Layout::Keyboard, 300, 100, 182, 90, KeyHit::Kind::Key, "n"},
    {"Slash", Layout::Keyboard, 300, 100, 270, 99, KeyHit::Kind::Key, "/"},
    {"KeyboardOptions", Layout::Keyboard, 300, 100, 289, 90, KeyHit::Kind::Options, ""},
    {"PadEscape", Layout::NumberPad, 150, 150, 10, 10, KeyHit::Kind::Key, "esc"},
    {"PadSlashTypesOneSlash", Layout::NumberPad, 150, 150, 80, 10, KeyHit::Kind::Key, "/"},
    {"PadStar", Layout::NumberPad, 150, 150, 120, 10, KeyHit::Kind::Key, "*"},
    {"PadSeven", Layout::NumberPad, 150, 150, 10, 45, KeyHit::Kind::Key, "7"},
    {"PadPlus", Layout::NumberPad, 150, 150, 120, 75, KeyHit::Kind::Key, "+"},
    {"PadOptions", Layout::NumberPad, 150, 150, 120, 100, KeyHit::Kind::Options, ""},
    {"PadZero", Layout::NumberPad, 150, 150, 10, 130, KeyHit::Kind::Key, "0"},
    {"PadDot", Layout::NumberPad, 150, 150, 50, 130, KeyHit::Kind::Key, "."},
    {"PadEnterLeft", Layout::NumberPad, 150, 150, 80, 130, KeyHit::Kind::Key, "enter"},
    {"PadEnterRight", Layout::NumberPad, 150, 150, 149, 149, KeyHit::Kind::Key, "enter"},
    // Clicks on the top line or a row bound of the pad count as the bottom row.
    {"PadTopLineIsBottomRow", Layout::NumberPad, 150, 150, 10, 0, KeyHit::Kind::Key, "0"},
    {"PadRowBoundIsBottomRow", Layout::NumberPad, 150, 150, 120, 30, KeyHit::Kind::Key, "enter"},
    {"PadLowerRowBound", Layout::NumberPad, 150, 150, 50, 90, KeyHit::Kind::Key, "."},
    {"OutsideTheWindow", Layout::NumberPad, 150, 150, 150, 10, KeyHit::Kind::None, ""},
};

class TapboardHit : public testing::TestWithParam<HitCase> {};

TEST_P(TapboardHit, FindsTheKey)
{
    const HitCase& c = GetParam();
    // For example, x = 22 on the 300 pixel keyboard is just past one key width of 21.43, and y =
    // 10 lies above the bound at 25, so the hit is the second key of the first row, "1".
    const KeyHit hit = HitTest(c.layout, c.width, c.height, c.x, c.y);
    // Kind and label are both compared because None and Options share the empty label and could
    // not be told apart by it.
    EXPECT_EQ(hit.kind, c.kind);
    EXPECT_EQ(hit.label, c.label);
}

INSTANTIATE_TEST_SUITE_P(Clicks, TapboardHit, testing::ValuesIn(kHits),
                         [](const testing::TestParamInfo<HitCase>& info) {
                             return std::string(info.param.name);
                         });

// Every label a click can give is one the keyboard can type, in both states,
// at odd sizes too.
TEST(TapboardLayout, EveryKeyHitCanBeTyped)
{
    for (Layout layout : {Layout::Keyboard, Layout::NumberPad}) {
        // The first three sizes are large enough for the label count below. 20 x 20 and 1601 x 7
        // leave keys or rows only a pixel or two, where rounding is most likely to yield a label
        // that cannot be typed.
        for (auto [w, h] : std::vector<std::pair<int, int>>{
                 {300, 100}, {150, 150}, {997, 311}, {20, 20}, {1601, 7}}) {
            std::set<std::string> labels;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const KeyHit hit = HitTest(layout, w, h, x, y);
                    // Shift, Options and None send no character, so they have no stroke to look
                    // up.
                    if (hit.kind != KeyHit::Kind::Key) continue;
                    labels.insert(hit.label);
                    // Zero is the answer for a label without a key. ASSERT ends the test at the
                    // first such pixel instead of repeating the failure for every pixel of the
                    // same key.
                    ASSERT_NE(tapboard::VirtualKeyOf(hit.label), 0) << hit.label;
                    ASSERT_NE(StrokeFor(hit.label, false).keysym, 0u) << hit.label;
                    ASSERT_NE(StrokeFor(hit.label, true).keysym, 0u) << hit.label;
                }
            }
            if (w >= 150 && h >= 100) {
                // The keyboard paints 54 faces, and without Shift and Options 52 labels remain.
                // The pad paints 19, and without Options 18 remain. The set merges the many pixels
                // of one key.
                EXPECT_EQ(labels.size(), layout == Layout::Keyboard ? 52u : 18u) << w << "x" << h;
            }
        }
    }
}

TEST(TapboardLayout, StrokesSendTheCharacterTheUserSees)
{
    struct Case {
        const char* label;
        bool shifted;
        KeyStroke stroke;
    };
    // For characters the shift is already in the keysym, so "1" shifted gives '!' with the second
    // member false. Tab and escape have no shifted character, so their keysym stays the same and
    // the second member passes the shift on. A label that is not typed, such as "shft", the drawn
    // "Enter" or an empty one, gives keysym 0.
    const Case cases[] = {
        {"1", false, {'1', false}},     {"1", true, {'!', false}},
        {"a", false, {'a', false}},     {"a", true, {'A', false}},
        {"'", true, {'"', false}},      {"\\", true, {'|', false}},
        {"=", true, {'+', false}},      {"`", true, {'~', false}},
        {" ", true, {' ', false}},      {"*", false, {'*', false}},
        {"+", false, {'+', false}},     {"/", false, {'/', false}},
        {"tab", true, {0xff09, true}},  {"tab", false, {0xff09, false}},
        {"bs", false, {0xff08, false}}, {"enter", false, {0xff0d, false}},
        {"esc", true, {0xff1b, true}},  {"shft", false, {0, false}},
        {"Enter", false, {0, false}},   {"", false, {0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrokeFor(c.label, c.shifted), c.stroke)
            << '"' << c.label << "\" shifted " << c.shifted;
}

TEST(TapboardLayout, KeyboardPicture)
{
    const tapboard::Picture p = tapboard::Paint(Layout::Keyboard, 300, 100, false);
    // Two rows of 14 keys and two of 13: Shift and Enter are each one and a half keys wide in row
    // 3, and the space key is two wide in row 4.
    ASSERT_EQ(p.keys.size(), 54u);
    // Row lines across the window.
    for (int y : {1, 25, 50, 75})
        EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{0, y, 300, y}),
                  p.lines.end())
            << y;
    // Row 3 separators sit half a key right of the key bounds; row 4 has none inside the space key.
    EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{31, 50, 31, 75}),
              p.lines.end());
    EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{267, 50, 267, 75}),
              p.lines.end());
    // Counts the vertical lines that start at the top of row 4: 13 keys have 12 separators between
    // them.
    EXPECT_EQ(std::count_if(p.lines.begin(), p.lines.end(),
                            [](const tapboard::Line& l) { return l.y1 == 75 && l.x1 == l.x2; }),
              12);
    // x = 150 is seven key widths, the middle of the space key, where a plain grid would put a
    // thirteenth separator.
    EXPECT_EQ(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{150, 75, 150, 99}),
              p.lines.end());
    // The options key: three bars of 0.8 key widths around its centre, 5 pixels apart.
    for (int y : {82, 87, 92})
        EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{280, y, 297, y}),
                  p.lines.end())
            << y;

    // Returns a copy of the first face with exactly this drawn label. The label must be among
    // those painted, since the search result is dereferenced directly.
    auto face = [&p](const std::string& label) {
        return *std::find_if(p.keys.begin(), p.keys.end(),
                             [&](const tapboard::KeyFace& k) { return k.label == label; });
    };
    const tapboard::KeyFace space = face(" ");
    // Six and eight key widths are 128.57 and 171.43, cut to 128 and 171. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array{space.left, space.top, space.right, space.bottom}),
              (std::array{128, 75, 171, 100}));
    const tapboard::KeyFace enter = face("ent");
    EXPECT_EQ((std::array{enter.left, enter.top, enter.right, enter.bottom}),
              (std::array{267, 50, 300, 75}));
    // One and a half key widths are 32.14, which agrees with the click table: x = 32 is still
    // Shift and x = 33 is "a".
    EXPECT_EQ(face("shft").right, 32);
    // The face starts at 1 because the line at y = 0 belongs to no key.
    EXPECT_EQ(face("`").top, 1);
    EXPECT_TRUE(p.keys.back().options);

    const tapboard::Picture shifted = tapboard::Paint(Layout::Keyboard, 300, 100, true);
    std::vector<std::string> top;
    // The top row's faces sit at the even indexes 0 to 26, so this test depends on the order in
    // which Paint lists the keys.
    for (int i = 0; i < 14; ++i) top.push_back(shifted.keys[2 * i].label);
    EXPECT_EQ(top, (std::vector<std::string>{"~", "!", "@", "#", "$", "%", "^", "&", "*", "(", ")",
                                             "_", "+", "bs"}));
}

TEST(TapboardLayout, NumberPadPicture)
{
    const tapboard::Picture p = tapboard::Paint(Layout::NumberPad, 150, 150, true);
    // Four rows of four keys, and a last row of three because Enter takes two places.
    ASSERT_EQ(p.keys.size(), 19u);
    for (int y : {1, 30, 60, 90, 120, 149})
        EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{0, y, 150, y}),
                  p.lines.end())
            << y;
    // Row 5 is split only at one and two key widths: "Enter" spans two keys.
    EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{75, 120, 75, 149}),
              p.lines.end());
    EXPECT_EQ(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{112, 120, 112, 149}),
              p.lines.end());
    // The pad's last face is Enter, whereas the keyboard's last face is the options key.
    const tapboard::KeyFace& enter = p.keys.back();
    EXPECT_EQ(enter.label, "Enter");
    EXPECT_EQ(enter.left, 75);
    EXPECT_EQ(enter.right, 150);
    // The face shows two slashes, but a click on it gives the label "/" and so types one.
    EXPECT_EQ(p.keys[2].label, "//");
    // Options bars around the centre of row 4, column 4: (131, 105), (150 / 4) / 5 = 7 apart.
    for (int y : {98, 105, 112})
        EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), tapboard::Line{116, y, 146, y}),
                  p.lines.end())
            << y;
    // The number pad has no shifted labels.
    EXPECT_EQ(p.keys[3].label, "*");
}

}  // namespace

TEST(TapboardLayout, LabelsFitTheKeysAndTheSpaceBarSaysSo)
{
    // The first start's 300 x 100 keyboard has rows 25 pixels high: its
    // labels are drawn 15 pixels high, not 32 and cut.
    const tapboard::Picture p = tapboard::Paint(Layout::Keyboard, 300, 100, false);
    using tapboard::LabelFontHeight;
    using tapboard::ShownLabel;
    int spaceBars = 0;
    for (const tapboard::KeyFace& key : p.keys) {
        // A face without a label has no text that must fit.
        if (key.label.empty()) continue;
        EXPECT_LE(LabelFontHeight(key.bottom - key.top), key.bottom - key.top) << key.label;
        if (key.label == " ") {
            ++spaceBars;
            EXPECT_EQ(ShownLabel(key.label), "space");
        }
    }
    EXPECT_EQ(spaceBars, 1);
    EXPECT_EQ(LabelFontHeight(25), 15);
    // Tall keys stop at 32 pixels, and very low ones do not go below 6. At a height of 4 the text
    // is therefore taller than its key, so the fit checked in the loop holds for ordinary sizes,
    // not for every height.
    EXPECT_EQ(LabelFontHeight(200), 32);
    EXPECT_EQ(LabelFontHeight(4), 6);
    EXPECT_EQ(ShownLabel("ent"), "ent");
}
