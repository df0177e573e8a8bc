// Plugs the grading grid into the plan view's grid list: the list's load and
// save hooks read and write the "gradinggrid" streams, and every entry of the
// list carries its CGrid.
#pragma once

struct CPlanGrid;

namespace gridlp {

class CGrid;

// Installs the list's hooks (once, at start-up).
void InstallGridListHooks();

// The grid of a list entry, made from the entry's layout when it has none
// yet. The entry's layout is what is saved: who edits the grid calls
// SyncPlanGrid to copy its layout back into the entry.
CGrid& GridOf(CPlanGrid& entry);
void SyncPlanGrid(CPlanGrid& entry);

}  // namespace gridlp
