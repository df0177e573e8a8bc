/*
 * Turns keys, typing and double-clicks into row deletion, row insertion and cell edits on top of
 * CUGExcel. Both row operations read the selection first, then change the table, renumber the side
 * heading and repaint.
 */
#include "kit/ui/MyCug.h"

#include <algorithm>

MyCug::MyCug(wxWindow* parent, wxWindowID id, int rows, int cols) : CUGExcel(parent, id, rows, cols)
{
    NumberRows();
    // Enter ends the edit where the grid proposes and does not open the next cell.
    Bind(wxEVT_CHAR, &MyCug::OnChar, this);
    // The event is not skipped, so the grid's own double-click handling does not run as well.
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& event) {
        SetGridCursor(event.GetRow(), event.GetCol());
        StartEditCurrent();
    });
}

void MyCug::NumberRows()
{
    if (!dynamic_cast<wxGridStringTable*>(GetTable())) return;
    for (int r = 0; r < GetNumberRows(); ++r) SetRowLabelValue(r, wxString::Format("%d", r));
}

bool MyCug::OnKeyDown(int key, int modifiers)
{
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
        DeleteSelectedRows();
        return true;
    }
    if (key == WXK_INSERT || key == WXK_NUMPAD_INSERT) {
        InsertAboveWholeRow();
        return true;
    }
    return CUGExcel::OnKeyDown(key, modifiers);
}

std::vector<int> MyCug::DeleteSelectedRows()
{
    std::vector<int> rows;
    int col = 0;
    int row = 0;
    for (int more = EnumFirstSelectedAt(&col, &row); more == 0;
         more = EnumNextSelectedAt(&col, &row)) {
        if (col != 0) continue;
        // Keeps the rows ascending and without duplicates whatever order the selection comes in:
        // 5, 2, 5 becomes 2, 5.
        const auto at = std::lower_bound(rows.begin(), rows.end(), row);
        if (at == rows.end() || *at != row) rows.insert(at, row);
    }
    if (rows.empty()) return rows;
    BeginBatch();
    ClearSelection();
    // From the bottom up, because a deletion shifts the rows below it: with 2 and 5, deleting 2
    // first would turn row 5 into row 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteRowAt(*it);
    EndBatch();
    NumberRows();
    ForceRefresh();
    return rows;
}

void MyCug::DeleteRowAt(int row)
{
    DeleteRows(row, 1);
}

bool MyCug::InsertAboveWholeRow()
{
    const int current = GetGridCursorRow();
    int count = 0;
    int col = 0;
    int row = 0;
    for (int more = EnumFirstSelectedAt(&col, &row); more == 0;
         more = EnumNextSelectedAt(&col, &row))
        if (row == current) ++count;
    bool inserted = false;
    // With 4 columns, 3 selected cells of the current row insert nothing.
    if (current >= 0 && count == GetNumberCols()) {
        InsertRows(current, 1);
        NumberRows();
        inserted = true;
    }
    ForceRefresh();
    return inserted;
}

void MyCug::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // HasModifiers looks at Ctrl and Alt but not Shift, so a capital letter still starts an edit.
    if (key == WXK_TAB || key == WXK_ESCAPE || key == WXK_RETURN || IsCellEditControlShown() ||
        key < 32 || event.HasModifiers()) {
        event.Skip();
        return;
    }
    StartEditCurrent(event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey())
                                                       : key);
}
