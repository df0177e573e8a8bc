/*
 * Computes circular arcs, transition spirals, least-squares fits and smoothed polylines from plain
 * coordinates, with no state kept between calls. Angles are bearings that grow clockwise, so a
 * quarter turn added to a bearing points to its right and one subtracted points to its left; most
 * of the constructions rest on this. AddTangentArc finds a centre and passes it to AddArcPoints,
 * SpiralPoint takes its length from SpiralLength, and SmoothPolyline fits a line around each point
 * with FitLine. Point lists are appended to, not cleared.
 */
#include "core/Arcs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/Geometry.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Compares each axis on its own, so the tolerance is a square and not a circle; a difference equal
// to tol is not near.
bool Near(double ax, double ay, double bx, double by, double tol)
{
    return std::fabs(ax - bx) < tol && std::fabs(ay - by) < tol;
}

}  // namespace

int ThreePointArcCentre(double* sx, double* sy, double* mx, double* my, double* ex, double* ey)
{
    // Cross product of start-middle and start-end; its sign gives the side to which the path
    // bends. For (0,0), (1,1), (2,0) it is 1*0 - 2*1 = -2, so the arc is clockwise.
    const double k = (*mx - *sx) * (*ey - *sy) - (*ex - *sx) * (*my - *sy);
    int direction = 0;
    if (k < -1e-6)
        direction = 1;
    else if (k > 1e-6)
        direction = -1;
    else
        return 0;
    const double turn = direction == 1 ? kPi / 2.0 : -kPi / 2.0;
    const double m1x = (*sx + *mx) / 2.0, m1y = (*sy + *my) / 2.0;
    const double m2x = (*mx + *ex) / 2.0, m2y = (*my + *ey) / 2.0;
    // The perpendicular bisectors of the two chords meet in the centre. In the example above they
    // leave (0.5,0.5) at 135 degrees and (1.5,0.5) at 225 degrees and meet at (1,0).
    const double b1 = PointBearing(*sx, *sy, *mx, *my) + turn;
    const double b2 = PointBearing(*mx, *my, *ex, *ey) + turn;
    double cx = 0.0, cy = 0.0;
    // The middle point is overwritten after this check, so a result of 0 leaves the caller's
    // points as they were.
    if (TriangulateBearings(m1x, m1y, b1, m2x, m2y, b2, &cx, &cy) != 0) return 0;
    *mx = cx;
    *my = cy;
    return direction;
}

bool ArcCentreFromBulge(double* cx, double* cy, double x1, double y1, double x2, double y2,
                        double bulge)
{
    if (!std::isfinite(bulge) || bulge == 0.0) return false;
    const double qx = (x1 + x2) / 2.0, qy = (y1 + y2) / 2.0;
    const double h = PointDistance(x1, y1, qx, qy);
    if (h <= 0.0) return false;
    // The bulge is the tangent of a quarter of the included angle, and half the chord is r times
    // the sine of half that angle. For a bulge of 0.5 and a chord of 8, theta / 2 is 53.13 degrees
    // with sine 0.8, so r = 4 / 0.8 = 5.
    const double theta = 4.0 * std::atan(bulge);
    const double s = std::sin(theta / 2.0);
    if (s == 0.0) return false;
    const double r = std::fabs(h / s);
    const double chord = PointBearing(x1, y1, x2, y2);
    // The centre is equally far from both ends, so it lies on the line through the chord's middle
    // at right angles to it. Cutting that line with the circle of radius r about point 1 gives two
    // candidates on opposite sides, and the sign of the bulge chooses between them.
    const double search = bulge >= 0.0 ? chord - kPi / 2.0 : chord + kPi / 2.0;
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    if (LineCircleIntersection(qx, qy, search, x1, y1, r, &ax, &ay, &bx, &by) != 0) return false;
    const double cross = UnitCross(x1, y1, x2, y2, ax, ay);
    const bool takeFirst = bulge >= 0.0 ? cross > 0.0 : cross < 0.0;
    *cx = takeFirst ? ax : bx;
    *cy = takeFirst ? ay : by;
    return true;
}

