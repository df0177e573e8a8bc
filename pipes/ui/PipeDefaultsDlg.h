// "Pipe Defaults": the design defaults of new mains, submains and laterals
// (pipes/PipeDefaults.h), a row per value with a tick beside it for each
// kind. OK writes every value and tick to the settings; Cancel writes
// nothing. The values show with three decimals, "null" for no value; a box
// reading "null" in any case stores no value, an empty box 0. OK refuses
// depths whose minimum lies above the ideal depth or the ideal depth above
// the maximum (among the ticked limits).
#pragma once

#include <wx/dialog.h>

#include "pipes/PipeDefaults.h"

class wxCheckBox;
class wxTextCtrl;

namespace pipesui {

class CPipeDefaults : public wxDialog {
public:
    enum { IDD = 393 };
    static constexpr const char* kCaption = "Pipe Defaults";
    static constexpr const char* kDepthsOutOfOrder =
        "The %s depths must hold Min Depth <= Ideal Depth <= Max Depth.";

    // Control ids by row (PipeValue / PipeFlag order) and kind (main,
    // submain, lateral); 0 where the kind has no such value.
    static int EditId(pipes::PipeValue key, int kind);
    static int TickId(pipes::PipeFlag key, int kind);

    explicit CPipeDefaults(wxWindow* parent);

    // The members from the getters, then the controls from the members.
    bool OnInitDialog();
    // Members to controls (ToText) or controls to members; false when a box
    // was refused (told; the focus goes to it).
    bool DoDataExchange(bool toControls);
    // Controls to members, the depth order, then every value and flag to
    // the settings, and the dialog closes with OK.
    void OnOK();

    wxTextCtrl* Edit(pipes::PipeValue key, int kind) const;
    wxCheckBox* Tick(pipes::PipeFlag key, int kind) const;

    // The 23 values and 23 flags.
    pipes::PipeDefaultsTable m_values;

private:
    void Build();
};

}  // namespace pipesui
