// Measures of a section: plane heights, largest cut, fill and grade, a grid
// frame along the bearing, edge points, volumes, link crossings, borrow and
// chainage along the section's alignment.

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "surface/Basetri.h"

namespace {

// The per-section arrays can differ in length, so callers test each one they are about to index.
bool Has(const std::vector<double>& list, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size();
}

// The point taken into a frame turned by the angle about the origin.
void Turn(double px, double py, double angle, double& ox, double& oy)
{
    // The distance from the origin stays the same and only the bearing changes. A bearing of 0.5
    // turned by 1 gives -0.5, which is brought back into the circle as about 5.78.
    const double d = PointDistance(0, 0, px, py);
    double b = PointBearing(0, 0, px, py) - angle;
    if (b < 0) b += 2 * M_PI;
    PolarOffset(b, d, &ox, &oy);
}

}  // namespace

double CField::GetPlaneHeight(int i, double x, double y) const
{
    // All six plane arrays must reach the section; otherwise there is no plane and kNoValue is
    // returned, which callers must test for.
    if (!Has(m_aa, i) || !Has(m_hc, i) || !Has(m_bb, i) || !Has(m_me, i) || !Has(m_cc, i) ||
        !Has(m_mn, i))
        return kNoValue;
    const auto s = static_cast<std::size_t>(i);
    // The plane passes through (m_me, m_mn) at height m_aa + m_hc and rises m_bb per unit of x and
    // m_cc per unit of y. With 100 + 0.2 there, slopes 0.01 and -0.02, and a point 50 and 10 away,
    // the height is 100.2 + 0.5 - 0.2 = 100.5.
    double h = m_aa[s] + m_hc[s] + (x - m_me[s]) * m_bb[s] + (y - m_mn[s]) * m_cc[s];
    if (Has(m_heightShift, i)) h += m_heightShift[s];
    return h;
}

double CField::GetPlaneHeightRotated(int i, double x0, double y0, double angle, double px,
                                     double py) const
{
    // A section without a plane has no height (not 0, which reads as one).
    if (!Has(m_aa, i) || !Has(m_hc, i) || !Has(m_bb, i) || !Has(m_me, i) || !Has(m_cc, i) ||
        !Has(m_mn, i))
        return kNoValue;
    double tx, ty;
    // The point is taken relative to (x0, y0) and then turned, so m_me and m_mn must be
    // coordinates in that same turned frame for the result to be right.
    Turn(px - x0, py - y0, angle, tx, ty);
    const auto s = static_cast<std::size_t>(i);
    return m_aa[s] + m_hc[s] + (tx - m_me[s]) * m_bb[s] + (ty - m_mn[s]) * m_cc[s];
}

namespace {

// Serves both GetMaxCut and GetMaxFill. When no point qualifies, the result and the position are
// all 0, so a position of 0, 0 means something only with a result above 0.
double MaxDifference(const CField& field, const CPointDatabase& points, int i, bool cut, double& x,
                     double& y)
{
    double best = 0;
    x = y = 0;
    // One outline for every record.
    std::vector<double> X, Y;
    // Points count without a containment test when the field has no sections, or when the section
    // has no links or no outline. The last operand also fills X and Y, which the loop relies on
    // when the test is needed.
    const bool everything =
        field.GetSectionCount() == 0 ||
        (i >= 0 && i < field.GetSectionCount() &&
         (field.GetSectionLinks(i).empty() || !field.GetSectionOutline(i, X, Y)));
    if (!everything && (i < 0 || i >= field.GetSectionCount())) return best;
    const std::int32_t n = points.GetCount();
    for (std::int32_t r = 0; r < n; ++r) {
        // Deleted records are not ground.
        if (points.GetPointNumber(r) < 0) continue;
        const double px = points.GetX(r), py = points.GetY(r);
        if (!everything && !CField::IsPointInPolygon(X, Y, px, py)) continue;
        const double nh = points.GetHeight(r), dh = points.GetDesignHeight(r);
        if (std::fabs(nh) > CField::kNoValueLimit || std::fabs(dh) > CField::kNoValueLimit)
            continue;
        // Cut needs ground above design and fill needs ground below it. Written as negated
        // comparisons, the test also drops heights that are not numbers.
        if (cut ? !(nh > dh) : !(nh < dh)) continue;
        const double f = std::fabs(dh - nh);
        if (f > best) {
            best = f;
            x = px;
            y = py;
        }
    }
    return best;
}

}  // namespace

