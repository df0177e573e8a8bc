// Chainage along strings and the point at a chainage, checked against values
// worked out independently: straight lines, circular arcs and clothoid
// transitions (integrated numerically here).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/StringStore.h"
#include "platform/Prompt.h"
#include "tests/core/StringTestJob.h"

namespace string_chainage_test {

namespace {

constexpr double kPi = std::numbers::pi;

// x runs east and y north. Bearings are in radians clockwise from north, which is why x goes with
// the sine and y with the cosine throughout.
struct XY {
    double x, y;
};

// The clothoid from a start point on a heading (bearing) whose curvature runs
// linearly from k0 to k1 over length L, integrated with Simpson's rule up to
// distance s. Turning is clockwise (to the right) for positive curvature.
XY Clothoid(XY start, double heading, double k0, double k1, double L, double s)
{
    // Simpson's rule needs an even number of intervals. A distance of 0 makes h zero and simply
    // returns the start.
    const int steps = 2000;
    const double h = s / steps;
    // The heading is the integral of the curvature k0 + (k1 - k0)u / L, so L must not be 0. From 0
    // to 1/100 over 20, the heading at the end is 400 * 0.01 / 40 = 0.1 rad.
    auto phi = [&](double u) { return heading + k0 * u + (k1 - k0) * u * u / (2 * L); };
    double sx = 0, sy = 0;
    for (int k = 0; k <= steps; ++k) {
        // The weights run 1, 4, 2, 4, ..., 4, 1; the common factor h / 3 is applied once at the
        // end.
        const double w = (k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2);
        sx += w * std::sin(phi(k * h));
        sy += w * std::cos(phi(k * h));
    }
    return {start.x + sx * h / 3, start.y + sy * h / 3};
}

XY Offset(XY p, double bearing, double distance)
{
    // Adding a quarter turn to a line's bearing makes a positive distance go to its right and a
    // negative one to its left.
    return {p.x + distance * std::sin(bearing), p.y + distance * std::cos(bearing)};
}

}  // namespace

using StringChainage = StringTestJob;

// Checks a successful result and both coordinates. The do/while makes it a single statement that
// takes a semicolon, and the EXPECT forms let one run report a wrong status and wrong coordinates
// together.
#define EXPECT_AT(result, x, y, ex, ey, tol) \
    do {                                     \
        EXPECT_EQ(result, 1);                \
        EXPECT_NEAR(x, ex, tol);             \
        EXPECT_NEAR(y, ey, tol);             \
    } while (0)

// ---------------------------------------------------------------- straight lines

TEST_F(StringChainage, StraightChainageFromTheFirstPoint)
{
    // The last argument is the chainage the string starts from. The first segment is a 3-4-5
    // triangle and the second runs 6 north, hence 105 and 111.
    Point(1, 0, 0, 0, 100);
    Point(2, 3, 4);
    Point(3, 3, 10);
    String("s", {1, 2, 3});
    EXPECT_DOUBLE_EQ(m_store.GetChainageAtVertex(0, 0), 100);
    EXPECT_NEAR(m_store.GetChainageAtVertex(0, 1), 105, 1e-9);
    EXPECT_NEAR(m_store.GetChainageAtVertex(0, 2), 111, 1e-9);
    EXPECT_EQ(m_store.GetChainageAtVertex(0, 3), 0);  // never reached
}

TEST_F(StringChainage, StartChainageWithoutAValueIsZero)
{
    // A chainage of 1e15 stands for no value, so counting starts at 0 instead of carrying the huge
    // number along the string.
    Point(1, 0, 0, 0, 1e15);
    Point(2, 3, 4);
    String("s", {1, 2});
    EXPECT_EQ(m_store.GetChainageAtVertex(0, 0), 0);
    EXPECT_NEAR(m_store.GetChainageAtVertex(0, 1), 5, 1e-9);
}

TEST_F(StringChainage, MissingFirstPointGivesZero)
{
    Point(2, 3, 4);
    String("s", {1, 2});
    EXPECT_EQ(m_store.GetChainageAtVertex(0, 1), 0);
    // The string names point 1, which was not added. The result is then 0 with both outputs set to
    // 0, so the 5s must be overwritten; this differs from a chainage off the string, which gives
    // -1.
    double x = 5, y = 5;
    EXPECT_EQ(m_store.PointAtChainage(0, 1, 0, &x, &y, false), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(StringChainage, PointAtChainageAlongTheLine)
{
    Point(1, 0, 0, 0, 100);
    Point(2, 3, 4);
    Point(3, 3, 10);
    String("s", {1, 2, 3});
    // atan2 takes east before north to yield a bearing. Here the sine is 0.6 and the cosine 0.8,
    // so 2 to the right of the start is (1.6, -1.2).
    const double b = std::atan2(3.0, 4.0);  // bearing of the first segment
    struct Case {
        double t, o, ex, ey;
    } cases[] = {
        {100, 2, 2 * std::cos(b), -2 * std::sin(b)},   // start, 2 to the right
        {100, -2, -2 * std::cos(b), 2 * std::sin(b)},  // start, 2 to the left
        {102.5, 0, 1.5, 2},
        {95, 0, -3, -4},   // before the start: the first segment extended
        {108, 1, 4, 7},    // second segment, right of north is east
        {111, -1, 2, 10},  // the end
        {115, 0, 3, 14},   // past the end: the last segment extended
    };
    for (const Case& c : cases) {
        double x, y;
        const int r = m_store.PointAtChainage(0, c.t, c.o, &x, &y, false);
        EXPECT_AT(r, x, y, c.ex, c.ey, 1e-9);
    }
}

namespace {

double DistanceToLine(double x, double y, double ax, double ay, double bx, double by)
{
    // The cross product over the length gives the distance to the endless line, not to the
    // segment, since an offset point can lie beyond a segment's end. The two points must differ.
    const double dx = bx - ax, dy = by - ay;
    return std::fabs((x - ax) * dy - (y - ay) * dx) / std::hypot(dx, dy);
}

}  // namespace

TEST_F(StringChainage, InteriorVertexOnTheBisector)
{
    Point(1, 0, 0, 0, 100);
    Point(2, 3, 4);
    Point(3, 3, 10);
    String("s", {1, 2, 3});
    for (double o : {2.0, -2.0}) {
        double x, y;
        // Chainage 105 falls exactly on the middle vertex, where two directions meet. Without
        // mitring, the offset is measured along the bisector of the corner.
        ASSERT_EQ(m_store.PointAtChainage(0, 105, o, &x, &y, false), 1);
        EXPECT_NEAR(std::hypot(x - 3, y - 4), 2, 1e-9);  // distance along the bisector
        // Equally far from both segments' lines.
        EXPECT_NEAR(DistanceToLine(x, y, 0, 0, 3, 4), DistanceToLine(x, y, 3, 4, 3, 10), 1e-9);
        // On the side asked for: right of the first segment for o > 0.
        const double side = (x - 0) * 4 - (y - 0) * 3;  // > 0 right of (0,0)->(3,4)
        EXPECT_EQ(side > 0, o > 0);

        // Mitring keeps the offset perpendicular to both segments, so the point moves farther out
        // along the bisector: the line turns by 36.87 degrees, and 2 / cos(18.43 degrees) is about
        // 2.108.
        ASSERT_EQ(m_store.PointAtChainage(0, 105, o, &x, &y, true), 1);
        EXPECT_NEAR(DistanceToLine(x, y, 0, 0, 3, 4), 2, 1e-9);  // mitred: 2 from both
        EXPECT_NEAR(DistanceToLine(x, y, 3, 4, 3, 10), 2, 1e-9);
    }
}

TEST_F(StringChainage, RightAngleCornerWithMitre)
{
    Point(1, 0, 0);
    Point(2, 0, 10);
    Point(3, 10, 10);
    String("s", {1, 2, 3});
    // The line turns right from north to east at (0, 10), so the right side is the inside of the
    // corner. Two along the bisector shifts each coordinate by the square root of 2, while the
    // mitred point shifts each by 2.
    struct Case {
        double o;
        bool mitre;
        double ex, ey;
    } cases[] = {
        {2, true, 2, 8},
        {-2, true, -2, 12},
        {2, false, std::sqrt(2.0), 10 - std::sqrt(2.0)},
        {-2, false, -std::sqrt(2.0), 10 + std::sqrt(2.0)},
        {0, true, 0, 10},
    };
    for (const Case& c : cases) {
        double x, y;
        const int r = m_store.PointAtChainage(0, 10, c.o, &x, &y, c.mitre);
        EXPECT_AT(r, x, y, c.ex, c.ey, 1e-9);
        if (c.mitre && c.o != 0) {
            // The mitre length is the offset over the cosine of half the turn, here half of 90
            // degrees, or about 2.83.
            EXPECT_NEAR(std::hypot(x, y - 10), 2 / std::cos(kPi / 4), 1e-9);
        }
    }
}

TEST_F(StringChainage, ClosedStringEndIsItsStart)
{
    Point(1, 0, 0, 0, 50);
    Point(2, 0, 10);
    Point(3, 10, 10);
    Point(4, 10, 0);
    // The last point is a different point from the first, about 0.0014 away, and the string must
    // still count as closed. The final side is therefore about 9.999 long, which the tolerance on
    // the end chainage allows for.
    Point(5, 0.001, 0.001);
    String("square", {1, 2, 3, 4, 5});
    const double end = m_store.GetChainageAtVertex(0, 4);
    EXPECT_NEAR(end, 50 + 40, 0.01);
    double xs, ys, xe, ye;
    ASSERT_EQ(m_store.PointAtChainage(0, 50, 1, &xs, &ys, false), 1);
    ASSERT_EQ(m_store.PointAtChainage(0, end, 1, &xe, &ye, false), 1);
    EXPECT_TRUE(m_store.IsStringClosed(0));
    EXPECT_NEAR(xs, xe, 1e-12);
    EXPECT_NEAR(ys, ye, 1e-12);
    // The start of a closed string is a corner: on its bisector, inside.
    EXPECT_NEAR(xs, std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(ys, std::sqrt(0.5), 1e-3);
}

TEST_F(StringChainage, SingleVertexIsOffEveryChainage)
{
    Point(1, 4, 4);
    String("dot", {1});
    double x, y;
    // One vertex makes no segment, so there is no direction to measure along. The failure shows as
    // -1 with 1e20 in both outputs.
    EXPECT_EQ(m_store.PointAtChainage(0, 0, 0, &x, &y, false), -1);
    EXPECT_EQ(x, 1e20);
    EXPECT_EQ(y, 1e20);
}

TEST_F(StringChainage, MissingLaterPointStopsTheWalk)
{
    Point(1, 0, 0);
    Point(3, 0, 20);
    // Point 2 is not added. The walk must not bridge the gap from point 1 to point 3, although
    // chainage 15 would lie between them.
    String("gap", {1, 2, 3});
    double x, y;
    EXPECT_EQ(m_store.PointAtChainage(0, 15, 0, &x, &y, false), -1);
}

TEST_F(StringChainage, InvalidStartChainageIsReportedAndTakenAsZero)
{
    // The prompt is put in place before the call so that it catches the message. One message is
    // expected, and the walk then goes on from 0, which places chainage 4 at (4, 0).
    platform::ScopedPrompt prompt;
    Point(1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN());
    Point(2, 10, 0);
    String("s", {1, 2});
    double x, y;
    const int r = m_store.PointAtChainage(0, 4, 0, &x, &y, false);
    EXPECT_AT(r, x, y, 4, 0, 1e-9);
    ASSERT_EQ(prompt->MessageCount(), 1u);
    EXPECT_EQ(prompt->LastText(), "point 1 has invalid chainage");
}

TEST_F(StringChainage, DegenerateSegmentsGiveNoNaN)
{
    // Both points coincide, so the segment has no length and no direction; dividing by its length
    // would spread NaN into the outputs. A chainage before the start and mitring are asked for as
    // well.
    Point(1, 5, 5);
    Point(2, 5, 5);
    String("zero", {1, 2});
    double x, y;
    const int r = m_store.PointAtChainage(0, -3, 2, &x, &y, true);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(y));
}

// ---------------------------------------------------------------- arcs

class StringArc : public StringTestJob {
protected:
    // Half circle of radius 10 about (10, 0) from (0, 0) to (20, 0), then a
    // straight run north to (20, 10).
    void Build(int direction)
    {
        Point(1, 0, 0, 0, 7);
        Point(2, 10, 0);
        Point(3, 20, 0);
        Point(4, 20, 10);
        // The second value of an entry is its vertex type. On the centre of an arc, 1 turns
        // clockwise and -1 counter-clockwise, and the vertices before and after it are the arc's
        // ends.
        TypedString("arc", {{1, 0}, {2, direction}, {3, 0}, {4, 0}});
    }
};

TEST_F(StringArc, HalfCircleChainage)
{
    for (int direction : {1, -1}) {
        m_store.DeleteAllStrings();
        // Deleting the strings leaves the points in place, so the second pass finds point 1 and
        // makes just the string again.
        if (m_points.FindPoint(1) < 0)
            Build(direction);
        else
            TypedString("arc", {{1, 0}, {2, direction}, {3, 0}, {4, 0}});
        // Start and end lie opposite each other, so either direction covers half the
        // circumference, 10 times pi. The centre is not on the line and has chainage 0.
        EXPECT_NEAR(m_store.GetChainageAtVertex(0, 2), 7 + 10 * kPi, 1e-9) << direction;
        EXPECT_EQ(m_store.GetChainageAtVertex(0, 1), 0);  // the centre
        EXPECT_NEAR(m_store.GetChainageAtVertex(0, 3), 7 + 10 * kPi + 10, 1e-9);
    }
}

TEST_F(StringArc, PointsOnAClockwiseArc)
{
    Build(1);
    // Distance along the arc over the radius gives the angle turned: 2.5 pi / 10 is pi / 4. An
    // offset of 2 to the right shortens the radius to 8, and -2 lengthens it to 12.
    struct Case {
        double t, o, ex, ey;
    } cases[] = {
        {7 + 5 * kPi, 0, 10, 10},  // the top of the half circle
        {7 + 5 * kPi, 2, 10, 8},   // right of a clockwise arc is inside
        {7 + 5 * kPi, -2, 10, 12},
        {7 + 2.5 * kPi, 0, 10 - 10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4)},
        {7, 0, 0, 0},
        {7 + 10 * kPi + 5, 1, 21, 5},  // on the straight run after the arc
    };
    for (const Case& c : cases) {
        double x, y;
        const int r = m_store.PointAtChainage(0, c.t, c.o, &x, &y, false);
        EXPECT_AT(r, x, y, c.ex, c.ey, 1e-9);
    }
}

TEST_F(StringArc, PointsOnACounterClockwiseArc)
{
    Build(-1);
    double x, y;
    // Counter-clockwise from (0, 0) the arc passes below its centre, so right now points away from
    // the centre and the radius for an offset of 2 is 12.
    int r = m_store.PointAtChainage(0, 7 + 5 * kPi, 0, &x, &y, false);
    EXPECT_AT(r, x, y, 10, -10, 1e-9);
    r = m_store.PointAtChainage(0, 7 + 5 * kPi, 2, &x, &y, false);  // right is outside
    EXPECT_AT(r, x, y, 10, -12, 1e-9);
}

TEST_F(StringArc, FullCircleWhenStartAndEndMeet)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    // The same point opens and closes the arc. Its sweep would come out as zero and must be taken
    // as a full turn, which puts half the circumference at the opposite side, (20, 0).
    TypedString("circle", {{1, 0}, {2, 1}, {1, 0}});
    EXPECT_NEAR(m_store.GetChainageAtVertex(0, 2), 20 * kPi, 1e-9);
    double x, y;
    const int r = m_store.PointAtChainage(0, 10 * kPi, 0, &x, &y, false);
    EXPECT_AT(r, x, y, 20, 0, 1e-9);
}

TEST_F(StringArc, CentreAsLastVertexFails)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    // An arc needs a vertex after its centre to say where it ends.
    TypedString("open", {{1, 0}, {2, 1}});
    double x, y;
    EXPECT_EQ(m_store.PointAtChainage(0, 3, 0, &x, &y, false), -1);
}

