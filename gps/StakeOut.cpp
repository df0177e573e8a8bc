/*
 * Computes stake-out guidance in plan coordinates: a target is set out from the line's first
 * point, then the position is compared with that target and with the line itself.
 * StakeOutBetweenPoints looks up the two points and hands over to StakeOutAlongLine; both refuse
 * by returning with ok still false and a message. Nothing is kept between calls, so a new position
 * is worked out afresh.
 */
#include "gps/StakeOut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Geometry.h"
#include "core/PointDatabase.h"

namespace gps {

namespace {

// How far the line counts beyond its ends.
constexpr double kLineReach = 10000.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

BearingDistance BearingAndDistance(double fromX, double fromY, double toX, double toY)
{
    BearingDistance out;
    out.distance = PointDistance(fromX, fromY, toX, toY);
    const double b = PointBearing(fromX, fromY, toX, toY);
    // Keeps the no-bearing marker out of the degrees and the needle when the points coincide.
    out.bearing = b == core::kNoBearing ? 0.0 : b;
    return out;
}

StakeOutLineResult StakeOutAlongLine(const StakeOutLine& line, double east, double north)
{
    StakeOutLineResult r;
    const double length = PointDistance(line.x1, line.y1, line.x2, line.y2);
    const double b = PointBearing(line.x1, line.y1, line.x2, line.y2);
    // Must come before the divisions by length below.
    if (length <= 0.0 || b == core::kNoBearing) {
        r.message = kStakeOutSamePoints;
        return r;
    }
    double dx = 0, dy = 0, ox = 0, oy = 0;
    PolarOffset(b, line.distance, &dx, &dy);
    // A quarter turn clockwise points to the right of the line; a negative offset goes left.
    PolarOffset(b + std::numbers::pi / 2.0, line.offset, &ox, &oy);
    r.targetX = line.x1 + dx + ox;
    r.targetY = line.y1 + dy + oy;
    const BearingDistance to = BearingAndDistance(east, north, r.targetX, r.targetY);
    r.bearing = to.bearing * kDegreesPerRadian;
    r.distance = to.distance;
    r.needle = to.bearing;

    // Along and across the line: its direction and its right-hand normal.
    const double ux = (line.x2 - line.x1) / length, uy = (line.y2 - line.y1) / length;
    const double px = east - line.x1, py = north - line.y1;
    // Dot and cross product with the unit direction. For a line from (0,0) to (0,100) and a
    // position (3,40), the chainage is 40 and the offset 3, to the right.
    r.chainage = px * ux + py * uy;
    r.offset = px * uy - py * ux;
    if (r.chainage < -kLineReach || r.chainage > length + kLineReach) r.offset = 1e15;
    r.ok = true;
    return r;
}

StakeOutLineResult StakeOutBetweenPoints(const CPointDatabase& points, int pt1, int pt2,
                                         double distance, double offset, double east, double north)
{
    StakeOutLineResult r;
    const std::int32_t i1 = points.FindPoint(pt1);
    const std::int32_t i2 = points.FindPoint(pt2);
    if (i1 < 0 || i2 < 0) {
        char text[96];
        // When both points are missing, pt1 is the one named.
        std::snprintf(text, sizeof text, kStakeOutNoPoint, i1 < 0 ? pt1 : pt2);
        r.message = text;
        return r;
    }
    StakeOutLine line;
    line.x1 = points.GetX(i1);
    line.y1 = points.GetY(i1);
    line.x2 = points.GetX(i2);
    line.y2 = points.GetY(i2);
    line.distance = distance;
    line.offset = offset;
    return StakeOutAlongLine(line, east, north);
}

std::vector<std::int32_t> FirstPointNumbers(const CPointDatabase& points, std::size_t count)
{
    std::vector<std::int32_t> lowest;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        const std::int32_t number = points.GetPointNumber(i);
        if (number <= 0) continue;  // deleted
        // The list stays sorted and is cut back to count after an insertion: with count 2, the
        // numbers 5, 3, 9, 1 leave 3,5 and finally 1,3.
        const auto at = std::lower_bound(lowest.begin(), lowest.end(), number);
        if (at != lowest.end() && *at == number) continue;
        lowest.insert(at, number);
        if (lowest.size() > count) lowest.pop_back();
    }
    return lowest;
}

}  // namespace gps
