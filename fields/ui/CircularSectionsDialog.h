// The "Circular Sections" dialog: grading sections laid out around a pivot
// point as a ring of equal sectors (a centre-pivot circle), with margins
// between them, their solution type, cut/fill ratio and grade limits. The
// sections are built when OK is pressed; the entries are kept in the
// settings section "Circular".
//
// "Remove Previous Sections" starts clear. When it is ticked, OK asks before
// the field's sections go and archives a copy of the job first.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBrantlowDoc;
class CField;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace fieldsui {

class CCircularSections : public wxDialog {
public:
    static constexpr int kDialogId = 404;
    enum {
        IDC_PIVOT = 1155,
        IDC_RADIUS = 1156,
        IDC_INNER_RADIUS = 1157,
        IDC_START_BEARING = 1161,
        IDC_NUMBER = 1106,
        IDC_MARGIN = 1144,
        IDC_ANGLE = 1160,
        IDC_CUTFILL = 1001,
        IDC_PLANE = 1162,
        IDC_VARIABLE = 1163,
        IDC_XMIN = 1052,
        IDC_XMAX = 282,
        IDC_YMIN = 281,
        IDC_YMAX = 283,
        IDC_REMOVE = 1164
    };
    static constexpr const char* kSection = "Circular";
    static constexpr const char* kArchiveLabel = "before circular";

    CCircularSections(CBrantlowDoc& job, CField& field, wxWindow* parent);

    // ---- the entries ---------------------------------------------------------------
    int m_pivotPoint = 1;
    double m_radius = 100.0;
    double m_innerRadius = 10.0;
    double m_startBearing = 0.0;
    int m_number = 1;
    std::string m_margins;
    std::string m_angle = "30";
    double m_cutFill = 120.0;
    // 0 Plane Solution, 1 Variable Grade Solution.
    int m_solution = 1;
    std::string m_xmin, m_xmax, m_ymin, m_ymax;
    bool m_removePrevious = false;

    // The number of sections the last OK laid out.
    int GetSectionsAdded() const { return m_added; }

    // The settings into the members and the controls.
    void ReadSettings();
    // The controls into the members; false (told, the box focused) when a
    // box does not hold what it stands for.
    bool TakeControls();
    void WriteSettings() const;
    // The work of OK on the members; true when the sections were built.
    bool BuildSections();

    wxTextCtrl* Edit(int id) const;
    wxRadioButton* PlaneCtrl() const { return m_plane; }
    wxRadioButton* VariableCtrl() const { return m_variable; }
    wxCheckBox* RemoveCtrl() const { return m_remove; }

private:
    void OnOk(wxCommandEvent& event);
    void FillControls();

    CBrantlowDoc& m_job;
    CField& m_field;
    wxRadioButton* m_plane = nullptr;
    wxRadioButton* m_variable = nullptr;
    wxCheckBox* m_remove = nullptr;
    int m_added = 0;
};

inline constexpr const char* kPivotNotSet = "Pivot point not set";
inline constexpr const char* kPivotNotFound = "pivot point not found in database";
inline constexpr const char* kNumberTooSmall = "The number of sections must be at least 1.";
inline constexpr const char* kRadii =
    "The radius must be larger than the inner radius, and the inner radius not below 0.";
inline constexpr const char* kAngleZero = "The angle of each section must not be 0.";
inline constexpr const char* kBadMargins =
    "Enter the margins as numbers separated by commas (an empty place counts as 0).";
inline constexpr const char* kBadLimit = "Enter a grade limit as a number, or leave it empty.";
inline constexpr const char* kTooMany =
    "That many sections do not fit the grading field (at most 65535 vertices and links).";
inline constexpr const char* kAskRemove =
    "Remove all %d sections of the field, with their links and link points?\nA copy of the "
    "job is archived first.";
inline constexpr const char* kNotArchived =
    "The job could not be archived, so the previous sections were not removed.";

}  // namespace fieldsui
