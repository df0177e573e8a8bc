/*
 * Turns the nodes of the first grid in a list into numbered points in the job's database.
 * GridNodes works out the positions and NextThousand the first number; StoreGridPoints then adds
 * the nodes that have both heights, while AddPointsOnGrid adds them without heights. In both, the
 * job is marked as changed only when at least one point went in.
 */
#include "planview/GridMarkPoints.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "planview/PlanViewProfile.h"

namespace planview {

namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr float kNone = 1e15f;

}  // namespace

std::int32_t NextThousand(const CPointDatabase& points)
{
    const std::int32_t highest = points.GetHeader() ? points.GetHighestNumber() : 0;
    // Integer division drops the remainder, so a highest number of 1500 gives 2501 / 1000 = 2 and
    // then 2000.
    return (std::max<std::int32_t>(highest, 0) + 1 + 1000) / 1000 * 1000;
}

std::vector<GridNode> GridNodes(const CPlanGrid& g, double rowStart, double columnStart)
{
    std::vector<GridNode> nodes;
    // Written as a negated >= so that a NaN cell is refused too; a cell of zero would keep the
    // loops below from ending.
    if (!(g.cellX >= 0.01) || !(g.cellY >= 0.01)) return nodes;
    if (!std::isfinite(g.extentX) || !std::isfinite(g.extentY)) return nodes;
    const double bx = g.xBearing * kDegToRad, by = g.yBearing * kDegToRad;
    int row = 0;
    for (double r = rowStart; r < g.extentX + 0.001; r += g.cellX, ++row) {
        double ax = 0, ay = 0;
        PolarOffset(bx, r, &ax, &ay);
        int column = 0;
        for (double q = columnStart; q < g.extentY + 0.001; q += g.cellY, ++column) {
            double cx = 0, cy = 0;
            PolarOffset(by, q, &cx, &cy);
            nodes.push_back({row, column, g.originX + ax + cx, g.originY + ay + cy});
        }
    }
    return nodes;
}

GridPointsOutcome StoreGridPoints(CBrantlowDoc& doc, const CPlanGridList& grids,
                                  const HeightAt& natural, const HeightAt& design)
{
    GridPointsOutcome out;
    out.firstNumber = NextThousand(doc.m_points);
    if (grids.GetCount() == 0) {
        out.noGrid = true;
        return out;
    }
    std::int32_t number = out.firstNumber;
    for (const GridNode& n : GridNodes(grids.GetAt(0))) {
        const double h = natural ? natural(n.x, n.y) : 1e15;
        const double d = design ? design(n.x, n.y) : 1e15;
        // A missing height arrives as 1e15 and fails the 1e10 limit, and the negated form drops
        // NaN as well. If either function is empty, no node passes.
        if (!(std::fabs(h) < 1e10) || !(std::fabs(d) < 1e10)) continue;
        if (doc.AddPoint("grid", number, n.x, n.y, static_cast<float>(h), "grid", "grid point", 0,
                         kNone, kNone, static_cast<float>(d), 0, 0,
                         true) == CBrantlowDoc::kPointRefused)
            continue;
        // The number moves on only after a point is accepted, so refused nodes leave no gaps in
        // the run.
        ++number;
        ++out.added;
    }
    if (out.added > 0) {
        doc.m_points.SetUnchanged(false);
        doc.SetModifiedFlag(true);
    }
    return out;
}

GridPointsOutcome AddPointsOnGrid(CBrantlowDoc& doc, const CPlanGridList& grids)
{
    GridPointsOutcome out;
    out.firstNumber = NextThousand(doc.m_points);
    if (grids.GetCount() == 0) {
        out.noGrid = true;
        return out;
    }
    std::int32_t number = out.firstNumber;
    for (const GridNode& n : GridNodes(grids.GetAt(0))) {
        if (doc.AddPoint("grid", number, n.x, n.y, kNone, "", "", 0, kNone, kNone, kNone, 0, 0,
                         false) == CBrantlowDoc::kPointRefused)
            continue;
        ++number;
        ++out.added;
    }
    doc.m_points.RebuildIndexes();
    if (out.added > 0) {
        doc.m_points.SetUnchanged(false);
        doc.SetModifiedFlag(true);
    }
    return out;
}

}  // namespace planview
