// The plan view's section grading commands: they ask what they need, run the
// grading engine on the active job (the long ones on a worker under a
// progress dialog with Cancel) and redraw.
#pragma once

#include <functional>

class CBrantlowDoc;
namespace fields {
struct GradeStrings;
}

namespace fieldsui {

inline constexpr int kCmdGetSectionGrades = 32845;
inline constexpr int kCmdSmoothEntireJob = 32867;
inline constexpr int kCmdSmoothGradeStrings = 33246;
inline constexpr int kCmdBuildGradeStringsAlong = 33247;
inline constexpr int kCmdResetDrainHeights = 33248;
inline constexpr int kCmdStringGrading = 33250;
inline constexpr int kCmdSectionVolumesByTriangulation = 33251;
inline constexpr int kCmdGradeByPlanesAndStrings = 33252;
inline constexpr int kCmdBuildGradeStringsAcross = 33255;

void RegisterFieldGradingCommands();

// Tests: how many grade strings the job's plan view holds.
int GradeStringCount(const CBrantlowDoc& doc);
// The job's grade strings (null when none were built).
const fields::GradeStrings* GradeStringsOf(const CBrantlowDoc& doc);

}  // namespace fieldsui