double CField::GetMaxCut(const CPointDatabase& points, int i, double& x, double& y) const
{
    return MaxDifference(*this, points, i, true, x, y);
}

double CField::GetMaxFill(const CPointDatabase& points, int i, double& x, double& y) const
{
    return MaxDifference(*this, points, i, false, x, y);
}

// Indexing with at() makes a section without slopes throw std::out_of_range, so callers must pass
// one that has a plane.
double CField::GetMaxGrade(int i, double& crossAngle, double& riseAngle) const
{
    const auto s = static_cast<std::size_t>(i);
    const double b = m_bb.at(s), c = m_cc.at(s);
    // The two slopes are the components of the steepest rise, so slopes of 0.03 and 0.04 give a
    // grade of 5 percent.
    const double grade = 100 * std::sqrt(b * b + c * c);
    const double f = PointBearing(0, 0, b, c);
    riseAngle = BearingToAngle(f) * 180 / M_PI;
    // The cross direction lies a quarter turn from the rise. It is a line without a sense, so it
    // is folded by half turns into -90 to 90; 135 becomes -45.
    double cross = BearingToAngle(f - M_PI / 2) * 180 / M_PI;
    while (cross > 90) cross -= 180;
    while (cross < -90) cross += 180;
    crossAngle = cross;
    return grade;
}

