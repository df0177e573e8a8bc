// Plane survey geometry on the job's grid: X east, Y north, lengths in the
// job's length unit. Bearings are radians clockwise from north (+Y), 0 to 2pi;
// PointBearing answers -1 (kNoBearing) for coincident points. A polar offset of
// distance d on bearing b is (d sin b, d cos b).
//
// Every function works only on its arguments (no shared state) and may be
// called from any thread. Failures are results, never messages.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The ASCII text helpers that sat here have their home in core/Text.h.
#include "core/Text.h"

namespace core {

// The bearing PointBearing gives for two coincident points.
inline constexpr double kNoBearing = -1.0;
// What PointToSegment answers when the foot falls off the segment.
inline constexpr double kNoDistance = 1e15;

}  // namespace core

// Distances, bearings and offsets.

// Euclidean distance; exactly 0 when both differences are below 1e-6.
double PointDistance(double x1, double y1, double x2, double y2);
// Bearing from point 1 to point 2 in 0..2pi; -1 when the points coincide
// (both differences below 1e-6).
double PointBearing(double x1, double y1, double x2, double y2);
// dx = distance sin(bearing), dy = distance cos(bearing).
void PolarOffset(double bearing, double distance, double* dx, double* dy);
// 5pi/2 - angle brought into 0..2pi: bearing <-> mathematical angle.
double BearingToAngle(double angle);
// Angle turned clockwise at the vertex (x2, y2) from point 1 to point 3, 0..2pi.
double ClockwiseAngle(double x1, double y1, double x2, double y2, double x3, double y3);
// 2pi - ClockwiseAngle: above 0 up to 2pi.
double CounterClockwiseAngle(double x1, double y1, double x2, double y2, double x3, double y3);
// b3 + CounterClockwiseAngle / 2 (not reduced).
double BisectorBearing(double x1, double y1, double x2, double y2, double x3, double y3);
// b3 - ClockwiseAngle / 2 (not reduced).
double BisectorBearingOpposite(double x1, double y1, double x2, double y2, double x3, double y3);
// Point 3 lies strictly left of the line from point 1 to point 2.
bool IsLeftOfLine(double x1, double y1, double x2, double y2, double x3, double y3);
bool IsNotLeftOfLine(double x1, double y1, double x2, double y2, double x3, double y3);
// Cross product of the unit vectors from point 0 to points 1 and 2; 0 when
// either distance is below 1e-6.
double UnitCross(double x0, double y0, double x1, double y1, double x2, double y2);
double DotProduct(double x0, double y0, double x1, double y1, double x2, double y2);
// One vertical line (X within 1e-6) or slopes within 1e-6 of each other.
bool AreCollinear(double x1, double y1, double x2, double y2, double x3, double y3);

// Intersections and projections.

// Segment A (x1,y1)-(x2,y2) against segment B (x3,y3)-(x4,y4). Ends shared
// within 0.002 count first; ranges are widened by 0.002.
bool SegmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double* x, double* y);
// Appends the part two segments on one line share (2), or their single
// crossing (1), or nothing (0).
int CollinearOverlap(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                     double bx2, double by2, std::vector<double>& X, std::vector<double>& Y);
// 1 and the first crossing of a segment of polyline 1 with one of polyline 2;
// 0 when none meets.
int PolylineIntersection(const std::vector<double>& X1, const std::vector<double>& Y1,
                         const std::vector<double>& X2, const std::vector<double>& Y2, double* x,
                         double* y);
// Crossing of the line through point 1 along bearing 1 with the line through
// point 2 along bearing 2; false and (0, 0) for parallel lines.
bool IntersectBearings(double x1, double y1, double bearing1, double x2, double y2, double bearing2,
                       double* x, double* y);
// 0 and the point where the two rays meet; 1 when they form no triangle.
int TriangulateBearings(double x1, double y1, double bearing1, double x2, double y2,
                        double bearing2, double* x, double* y);
// 0 and the two points where the line from (x0, y0) along the bearing meets
// the circle; 1 when it misses.
int LineCircleIntersection(double x0, double y0, double bearing, double cx, double cy,
                           double radius, double* x1, double* y1, double* x2, double* y2);
