// The docking pane "Field": one section of the job's grading field at a time
// in a property grid (design properties, design constraints with their
// tick-box limits, design results and grade results), a section chooser and
// a Delete button. Edits go straight back into the field's per-section lists.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>

#include "kit/ui/FrameInterfaces.h"

class CField;
class wxButton;
class wxChoice;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxPGProperty;
class wxShowEvent;
class wxToolBar;

namespace fieldsui {

class CFieldParamsView : public wxPanel, public kit::IFieldPane {
public:
    enum {
        IDC_SECTION = 1340,
        IDC_DELETE = 1348,
        IDC_PROPERTIES = 1341,
        IDC_TOOLBAR = 1338,
        ID_SORT_PROPERTIES = 151,
        ID_EXPAND_ALL = 154,
        // The number of the Field pane among the frame's panes.
        kPaneNumber = 0,
        kTypeRowData = 33375,
    };
    // The rows, in the order of their pointers.
    enum Row {
        Description,
        Name,
        CutFill,
        Borrow,
        Bearing,
        CutArea,
        FillArea,
        MatchArea,
        CutVol,
        FillVol,
        CutPerArea,
        Haul,
        Type,
        MinX,
        MinY,
        MaxX,
        MaxY,
        MinRL,
        MaxRL,
        MaxCut,
        Smooth,
        GradeMinX,
        GradeMinY,
        GradeMaxX,
        GradeMaxY,
        LeastSqX,
        LeastSqY,
        kRowCount
    };

    CFieldParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);

    // IFieldPane.
    void SetField(CField* field, int section) override;
    void ShowSection(int section) override;

    void ShowValues(int section);
    void StoreValues(int section);

    // What the pane shows (tests and the frame).
    int GetShownSection() const { return m_shownSection; }
    bool IsImperial() const { return m_imperialUnits; }
    wxPGProperty* GetRow(Row row) const { return m_rows[static_cast<std::size_t>(row)]; }
    wxString GetRowText(Row row) const;
    bool IsRowShown(Row row) const;
    bool IsTicked(Row row) const;
    wxPropertyGrid* GetGrid() const { return m_grid; }
    wxChoice* GetSectionChoice() const { return m_sectionCombo; }
    wxButton* GetDeleteButton() const { return m_deleteButton; }

    // The user's actions as the controls report them: a value typed into a
    // row, a click on a limit's name, another section chosen, Delete.
    void EditRow(Row row, const wxString& text);
    void ClickName(Row row);
    void ChooseSection(int section);
    void DeleteChosenSection();

    // The toolbar's commands: every group expanded; the rows in one list in
    // alphabetic order, or back in their groups.
    void OnExpandAllProperties();
    void OnSortProperties();
    bool IsAlphabetic() const { return m_alphabetic; }
    wxToolBar* GetToolBar() const { return m_toolBar; }
    // The pane font: the system's menu font, its height times 3/2 in the
    // Tablet display mode and doubled in Tablet Small.
    void SetPropListFont();
    static int PaneFontHeight(int menuFontHeight, int displayMode);

private:
    void CreatePropertyGrid();
    // The rows in their groups, or in one list by label.
    void AddRows(bool alphabetic);
    void ShowTypeRows(const wxString& type);
    // Every row back to its first text, no limit ticked.
    void ShowNoSection();
    void SetRowText(Row row, const wxString& text);
    void SetTick(Row row, bool ticked);
    void OnPropertyChanged(wxPGProperty* property);
    void RefreshActiveView();
    void OnShow(wxShowEvent& event);
    bool IsTickRow(Row row) const { return row >= MinX && row <= Smooth; }
    int RowOf(const wxPGProperty* property) const;

    bool m_imperialUnits = false;
    CField* m_field = nullptr;
    int m_shownSection = 0;
    wxChoice* m_sectionCombo = nullptr;
    wxButton* m_deleteButton = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxPropertyGrid* m_grid = nullptr;
    bool m_alphabetic = false;
    std::array<wxPGProperty*, kRowCount> m_rows{};
    // The text each row was given when its section was shown: a row is
    // stored back only when its text changed, so an untouched value keeps
    // its full precision.
    std::array<wxString, kRowCount> m_shownText;
    std::array<bool, kRowCount> m_ticked{};
};

// The pane factory the main frame registers for the Field pane.
wxWindow* MakeFieldPane(wxWindow* parent, wxWindowID id, const wxSize& size);
// The main frame's "delete section" (1000) on the job's field.
void InstallFieldSectionHooks();

}  // namespace fieldsui