bool CField::FitGridToSection(const CPointDatabase* points, int i, double& x0, double& y0,
                              double cell, int& columns, int& rows) const
{
    std::vector<double> X, Y;
    // Without an outline the grid is fitted around the job's points, if there are any.
    if (!GetSectionOutline(i, X, Y) && points) {
        const std::int32_t n = points->GetCount();
        for (std::int32_t r = 0; r < n; ++r) {
            X.push_back(points->GetX(r));
            Y.push_back(points->GetY(r));
        }
    }
    const std::size_t n = std::min(X.size(), Y.size());
    // With nothing to fit, the call still returns true but leaves the origin, columns and rows
    // untouched, so the caller must have set them beforehand.
    if (n == 0) return true;
    std::size_t west = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (X[k] < X[west]) west = k;
    const double ax = X[west], ay = Y[west];
    // Section bearings are in degrees. The default of 90 makes the turn zero, which leaves the
    // grid square to the axes.
    const double bearing = Has(m_bearing, i) ? m_bearing[static_cast<std::size_t>(i)] : 90.0;
    const double e = (bearing - 90) * M_PI / 180;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // Turning the outline about the western point by -e lines the grid up with the axes, so plain
    // minima and maxima give its size.
    for (std::size_t k = 0; k < n; ++k) {
        const double d = PointDistance(0, 0, X[k] - ax, Y[k] - ay);
        const double b = PointBearing(0, 0, X[k] - ax, Y[k] - ay);
        double tx, ty;
        PolarOffset(b - e, d, &tx, &ty);
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    // The quotient is cut to a whole number and one is added: a width of 25 with a cell of 10
    // gives 3 columns, and so does a width of 20. The cell must be greater than zero.
    columns = static_cast<int>((maxX - minX) / cell) + 1;
    rows = static_cast<int>((maxY - minY) / cell) + 1;
    // The lowest corner is still in the turned frame, so it is turned back by e and then moved by
    // the pivot to become the grid's origin.
    const double d = PointDistance(0, 0, minX, minY);
    const double b = PointBearing(0, 0, minX, minY);
    double ox, oy;
    PolarOffset(b + e, d, &ox, &oy);
    x0 = ox + ax;
    y0 = oy + ay;
    return true;
}

// Walks the outline edge by edge and appends to xs and ys without clearing them.
bool CField::GetInsetEdgePoints(int i, double offset, double step, std::vector<double>& xs,
                                std::vector<double>& ys) const
{
    std::vector<double> X, Y;
    if (!GetSectionOutline(i, X, Y)) return false;
    // A step of zero or less would never end the loop below, so it yields no points but still
    // counts as success.
    if (!(step > 0)) return true;
    for (std::size_t k = 1; k < X.size(); ++k) {
        const double L = PointDistance(X[k - 1], Y[k - 1], X[k], Y[k]);
        const double b = PointBearing(X[k - 1], Y[k - 1], X[k], Y[k]);
        // Points start one offset from the edge's first vertex and must stay more than 0.5 short
        // of one offset from its end. An edge of 20 with offset 2 and step 5 has points at 2, 7,
        // 12 and 17.
        for (double t = offset; t < L - offset - 0.5; t += step) {
            double ax, ay, lx, ly;
            PolarOffset(b, t, &ax, &ay);
            PolarOffset(b - M_PI / 2, offset, &lx, &ly);
            const double px = X[k - 1] + ax + lx, py = Y[k - 1] + ay + ly;
            if (IsPointInPolygon(X, Y, px, py)) {
                xs.push_back(px);
                ys.push_back(py);
            } else if (std::fabs(offset) > 0.001) {
                // Which side is inside depends on the direction the outline runs, so the other
                // side is tried when the first falls outside. With a zero offset both sides are
                // the same point and the second try is skipped.
                PolarOffset(b + M_PI / 2, offset, &lx, &ly);
                const double qx = X[k - 1] + ax + lx, qy = Y[k - 1] + ay + ly;
                if (IsPointInPolygon(X, Y, qx, qy)) {
                    xs.push_back(qx);
                    ys.push_back(qy);
                }
            }
        }
    }
    return true;
}

// Appends point numbers, not record indexes, for the points in a rectangle reaching w to either
// side of the link. A link with an invalid vertex adds nothing and still returns true.
bool CField::GetPointsNearLink(const CPointDatabase& points, int link, double w,
                               std::vector<std::int32_t>& list) const
{
    const int a = GetLinkStart(link), e = GetLinkEnd(link);
    if (!IsValidVertex(a) || !IsValidVertex(e)) return true;
    const double ax = GetVertexX(a), ay = GetVertexY(a);
    const double b = PointBearing(ax, ay, GetVertexX(e), GetVertexY(e));
    const double L = PointDistance(ax, ay, GetVertexX(e), GetVertexY(e));
    double X[5], Y[5], dx, dy;
    // The corners run from the link's start out by w, along the link, across by 2w and back; the
    // fifth repeats the first to close the ring.
    PolarOffset(b + M_PI / 2, w, &dx, &dy);
    X[0] = ax + dx;
    Y[0] = ay + dy;
    PolarOffset(b, L, &dx, &dy);
    X[1] = X[0] + dx;
    Y[1] = Y[0] + dy;
    PolarOffset(b - M_PI / 2, 2 * w, &dx, &dy);
    X[2] = X[1] + dx;
    Y[2] = Y[1] + dy;
    PolarOffset(b - M_PI, L, &dx, &dy);
    X[3] = X[2] + dx;
    Y[3] = Y[2] + dy;
    X[4] = X[0];
    Y[4] = Y[0];
    // The bounding box turns away most far points cheaply before the polygon test.
    const double minX = *std::min_element(X, X + 5), maxX = *std::max_element(X, X + 5);
    const double minY = *std::min_element(Y, Y + 5), maxY = *std::max_element(Y, Y + 5);
    const std::int32_t n = points.GetCount();
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int32_t number = points.GetPointNumber(r);
        if (number <= 0) continue;
        const double px = points.GetX(r), py = points.GetY(r);
        if (px < minX || px > maxX || py < minY || py > maxY) continue;
        if (PointInPolygon(X, Y, 5, px, py) != 0) list.push_back(number);
    }
    return true;
}

