/*
 * Turns the current outlet's cross line into a section line, asking the outlet list for the ends
 * and offset first so that a failure leaves the old line standing.
 */
#include "hydrology/OutletSection.h"

#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/SectionLine.h"

namespace hydrology {

bool DefineSectionFromOutlet(const CBrantlowDoc& doc, double chainage, planview::SectionLine& line)
{
    const CAllwayOutletList* outlets = GetOutlets(doc);
    if (!outlets) return false;
    // The cast drops the fraction: 12.9 asks for the line at 12.
    const int at = static_cast<int>(chainage);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, offset = 0;
    if (!outlets->GetCurrentCrossLine(at, x1, y1, x2, y2, offset)) return false;
    line.Clear();
    line.drainSection = false;
    line.outletSection = true;
    line.startOffset = offset;
    line.outletChainage = at;
    line.X = {x1, x2};
    line.Y = {y1, y2};
    return true;
}

}  // namespace hydrology
