// The section line across the job's current all-way outlet, which the
// profile window shows the ground along.
#pragma once

class CBrantlowDoc;
namespace planview {
struct SectionLine;
}

namespace hydrology {

// The cross line of the current outlet at the chainage (its integer part)
// becomes the section line: an outlet section, starting at the outlet's
// offset there. False, the line untouched, when the job has no current
// outlet or the outlet has no cross line at that chainage.
bool DefineSectionFromOutlet(const CBrantlowDoc& doc, double chainage, planview::SectionLine& line);

}  // namespace hydrology
