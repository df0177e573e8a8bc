#include "core/Arcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/Geometry.h"

namespace arcs_test {

namespace {

constexpr double kPi = std::numbers::pi;

TEST(ArcsCentre, ThreePointArcCentre)
{
    double sx = 0, sy = 0, mx = 1, my = 1, ex = 2, ey = 0;
    EXPECT_EQ(ThreePointArcCentre(&sx, &sy, &mx, &my, &ex, &ey), 1);
    EXPECT_NEAR(mx, 1, 1e-9);
    EXPECT_NEAR(my, 0, 1e-9);

    mx = 1, my = -1;
    EXPECT_EQ(ThreePointArcCentre(&sx, &sy, &mx, &my, &ex, &ey), -1);
    EXPECT_NEAR(mx, 1, 1e-9);
    EXPECT_NEAR(my, 0, 1e-9);

    // Collinear and coincident points: 0, middle unchanged.
    mx = 1, my = 0;
    EXPECT_EQ(ThreePointArcCentre(&sx, &sy, &mx, &my, &ex, &ey), 0);
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(my, 0);
    double a = 3, b = 3, c = 3, d = 3, e = 3, f = 3;
    EXPECT_EQ(ThreePointArcCentre(&a, &b, &c, &d, &e, &f), 0);
    EXPECT_EQ(c, 3);

    // Points on a circle about (3, 4) with radius 5, taken both ways round.
    const double bearings[][3] = {{0.2, 1.0, 2.5}, {5.9, 0.3, 1.1}, {4.0, 3.0, 2.0}};
    for (const auto& t : bearings) {
        double p[6];
        for (int i = 0; i < 3; ++i) {
            p[2 * i] = 3 + 5 * std::sin(t[i]);
            p[2 * i + 1] = 4 + 5 * std::cos(t[i]);
        }
        const int dir = ThreePointArcCentre(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
        EXPECT_NE(dir, 0);
        EXPECT_NEAR(p[2], 3, 1e-9);
        EXPECT_NEAR(p[3], 4, 1e-9);
        // Bearings rising (modulo a turn) are clockwise.
        const double turn = std::fmod(t[1] - t[0] + 2 * kPi, 2 * kPi);
        EXPECT_EQ(dir, turn < kPi ? 1 : -1);
    }
}

TEST(ArcsCentre, BulgeRoundTrip)
{
    EXPECT_NEAR(ArcBulge(-1, 0, 0, 1, 0, 2, 0), 1.0, 1e-12);
    EXPECT_NEAR(ArcBulge(1, 0, 0, 1, 0, 2, 0), -1.0, 1e-12);
    EXPECT_EQ(ArcBulge(1, 0, 0, 5, 5, 0, 0), 0.0);
    // A radius shorter than half the chord gives no NaN.
    EXPECT_TRUE(std::isfinite(ArcBulge(-1, 0, 0, 1, 0, 10, 0)));

    double cx = 0, cy = 0;
    ASSERT_TRUE(ArcCentreFromBulge(&cx, &cy, 0, 0, 2, 0, 1.0));
    EXPECT_NEAR(cx, 1, 1e-9);
    EXPECT_NEAR(cy, 0, 1e-9);

    const double bulges[] = {0.1, 0.4142135623730951, 0.8, -0.25, -0.9};
    for (double k : bulges) {
        SCOPED_TRACE(k);
        const double x1 = 10, y1 = 20, x2 = 16, y2 = 28;
        ASSERT_TRUE(ArcCentreFromBulge(&cx, &cy, x1, y1, x2, y2, k));
        EXPECT_NEAR(PointDistance(cx, cy, x1, y1), PointDistance(cx, cy, x2, y2), 1e-9);
        // Counter-clockwise minor arcs have the centre on the left of the chord.
        const bool left = IsLeftOfLine(x1, y1, x2, y2, cx, cy);
        EXPECT_EQ(left, k > 0);
        EXPECT_NEAR(ArcBulge(k > 0 ? -1 : 1, x1, y1, cx, cy, x2, y2), k, 1e-9);
    }
    EXPECT_FALSE(ArcCentreFromBulge(&cx, &cy, 0, 0, 2, 0, 0.0));
    EXPECT_FALSE(ArcCentreFromBulge(&cx, &cy, 1, 1, 1, 1, 0.5));
}

TEST(ArcsPoints, FullCircleWhenEndsMeet)
{
    std::vector<double> X, Y, Z;
    ASSERT_TRUE(AddArcPoints(X, Y, Z, 10, 0, 5, 0, 0, 0, 10.0005, 0, 9, 1, 1.0));
    ASSERT_EQ(X.size(), 11u);
    ASSERT_EQ(Z.size(), 11u);
    for (std::size_t i = 0; i < X.size(); ++i) {
        EXPECT_NEAR(PointDistance(0, 0, X[i], Y[i]), 10, 1e-9);
        EXPECT_EQ(Z[i], 5);
    }
    EXPECT_NEAR(X.back(), 10, 1e-9);
    EXPECT_NEAR(Y.back(), 0, 1e-9);
}

TEST(ArcsPoints, QuarterCircleBothWays)
{
    std::vector<double> X, Y, Z;
    // Clockwise from north to east about the origin.
    ASSERT_TRUE(AddArcPoints(X, Y, Z, 0, 10, 100, 0, 0, 0, 10, 0, 110, 1, 1.0));
    ASSERT_EQ(X.size(), 17u);  // bearings 0, 0.1, ... 1.5, then the end
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        EXPECT_NEAR(PointBearing(0, 0, X[i], Y[i]), 0.1 * i, 1e-9);
        EXPECT_NEAR(Z[i], 100 + 10 * (0.1 * i) / (kPi / 2), 1e-9);
        if (i > 0) {
            EXPECT_GT(Z[i], Z[i - 1]);
        }
    }
    EXPECT_EQ(X.back(), 10);
    EXPECT_EQ(Y.back(), 0);
    EXPECT_EQ(Z.back(), 110);

    // Counter-clockwise the same ends make three quarters of a turn.
    X.clear(), Y.clear(), Z.clear();
    ASSERT_TRUE(AddArcPoints(X, Y, Z, 0, 10, 0, 0, 0, 0, 10, 0, 30, -1, 1.0));
    const std::size_t expected = static_cast<std::size_t>(std::ceil((1.5 * kPi) / 0.1)) + 1;
    EXPECT_EQ(X.size(), expected);
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        EXPECT_NEAR(PointDistance(0, 0, X[i], Y[i]), 10, 1e-9);
        // West of the north-south line once past the start.
        if (i > 0 && i < X.size() - 20) {
            EXPECT_LT(X[i], 1e-9);
        }
    }
    EXPECT_EQ(Z.back(), 30);
}

TEST(ArcsPoints, DegenerateArcs)
{
    std::vector<double> X, Y, Z;
    // Radius below 0.001: nothing.
    EXPECT_TRUE(AddArcPoints(X, Y, Z, 0, 0, 0, 0.0001, 0, 0, 5, 5, 0, 1, 1.0));
    EXPECT_TRUE(X.empty());
    // Start and end on one bearing from the centre: no arc points, and with
    // an empty array not even the end point.
    EXPECT_TRUE(AddArcPoints(X, Y, Z, 0, 10, 0, 0, 0, 0, 0, 20, 0, 1, 1.0));
    EXPECT_TRUE(X.empty());
    // A step that is no positive number is refused.
    EXPECT_FALSE(AddArcPoints(X, Y, Z, 0, 10, 0, 0, 0, 0, 10, 0, 0, 1, 0.0));
    EXPECT_FALSE(AddArcPoints(X, Y, Z, 0, 10, 0, 0, 0, 0, 10, 0, 0, 1, -1.0));
    EXPECT_FALSE(AddArcPoints(X, Y, Z, 0, 10, 0, 0, 0, 0, 10, 0, 0, 1, std::nan("")));
    EXPECT_TRUE(X.empty());
}

TEST(ArcsPoints, TangentArc)
{
    std::vector<double> X, Y;
    // Leaving (0, 0) northwards and ending at (10, 10): a right turn about (10, 0).
    AddTangentArc(X, Y, 0.0, 0, 0, 10, 10, 1.0);
    ASSERT_GT(X.size(), 10u);
    EXPECT_NEAR(X.front(), 0, 1e-9);
    EXPECT_NEAR(Y.front(), 0, 1e-9);
    EXPECT_EQ(X.back(), 10);
    EXPECT_EQ(Y.back(), 10);
    for (std::size_t i = 0; i < X.size(); ++i)
        EXPECT_NEAR(PointDistance(10, 0, X[i], Y[i]), 10, 1e-3);
    EXPECT_GT(X[1], 0);  // clockwise: the first step goes east of north

    // A left turn: leaving north and ending at (-10, 10).
    X.clear(), Y.clear();
    AddTangentArc(X, Y, 0.0, 0, 0, -10, 10, 1.0);
    ASSERT_GT(X.size(), 10u);
    EXPECT_LT(X[1], 0);

    // Tangent pointing at the end, and coincident ends: just the two points.
    X.clear(), Y.clear();
    AddTangentArc(X, Y, kPi / 4, 0, 0, 10, 10, 1.0);
    EXPECT_EQ(X, (std::vector<double>{0, 10}));
    X.clear(), Y.clear();
    AddTangentArc(X, Y, 1.0, 3, 3, 3, 3, 1.0);
    EXPECT_EQ(X, (std::vector<double>{3, 3}));
}

TEST(ArcsSpiral, LengthWorkedValues)
{
    // Tangent north meeting at (0, 0) a clockwise arc of radius 100 whose
    // centre lies on bearing pi/2 + 0.1.
    double dx = 0, dy = 0;
    PolarOffset(kPi / 2 + 0.1, 100, &dx, &dy);
    EXPECT_NEAR(SpiralLength(0.0, 0, 0, 0, 0, dx, dy, 1), 20.0, 1e-9);
    EXPECT_NEAR(SpiralLength(2 * kPi, 0, 0, 0, 0, dx, dy, 1), 20.0, 1e-9);
    EXPECT_NEAR(SpiralLength(0.0, 0, 0, 0, 0, 100, 0, 1), 0.0, 1e-9);
    // Directions either side of north compare across it.
    PolarOffset(kPi / 2 - 0.1, 100, &dx, &dy);
    EXPECT_NEAR(SpiralLength(0.0, 0, 0, 0, 0, dx, dy, 1), 20.0, 1e-9);
    // Counter-clockwise arc: the centre to the west.
    PolarOffset(3 * kPi / 2 - 0.2, 50, &dx, &dy);
    EXPECT_NEAR(SpiralLength(0.0, 0, 0, 0, 0, dx, dy, -1), 20.0, 1e-9);
    EXPECT_EQ(SpiralLength(0.0, 0, 0, 5, 5, 5, 5, 1), 0.0);
}

// The clothoid x(s) = int cos(t^2 / 2RL), y(s) = int sin(t^2 / 2RL) by Simpson's rule.
void Fresnel(double s, double RL, double* along, double* across)
{
    const int n = 2000;
    const double h = s / n;
    double sc = 0, ss = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        sc += w * std::cos(t * t / (2 * RL));
        ss += w * std::sin(t * t / (2 * RL));
    }
    *along = sc * h / 3;
    *across = ss * h / 3;
}

