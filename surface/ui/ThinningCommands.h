// The point thinning command of the surfaces: 32934 "Closest Point" thinning
// by minimum distance. Its dialog runs through surfaceui::RunDialog, so
// tests answer it with surfaceui::SetDialogRunnerForTesting.
#pragma once

namespace surfaceui {

inline constexpr int kCommandClosestPointThinning = 32934;

void RegisterThinningCommands();

}  // namespace surfaceui
