// The "Insert Sections / Bays" dialog: a block of rectangular sections laid
// out in rows and columns along the grading grid, with the lengths and
// heights of the columns and rows, the gaps between them, their grades and
// the cut/fill ratio. It only collects and checks the entries and keeps them
// in the settings section "Sections"; the bays command builds the sections.
// It raises the on-screen keyboard when it opens.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxCheckBox;
class wxTextCtrl;

namespace fieldsui {

class CInsertSections : public wxDialog {
public:
    static constexpr int kDialogId = 158;
    enum {
        IDC_ROWS = 1106,
        IDC_LENGTHS = 1107,
        IDC_HEIGHTS = 1108,
        IDC_DELETE = 1109,
        IDC_COLUMNS = 1159,
        IDC_COLUMN_DISTANCE = 1160,
        IDC_ROW_DISTANCE = 1161,
        IDC_GRADES_Y = 1111,
        IDC_GRADES_X = 1112,
        IDC_CUTFILL = 1001
    };
    static constexpr const char* kSection = "Sections";

    explicit CInsertSections(wxWindow* parent);

    int m_rows = 1;
    std::string m_lengths = "0";
    std::string m_heights = "0";
    bool m_deleteExisting = false;
    int m_columns = 1;
    double m_columnDistance = 0.0;
    double m_rowDistance = 0.0;
    std::string m_gradesY;
    std::string m_gradesX;
    double m_cutFill = 120.0;

    void ReadSettings();
    // The controls into the members; false (told, the box focused) when an
    // entry cannot make bays: a count below 1, a length or height list with
    // a piece that is no number above 0, a grade list with a piece that is
    // no number.
    bool TakeControls();
    void WriteSettings() const;

    wxTextCtrl* Edit(int id) const;
    wxCheckBox* DeleteCtrl() const { return m_delete; }

private:
    void OnOk(wxCommandEvent& event);
    void FillControls();

    wxCheckBox* m_delete = nullptr;
};

inline constexpr const char* kLine1 = "Sections / Bays are layed out along existing grid.";
inline constexpr const char* kLine2 =
    "If this not yet set hit cancel - setup the grid and comeback in.";
inline constexpr const char* kCountTooSmall = "There must be at least 1 section along each axis.";
inline constexpr const char* kBadSizes =
    "Enter the lengths and heights as numbers above 0, separated by commas.";
inline constexpr const char* kBadGrades =
    "Enter the grades as numbers separated by commas, or leave them empty.";

}  // namespace fieldsui
