// Small dialogs the plan view's tools open: "Update Coordinates" for a field
// vertex or a drain node, the choice between deleting a constrained point
// and removing its constraint, and "Select the appropriate point" when
// several survey points lie under a pick.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <vector>

#include "planview/PlanToolServices.h"

class CBrantlowDoc;
class CPointDatabase;
class wxRadioButton;
namespace planview {
class CPlanToolController;
}
class wxListBox;
class wxTextCtrl;

namespace planviewui {

// Easting and northing of a position; the caller presets them and reads
// them after OK. Text that is not a number is refused with a message and
// the dialog stays open.
class CCoordinates : public wxDialog {
public:
    enum { IDC_EASTING = 1179, IDC_NORTHING = 1180 };
    explicit CCoordinates(wxWindow* parent);
    int DoModal();

    double m_easting = 0.0;
    double m_northing = 0.0;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* m_pEasting = nullptr;
    wxTextCtrl* m_pNorthing = nullptr;
};

// Delete Point (choice 0), Remove Constraint (1) or Cancel (-1).
class CDeleteConstraint : public wxDialog {
public:
    enum { IDC_DELETE_POINT = 1232, IDC_REMOVE_CONSTRAINT = 1234 };
    explicit CDeleteConstraint(wxWindow* parent);
    int DoModal();

    int m_choice = -1;
};

// The candidate points of a pick, nearest first: OK or a double click
// puts the chosen record first; Cancel leaves the list as it was.
class CClosestSelection : public wxDialog {
public:
    enum { IDC_POINTS = 662 };
    CClosestSelection(const CPointDatabase& points, std::vector<std::int32_t>& candidates,
                      wxWindow* parent);
    int DoModal();
    wxListBox* GetList() const { return m_pList; }

private:
    void OnChosen();
    const CPointDatabase& m_points;
    std::vector<std::int32_t>& m_candidates;
    wxListBox* m_pList = nullptr;
};

// "Add Point Constraint": an existing point (by number) or a position, and
// the design height fixed there. The two Pick buttons close the dialog and
// arm the view's pick of a point or of a position; the view's next press
// opens the dialog again with what it picked.
class CAddPointConstraint : public wxDialog {
public:
    enum {
        IDC_EXISTING = 1176,
        IDC_COORDINATES = 1178,
        IDC_NUMBER = 1177,
        IDC_NORTHING = 1180,
        IDC_EASTING = 1179,
        IDC_DESIGN_HEIGHT = 1183,
        IDC_PICK_POINT = 1207,
        IDC_PICK_POSITION = 1208,
    };
    CAddPointConstraint(planview::CPlanToolController* tools, wxWindow* parent);
    ~CAddPointConstraint() override;
    int DoModal();

    int m_source = 0;  // 0 existing point, 1 coordinates
    int m_number = 0;
    double m_northing = 0.0, m_easting = 0.0;
    double m_designHeight = 0.0;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void EnableFor(int source);
    void Pick(bool position);
    planview::CPlanToolController* m_tools;
    wxRadioButton* m_pExisting = nullptr;
    wxRadioButton* m_pCoordinates = nullptr;
    wxTextCtrl* m_pNumber = nullptr;
    wxTextCtrl* m_pNorthing = nullptr;
    wxTextCtrl* m_pEasting = nullptr;
    wxTextCtrl* m_pDesignHeight = nullptr;
};

// "Add triangle to surface": modeless, the view's point receiver while it is
// open. Each point picked on the plan fills the field that has the focus and
// moves the focus on; OK adds the triangle of the three points to the
// working model and stays open for the next; Cancel releases the view's
// point receiver and closes.
class CAddTriangle : public wxDialog, public planview::IPointReceiver {
public:
    enum { IDC_FIRST = 642, IDC_SECOND = 352, IDC_THIRD = 663 };
    CAddTriangle(CBrantlowDoc& doc, wxWindow* parent);

    void OnCoordMsg(int code, std::int32_t pointNumber, const double* position) override;
    // The field picks go to (1 to 3).
    int GetActiveField() const { return m_active; }
    wxTextCtrl* GetBox(int field) const { return m_boxes[static_cast<std::size_t>(field - 1)]; }

private:
    void OnOk();
    void OnCancel();
    CBrantlowDoc& m_doc;
    std::array<wxTextCtrl*, 3> m_boxes{};
    int m_active = 1;
};

}  // namespace planviewui
