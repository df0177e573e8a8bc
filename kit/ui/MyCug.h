// The base table of the program: Delete removes wholly selected rows (those
// whose first cell is selected), Insert adds a row above a wholly selected
// current row, typing or double-clicking starts editing, the side heading
// numbers the rows from 0.
#pragma once

#include "kit/ui/UGExcel.h"

#include <vector>

class MyCug : public CUGExcel {
public:
    MyCug(wxWindow* parent, wxWindowID id, int rows = 0, int cols = 0);

    bool OnKeyDown(int key, int modifiers) override;

    // Delete key: removes the rows whose column-0 cell is selected, last first.
    // Returns the rows removed, ascending.
    std::vector<int> DeleteSelectedRows();
    // Insert key: a row above the current row when all its cells are selected.
    bool InsertAboveWholeRow();

    // Numbers the side heading from 0 (string tables; virtual tables give
    // their own labels).
    void NumberRows();

protected:
    // Removes one row of the table; derived tables may remove their data too.
    virtual void DeleteRowAt(int row);

private:
    void OnChar(wxKeyEvent& event);
};
