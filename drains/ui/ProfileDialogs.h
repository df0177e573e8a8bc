// The small dialogs of the profile work: Profile Alignment (1332), a drain's
// plan points typed as a table; Profile Design (316), the grade line as a
// table of distances and design heights, which the drain and pipe profile
// windows' Table command shows; and the variable batter ranges (379) of one
// side of a drain section.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <string>
#include <vector>

class MyCug;
class wxTextCtrl;

namespace drainsui {

// The rows of a table dialog's grid taken back at OK: every row with all its
// required columns, in order. Blank rows are passed over; a row with only
// some of its required texts, or with a text that is not a number, is told
// (the dialog then stays open). Optional columns may stay empty: they read
// as `emptyOptional`.
struct TableColumns {
    int required = 2;
    int optional = 0;
    std::vector<std::string> names;  // for the messages ("East", ...)
    std::string emptyOptional;
};
bool ReadTableRows(MyCug& grid, const TableColumns& columns,
                   std::vector<std::vector<std::string>>& rows);

class CProfileAlignment : public wxDialog {
public:
    enum { IDD = 1332, IDC_GRID = 1296, kRows = 2000 };
    // The caller's rows; with `heights` a third column "Height". Taken back
    // into the three lists at OK (the height list holds "" without heights,
    // "0.0" for a row whose height was left empty).
    CProfileAlignment(wxWindow* parent, bool heights, const std::vector<std::string>& east,
                      const std::vector<std::string>& north,
                      const std::vector<std::string>& height);

    bool TransferDataFromWindow() override;

    MyCug* GetGrid() const { return m_grid; }
    bool HasHeights() const { return m_heights; }

    std::vector<std::string> m_east, m_north, m_height;

private:
    bool m_heights;
    MyCug* m_grid = nullptr;
};

class CProfileDesignTable : public wxDialog {
public:
    enum { IDD = 316, IDC_GRID = 1296, kRows = 2000 };
    // The caller's rows; taken back into m_distances and m_heights at OK.
    CProfileDesignTable(wxWindow* parent, const std::vector<std::string>& distances,
                        const std::vector<std::string>& heights);

    // OK: every row with both texts, in order (empty rows are passed over);
    // a row with only one of the two, or a text that is not a number, is
    // told and the dialog stays open.
    bool TransferDataFromWindow() override;

    MyCug* GetGrid() const { return m_grid; }

    std::vector<std::string> m_distances;
    std::vector<std::string> m_heights;

private:
    MyCug* m_grid = nullptr;
};

// "Variable grade to minimise haul distance": the least, preferred and
// greatest up batter, down batter and width of one side. With m_grades on
// (batters vary) the width row takes no typing, with it off (the width
// varies) the two batter rows take none. The caller sets the values and the
// flag before showing it and reads the values after OK.
class CDrainVariableBatter : public wxDialog {
public:
    enum {
        IDD = 379,
        IDC_UP_MIN = 1117,     // up batter min, preferred, max: 1117-1119
        IDC_DOWN_MIN = 1120,   // down batter: 1120-1122
        IDC_WIDTH_MIN = 1123,  // width: 1123-1125
    };
    explicit CDrainVariableBatter(wxWindow* parent);

    bool TransferDataToWindow() override;
    // Every box that takes typing must hold a number; a box that takes none
    // keeps its value.
    bool TransferDataFromWindow() override;

    wxTextCtrl* Box(int id) const;

    // Up min, preferred, max; down min, preferred, max; width min,
    // preferred, max.
    std::array<double, 9> m_values{};
    bool m_grades = true;

private:
    void EnableRows();
};

}  // namespace drainsui
