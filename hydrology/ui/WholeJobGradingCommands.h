// The whole-job grading commands on the plan view: 32873 "Grade Entire Job
// (LP)" with the constrained-section LP dialog in whole-job mode, and 33261
// (no menu or ribbon entry) with the grid size dialog. Both close with the
// design report. ("Fix Ponding", 32876, is registered with the other
// hydrology commands.)
#pragma once

#include "hydrology/WholeJobGrading.h"

namespace kit {
class IPlanView;
}
class wxWindow;

namespace hydrologyui {

inline constexpr int kCmdGradeEntireJobLP = 32873;
inline constexpr int kCmdGradeAllSections = 33261;

// The dialogs' side of a run on the view's job.
hydrology::WholeJobHooks WholeJobDialogHooks(kit::IPlanView& view, wxWindow* parent);
hydrology::WholeJobEnd OnGradeEntireJobLP(kit::IPlanView& view, wxWindow* parent);
hydrology::WholeJobEnd OnGradeAllSections(kit::IPlanView& view, wxWindow* parent);

void RegisterWholeJobGradingCommands();

}  // namespace hydrologyui
