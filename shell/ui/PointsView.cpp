/*
 * Shows the job's survey points in a grid and writes edited heights and codes back to the point
 * database. A cell's text is made on demand: the grid asks CPointTable, which maps the row to a
 * record through m_arrRowOrder and formats the database's value. Sorting changes m_arrRowOrder
 * alone, not the records. The table keeps its own row count, so FillFromDatabase has to run after
 * the number of points changes; the pane's idle handler sees to that. Deleting compacts the
 * database, which makes the old order useless, so the order is dropped and built again.
 */
#include "shell/ui/PointsView.h"

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/CalcMsg.h"
#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

const char* const kTitles[6] = {"Pt", "East", "North", "Hgt", "Dsn Hgt", "Code"};
const int kWidths[6] = {50, 100, 100, 75, 75, 50};
// The largest height the table takes (a point's height is kept to the
// millimetre up to about this size).
constexpr double kHeightLimit = 100000.0;

// Lowers byte by byte. The cast to unsigned char is needed because tolower is undefined for the
// negative values a plain char can hold.
std::string LowerText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Format3(double value)
{
    return wxString::Format("%.3f", value).utf8_string();
}

// kNoValue is 1e15 and is stored as a float, so the test uses a much lower bound instead of
// equality: rounding in the float cannot turn a missing height into a number.
std::string HeightText(double value)
{
    return value > 1e10 ? std::string("Null") : Format3(value);
}

}  // namespace

// The virtual table of the points: every cell is made from the database when
// it is asked for; edits go to CPointCug::OnEditFinish.
class CPointTable : public wxGridTableBase {
public:
    explicit CPointTable(CPointCug* owner) : m_owner(owner)
    {
        for (int c = 0; c < 6; ++c) m_titles[c] = kTitles[c];
    }

    // The count comes from m_rows and not from the database, because the grid must be told of each
    // change through SetRows before it may see another count.
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return 6; }

    // The record is checked against the live count as well as the row against m_rows: the database
    // may have shrunk since the last SetRows, and such a row then reads as empty until the table
    // is refilled.
    wxString GetValue(int row, int col) override
    {
        ++m_valuesMade;
        CPointDatabase* db = m_owner->m_pPoints;
        if (!db || row < 0 || row >= m_rows) return wxString();
        const std::int32_t rec = m_owner->RecordOfRow(row);
        if (rec < 0 || rec >= db->GetCount()) return wxString();
        switch (col) {
        case 0:
            return wxString::Format("%d", db->GetPointNumber(rec));
        case 1:
            return wxString::FromUTF8(Format3(db->GetX(rec)));
        case 2:
            return wxString::FromUTF8(Format3(db->GetY(rec)));
        case 3:
            return wxString::FromUTF8(HeightText(db->GetHeight(rec)));
        case 4:
            return wxString::FromUTF8(HeightText(db->GetDesignHeight(rec)));
        case 5:
            return wxString::FromUTF8(db->GetCode(rec));
        default:
            return wxString();
        }
    }

    // Nothing is stored in the table itself. If OnEditFinish refuses the text, the cell goes on
    // showing what the database holds.
    void SetValue(int row, int col, const wxString& value) override
    {
        m_owner->OnEditFinish(col, row, value.utf8_string(), false);
    }

    // This makes the cell's text, so it counts in m_valuesMade too.
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }

    // Rows are counted from 1, as the points are numbered.
    wxString GetRowLabelValue(int row) override { return wxString::Format("%d", row + 1); }
    wxString GetColLabelValue(int col) override
    {
        return col >= 0 && col < 6 ? wxString::FromUTF8(m_titles[col]) : wxString();
    }
    void SetColLabelValue(int col, const wxString& label) override
    {
        if (col >= 0 && col < 6) m_titles[col] = label.utf8_string();
    }

    // Changes the row count and tells the grid.
    void SetRows(int rows)
    {
        if (rows == m_rows) return;
        const int old = m_rows;
        // The new count is in place before the message goes out, since the grid may ask
        // GetNumberRows while it handles the message.
        m_rows = rows;
        // A table not yet attached to a grid has nobody to tell; the count alone is enough.
        if (!GetView()) return;
        if (rows > old) {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - old);
            GetView()->ProcessTableMessage(msg);
        } else {
            // Going from 10 rows to 7 reports 3 rows deleted at position 7. Which rows are named
            // does not matter for the contents, as each cell is read afresh.
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, old - rows);
            GetView()->ProcessTableMessage(msg);
        }
    }

    long ValuesMade() const { return m_valuesMade; }

