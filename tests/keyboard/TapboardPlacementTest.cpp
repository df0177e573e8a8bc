#include "keyboard/TapboardPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ScreenRect;
using tapboard::ClientSize;
using tapboard::PlaceKeyboard;
using tapboard::ScreenPoint;

const ScreenRect kScreen{0, 0, 1920, 1080};
const ClientSize kKeyboard{700, 200};
// The main frame's menu bar and ribbon.
const ScreenRect kMenuBand{0, 0, 1920, 160};

TEST(TapboardPlacement, ClearOfTheWindowTypedIntoAndTheMenuBand)
{
    struct Case {
        const char* name;
        std::vector<ScreenRect> keepClear;
        std::optional<ScreenPoint> current;
        ScreenPoint expected;
    } cases[] = {
        // Nothing to keep clear: the bottom centre of the screen.
        {"nothing", {}, std::nullopt, {610, 880}},
        // A dialog in the middle: the bottom centre is clear of it.
        {"centred dialog", {{660, 340, 600, 400}, kMenuBand}, std::nullopt, {610, 880}},
        // A tall dialog reaching the bottom: beside it, on its right.
        {"tall dialog", {{300, 200, 900, 860}, kMenuBand}, std::nullopt, {1200, 860}},
        // A dialog low on the screen: above it, below the menu band.
        {"low dialog", {{100, 700, 1720, 380}, kMenuBand}, std::nullopt, {610, 500}},
        // Where it stands covers nothing: it stays.
        {"stays", {{660, 340, 600, 400}, kMenuBand}, ScreenPoint{20, 800}, {20, 800}},
        // Where it stands covers the menu bar (0, 0): it moves.
        {"off the menu", {{660, 340, 600, 400}, kMenuBand}, ScreenPoint{0, 0}, {610, 880}},
        // Where it stands covers the dialog's buttons: it moves.
        {"off the buttons", {{660, 340, 600, 400}, kMenuBand}, ScreenPoint{700, 600}, {610, 880}},
        // Partly off the screen: back onto it.
        {"off the screen", {}, ScreenPoint{1800, 1000}, {610, 880}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenPoint p = PlaceKeyboard(kScreen, kKeyboard, c.keepClear, c.current);
        EXPECT_EQ(p, c.expected) << p.x << "," << p.y;
        const ScreenRect placed{p.x, p.y, kKeyboard.width, kKeyboard.height};
        for (const ScreenRect& r : c.keepClear) EXPECT_FALSE(placed.Overlaps(r));
    }
}

TEST(TapboardPlacement, AWindowTheScreenCannotKeepClearIsStillNotCovered)
{
    // The dialog and the menu band leave no whole place for the keyboard:
    // it keeps clear of the dialog, where it can.
    const ScreenRect dialog{300, 300, 1320, 500};
    const ScreenRect band{0, 0, 1920, 900};
    const ScreenPoint p = PlaceKeyboard(kScreen, kKeyboard, {dialog, band});
    EXPECT_FALSE((ScreenRect{p.x, p.y, kKeyboard.width, kKeyboard.height}.Overlaps(dialog)));
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y + kKeyboard.height, 1080);
}

TEST(TapboardPlacement, KeepClearTextsRoundTripAndRefuseWhatIsNoRectangle)
{
    const std::vector<ScreenRect> rects = {{660, 340, 600, 400}, {-10, 0, 1920, 160}};
    EXPECT_EQ(platform::KeepClearText(rects), "660,340,600,400;-10,0,1920,160");
    EXPECT_EQ(platform::ParseKeepClearText(platform::KeepClearText(rects)), rects);
    const std::pair<std::string, std::size_t> texts[] = {
        {"", 0},          {"1,2,3,4", 1},           {"1,2,3", 0},
        {"1,2,3,4,5", 0}, {"a,b,c,d;1,2,3,4", 1},   {"1,2,0,4;1,2,3,4;", 1},
        {"1, 2,3,4", 0},  {"99999999999,2,3,4", 0}, {std::string(20, ';') + "1,2,3,4", 1},
    };
    for (const auto& [text, count] : texts)
        EXPECT_EQ(platform::ParseKeepClearText(text).size(), count) << text;
    std::string many;
    for (int i = 0; i < 20; ++i) many += "1,2,3,4;";
    EXPECT_EQ(platform::ParseKeepClearText(many).size(), platform::kMaxKeepClear);
}

}  // namespace