double ArcBulge(int direction, double sx, double sy, double cx, double cy, double ex, double ey)
{
    const double r = PointDistance(sx, sy, cx, cy);
    const double h = PointDistance(sx, sy, ex, ey) / 2.0;
    if (!(h >= 1e-6)) return 0.0;
    // Height of the arc over its chord divided by half the chord. For r = 5 and a chord of 8 this
    // is (5 - 3) / 4 = 0.5. The max keeps the root real when rounding makes h slightly larger than
    // r. The size does not exceed 1, a half circle.
    const double bulge = (r - std::sqrt(std::max(0.0, r * r - h * h))) / h;
    return direction == 1 ? -bulge : bulge;
}

bool AddArcPoints(std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z, double sx,
                  double sy, double sz, double cx, double cy, double /*cz*/, double ex, double ey,
                  double ez, int direction, double step)
{
    // Tested before anything is appended: with a zero or negative step the loops below would not
    // reach their end.
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    auto append = [&](double x, double y, double z) {
        X.push_back(x);
        Y.push_back(y);
        Z.push_back(z);
    };
    const double r = PointDistance(cx, cy, sx, sy);
    // A closed arc is drawn as ten chords of 36 degrees, the eleventh point repeating the first.
    // Step, direction and ez play no part here, and the height stays at sz.
    if (Near(sx, sy, ex, ey, 0.001)) {
        const double b0 = PointBearing(cx, cy, sx, sy);
        for (int i = 0; i <= 10; ++i) {
            double dx = 0.0, dy = 0.0;
            PolarOffset(b0 + i * kPi / 5.0, r, &dx, &dy);
            append(cx + dx, cy + dy, sz);
        }
        return true;
    }
    // Also keeps the division below away from a zero radius; nothing is appended, yet the result
    // is true.
    if (r < 0.001) return true;
    const double angleStep = step / r;
    double p = PointBearing(cx, cy, sx, sy);
    double q = PointBearing(cx, cy, ex, ey);
    // Counter-clockwise means falling bearings, so the start must lie above the end. From 10 to
    // 350 degrees the start becomes 370 and the sweep 20. Equal bearings give a total of 0, but
    // then the loop does not run and nothing is divided by it.
    if (direction < 0) {
        if (q > p) p += kTwoPi;
        const double total = p - q;
        const double p0 = p;
        while (p > q) {
            double dx = 0.0, dy = 0.0;
            PolarOffset(p, r, &dx, &dy);
            append(cx + dx, cy + dy, sz + (ez - sz) * (p0 - p) / total);
            p -= angleStep;
        }
    } else {
        // Mirror case with rising bearings: from 350 to 10 degrees the end becomes 370.
        if (q < p) q += kTwoPi;
        const double total = q - p;
        const double p0 = p;
        while (q > p) {
            double dx = 0.0, dy = 0.0;
            PolarOffset(p, r, &dx, &dy);
            append(cx + dx, cy + dy, sz + (ez - sz) * (p - p0) / total);
            p += angleStep;
        }
    }
    // The loop stops short of the end bearing, so the exact end point is added here, unless the
    // last point already lies within 0.001 of it.
    if (!X.empty() && !Near(X.back(), Y.back(), ex, ey, 0.001)) append(ex, ey, ez);
    return true;
}