private:
    CPointCug* m_owner;
    int m_rows = 0;
    std::string m_titles[6];
    long m_valuesMade = 0;
};

// ---- CPointCug ----------------------------------------------------------------

CPointCug::CPointCug(wxWindow* parent, wxWindowID id) : MyCug(parent, id, -1, -1)
{
    m_pTable = new CPointTable(this);
    // The second argument hands the table to the grid, which deletes it; m_pTable is only a
    // borrowed pointer for calls the base class does not offer.
    SetTable(m_pTable, true, wxGridSelectCells);
    // Number, east and north cannot be edited, in step with OnEditFinish, which turns away columns
    // below 3. SetColAttr takes over the attribute, so each column gets one of its own.
    for (int c = 0; c < 3; ++c) {
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        SetColAttr(c, attr);
    }
    SetDefaultColSize(30);
    SetRowLabelSize(60);
    Bind(wxEVT_GRID_SELECT_CELL, &CPointCug::OnSelectCell, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CPointCug::OnLabelClick, this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &CPointCug::OnEditorShown, this);
}

CPointCug::~CPointCug() = default;

long CPointCug::CellsMade() const
{
    return m_pTable->ValuesMade();
}

void CPointCug::SetDatabase(CPointDatabase* points, CAttributeTable* attributes,
                            const CBrantlowDoc* job)
{
    // A job without points is not kept, so SendPointOfRow sends nothing in that case.
    m_pJob = points ? job : nullptr;
    m_pPoints = points;
    m_pAttributes = attributes;
    // Attribute row i belongs to point record i: whatever compacts the
    // records must drop the attribute rows of the deleted points first.
    if (m_pPoints && m_pAttributes && !m_pPoints->GetAttributeTable())
        m_pPoints->SetAttributeTable(m_pAttributes);
    // The order holds record indexes of the database shown before; they mean nothing in the new
    // one.
    m_arrRowOrder.clear();
    FillFromDatabase();
}

// With the order {2, 0, 1}, row 0 shows record 2, while row 3, added after the sort, shows record
// 3. An entry outside the database also falls back to the row's own number. The result may still
// lie beyond the last record, so callers compare it with the count.
std::int32_t CPointCug::RecordOfRow(int row) const
{
    if (row < 0) return -1;
    const std::int32_t count = m_pPoints ? m_pPoints->GetCount() : 0;
    if (static_cast<std::size_t>(row) < m_arrRowOrder.size()) {
        const int rec = m_arrRowOrder[static_cast<std::size_t>(row)];
        if (rec >= 0 && rec < count) return rec;
    }
    return row;
}

// The reverse of RecordOfRow, by a linear search. With the order {2, 0, 1}, record 2 is in row 0
// and record 3 in row 3. An empty order means that rows and records agree.
int CPointCug::RowOfRecord(std::int32_t record) const
{
    if (record < 0) return -1;
    if (m_arrRowOrder.empty()) return record;
    const auto it = std::find(m_arrRowOrder.begin(), m_arrRowOrder.end(), record);
    if (it != m_arrRowOrder.end()) return static_cast<int>(it - m_arrRowOrder.begin());
    // Rows beyond the order show their own record.
    return record >= static_cast<std::int32_t>(m_arrRowOrder.size()) ? record : -1;
}

void CPointCug::FillFromDatabase()
{
    // An open editor is closed before the rows change, so that it does not stay over a cell that
    // now belongs to another point.
    if (IsCellEditControlEnabled()) DisableCellEditControl();
    BeginBatch();
    const int rows = m_pPoints ? std::max(0, m_pPoints->GetCount()) : 0;
    m_pTable->SetRows(rows);
    // The row labels hold the row's place: as wide as the largest one.
    SetRowLabelSize(TextWidth(std::string(std::to_string(std::max(1, rows)).size() + 1, '0')));
    for (int c = 0; c < 6; ++c) {
        SetTextAt(c, -1, kTitles[c]);
        SetColWidthAt(c, std::max(kWidths[c], MinimumColumnWidth(c)));
    }
    FitToWindow(0, 5);
    // A narrow pane scrolls sideways rather than cut the values.
    for (int c = 0; c < 6; ++c)
        if (GetColSize(c) < MinimumColumnWidth(c)) SetColSize(c, MinimumColumnWidth(c));
    EndBatch();
    ForceRefresh();
}

