// Natural heights as design heights: every design height of the job is
// cleared, then the points in the grading field's sections (or all points)
// take their natural height as their design height. Points on locked layers
// (the fixed points among them) keep their design heights.
#pragma once

#include <string>

class CBrantlowDoc;

namespace fields {

inline constexpr int kOverwriteDesignHeightsId = 2353;
// "Any existing design heights will be overwritten. Are you sure?"
inline constexpr int kRecontourDesignId = 2319;  // "Do you wish to re-contour design surface?"
inline constexpr const char* kSectionsOnlyQuestion = "Set points only in sections yes/no ? [yes]";

// Whether an answer to kSectionsOnlyQuestion keeps to the sections: an answer
// given with OK that holds "no" (any case) does not; anything else does.
bool KeepsToSections(bool answeredOk, const std::string& answer);

// Clears the design heights and copies the natural heights, in the sections
// only when sectionsOnly and the field has sections (a job without sections
// takes them everywhere). Returns the number of points given a design height.
int NaturalToDesign(CBrantlowDoc& doc, bool sectionsOnly);

}  // namespace fields
