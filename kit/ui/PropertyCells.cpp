/*
 * Refuses bad number entries in a grid's changing event and shows the reason in the program's
 * message box. The refusal only marks the event; the grid then passes the message to
 * DoShowPropertyError.
 */
#include "kit/ui/PropertyCells.h"

#include <optional>

#include "platform/Prompt.h"

namespace kit {

void CCheckedPropertyGrid::DoShowPropertyError(wxPGProperty*, const wxString& message)
{
    if (!message.empty()) platform::CurrentPrompt().Message(message.utf8_string());
}

void CCheckedPropertyGrid::RepaintWholeAfterParts()
{
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        const wxRect part = GetUpdateRegion().GetBox();
        // The full repaint queued below arrives here as a paint of the whole client area and
        // stops, so it doesn't queue another. The flag folds several partial paints into one
        // repaint.
        if (part.Contains(wxRect(GetClientSize())) || m_wholeRepaintQueued) return;
        m_wholeRepaintQueued = true;
        CallAfter([this] {
            m_wholeRepaintQueued = false;
            Refresh();
        });
    });
}

void RefuseChange(wxPropertyGridEvent& event, const std::string& message)
{
    event.Veto();
    event.SetValidationFailureBehavior(wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_MARK_CELL |
                                       wxPG_VFB_SHOW_MESSAGE);
    event.SetValidationFailureMessage(wxString::FromUTF8(message));
}

bool RefuseUnlessNumber(wxPropertyGridEvent& event, const std::string& field,
                        const core::NumberRange& range)
{
    std::string why;
    const std::optional<double> v =
        core::CheckNumber(event.GetValue().GetString().utf8_string(), field, range, why);
    if (v) return false;
    RefuseChange(event, why);
    return true;
}

}  // namespace kit
