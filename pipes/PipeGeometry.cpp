// The plane geometry of a pipe's alignment: chainages and points along it,
// offsets, the corridor, nearness, crossings and the small vertex edits.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Geometry.h"
#include "pipes/Pipe.h"
#include "pipes/PipeMath.h"

namespace pipes {

using detail::Move;

namespace {

// Shorter segments are treated as having no direction. FindSegment also uses this as its tolerance
// at segment ends.
constexpr double kShortSegment = 0.001;
// How near a point must be for a chainage, and how far the end is prolonged.
constexpr double kCapture = 5.0;
constexpr double kNearDistance = 1.0;
constexpr double kProlongation = 50.0;
constexpr double kHalfPi = 1.57079632679489661923;
// Catch widths from this value up are not used; GetCatchCorridor falls back on kCapture for them.
constexpr double kMaxCatchWidth = 10000.0;
// A point within this of a segment lies on it (the crossings' tolerance).
constexpr double kOnSegment = 0.002;

}  // namespace

double CPipe::GetLength() const
{
    // The shorter coordinate list limits the walk, here and in the other walks along the
    // alignment, so lists of unequal length are not read past their end.
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    double sum = 0;
    for (std::size_t i = 1; i < n; ++i)
        sum += PointDistance(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i]);
    return sum;
}

// Walks from the first vertex and takes the first segment within kCapture, not the nearest. For
// vertices (0,0), (100,0) and (100,50), the point (98,3) gets 98 from the first segment, though
// the second is closer and would give 103.
double CPipe::GetChainageOfPoint(double x, double y) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    if (n < 2) return kNoValue;
    const auto& X = alignmentX;
    const auto& Y = alignmentY;
    double sum = 0;
    for (std::size_t i = 1; i < n; ++i) {
        double fx = 0, fy = 0;
        if (i + 1 < n) {
            const double d = PointToSegment(X[i - 1], Y[i - 1], X[i], Y[i], x, y, &fx, &fy);
            if (d < kCapture) return sum + PointDistance(X[i - 1], Y[i - 1], fx, fy);
            sum += PointDistance(X[i - 1], Y[i - 1], X[i], Y[i]);
            continue;
        }
        // The last segment, prolonged by the capture distance along the last
        // direction the pipe has (a repeated end vertex has none of its own).
        double bearing = PointBearing(X[i - 1], Y[i - 1], X[i], Y[i]);
        // Steps back one segment at a time until one has a bearing. If all the vertices coincide
        // none is found, and the end stays where it is.
        for (std::size_t k = i; bearing == core::kNoBearing && k > 1; --k)
            bearing = PointBearing(X[k - 2], Y[k - 2], X[k - 1], Y[k - 1]);
        double ex = X[i], ey = Y[i];
        if (bearing != core::kNoBearing) Move(X[i], Y[i], bearing, kCapture, ex, ey);
        const double d = PointToSegment(X[i - 1], Y[i - 1], ex, ey, x, y, &fx, &fy);
        if (d < kCapture)
            return sum + std::min(PointDistance(X[i - 1], Y[i - 1], fx, fy),
                                  PointDistance(X[i - 1], Y[i - 1], ex, ey));
    }
    return kNoValue;
}

namespace {

// The segment of the walk that holds a chainage: its index (its end vertex)
// and the chainage of its start. `prolong` lets the first and the last
// usable segment take chainages before and past the pipe.
bool FindSegment(const std::vector<double>& X, const std::vector<double>& Y, double chainage,
                 bool prolong, std::size_t& segment, double& start, double& length)
{
    const std::size_t n = std::min(X.size(), Y.size());
    if (n < 2) return false;
    auto lengthOf = [&](std::size_t i) { return std::hypot(X[i] - X[i - 1], Y[i] - Y[i - 1]); };
    // The last segment long enough to carry a direction takes every chainage
    // past the end, even when short segments (a repeated end vertex) follow it.
    std::size_t last = 0;
    // Finds the last usable segment before the walk begins, because the walk needs to know which
    // segment takes the chainages past the end.
    for (std::size_t i = 1; i < n; ++i)
        if (lengthOf(i) >= kShortSegment) last = i;
    if (last == 0) return false;
    double a = 0;
    for (std::size_t i = 1; i <= last; ++i) {
        const double L = lengthOf(i);
        // A skipped segment adds nothing to the running chainage, so this walk can fall behind
        // GetLength by less than 0.001 for each one.
        if (L < kShortSegment) continue;
        // When prolonging there is no lower test, so the first usable segment also takes negative
        // chainages. Otherwise a chainage may miss the segment by up to 0.001 at either end. A
        // chainage exactly on a vertex goes to the segment that ends there.
        const bool holds = prolong
                               ? chainage < a + L + kShortSegment || i == last
                               : a - kShortSegment < chainage && chainage < a + L + kShortSegment;
        if (holds) {
            segment = i;
            start = a;
            length = L;
            return true;
        }
        a += L;
    }
    return false;
}

// The point at a chainage on the segment that holds it (see FindSegment),
// with that segment's end vertex; kNoValue and false when none holds it.
bool PointOnSegment(const std::vector<double>& X, const std::vector<double>& Y, double chainage,
                    bool prolong, double& x, double& y, std::size_t& segment)
{
    // Set before the search, so a failed call leaves no stale point behind.
    x = y = kNoValue;
    double a = 0, L = 0;
    if (!FindSegment(X, Y, chainage, prolong, segment, a, L)) return false;
    // The length is at least kShortSegment here, so the division holds. On a prolonged segment t
    // leaves 0 to 1: chainage -10 on a first segment of 100 gives t = -0.1, a point 10 before the
    // pipe.
    const double t = (chainage - a) / L;
    x = X[segment - 1] + (X[segment] - X[segment - 1]) * t;
    y = Y[segment - 1] + (Y[segment] - Y[segment - 1]) * t;
    return true;
}

}  // namespace