TEST(ArcsSpiral, PointsFollowTheClothoid)
{
    struct Case {
        double R, deflection, bearing;
        int direction;
    } cases[] = {{100, 0.1, 0.0, 1}, {100, 0.1, 0.3, -1}, {250, 0.6, 4.0, 1}, {80, 1.0, 2.0, -1}};
    const double sx = 1000, sy = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.R << " " << c.deflection << " " << c.direction);
        // The spiral ends at T; the arc centre lies R from T across the
        // direction reached there.
        const double tx = 1234, ty = 5678;
        const double heading = c.bearing + (c.direction > 0 ? c.deflection : -c.deflection);
        double dx = 0, dy = 0;
        PolarOffset(heading + (c.direction > 0 ? kPi / 2 : -kPi / 2), c.R, &dx, &dy);
        const double cx = tx + dx, cy = ty + dy;
        const double L = SpiralLength(c.bearing, sx, sy, tx, ty, cx, cy, c.direction);
        ASSERT_NEAR(L, 2 * c.R * c.deflection, 1e-9);
        for (double f : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            const double s = f * L;
            double x = 0, y = 0;
            ASSERT_TRUE(SpiralPoint(s, 0, &x, &y, c.bearing, sx, sy, tx, ty, cx, cy, c.direction));
            double along = 0, across = 0;
            Fresnel(s, c.R * L, &along, &across);
            const double side = c.bearing + (c.direction > 0 ? kPi / 2 : -kPi / 2);
            const double ex = sx + along * std::sin(c.bearing) + across * std::sin(side);
            const double ey = sy + along * std::cos(c.bearing) + across * std::cos(side);
            // The series is cut after the ninth power of the angle.
            EXPECT_NEAR(x, ex, 1e-7 * L + 1e-9) << f;
            EXPECT_NEAR(y, ey, 1e-7 * L + 1e-9) << f;
        }
        // An offset moves the point square to the spiral by its size.
        const double s = 0.7 * L;
        double x0, y0, xa, ya, xb, yb, xo, yo;
        SpiralPoint(s, 0, &x0, &y0, c.bearing, sx, sy, tx, ty, cx, cy, c.direction);
        SpiralPoint(s - 1e-4, 0, &xa, &ya, c.bearing, sx, sy, tx, ty, cx, cy, c.direction);
        SpiralPoint(s + 1e-4, 0, &xb, &yb, c.bearing, sx, sy, tx, ty, cx, cy, c.direction);
        SpiralPoint(s, 2.5, &xo, &yo, c.bearing, sx, sy, tx, ty, cx, cy, c.direction);
        EXPECT_NEAR(PointDistance(x0, y0, xo, yo), 2.5, 1e-9);
        EXPECT_NEAR(DotProduct(x0, y0, xo, yo, x0 + (xb - xa), y0 + (yb - ya)), 0, 1e-6);
        // Positive offsets lie to the right of the direction of travel.
        EXPECT_FALSE(IsLeftOfLine(xa, ya, xb, yb, xo, yo));
    }
}

