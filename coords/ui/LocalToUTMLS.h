// Least-squares local grid to UTM: the job's points with a latitude and
// longitude are the control points; "Check" fits a 2D similarity
// transformation to them and shows each one's residual, the change of the
// distance and bearing between the two farthest apart and the mean height
// difference to their WGS84 heights; OK archives the job, moves every point
// by the fit and records the job as UTM WGS84.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "coords/LocalToUtmLS.h"
#include "kit/ui/MyCug.h"

class CBrantlowDoc;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// The control point table.
class CLocalToUTMLSCug : public MyCug {
public:
    CLocalToUTMLSCug(wxWindow* parent, wxWindowID id) : MyCug(parent, id, 100, 7) {}
};

class CLocalToUTMLS : public wxDialog {
public:
    enum {
        IDC_GRID = 1301,
        IDC_CHECK = 1124,
        IDC_SCALE = 1125,
        IDC_ROTATION = 1126,
        IDC_HEIGHT = 1127,
        IDC_ADJUST_HEIGHT = 1150,
    };
    static constexpr int kRows = 100;
    static constexpr int kColumns = 7;

    CLocalToUTMLS(CBrantlowDoc* doc, wxWindow* parent);

    int DoModal();
    // Builds the table from the job and disables OK.
    void OnInitDialog();
    // The fit; enables OK. False when there is nothing to fit.
    bool OnCheck();
    // Asks "Are you sure ?" and applies the fit; false when nothing changed.
    bool OnOK();

    double m_dTranslationEasting = 0;
    double m_dTranslationNorthing = 0;
    double m_dA = 1;
    double m_dB = 0;
    double m_dHeightAdjustment = 0;
    double m_dConvergence = 0;
    std::vector<PtData> m_points;
    int m_nAdjustHeight = 0;
    std::string m_strHeightText;

    CLocalToUTMLSCug* Grid() const { return m_pGrid; }
    wxButton* OkButton() const { return m_pOk; }
    wxCheckBox* AdjustHeightCtrl() const { return m_pAdjustHeight; }
    wxStaticText* ScaleCtrl() const { return m_pScale; }
    wxStaticText* RotationCtrl() const { return m_pRotation; }
    wxTextCtrl* HeightCtrl() const { return m_pHeight; }

private:
    CBrantlowDoc* m_pDoc;
    coords::LocalToUtmFit m_fit;
    bool m_bFitted = false;
    CLocalToUTMLSCug* m_pGrid;
    wxButton* m_pOk;
    wxCheckBox* m_pAdjustHeight;
    wxStaticText* m_pScale;
    wxStaticText* m_pRotation;
    wxTextCtrl* m_pHeight;

    void FillRows(bool fitted);
};
