/*
 * Checks the plane-geometry, text, sorting and degree-minute-second helpers against values worked
 * out by hand. Directions are bearings in radians, measured clockwise from north (positive y), so
 * east is pi/2. Most tests run a table of inputs through one function, while others chain direct
 * checks, and no state passes from one test to the next. Many rows sit just inside or just outside
 * a tolerance, so changing a tolerance in the helpers shows up here as a failed row. Results that
 * depend on sort order among equal keys are checked loosely on purpose.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace geometry_test {

using core::DmsIsValid;
using core::kNoDistance;

namespace {

constexpr double kPi = std::numbers::pi;

TEST(GeometryBearing, PointBearingTable)
{
    // The expected value is a bearing in radians, with -1 for points that coincide. Two points
    // 5e-7 apart on both axes count as coincident, but the same x offset with y = 3 still has a
    // real bearing of about 5e-7 / 3.
    struct Case {
        double x2, y2, expected;
    } cases[] = {
        {0, 0, -1.0},         {1, 0, kPi / 2},    {-1, 0, 3 * kPi / 2}, {0, -1, kPi},
        {-1, 1, 7 * kPi / 4}, {1, 1, kPi / 4},    {1, -1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4},
        {0, 1, 0.0},          {5e-7, 5e-7, -1.0}, {5e-7, 3, 5e-7 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2);
        EXPECT_NEAR(PointBearing(0, 0, c.x2, c.y2), c.expected, 1e-12);
    }
    // A nearly northward direction must not be snapped to exactly 0: 1e-7 / 5 is about 2e-8, which
    // lies strictly between the two bounds.
    const double tiny = PointBearing(0, 0, 1e-7, 5);
    EXPECT_GT(tiny, 0.0);
    EXPECT_LT(tiny, 1e-7);
}

TEST(GeometryBearing, DistanceOffsetAndAngles)
{
    // Points this close are one point, so the distance is exactly 0 and not about 7e-7.
    EXPECT_EQ(PointDistance(0, 0, 5e-7, 5e-7), 0.0);
    EXPECT_DOUBLE_EQ(PointDistance(1, 2, 4, 6), 5.0);
    double dx = 0, dy = 0;
    // The offset is distance times sine for dx and cosine for dy, because the angle is a bearing:
    // 3 units at pi/2 go east, and 2 units at pi go south.
    PolarOffset(kPi / 2, 3, &dx, &dy);
    EXPECT_NEAR(dx, 3, 1e-12);
    EXPECT_NEAR(dy, 0, 1e-12);
    PolarOffset(kPi, 2, &dx, &dy);
    EXPECT_NEAR(dx, 0, 1e-12);
    EXPECT_NEAR(dy, -2, 1e-12);

    // Bearing 0 (north) is the mathematical angle pi/2 and back.
    EXPECT_NEAR(BearingToAngle(0.0), kPi / 2, 1e-12);
    // East maps to a full turn, 2 pi, and not to 0, so callers must not expect the result to stay
    // below 2 pi.
    EXPECT_NEAR(BearingToAngle(kPi / 2), 2 * kPi, 1e-12);
    // The conversion is its own inverse: 1.0 becomes pi/2 - 1, about 0.571, and that turns back
    // into 1.0.
    EXPECT_NEAR(BearingToAngle(BearingToAngle(1.0)), 1.0, 1e-12);

    // At the vertex (0,0): from north (0,1) clockwise to east (1,0) is pi/2.
    EXPECT_NEAR(ClockwiseAngle(0, 1, 0, 0, 1, 0), kPi / 2, 1e-12);
    // Swapping the two arms gives the rest of the turn, 2 pi - pi/2.
    EXPECT_NEAR(ClockwiseAngle(1, 0, 0, 0, 0, 1), 3 * kPi / 2, 1e-12);
    // Arms in the same direction are the edge case in which the two functions differ: clockwise
    // gives 0, counter-clockwise gives a full turn.
    EXPECT_EQ(ClockwiseAngle(0, 1, 0, 0, 0, 2), 0.0);
    EXPECT_NEAR(CounterClockwiseAngle(0, 1, 0, 0, 0, 2), 2 * kPi, 1e-12);
    EXPECT_NEAR(CounterClockwiseAngle(0, 1, 0, 0, 1, 0), 3 * kPi / 2, 1e-12);
    // b3 = pi/2, ccw = 3pi/2: bisector pi/2 + 3pi/4.
    EXPECT_NEAR(BisectorBearing(0, 1, 0, 0, 1, 0), kPi / 2 + 3 * kPi / 4, 1e-12);
    // This is the other bisector, half a turn away: 5 pi/4 - pi = pi/4.
    EXPECT_NEAR(BisectorBearingOpposite(0, 1, 0, 0, 1, 0), kPi / 4, 1e-12);

    // The line runs north from (0,0) to (0,10), so negative x is on its left. A point on the line
    // is not left of it, hence the two functions give opposite answers for (0,5).
    EXPECT_TRUE(IsLeftOfLine(0, 0, 0, 10, -1, 5));
    EXPECT_FALSE(IsLeftOfLine(0, 0, 0, 10, 1, 5));
    EXPECT_FALSE(IsLeftOfLine(0, 0, 0, 10, 0, 5));
    EXPECT_TRUE(IsNotLeftOfLine(0, 0, 0, 10, 0, 5));

    // Both arms are scaled to length 1 first, so the result is the sine of the angle, 1, and not 2
    // * 3 = 6. An arm of length zero cannot be scaled and must give 0 instead of NaN.
    EXPECT_NEAR(UnitCross(0, 0, 2, 0, 0, 3), 1.0, 1e-12);
    EXPECT_EQ(UnitCross(0, 0, 0, 0, 0, 3), 0.0);
    // The first point is the common origin of both vectors: (2,0) and (0,3) give 0. In the next
    // check (2,3) and (4,5) give 8 + 15 = 23.
    EXPECT_DOUBLE_EQ(DotProduct(1, 1, 3, 1, 1, 4), 0.0);
    EXPECT_DOUBLE_EQ(DotProduct(0, 0, 2, 3, 4, 5), 23.0);

    // Vertical lines have no finite slope, so they are tried as the whole set, as the first pair
    // and as the second pair.
    EXPECT_TRUE(AreCollinear(1, 0, 1, 5, 1, -3));
    EXPECT_TRUE(AreCollinear(0, 0, 1, 1, 3, 3));
    EXPECT_FALSE(AreCollinear(0, 0, 1, 1, 3, 4));
    EXPECT_FALSE(AreCollinear(0, 0, 0, 1, 3, 4));  // vertical then sloped
    EXPECT_FALSE(AreCollinear(0, 0, 1, 1, 1, 4));
}

TEST(GeometryIntersection, SegmentIntersectionTable)
{
    // The point is checked even when the segments do not meet: parallel lines give (0,0), and a
    // crossing too far beyond an end still reports where the lines cross.
    struct Case {
        double a[4], b[4];
        bool meets;
        double x, y;
    } cases[] = {
        // Shared end within 0.002: A's second point.
        {{0, 0, 10, 0}, {10.001, 0.001, 10, 5}, true, 10, 0},
        // Parallel, distinct lines.
        {{0, 0, 10, 0}, {0, 1, 10, 1}, false, 0, 0},
        // One line, overlapping: A's larger-X end inside B.
        {{0, 0, 10, 0}, {5, 0, 20, 0}, true, 10, 0},
        // Plain crossing.
        {{0, 0, 10, 10}, {0, 10, 10, 0}, true, 5, 5},
        // Crossing of a vertical and a horizontal segment.
        {{5, -5, 5, 5}, {0, 0, 10, 0}, true, 5, 0},
        // Lines cross 0.0015 beyond the end of A: still true.
        {{0, 0, 10, 0}, {10.0015, -5, 10.0015, 5}, true, 10.0015, 0},
        // ... and 0.01 beyond it: false.
        {{0, 0, 10, 0}, {10.01, -5, 10.01, 5}, false, 10.01, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.b[0] << "," << c.b[1] << " " << c.b[2] << "," << c.b[3]);
        // The start value -7 appears in no expected result, so a call that leaves the outputs
        // unwritten fails.
        double x = -7, y = -7;
        EXPECT_EQ(SegmentIntersection(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2],
                                      c.b[3], &x, &y),
                  c.meets);
        // This tolerance is far finer than the 0.001 gap in the first row, so it proves that A's
        // own end point is returned and not B's.
        EXPECT_NEAR(x, c.x, 1e-6);
        EXPECT_NEAR(y, c.y, 1e-6);
    }
}

TEST(GeometryIntersection, CollinearOverlapAndPolylines)
{
    // Both vectors are emptied between calls so that index 0 and 1 belong to the latest call, even
    // if it appends.
    std::vector<double> X, Y;
    EXPECT_EQ(CollinearOverlap(0, 0, 10, 0, 5, 0, 20, 0, X, Y), 2);
    // Stops the test here when points are missing, since the next lines index the vector.
    ASSERT_EQ(X.size(), 2u);
    EXPECT_DOUBLE_EQ(X[0], 5);
    EXPECT_DOUBLE_EQ(X[1], 10);
    X.clear();
    Y.clear();
    // Reversed segments give the same overlap.
    EXPECT_EQ(CollinearOverlap(10, 10, 0, 0, 20, 20, 4, 4, X, Y), 2);
    EXPECT_DOUBLE_EQ(X[0], 4);
    EXPECT_DOUBLE_EQ(Y[0], 4);
    EXPECT_DOUBLE_EQ(X[1], 10);
    EXPECT_DOUBLE_EQ(Y[1], 10);
    X.clear();
    Y.clear();
    // Vertical segments.
    EXPECT_EQ(CollinearOverlap(3, 0, 3, 10, 3, 5, 3, 20, X, Y), 2);
    // Both points share x = 3, so only y can show the overlap, from 5 to 10, and its ascending
    // order.
    EXPECT_DOUBLE_EQ(Y[0], 5);
    EXPECT_DOUBLE_EQ(Y[1], 10);
    X.clear();
    Y.clear();
    // Crossing segments give their crossing point.
    EXPECT_EQ(CollinearOverlap(0, 0, 10, 10, 0, 10, 10, 0, X, Y), 1);
    EXPECT_NEAR(X[0], 5, 1e-9);
    X.clear();
    Y.clear();
    // Parallel apart, degenerate, disjoint in X: nothing.
    EXPECT_EQ(CollinearOverlap(0, 0, 10, 0, 0, 1, 10, 1, X, Y), 0);
    EXPECT_EQ(CollinearOverlap(0, 0, 0, 0, 0, 0, 10, 0, X, Y), 0);
    EXPECT_EQ(CollinearOverlap(0, 0, 1, 0, 2, 0, 3, 0, X, Y), 0);
    // After the three calls that found nothing, the vector must still be empty, so a result of 0
    // also means nothing was stored.
    EXPECT_TRUE(X.empty());

    // The second leg of the other line falls from (5,15) to (20,-6), a slope of -1.4. At x = 10 it
    // has dropped by 7 to y = 8, on the vertical leg. It reaches y = 0 only near x = 15.7, past
    // the horizontal leg.
    const std::vector<double> X1{0, 10, 10}, Y1{0, 0, 10}, X2{5, 5, 20}, Y2{20, 15, -6};
    double x = 0, y = 0;
    EXPECT_EQ(PolylineIntersection(X1, Y1, X2, Y2, &x, &y), 1);
    // Vertical segments are nudged by 1e-7 to get a slope.
    EXPECT_NEAR(x, 10, 1e-6);
    EXPECT_NEAR(y, 8, 1e-6);
    const std::vector<double> X3{100, 200}, Y3{100, 100};
    EXPECT_EQ(PolylineIntersection(X1, Y1, X3, Y3, &x, &y), 0);
}

TEST(GeometryIntersection, BearingsAndCircles)
{
    double x = 5, y = 5;
    // Equal bearings are parallel, so there is no crossing, and the outputs are reset from 5 to 0
    // instead of keeping their old values.
    EXPECT_FALSE(IntersectBearings(0, 0, 1.0, 5, 5, 1.0, &x, &y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_TRUE(IntersectBearings(0, 0, kPi / 4, 10, 0, 7 * kPi / 4, &x, &y));
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);

    // The result has the opposite sense to IntersectBearings: 0 means a crossing was found and 1
    // means none.
    EXPECT_EQ(TriangulateBearings(0, 0, kPi / 4, 10, 0, 7 * kPi / 4, &x, &y), 0);
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    // Rays pointing apart do not meet; parallel rays neither; coincident points neither.
    EXPECT_EQ(TriangulateBearings(0, 0, 5 * kPi / 4, 10, 0, 3 * kPi / 4, &x, &y), 1);
    EXPECT_EQ(TriangulateBearings(0, 0, 0, 10, 0, 0, &x, &y), 1);
    x = y = 0;
    // With both rays starting at the same point, the test asks only for finite outputs and leaves
    // the return value open.
    TriangulateBearings(0, 0, 1, 0, 0, 2, &x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));

    double x1, y1, x2, y2;
    // Line from (-10, 0) east through a circle of radius 5 about (0, 3).
    ASSERT_EQ(LineCircleIntersection(-10, 0, kPi / 2, 0, 3, 5, &x1, &y1, &x2, &y2), 0);
    // Half the chord is sqrt(25 - 9) = 4. Either point may come first, so the sizes are compared,
    // and the zero sum proves that the two lie on opposite sides.
    EXPECT_NEAR(std::fabs(x1), 4, 1e-9);
    EXPECT_NEAR(std::fabs(x2), 4, 1e-9);
    EXPECT_NEAR(x1 + x2, 0, 1e-9);
    EXPECT_NEAR(y1, 0, 1e-9);
    EXPECT_NEAR(y2, 0, 1e-9);
    // A miss.
    EXPECT_EQ(LineCircleIntersection(-10, 0, kPi / 2, 0, 6, 5, &x1, &y1, &x2, &y2), 1);
    // Centre ahead on the line.
    ASSERT_EQ(LineCircleIntersection(0, 0, 0, 0, 10, 2, &x1, &y1, &x2, &y2), 0);
    // The nearer crossing comes first: 10 - 2 = 8, then 10 + 2 = 12.
    EXPECT_NEAR(y1, 8, 1e-9);
    EXPECT_NEAR(y2, 12, 1e-9);
    // Centre behind, out of reach.
    EXPECT_EQ(LineCircleIntersection(0, 0, kPi, 0, 10, 2, &x1, &y1, &x2, &y2), 1);
    // A bearing a whole turn off still points ahead.
    ASSERT_EQ(LineCircleIntersection(0, 0, -2 * kPi, 0, 10, 2, &x1, &y1, &x2, &y2), 0);
    EXPECT_NEAR(y1, 8, 1e-9);
    // The line starts at the centre.
    ASSERT_EQ(LineCircleIntersection(1, 1, kPi / 2, 1, 1, 2, &x1, &y1, &x2, &y2), 0);
    // From the centre, the first point lies ahead along the bearing, 1 + 2 = 3, and the second
    // lies behind, 1 - 2 = -1.
    EXPECT_NEAR(x1, 3, 1e-9);
    EXPECT_NEAR(x2, -1, 1e-9);
    // Zero radius off the line: a miss, no NaN.
    EXPECT_EQ(LineCircleIntersection(0, 0, kPi / 2, 5, 5, 0, &x1, &y1, &x2, &y2), 1);
}

TEST(GeometryIntersection, PointToSegmentTable)
{
    // When the foot of the perpendicular falls outside the segment, the distance and both foot
    // coordinates are kNoDistance. An overshoot of 0.0005 is tolerated, and the foot then stays at
    // 10.0005 without being pulled back to the end.
    struct Case {
        double px, py, distance, fx, fy;
    } cases[] = {
        {5, 1, 1, 5, 0},
        {11, 1, kNoDistance, kNoDistance, kNoDistance},
        {10.0005, 1, 1, 10.0005, 0},
        {-0.5, -2, kNoDistance, kNoDistance, kNoDistance},
    };
    for (const auto& c : cases) {
        double fx = 0, fy = 0;
        EXPECT_NEAR(PointToSegment(0, 0, 10, 0, c.px, c.py, &fx, &fy), c.distance, 1e-9);
        EXPECT_NEAR(fx, c.fx, 1e-9);
        EXPECT_NEAR(fy, c.fy, 1e-9);
    }
    double fx = 0, fy = 0;
    // A segment shorter than 0.001: the foot is its first point.
    EXPECT_NEAR(PointToSegment(2, 2, 2.0005, 2, 5, 6, &fx, &fy), 5, 1e-12);
    // The distance 5 is measured to this same first point: (2,2) to (5,6) is a 3-4-5 triangle.
    EXPECT_EQ(fx, 2);
    EXPECT_EQ(fy, 2);
}

TEST(GeometryPolygon, PointInPolygonOnEdgesAndVertices)
{
    // A square with a slanted side: (0,0) (10,0) (10,10) (5,15) (0,10).
    const double X[] = {0, 10, 10, 5, 0};
    // The ring is left open, so the side from (0,10) back to (0,0) has to be implied. The row for
    // (0,5) checks that side.
    const double Y[] = {0, 0, 10, 15, 10};
    // The expected code is 1 for inside, 0 for outside and -1 for on the boundary. The boundary
    // has some width: 0.0005 to either side of x = 10 is still on it, while 0.01 is not. The point
    // (5,10) is level with two vertices, where a scan line could count a crossing twice.
    struct Case {
        double x, y;
        int expected;
    } cases[] = {
        {5, 5, 1},        {20, 5, 0},    {-1, 5, 0},       {5, -1, 0},      {0, 0, -1},
        {10, 0, -1},      {10, 10, -1},  {5, 15, -1},      {0, 10, -1},     {5, 0, -1},
        {10, 5, -1},      {0, 5, -1},    {10.0005, 5, -1}, {9.9995, 5, -1}, {7.5, 12.5, -1},
        {2.5, 12.5, -1},  {10.01, 5, 0}, {9.99, 5, 1},     {5, 14.9, 1},    {5, 15.1, 0},
        {-0.0005, 0, -1}, {11, 0, 0},    {5, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PointInPolygon(X, Y, 5, c.x, c.y), c.expected);
        const std::vector<double> vx(X, X + 5), vy(Y, Y + 5);
        EXPECT_EQ(PointInPolygonArrays(vx, vy, c.x, c.y), c.expected);
    }
    // An explicitly closed ring gives the same answers.
    const double Xc[] = {0, 10, 10, 0, 0};
    const double Yc[] = {0, 0, 10, 10, 0};
    EXPECT_EQ(PointInPolygon(Xc, Yc, 5, 5, 5), 1);
    EXPECT_EQ(PointInPolygon(Xc, Yc, 5, 0, 0), -1);
    EXPECT_EQ(PointInPolygon(Xc, Yc, 5, 15, 5), 0);
    // A polygon without points contains nothing, whatever the arrays hold.
    EXPECT_EQ(PointInPolygon(X, Y, 0, 1, 1), 0);
}

TEST(GeometryPolygon, PointInPolygonAgreesWithWindingAwayFromEdges)
{
    // An L-shaped polygon; compare with the winding number on a grid of
    // points that stay clear of the edges.
    const std::vector<double> X{0, 6, 6, 3, 3, 0}, Y{0, 0, 2, 2, 5, 5};
    // Adds up the signed angles under which the edges appear from the point. The sum is a full
    // turn, positive or negative, for a point inside and 0 for one outside.
    auto winding = [&](double x, double y) {
        double total = 0;
        for (std::size_t i = 0; i < X.size(); ++i) {
            const std::size_t k = (i + 1) % X.size();
            const double a = std::atan2(Y[i] - y, X[i] - x), b = std::atan2(Y[k] - y, X[k] - x);
            // The raw difference jumps by a full turn where atan2 wraps, so it is brought back to
            // at most half a turn: from 3.0 to -3.0 it is -6, which becomes about 0.28.
            double d = b - a;
            while (d > kPi) d -= 2 * kPi;
            while (d < -kPi) d += 2 * kPi;
            total += d;
        }
        return std::fabs(total) > kPi ? 1 : 0;
    };
    // The grid coordinates end in .25 or .75 and the polygon has whole-number edges, so each point
    // stays at least 0.25 away from them and the boundary code -1 cannot occur.
    for (double x = -0.75; x < 7; x += 0.5)
        for (double y = -0.75; y < 6; y += 0.5) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(PointInPolygonArrays(X, Y, x, y), winding(x, y));
        }
}

TEST(GeometryPolygon, OffsetPolygonClockwiseSquare)
{
    // The unit square runs up, right, down and back, which is clockwise, and repeats its first
    // point at the end.
    double X[] = {0, 0, 1, 1, 0};
    double Y[] = {0, 1, 1, 0, 0};
    EXPECT_EQ(OffsetPolygon(1.0, X, Y, 5), 1);
    // Each corner moves the distance 1.0 along its diagonal, which is sqrt(0.5), about 0.707, on
    // each axis. The sides therefore move out by 0.707 and not by 1.
    const double s = std::sqrt(0.5);
    const double ex[] = {-s, -s, 1 + s, 1 + s, -s};
    const double ey[] = {-s, 1 + s, 1 + s, -s, -s};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(X[i], ex[i], 1e-12) << i;
        EXPECT_NEAR(Y[i], ey[i], 1e-12) << i;
    }
    // Two points form no polygon: the call returns 0 and leaves the coordinates alone.
    double shortX[] = {0, 1}, shortY[] = {0, 1};
    EXPECT_EQ(OffsetPolygon(1.0, shortX, shortY, 2), 0);
    EXPECT_EQ(shortX[1], 1);
}

TEST(GeometrySmall, TextsAndClipping)
{
    EXPECT_EQ(MinOf3(3, -1, 2), -1);
    EXPECT_EQ(MaxOf3(3, -1, 7), 7);
    double a = 1, b = 2;
    SwapDoubles(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    // The literal is split because d, e and f are hex digits and would otherwise be read as part
    // of the escape.
    char buf[] =
        "abc\xB0"
        "def";
    CutAtHighAscii(buf, 10);
    EXPECT_STREQ(buf, "abc");
    char buf2[] = "abcd\xE9";
    // The high byte is at index 4, beyond the limit of 3, so the text stays whole.
    CutAtHighAscii(buf2, 3);
    EXPECT_STREQ(buf2, "abcd\xE9");
    // The accented letter takes two bytes in UTF-8, and the cut at the first of them leaves no
    // half character behind.
    std::string t = "Caf\xC3\xA9";
    CutAtHighAscii(t, 100);
    EXPECT_EQ(t, "Caf");

    EXPECT_EQ(AddSuffixIfMissing("job", ".qrvdat"), "job.qrvdat");
    EXPECT_EQ(AddSuffixIfMissing("job.qrvdat", ".qrvdat"), "job.qrvdat");
    // The suffix is compared with case, so an upper-case one does not count as present.
    EXPECT_EQ(AddSuffixIfMissing("job.QRVDAT", ".qrvdat"), "job.QRVDAT.qrvdat");

    int x1 = -10, y1 = 50, x2 = 110, y2 = 50;
    EXPECT_TRUE(ClipLineToDC(100, 100, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(y1, 50);
    x1 = -10, y1 = -10, x2 = -5, y2 = 200;
    EXPECT_FALSE(ClipLineToDC(100, 100, &x1, &y1, &x2, &y2));
    x1 = 10, y1 = 10, x2 = 20, y2 = 20;
    EXPECT_FALSE(ClipLineToDC(0, 0, &x1, &y1, &x2, &y2));
    // This line touches the area only at its corner (0,0). That still counts as visible, and both
    // ends collapse onto the corner.
    x1 = -50, y1 = 50, x2 = 50, y2 = -50;
    EXPECT_TRUE(ClipLineToDC(100, 100, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 0);
    EXPECT_EQ(y2, 0);
}

TEST(GeometrySort, PairsTriplesAndTexts)
{
    // The second vector follows the keys of the first. The key 1 occurs twice, so either of its
    // partners may come first.
    std::vector<int> a{5, 1, 3, 1}, b{50, 10, 30, 11};
    EXPECT_TRUE(SortIntPairs(a, b));
    EXPECT_EQ(a, (std::vector<int>{1, 1, 3, 5}));
    EXPECT_EQ(b[2], 30);
    EXPECT_EQ(b[3], 50);
    EXPECT_TRUE(b[0] == 10 || b[0] == 11);

    // 1.0 and 1.0000001 are so close that the test accepts them in either order.
    std::vector<double> k{3.0, 1.0000001, 1.0, -2.0};
    std::vector<int> v{3, 11, 10, -2};
    EXPECT_TRUE(SortDoublesWithInts(k, v));
    EXPECT_EQ(v[0], -2);
    EXPECT_EQ(v[3], 3);
    EXPECT_TRUE((v[1] == 10 && v[2] == 11) || (v[1] == 11 && v[2] == 10));
    std::vector<double> empty;
    std::vector<int> none;
    EXPECT_TRUE(SortDoublesWithInts(empty, none));

    std::vector<std::string> texts{"B", "a"};
    std::vector<int> ids{1, 2};
    EXPECT_TRUE(SortTextsWithInts(texts, ids));
    // The texts come back in lower case as well as sorted, and the ids move along with them.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ids, (std::vector<int>{2, 1}));

    // Each pair is first put in ascending order, so (5,1) becomes (1,5). The pairs are then sorted
    // by A and next by B, with C following: (1,5), (2,3), (2,9).
    std::vector<int> A{5, 2, 2}, B{1, 9, 3}, C{100, 200, 300};
    EXPECT_TRUE(SortEdgePairs(A, B, C));
    EXPECT_EQ(A, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(B, (std::vector<int>{5, 3, 9}));
    EXPECT_EQ(C, (std::vector<int>{100, 300, 200}));

    // The second pair joins 4 to itself. The call is refused and the pairs stay as they were.
    std::vector<int> A2{1, 4}, B2{2, 4}, C2{7, 8};
    EXPECT_FALSE(SortEdgePairs(A2, B2, C2));
    EXPECT_EQ(A2, (std::vector<int>{1, 4}));
    EXPECT_EQ(B2, (std::vector<int>{2, 4}));

    std::vector<int> shortA{1}, longB{1, 2};
    EXPECT_FALSE(SortIntPairs(shortA, longB));
}

TEST(GeometrySort, LargeInputsWithManyEqualKeys)
{
    // Many keys within the tolerance of each other must neither crash nor
    // lose pairs.
    std::vector<double> k;
    std::vector<int> v;
    for (int i = 0; i < 20000; ++i) {
        // Seven keys 3e-7 apart crowd around each of 1, 2 and 3. Neighbours are within 1e-6 of
        // each other but the outermost are 1.8e-6 apart, so being nearly equal does not carry over
        // from pair to pair, which a comparison with a tolerance must survive.
        k.push_back(1.0 + (i % 7) * 3e-7 + (i % 3));
        v.push_back(i);
    }
    ASSERT_TRUE(SortDoublesWithInts(k, v));
    for (std::size_t i = 1; i < k.size(); ++i) EXPECT_LE(k[i - 1], k[i] + 1e-6);
    // Every original index must still occur; a pair that was lost or doubled would leave a gap.
    std::vector<bool> seen(v.size());
    for (int x : v) seen[x] = true;
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST(GeometryDms, ConversionsTable)
{
    // The packed form is D.MMSS: 10.5 degrees is 10 degrees 30 minutes, written 10.30, and 45.3015
    // stands for 45 degrees 30 minutes 15 seconds.
    EXPECT_NEAR(DegreesToDms(10.5), 10.3, 1e-8);
    EXPECT_NEAR(DmsToDegrees(10.3), 10.5, 1e-8);
    EXPECT_NEAR(DmsToDegrees(45.3015), 45 + 30 / 60.0 + 15 / 3600.0, 1e-8);
    EXPECT_NEAR(DegreesToDms(45 + 30 / 60.0 + 15 / 3600.0), 45.3015, 1e-8);
    // 75 minutes read as 59.
    EXPECT_NEAR(DmsToDegrees(10.75), 10 + 59 / 60.0 + 59.99999999 / 3600.0, 1e-8);
    // A negative angle is first brought into the full circle: -10.5 becomes 349.5, which packs to
    // 349.30. The next value is 0.0036 seconds short of a full turn and comes out as 0.
    EXPECT_NEAR(DegreesToDms(-10.5), 349.3, 1e-8);
    EXPECT_NEAR(DegreesToDms(359.999999), 0.0, 1e-6);

    EXPECT_TRUE(DmsIsValid(45.3015));
    EXPECT_TRUE(DmsIsValid(-45.5959));
    EXPECT_FALSE(DmsIsValid(10.75));
    EXPECT_FALSE(DmsIsValid(10.3075));
    EXPECT_FALSE(DmsIsValid(std::nan("")));

    int d = 0, m = 0;
    double s = 0;
    RadiansToDms(&d, &m, &s, (45 + 30 / 60.0 + 15 / 3600.0) * kPi / 180);
    EXPECT_EQ(d, 45);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 15, 1e-6);
    // Seconds that round up to 60 carry through the minutes into the degrees, giving 11, 0, 0 and
    // not 10, 59, 60.
    RadiansToDms(&d, &m, &s, (10 + 59 / 60.0 + 59.99999 / 3600.0) * kPi / 180);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    RadiansToDms(&d, &m, &s, 2 * kPi - 1e-12);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 0);
}

TEST(GeometryDms, DmsTextTable)
{
    // The literals are split after the degree sign because the digits that follow would be read
    // into the hex escape. Degrees are padded to three places and minutes to two, and -0.5 keeps
    // its sign although its whole degrees are 0.
    struct Case {
        double degrees;
        const char* text;
    } cases[] = {
        {10.5,
         " 10\xC2\xB0"
         "30'0.00\""},
        {-0.5,
         " -0\xC2\xB0"
         "30'0.00\""},
        {-10.5,
         "-10\xC2\xB0"
         "30'0.00\""},
        {45 + 30 / 60.0 + 15.25 / 3600.0,
         " 45\xC2\xB0"
         "30'15.25\""},
        {3601, "error"},
        {-3601, "error"},
        {0, "  0\xC2\xB0 0'0.00\""},
    };
    for (const auto& c : cases) EXPECT_EQ(DmsText(c.degrees), c.text) << c.degrees;
    EXPECT_EQ(DmsText(std::nan("")), "error");
}

TEST(GeometryDms, FeetInchesTextTable)
{
    // The width is the length of the text passed in. One metre is 3 feet 3.37 inches, and 0.37 *
    // 16 = 5.92 is shown as 5/16, not rounded up. Fractions are reduced, as in 1/2. A width of 1
    // still gives ten characters or more, and long values are not cut.
    struct Case {
        double metres;
        std::size_t width;
        const char* text;
    } cases[] = {
        {1.0, 12, "   3' 3 5/16"},
        {0.3048, 8, "      1' 0"},
        {1.0, 1, " 3' 3 5/16"},
        {0.3048 * 5.5, 1, "      5' 6"},
        {0.3048 * (5 + 6.5 / 12), 1, "  5' 6 1/2"},
        {0.3048 * (10 + 11.9375 / 12), 1, "10'11 15/16"},
        {-0.3048 * 2.25, 1, "      -2' 3"},
    };
    for (const auto& c : cases) {
        std::string text(c.width, 'x');
        FeetInchesText(c.metres, text);
        EXPECT_EQ(text, c.text) << c.metres;
    }
    std::string empty;
    // An empty text stays empty, unlike a width of 1, which grows to hold the result.
    FeetInchesText(1.0, empty);
    EXPECT_EQ(empty, "");
}

}  // namespace

}  // namespace geometry_test