TEST(ArcsSpiral, DegenerateSpiralStaysOnTheTangent)
{
    double x = 0, y = 0;
    // Centre on the spiral end: no radius, no length.
    EXPECT_FALSE(SpiralPoint(5, 0, &x, &y, kPi / 2, 0, 0, 10, 10, 10, 10, 1));
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    // No deflection: a straight line.
    EXPECT_FALSE(SpiralPoint(5, 1, &x, &y, 0.0, 0, 0, 0, 0, 100, 0, 1));
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 5, 1e-12);
}

// Least squares by modified Gram-Schmidt QR of the design matrix.
std::vector<double> LeastSquares(const std::vector<std::vector<double>>& columns,
                                 const std::vector<double>& y)
{
    const std::size_t n = columns.size();
    std::vector<std::vector<double>> q = columns;
    std::vector<std::vector<double>> r(n, std::vector<double>(n, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            double dot = 0;
            for (std::size_t k = 0; k < y.size(); ++k) dot += q[i][k] * q[j][k];
            r[i][j] = dot;
            for (std::size_t k = 0; k < y.size(); ++k) q[j][k] -= dot * q[i][k];
        }
        double norm = 0;
        for (double v : q[j]) norm += v * v;
        norm = std::sqrt(norm);
        r[j][j] = norm;
        for (double& v : q[j]) v /= norm;
    }
    std::vector<double> qty(n, 0.0), x(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < y.size(); ++k) qty[i] += q[i][k] * y[k];
    for (std::size_t i = n; i-- > 0;) {
        double v = qty[i];
        for (std::size_t j = i + 1; j < n; ++j) v -= r[i][j] * x[j];
        x[i] = v / r[i][i];
    }
    return x;
}

