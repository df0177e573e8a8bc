// Command 32847 "Grading (grid based)" on the plan view: the grid-based
// grading engine with the real dialogs behind its questions (the plane and
// the constrained section LP dialogs for hinged groups, the grid size
// dialog, the report).
#pragma once

#include <functional>

#include "gridlp/GridBasedGrading.h"

class CBrantlowDoc;
namespace kit {
class IPlanView;
}
class wxWindow;

namespace gridlpui {

inline constexpr int kCmdGridBasedGrading = 32847;

// The grid size dialog ("Moving Least Squares") preset to `size`; the size
// typed, or false when it was cancelled.
bool AskRasterGridSize(wxWindow* parent, double& size);

// The dialogs' side of a run on the view's job, for the command and tests.
gridlp::GridGradingHooks DialogHooks(kit::IPlanView& view, wxWindow* parent);
// Runs the command on the plan view and brings the view and panes up to date.
gridlp::GridGradingEnd OnGradingGridBased(kit::IPlanView& view, wxWindow* parent);

void RegisterGridBasedGradingCommand();

}  // namespace gridlpui
