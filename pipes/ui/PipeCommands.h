// The pipe commands of the ribbon's "Pipes" category that the plan view and
// the network answer: Defaults (33463), the plan tools (Insert Main,
// SubMain and Lateral, the laterals' Copy, Trim and Select), Reverse, and
// the constraint and lock commands on the selected or on all pipes. The
// registration also installs the pipes' plan drawing and mouse tools and
// the dialogs of Trim Extend and Lateral Pipe Copy.
//
// The commands on the whole network: Params (33496), Strings to Pipes
// (33529), Recalculate All (33466), Catchment (33491), Calc Diameter
// (33492), Dsn Surface (33528), the CSV Report (33467), the bills of
// material (Pipes 33494, Fittings 33495) and the PDF Report (33497).
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace pipesui {

inline constexpr int kCommandPipeDefaults = 33463;
inline constexpr int kCommandReverse = 33530;
inline constexpr int kCommandRecalculateAll = 33466;
inline constexpr int kCommandCatchment = 33491;
inline constexpr int kCommandCalcDiameter = 33492;
inline constexpr int kCommandParams = 33496;
inline constexpr int kCommandCsvReport = 33467;
inline constexpr int kCommandDepthSurface = 33528;
inline constexpr int kCommandStringsToPipes = 33529;
inline constexpr int kCommandPipeSizes = 33494;
inline constexpr int kCommandFittings = 33495;
inline constexpr int kCommandPipeReport = 33497;

void RegisterPipeCommands();

// Where the CSV Report asks for its file: a save dialog unless a test set
// a chooser of its own (empty: cancelled). Null restores the dialog.
using CsvPathChooser = std::function<std::string(wxWindow* parent)>;
void SetCsvPathChooser(CsvPathChooser chooser);

}  // namespace pipesui
