/*
 * Adds spreadsheet behaviour to wxGrid: checked cell access, columns hidden and shown again, a
 * right-click menu for fonts and colours, and its own cursor keys. The cell accessors take the
 * column first and the row second, where wxGrid takes the row first. A right click asks
 * OnMenuStart for the items of the clicked section and passes the choice to OnMenuCommand, which
 * works on the cells SelectedCells gathers. The list of hidden columns feeds the menu, and the
 * list of fonts lets cells with the same look share one.
 */
#include "kit/ui/UGExcel.h"

#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

const wxColour kBorder(157, 157, 161);

}  // namespace

CUGExcel::CUGExcel(wxWindow* parent, wxWindowID id, int rows, int cols)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE)
{
    // With a negative count no table is made here, and one already present is kept.
    if (rows >= 0 && cols >= 0 && !GetTable()) CreateGrid(rows, cols, wxGridSelectCells);
    // Called from a constructor, this runs the version of this class, never an override in a
    // derived class.
    OnSetup();
    Bind(wxEVT_KEY_DOWN, &CUGExcel::OnKeyDownEvent, this);
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CUGExcel::OnRightClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CUGExcel::OnRightClick, this);
}

CUGExcel::~CUGExcel() = default;

void CUGExcel::OnSetup()
{
    const wxFont arial = FindOrCreateFont(wxFont(wxFontInfo(10)
                                                     .FaceName("Arial")
                                                     .Weight(wxFONTWEIGHT_EXTRALIGHT)
                                                     .Encoding(wxFONTENCODING_CP1252)));
    SetDefaultCellFont(arial);
    SetLabelFont(arial);
    SetGridLineColour(kBorder);
    SetLabelBackgroundColour(*wxWHITE);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_TOP);
    SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_TOP);
    SetCellHighlightPenWidth(3);
    SetCellHighlightColour(*wxBLACK);
    EnableDragColSize(true);
    EnableDragRowSize(true);
    // OnKeyDown steps through data columns, so Tab would jump about the screen if columns could be
    // dragged into another order.
    EnableDragColMove(false);
    DisableDragGridSize();
}

// ---- column lookup ----------------------------------------------------------

int CUGExcel::FindDisplayedCol(int dataCol) const
{
    // 0 is the answer for a hidden or unknown column as well as for the first position, so a
    // caller that must tell them apart has to test the column beforehand.
    if (dataCol < 0 || dataCol >= GetNumberCols() || !IsColShown(dataCol)) return 0;
    return GetColPos(dataCol);
}

int CUGExcel::DataColAt(int displayedCol) const
{
    // Unlike FindDisplayedCol, a position outside the grid gives -1 and so cannot be taken for a
    // column.
    if (displayedCol < 0 || displayedCol >= GetNumberCols()) return -1;
    return GetColAt(displayedCol);
}

void CUGExcel::SetNumberRows(int rows)
{
    const int now = GetNumberRows();
    // Rows are added and removed at the end, so the remaining ones keep their numbers and
    // contents. Going from 10 rows to 7 calls DeleteRows(7, 3), which removes rows 7 to 9.
    if (rows > now)
        AppendRows(rows - now);
    else if (rows < now)
        DeleteRows(rows, now - rows);
}

void CUGExcel::SetNumberCols(int cols)
{
    const int now = GetNumberCols();
    if (cols > now)
        AppendCols(cols - now);
    else if (cols < now)
        DeleteCols(cols, now - cols);
}

// ---- accessors ----------------------------------------------------------------

int CUGExcel::SetTextAt(int dataCol, int row, const std::string& text)
{
    // The result is 0 when the text was set and 1 when the cell does not exist. Row -1 is the
    // column heading, which is why it is handled before the row check that would refuse it.
    if (dataCol < 0 || dataCol >= GetNumberCols()) return 1;
    if (row == -1) {
        SetColLabelValue(dataCol, wxString::FromUTF8(text));
        return 0;
    }
    if (row < 0 || row >= GetNumberRows()) return 1;
    SetCellValue(row, dataCol, wxString::FromUTF8(text));
    return 0;
}

