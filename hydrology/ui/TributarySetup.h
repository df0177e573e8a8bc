// "Tributary": the setup of the drainage lines. The method "Tributary" lays
// a raster of "Number Grids" cells along the longer side over the surface
// and shows the cells whose accumulated flow exceeds "Threshold Number"
// (and, when ticked, the ponds); "Rolling Ball" traces "Number Lines" lines
// of steepest descent from random start points.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class CTributarySetup : public wxDialog {
public:
    enum {
        IDD = 373,
        IDC_GRID_COUNT = 1097,
        IDC_THRESHOLD = 1098,
        IDC_LINE_COUNT = 1099,
        IDC_TRIBUTARY = 1101,
        IDC_ROLLING_BALL = 1102,
        IDC_SHOW_PONDING = 1197,
    };
    static constexpr const char* kCaption = "Tributary";

    explicit CTributarySetup(wxWindow* parent);

    bool TransferDataToWindow() override;
    // Refuses an edit that does not hold a whole number, and a grid count
    // outside 3 .. 4000 (told; focus to it; the dialog stays open).
    bool TransferDataFromWindow() override;

    void OnTributary();
    void OnRollingBall();

    int m_gridCount = 0;
    int m_threshold = 0;
    int m_method = 0;  // 0 Tributary, 1 Rolling Ball
    int m_lineCount = 0;
    bool m_showPonding = false;

    wxTextCtrl* m_gridEdit = nullptr;
    wxTextCtrl* m_thresholdEdit = nullptr;
    wxTextCtrl* m_lineEdit = nullptr;
    wxRadioButton* m_tributaryRadio = nullptr;
    wxRadioButton* m_rollingRadio = nullptr;
    wxCheckBox* m_pondingCheck = nullptr;

private:
    void EnableFor(bool tributary);
};
