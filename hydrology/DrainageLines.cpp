// The drainage-line model's results and the query the exports use.
#include "hydrology/DrainageLines.h"

namespace hydrology {

bool CDrainageLines::IsTraceMode() const
{
    return (isNatural && naturalTraced) || (isDesign && designTraced);
}

const std::vector<FlowLink>* CDrainageLines::CurrentLinks() const
{
    return isNatural ? &naturalLinks : isDesign ? &designLinks : nullptr;
}

const std::vector<PondNode>* CDrainageLines::CurrentPonds() const
{
    return isNatural ? &naturalPonds : isDesign ? &designPonds : nullptr;
}

std::int16_t CDrainageLines::FlowClass(double downFlow, double maxFlow)
{
    if (downFlow > 0.8 * maxFlow) return 5;
    if (downFlow > 0.6 * maxFlow) return 4;
    if (downFlow > 0.4 * maxFlow) return 3;
    if (downFlow > 0.2 * maxFlow) return 2;
    return 1;
}

void CDrainageLines::GetLinesForExport(std::vector<std::int16_t>& classes, std::vector<double>& x1,
                                       std::vector<double>& y1, std::vector<double>& x2,
                                       std::vector<double>& y2, std::vector<double>& pondX1,
                                       std::vector<double>& pondY1, std::vector<double>& pondX2,
                                       std::vector<double>& pondY2) const
{
    if (IsTraceMode()) return;
    if (const auto* links = CurrentLinks())
        for (const FlowLink& l : *links) {
            classes.push_back(FlowClass(l.downFlow, maxFlow));
            x1.push_back(l.x1);
            y1.push_back(l.y1);
            x2.push_back(l.x2);
            y2.push_back(l.y2);
        }
    if (const auto* ponds = CurrentPonds())
        for (const PondNode& p : *ponds) {
            pondX1.push_back(p.x1);
            pondY1.push_back(p.y1);
            pondX2.push_back(p.x2);
            pondY2.push_back(p.y2);
        }
}

}  // namespace hydrology
