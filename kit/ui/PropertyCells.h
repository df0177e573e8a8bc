// Number cells of the panes' property grids. A cell given text that it
// cannot take is refused the way a dialog's number box is: the change is
// not made, the cell stays in editing, marked, and a message names the
// field and its range (through the program's message boxes, so that the
// user reads why rather than only seeing the cell turn red).
#pragma once

#include <wx/propgrid/propgrid.h>

#include <string>
#include <utility>

#include "core/NumberEntry.h"

namespace kit {

// A property grid whose refusals are told through the program's prompt.
// Under X11 a part of the grid uncovered by a window taken away (a dialog
// closed over the pane) can come back as a strip of bare background across
// the values; such a part is followed by a repaint of the whole grid.
class CCheckedPropertyGrid : public wxPropertyGrid {
public:
    template <class... Args>
    explicit CCheckedPropertyGrid(Args&&... args) : wxPropertyGrid(std::forward<Args>(args)...)
    {
        RepaintWholeAfterParts();
    }

protected:
    void DoShowPropertyError(wxPGProperty* property, const wxString& message) override;
    void DoHidePropertyError(wxPGProperty*) override {}

private:
    void RepaintWholeAfterParts();
    bool m_wholeRepaintQueued = false;
};

// In a wxEVT_PG_CHANGING handler: refuses the new text of a number cell that
// is no number of the range. True when it refused (the event is vetoed).
bool RefuseUnlessNumber(wxPropertyGridEvent& event, const std::string& field,
                        const core::NumberRange& range = core::kAnyNumber);
// Refuses a change with the message (the event is vetoed).
void RefuseChange(wxPropertyGridEvent& event, const std::string& message);

}  // namespace kit
