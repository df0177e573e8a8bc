// "Set Code": the code that the points collected from the GPS receiver get.
// "OK - Multiple Codes" keeps the code for every point from now on, "OK -
// Single Code" for the next point only, and "Cancel - No Code" ends with no
// code (whatever was typed).
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace planviewui {

class CGpsCode : public wxDialog {
public:
    enum { IDC_CODE = 1244, IDC_SINGLE = 3 };
    explicit CGpsCode(wxWindow* parent);
    ~CGpsCode() override;
    // wxID_OK after either OK button, wxID_CANCEL after "Cancel - No Code".
    int DoModal();

    std::string m_code;
    bool m_single = false;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* m_pCode = nullptr;
};

}  // namespace planviewui
