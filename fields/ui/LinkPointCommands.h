// The plan view's commands for points along section links: rows of points
// beside the selected links and their removal, points along the field's
// outer edges and their removal, and the hinge toggle of the selected links.
#pragma once

namespace fieldsui {

inline constexpr int kCmdAddLinkPoints = 32863;
inline constexpr int kCmdRemoveLinkPoints = 32866;
inline constexpr int kCmdRemoveAllLinkPoints = 33437;
inline constexpr int kCmdAddEdgeLinkPoints = 33260;
inline constexpr int kCmdDeleteEdgeLinkPoints = 33262;
inline constexpr int kCmdToggleHingeLinks = 32877;

// Registers the commands (once at start-up).
void RegisterLinkPointCommands();

}  // namespace fieldsui
