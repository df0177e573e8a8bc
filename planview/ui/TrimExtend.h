// How the pipe trim tool meets the pipes it crosses: trim them (0), extend
// them (1), both (2) or extend them square to the line (3). A click on a
// choice takes it and closes the dialog with OK; OK closes it the same way.
#pragma once

#include <wx/dialog.h>

class wxRadioButton;

namespace planviewui {

class CTrimExtend : public wxDialog {
public:
    enum { IDC_TRIM = 1121, IDC_EXTEND = 1122, IDC_TRIM_EXTEND = 1123, IDC_PERPENDICULAR = 1124 };
    explicit CTrimExtend(wxWindow* parent);
    int DoModal();

    int m_mode = 0;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxRadioButton* m_pModes[4] = {};
};

}  // namespace planviewui
