// The plan view's commands that lay sections out from a dialog: the pivot
// sections (command 33486, the circular sections dialog) here, and what the
// bays command of the grid's UI shares with it: clearing the field with its
// link points, refreshing the plan and the Field pane afterwards, and the
// reading of the dialogs' number boxes.
#pragma once

#include <string>

class CBrantlowDoc;
class CField;
class wxTextCtrl;

namespace kit {
struct Context;
}

namespace fieldsui {

inline constexpr int kCmdPivotSections = 33486;

// Registers command 33486.
void RegisterSectionLayoutCommands();

// Deletes every section, link and vertex of the field, with the link points
// of the deleted links (one pass over the points, locked layers kept).
void RemoveAllSectionsOfJob(CBrantlowDoc& job, CField& field);
// After a layout changed the field: the job is marked modified, the plan
// redrawn and the Field pane shown the field again.
void RefreshAfterLayout(const kit::Context& context, CField& field);

// The shortest text that reads back as the same number.
std::string FormatNumber(double value);

}  // namespace fieldsui
