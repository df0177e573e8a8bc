// The options of triangle-based grading ("Grading (using triangles)", dialog
// 421), asked before the grading commands run. The dialog only collects the
// values into its public members; the command presets them, shows the dialog
// and reads them back after OK.
//
// The other small option dialogs of the grading commands live with their
// callers: the grid size and the tile size in fields/ui/GradingDialogs.h, the
// choice for a constrained point in planview/ui/PlanSmallDialogs.h.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace gridlpui {

class CPreGradeByTriangle : public wxDialog {
public:
    enum {
        IDD = 421,
        IDC_LEAST_SQUARES = 280,
        IDC_LINEAR_PROGRAM = 298,
        IDC_NATURAL_GUIDE = 1074,
        IDC_DESIGN_GUIDE = 1075,
        IDC_SMOOTH_OFF = 1098,
        IDC_SMOOTH_ON = 1099,
        IDC_SMOOTH_DISTANCE = 1100,
        IDC_EXACT_MATCH = 1201,
        IDC_ZERO_TOLERANCE = 1000,
    };
    static constexpr const char* kCaption = "Grading (using triangles)";
    // The message of a box that does not hold a number.

    explicit CPreGradeByTriangle(wxWindow* parent);
    ~CPreGradeByTriangle() override;

    // The values; the callers preset them before ShowModal and read them
    // after wxID_OK.
    int m_leastSquares = 0;
    int m_linearProgram = 0;
    int m_guide = 0;  // 0 natural surface, 1 design surface
    int m_designGuideWanted = 0;
    bool m_designAvailable = false;
    int m_smoothing = 0;  // 0 off, 1 on
    double m_smoothDistance = 0.0;
    int m_exactMatch = 1;
    double m_zeroTolerance = 0.0;

    bool TransferDataToWindow() override;
    // False (the dialog stays open) when a distance box holds no number.
    bool TransferDataFromWindow() override;

    wxCheckBox* LeastSquaresCtrl() const { return m_pLeastSquares; }
    wxCheckBox* LinearProgramCtrl() const { return m_pLinear; }
    wxRadioButton* NaturalGuideCtrl() const { return m_pNatural; }
    wxRadioButton* DesignGuideCtrl() const { return m_pDesign; }
    wxRadioButton* SmoothOffCtrl() const { return m_pSmoothOff; }
    wxRadioButton* SmoothOnCtrl() const { return m_pSmoothOn; }
    wxTextCtrl* SmoothDistanceCtrl() const { return m_pSmoothDistance; }
    wxCheckBox* ExactMatchCtrl() const { return m_pExactMatch; }
    wxTextCtrl* ZeroToleranceCtrl() const { return m_pTolerance; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void EnableSmoothDistance();

    wxCheckBox* m_pLeastSquares = nullptr;
    wxCheckBox* m_pLinear = nullptr;
    wxRadioButton* m_pNatural = nullptr;
    wxRadioButton* m_pDesign = nullptr;
    wxRadioButton* m_pSmoothOff = nullptr;
    wxRadioButton* m_pSmoothOn = nullptr;
    wxTextCtrl* m_pSmoothDistance = nullptr;
    wxCheckBox* m_pExactMatch = nullptr;
    wxTextCtrl* m_pTolerance = nullptr;
};

}  // namespace gridlpui
