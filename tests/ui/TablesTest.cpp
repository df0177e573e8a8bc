/*
 * Checks two grid controls through direct calls rather than real key presses or mouse clicks. The
 * colour blend, sort comparison and hint text are static functions of CUGExcel and run without a
 * window, while the other tests place a grid in the fixture's frame. There a test sets up cells,
 * selection or cursor, passes a key or menu command to the grid's handler and reads the outcome
 * back. Delete is where the two grids differ: CUGExcel clears the current cell, whereas MyCug can
 * remove whole rows.
 */
#include "tests/ui/UiTestSupport.h"

#include "kit/ui/MyCug.h"
#include "kit/ui/UGExcel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

// Gives each test a fresh, shown frame to act as parent of its grid. Tests create the grid with
// new and never delete it, because a wxWidgets parent window destroys its children.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "tables", wxDefaultPosition, wxSize(700, 500));
        m_frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a top-level window only queues the deletion, so events are pumped afterwards
        // to let it happen before the next test builds its frame.
        m_frame->Destroy();
        uitest::Pump();
    }
    wxFrame* m_frame = nullptr;
};

TEST(TablesBlend, BlendsFromTheSmallerValue)
{
    struct Case {
        std::uint32_t a, b;
        double f;
        std::uint32_t expected;
    };
    // The fraction is measured from the numerically smaller colour, so swapping the two arguments
    // changes nothing. Per channel in the first case: the low byte goes from 128 towards 255, 128
    // + 0.6 * 127 = 204.2, giving 0xCC; the other two go from 0 to 0.6 * 255 = 153, giving 0x99.
    const Case cases[] = {
        {0xFFFFFF, 0x000080, 0.6, 0x9999CC},  // white and RGB(128,0,0): RGB(204,153,153)
        {0x000080, 0xFFFFFF, 0.6, 0x9999CC}, {0x123456, 0x123456, 0.5, 0x123456},
        {0x000000, 0xFFFFFF, 0.0, 0x000000}, {0x000000, 0xFFFFFF, 1.0, 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUGExcel::BlendColors(c.a, c.b, c.f), c.expected)
            << std::hex << c.a << " " << c.b;
}

TEST(TablesSort, ComparesByDataType)
{
    using Cell = CUGExcel::SortCell;
    Cell a{CUGExcel::kTypeText, true, "apple", 0};
    Cell b{CUGExcel::kTypeText, true, "banana", 0};
    Cell empty1{CUGExcel::kTypeText, false, "", 0};
    Cell empty2{CUGExcel::kTypeText, false, "", 0};
    // As text "10" would sort before "9", so this pair tells a numeric comparison from a textual
    // one.
    Cell n1{CUGExcel::kTypeNumber, true, "9", 9};
    Cell n2{CUGExcel::kTypeNumber, true, "10", 10};
    EXPECT_EQ(CUGExcel::OnSortEvaluate(nullptr, nullptr, 0), 0);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(nullptr, &a, 0), 1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&a, nullptr, 0), -1);
    // Missing cells stay in place whatever the direction.
    EXPECT_EQ(CUGExcel::OnSortEvaluate(nullptr, &a, 2), 1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&a, nullptr, 2), -1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&a, &b, 0), -1);
    // Flag 2 reverses the order of two filled cells; flag 0 sorts them ascending.
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&a, &b, 2), 1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&empty1, &empty2, 0), 0);
    // An empty cell sorts after a filled one here, just as a missing cell does.
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&empty1, &a, 0), 1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&a, &empty1, 0), -1);
    // A number compares by value, not by its text.
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&n1, &n2, 0), -1);
    EXPECT_EQ(CUGExcel::OnSortEvaluate(&n2, &n1, 0), 1);
    EXPECT_EQ(CUGExcel::OnHint(3, 7), "Col:3 Row:7");
}

