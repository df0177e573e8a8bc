#include "hydrology/PondingSections.h"

#include <algorithm>
#include <cmath>

#include "fields/Field.h"

namespace hydrology {

namespace {

// How far an edge must stay from a cell for the cell to hold one answer: the
// outline's edge band and the tolerances of the polygon test lie well within
// it, as do the rounding of a crossing worked out on a long edge and of a
// point's cell.
double Clearance(double dx, double dy)
{
    return 1.0 + 0.002 * (std::fabs(dx) + std::fabs(dy));
}

// An edge the polygon test takes as level.
constexpr double kFlatEdge = 1e-6;

// Whether the segment comes within the box (slab clipping).
bool SegmentMeetsBox(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                     double y1)
{
    double t0 = 0, t1 = 1;
    const double d[2] = {bx - ax, by - ay}, a[2] = {ax, ay}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        double u = (lo[k] - a[k]) / d[k], v = (hi[k] - a[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

SectionLookup::SectionLookup(const CField* field)
{
    if (!field) return;
    const int n = field->GetSectionCount();
    m_sections.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Section& s = m_sections[static_cast<std::size_t>(i)];
        // A section without links, or one that does not close, holds every
        // point (as CField::IsPointInSection answers); so does an empty
        // outline.
        if (field->GetSectionLinks(i).empty() || !field->GetSectionOutline(i, s.X, s.Y) ||
            std::min(s.X.size(), s.Y.size()) == 0) {
            s.all = true;
            continue;
        }
        const std::size_t corners = std::min(s.X.size(), s.Y.size());
        bool finite = true;
        double x0 = s.X[0], x1 = s.X[0], y0 = s.Y[0], y1 = s.Y[0];
        for (std::size_t k = 0; k < corners; ++k) {
            finite = finite && std::isfinite(s.X[k]) && std::isfinite(s.Y[k]);
            x0 = std::min(x0, s.X[k]), x1 = std::max(x1, s.X[k]);
            y0 = std::min(y0, s.Y[k]), y1 = std::max(y1, s.Y[k]);
        }
        if (!finite) continue;  // tested point by point
        for (std::size_t k = 0; k < corners; ++k) {
            const std::size_t j = k + 1 < corners ? k + 1 : 0;
            const double ay = s.Y[k], by = s.Y[j];
            if (ay != by && std::fabs(ay - by) < kFlatEdge) {
                const double c = Clearance(s.X[j] - s.X[k], by - ay);
                s.flat.emplace_back(std::min(ay, by) - c, std::max(ay, by) + c);
            }
        }
        const double margin = Clearance(x1 - x0, y1 - y0);
        s.x0 = x0 - margin, s.y0 = y0 - margin, s.x1 = x1 + margin, s.y1 = y1 + margin;
        s.width = (s.x1 - s.x0) / kCells;
        s.height = (s.y1 - s.y0) / kCells;
        s.gridded = s.width > 0 && s.height > 0;
        if (s.gridded) s.cells.assign(static_cast<std::size_t>(kCells) * kCells, kUnknown);
    }
}

SectionLookup::Cell SectionLookup::Classify(const Section& s, int column, int row) const
{
    const double cx0 = s.x0 + column * s.width, cy0 = s.y0 + row * s.height;
    const double cx1 = cx0 + s.width, cy1 = cy0 + s.height;
    // The polygon test joins the last corner to the first; the edge band
    // follows the outline's own segments. Both are looked at.
    const std::size_t n = std::min(s.X.size(), s.Y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        const double ax = s.X[i], ay = s.Y[i], bx = s.X[j], by = s.Y[j];
        const double c = Clearance(bx - ax, by - ay);
        if (SegmentMeetsBox(ax, ay, bx, by, cx0 - c, cy0 - c, cx1 + c, cy1 + c)) return kTest;
        // The polygon test passes over an edge that rises less than its
        // tolerance, which changes its answer along the whole height of that
        // edge: the cells at that height are tested point by point.
        if (ay != by && std::fabs(ay - by) < kFlatEdge && std::max(ay, by) + c >= cy0 &&
            std::min(ay, by) - c <= cy1)
            return kTest;
    }
    return CField::IsPointInPolygon(s.X, s.Y, (cx0 + cx1) / 2, (cy0 + cy1) / 2) ? kInside
                                                                                : kOutside;
}

bool SectionLookup::Look(const Section& s, double x, double y) const
{
    if (s.gridded && std::isfinite(x) && std::isfinite(y)) {
        // Beyond the grid's box the point is well clear of the outline, and
        // the answer is no unless the point lies at the height of an edge
        // that the polygon test passes over.
        if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1) {
            bool level = false;
            for (const auto& [low, high] : s.flat) level = level || (y >= low && y <= high);
            if (!level) return false;
            return CField::IsPointInPolygon(s.X, s.Y, x, y);
        }
        const int column = std::min(static_cast<int>((x - s.x0) / s.width), kCells - 1);
        const int row = std::min(static_cast<int>((y - s.y0) / s.height), kCells - 1);
        std::int8_t& cell = s.cells[static_cast<std::size_t>(row) * kCells + column];
        if (cell == kUnknown) cell = Classify(s, column, row);
        if (cell != kTest) return cell == kInside;
    }
    return CField::IsPointInPolygon(s.X, s.Y, x, y);
}

}  // namespace hydrology
