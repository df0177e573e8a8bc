// Dialogs as wide as their titles: a window manager cuts a title that is
// wider than its window ("INPUT C...ICATION").
#pragma once

class wxTopLevelWindow;

namespace kit {

// Widens a laid-out dialog (or frame) so that its whole title shows beside
// the title bar's buttons; never narrows it.
void FitToTitle(wxTopLevelWindow* window);

}  // namespace kit