// Sums the cut inside the section twice, with the design as it is and with it raised. The change
// is the first less the second: a cut of 500 that drops to 450 gives 50.
bool CField::CalcVolumeChange(const CPointDatabase& points, Basetri& model, int i, double raise,
                              double& volume, double& change) const
{
    std::vector<double> X, Y;
    // If the outline stays empty, IsPointInPolygon accepts every centroid and the whole model is
    // summed.
    GetSectionOutline(i, X, Y);
    double sums[2] = {0, 0};
    const int count = model.GetTriangleCount();
    for (int s = 0; s < count; ++s) {
        const std::int32_t r[3] = {model.GetIndex0(s), model.GetIndex1(s), model.GetIndex2(s)};
        if (r[0] < 0 || r[1] < 0 || r[2] < 0) continue;
        double x[3], y[3];
        model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        // A triangle belongs to the section by its centroid, so one that straddles the edge counts
        // whole or not at all.
        const double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
        double nh[3], dh[3];
        for (int k = 0; k < 3; ++k) {
            nh[k] = points.GetHeight(r[k]);
            dh[k] = points.GetDesignHeight(r[k]);
        }
        for (int pass = 0; pass < 2; ++pass) {
            // Heights are tested in each pass with the raise included, because the raise can carry
            // a design height over the limit in one pass only.
            const double up = pass == 0 ? 0.0 : raise;
            bool usable = true;
            for (int k = 0; k < 3; ++k)
                usable = usable && std::fabs(nh[k]) <= 100000 && std::fabs(dh[k] + up) <= 100000;
            if (!usable) continue;
            if (!IsPointInPolygon(X, Y, cx, cy)) continue;
            CutFillResult out;
            TriangleCutFill(x[0], y[0], nh[0], dh[0] + up, x[1], y[1], nh[1], dh[1] + up, x[2],
                            y[2], nh[2], dh[2] + up, out);
            sums[pass] += out.cutVolume;
        }
    }
    volume = sums[0];
    change = sums[0] - sums[1];
    return true;
}

// Returns the crossing nearest to the second end, so the order of the ends matters: with crossings
// 30 and 80 along a segment of 100, the one at 80 is taken. x and y are left alone when nothing
// crosses.
bool CField::IntersectLinks(double x1, double y1, double x2, double y2, double& x, double& y) const
{
    bool found = false;
    double best = 0;
    for (const Link& link : m_links) {
        if (!IsValidVertex(link.start) || !IsValidVertex(link.end)) continue;
        double cx, cy;
        if (!SegmentIntersection(GetVertexX(link.start), GetVertexY(link.start),
                                 GetVertexX(link.end), GetVertexY(link.end), x1, y1, x2, y2, &cx,
                                 &cy))
            continue;
        const double d = PointDistance(cx, cy, x2, y2);
        if (!found || d < best) {
            best = d;
            x = cx;
            y = cy;
            found = true;
        }
    }
    return found;
}

bool CField::IntersectLinksEx(double x1, double y1, double x2, double y2, double& x, double& y,
                              double& height) const
{
    double bx = 0, by = 0;
    const bool found = IntersectLinks(x1, y1, x2, y2, bx, by);
    if (!found) return false;
    x = bx;
    y = by;
    // Links give no height here, so a found crossing reports kNoValue and callers must not use it
    // as a level.
    height = kNoValue;
    return true;
}

bool CField::IsSegmentClearOfFences(double x1, double y1, double x2, double y2) const
{
    for (const Link& link : m_links) {
        if (!IsValidVertex(link.start) || !IsValidVertex(link.end)) continue;
        double cx, cy;
        if (SegmentIntersection(GetVertexX(link.start), GetVertexY(link.start),
                                GetVertexX(link.end), GetVertexY(link.end), x1, y1, x2, y2, &cx,
                                &cy))
            return (link.flags & kFenceLink) == 0;
    }
    return true;
}

double CField::GetBorrow(int i, int unit) const
{
    if (!Has(m_borrow, i)) return 0;
    const double borrow = m_borrow[static_cast<std::size_t>(i)];
    // For units 1, 2 and 4 a stored borrow of 10 is returned as 270; for other units it stays 10.
    return unit == 1 || unit == 2 || unit == 4 ? borrow * 27 : borrow;
}

