// "Lateral Pipe Copy": how a selected lateral is repeated along the pipe it
// drains into: the spacing along the parent (0.1 to 10000), the number of
// copies (1 to 1000), upstream or downstream, and displaced, parallel or
// bent at guide lines. "Draw Guides" closes the dialog so that the user can
// draw a guide line on the plan; the dialog then opens again with what it
// held and every guide line so far.
#pragma once

#include <wx/dialog.h>

#include "pipes/Pipes.h"

class wxRadioButton;
class wxTextCtrl;

namespace pipesui {

class CLateralPipeCopy : public wxDialog {
public:
    enum {
        IDD = 387,
        IDC_SPACING = 1120,
        IDC_COUNT = 1159,
        IDC_UPSTREAM = 1227,
        IDC_DOWNSTREAM = 1228,
        IDC_DISPLACEMENT = 1204,
        IDC_PARALLEL = 1205,
        IDC_GUIDE_LINES = 1206,
        IDC_DRAW_GUIDES = 287,
    };
    static constexpr const char* kCaption = "Lateral Pipe Copy";

    CLateralPipeCopy(wxWindow* parent, const pipes::LateralCopySettings& settings);

    // OK, Cancel or Draw Guides; the settings as the dialog left them.
    pipes::LateralCopyAnswer Run();

    bool TransferDataToWindow() override;
    // Refuses a spacing or count out of range (told; the focus goes there).
    bool TransferDataFromWindow() override;

    pipes::LateralCopySettings m_settings;

private:
    // The direction and mode chosen.
    void ReadChoices();

    wxTextCtrl* m_spacing = nullptr;
    wxTextCtrl* m_count = nullptr;
    wxRadioButton* m_directions[2] = {};
    wxRadioButton* m_modes[3] = {};
};

}  // namespace pipesui
