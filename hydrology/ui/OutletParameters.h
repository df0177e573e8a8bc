// "Outlet Parameters": the kind, box width, heights, depths, grades and
// smoothing of the job's all-way outlets, one outlet at a time, chosen in the
// combo box. The dialog writes straight into the outlets of the list: the
// values of an outlet are stored when another outlet is chosen and when OK
// is pressed; Cancel keeps what was stored by changing the choice.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class CAllwayOutletList;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class COutletParameters : public wxDialog {
public:
    enum {
        IDD = 345,
        IDC_V_OUTLET = 1225,
        IDC_BOX_OUTLET = 1046,
        IDC_BOX_WIDTH = 1047,
        IDC_USE_INLET = 1048,
        IDC_INLET = 1049,
        IDC_USE_OUTLET = 1050,
        IDC_OUTLET = 1051,
        IDC_MIN_GRADE = 1052,
        IDC_MAX_GRADE = 1053,
        IDC_USE_SMOOTH = 1032,
        IDC_SMOOTH = 1054,
        IDC_OUTLETS = 1055,
        IDC_USE_IDEAL = 1056,
        IDC_IDEAL = 1057,
        IDC_USE_MIN_DEPTH = 1058,
        IDC_MIN_DEPTH = 1059,
        IDC_JOINS_TO = 1060,
    };
    static constexpr const char* kCaption = "Outlet Parameters";

    COutletParameters(CAllwayOutletList& outlets, const std::vector<std::string>& names,
                      wxWindow* parent);

    // Members to controls and back. Reading refuses a box that does not hold
    // a number (told; focus to it).
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void LoadFromOutlet(int index);
    void StoreToOutlet(int index);

    void OnVOutlet();
    void OnBoxOutlet();
    void OnInletHeight();
    void OnOutletHeight();
    void OnSmoothDist();
    void OnSelchangeOutlet();
    void OnOK();

    // ---- members, in the dialog's order ---------------------------------------------
    int m_vOutlet = 1;
    int m_boxOutlet = 0;
    int m_useInletHeight = 0;
    int m_useOutletHeight = 0;
    int m_useSmoothing = 0;
    double m_boxWidth = 0;
    double m_inletHeight = 0;
    double m_outletHeight = 0;
    double m_minGrade = 0;
    double m_maxGrade = 0;
    double m_smoothDistance = 0;
    std::vector<std::string> m_names;
    int m_selectedOutlet = 0;
    int m_useIdealDepth = 0;
    double m_idealDepth = 0;
    int m_useMinDepth = 0;
    double m_minDepth = 0;
    std::string m_joinsTo;

    wxChoice* Combo() const { return m_combo; }
    wxCheckBox* Check(int id) const;
    wxTextCtrl* Edit(int id) const;

private:
    void Build();
    void FillOnOpen();

    CAllwayOutletList& m_outlets;
    wxChoice* m_combo = nullptr;
};

namespace hydrologyui {

// Runs a modal dialog; tests replace it to drive the dialog themselves.
using DialogRunner = std::function<int(wxDialog&)>;
int RunDialog(wxDialog& dialog);
void SetDialogRunnerForTesting(DialogRunner runner);

}  // namespace hydrologyui
