/*
 * Drives a CPointsView pane in a real window against a small in-memory job, checking what its grid
 * shows and what edits, sorts, deletions and cursor moves do to the points and attributes behind
 * it. The fixture hands the pane pointers to the job's two tables through SetDatabase; tests then
 * act on the grid as a user would and read the result back from the tables, the grid's cells or
 * the recorded prompt. The grid row equals the record index until a heading is clicked, so tests
 * that sort first have to look points up by number.
 */
#include "tests/ui/UiTestSupport.h"

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "shell/ui/PointsView.h"
#include "tests/support/PointTestJob.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

namespace {

// The frame owns the pane as its child window, so destroying the frame also removes the pane; the
// fixture deletes neither pointer itself.
class PointsPaneTest : public PointTestJob {
protected:
    void SetUp() override
    {
        PointTestJob::SetUp();
        Open();
        m_frame = new wxFrame(nullptr, wxID_ANY, "points", wxDefaultPosition, wxSize(700, 500));
        m_pane = new CPointsView(m_frame);
        m_frame->Show();
        uitest::Pump();
    }
    void TearDown() override
    {
        // A top-level window's Destroy defers the deletion to the event loop, hence the pump. The
        // pane holds on to the job's tables, so it has to be gone before the base class takes the
        // job down.
        m_frame->Destroy();
        uitest::Pump();
        PointTestJob::TearDown();
    }

    // Five points with an attribute "n" holding each record's original index.
    void AddFive()
    {
        // The numbers, easts and norths are each in a different order, so a sort by one column
        // cannot be mistaken for a sort by another. The 1e15 height of point 7 stands for "no
        // height", and it is the one point given a design height.
        Add(10, 5.0, 50.0, 1.5f, false, "AB");
        Add(3, 1.0, 40.0, 2.5f, false, "CD");
        Add(7, 4.0, 10.0, 1e15f, false, "EF", 3.25f);
        Add(1, 3.0, 30.0, 0.5f, false, "GH");
        Add(5, 2.0, 20.0, 4.5f, false, "IJ");
        m_points.RebuildIndexes();
        m_attributes.AddColumn("n", CAttributeTable::kInteger);
        m_attributes.AddRows(m_points.GetCount());
        // Storing the original index in each row lets a test see, after records are removed,
        // whether attribute row i still travels with record i.
        for (int i = 0; i < m_points.GetCount(); ++i) m_attributes.SetInt(i, 0, i);
        m_pane->SetDatabase(&m_points, &m_attributes);
    }

    CPointCug* Grid() const { return m_pane->GetGrid(); }
    // Takes the column first, as Type and OnEditFinish do, while wxGrid's own calls take the row
    // first.
    std::string Cell(int col, int row) const
    {
        return Grid()->GetCellValue(row, col).utf8_string();
    }

    // Types into a cell through the grid's editor; Escape or Enter ends it.
    void Type(int col, int row, const std::string& text, bool cancel)
    {
        Grid()->SetGridCursor(row, col);
        Grid()->EnableCellEditControl();
        ASSERT_TRUE(Grid()->IsCellEditControlShown());
        wxGridCellEditor* editor = Grid()->GetCellEditor(row, col);
        auto* ctrl = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        // GetCellEditor hands out a counted reference that the caller must release. The control
        // stays valid because the grid keeps its own reference to the editor.
        editor->DecRef();
        ASSERT_NE(ctrl, nullptr);
        ctrl->SetValue(wxString::FromUTF8(text));
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = cancel ? WXK_ESCAPE : WXK_RETURN;
        key.SetEventObject(ctrl);
        ctrl->GetEventHandler()->ProcessEvent(key);
        // The key goes straight to the control's handler; should the editor still be open
        // afterwards, it is closed here so that the next call starts from a grid that is not
        // editing.
        if (Grid()->IsCellEditControlEnabled()) Grid()->DisableCellEditControl();
        uitest::Pump();
    }

    void ClickHeading(int col)
    {
        // Row -1 with a real column is how wxGrid reports a click on a column heading; a row label
        // is the reverse, with column -1.
        wxGridEvent event(Grid()->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, Grid(), -1, col);
        Grid()->ProcessWindowEvent(event);
    }