// ---------------------------------------------------------------- transition spirals

// Tangent north to TS at the origin; a clockwise entry clothoid of length 20
// into an arc of radius 100; 0.3 rad of arc; the exit clothoid of length 20;
// a tangent of 50 on the final bearing 0.5.
class StringSpiral : public StringTestJob {
protected:
    static constexpr double R = 100, L = 20, Sweep = 0.3;

    void SetUp() override
    {
        StringTestJob::SetUp();
        m_ts = {0, 0};
        m_sc = Clothoid(m_ts, 0, 0, 1 / R, L, L);
        // The entry curve turns the heading by L / (2R) = 0.1, so the centre lies at R to the
        // right of that heading.
        m_centre = Offset(m_sc, 0.1 + kPi / 2, R);
        const double bSC = std::atan2(m_sc.x - m_centre.x, m_sc.y - m_centre.y);
        // Going clockwise raises the bearing seen from the centre, so adding the sweep gives the
        // arc's end. The heading there is 0.1 + 0.3 = 0.4.
        m_cs = Offset(m_centre, bSC + Sweep, R);
        // The curvature falls back to zero, adding another 0.1 and leaving the line on bearing
        // 0.5.
        m_st = Clothoid(m_cs, 0.4, 1 / R, 0, L, L);
        Point(1, 0, -50, 0, 1000);
        Point(2, m_ts.x, m_ts.y);
        Point(3, m_sc.x, m_sc.y);
        Point(4, m_centre.x, m_centre.y);
        Point(5, m_cs.x, m_cs.y);
        Point(6, m_st.x, m_st.y);
        const XY end = Offset(m_st, 0.5, 50);
        Point(7, end.x, end.y);
        // Type 2 marks the ends of the two spirals, and the arc's centre between them has type 1.
        TypedString("curve", {{1, 0}, {2, 2}, {3, 2}, {4, 1}, {5, 2}, {6, 2}, {7, 0}});
    }

