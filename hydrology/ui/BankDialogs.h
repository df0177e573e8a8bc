// The banks' dialogs.
//
// "Bank Alignment Properties" edits the settings of the job's bank alignments
// (stop lines are not offered), one at a time as chosen in the name box, and
// with OK calculates the contour banks of the chosen alignment on a worker
// under a progress dialog whose Cancel (or Esc) cancels the whole run; the
// banks then become drains. Cancel stores the settings and closes.
//
// "Contour Bank" traces one contour bank from a seed point and direction,
// typed or picked on the plan (a Pick closes the dialog; the plan reopens it
// after the click or the two-point line).
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "hydrology/BankAlignment.h"
#include "hydrology/ContourBank.h"

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxRadioButton;
class wxTextCtrl;

class CBankAlignmentProperties : public wxDialog {
public:
    enum {
        IDD = 1333,
        IDC_NAME = 1031,
        IDC_LEFT = 1227,
        IDC_RIGHT = 1228,
        IDC_LEFT_GRADE = 1027,
        IDC_RIGHT_GRADE = 1028,
        IDC_SMOOTHING = 1032,
        IDC_BY_DISTANCE = 1029,
        IDC_BY_HEIGHT = 1030,
        IDC_LOWEST = 1033,
        IDC_HIGHEST = 1034,
        IDC_POINT_DISTANCE = 1035,
        IDC_PROGRESS = 1036,
        IDC_DRAIN_HEIGHT = 1037,
        IDC_DRAIN_WIDTH = 1215,
        IDC_GRADE_UP = 1038,
        IDC_GRADE_DOWN = 1039,
        IDC_GRID = 1296,
        IDC_RENAME = 1244,
        IDC_DELETE = 1232,
    };
    static constexpr const char* kCaption = "Bank Alignment Properties";
    static constexpr const char* kRenameQuestion = "Enter new drain name [%s]?";
    static constexpr int kGridRows = 100;

    CBankAlignmentProperties(CBrantlowDoc& doc, wxWindow* parent);

    bool TransferDataToWindow() override;
    // Refuses a box that does not hold a number (told; focus to it).
    bool TransferDataFromWindow() override;

    void OnLeftClicked();
    void OnRightClicked();
    void OnByDistance();
    void OnByHeight();
    void OnNameChanged();
    void OnRename();
    // Stores the settings and calculates; false when nothing was run.
    bool OnCalculate();
    void OnCancelClicked();

    // The settings shown (those of the current bank, or the values without one).
    BankSettings m_settings;
    std::vector<std::string> m_names;
    int m_current = -1;
    std::string m_lowest, m_highest, m_progress;
    // What the last calculation made and told.
    int m_drainsMade = 0;
    std::vector<std::string> m_messages;

    wxChoice* Names() const { return m_combo; }
    wxGrid* Grid() const { return m_grid; }
    wxTextCtrl* Edit(int id) const;

private:
    void Build();
    void FillNames();
    // The current bank's spacing values into the grid, when it shows
    // another bank's (or none yet): what the user typed stays while the
    // range buttons and the other fields are shown again.
    void FillGrid();
    // The grid's values into the current bank's spacing values.
    void StoreSpacing();
    void StoreSettings();
    void LoadSettings();

    CBrantlowDoc& m_doc;
    CBankAlignmentList* m_banks;
    wxChoice* m_combo = nullptr;
    wxGrid* m_grid = nullptr;
    // The bank whose spacing values the grid shows (-2: none yet).
    int m_gridBank = -2;
};

class CContourBank : public wxDialog {
public:
    enum {
        IDD = 370,
        IDC_GRADE = 1090,
        IDC_MIN_DISTANCE = 1091,
        IDC_DRAIN_NAME = 219,
        IDC_TOTAL = 639,
        IDC_EAST = 1024,
        IDC_NORTH = 1025,
        IDC_DIRECTION = 1027,
        IDC_SMOOTHING = 1028,
        IDC_PICK_START = 1023,
        IDC_PICK_DIRECTION = 1026,
    };
    static constexpr const char* kCaption = "Contour Bank";
    enum class Pick { None, Start, Direction };

    CContourBank(CBrantlowDoc& doc, wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // Checks, asks before replacing a drain, traces and stores; false when
    // the dialog stays open.
    bool OnOK();
    void OnPickStart();
    void OnPickDirection();

    double m_grade = 0;
    double m_minDistance = 0;
    std::string m_name = "ContourBank";
    double m_total = 0;
    double m_east = 0, m_north = 0;
    double m_direction = 0;
    double m_smoothing = 0;
    // The pick that closed the dialog.
    Pick m_pick = Pick::None;
    // The drain the trace made (-1: none).
    int m_made = -1;

    wxTextCtrl* Edit(int id) const;

private:
    void Build();

    CBrantlowDoc& m_doc;
};