    wxFrame* m_frame = nullptr;
    CPointsView* m_pane = nullptr;
};

TEST_F(PointsPaneTest, EmptyJobShowsHeadingsOnly)
{
    m_pane->SetDatabase(&m_points, &m_attributes);
    EXPECT_EQ(Grid()->GetNumberRows(), 0);
    ASSERT_EQ(Grid()->GetNumberCols(), 6);
    const char* titles[] = {"Pt", "East", "North", "Hgt", "Dsn Hgt", "Code"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Grid()->GetColLabelValue(c), titles[c]);
    m_pane->SetDatabase(nullptr, nullptr);
    EXPECT_EQ(Grid()->GetNumberRows(), 0);
}

TEST_F(PointsPaneTest, ShowsThePointsOfTheDatabase)
{
    AddFive();
    ASSERT_EQ(Grid()->GetNumberRows(), 5);
    EXPECT_EQ(Cell(0, 0), "10");
    EXPECT_EQ(Cell(1, 0), "5.000");
    EXPECT_EQ(Cell(2, 0), "50.000");
    EXPECT_EQ(Cell(3, 0), "1.500");
    EXPECT_EQ(Cell(4, 0), "Null");
    EXPECT_EQ(Cell(3, 2), "Null");
    EXPECT_EQ(Cell(4, 2), "3.250");
    EXPECT_EQ(Cell(5, 1), "CD");
    // Rows are counted from 1, as the points are numbered.
    EXPECT_EQ(Grid()->GetRowLabelValue(0), "1");
    EXPECT_EQ(Grid()->GetRowLabelValue(4), "5");
    EXPECT_TRUE(Grid()->IsReadOnly(0, 0));
    EXPECT_TRUE(Grid()->IsReadOnly(0, 2));
    EXPECT_FALSE(Grid()->IsReadOnly(0, 3));
}

TEST_F(PointsPaneTest, EditsWriteTheDatabaseAndCancelWritesNothing)
{
    AddFive();
    struct Case {
        int col;
        std::string text;
        bool cancel;
        double height;  // expected for col 3/4 of row 1 (point 3)
    };
    // The cases run in sequence on the same record, so a cancelled one expects the value left by
    // the case before it: "99" with Escape still finds 12.5. Empty text and "null" in either case
    // both clear the height.
    const Case cases[] = {
        {3, "12.5", false, 12.5}, {3, "99", true, 12.5},    {3, "NULL", false, 1e15},
        {3, "7", false, 7},       {3, "null", false, 1e15}, {3, "8.25", false, 8.25},
        {3, "", false, 1e15},     {4, "4.5", false, 4.5},   {4, "", false, 1e15},
        {4, "3", true, 1e15},
    };
    for (const Case& c : cases) {
        Type(c.col, 1, c.text, c.cancel);
        const double got = c.col == 3 ? m_points.GetHeight(1) : m_points.GetDesignHeight(1);
        // Heights are stored as float, and 1e15f differs from the double 1e15 by millions, so a
        // cleared height is recognised by its size and not by a near comparison.
        if (c.height > 1e10)
            EXPECT_GT(got, 1e10) << c.text;
        else
            EXPECT_NEAR(got, c.height, 1e-6) << c.text;
    }
    // A cancelled edit reported by the editor writes nothing either.
    Grid()->OnEditFinish(3, 1, "55", true);
    EXPECT_GT(m_points.GetHeight(1), 1e10);
}

TEST_F(PointsPaneTest, BadHeightIsRefusedWithAMessage)
{
    AddFive();
    Type(3, 0, "abc", false);
    EXPECT_NEAR(m_points.GetHeight(0), 1.5, 1e-6);
    EXPECT_TRUE(m_prompt->Saw("abc"));
}

TEST_F(PointsPaneTest, AHeightIsTakenOnlyWhenItIsOneAndSaysWhyWhenNot)
{
    AddFive();
    struct Entry {
        const char* typed;
        bool taken;
        double stored;
    };
    // The accepted 100000 and the refused -100001 sit close to the limits, so a shifted bound
    // would show up here.
    const Entry entries[] = {{"abc", false, 1.5},      {"99999999", false, 1.5},
                             {"-100001", false, 1.5},  {"12.5", true, 12.5},
                             {"-35.25", true, -35.25}, {"100000", true, 100000}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.typed);
        // Written past the grid so that each entry starts from the same height; a refused entry
        // must then leave exactly 1.5 behind.
        m_points.SetHeight(0, 1.5f);
        const std::size_t before = m_prompt->Count();
        Type(3, 0, e.typed, false);
        EXPECT_NEAR(m_points.GetHeight(0), e.stored, 1e-3);
        if (e.taken) {
            EXPECT_EQ(m_prompt->Count(), before) << m_prompt->LastText();
        } else {
            ASSERT_EQ(m_prompt->Count(), before + 1) << "refused once, with a word";
            EXPECT_NE(m_prompt->LastText().find(e.typed), std::string::npos)
                << m_prompt->LastText();
            EXPECT_NE(m_prompt->LastText().find("height"), std::string::npos);
            EXPECT_EQ(Cell(3, 0), "1.500") << "the cell shows the height kept";
        }
    }
}

