/*
 * Checks the frame's layout arithmetic and the reading and writing of serial port and GPS
 * settings. The layout tests pass plain numbers and compare exact pixels, so a change in rounding
 * shows at once. The settings tests install a memory store as the current settings, since the
 * functions under test look the store up themselves instead of taking it as an argument. Each of
 * those tests therefore sets the store first and puts back nullptr as its last step.
 */
#include "shell/FrameRules.h"
#include "kit/DisplayModes.h"
#include "gps/GpsSettings.h"

#include <gtest/gtest.h>

#include "platform/Settings.h"

using gps::BaudRateOfIndex;
using gps::GpsOptions;
using gps::ReadGpsOptions;
using gps::ReadSerialSettings;
using gps::SerialSettings;
using gps::WriteSerialSettings;
using kit::DockingPaneWidth;
using kit::kDesktopMode;
using kit::kTabletMode;
using kit::kTabletSmallMode;
using kit::StatusBarFontHeight;
using shell::SplitMessageLines;
using shell::TilePlanAndProfile;
using shell::TileRect;
using shell::TileVerticalColumns;

namespace {

TEST(FrameRules, PaneWidthAndFontByDisplayMode)
{
    EXPECT_EQ(DockingPaneWidth(kDesktopMode), 300);
    EXPECT_EQ(DockingPaneWidth(kTabletMode), 300);
    EXPECT_EQ(DockingPaneWidth(kTabletSmallMode), 400);
    EXPECT_EQ(StatusBarFontHeight(13, kDesktopMode), 13);
    EXPECT_EQ(StatusBarFontHeight(13, kTabletMode), 19);  // 19.5 toward zero
    EXPECT_EQ(StatusBarFontHeight(13, kTabletSmallMode), 26);
}

TEST(FrameRules, TheTabbedPanesWidenToShowThePointsTableWithinAThirdOfTheScreen)
{
    struct Case {
        int mode, table, screen, width;
    };
    // A third of the screen caps the table's width, but the mode's own pane width is the floor.
    // 1280 / 3 gives 426 in place of 548, while 600 / 3 gives 200, below the floor, so 300 stays.
    for (const Case& c :
         {Case{kDesktopMode, 250, 1920, 300}, Case{kDesktopMode, 548, 1920, 548},
          Case{kDesktopMode, 548, 1280, 426}, Case{kDesktopMode, 548, 600, 300},
          Case{kTabletSmallMode, 350, 1920, 400}, Case{kTabletSmallMode, 900, 1920, 640}})
        EXPECT_EQ(kit::TabbedPaneWidth(c.mode, c.table, c.screen), c.width)
            << c.mode << " " << c.table << " " << c.screen;
}

TEST(FrameRules, TileVerticalColumns)
{
    // One, none or four windows give an empty list, which means no tiling in columns.
    EXPECT_TRUE(TileVerticalColumns(1, 900, 600).empty());
    EXPECT_TRUE(TileVerticalColumns(0, 900, 600).empty());
    EXPECT_TRUE(TileVerticalColumns(4, 900, 600).empty());
    EXPECT_EQ(TileVerticalColumns(2, 900, 600),
              (std::vector<TileRect>{{0, 0, 450, 600}, {450, 0, 450, 600}}));
    // 1000 / 3 is cut to 333, so the columns end at 999 and one pixel stays uncovered.
    EXPECT_EQ(TileVerticalColumns(3, 1000, 600),
              (std::vector<TileRect>{{0, 0, 333, 600}, {333, 0, 333, 600}, {666, 0, 333, 600}}));
}

TEST(FrameRules, TilePlanAndProfile)
{
    TileRect plan, other;
    // The plan takes the lower three fifths: 705 splits into 282 above and 423 below, with nothing
    // lost between them.
    TilePlanAndProfile(1000, 705, plan, other);
    EXPECT_EQ(plan, (TileRect{0, 282, 1000, 423}));
    EXPECT_EQ(other, (TileRect{0, 0, 1000, 282}));
}

struct LinesCase {
    std::string text;
    std::vector<std::string> items;
};

TEST(FrameRules, MessageLines)
{
    // A final line break adds no empty item, but a text without any line still gives one. Only the
    // line feed splits, so a carriage return stays on its item.
    const LinesCase cases[] = {
        {"one\ntwo", {"one", "two"}}, {"one\n", {"one"}},         {"\n", {""}}, {"", {""}},
        {"a\r\nb", {"a\r", "b"}},     {"a\n\nb", {"a", "", "b"}},
    };
    for (const LinesCase& c : cases) EXPECT_EQ(SplitMessageLines(c.text), c.items) << c.text;
}

TEST(FrameRules, SerialSettingsDefaultsAndRoundTrip)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    SerialSettings s = ReadSerialSettings("Comms1");
    EXPECT_EQ(s.values, (std::array<short, 6>{4, 0, 1, 0, 0, 0}));
    EXPECT_EQ(BaudRateOfIndex(s.Baud()), 2400);
    // The values mostly differ by position, so the reads below by name show that the fifth is
    // HandShaking and the sixth Connector.
    s.values = {10, 1, 0, 1, 2, 3};
    WriteSerialSettings("Comms2", s);
    EXPECT_EQ(platform::CurrentSettings().GetInt("Comms2", "HandShaking", -1), 2);
    EXPECT_EQ(platform::CurrentSettings().GetInt("Comms2", "Connector", -1), 3);
    EXPECT_EQ(ReadSerialSettings("Comms2").values, s.values);
    // The section name keeps the ports apart: writing Comms2 leaves Comms1 at its defaults.
    EXPECT_EQ(ReadSerialSettings("Comms1").values, (std::array<short, 6>{4, 0, 1, 0, 0, 0}));
    EXPECT_EQ(BaudRateOfIndex(11), 230400);
    // Index 11 is the last with a rate; the one after it gives 0.
    EXPECT_EQ(BaudRateOfIndex(12), 0);
    platform::SetCurrentSettings(nullptr);
}

TEST(FrameRules, GpsOptions)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    GpsOptions o = ReadGpsOptions();
    EXPECT_FALSE(o.alarmIfNotRtk);
    EXPECT_TRUE(o.stopRecordingOnAlarm);
    EXPECT_TRUE(o.beepOnPointAdd);
    EXPECT_DOUBLE_EQ(o.alarmPlanDeviation, 3.0);
    EXPECT_DOUBLE_EQ(o.rtkPrecision, 0.010);
    // The deviation is stored as text and the flag as a number.
    platform::CurrentSettings().SetString("GPS", "AlarmPlanDeviationS", "0.25");
    platform::CurrentSettings().SetInt("GPS", "STopRecordingOnAlarm", 0);
    o = ReadGpsOptions();
    EXPECT_DOUBLE_EQ(o.alarmPlanDeviation, 0.25);
    EXPECT_FALSE(o.stopRecordingOnAlarm);
    platform::SetCurrentSettings(nullptr);
}

}  // namespace
