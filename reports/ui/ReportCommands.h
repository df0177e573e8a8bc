// The plan view's report commands: the point, elevation and cut/fill reports
// (RTF and CSV), the field edge list, the planar levelling report and the
// combined report (PDF and CSV).
#pragma once

namespace reportsui {

inline constexpr int kCmdPointReport = 32777;
inline constexpr int kCmdPointReportCsv = 32778;
inline constexpr int kCmdElevationReport = 32779;
inline constexpr int kCmdElevationReportCsv = 32780;
inline constexpr int kCmdCutFillReport = 32798;
inline constexpr int kCmdCutFillReportCsv = 32799;
inline constexpr int kCmdFieldEdgeList = 32815;
inline constexpr int kCmdPlanarReport = 33439;

void RegisterReportCommands();

}  // namespace reportsui
