// The point thinning commands of the surfaces: 32895 "Simple" thinning to a
// new size and 32934 "Closest Point" thinning by minimum distance. Their
// dialogs run through surfaceui::RunDialog, so tests answer them with
// surfaceui::SetDialogRunnerForTesting (or drive the modal dialog).
#pragma once

class CBrantlowDocument;

namespace surfaceui {

inline constexpr int kCommandSaveAs = 57604;
inline constexpr int kCommandSimpleThinning = 32895;
inline constexpr int kCommandClosestPointThinning = 32934;

void RegisterThinningCommands();

// Runs the job's own Save As command; true when the job is on another file
// now (the user chose a new name and the save went through). The commands
// that change the points for good keep the job as it was this way.
bool SaveJobUnderNewName(CBrantlowDocument& document);

}  // namespace surfaceui