void AddTangentArc(std::vector<double>& X, std::vector<double>& Y, double bearing, double sx,
                   double sy, double ex, double ey, double step)
{
    auto twoPoints = [&] {
        X.push_back(sx);
        Y.push_back(sy);
        X.push_back(ex);
        Y.push_back(ey);
    };
    if (Near(sx, sy, ex, ey, 0.001)) {
        twoPoints();
        return;
    }
    // Reach of the two construction lines to either side; they are finite segments, so the centre
    // is sought no farther than this from the start.
    constexpr double half = 1000.0;
    const double mx = (sx + ex) / 2.0, my = (sy + ey) / 2.0;
    double dx = 0.0, dy = 0.0;
    // The centre lies on the perpendicular bisector of the chord and on the perpendicular to the
    // tangent at the start. From (0,0) heading north to (10,10) these are x + y = 10 and y = 0,
    // which gives the centre (10,0).
    PolarOffset(PointBearing(sx, sy, ex, ey) - kPi / 2.0, half, &dx, &dy);
    const double ax1 = mx + dx, ay1 = my + dy, ax2 = mx - dx, ay2 = my - dy;
    PolarOffset(bearing - kPi / 2.0, half, &dx, &dy);
    const double bx1 = sx + dx, by1 = sy + dy, bx2 = sx - dx, by2 = sy - dy;
    double cx = 0.0, cy = 0.0;
    // A bearing along the chord makes both lines parallel; the arc is then a straight piece.
    if (!SegmentIntersection(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, &cx, &cy)) {
        twoPoints();
        return;
    }
    double tx = 0.0, ty = 0.0;
    PolarOffset(bearing, 10.0, &tx, &ty);
    // A centre to the left of the tangent means a left turn, hence counter-clockwise.
    const int direction = IsLeftOfLine(sx, sy, sx + tx, sy + ty, cx, cy) ? -1 : 1;
    // Heights are needed by AddArcPoints but dropped afterwards; the list starts at the length of
    // X to stay parallel to it.
    std::vector<double> Z(X.size(), 0.0);
    if (!AddArcPoints(X, Y, Z, sx, sy, 0.0, cx, cy, 0.0, ex, ey, 0.0, direction, step)) twoPoints();
}

double SpiralLength(double tangentBearing, double /*startX*/, double /*startY*/, double endX,
                    double endY, double centreX, double centreY, int direction)
{
    double a = tangentBearing;
    if (a > kTwoPi - 1e-6) a -= kTwoPi;
    const double R = PointDistance(centreX, centreY, endX, endY);
    if (R <= 0.0) return 0.0;
    double g = PointBearing(centreX, centreY, endX, endY);
    // The tangent at the spiral end is at right angles to the radius, on the side given by the
    // direction.
    g += direction > 0 ? kPi / 2.0 : -kPi / 2.0;
    // Deflection between the two tangents, folded to at most half a turn. With bearings 0 and 370
    // degrees it is 10 degrees, or 0.1745, and for R = 100 the length is 2 * 100 * 0.1745 = 34.9.
    double l = std::fmod(std::fabs(g - a), kTwoPi);
    if (!std::isfinite(l)) return 0.0;
    if (l > kPi) l = kTwoPi - l;
    return 2.0 * R * l;
}

bool SpiralPoint(double distance, double offset, double* x, double* y, double tangentBearing,
                 double startX, double startY, double endX, double endY, double centreX,
                 double centreY, int direction)
{
    const double c = tangentBearing;
    const double L = SpiralLength(c, startX, startY, endX, endY, centreX, centreY, direction);
    const double R = PointDistance(centreX, centreY, endX, endY);
    const bool usable = L > 1e-9 && R > 1e-9;
    const double s = distance;
    // The deflection grows with the square of the distance: for L = 100, R = 200 and s = 50 it is
    // 0.25 * 0.25 = 0.0625. Without a usable spiral it is 0, which makes along equal to s and
    // across 0, a point on the tangent.
    const double t = usable ? (L / (2.0 * R)) * (s / L) * (s / L) : 0.0;
    const double t2 = t * t;
    // Series of the clothoid in t, along the tangent here and across it below. For the example
    // above they give about 49.98 and 1.04.
    const double along = s * (1.0 - t2 / 10.0 + t2 * t2 / 216.0 - t2 * t2 * t2 / 9360.0 +
                              t2 * t2 * t2 * t2 / 685440.0);
    const double across = s * (t / 3.0 - t * t2 / 42.0 + t * t2 * t2 / 1320.0 -
                               t * t2 * t2 * t2 / 75600.0 + t * t2 * t2 * t2 * t2 / 6894720.0);
    const double side = direction > 0 ? c + kPi / 2.0 : c - kPi / 2.0;
    double dx1 = 0.0, dy1 = 0.0, dx2 = 0.0, dy2 = 0.0;
    PolarOffset(c, along, &dx1, &dy1);
    PolarOffset(side, across, &dx2, &dy2);
    double px = startX + dx1 + dx2;
    double py = startY + dy1 + dy2;
    if (offset != 0.0) {
        // The offset is taken at right angles to the curve at this point, not to the starting
        // tangent, so the heading is first turned by the deflection.
        const double heading = direction > 0 ? c + t : c - t;
        const double sideways = offset > 0.0 ? heading + kPi / 2.0 : heading - kPi / 2.0;
        double ox = 0.0, oy = 0.0;
        PolarOffset(sideways, std::fabs(offset), &ox, &oy);
        px += ox;
        py += oy;
    }
    *x = px;
    *y = py;
    return usable;
}