TEST_F(PointsPaneTest, CodesAreWrittenAsTypedButNotForACaseChange)
{
    AddFive();
    // "ab" differs from the stored "AB" in case alone, so the stored code stays as it was; "Drain"
    // is a different code and is stored with its case intact.
    Type(5, 0, "ab", false);
    EXPECT_EQ(m_points.GetCode(0), "AB");
    Type(5, 0, "Drain", false);
    EXPECT_EQ(m_points.GetCode(0), "Drain");
    Type(5, 0, "X", true);
    EXPECT_EQ(m_points.GetCode(0), "Drain");
}

TEST_F(PointsPaneTest, SortingByHeadingsAndShowingAPoint)
{
    AddFive();
    ClickHeading(0);
    EXPECT_EQ(Grid()->m_nSortCol, 0);
    std::vector<std::string> numbers;
    for (int r = 0; r < 5; ++r) numbers.push_back(Cell(0, r));
    // The order is numeric: sorted as text, "10" would come before "3".
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "3", "5", "7", "10"}));

    ClickHeading(1);
    std::vector<std::string> easts;
    for (int r = 0; r < 5; ++r) easts.push_back(Cell(1, r));
    EXPECT_EQ(easts, (std::vector<std::string>{"1.000", "2.000", "3.000", "4.000", "5.000"}));

    // "Code" does not sort.
    ClickHeading(5);
    EXPECT_EQ(Grid()->m_nSortCol, 1);
    EXPECT_EQ(Cell(1, 0), "1.000");

    m_pane->ShowPoint(7);  // east 4 is row 3 after the sort by east
    EXPECT_EQ(Grid()->GetGridCursorRow(), 3);
    // Column 5 is the last one, so the whole row is selected and not just the cell under the
    // cursor. ShowPoint takes a point number; one that is not found clears the selection.
    EXPECT_TRUE(Grid()->IsInSelection(3, 5));
    EXPECT_EQ(Cell(0, 3), "7");

    m_pane->ShowPoint(999);
    EXPECT_FALSE(Grid()->IsSelection());

    // Deleted points (negative numbers) sort first by number.
    m_points.DeletePointAt(2);
    ClickHeading(0);
    EXPECT_EQ(Cell(0, 0), "-7");
}

TEST_F(PointsPaneTest, DeletingWholeRowsDeletesThePointsAndKeepsAttributesAligned)
{
    AddFive();
    int updates = 0;
    m_pane->onPointsDeleted = [&] { ++updates; };
    Grid()->SelectBlock(1, 0, 1, 5, false);  // point 3
    Grid()->SelectBlock(3, 0, 3, 4, true);   // point 1: five of six cells
    Grid()->SelectBlock(4, 0, 4, 3, true);   // point 5: four cells only, kept
    // Two rows go in one call, and the callback fires once for the whole deletion, not once per
    // point.
    EXPECT_EQ(m_pane->DeleteSelectedPoints(), 2);
    EXPECT_EQ(updates, 1);
    ASSERT_EQ(m_points.GetCount(), 3);
    EXPECT_EQ(m_points.FindPoint(3), -1);
    EXPECT_EQ(m_points.FindPoint(1), -1);
    ASSERT_GE(m_points.FindPoint(5), 0);
    ASSERT_EQ(m_attributes.GetRowCount(), 3);
    // Row i of the attributes still belongs to record i.
    const int original[] = {0, 2, 4};  // points 10, 7, 5
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_attributes.GetInt(i, 0), original[i]) << i;
    EXPECT_EQ(Grid()->GetNumberRows(), 3);
    EXPECT_EQ(Cell(0, 2), "5");
}