std::string CUGExcel::GetTextAt(int dataCol, int row) const
{
    // A cell outside the grid reads as an empty text, the same as an existing cell without text.
    if (dataCol < 0 || dataCol >= GetNumberCols()) return {};
    if (row == -1) return GetColLabelValue(dataCol).utf8_string();
    if (row < 0 || row >= GetNumberRows()) return {};
    return GetCellValue(row, dataCol).utf8_string();
}

int CUGExcel::SetBackColorAt(int dataCol, int row, const wxColour& colour)
{
    if (dataCol < 0 || dataCol >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return 1;
    SetCellBackgroundColour(row, dataCol, colour);
    return 0;
}

int CUGExcel::DeleteCellAt(int dataCol, int row)
{
    if (dataCol < 0 || dataCol >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return 1;
    // The text of a read-only cell stays. The test has to come before SetAttr, because the
    // read-only flag can be part of the cell attribute dropped there.
    if (!IsReadOnly(row, dataCol)) SetCellValue(row, dataCol, wxString());
    SetAttr(row, dataCol, nullptr);
    return 0;
}

int CUGExcel::SetColWidthAt(int dataCol, int width)
{
    // Reports 0 for an unknown column too, so the result does not tell whether a width was set.
    if (dataCol < 0 || dataCol >= GetNumberCols()) return 0;
    SetColSize(dataCol, width);
    return 0;
}

int CUGExcel::GetColWidthAt(int dataCol) const
{
    if (dataCol < 0 || dataCol >= GetNumberCols()) return 0;
    return GetColSize(dataCol);
}

int CUGExcel::GotoCellAt(int dataCol, int row)
{
    if (dataCol < 0 || dataCol >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return 1;
    SetGridCursor(row, dataCol);
    MakeCellVisible(row, dataCol);
    return 0;
}

int CUGExcel::GotoColAt(int dataCol)
{
    // Keeps the cursor's row. Without a cursor wxGrid reports row -1, which becomes row 0 here.
    return GotoCellAt(dataCol, std::max(0, GetGridCursorRow()));
}

int CUGExcel::GetCurrentColAt() const
{
    return std::max(0, GetGridCursorCol());
}

int CUGExcel::SelectRangeAt(int startCol, int startRow, int endCol, int endRow)
{
    if (GetNumberCols() == 0 || GetNumberRows() == 0) return 1;
    // The last argument replaces the earlier selection instead of adding to it.
    SelectBlock(startRow, startCol, endRow, endCol, false);
    return 0;
}

// Lists the selection as (column, row) pairs, block by block and row by row: columns 0 to 1 in
// rows 1 to 2 give (0,1), (1,1), (0,2), (1,2). wxGrid's blocks may overlap, so a cell can appear
// twice, and callers should do nothing that goes wrong when repeated.
void CUGExcel::SelectedCells(std::vector<std::pair<int, int>>& cells) const
{
    cells.clear();
    const wxGridBlocks blocks = GetSelectedBlocks();
    for (const wxGridBlockCoords& block : blocks) {
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            for (int col = block.GetLeftCol(); col <= block.GetRightCol(); ++col)
                cells.emplace_back(col, row);
    }
    // With nothing selected the cursor's cell counts as the selection, so the menu commands still
    // have a cell to work on.
    if (cells.empty() && GetGridCursorRow() >= 0 && GetGridCursorCol() >= 0)
        cells.emplace_back(GetGridCursorCol(), GetGridCursorRow());
}

int CUGExcel::EnumFirstSelectedAt(int* col, int* row)
{
    // The enumeration walks a copy of the selection, so the caller may change cells or the
    // selection between calls. Starting a second enumeration on the same grid ends the first.
    SelectedCells(m_enumCells);
    m_enumPos = 0;
    return EnumNextSelectedAt(col, row);
}

int CUGExcel::EnumNextSelectedAt(int* col, int* row)
{
    // At the end the result is 1, and col and row keep their former values.
    if (m_enumPos >= m_enumCells.size()) return 1;
    *col = m_enumCells[m_enumPos].first;
    *row = m_enumCells[m_enumPos].second;
    ++m_enumPos;
    return 0;
}

void CUGExcel::StartEditCurrent(int character)
{
    if (GetGridCursorRow() < 0 || GetGridCursorCol() < 0 || !CanEnableCellControl()) return;
    EnableCellEditControl();
    // A positive character replaces the cell's text, as when typing over a cell, with the caret
    // behind it. With 0 or less the editor opens on the present text.
    if (character > 0 && IsCellEditControlShown()) {
        wxGridCellEditor* editor = GetCellEditor(GetGridCursorRow(), GetGridCursorCol());
        if (editor) {
            // Editors whose control is not a text field are opened but receive no character.
            if (auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl())) {
                text->SetValue(wxString(wxUniChar(character)));
                text->SetInsertionPointEnd();
            }
            // GetCellEditor hands out a counted reference, which would leak without this release.
            editor->DecRef();
        }
    }
}

// Scales the shown columns of the range in proportion until they fill the window beside the row
// labels: widths 100 and 300 in 600 pixels become 150 and 450. Columns outside the range are not
// deducted, and as the division rounds down, a few pixels may stay free at the right.
void CUGExcel::FitToWindow(int startCol, int endCol)
{
    startCol = std::max(0, startCol);
    endCol = std::min(endCol, GetNumberCols() - 1);
    int total = 0;
    for (int c = startCol; c <= endCol; ++c) total += IsColShown(c) ? GetColSize(c) : 0;
    const int width = GetClientSize().x - GetRowLabelSize();
    // Guards the division when no column of the range is shown, and keeps the widths when the
    // window has no room yet.
    if (total <= 0 || width <= 0) return;
    for (int c = startCol; c <= endCol; ++c)
        if (IsColShown(c)) SetColSize(c, GetColSize(c) * width / total);
}

// ---- hiding -----------------------------------------------------------------------

void CUGExcel::HideCol(int dataCol)
{
    // A column that is already hidden is turned away, which keeps it from entering m_hidden twice.
    if (dataCol < 0 || dataCol >= GetNumberCols() || !IsColShown(dataCol)) return;
    BeginBatch();
    m_hidden.push_back(dataCol);
    wxGrid::HideCol(dataCol);
    EndBatch();
    ForceRefresh();
}

void CUGExcel::UnhideCol(int dataCol, int width)
{
    const auto it = std::find(m_hidden.begin(), m_hidden.end(), dataCol);
    // Works just for columns listed by HideCol; one hidden by other means stays as it is.
    if (it == m_hidden.end()) return;
    BeginBatch();
    m_hidden.erase(it);
    // Erasing shifts the later entries, so a walk by GetNextHiddenCol has to begin again.
    m_restart = 1;
    wxGrid::ShowCol(dataCol);
    // The column comes back without its own font and colours. A negative width stands for the
    // default size.
    SetColAttr(dataCol, nullptr);
    SetColWidthAt(dataCol, width < 0 ? GetDefaultColSize() : width);
    EndBatch();
    ForceRefresh();
}

// Gives one hidden column per call, in the order they were hidden, then -1, after which the next
// call starts over: with columns 2 and 5 hidden the calls return 2, 5, -1, 2. A caller should go
// on until -1, or the next walk begins in the middle.
int CUGExcel::GetNextHiddenCol()
{
    if (m_restart == 1) m_hiddenCursor = 0;
    if (m_hiddenCursor >= m_hidden.size()) {
        m_restart = 1;
        return -1;
    }
    m_restart = 0;
    return m_hidden[m_hiddenCursor++];
}

// ---- fonts ---------------------------------------------------------------------------

wxFont CUGExcel::FindOrCreateFont(const wxFont& font)
{
    // Fonts are compared by their native description, so two separately built fonts with equal
    // settings end up as one shared entry.
    const wxString description = font.GetNativeFontInfoDesc();
    for (const wxFont& f : m_fonts)
        if (f.GetNativeFontInfoDesc() == description) return f;
    m_fonts.push_back(font);
    return m_fonts.back();
}

// ---- popup menu -----------------------------------------------------------------------

std::vector<CUGExcel::MenuItem> CUGExcel::OnMenuStart(int, int, int section)
{
    std::vector<MenuItem> items;
    if (section == kSectionTopHeading) {
        items.push_back({kMenuResetCells, "Reset cells"});
        items.push_back({kMenuHideCol, "Hide Col"});
        // The column number travels inside the command number, and OnMenuCommand subtracts the
        // base again. Running to -1 also rewinds the walk for the next menu.
        for (int col = GetNextHiddenCol(); col != -1; col = GetNextHiddenCol())
            items.push_back({kMenuUnhideBase + col, "Un-Hide col " + std::to_string(col)});
        items.push_back({kMenuSeparator, ""});
        items.push_back({kMenuChangeColumnFont, "Change Column Font"});
        items.push_back({kMenuChangeColumnBackColor, "Change Column Back Color"});
    } else if (section == kSectionGrid) {
        items.push_back({kMenuChangeFont, "Change Font"});
        items.push_back({kMenuChangeBackColor, "Change Back Color"});
        items.push_back({kMenuResetCells, "Reset cells"});
    }
    return items;
}

void CUGExcel::OnRightClick(wxGridEvent& event)
{
    const int col = event.GetCol();
    const int row = event.GetRow();
    int section = kSectionGrid;
    // wxGrid marks labels with -1: row -1 with a column is the top heading, column -1 with a row
    // is the side heading, and both at -1 are the corner.
    if (event.GetEventType() == wxEVT_GRID_LABEL_RIGHT_CLICK)
        section = row == -1 && col >= 0   ? kSectionTopHeading
                  : col == -1 && row >= 0 ? kSectionSideHeading
                                          : kSectionCorner;
    const std::vector<MenuItem> items = OnMenuStart(col, row, section);
    if (items.empty()) return;
    wxMenu menu;
    for (const MenuItem& item : items) {
        if (item.text.empty() || item.id == -1)
            menu.AppendSeparator();
        else
            menu.Append(item.id, wxString::FromUTF8(item.text));
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // Closing the menu without a choice gives wxID_NONE and runs nothing.
    if (chosen != wxID_NONE) OnMenuCommand(col, row, section, chosen);
}

// The font and colour passed in preset the dialog and are overwritten on OK; after a cancel they
// are unchanged.
bool CUGExcel::ChooseCellFont(wxFont& font, wxColour& colour)
{
    wxFontData data;
    data.SetInitialFont(font);
    data.SetColour(colour);
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    font = dialog.GetFontData().GetChosenFont();
    colour = dialog.GetFontData().GetColour();
    return true;
}

bool CUGExcel::ChooseColour(wxColour& colour)
{
    wxColourData data;
    data.SetColour(colour);
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    colour = dialog.GetColourData().GetColour();
    return true;
}

void CUGExcel::OnMenuCommand(int col, int row, int, int item)
{
    const int dataCol = col;
    // These numbers are open-ended, one for each column, so they are tested before the switch. The
    // fixed commands must therefore stay below the base.
    if (item >= kMenuUnhideBase) {
        UnhideCol(item - kMenuUnhideBase, -1);
        return;
    }
    switch (item) {
    case kMenuHideCol:
        HideCol(dataCol);
        break;
    case kMenuChangeFont: {
        if (row < 0 || dataCol < 0) break;
        wxFont font = GetCellFont(row, dataCol);
        wxColour colour = GetCellTextColour(row, dataCol);
        if (ChooseCellFont(font, colour)) {
            // The clicked cell supplies the dialog's starting values, but the choice goes to the
            // selected cells or, without a selection, to the cursor's cell.
            const wxFont shared = FindOrCreateFont(font);
            std::vector<std::pair<int, int>> cells;
            SelectedCells(cells);
            for (const auto& [c, r] : cells) {
                SetCellFont(r, c, shared);
                SetCellTextColour(r, c, colour);
            }
        }
        ForceRefresh();
        break;
    }
    case kMenuChangeBackColor: {
        if (row < 0 || dataCol < 0) break;
        wxColour colour = GetCellBackgroundColour(row, dataCol);
        if (ChooseColour(colour)) {
            std::vector<std::pair<int, int>> cells;
            SelectedCells(cells);
            for (const auto& [c, r] : cells) SetCellBackgroundColour(r, c, colour);
        }
        ForceRefresh();
        break;
    }
    case kMenuChangeColumnFont:
    case kMenuChangeColumnBackColor: {
        if (dataCol < 0 || dataCol >= GetNumberCols()) break;
        // The change is prepared on a new attribute that takes over the column's present settings,
        // so setting a font keeps the background colour and a cancel leaves the column untouched.
        // GetAttr adds a reference, hence the DecRef after merging.
        wxGridCellAttr* attr = new wxGridCellAttr;
        if (GetTable() && GetTable()->GetAttrProvider()) {
            if (wxGridCellAttr* old = GetTable()->GetAttr(-1, dataCol, wxGridCellAttr::Col)) {
                attr->MergeWith(old);
                old->DecRef();
            }
        }
        bool changed = false;
        if (item == kMenuChangeColumnFont) {
            wxFont font = attr->HasFont() ? attr->GetFont() : GetDefaultCellFont();
            wxColour colour =
                attr->HasTextColour() ? attr->GetTextColour() : GetDefaultCellTextColour();
            if ((changed = ChooseCellFont(font, colour))) {
                attr->SetFont(FindOrCreateFont(font));
                attr->SetTextColour(colour);
            }
        } else {
            wxColour colour = attr->HasBackgroundColour() ? attr->GetBackgroundColour()
                                                          : GetDefaultCellBackgroundColour();
            if ((changed = ChooseColour(colour))) attr->SetBackgroundColour(colour);
        }
        // SetColAttr takes over the reference to the new attribute; when nothing was chosen it has
        // to be released here.
        if (changed)
            SetColAttr(dataCol, attr);
        else
            attr->DecRef();
        ForceRefresh();
        break;
    }
    case kMenuResetCells:
        ResetSelectedCells();
        break;
    default:
        break;
    }
}

void CUGExcel::ResetSelectedCells()
{
    // The editor is closed, and its text stored, before the attributes that may supply it are
    // dropped. Texts stay; only the formatting is reset.
    if (IsCellEditControlEnabled()) DisableCellEditControl();
    std::vector<std::pair<int, int>> cells;
    SelectedCells(cells);
    for (const auto& [c, r] : cells) SetAttr(r, c, nullptr);
    ForceRefresh();
}

// ---- keyboard ------------------------------------------------------------------------

void CUGExcel::OnKeyDownEvent(wxKeyEvent& event)
{
    // Skip passes the key on to wxGrid. While an editor is open it gets every key, so Tab or
    // Delete there does not act on the grid.
    if (IsCellEditControlShown() || !OnKeyDown(event.GetKeyCode(), event.GetModifiers()))
        event.Skip();
}

// Works out a target cell and moves there at the end; true means the key is used up, false leaves
// it to wxGrid. Tab wraps within its row. Return goes on to the next row: with 5 columns and 10
// rows, column 4 of row 3 leads to column 0 of row 4, and from row 9 it stays in row 9.
bool CUGExcel::OnKeyDown(int key, int modifiers)
{
    const int cols = GetNumberCols();
    const int rows = GetNumberRows();
    if (cols == 0 || rows == 0) return false;
    const int col = GetCurrentColAt();
    const int row = std::max(0, GetGridCursorRow());
    int tcol = col;
    int trow = row;
    const bool ctrl = (modifiers & wxMOD_CONTROL) != 0;
    switch (key) {
    case WXK_TAB:
        if (modifiers & wxMOD_SHIFT)
            tcol = col == 0 ? cols - 1 : col - 1;
        else
            tcol = col + 1 >= cols ? 0 : col + 1;
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (col + 1 >= cols) {
            tcol = 0;
            trow = std::min(row + 1, rows - 1);
        } else {
            tcol = col + 1;
        }
        break;
    case WXK_END:
        if (col == cols - 1) trow = rows - 1;
        break;
    case WXK_HOME:
        if (col == 0) trow = 0;
        break;
    case WXK_LEFT:
        // Plain arrow keys are left to wxGrid; with Ctrl they jump to the edge of the grid.
        if (!ctrl) return false;
        tcol = 0;
        break;
    case WXK_UP:
        if (!ctrl) return false;
        trow = 0;
        break;
    case WXK_RIGHT:
        if (!ctrl) return false;
        tcol = cols - 1;
        break;
    case WXK_DOWN:
        if (!ctrl) return false;
        trow = rows - 1;
        break;
    case WXK_DELETE:
        DeleteCellAt(col, row);
        // Dropping the attributes does not repaint the cell by itself.
        RefreshBlock(row, col, row, col);
        return true;
    default:
        return false;
    }
    // The selection is cleared just when the cursor moves, so a key without effect keeps it.
    if (tcol != col || trow != row) {
        ClearSelection();
        GotoCellAt(tcol, trow);
    }
    return true;
}

// ---- helpers ----------------------------------------------------------------------------

std::string CUGExcel::OnHint(int dataCol, long row)
{
    return "Col:" + std::to_string(dataCol) + " Row:" + std::to_string(row);
}

std::uint32_t CUGExcel::BlendColors(std::uint32_t a, std::uint32_t b, double f)
{
    // The numerically smaller colour is the start whatever the argument order, so f = 0 gives the
    // smaller and f = 1 the larger. Blending 0x0000FF and 0x010000 at 0.5 takes the lowest channel
    // from 255 to 255 - 127 = 128 and gives 0x000080.
    const std::uint32_t small = std::min(a, b);
    const std::uint32_t large = std::max(a, b);
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int s = static_cast<int>((small >> shift) & 0xFF);
        const int l = static_cast<int>((large >> shift) & 0xFF);
        // The difference may be negative, since the smaller colour can have the larger channel.
        // With f outside 0 to 1 the mask below would wrap the channel.
        const int channel = s + static_cast<int>(std::trunc((l - s) * f));
        result |= static_cast<std::uint32_t>(channel & 0xFF) << shift;
    }
    return result;
}

int CUGExcel::OnSortEvaluate(const SortCell* cell1, const SortCell* cell2, int flags)
{
    // Missing cells are settled before the swap, so they come last in both directions.
    if (!cell1 && !cell2) return 0;
    if (!cell1) return 1;
    if (!cell2) return -1;
    // Swapping reverses the order: 5 against 9 is compared as 9 against 5 and gives 1, which puts
    // 9 first.
    if (flags & 2) std::swap(cell1, cell2);
    auto byText = [&]() {
        if (!cell1->hasText) return 1;
        if (!cell2->hasText) return -1;
        // Compares bytes, so capitals come before small letters: "B" precedes "a".
        const int c = std::strcmp(cell1->text.c_str(), cell2->text.c_str());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    // The type of the first cell after the swap decides how both are compared.
    switch (cell1->type) {
    case kTypeText:
        // Two cells without text are equal; byText alone would put the first behind the second.
        return cell1->hasText || cell2->hasText ? byText() : 0;
    case kTypeNumber:
    case kTypeBool:
    case kTypeCurrency:
        return cell1->number < cell2->number ? -1 : cell1->number > cell2->number ? 1 : 0;
    default:
        return byText();
    }
}
