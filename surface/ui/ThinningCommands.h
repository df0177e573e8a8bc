// The point thinning command of the surfaces: 32934 "Closest Point" thinning
// by minimum distance.
#pragma once

#include <functional>

class CMinDistDataThinningDlg;

namespace thinningui {

inline constexpr int kCommandClosestPointThinning = 32934;

// Runs the dialog modally; tests replace it. Answers the dialog's result.
using DialogRunner = std::function<int(CMinDistDataThinningDlg& dialog)>;
void SetDialogRunnerForTesting(DialogRunner runner);

}  // namespace thinningui

void RegisterThinningCommands();
