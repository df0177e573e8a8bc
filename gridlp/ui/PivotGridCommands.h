// The plan view's commands of pivot and grid designs: the pivot coordinates
// ("Grid Along"), the coordinates along the current section's alignment and
// their removal, the pivot field's grading, and the points on the nodes of
// the first grading grid (stored with their heights, or added without).
#pragma once

namespace gridlpui {

inline constexpr int kCmdGridAlongPivot = 32906;
inline constexpr int kCmdGradePivot = 32910;
inline constexpr int kCmdSectionAlignmentCoordinates = 33264;
inline constexpr int kCmdRemoveAlignmentCoordinates = 33265;
inline constexpr int kCmdStoreGridPoints = 153;
inline constexpr int kCmdAddPointsOnGrid = 32932;

// Registers the commands (once at start-up).
void RegisterPivotGridCommands();

}  // namespace gridlpui
