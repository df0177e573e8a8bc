// The grid subsystem's part of the program: the plan layer that draws the
// plan view's grading grids (screen and printed page), the Grid and Results
// panes, and the commands
//   33241  a grading grid is added to the plan view's list,
//   33238  the plan view's grids are read again from the job,
//   33403  grid points over sections (dialog 317 "Grid CurrentField").
#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

namespace kit {
class IPlanView;
}

namespace gridlpui {

inline constexpr int kCmdAddGrid = 33241;
inline constexpr int kCmdReloadGrids = 33238;
inline constexpr int kCmdGridCurrentField = 33403;

// The painter of the plan layer "Grids" and the commands above.
void RegisterGridCommands();

// The frame's factories of the Grid (1368) and Results (1371) panes.
wxWindow* MakeGridPane(wxWindow* parent, wxWindowID id, const wxSize& size);
wxWindow* MakeResultsPane(wxWindow* parent, wxWindowID id, const wxSize& size);

// Command 33241 on a plan view: grid 0 of the job when the list is empty and
// the job stores it, else the default grid over the points, appended.
void AddGrid(kit::IPlanView& view);
// Command 33238: the view's grids again from the job.
void ReloadGrids(kit::IPlanView& view);
// Hands the view's first grid to the Grid pane (when there is both).
void UpdateGridPane(kit::IPlanView& view);
// After a grading command changed the view's job: the job marked modified,
// its views updated, the scene drawn again and the Grid pane (first the
// Field pane at the current section, when asked) told.
void ShowGradedJob(kit::IPlanView& view, bool fieldPane = false);
// Whether the view's first grid holds its node heights on the grid lines
// ("Grid Edges") rather than at the cell centres; false without a grid.
bool NodesOnGridLines(kit::IPlanView& view);

}  // namespace gridlpui