    XY m_ts, m_sc, m_centre, m_cs, m_st;
};

TEST_F(StringSpiral, ChainageAtEveryVertex)
{
    // The steps are 50 of tangent, 20 of spiral, 0.3 * 100 = 30 of arc, 20 of spiral and 50 of
    // tangent; the centre has 0.
    const double expected[] = {1000, 1050, 1070, 0, 1100, 1120, 1170};
    for (int v = 0; v < 7; ++v)
        EXPECT_NEAR(m_store.GetChainageAtVertex(0, v), expected[v], 1e-6) << v;
}

TEST_F(StringSpiral, PointsOnTheEntrySpiral)
{
    for (double s : {0.0, 5.0, 10.0, 15.0, 20.0}) {
        const XY on = Clothoid(m_ts, 0, 0, 1 / R, L, s);
        // Curvature grows evenly from zero, so the heading grows with the square of the distance:
        // at s = 10 it is 100 / 4000 = 0.025.
        const double heading = s * s / (2 * R * L);
        for (double o : {0.0, 1.5, -1.5}) {
            const XY expected = Offset(on, heading + kPi / 2, o);
            double x, y;
            const int r = m_store.PointAtChainage(0, 1050 + s, o, &x, &y, false);
            EXPECT_AT(r, x, y, expected.x, expected.y, 1e-6);
        }
    }
}

