// The vertical section along the program's section line, as the profile
// window shows it: the natural and design ground of the job's surface
// model, the design surface of the drain the line crosses, every L/200 along
// the line's first two points, at distances that start at the line's offset
// from the drain's (or outlet's) centre line. Also the moves of the section
// line by the profile window's Left and Right.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "planview/SectionLine.h"

class CBrantlowDoc;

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
// What the section line needs of the all-way outlets, which build on drains:
// the current outlet's cross line at a chainage (false, the line untouched,
// when there is no current outlet or no such chainage) and the current
// outlet's name. Installed by the outlets; without them an outlet section
// does not move and has no name.
struct OutletSections {
    std::function<bool(const CBrantlowDoc& doc, double chainage, planview::SectionLine& line)>
        define;
    std::function<std::string(const CBrantlowDoc& doc)> currentName;
};
void SetOutletSections(OutletSections outlets);
// The title of an outlet section: "<outlet> chainage (station) <chainage>".
std::string OutletSectionTitle(const CBrantlowDoc& doc, const planview::SectionLine& line);

// Left (-1) and Right (+1): a drain section moves a station (not below 0);
// an outlet section 30 along the outlet (not below 0); a free line moves 10
// (30 in a feet job) square to itself. False, the line untouched, when it
// has not exactly two points or the drain or outlet has no such place.
bool MoveSectionLine(planview::SectionLine& line, const CDrains* drains, int direction, bool metric,
                     const CBrantlowDoc* doc = nullptr);

}  // namespace drains
