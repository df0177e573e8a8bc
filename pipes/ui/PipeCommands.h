// The pipe commands the network answers without a view: Defaults (33463),
// which opens the "Pipe Defaults" dialog.
#pragma once

namespace pipesui {

inline constexpr int kCommandPipeDefaults = 33463;

void RegisterPipeCommands();

}  // namespace pipesui
