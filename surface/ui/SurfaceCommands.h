// The surface commands of the plan view and the surface tools: form model
// (32794), calculate contours (33240), automatic surfaces (32860), copy
// triangles into a surface (32853) and boundary offset (32894).
#pragma once

namespace surfaceui {

// Registers the commands, and the document's lookup of its plan views.
void RegisterSurfaceCommands();

inline constexpr int kCmdFormModel = 32794;
inline constexpr int kCmdCalculateContours = 33240;
inline constexpr int kCmdAutocreateSurfaces = 32860;
inline constexpr int kCmdCopyTriangles = 32853;
inline constexpr int kCmdBoundaryOffset = 32894;

}  // namespace surfaceui
