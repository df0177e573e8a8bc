// The plan view as the surface commands draw on it while they form surfaces
// and contours (surface/ui's PlanViewBinding).
#pragma once

namespace planviewui {

// Installs the plan view's binding; called once the commands are registered
// and whenever plan windows are put to use.
void InstallPlanViewBinding();

}  // namespace planviewui