TEST_F(PointsPaneTest, DeletingAfterASortDeletesTheShownPoints)
{
    AddFive();
    // Row 0 now shows point 1, which is record 3. Using the row directly as a record index would
    // delete point 10 instead.
    ClickHeading(0);                         // rows: 1, 3, 5, 7, 10
    Grid()->SelectBlock(0, 0, 0, 5, false);  // point 1
    EXPECT_EQ(m_pane->DeleteSelectedPoints(), 1);
    EXPECT_EQ(m_points.FindPoint(1), -1);
    EXPECT_GE(m_points.FindPoint(3), 0);
    EXPECT_EQ(Cell(0, 0), "3");  // sorted again
}

TEST_F(PointsPaneTest, RowsSendTheirPointToThePlanView)
{
    AddFive();
    // The pane tells the job's plan views; another job's views hear nothing.
    CBrantlowDoc job, other;
    m_pane->SetDatabase(&m_points, &m_attributes, &job);
    std::vector<document::PointRecord> marked;
    int otherHeard = 0;
    const int id = document::Subscribe(job, [&](const document::Message& m) {
        EXPECT_EQ(m.code, 21);
        ASSERT_TRUE(std::holds_alternative<document::PointRecord>(m.record));
        marked.push_back(std::get<document::PointRecord>(m.record));
    });
    const int otherId = document::Subscribe(other, [&](const document::Message&) { ++otherHeard; });
    Grid()->SetGridCursor(0, 0);
    // Drops whatever the first cursor placement sent, so the counts below start from a known row.
    marked.clear();
    Grid()->SetGridCursor(2, 1);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_DOUBLE_EQ(marked[0].x, 4.0);
    EXPECT_DOUBLE_EQ(marked[0].y, 10.0);
    Grid()->SetGridCursor(2, 3);  // same row: nothing
    EXPECT_EQ(marked.size(), 1u);
    // A click on the row label sends the point as well: row 4 is point 5, at east 2.
    wxGridEvent side(Grid()->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, Grid(), 4, -1);
    Grid()->ProcessWindowEvent(side);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_DOUBLE_EQ(marked[1].x, 2.0);
    EXPECT_EQ(otherHeard, 0);
    // Without a job nothing is sent.
    m_pane->SetDatabase(&m_points, &m_attributes);
    Grid()->SetGridCursor(3, 1);
    EXPECT_EQ(marked.size(), 2u);
    // The callbacks capture local variables by reference, so they are removed before those
    // variables go out of scope.
    document::Unsubscribe(id);
    document::Unsubscribe(otherId);
}

TEST_F(PointsPaneTest, LargeJobOpensWithoutMakingEveryRow)
{
    constexpr int kCount = 1000000;
    for (int i = 0; i < kCount; ++i)
        m_points.AppendRecord(0, i + 1, i * 0.5, i * 0.25, 100.0f, "", "", 0, 1e15f, 1e15f, 1e15f,
                              0, false);
    m_points.RebuildIndexes();
    m_pane->SetDatabase(&m_points, &m_attributes);
    uitest::Pump();
    EXPECT_EQ(Grid()->GetNumberRows(), kCount);
    // Cells are made on demand: a million rows of six columns would otherwise need six million.
    // Reading the last row below still gives the right number, since record i was numbered i + 1.
    EXPECT_LT(Grid()->CellsMade(), 10000);
    EXPECT_EQ(Cell(0, kCount - 1), std::to_string(kCount));
}

}  // namespace