bool CField::GetSectionChainage(int i, double x, double y, double& chainage, double& offset)
{
    // The outputs and the remembered segment are reset first, so after a false return they hold
    // -1e15 and -1 rather than the values of an earlier call.
    chainage = offset = -1e15;
    m_alignSegment = -1;
    if (i < 0 || static_cast<std::size_t>(i) >= m_alignEast.size() ||
        static_cast<std::size_t>(i) >= m_alignNorth.size())
        return false;
    const std::vector<double>& E = m_alignEast[static_cast<std::size_t>(i)];
    const std::vector<double>& N = m_alignNorth[static_cast<std::size_t>(i)];
    const std::size_t n = std::min(E.size(), N.size());
    if (n < 2) return false;
    std::vector<double> ch(n, 0.0);
    for (std::size_t k = 1; k < n; ++k)
        ch[k] = ch[k - 1] + PointDistance(E[k - 1], N[k - 1], E[k], N[k]);
    // One bearing, from the first to the last alignment point, squares off all the bands below.
    // Neighbouring bands therefore share an edge at each bend, where bands square to their own
    // segments would leave gaps or overlap.
    const double T = PointBearing(E[0], N[0], E[n - 1], N[n - 1]);

    double bestOffset = 1e15, bestChainage = 0;
    int bestSegment = -1;
    for (std::size_t k = 1; k < n; ++k) {
        double ax = E[k - 1], ay = N[k - 1], bx = E[k], by = N[k];
        double before = ch[k - 1];
        double dx, dy;
        // The first segment is run back by 1000 so points before the start get a negative
        // chainage. A point 40 before it lies 960 from the new start, and -1000 + 960 = -40.
        if (k == 1) {
            PolarOffset(PointBearing(bx, by, ax, ay), 1000, &dx, &dy);
            ax += dx;
            ay += dy;
            before = -1000;
        }
        // The last segment is run on by 1000 so chainage continues past the end; an alignment of
        // two points gets both extensions.
        if (k == n - 1) {
            PolarOffset(PointBearing(ax, ay, bx, by), 1000, &dx, &dy);
            bx += dx;
            by += dy;
        }
        double BX[4], BY[4], ox, oy;
        PolarOffset(T - M_PI / 2, 50000, &ox, &oy);
        BX[0] = ax + ox;
        BY[0] = ay + oy;
        BX[3] = bx + ox;
        BY[3] = by + oy;
        PolarOffset(T + M_PI / 2, 50000, &ox, &oy);
        BX[1] = ax + ox;
        BY[1] = ay + oy;
        BX[2] = bx + ox;
        BY[2] = by + oy;
        if (PointInPolygon(BX, BY, 4, x, y) == 0) continue;
        double lx1, ly1, lx2, ly2;
        // Chainage is read where a line through the point, square to the overall bearing and not
        // to the segment, meets the segment.
        PolarOffset(T - M_PI / 2, 10000, &lx1, &ly1);
        PolarOffset(T + M_PI / 2, 10000, &lx2, &ly2);
        double cx = ax, cy = ay;
        SegmentIntersection(x + lx1, y + ly1, x + lx2, y + ly2, ax, ay, bx, by, &cx, &cy);
        const double c = PointDistance(ax, ay, cx, cy) + before;
        // The distance to the line A-B, extended 10000 beyond both ends.
        const double sb = PointBearing(ax, ay, bx, by);
        double ex, ey;
        PolarOffset(sb, 10000, &ex, &ey);
        double fx, fy;
        double o = PointToSegment(ax - ex, ay - ey, bx + ex, by + ey, x, y, &fx, &fy);
        // The sign tells the side: points for which UnitCross is positive get a negative offset.
        if (UnitCross(ax, ay, bx, by, x, y) > 0) o = -o;
        // A point can fall in more than one band, for example on a shared edge; the segment with
        // the smallest offset on either side wins.
        if (std::fabs(o) < std::fabs(bestOffset)) {
            bestOffset = o;
            bestChainage = c;
            bestSegment = static_cast<int>(k) - 1;
        }
    }
    if (bestSegment < 0) return false;
    chainage = bestChainage;
    offset = bestOffset;
    m_alignSegment = bestSegment;
    return true;
}
