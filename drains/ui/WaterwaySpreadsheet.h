// "Waterway Spreadsheet" (189): each drain's table of reaches, one row per
// profile station, whose Reach column names the section template that
// applies there. The drain box chooses the drain shown; moving to another
// drain keeps the table of the one left, and OK keeps the one shown.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "drains/DrainTemplate.h"

class CBrantlowDoc;
class MyCug;
class wxComboBox;

namespace drainsui {

class CWaterWaySpreadsheet : public wxDialog {
public:
    enum { IDC_DRAIN = 1217, IDC_GRID = 1296, IDC_RESET = 1321 };
    enum Column { kRoadName, kDistance, kNorth, kEast, kHeight, kReach, kColumns };

    CWaterWaySpreadsheet(CBrantlowDoc& doc, wxWindow* parent);

    // The job's templates and drains: false, with "There are no sections yet
    // saved..." told, when the job has no template (the dialog is not shown).
    bool Init();

    void OnDrainChange();
    void OnReset();
    // Keeps the shown drain's table.
    bool TransferDataFromWindow() override;

    void LoadReaches();
    void SaveReaches();
    std::string ShownDrain() const;

    std::vector<drains::TemplateUsageRow> GridRows() const;
    MyCug* GetGrid() const { return m_grid; }
    wxComboBox* DrainBox() const { return m_drainBox; }
    const std::vector<std::string>& TemplateNames() const { return m_templateNames; }

private:
    void ClearGrid();
    void ShowRows(const std::vector<drains::TemplateUsageRow>& rows);

    CBrantlowDoc& m_doc;
    std::vector<std::string> m_templateNames;
    int m_shown = 0;
    MyCug* m_grid = nullptr;
    wxComboBox* m_drainBox = nullptr;
};

}  // namespace drainsui