bool CPipe::GetPointAtChainage(double chainage, double& x, double& y) const
{
    std::size_t i = 0;
    return PointOnSegment(alignmentX, alignmentY, chainage, true, x, y, i);
}

// The sign of the offset picks the side and its size the distance, square to the segment that
// holds the chainage. At a vertex that is the segment ending there, so the offset point jumps at a
// bend. Chainages before and past the pipe are taken too.
bool CPipe::GetOffsetPoint(double chainage, double offset, double& x, double& y) const
{
    std::size_t i = 0;
    double px = 0, py = 0;
    // The search writes to px and py, so x and y have to be marked here when it fails.
    if (!PointOnSegment(alignmentX, alignmentY, chainage, true, px, py, i)) {
        x = y = kNoValue;
        return false;
    }
    // FindSegment returns only segments of at least kShortSegment, so this one has a direction.
    const double b =
        PointBearing(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i]);
    Move(px, py, offset < 0 ? b - kHalfPi : b + kHalfPi, std::fabs(offset), x, y);
    return true;
}

bool CPipe::GetPointAtChainageWithin(double chainage, double& x, double& y) const
{
    std::size_t i = 0;
    // Without prolonging, a chainage more than about 0.001 off the pipe gives false and no point.
    return PointOnSegment(alignmentX, alignmentY, chainage, false, x, y, i);
}

// Builds the outline from two points beside the start of each usable segment, w to either side,
// and closes it w past the end. A pipe from (0,0) to (100,0) with w = 5 gives a box from x 0 to
// 105 and y -5 to 5: the start is not lengthened.
bool CPipe::GetCorridor(std::vector<double>& outX, std::vector<double>& outY, double w)
{
    corridorX.clear();
    corridorY.clear();
    // The box starts inside out so that the first point sets all four limits. If no segment is
    // usable it stays that way, and the emptied outline makes ContainsPoint answer false.
    corridorMinX = corridorMinY = kNoValue;
    corridorMaxX = corridorMaxY = -kNoValue;
    // Segments too short to carry a direction are passed over; the last one
    // that has a direction ends the pipe.
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    std::vector<std::size_t> segments;
    for (std::size_t i = 1; i < n; ++i)
        if (PointDistance(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i]) >=
            kShortSegment)
            segments.push_back(i);
    if (segments.empty()) return false;

    std::vector<double> leftX, leftY, rightX, rightY;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::size_t i = segments[s];
        const double x0 = alignmentX[i - 1], y0 = alignmentY[i - 1];
        const double b = PointBearing(x0, y0, alignmentX[i], alignmentY[i]);
        double px = 0, py = 0;
        // Each point uses the bearing of the segment that starts there, so a bend gets no corner
        // of its own; the outline runs straight on to the next segment's points.
        Move(x0, y0, b - kHalfPi, w, px, py);
        leftX.push_back(px);
        leftY.push_back(py);
        Move(x0, y0, b + kHalfPi, w, px, py);
        rightX.push_back(px);
        rightY.push_back(py);
        if (s + 1 == segments.size()) {
            double ex = 0, ey = 0;
            Move(alignmentX[i], alignmentY[i], b, w, ex, ey);
            Move(ex, ey, b - kHalfPi, w, px, py);
            leftX.push_back(px);
            leftY.push_back(py);
            Move(ex, ey, b + kHalfPi, w, px, py);
            rightX.push_back(px);
            rightY.push_back(py);
        }
    }
    std::vector<double> polyX = leftX, polyY = leftY;
    // The right side goes in backwards, so the outline runs up one side and down the other instead
    // of crossing over between them.
    polyX.insert(polyX.end(), rightX.rbegin(), rightX.rend());
    polyY.insert(polyY.end(), rightY.rbegin(), rightY.rend());
    // The caller's lists are added to, not replaced, and get the open outline; the pipe's own copy
    // below repeats its first point to close the ring.
    outX.insert(outX.end(), polyX.begin(), polyX.end());
    outY.insert(outY.end(), polyY.begin(), polyY.end());

    corridorX = polyX;
    corridorY = polyY;
    corridorX.push_back(polyX.front());
    corridorY.push_back(polyY.front());
    for (std::size_t k = 0; k < polyX.size(); ++k) {
        corridorMinX = std::min(corridorMinX, polyX[k]);
        corridorMinY = std::min(corridorMinY, polyY[k]);
        corridorMaxX = std::max(corridorMaxX, polyX[k]);
        corridorMaxY = std::max(corridorMaxY, polyY[k]);
    }
    return true;
}

