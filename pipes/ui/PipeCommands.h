// The pipe commands of the ribbon's "Pipes" category that the plan view and
// the network answer: Defaults (33463), the plan tools (Insert Main,
// SubMain and Lateral, the laterals' Copy, Trim and Select), Reverse, and
// the constraint and lock commands on the selected or on all pipes. The
// registration also installs the pipes' plan drawing and mouse tools and
// the dialogs of Trim Extend and Lateral Pipe Copy.
#pragma once

namespace pipesui {

inline constexpr int kCommandPipeDefaults = 33463;
inline constexpr int kCommandReverse = 33530;

void RegisterPipeCommands();

}  // namespace pipesui
