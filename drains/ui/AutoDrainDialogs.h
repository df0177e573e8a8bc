// The dialogs of the drains made in one step: "Auto Create Drain Alignment"
// (315, the node distance, surface width and point range) and "Profile
// Alignment" (1332, a drain's plan positions typed as East, North and
// Height rows).
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>
#include "drains/ui/ProfileDialogs.h"

class MyCug;
class wxTextCtrl;

namespace drainsui {

class CAutoCreateDrainAlignment : public wxDialog {
public:
    enum { IDC_DISTANCE = 1002, IDC_WIDTH = 1003, IDC_RANGE = 1004 };
    explicit CAutoCreateDrainAlignment(wxWindow* parent);

    bool TransferDataToWindow() override;
    // False (told) when a number is missing or the distance is not above 0.
    bool TransferDataFromWindow() override;

    double m_distance = 0;
    double m_width = 0;
    std::string m_range;

    wxTextCtrl* DistanceCtrl() const { return m_pDistance; }
    wxTextCtrl* WidthCtrl() const { return m_pWidth; }
    wxTextCtrl* RangeCtrl() const { return m_pRange; }

private:
    wxTextCtrl *m_pDistance = nullptr, *m_pWidth = nullptr, *m_pRange = nullptr;
};

}  // namespace drainsui