TEST_F(TablesTest, AccessorsTakeDataColumnsAndHiddenColumnsAreListed)
{
    // The constructor takes rows before columns (4 rows, 5 columns), while the cell accessors take
    // the column first and the row second.
    auto* grid = new CUGExcel(m_frame, wxID_ANY, 4, 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->FindDisplayedCol(c), c);
    EXPECT_EQ(grid->FindDisplayedCol(-1), 0);
    // Row -1 addresses the column heading.
    grid->SetTextAt(2, -1, "Title");
    EXPECT_EQ(grid->GetTextAt(2, -1), "Title");

    grid->HideCol(1);
    grid->HideCol(3);
    // Hidden column 1 resolves to its shown neighbour on the left, column 0.
    EXPECT_EQ(grid->FindDisplayedCol(1), 0);
    // With columns 1 and 3 hidden, data column 4 is only the third one on screen; the accessors
    // must still use its data number.
    grid->SetTextAt(4, 0, "x");
    EXPECT_EQ(grid->GetTextAt(4, 0), "x");

    // The popup of the top heading lists the hidden columns in hiding order,
    // and enumerating twice gives the same list.
    for (int pass = 0; pass < 2; ++pass) {
        const auto items = grid->OnMenuStart(0, -1, CUGExcel::kSectionTopHeading);
        std::vector<std::string> texts;
        for (const auto& item : items) texts.push_back(item.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"Reset cells", "Hide Col", "Un-Hide col 1",
                                                   "Un-Hide col 3", "", "Change Column Font",
                                                   "Change Column Back Color"}));
    }
    const auto cellItems = grid->OnMenuStart(0, 0, CUGExcel::kSectionGrid);
    ASSERT_EQ(cellItems.size(), 3u);
    EXPECT_EQ(cellItems[0].id, CUGExcel::kMenuChangeFont);
    EXPECT_TRUE(grid->OnMenuStart(0, 0, CUGExcel::kSectionCorner).empty());

    // An un-hide command carries the data column number as an offset from the base id, not the
    // entry's position in the popup.
    grid->OnMenuCommand(0, -1, CUGExcel::kSectionTopHeading, CUGExcel::kMenuUnhideBase + 1);
    EXPECT_TRUE(grid->IsColShown(1));
    EXPECT_EQ(grid->GetColWidthAt(1), grid->GetDefaultColSize());
    EXPECT_EQ(grid->HiddenCols(), std::vector<int>{3});
    grid->OnMenuCommand(0, -1, CUGExcel::kSectionTopHeading, CUGExcel::kMenuUnhideBase + 3);
    EXPECT_TRUE(grid->HiddenCols().empty());
    grid->OnMenuCommand(2, -1, CUGExcel::kSectionTopHeading, CUGExcel::kMenuHideCol);
    EXPECT_FALSE(grid->IsColShown(2));
}

TEST_F(TablesTest, SpreadsheetMoves)
{
    auto* grid = new CUGExcel(m_frame, wxID_ANY, 5, 3);
    struct Case {
        int col, row, key, mods, tcol, trow;
    };
    // Tab wraps within its row, while Return moves right and goes on to the start of the next row
    // after the last column. End jumps to the bottom only from the last column and Home to the top
    // only from the first; elsewhere both leave the cursor alone. Ctrl with an arrow goes to the
    // edge of the grid.
    const Case cases[] = {
        {2, 1, WXK_TAB, 0, 0, 1},
        {0, 1, WXK_TAB, wxMOD_SHIFT, 2, 1},
        {1, 1, WXK_TAB, 0, 2, 1},
        {2, 1, WXK_RETURN, 0, 0, 2},
        {0, 1, WXK_RETURN, 0, 1, 1},
        {2, 1, WXK_END, 0, 2, 4},
        {1, 1, WXK_END, 0, 1, 1},
        {0, 3, WXK_HOME, 0, 0, 0},
        {1, 3, WXK_HOME, 0, 1, 3},
        {2, 2, WXK_LEFT, wxMOD_CONTROL, 0, 2},
        {1, 3, WXK_UP, wxMOD_CONTROL, 1, 0},
        {0, 2, WXK_RIGHT, wxMOD_CONTROL, 2, 2},
        {1, 0, WXK_DOWN, wxMOD_CONTROL, 1, 4},
    };
    for (const Case& c : cases) {
        // Every case places the cursor itself, so no case depends on where the previous one ended.
        grid->GotoCellAt(c.col, c.row);
        grid->OnKeyDown(c.key, c.mods);
        EXPECT_EQ(grid->GetGridCursorCol(), c.tcol) << c.key << " from " << c.col << "," << c.row;
        EXPECT_EQ(grid->GetGridCursorRow(), c.trow) << c.key << " from " << c.col << "," << c.row;
    }
    // Delete clears the current cell of a plain grid.
    grid->SetTextAt(1, 1, "gone");
    grid->GotoCellAt(1, 1);
    grid->OnKeyDown(WXK_DELETE, 0);
    EXPECT_EQ(grid->GetTextAt(1, 1), "");
}