// Distance to the perpendicular foot on the segment and the foot; kNoDistance
// (foot kNoDistance, kNoDistance) when the foot lies outside the segment's box
// widened by 0.001.
double PointToSegment(double x1, double y1, double x2, double y2, double px, double py, double* fx,
                      double* fy);
// 1 inside, 0 outside, -1 on the boundary (0.001 tolerance). The polygon
// closes from its last point back to the first.
// Inline: the point searches test a triangle with it for every candidate.
inline int PointInPolygon(const double* X, const double* Y, int count, double x, double y)
{
    if (X == nullptr || Y == nullptr || count <= 0) return 0;
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const int k = i + 1 < count ? i + 1 : 0;
        const double xa = X[i], ya = Y[i], xb = X[k], yb = Y[k];
        if (std::fabs(ya - yb) < 1e-6) {
            if (std::fabs(y - ya) < 1e-6 && x >= std::min(xa, xb) - 0.001 &&
                x <= std::max(xa, xb) + 0.001)
                return -1;
            continue;
        }
        if (std::fabs(x - xa) < 0.001 && std::fabs(y - ya) < 0.001) return -1;
        if (y > std::min(ya, yb) + 1e-9 && y <= std::max(ya, yb) + 1e-9) {
            const double xi = (xb - xa) / (yb - ya) * (y - ya) + xa;
            if (std::fabs(xi - x) < 0.001) return -1;
            if (x > xi) ++crossings;
        }
    }
    return crossings % 2;
}

int PointInPolygonArrays(const std::vector<double>& X, const std::vector<double>& Y, double x,
                         double y);

// Polygons.

// Moves every vertex of a closed polygon (last point = first) along its
// corner's bisector by the distance. 1 done; 0 (nothing changed) for fewer
// than three points.
int OffsetPolygon(double distance, double* X, double* Y, int count);

// Small functions.

void SwapDoubles(double* a, double* b);
double MinOf3(double a, double b, double c);
double MaxOf3(double a, double b, double c);
// Clips a line to the device rectangle 0..width by 0..height (integer
// arithmetic). False when nothing of it is inside or the size is not positive.
bool ClipLineToDC(int width, int height, int* x1, int* y1, int* x2, int* y2);

namespace core {

// The part of the segment a-b inside the rectangle [x0, x1] x [y0, y1], as
// the segment parameters t0 <= t1 in 0..1 (double precision). False when
// nothing of it is inside.
bool ClipSegmentToRect(double x0, double y0, double x1, double y1, double ax, double ay, double bx,
                       double by, double& t0, double& t1);

}  // namespace core

// Sorting of parallel arrays (ascending). Arrays of different lengths are
// refused (false, nothing changed).

bool SortIntPairs(std::vector<int>& a, std::vector<int>& b);
// Doubles within 1e-6 count as equal keys (their order afterwards is not defined).
bool SortDoublesWithInts(std::vector<double>& keys, std::vector<int>& values);
// Lower-cases every text in place and sorts by the lower-cased texts (byte order).
bool SortTextsWithInts(std::vector<std::string>& texts, std::vector<int>& values);
// Puts each edge's ends in order (A the smaller, unsigned comparison), then
// sorts by A, then B. False, nothing changed, when an edge has A = B.
bool SortEdgePairs(std::vector<int>& A, std::vector<int>& B, std::vector<int>& C);

// Angle and length texts. Angles in dialogs are written ddd.mmss
// (45.3015 = 45 degrees 30 minutes 15 seconds).

// ddd.mmss -> decimal degrees. Minutes above 59 read as 59, seconds as
// 59.99999999; use DmsIsValid first where a wrong angle must not pass.
double DmsToDegrees(double dms);

namespace core {

// Whether a ddd.mmss number has minutes and seconds below 60.
bool DmsIsValid(double dms);

}  // namespace core

// Decimal degrees -> ddd.mmss.
double DegreesToDms(double degrees);
// Whole degrees, whole minutes and seconds of an angle in radians.
void RadiansToDms(int* degrees, int* minutes, double* seconds, double radians);
// "%3d°%2d'%4.2f\"" of decimal degrees; "error" above 3600 or below -3600.
// A negative angle keeps its sign also below one degree ("-0").
std::string DmsText(double degrees);
// Feet, inches and sixteenths of a length in metres, right-aligned to at
// least the length the text had on entry. An empty text stays empty.
void FeetInchesText(double metres, std::string& text);