TEST_F(StringSpiral, PointsOnTheArcBetween)
{
    const double bSC = std::atan2(m_sc.x - m_centre.x, m_sc.y - m_centre.y);
    for (double a : {0.05, 0.15, 0.25}) {
        // An offset of 1 to the right of a clockwise arc goes towards the centre, hence R - 1. The
        // angle a corresponds to a * R of chainage, so 0.15 is tried at 1085.
        const XY expected = Offset(m_centre, bSC + a, R - 1);
        double x, y;
        const int r = m_store.PointAtChainage(0, 1070 + a * R, 1, &x, &y, false);
        EXPECT_AT(r, x, y, expected.x, expected.y, 1e-6);
    }
}

TEST_F(StringSpiral, PointsOnTheExitSpiral)
{
    for (double u : {2.0, 10.0, 18.0}) {
        const XY on = Clothoid(m_cs, 0.4, 1 / R, 0, L, u);
        // The curvature now starts at 1 / R and falls, so the heading gains less and less: at u =
        // 10 it is 0.4 + 0.1 - 0.025 = 0.475.
        const double heading = 0.4 + u / R - u * u / (2 * R * L);
        for (double o : {0.0, 1.5, -1.5}) {
            const XY expected = Offset(on, heading + kPi / 2, o);
            double x, y;
            const int r = m_store.PointAtChainage(0, 1100 + u, o, &x, &y, false);
            EXPECT_AT(r, x, y, expected.x, expected.y, 1e-6);
        }
    }
}

