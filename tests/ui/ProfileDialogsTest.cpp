// The profile work's small dialogs under Xvfb: Profile Alignment and Profile
// Design give back every filled row (blank rows between them passed over, an
// empty height read as 0.0), refuse a half-filled row or a text that is not a
// number and keep the caller's rows on a refusal; the variable batter dialog
// takes typing only in the rows its mode varies and gives back the nine
// values.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "drains/ui/ProfileDialogs.h"
#include "kit/ui/MyCug.h"
#include "platform/Prompt.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using drainsui::CDrainVariableBatter;
using drainsui::CProfileAlignment;
using drainsui::CProfileDesignTable;
using Rows = std::vector<std::vector<std::string>>;

// Clears the grid first so that rows typed for an earlier case cannot leak into this one. Cells a
// row does not list stay empty, so {} makes a blank row. The grid must already have enough rows
// and columns, as none are added.
void FillGrid(MyCug& grid, const Rows& rows)
{
    grid.ClearGrid();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCellValue(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
}

// One typed table and its expected outcome. For a refused case the three lists repeat the caller's
// original rows, since a refusal must change nothing; `told` is looked at for refused cases alone.
// The design table has two columns and leaves `third` empty.
struct TableCase {
    const char* what;
    Rows typed;
    bool accepted;
    std::vector<std::string> first, second, third;  // the lists after OK
    const char* told;                               // a piece of the message
};

// Works on one dialog for the whole table of cases, calling TransferDataFromWindow directly
// instead of pressing OK, so a refusal can be followed by the next case. Row numbers in the
// messages count from 0: "Row 1" is the second row of the grid.
TEST(ProfileDialogs, ProfileAlignmentGivesBackEveryFilledRow)
{
    platform::ScopedPrompt prompt;
    const std::vector<std::string> east{"1000.0", "1050.0"}, north{"2000.0", "2010.0"},
        height{"50.1", "49.9"};
    CProfileAlignment dialog(nullptr, true, east, north, height);
    EXPECT_EQ(dialog.GetTitle(), "Profile Alignment");
    MyCug* grid = dialog.GetGrid();
    ASSERT_EQ(grid->GetNumberCols(), 3);
    EXPECT_EQ(grid->GetNumberRows(), 2000);
    EXPECT_EQ(grid->GetColLabelValue(2), "Height");
    EXPECT_EQ(grid->GetCellValue(1, 0), "1050.0");
    EXPECT_EQ(grid->GetCellValue(1, 2), "49.9");
    dialog.Show();
    uitest::Pump();
    EXPECT_TRUE(
        uitest::SaveWindowShot(&dialog, "ProfileAlignment", std::chrono::milliseconds(100)));

    // In the "north alone" case row 0 is complete and would be accepted by itself; expecting the
    // original lists shows that no part of a table is handed over before every row has passed.
    const TableCase cases[] = {
        {"rows after a blank row are kept",
         {{"1", "2", "3"}, {}, {"4", "5", "6"}},
         true,
         {"1", "4"},
         {"2", "5"},
         {"3", "6"},
         ""},
        {"an empty height reads 0.0", {{"1", "2", ""}}, true, {"1"}, {"2"}, {"0.0"}, ""},
        {"a north alone is told",
         {{"1", "2", "3"}, {"", "5", "6"}},
         false,
         east,
         north,
         height,
         "Row 1 has no east"},
        {"a height alone is told",
         {{"", "", "6"}},
         false,
         east,
         north,
         height,
         "Row 0 has no east"},
        {"a text that is no number is told",
         {{"1", "2x", "3"}},
         false,
         east,
         north,
         height,
         "\"2x\" is not a number"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted case overwrites the lists, so they are put back each time. Otherwise a
        // refused case would be compared with the rows of the case before it, such as {"1", "4"},
        // and not with the caller's.
        dialog.m_east = east, dialog.m_north = north, dialog.m_height = height;
        FillGrid(*grid, c.typed);
        const std::size_t told = prompt->Count();
        EXPECT_EQ(dialog.TransferDataFromWindow(), c.accepted);
        EXPECT_EQ(dialog.m_east, c.first);
        EXPECT_EQ(dialog.m_north, c.second);
        EXPECT_EQ(dialog.m_height, c.third);
        // A refusal gives exactly one message, however many cells are wrong, and an accepted table
        // gives none.
        EXPECT_EQ(prompt->Count(), told + (c.accepted ? 0 : 1));
        if (!c.accepted)
            EXPECT_NE(prompt->LastText().find(c.told), std::string::npos) << prompt->LastText();
    }
    dialog.Hide();

    // Without heights: two columns, the height list of empty texts.
    CProfileAlignment plain(nullptr, false, {}, {}, {});
    EXPECT_EQ(plain.GetGrid()->GetNumberCols(), 2);
    FillGrid(*plain.GetGrid(), {{"7", "8"}});
    ASSERT_TRUE(plain.TransferDataFromWindow());
    // The height list keeps the same length as the others, one empty text per filled row, so the
    // three can still be walked by one index.
    EXPECT_EQ(plain.m_height, std::vector<std::string>{""});
}

// Two blank rows in a row do not end the table: the row at 200 after them is still read. Unlike
// the alignment dialog, which reads an empty height as 0.0, a distance without a design height is
// refused here.
TEST(ProfileDialogs, ProfileDesignEndsOnlyAtTheLastRow)
{
    platform::ScopedPrompt prompt;
    const std::vector<std::string> d{"0.000", "100.000"}, h{"50.000", "49.500"};
    CProfileDesignTable dialog(nullptr, d, h);
    EXPECT_EQ(dialog.GetTitle(), "Profile Design");
    EXPECT_EQ(dialog.GetGrid()->GetColLabelValue(0), "Distance");
    EXPECT_EQ(dialog.GetGrid()->GetColLabelValue(1), "Design");
    EXPECT_EQ(dialog.GetGrid()->GetCellValue(1, 1), "49.500");
    dialog.Show();
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "ProfileDesign", std::chrono::milliseconds(100)));
    const TableCase cases[] = {
        {"rows after a blank row are kept",
         {{"0", "50"}, {}, {}, {"200", "48"}},
         true,
         {"0", "200"},
         {"50", "48"},
         {},
         ""},
        {"a distance alone is told",
         {{"0", "50"}, {"10", ""}},
         false,
         d,
         h,
         {},
         "Row 1 has no design height"},
        {"a height that is no number is told",
         {{"0", "fifty"}},
         false,
         d,
         h,
         {},
         "\"fifty\" is not a number"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored for each case because the accepted one replaces both lists, and the refused
        // ones must find the caller's rows unchanged.
        dialog.m_distances = d, dialog.m_heights = h;
        FillGrid(*dialog.GetGrid(), c.typed);
        EXPECT_EQ(dialog.TransferDataFromWindow(), c.accepted);
        EXPECT_EQ(dialog.m_distances, c.first);
        EXPECT_EQ(dialog.m_heights, c.second);
        if (!c.accepted)
            EXPECT_NE(prompt->LastText().find(c.told), std::string::npos) << prompt->LastText();
    }
}

// Runs the dialog modally once per mode. The nine boxes have consecutive ids from IDC_UP_MIN, in
// the order of m_values: indexes 0 to 5 are the batters and 6 to 8 the widths.
TEST(ProfileDialogs, VariableBatterTakesTypingInTheRowsItsModeVaries)
{
    platform::ScopedPrompt prompt;
    for (bool grades : {true, false}) {
        SCOPED_TRACE(grades ? "batters vary" : "the width varies");
        CDrainVariableBatter dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Variable grade to minimise haul distance");
        // Set before ShowModal, because the boxes are filled and enabled from these members by the
        // time the dialog is on screen. The values differ from one another, so a swapped pair
        // would be noticed.
        dialog.m_values = {2, 3, 4, 5, 6, 7, 10, 12, 14};
        dialog.m_grades = grades;
        int okAnswer = 0;
        std::vector<bool> enabled;
        std::string refused;
        // ShowModal does not return until the dialog closes, so the steps are registered
        // beforehand and run while it is open; they must end by pressing OK.
        uitest::WhenShown(dialog, [&] {
            for (int i = 0; i < 9; ++i)
                enabled.push_back(dialog.Box(CDrainVariableBatter::IDC_UP_MIN + i)->IsEnabled());
            EXPECT_EQ(dialog.Box(CDrainVariableBatter::IDC_UP_MIN + 7)->GetValue(), "12");
            uitest::SaveWindowShot(&dialog,
                                   grades ? "VariableBatterGrades" : "VariableBatterWidth");
            // A typed box that holds no number is refused and named.
            const int typed = grades ? CDrainVariableBatter::IDC_DOWN_MIN + 1
                                     : CDrainVariableBatter::IDC_WIDTH_MIN + 2;
            dialog.Box(typed)->SetValue("steep");
            // Called directly so that the refusal leaves the dialog open; the box is then given a
            // valid 8.5 for the real OK.
            if (!dialog.TransferDataFromWindow()) refused = prompt->LastText();
            dialog.Box(typed)->SetValue("8.5");
            // A box that takes no typing keeps its value whatever it shows.
            dialog
                .Box(grades ? CDrainVariableBatter::IDC_WIDTH_MIN
                            : CDrainVariableBatter::IDC_UP_MIN)
                ->SetValue("junk");
            uitest::Press(dialog, wxID_OK);
        });
        okAnswer = dialog.ShowModal();
        EXPECT_EQ(okAnswer, wxID_OK);
        // The two modes are exact opposites: a box that takes typing in one is disabled in the
        // other, so the width pattern is obtained by inverting this one.
        const std::vector<bool> batters{true, true, true, true, true, true, false, false, false};
        std::vector<bool> widths;
        for (bool b : batters) widths.push_back(!b);
        EXPECT_EQ(enabled, grades ? batters : widths);
        EXPECT_NE(refused.find(grades ? "down batter preferred" : "width max"), std::string::npos)
            << refused;
        // Just the typed box changes: 6 becomes 8.5 at index 4 when batters vary, 14 becomes 8.5
        // at index 8 when the width does. The "junk" put in a disabled box, index 6 or 0, neither
        // blocks OK nor replaces the 10 or 2 held there.
        const std::array<double, 9> expected =
            grades ? std::array<double, 9>{2, 3, 4, 5, 8.5, 7, 10, 12, 14}
                   : std::array<double, 9>{2, 3, 4, 5, 6, 7, 10, 12, 8.5};
        EXPECT_EQ(dialog.m_values, expected);
    }
}

}  // namespace
