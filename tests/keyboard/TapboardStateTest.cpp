/*
 * Checks the state behind an on-screen keyboard without a window: which layout is shown, how large
 * it is, and what a click means. A state reads its layout and sizes from the settings it is built
 * on, and later writes changes back to those same settings, so each test inspects both sides. Size
 * reports are ignored until EndInitialising is called, after which OnSize stores them for the
 * layout shown. Clicks carry the client size along with the point, so they are resolved without
 * regard to the stored size.
 */
#include "keyboard/TapboardState.h"

#include <gtest/gtest.h>

namespace {

using tapboard::ClientSize;
using tapboard::CTapboardState;
using tapboard::Layout;
using Action = CTapboardState::Click::Action;

TEST(TapboardState, FirstStartOpensTheDefaultKeyboard)
{
    platform::MemorySettings settings;
    CTapboardState state(settings);
    EXPECT_EQ(state.GetLayout(), Layout::Keyboard);
    EXPECT_FALSE(state.IsShifted());
    EXPECT_TRUE(state.IsInitialising());
    EXPECT_EQ(state.CurrentSize(), tapboard::kDefaultKeypad);
    EXPECT_EQ(state.SizeFor(Layout::NumberPad), tapboard::kDefaultNumpad);
    // Keys large enough for a finger: 50 pixels on the keyboard, 60 on the pad.
    EXPECT_GE(state.CurrentSize().width / 14, 50);
    EXPECT_GE(state.CurrentSize().height / 4, 50);
    EXPECT_GE(tapboard::kDefaultNumpad.width / 4, 60);
    EXPECT_GE(tapboard::kDefaultNumpad.height / 5, 60);
    // Defaults are applied in memory only; starting up must not write them to the settings.
    EXPECT_TRUE(settings.Sections().empty());
}

TEST(TapboardState, StoredNumberPadOpensAtItsSize)
{
    platform::MemorySettings settings;
    settings.SetInt("Size", "Type", 1);
    settings.SetInt("Size", "NumpadWidth", 220);
    settings.SetInt("Size", "NumpadHeight", 260);
    CTapboardState state(settings);
    EXPECT_EQ(state.GetLayout(), Layout::NumberPad);
    EXPECT_EQ(state.CurrentSize(), (ClientSize{220, 260}));
}

TEST(TapboardState, DamagedSizesAreKeptWithinReason)
{
    platform::MemorySettings settings;
    // A layout number that is not known falls back to the keyboard.
    settings.SetInt("Size", "Type", 7);
    settings.SetInt("Size", "KeypadWidth", 0);
    settings.SetInt("Size", "KeypadHeight", -40);
    // Each side is repaired on its own: text that is not a number gives the default width, while
    // the oversized height beside it is cut to kMaxSide.
    settings.SetString("Size", "NumpadWidth", "wide");
    settings.SetInt("Size", "NumpadHeight", 2000000000);
    CTapboardState state(settings);
    EXPECT_EQ(state.GetLayout(), Layout::Keyboard);
    EXPECT_EQ(state.CurrentSize(), (ClientSize{tapboard::kMinSide, tapboard::kMinSide}));
    EXPECT_EQ(state.SizeFor(Layout::NumberPad),
              (ClientSize{tapboard::kDefaultNumpad.width, tapboard::kMaxSide}));
}

TEST(TapboardState, SizesAreStoredOnceStartedAndComeBackTheSame)
{
    platform::MemorySettings settings;
    {
        // The inner scope destroys this state before the next start, so the later sizes can only
        // come from the settings.
        CTapboardState state(settings);
        EXPECT_FALSE(state.OnSize(290, 90));  // the window coming up
        EXPECT_FALSE(settings.HasValue("Size", "KeypadWidth"));
        state.EndInitialising();
        EXPECT_TRUE(state.OnSize(640, 210));
        // The fallback 0 differs from the expected 640, so a missing key fails the check.
        EXPECT_EQ(settings.GetInt("Size", "KeypadWidth", 0), 640);
        EXPECT_EQ(settings.GetInt("Size", "KeypadHeight", 0), 210);
        EXPECT_FALSE(settings.HasValue("Size", "NumpadWidth"));
    }
    // The next start applies exactly what was stored, again and again.
    for (int start = 0; start < 3; ++start) {
        CTapboardState state(settings);
        const ClientSize size = state.CurrentSize();
        EXPECT_EQ(size, (ClientSize{640, 210}));
        state.EndInitialising();
        state.OnSize(size.width, size.height);
    }
    EXPECT_EQ(settings.GetInt("Size", "KeypadWidth", 0), 640);
}

TEST(TapboardState, ShiftLockStaysUntilTheShiftKey)
{
    platform::MemorySettings settings;
    CTapboardState state(settings);
    // The arguments are client width, client height, then x and y. With 14 columns and 4 rows, 300
    // by 100 gives cells about 21.4 by 25, so (10, 60) falls in the first column of the third row.
    EXPECT_EQ(state.OnClick(300, 100, 10, 60).action, Action::Repaint);
    EXPECT_TRUE(state.IsShifted());
    // Typing twice shows that the shift is not used up by the first key.
    for (int i = 0; i < 2; ++i) {
        const auto click = state.OnClick(300, 100, 22, 10);  // "1"
        EXPECT_EQ(click.action, Action::Type);
        EXPECT_EQ(click.stroke, (tapboard::KeyStroke{'!', false}));
        EXPECT_TRUE(state.IsShifted());
    }
    // Between keys nothing happens, and the lock stays.
    EXPECT_EQ(state.OnClick(300, 100, 10, 50).action, Action::Nothing);
    EXPECT_TRUE(state.IsShifted());
    state.OnClick(300, 100, 10, 60);
    EXPECT_FALSE(state.IsShifted());
    EXPECT_EQ(state.OnClick(300, 100, 22, 10).stroke, (tapboard::KeyStroke{'1', false}));
}

TEST(TapboardState, LayoutChoice)
{
    platform::MemorySettings settings;
    CTapboardState state(settings);
    state.EndInitialising();
    EXPECT_EQ(state.OnClick(300, 100, 289, 90).action, Action::ChooseLayout);
    // Cancelled, or the layout already shown: nothing changes.
    EXPECT_FALSE(state.OnLayoutChosen(std::nullopt));
    // Choosing the current layout returns false and writes no Type.
    EXPECT_FALSE(state.OnLayoutChosen(Layout::Keyboard));
    EXPECT_FALSE(settings.HasValue("Size", "Type"));

    state.OnClick(300, 100, 10, 60);  // shift on
    ASSERT_TRUE(state.OnLayoutChosen(Layout::NumberPad));
    EXPECT_EQ(settings.GetInt("Size", "Type", 0), 1);
    EXPECT_EQ(state.CurrentSize(), tapboard::kDefaultNumpad);
    // The first click on the number pad ends the shift lock and types plainly.
    const auto click = state.OnClick(150, 150, 10, 45);
    EXPECT_FALSE(state.IsShifted());
    // With 4 columns and 5 rows, cells are 37.5 by 30, so (10, 45) is the first column, second
    // row.
    EXPECT_EQ(click.stroke, (tapboard::KeyStroke{'7', false}));
    // A size change now belongs to the number pad.
    state.OnSize(200, 240);
    EXPECT_EQ(settings.GetInt("Size", "NumpadWidth", 0), 200);
    EXPECT_FALSE(settings.HasValue("Size", "KeypadWidth"));

    EXPECT_EQ(state.OnClick(200, 240, 190, 170).action, Action::ChooseLayout);
    ASSERT_TRUE(state.OnLayoutChosen(Layout::Keyboard));
    // The fallback is 1 here because 0 is the expected value and would hide a missing key.
    EXPECT_EQ(settings.GetInt("Size", "Type", 1), 0);
    // Resizing the number pad left the keyboard's size alone, so its default returns.
    EXPECT_EQ(state.CurrentSize(), tapboard::kDefaultKeypad);
}

}  // namespace