TEST_F(StringSpiral, PointsOnTheTangentsEitherSide)
{
    double x, y;
    int r = m_store.PointAtChainage(0, 1020, 2, &x, &y, false);
    EXPECT_AT(r, x, y, 2, -30, 1e-9);
    // Chainage 1140 is 20 beyond the end of the exit spiral at 1120, so the expected point goes 20
    // along bearing 0.5 and then 2 to its right.
    const XY expected = Offset(Offset(m_st, 0.5, 20), 0.5 + kPi / 2, 2);
    r = m_store.PointAtChainage(0, 1140, 2, &x, &y, false);
    EXPECT_AT(r, x, y, expected.x, expected.y, 1e-6);
}

// ---------------------------------------------------------------- many strings

TEST_F(StringChainage, ClosedFlagsFollowChangesToTheStore)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    String("a", {1, 2, 3});
    String("b", {1, 2, 3, 1});
    double x, y;
    m_store.PointAtChainage(0, 1, 0, &x, &y, false);
    EXPECT_FALSE(m_store.IsStringClosed(0));
    EXPECT_TRUE(m_store.IsStringClosed(1));
    m_store.AddVertex(2, 0);  // b no longer ends where it starts
    // The same query is repeated after the added vertex and before the flag is read again, so an
    // answer kept from the first query would show up as b still being closed.
    m_store.PointAtChainage(0, 1, 0, &x, &y, false);
    EXPECT_FALSE(m_store.IsStringClosed(1));
}

}  // namespace string_chainage_test
