// "Add A Surface": the kind of a new surface (-1 while none is chosen).
#pragma once

#include <wx/dialog.h>

#include <array>

class wxRadioButton;

class CSurfaceParamsAdd : public wxDialog {
public:
    explicit CSurfaceParamsAdd(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // 0 natural, 1 design, 2 combined, 3 contours only, 4 difference,
    // 5 ponding attribute; -1 none.
    int m_kind = -1;

    wxRadioButton* KindCtrl(int kind) const { return m_radios[static_cast<std::size_t>(kind)]; }

private:
    std::array<wxRadioButton*, 6> m_radios{};
};
