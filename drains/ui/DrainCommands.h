// The drain commands of the ribbon and the plan: Insert Drain and Insert
// Node arm the plan view; Recalculate, Recalculate All, Volumes, Merge,
// Merge All, Unmerge and Unmerge All act on the job's drains.
#pragma once

#include <functional>
#include <string>

class wxDialog;
class wxWindow;

namespace drainsui {

inline constexpr int kCommandInsertDrain = 32897;
inline constexpr int kCommandInsertNode = 33383;
inline constexpr int kCommandRecalculate = 32918;
inline constexpr int kCommandRecalculateAll = 33447;
inline constexpr int kCommandVolumes = 32930;
inline constexpr int kCommandMerge = 32920;
inline constexpr int kCommandUnmerge = 32921;
inline constexpr int kCommandMergeAll = 33459;
inline constexpr int kCommandUnmergeAll = 33415;
inline constexpr int kCommandProperties = 32919;
inline constexpr int kCommandShowDrains = 32925;
inline constexpr int kCommandEdgesToLinks = 33380;
inline constexpr int kCommandSectionFromDrain = 33449;
inline constexpr int kCommandSections = 32917;
inline constexpr int kCommandAutoDrain = 33391;
inline constexpr int kCommandAlignTable = 33402;
inline constexpr int kCommandWaterway = 32949;

// Align Table's question; an answer starting with Y or y makes a new drain.
inline constexpr const char* kNewDrainQuestion = "Do you want to create a new Drain ?";
inline constexpr const char* kNoActiveDrain = "No active drain.";

// The merge's question, "Do we save as Design or Natural [Design] ?".
inline constexpr const char* kMergeQuestion = "Do we save as Design or Natural [Design] ?";

// Registers the commands and installs the drains' plan layer and tools.
void RegisterDrainCommands();

// Shows a drain dialog modally; tests put a runner of their own in its place
// (null restores ShowModal).
int RunDialog(wxDialog& dialog);
using DialogRunner = std::function<int(wxDialog&)>;
void SetDialogRunnerForTesting(DialogRunner runner);

// Asks where the drain volume PDF goes (empty on Cancel); tests put a
// chooser of their own in its place (null restores the file dialog).
using PdfPathChooser = std::function<std::string(wxWindow* parent)>;
void SetPdfPathChooserForTesting(PdfPathChooser chooser);

}  // namespace drainsui
