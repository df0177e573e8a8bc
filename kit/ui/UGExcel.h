// The program's spreadsheet-style table window.
//
// Every accessor takes a data column (the column of the table's data); the
// grid finds the position that shows it, so columns can be hidden and moved
// without the callers noticing. Adds a popup menu to hide and show columns
// and to change fonts and background colours, spreadsheet keyboard moves and
// a sort comparison of cells by their data type.
#pragma once

#include <wx/grid.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CUGExcel : public wxGrid {
public:
    // Popup menu sections and item ids.
    enum Section {
        kSectionGrid = 1,
        kSectionTopHeading = 2,
        kSectionSideHeading = 3,
        kSectionCorner = 4
    };
    enum MenuId {
        kMenuHideCol = 15101,
        kMenuChangeFont = 15102,
        kMenuChangeBackColor = 15103,
        kMenuChangeColumnFont = 15104,
        kMenuChangeColumnBackColor = 15105,
        kMenuResetCells = 15106,
        kMenuSeparator = 10000,
        kMenuUnhideBase = 16000
    };
    // Cell data types of the sort comparison.
    enum CellType {
        kTypeText = 1,
        kTypeNumber = 2,
        kTypeBool = 3,
        kTypeTime = 4,
        kTypeCurrency = 5
    };

    struct MenuItem {
        int id;
        std::string text;  // empty for a separator
    };

    // A cell as the sort comparison sees it.
    struct SortCell {
        int type = kTypeText;
        bool hasText = false;
        std::string text;
        double number = 0;
    };

    // A grid on its own string table (rows x cols), set up at once.
    CUGExcel(wxWindow* parent, wxWindowID id, int rows = 0, int cols = 0);
    ~CUGExcel() override;

    // The grid's look and behaviour; runs once from the constructor.
    virtual void OnSetup();

    // Column lookup: the position showing a data column; 0 when none does.
    int FindDisplayedCol(int dataCol) const;
    // The data column shown at a position; -1 when none.
    int DataColAt(int displayedCol) const;

    // Size of the table (string tables only; virtual tables size themselves).
    void SetNumberRows(int rows);
    void SetNumberCols(int cols);

    // Accessors by data column; row -1 is the top heading (column titles).
    int SetTextAt(int dataCol, int row, const std::string& text);
    std::string GetTextAt(int dataCol, int row) const;
    int SetBackColorAt(int dataCol, int row, const wxColour& colour);
    int DeleteCellAt(int dataCol, int row);
    int SetColWidthAt(int dataCol, int width);
    int GetColWidthAt(int dataCol) const;
    int GotoCellAt(int dataCol, int row);
    int GotoColAt(int dataCol);
    int GetCurrentColAt() const;
    int GetCurrentRowAt() const { return GetGridCursorRow(); }
    int SelectRangeAt(int startCol, int startRow, int endCol, int endRow);
    // The selected cells, block by block (with no selection the current
    // cell): 0 while a cell is given, 1 when there are no more.
    int EnumFirstSelectedAt(int* col, int* row);
    int EnumNextSelectedAt(int* col, int* row);
    // Starts editing the current cell, the character (when not 0) becoming
    // the first of the new text.
    void StartEditCurrent(int character = 0);
    // Spreads the columns over the window's width in proportion to their widths.
    void FitToWindow(int startCol, int endCol);
    void RedrawAll() { ForceRefresh(); }

    // Column hiding, in the order the columns were hidden.
    void HideCol(int dataCol);
    void UnhideCol(int dataCol, int width = -1);
    int GetNextHiddenCol();
    const std::vector<int>& HiddenCols() const { return m_hidden; }

    // The grid's font for a description, made once.
    wxFont FindOrCreateFont(const wxFont& font);
    std::size_t FontCount() const { return m_fonts.size(); }

    // Popup menu of a section and its commands.
    std::vector<MenuItem> OnMenuStart(int col, int row, int section);
    virtual void OnMenuCommand(int col, int row, int section, int item);
    void ResetSelectedCells();

    // Spreadsheet moves; returns whether the key was used.
    virtual bool OnKeyDown(int key, int modifiers);

    // Heading hint text.
    static std::string OnHint(int dataCol, long row);
    // Blend of two colours (0x00BBGGRR) by f, from the smaller value to the larger.
    static std::uint32_t BlendColors(std::uint32_t a, std::uint32_t b, double f);
    // Cell comparison of the sort: null for a missing cell; flags 2 = descending.
    static int OnSortEvaluate(const SortCell* cell1, const SortCell* cell2, int flags);

protected:
    // Lets tests and derived tables choose fonts and colours without dialogs.
    virtual bool ChooseCellFont(wxFont& font, wxColour& colour);
    virtual bool ChooseColour(wxColour& colour);

    void SelectedCells(std::vector<std::pair<int, int>>& cells) const;

private:
    void OnKeyDownEvent(wxKeyEvent& event);
    void OnRightClick(wxGridEvent& event);

    std::vector<wxFont> m_fonts;
    std::vector<int> m_hidden;
    std::size_t m_hiddenCursor = 0;
    int m_restart = 1;
    std::vector<std::pair<int, int>> m_enumCells;
    std::size_t m_enumPos = 0;
};