// Measures in the cell font and adds 12 pixels of margin, the same margin MinimumColumnWidth gives
// the titles.
int CPointCug::TextWidth(const std::string& text) const
{
    int w = 0, h = 0;
    const wxFont font = GetDefaultCellFont();
    GetTextExtent(wxString::FromUTF8(text), &w, &h, nullptr, nullptr, &font);
    return w + 12;
}

int CPointCug::FullWidth() const
{
    // Eight digits stand for the labels of a million rows: 1000000 has seven, and FillFromDatabase
    // adds one to spare.
    int width = TextWidth("00000000") + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    for (int c = 0; c < 6; ++c) width += std::max(kWidths[c], MinimumColumnWidth(c));
    return width;
}

int CPointCug::MinimumColumnWidth(int col) const
{
    // The widest value a column usually holds: a field's coordinates in
    // metres have seven digits before the point.
    static const char* const kSamples[6] = {"000000",   "0000000.000", "00000000.000",
                                            "0000.000", "0000.000",    "CODE"};
    if (col < 0 || col >= 6) return 0;
    int w = TextWidth(kSamples[col]);
    int lw = 0, lh = 0;
    const wxFont label = GetLabelFont();
    GetTextExtent(kTitles[col], &lw, &lh, nullptr, nullptr, &label);
    // The title is measured in the label font, which may be wider than the sample, as with a long
    // title over short values; the wider of the two wins.
    return std::max(w, lw + 12);
}

// Compares counts alone, which is cheap enough for each idle event. A value changed while the
// count stays the same is not noticed here.
bool CPointCug::RowsOutOfDate() const
{
    const int count = m_pPoints ? std::max(0, m_pPoints->GetCount()) : 0;
    return m_pTable->GetNumberRows() != count;
}

// Takes columns 0 to 4; the code column has no sort. The records stay where they are: the keys are
// copied out and sorted together with the record indexes, which become the new row order.
void CPointCug::SortBy(int column)
{
    if (!m_pPoints || column < 0 || column > 4) return;
    m_arrRowOrder.clear();
    const std::int32_t count = m_pPoints->GetCount();
    m_arrRowOrder.reserve(static_cast<std::size_t>(std::max(0, count)));
    if (column == 0) {
        std::vector<int> keys;
        keys.reserve(m_arrRowOrder.capacity());
        for (std::int32_t i = 0; i < count; ++i) {
            keys.push_back(m_pPoints->GetPointNumber(i));
            m_arrRowOrder.push_back(i);
        }
        // On entry keys[i] belongs to the record at m_arrRowOrder[i]; both lists must have the
        // same length and be filled in step.
        SortIntPairs(keys, m_arrRowOrder);
    } else {
        std::vector<double> keys;
        keys.reserve(m_arrRowOrder.capacity());
        for (std::int32_t i = 0; i < count; ++i) {
            double key = 0;
            switch (column) {
            case 1:
                key = m_pPoints->GetX(i);
                break;
            case 2:
                key = m_pPoints->GetY(i);
                break;
            case 3:
                key = m_pPoints->GetHeight(i);
                break;
            default:
                key = m_pPoints->GetDesignHeight(i);
                break;
            }
            keys.push_back(key);
            m_arrRowOrder.push_back(i);
        }
        SortDoublesWithInts(keys, m_arrRowOrder);
    }
    // The refill also redraws the cells, which would otherwise keep the texts of the old order.
    FillFromDatabase();
}

// The coordinates are read back from the cells' text, so the mark stands at the millimetre shown:
// an east of 1234.56789 is sent as 1234.568.
void CPointCug::SendPointOfRow(int row)
{
    if (row < 0 || row >= GetNumberRows() || !m_pJob) return;
    const std::string east = m_pTable->GetValue(row, 1).utf8_string();
    const std::string north = m_pTable->GetValue(row, 2).utf8_string();
    // Cells are empty when the row's record is no longer in the database; there is no place to
    // mark then.
    if (east.empty() || north.empty()) return;
    document::PointRecord record;
    record.x = std::strtod(east.c_str(), nullptr);
    record.y = std::strtod(north.c_str(), nullptr);
    document::Send(*m_pJob, {document::kMarkPoint, record});
}