TEST(ArcsFit, FitLineAgainstQr)
{
    double x1, y1, x2, y2;
    ASSERT_TRUE(FitLine({0, 1, 2}, {0, 1, 2}, &x1, &y1, &x2, &y2));
    EXPECT_NEAR(x1, 0, 1e-12);
    EXPECT_NEAR(y1, 0, 1e-12);
    EXPECT_NEAR(x2, 2, 1e-12);
    EXPECT_NEAR(y2, 2, 1e-12);

    x1 = y1 = x2 = y2 = 42;
    EXPECT_FALSE(FitLine({5, 5.0005, 4.9995}, {0, 1, 2}, &x1, &y1, &x2, &y2));
    EXPECT_FALSE(FitLine({5}, {1}, &x1, &y1, &x2, &y2));
    EXPECT_FALSE(FitLine({}, {}, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 42);

    // Scattered points, near the origin and at grid-sized coordinates.
    for (double origin : {0.0, 512345.0}) {
        SCOPED_TRACE(origin);
        std::vector<double> X, Y;
        for (int i = 0; i < 25; ++i) {
            const double x = origin + 3.0 * std::sin(i * 1.7) + i * 0.4;
            X.push_back(x);
            Y.push_back(7.0 - 0.35 * (x - origin) + 0.2 * std::cos(i * 2.3));
        }
        std::vector<double> ones(X.size(), 1.0), centred;
        for (double x : X) centred.push_back(x - origin);
        const auto ab = LeastSquares({centred, ones}, Y);
        ASSERT_TRUE(FitLine(X, Y, &x1, &y1, &x2, &y2));
        const double minX = *std::min_element(X.begin(), X.end());
        const double maxX = *std::max_element(X.begin(), X.end());
        EXPECT_EQ(x1, minX);
        EXPECT_EQ(x2, maxX);
        EXPECT_NEAR(y1, ab[0] * (minX - origin) + ab[1], 1e-8);
        EXPECT_NEAR(y2, ab[0] * (maxX - origin) + ab[1], 1e-8);
    }
}

TEST(ArcsFit, FitQuadraticAgainstQr)
{
    std::vector<double> X, Y;
    for (int i = 0; i < 30; ++i) {
        const double x = -4.0 + i * 0.31;
        X.push_back(x);
        Y.push_back(1.5 - 2.0 * x + 0.75 * x * x + 0.1 * std::sin(i * 1.3));
    }
    std::vector<double> ones(X.size(), 1.0), x2s;
    for (double x : X) x2s.push_back(x * x);
    const auto expected = LeastSquares({ones, X, x2s}, Y);
    double a2 = 0, a1 = 0, a0 = 0;
    ASSERT_EQ(FitQuadratic(X, Y, &a2, &a1, &a0), 1);
    EXPECT_NEAR(a0, expected[0], 1e-9);
    EXPECT_NEAR(a1, expected[1], 1e-9);
    EXPECT_NEAR(a2, expected[2], 1e-9);

    // An exact parabola through three points.
    ASSERT_EQ(FitQuadratic({0, 1, 2}, {1, 2, 5}, &a2, &a1, &a0), 1);
    EXPECT_NEAR(a2, 1, 1e-9);
    EXPECT_NEAR(a1, 0, 1e-9);
    EXPECT_NEAR(a0, 1, 1e-9);

    // Too few distinct X: no fit, outputs untouched.
    a2 = a1 = a0 = 9;
    EXPECT_EQ(FitQuadratic({1, 1, 1, 1}, {1, 2, 3, 4}, &a2, &a1, &a0), 0);
    EXPECT_EQ(FitQuadratic({1, 2}, {1, 2}, &a2, &a1, &a0), 0);
    EXPECT_EQ(FitQuadratic({}, {}, &a2, &a1, &a0), 0);
    EXPECT_EQ(a2, 9);
    EXPECT_EQ(a0, 9);
}

TEST(ArcsFit, SmoothPolyline)
{
    // Points on a straight line stay where they are.
    std::vector<double> X{0, 1, 2, 3, 4, 5}, Y{0, 0.5, 1, 1.5, 2, 2.5}, XO, YO;
    SmoothPolyline(4.0, X, Y, XO, YO);
    ASSERT_EQ(XO.size(), 6u);
    for (std::size_t i = 0; i < X.size(); ++i) {
        EXPECT_NEAR(XO[i], X[i], 1e-9);
        EXPECT_NEAR(YO[i], Y[i], 1e-9);
    }

    // A zigzag is pulled towards its centre line; no-value points drop out.
    std::vector<double> ZX{0, 1, 2, 1e15, 3, 4, 5, 6}, ZY{0, 0.2, 0, 0, 0.2, 0, 0.2, 0};
    XO.clear(), YO.clear();
    SmoothPolyline(3.0, ZX, ZY, XO, YO);
    ASSERT_EQ(XO.size(), 7u);
    EXPECT_LT(YO[1], 0.2);
    EXPECT_GT(YO[2], 0.0);
    for (std::size_t i = 0; i < XO.size(); ++i) {
        EXPECT_TRUE(std::isfinite(XO[i]) && std::isfinite(YO[i]));
        EXPECT_LT(std::fabs(XO[i]), 1e10);
    }

    // A window too short for three points leaves the input as it is; so does
    // a vertical run, which has no fitted line.
    XO.clear(), YO.clear();
    SmoothPolyline(0.5, ZX, ZY, XO, YO);
    EXPECT_EQ(YO[1], 0.2);
    std::vector<double> VX{1, 1, 1, 1}, VY{0, 1, 2, 3};
    XO.clear(), YO.clear();
    SmoothPolyline(10, VX, VY, XO, YO);
    EXPECT_EQ(XO, VX);
    EXPECT_EQ(YO, VY);
}

struct Piece {
    int x1, y1, x2, y2, lineType;
};

std::vector<Piece> Draw(int direction, double sx, double sy, double cx, double cy, double ex,
                        double ey, int lineType)
{
    std::vector<Piece> pieces;
    DrawArc(
        [&](int a, int b, int c, int d, int t) {
            pieces.push_back({a, b, c, d, t});
        },
        direction, sx, sy, cx, cy, ex, ey, 0.0, lineType);
    return pieces;
}

TEST(ArcsDraw, ClockwiseThroughNorth)
{
    const double r = 10;
    const double b0 = 350 * kPi / 180, b1 = 10 * kPi / 180;
    const auto pieces =
        Draw(1, r * std::sin(b0), r * std::cos(b0), 0, 0, r * std::sin(b1), r * std::cos(b1), 3);
    // Bearings 350, 351.8, ... 369.8 and then the end point.
    ASSERT_EQ(pieces.size(), 13u);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const double b = b0 + i * 1.8 * kPi / 180;
        EXPECT_NEAR(pieces[i].x2, 100 * std::sin(b), 1.0);
        EXPECT_NEAR(pieces[i].y2, 100 * std::cos(b), 1.0);
        EXPECT_GT(pieces[i].y2, 95);
        EXPECT_EQ(pieces[i].lineType, 3);
        if (i > 0) {
            EXPECT_EQ(pieces[i].x1, pieces[i - 1].x2);
            EXPECT_EQ(pieces[i].y1, pieces[i - 1].y2);
        }
    }
    EXPECT_EQ(pieces.front().x1, static_cast<int>(100 * std::sin(b0)));
    EXPECT_EQ(pieces.back().x2, static_cast<int>(100 * std::sin(b1)));
    EXPECT_EQ(pieces.back().y2, static_cast<int>(100 * std::cos(b1)));
}

TEST(ArcsDraw, CounterClockwiseAndDegenerate)
{
    const double r = 10;
    const double b0 = 10 * kPi / 180, b1 = 350 * kPi / 180;
    const auto pieces =
        Draw(-1, r * std::sin(b0), r * std::cos(b0), 0, 0, r * std::sin(b1), r * std::cos(b1), 1);
    ASSERT_EQ(pieces.size(), 13u);
    for (const auto& p : pieces) EXPECT_GT(p.y2, 95);

    // The whole way round when start and end coincide; every point on the circle.
    const auto full = Draw(1, 0, 5, 0, 0, 0, 5, 1);
    EXPECT_GE(full.size(), 201u);
    EXPECT_LE(full.size(), 202u);
    for (const auto& p : full) EXPECT_NEAR(std::hypot(p.x2, p.y2), 50, 1.5);

    // A zero radius draws nothing wild.
    const auto dot = Draw(1, 1, 1, 1, 1, 1, 1, 1);
    for (const auto& p : dot) {
        EXPECT_EQ(p.x2, 10);
        EXPECT_EQ(p.y2, 10);
    }
    EXPECT_LT(dot.size(), 500u);
}

}  // namespace

}  // namespace arcs_test
