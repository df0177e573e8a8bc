// The values of the points laid along the links two sections share: the
// number of the first new point, the distance to either side of the link,
// and the distance between points along it. The caller presets them and
// checks them after OK; text that is no number is refused here with a
// message, and the dialog stays open.
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

namespace planviewui {

class CExtraSectionPoints : public wxDialog {
public:
    enum { IDC_NEXT_NUMBER = 1098, IDC_OFFSET = 267, IDC_SPACING = 1099 };
    explicit CExtraSectionPoints(wxWindow* parent);
    ~CExtraSectionPoints() override;
    int DoModal();

    int m_nextNumber = 0;
    double m_offset = 0.0;
    double m_spacing = 0.0;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* m_pNext = nullptr;
    wxTextCtrl* m_pOffset = nullptr;
    wxTextCtrl* m_pSpacing = nullptr;
};

}  // namespace planviewui
