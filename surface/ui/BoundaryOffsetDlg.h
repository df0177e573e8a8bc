// "Boundary Offset": a ring of new points at a fixed distance outside a
// boundary string or the outer edge of the current surface.
//
// OK takes the boundary from the job, computes the ring on the progress
// dialog's worker (which reads only that copy), and then adds the points to
// the job here, on the user-interface thread.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

#include "surface/SurfaceTools.h"

class CBrantlowDoc;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

class CBoundaryOffset : public wxDialog {
public:
    static constexpr int kDialogId = 174;
    static constexpr const char* kErrorOccurred = "Error Occurred !!";

    CBoundaryOffset(CBrantlowDoc* document, wxWindow* parent);
    ~CBoundaryOffset() override;

    int DoModal();
    // Proposes the first number, lists the boundary strings and selects the
    // first (DoModal calls it).
    void OnInitDialog();
    // The OK button: closes with OK once the points are added; stays open
    // after a failure or a cancelled run.
    void OnOK();

    bool TransferDataToWindow() override;
    // False (with a message) when a number cannot be read.
    bool TransferDataFromWindow() override;

    std::int32_t m_pointNumber = 0;  // edit 1177; the next free number afterwards
    double m_offsetDistance = 0.0;   // edit 1185
    int m_source = 0;                // 0 boundary string, 1 current triangular surface
    // Points added by the last OK.
    int m_pointsAdded = 0;

    const std::vector<surface::BoundaryChoice>& GetChoices() const { return m_choices; }
    wxComboBox* BoundaryBox() const { return m_pBoundary; }
    wxTextCtrl* NumberBox() const { return m_pNumber; }
    wxTextCtrl* DistanceBox() const { return m_pDistance; }
    wxRadioButton* StringButton() const { return m_pString; }
    wxRadioButton* SurfaceButton() const { return m_pSurface; }

private:
    void Close(int code);

    CBrantlowDoc* m_pDocument;
    std::vector<surface::BoundaryChoice> m_choices;
    wxTextCtrl* m_pNumber;
    wxTextCtrl* m_pDistance;
    wxComboBox* m_pBoundary;
    wxRadioButton* m_pString;
    wxRadioButton* m_pSurface;
};
