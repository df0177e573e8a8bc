// The vertical section along the program's section line, as the profile
// window shows it: the natural and design ground of the job's surface
// model, the design surface of the drain the line crosses, every L/200 along
// the line's first two points, at distances that start at the line's offset
// from the drain's (or outlet's) centre line. Also the moves of the section
// line by the profile window's Left and Right.
#pragma once

#include <vector>

#include "planview/SectionLine.h"

namespace drains {

class CDrains;
class CDrainView;

struct SectionProfile {
    std::vector<double> lineX, lineY;            // the two ends the profile was built on
    std::vector<double> distances;               // along the line, plus the start offset
    std::vector<double> natural, design, drain;  // kNoValue off each surface
    std::vector<double> bankDistances, bankHeights;
};

// Samples at 0, L/200, ... below L; none for a line of no length or of fewer
// than two points.
SectionProfile BuildSectionProfile(const planview::SectionLine& line, CDrainView& view,
                                   const CDrains* drains);

// The plot's ranges: distances from the first to the last sample, made
// symmetric about 0 when the first lies before it; heights of every natural,
// design and drain sample there is. False without samples.
bool SectionProfileRange(const SectionProfile& p, double& d0, double& d1, double& h0, double& h1);

// The section line at a drain's station (a drain section); false when the
// current drain has no such station.
bool DefineSectionFromDrain(planview::SectionLine& line, const CDrains& drains, int station);
// Left (-1) and Right (+1): a drain section moves a station (not below 0);
// a free line moves 10 (30 in a feet job) square to itself. False when the
// line has not exactly two points or the drain has no such station.
bool MoveSectionLine(planview::SectionLine& line, const CDrains* drains, int direction,
                     bool metric);

}  // namespace drains