bool CPipe::GetCatchCorridor(std::vector<double>& x, std::vector<double>& y)
{
    // A width of zero, below zero, NaN or from kMaxCatchWidth up gives way to kCapture.
    const double w = catchWidth > 0 && catchWidth < kMaxCatchWidth ? catchWidth : kCapture;
    return GetCorridor(x, y, w);
}

// Answers from the corridor that GetCorridor last stored, and gives false before there is one. The
// vertex edits below do not rebuild it, so call GetCorridor again after a change to the alignment.
bool CPipe::ContainsPoint(double x, double y) const
{
    if (corridorX.empty() || corridorY.empty()) return false;
    // The box turns away most distant points before the slower polygon test.
    if (x < corridorMinX || x > corridorMaxX || y < corridorMinY || y > corridorMaxY) return false;
    return PointInPolygonArrays(corridorX, corridorY, x, y) != 0;
}

bool CPipe::IsNearPoint(double x, double y) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    for (std::size_t i = 1; i < n; ++i) {
        double fx = 0, fy = 0;
        if (PointToSegment(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i], x, y,
                           &fx, &fy) < kNearDistance)
            return true;
    }
    return false;
}

// Returns the first crossing counted from the pipe's first vertex, which need not be the one
// nearest to (x1, y1). With no crossing, x and y keep their values.
bool CPipe::IntersectSegment(double x1, double y1, double x2, double y2, double& x, double& y) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    for (std::size_t i = 1; i < n; ++i) {
        double cx = 0, cy = 0;
        if (SegmentIntersection(x1, y1, x2, y2, alignmentX[i - 1], alignmentY[i - 1], alignmentX[i],
                                alignmentY[i], &cx, &cy)) {
            x = cx;
            y = cy;
            return true;
        }
    }
    return false;
}

bool CPipe::IntersectProlongedSegment(double x1, double y1, double x2, double y2, double& x,
                                      double& y) const
{
    // The bearing runs from the second point to the first, so the line is lengthened beyond (x1,
    // y1). From (30,0) back through (10,0) it reaches x = 30 - (20 + 50) = -40. Two equal points
    // give no direction and no crossing.
    const double b = PointBearing(x2, y2, x1, y1);
    if (b == core::kNoBearing) return false;
    double ex = 0, ey = 0;
    Move(x2, y2, b, PointDistance(x2, y2, x1, y1) + kProlongation, ex, ey);
    return IntersectSegment(x2, y2, ex, ey, x, y);
}

bool CPipe::IntersectExtendedEnd(double reach, double x1, double y1, double x2, double y2,
                                 double& x, double& y) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    for (std::size_t i = 1; i < n; ++i) {
        double ax = alignmentX[i - 1], ay = alignmentY[i - 1];
        double bx = alignmentX[i], by = alignmentY[i];
        // Only the last segment is lengthened, by `reach` along its own direction. If its two
        // vertices coincide it has none and is tested as it stands.
        if (i + 1 == n) {
            const double b = PointBearing(ax, ay, bx, by);
            if (b != core::kNoBearing)
                Move(ax, ay, b, PointDistance(ax, ay, bx, by) + reach, bx, by);
        }
        double cx = 0, cy = 0;
        if (SegmentIntersection(x1, y1, x2, y2, ax, ay, bx, by, &cx, &cy)) {
            x = cx;
            y = cy;
            return true;
        }
    }
    return false;
}