void CPointCug::OnEditFinish(int col, int row, const std::string& text, bool cancelled)
{
    // A cancelled edit changes nothing.
    if (cancelled || !m_pPoints || col < 3 || col > 5) return;
    // An editor closed with its text unchanged writes nothing. Without this test a height of
    // 12.3457, shown as 12.346, would be rounded just by opening and leaving its cell.
    if (col == m_nEditCol && row == m_nEditRow &&
        LowerText(text) == LowerText(m_pTable->GetValue(row, col).utf8_string()))
        return;
    const std::string numberText = m_pTable->GetValue(row, 0).utf8_string();
    if (numberText.empty()) return;
    // The record is found again by the point number the row shows, so an edit follows the number
    // and not the row's place in the sort order.
    const std::int32_t rec = m_pPoints->FindPoint(std::atoi(numberText.c_str()));
    if (rec < 0) return;
    if (col == 5) {
        m_pPoints->SetCode(rec, text);
        return;
    }
    // An empty cell or "null" is no height. A height is kept to what a
    // point's height holds to the millimetre: beyond it the survey was in
    // another unit or the number was mistyped.
    double value = kNoValue;
    const std::string trimmed = kit::Trimmed(text);
    if (!trimmed.empty() && !kit::IsNullText(trimmed)) {
        const char* field = col == 3 ? "height" : "design height";
        std::string why;
        // The check returns no value for refused text and leaves the reason in why. For 250000 the
        // user sees the message and the database is not touched.
        const std::optional<double> typed =
            kit::CheckNumber(trimmed, field, kit::Between(-kHeightLimit, kHeightLimit), why);
        if (!typed) {
            platform::CurrentPrompt().Message("\"" + trimmed + "\" is refused. " + why +
                                              " The point keeps its value; \"null\" is no " +
                                              field + ".");
            return;
        }
        value = *typed;
    }
    if (col == 3)
        m_pPoints->SetHeight(rec, static_cast<float>(value));
    else
        m_pPoints->SetDesignHeight(rec, static_cast<float>(value));
}

void CPointCug::OnSelectCell(wxGridEvent& event)
{
    // The event comes before the cursor moves, so the grid still reports the row being left. It is
    // -1 as long as there is no cursor.
    const int oldRow = GetGridCursorRow();
    event.Skip();
    // The grid puts its first cursor on row 0 by itself once it has rows;
    // only a move from a row the user was on marks the point in the plan.
    if (oldRow >= 0 && event.GetRow() != oldRow) SendPointOfRow(event.GetRow());
}

void CPointCug::OnLabelClick(wxGridEvent& event)
{
    // A row label has column -1 and a column label has row -1. The corner has both and falls
    // through to the grid's own handling.
    if (event.GetCol() == -1 && event.GetRow() >= 0) {
        SendPointOfRow(event.GetRow());
        // Skipping lets the grid go on to select the row. The sort below returns without it, so a
        // click on a title sorts and does not select the column.
        event.Skip();
        return;
    }
    if (event.GetRow() == -1 && event.GetCol() >= 0 && event.GetCol() <= 4) {
        // Remembered so that DeleteSelectedPoints can sort the same way again after the records
        // have moved.
        m_nSortCol = event.GetCol();
        SortBy(m_nSortCol);
        return;
    }
    event.Skip();
}

void CPointCug::OnEditorShown(wxGridEvent& event)
{
    // OnEditFinish compares the typed text with this cell to tell an unchanged edit from a real
    // one.
    m_nEditCol = event.GetCol();
    m_nEditRow = event.GetRow();
    event.Skip();
}

// ---- CPointsView ----------------------------------------------------------------