TEST_F(TablesTest, BaseTableDeletesRowsWhoseFirstCellIsSelected)
{
    auto* grid = new MyCug(m_frame, wxID_ANY, 8, 3);
    for (int r = 0; r < 8; ++r) grid->SetTextAt(0, r, std::to_string(r));
    EXPECT_EQ(grid->GetRowLabelValue(0), "0");

    // Only the current cell, not in column 0: nothing goes.
    grid->GotoCellAt(1, 4);
    grid->OnKeyDown(WXK_DELETE, 0);
    EXPECT_EQ(grid->GetNumberRows(), 8);
    EXPECT_EQ(grid->GetTextAt(1, 4), "");

    // Whole rows 2, 5 and 3.
    grid->SelectBlock(2, 0, 2, 2, false);
    grid->SelectBlock(5, 0, 5, 2, true);
    grid->SelectBlock(3, 0, 3, 2, true);
    grid->OnKeyDown(WXK_DELETE, 0);
    ASSERT_EQ(grid->GetNumberRows(), 5);
    std::vector<std::string> left;
    for (int r = 0; r < 5; ++r) left.push_back(grid->GetTextAt(0, r));
    EXPECT_EQ(left, (std::vector<std::string>{"0", "1", "4", "6", "7"}));
    // Row labels count from 0 and follow the position, so the last row is labelled 4 although its
    // cell holds "7".
    EXPECT_EQ(grid->GetRowLabelValue(4), "4");

    // Current cell in column 0 alone deletes its row.
    grid->ClearSelection();
    grid->GotoCellAt(0, 0);
    grid->OnKeyDown(WXK_DELETE, 0);
    EXPECT_EQ(grid->GetNumberRows(), 4);
    EXPECT_EQ(grid->GetTextAt(0, 0), "1");

    // Insert needs the whole current row selected.
    grid->GotoCellAt(1, 1);
    grid->SelectBlock(1, 1, 1, 1, false);
    grid->OnKeyDown(WXK_INSERT, 0);
    EXPECT_EQ(grid->GetNumberRows(), 4);
    grid->SelectBlock(1, 0, 1, 2, false);
    grid->OnKeyDown(WXK_INSERT, 0);
    ASSERT_EQ(grid->GetNumberRows(), 5);
    // The blank row goes in at the current row 1 and pushes the row holding "4" down to row 2.
    EXPECT_EQ(grid->GetTextAt(0, 1), "");
    EXPECT_EQ(grid->GetTextAt(0, 2), "4");
}

TEST_F(TablesTest, TypingStartsEditingWithTheCharacter)
{
    auto* grid = new MyCug(m_frame, wxID_ANY, 3, 3);
    // The size event makes the frame lay out its only child, so the grid fills the client area
    // before an editor opens in it.
    m_frame->SendSizeEvent();
    uitest::Pump();
    grid->GotoCellAt(1, 1);
    grid->StartEditCurrent('7');
    ASSERT_TRUE(grid->IsCellEditControlShown());
    auto* editor = grid->GetCellEditor(1, 1);
    auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    // GetCellEditor hands out a counted reference that the caller must release. The text control
    // stays usable afterwards because the grid still holds the editor.
    editor->DecRef();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "7");
    grid->SaveEditControlValue();
    grid->DisableCellEditControl();
    EXPECT_EQ(grid->GetTextAt(1, 1), "7");
}

}  // namespace