bool FitLine(const std::vector<double>& X, const std::vector<double>& Y, double* x1, double* y1,
             double* x2, double* y2)
{
    const std::size_t n = std::min(X.size(), Y.size());
    if (n < 2) return false;
    bool spread = false;
    // The negated test also lets a NaN through as spread; the check on sxx further down then
    // refuses it.
    for (std::size_t i = 1; i < n; ++i)
        if (!(std::fabs(X[i] - X[0]) <= 0.001)) spread = true;
    if (!spread) return false;
    // Sums about the means: the same line as the plain sums, without their
    // cancellation at large coordinates.
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += X[i];
        my += Y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, sxy = 0.0;
    double minX = X[0], maxX = X[0];
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = X[i] - mx;
        sxx += dx * dx;
        sxy += dx * (Y[i] - my);
        minX = std::min(minX, X[i]);
        maxX = std::max(maxX, X[i]);
    }
    if (!(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy)) return false;
    // For (0,0), (1,2), (2,2) the means are 1 and 4/3, sxx = 2 and sxy = 2, so the slope is 1 and
    // the segment runs from (0, 1/3) to (2, 7/3).
    const double a = sxy / sxx;
    const double b = my - a * mx;
    *x1 = minX;
    *y1 = a * minX + b;
    *x2 = maxX;
    *y2 = a * maxX + b;
    return true;
}

int FitQuadratic(const std::vector<double>& X, const std::vector<double>& Y, double* a2, double* a1,
                 double* a0)
{
    const std::size_t n = std::min(X.size(), Y.size());
    double s0 = static_cast<double>(n), s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = X[i], y = Y[i], xx = x * x;
        s1 += x;
        s2 += xx;
        s3 += xx * x;
        s4 += xx * xx;
        t0 += y;
        t1 += x * y;
        t2 += xx * y;
    }
    // | s0 s1 s2 | |a0|   |t0|
    // | s1 s2 s3 | |a1| = |t1|
    // | s2 s3 s4 | |a2|   |t2|
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    // Solved by Cramer's rule: each coefficient is the determinant with its column replaced by the
    // right side, over det. X values 0, 1, 2 give det = 4, and with Y values 0, 1, 4 d2 is also 4,
    // so a2 = 1. Fewer than three different X values make the matrix singular.
    const double det = det3(s0, s1, s2, s1, s2, s3, s2, s3, s4);
    if (!(std::fabs(det) >= 1e-5) || !std::isfinite(det)) return 0;
    const double d0 = det3(t0, s1, s2, t1, s2, s3, t2, s3, s4);
    const double d1 = det3(s0, t0, s2, s1, t1, s3, s2, t2, s4);
    const double d2 = det3(s0, s1, t0, s1, s2, t1, s2, s3, t2);
    *a0 = d0 / det;
    *a1 = d1 / det;
    *a2 = d2 / det;
    return 1;
}

