// The 3D transformation of a whole job: the user names a master bench and up
// to seven further pairs of an old and a new point; "Report" shows the
// fitted translation, scale, rotations and mean residuals, OK archives the
// job and moves every other point by the fit.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <string>

#include "coords/Transform3D.h"

class CBrantlowDoc;
class wxTextCtrl;

class C3DTransformation : public wxDialog {
public:
    enum { IDC_REPORT = 5 };
    // Edit ids of the old and the new point of each row (master bench first).
    static constexpr std::array<int, 8> kOldIds = {1000, 1002, 1004, 1006, 1008, 1010, 1012, 1014};
    static constexpr std::array<int, 8> kNewIds = {1001, 1003, 1005, 1007, 1009, 1011, 1013, 1017};

    C3DTransformation(CBrantlowDoc* doc, wxWindow* parent);
    ~C3DTransformation() override;

    int DoModal();
    void OnInitDialog();
    // The fit and its report; nothing changes. False when there is no fit.
    bool OnReport();
    // The fit and the transformation of the job; false when there is no fit.
    bool OnOK();

    // The 16 texts, row by row.
    std::array<std::string, 8> m_oldTexts;
    std::array<std::string, 8> m_newTexts;

    wxTextCtrl* OldCtrl(int row) const { return m_pOld[row]; }
    wxTextCtrl* NewCtrl(int row) const { return m_pNew[row]; }

private:
    CBrantlowDoc* m_pDoc;
    std::array<wxTextCtrl*, 8> m_pOld{};
    std::array<wxTextCtrl*, 8> m_pNew{};

    void ReadControls();
    coords::Transform3DTexts Texts() const;
    // What is wrong with the point numbers when no transformation fits.
    std::string WhyNoFit() const;
};
