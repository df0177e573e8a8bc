// The Points pane: the job's survey points in a table of point number, east,
// north, height, design height and code. Heights, design heights and codes
// are edited in place and written to the point database; wholly selected rows
// delete their points; moving through rows tells the plan view which point to
// mark.
//
// The table is virtual: cells are made from the point database when drawn,
// so a job of a million points opens without filling a million rows.
#pragma once

#include "kit/ui/MyCug.h"

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAttributeTable;
class CBrantlowDoc;
class CPointDatabase;

class CPointTable;

class CPointCug : public MyCug {
public:
    static constexpr int kCalcMarkPoint = 21;
    static constexpr double kNoValue = 1e15;

    explicit CPointCug(wxWindow* parent, wxWindowID id = 1296);
    ~CPointCug() override;

    // The job's points and their attributes (either may be null: no job),
    // and the job whose plan views are told which point to mark.
    void SetDatabase(CPointDatabase* points, CAttributeTable* attributes,
                     const CBrantlowDoc* job = nullptr);
    CPointDatabase* GetDatabase() const { return m_pPoints; }
    const CBrantlowDoc* GetJob() const { return m_pJob; }
    CAttributeTable* GetAttributes() const { return m_pAttributes; }

    void FillFromDatabase();
    void SortByNumber() { SortBy(0); }
    void SortByEast() { SortBy(1); }
    void SortByNorth() { SortBy(2); }
    void SortByHeight() { SortBy(3); }
    void SortByDesignHeight() { SortBy(4); }
    void SortBy(int column);

    // The record shown in a table row, and the row showing a record (-1).
    std::int32_t RecordOfRow(int row) const;
    int RowOfRecord(std::int32_t record) const;

    // Sends the point of a row to the job's plan views as "CalcMsg" 21
    // (nothing without a job, for row -1 or for empty cells).
    void SendPointOfRow(int row);

    // Writes an accepted edit of a cell; the table calls it with the typed text.
    void OnEditFinish(int col, int row, const std::string& text, bool cancelled);

    // How many cells the table has made so far (it makes only those shown).
    long CellsMade() const;

    // Whether the job has more or fewer points than the table has rows.
    bool RowsOutOfDate() const;
    // The width a column needs to show its values whole.
    int MinimumColumnWidth(int col) const;
    // The width the table needs to show its six columns whole beside the row
    // labels and the scroll bar (a survey of a million points).
    int FullWidth() const;

    int m_nEditCol = -1;
    int m_nEditRow = -1;
    int m_nSortCol = -1;
    std::vector<int> m_arrRowOrder;

protected:
    // The rows come from the database: the Delete key of the base table does
    // not remove them (the pane's DeleteSelectedPoints deletes points).
    void DeleteRowAt(int) override {}

private:
    friend class CPointTable;

    void OnSelectCell(wxGridEvent& event);
    void OnLabelClick(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    int TextWidth(const std::string& text) const;

    CPointTable* m_pTable = nullptr;
    CPointDatabase* m_pPoints = nullptr;
    CAttributeTable* m_pAttributes = nullptr;
    const CBrantlowDoc* m_pJob = nullptr;
};

class CPointsView : public wxPanel {
public:
    static constexpr int kPaneId = 6;

    explicit CPointsView(wxWindow* parent, wxWindowID id = wxID_ANY);

    CPointCug* GetGrid() const { return m_pGrid; }
    // The pane's width that shows the table's six columns whole.
    int FullWidth() const;
    void SetDatabase(CPointDatabase* points, CAttributeTable* attributes,
                     const CBrantlowDoc* job = nullptr);

    // Refills the table from the job.
    void AdjustLayout();
    void ClearSelection();
    // Deletes the points of the rows with more than four of six cells selected.
    // Returns the number of points deleted.
    int DeleteSelectedPoints();
    void ShowPoint(std::int32_t number);

    // Told when points were deleted (the frame updates the document's views).
    std::function<void()> onPointsDeleted;
    // Told when the pane is shown (the frame records pane 6 as active).
    std::function<void(int pane)> onShown;

private:
    CPointCug* m_pGrid = nullptr;
};