CPointsView::CPointsView(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    SetBackgroundColour(*wxWHITE);
    m_pGrid = new CPointCug(this, 1296);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pGrid, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    m_pGrid->m_nSortCol = -1;
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // The callback is optional; calling an empty std::function would throw.
        if (event.IsShown() && onShown) onShown(kPaneId);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // The refill waits until the size event is done, because the sizer gives the grid its new
        // size only after this handler has skipped the event. Fitting the columns at once would
        // use the old width.
        CallAfter([this] { m_pGrid->FillFromDatabase(); });
    });
    // Points an import or another window added (or removed) since the table
    // was filled: the rows follow.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        // After the refill both counts agree, so the next idle event does nothing.
        if (m_pGrid->RowsOutOfDate()) m_pGrid->FillFromDatabase();
    });
}

int CPointsView::FullWidth() const
{
    // The table stands 5 pixels inside the pane on each side.
    return m_pGrid->FullWidth() + 10;
}

void CPointsView::SetDatabase(CPointDatabase* points, CAttributeTable* attributes,
                              const CBrantlowDoc* job)
{
    m_pGrid->SetDatabase(points, attributes, job);
}

void CPointsView::AdjustLayout()
{
    // The sizer runs first, so that the columns are fitted to the grid's present size.
    Layout();
    m_pGrid->FillFromDatabase();
}

void CPointsView::ClearSelection()
{
    m_pGrid->ClearSelection();
    m_pGrid->ForceRefresh();
}

// Adds up the selected cells per row. A block over columns 0 to 5 gives 6 and the point goes; a
// block over columns 0 to 3 gives 4 and the point stays.
int CPointsView::DeleteSelectedPoints()
{
    // Rows and how many of their cells are selected.
    std::map<int, int> rows;
    const wxGridBlocks blocks = m_pGrid->GetSelectedBlocks();
    for (const wxGridBlockCoords& block : blocks)
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            rows[row] += block.GetRightCol() - block.GetLeftCol() + 1;
    if (rows.empty()) {
        if (m_pGrid->GetGridCursorRow() < 0) return 0;
        rows[m_pGrid->GetGridCursorRow()] = 1;
    }
    // The selection names rows, which show other points once the records have moved.
    m_pGrid->ClearSelection();

    int deleted = 0;
    CPointDatabase* db = m_pGrid->GetDatabase();
    if (db) {
        // The row order is left alone during this loop, since RecordOfRow reads it for each row.
        // Records whose point number is not above zero are passed over and not counted.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->second <= 4) continue;
            const std::int32_t rec = m_pGrid->RecordOfRow(it->first);
            if (rec < 0 || rec >= db->GetCount() || db->GetPointNumber(rec) <= 0) continue;
            db->DeletePointAt(rec);
            ++deleted;
        }
        if (deleted > 0) {
            // The compaction drops the attribute rows of the deleted points
            // first (the table is bound to the database), so rows stay aligned.
            if (m_pGrid->GetAttributes() && !db->GetAttributeTable())
                db->SetAttributeTable(m_pGrid->GetAttributes());
            // Reload comes before the callback, so that whoever is told reads the database in its
            // new state.
            db->Reload();
            if (onPointsDeleted) onPointsDeleted();
        }
    }
    // The record indexes have changed: the old order means nothing now.
    m_pGrid->m_arrRowOrder.clear();
    AdjustLayout();
    // The order was cleared above, so the table stands in record order until this sort; a pane
    // that was never sorted stays that way.
    if (m_pGrid->m_nSortCol >= 0) m_pGrid->SortBy(m_pGrid->m_nSortCol);
    return deleted;
}

// Takes a point number, not a record index. An unknown number clears the selection, so that no
// other point looks like the one asked for.
void CPointsView::ShowPoint(std::int32_t number)
{
    CPointDatabase* db = m_pGrid->GetDatabase();
    if (!db) return;
    const std::int32_t rec = db->FindPoint(number);
    if (rec < 0) {
        ClearSelection();
        return;
    }
    const int row = m_pGrid->RowOfRecord(rec);
    if (row < 0 || row >= m_pGrid->GetNumberRows()) return;
    // Moving the cursor raises the grid's select event, so OnSelectCell may also mark the point in
    // the plan.
    m_pGrid->SetGridCursor(row, 0);
    // The last argument replaces the earlier selection instead of adding to it.
    m_pGrid->SelectBlock(row, 0, row, 5, false);
    m_pGrid->MakeCellVisible(row, 0);
    m_pGrid->ForceRefresh();
}