// Tells two kinds of crossing apart. True means the line crosses the bar laid across the pipe's
// end; a crossing with the pipe itself fills x and y but returns false. With neither, x and y are
// left alone.
bool CPipe::IntersectPerpendicularAtEnd(double halfLength, double x1, double y1, double x2,
                                        double y2, double& x, double& y) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    const double b = PointBearing(x1, y1, x2, y2);
    for (std::size_t i = 1; i < n; ++i) {
        double cx = 0, cy = 0;
        // The bar is square to the given line, not to the pipe, and reaches halfLength to each
        // side of the end. It is tried before the last segment and so wins over it, but a crossing
        // with an earlier segment has already ended the loop.
        if (i + 1 == n && b != core::kNoBearing) {
            double ax = 0, ay = 0, bx = 0, by = 0;
            Move(alignmentX[i], alignmentY[i], b - kHalfPi, halfLength, ax, ay);
            Move(alignmentX[i], alignmentY[i], b + kHalfPi, halfLength, bx, by);
            if (SegmentIntersection(x1, y1, x2, y2, ax, ay, bx, by, &cx, &cy)) {
                x = cx;
                y = cy;
                return true;
            }
        }
        if (SegmentIntersection(x1, y1, x2, y2, alignmentX[i - 1], alignmentY[i - 1], alignmentX[i],
                                alignmentY[i], &cx, &cy)) {
            x = cx;
            y = cy;
            return false;
        }
    }
    return false;
}

bool CPipe::TrimAt(double x, double y)
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    // The first segment longer than the way from its start to the point,
    // that the point lies on; a point beside every segment falls back on the
    // first segment long enough.
    std::size_t cut = 0, fallback = 0;
    // Zero can stand for no segment found, as segments are numbered by their end vertex and begin
    // at 1.
    for (std::size_t i = 1; i < n && cut == 0; ++i) {
        const double L =
            PointDistance(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i]);
        // The strict test passes over a segment that ends exactly at the point; the next one,
        // which starts there, can then take it.
        if (!(L > PointDistance(alignmentX[i - 1], alignmentY[i - 1], x, y))) continue;
        if (fallback == 0) fallback = i;
        double fx = 0, fy = 0;
        if (PointToSegment(alignmentX[i - 1], alignmentY[i - 1], alignmentX[i], alignmentY[i], x, y,
                           &fx, &fy) < kOnSegment)
            cut = i;
    }
    if (cut == 0) cut = fallback;
    if (cut == 0) return false;
    // Keeps the vertices up to the cut and puts the point in place of the segment's end vertex.
    // For vertices at x = 0, 100 and 200, trimming at 150 cuts the second segment and leaves 0,
    // 100 and 150.
    alignmentX.resize(cut + 1);
    alignmentY.resize(cut + 1);
    alignmentX[cut] = x;
    alignmentY[cut] = y;
    // The flags are shortened but not lengthened, and the new end keeps the flag of the vertex it
    // replaces.
    if (nodeFlags.size() > cut + 1) nodeFlags.resize(cut + 1);
    return true;
}

bool CPipe::MoveFirstVertex(double x, double y)
{
    if (alignmentX.empty() || alignmentY.empty()) return false;
    alignmentX.front() = x;
    alignmentY.front() = y;
    return true;
}

bool CPipe::MoveLastVertex(double x, double y)
{
    if (alignmentX.empty() || alignmentY.empty()) return false;
    // Each list's own last entry is changed, so the two need equal lengths for this to move a
    // single vertex.
    alignmentX.back() = x;
    alignmentY.back() = y;
    return true;
}

bool CPipe::AppendVertex(double x, double y)
{
    alignmentX.push_back(x);
    alignmentY.push_back(y);
    // The new vertex gets flag 0, and so do earlier vertices that had no flag yet.
    nodeFlags.resize(alignmentX.size(), 0);
    return true;
}

bool CPipe::GetFirstLeg(double& x0, double& y0, double& x1, double& y1) const
{
    if (alignmentX.size() < 2 || alignmentY.size() < 2) return false;
    x0 = alignmentX[0];
    y0 = alignmentY[0];
    x1 = alignmentX[1];
    y1 = alignmentY[1];
    return true;
}

// Gives the leg in the pipe's own direction, from the last vertex but one to the last. With fewer
// than two vertices the four results are left untouched.
bool CPipe::GetLastLeg(double& x0, double& y0, double& x1, double& y1) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    if (n < 2) return false;
    x0 = alignmentX[n - 2];
    y0 = alignmentY[n - 2];
    x1 = alignmentX[n - 1];
    y1 = alignmentY[n - 1];
    return true;
}

}  // namespace pipes