void SmoothPolyline(double window, const std::vector<double>& Xin, const std::vector<double>& Yin,
                    std::vector<double>& Xout, std::vector<double>& Yout)
{
    std::vector<double> px, py;
    const std::size_t n = std::min(Xin.size(), Yin.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Skipped points yield no output, so the output can be shorter than the input and its
        // indices need not agree with it.
        if (std::fabs(Xin[i]) > 1e10 || std::fabs(Yin[i]) > 1e10) continue;
        px.push_back(Xin[i]);
        py.push_back(Yin[i]);
    }
    const double halfWindow = window / 2.0;
    const std::size_t m = px.size();
    std::vector<double> wx, wy;
    for (std::size_t j = 0; j < m; ++j) {
        wx.clear();
        wy.clear();
        double length = 0.0;
        // Counts down with an unsigned index: the test comes before the decrement, so j = 0 skips
        // the loop. Distances add up along the polyline, and with a window of 10 and points 2
        // apart, two on each side are taken.
        for (std::size_t k = j; k-- > 0;) {
            length += PointDistance(px[k], py[k], px[k + 1], py[k + 1]);
            if (!(length < halfWindow)) break;
            wx.push_back(px[k]);
            wy.push_back(py[k]);
        }
        wx.push_back(px[j]);
        wy.push_back(py[j]);
        length = 0.0;
        for (std::size_t k = j + 1; k < m; ++k) {
            length += PointDistance(px[k - 1], py[k - 1], px[k], py[k]);
            if (!(length < halfWindow)) break;
            wx.push_back(px[k]);
            wy.push_back(py[k]);
        }
        double ox = px[j], oy = py[j];
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Two points would give a line through the point itself and move nothing. A run that
        // FitLine refuses as vertical leaves the point in place too.
        if (wx.size() > 2 && FitLine(wx, wy, &x1, &y1, &x2, &y2)) {
            const double b = PointBearing(x1, y1, x2, y2);
            double dx = 0.0, dy = 0.0;
            // Lengthens the fitted segment by 5 at both ends, so that the foot of a point near its
            // end still falls on it.
            PolarOffset(b, 5.0, &dx, &dy);
            double fx = 0.0, fy = 0.0;
            PointToSegment(x1 - dx, y1 - dy, x2 + dx, y2 + dy, px[j], py[j], &fx, &fy);
            if (std::fabs(fx) <= 1e10 && std::fabs(fy) <= 1e10) {
                ox = fx;
                oy = fy;
            }
        }
        Xout.push_back(ox);
        Yout.push_back(oy);
    }
}

namespace {

int DeviceUnits(double v)
{
    // Converting a double outside the int range is undefined, so the value is clamped first. The
    // negated comparison sends NaN to INT_MIN as well; other values are cut toward zero.
    if (!(v > INT_MIN)) return INT_MIN;
    if (!(v < INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

void DrawArc(const ArcSegmentSink& sink, int direction, double startX, double startY,
             double centreX, double centreY, double endX, double endY, double /*unused*/,
             int lineType)
{
    if (!sink) return;
    const double sx = startX * 10.0, sy = startY * 10.0;
    const double cx = centreX * 10.0, cy = centreY * 10.0;
    const double ex = endX * 10.0, ey = endY * 10.0;
    const double r = PointDistance(cx, cy, sx, sy);
    double sb = PointBearing(cx, cy, sx, sy);
    double eb = PointBearing(cx, cy, ex, ey);
    const double step = kPi / 100.0;
    int lastX = DeviceUnits(sx), lastY = DeviceUnits(sy);
    // Each piece starts at the rounded end of the one before, so the pieces join without gaps.
    auto lineTo = [&](double x, double y) {
        const int nx = DeviceUnits(x), ny = DeviceUnits(y);
        sink(lastX, lastY, nx, ny, lineType);
        lastX = nx;
        lastY = ny;
    };
    auto pointAt = [&](double b) {
        double dx = 0.0, dy = 0.0;
        PolarOffset(b, r, &dx, &dy);
        lineTo(cx + dx, cy + dy);
    };
    if (direction > 0) {
        // Equal bearings also get a full turn, so an arc that ends where it starts is drawn as a
        // whole circle.
        if (!(sb < eb)) eb += kTwoPi;
        for (int k = 0;; ++k) {
            // Computed from k instead of added up, so rounding errors do not accumulate. From 350
            // to 370 degrees in steps of 1.8 this gives k = 0 to 11, and the closing piece covers
            // the rest.
            const double b = sb + k * step;
            if (!(b <= eb)) break;
            pointAt(b);
        }
    } else {
        if (!(eb < sb)) sb += kTwoPi;
        for (int k = 0;; ++k) {
            const double b = sb - k * step;
            if (!(b >= eb)) break;
            pointAt(b);
        }
    }
    lineTo(ex, ey);
}
