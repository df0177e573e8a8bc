// The surface commands of the plan view and the surface tools: form model
// (32794), calculate contours (33240), automatic surfaces (32860), copy
// triangles into a surface (32853), boundary offset (32894), and the job's
// triangle edits and pivot grid: swap triangle sides (33035, enabled while
// exactly two triangles are selected), cull edge triangles (32912) and the
// circular grid (32909, which saves the job under a new name first).
#pragma once

namespace surfaceui {

// Registers the commands, and the document's lookup of its plan views.
void RegisterSurfaceCommands();

inline constexpr int kCmdFormModel = 32794;
inline constexpr int kCmdCalculateContours = 33240;
inline constexpr int kCmdAutocreateSurfaces = 32860;
inline constexpr int kCmdCopyTriangles = 32853;
inline constexpr int kCmdBoundaryOffset = 32894;
inline constexpr int kCmdSwapTriangleSides = 33035;
inline constexpr int kCmdCullEdgeTriangles = 32912;
inline constexpr int kCmdCircularGrid = 32909;

}  // namespace surfaceui
