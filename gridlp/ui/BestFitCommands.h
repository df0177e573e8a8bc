// Best-fit plane grading on the plan view: command 33267 (the current
// section, its report shown), command 33239 (every section, the report file
// opened) and the regrading of the sections at a dropped field vertex while
// the view shows its design contours. None has a menu or ribbon entry.
#pragma once

#include <cstdint>
#include <vector>

#include "gridlp/GridDesignContours.h"

namespace kit {
class IPlanView;
}

namespace gridlpui {

inline constexpr int kCmdGradeCurrentSectionBestFit = 33267;
inline constexpr int kCmdGradeAllFieldsBestFit = 33239;
// The design contours built again from the sections' planes.
inline constexpr int kCmdComputeDesignContours = 33253;

void OnGradeCurrentSectionBestFit(kit::IPlanView& view);
// False when the view has no grading grid (nothing was changed).
bool OnGradeAllFieldsBestFit(kit::IPlanView& view);
// The listed sections graded again without a report file, then the view's
// design contours rebuilt; the view's window does not draw meanwhile.
bool RegradeSectionsBestFit(kit::IPlanView& view, const std::vector<std::uint16_t>& sections);

// The design contour segments last built for the view (empty before).
const gridlp::DesignContours& ViewDesignContours(const kit::IPlanView& view);
// Builds them again from the field's planes at the job's contour intervals.
void ComputeViewDesignContours(kit::IPlanView& view);

// The commands and the view's regrade hook.
void RegisterBestFitCommands();

}  // namespace gridlpui
