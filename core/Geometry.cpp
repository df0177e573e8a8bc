#include "core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <tuple>

using core::kNoBearing;
using core::kNoDistance;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Brings an angle into 0..2pi (2pi itself stays).
double ReduceAngle(double a)
{
    if (!std::isfinite(a)) return a;
    if (a < 0.0 || a > kTwoPi) {
        if (std::fabs(a) > 1e3) a = std::fmod(a, kTwoPi);
        while (a < 0.0) a += kTwoPi;
        while (a > kTwoPi) a -= kTwoPi;
    }
    return a;
}

}  // namespace

double PointDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) return 0.0;
    return std::sqrt(dx * dx + dy * dy);
}

double PointBearing(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) return kNoBearing;
    if (std::fabs(dy) < 1e-6) return dx < 0.0 ? 1.5 * kPi : 0.5 * kPi;
    double b = std::atan(dx / dy);
    if (dy < 0.0) b += kPi;
    if (dy > 0.0 && dx < 0.0) b += kTwoPi;
    if (b > kTwoPi) b -= kTwoPi;
    if (b < 0.0) b += kTwoPi;
    return b;
}

void PolarOffset(double bearing, double distance, double* dx, double* dy)
{
    *dx = distance * std::sin(bearing);
    *dy = distance * std::cos(bearing);
}

double BearingToAngle(double angle)
{
    double a = 2.5 * kPi - angle;
    while (a > kTwoPi) a -= kTwoPi;
    while (a < 0.0) a += kTwoPi;
    return a;
}

double ClockwiseAngle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double b1 = PointBearing(x2, y2, x1, y1);
    const double b3 = PointBearing(x2, y2, x3, y3);
    double a = b3 - b1;
    if (b1 > b3) a += kTwoPi;
    return a;
}

double CounterClockwiseAngle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return kTwoPi - ClockwiseAngle(x1, y1, x2, y2, x3, y3);
}

double BisectorBearing(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double b3 = PointBearing(x2, y2, x3, y3);
    return b3 + CounterClockwiseAngle(x1, y1, x2, y2, x3, y3) / 2.0;
}

double BisectorBearingOpposite(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double b3 = PointBearing(x2, y2, x3, y3);
    return b3 - ClockwiseAngle(x1, y1, x2, y2, x3, y3) / 2.0;
}

bool IsLeftOfLine(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1) > 0.0;
}

bool IsNotLeftOfLine(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return !IsLeftOfLine(x1, y1, x2, y2, x3, y3);
}

double UnitCross(double x0, double y0, double x1, double y1, double x2, double y2)
{
    const double d1 = PointDistance(x0, y0, x1, y1);
    const double d2 = PointDistance(x0, y0, x2, y2);
    if (d1 < 1e-6 || d2 < 1e-6) return 0.0;
    const double ux1 = (x1 - x0) / d1, uy1 = (y1 - y0) / d1;
    const double ux2 = (x2 - x0) / d2, uy2 = (y2 - y0) / d2;
    return ux1 * uy2 - uy1 * ux2;
}

double DotProduct(double x0, double y0, double x1, double y1, double x2, double y2)
{
    return (x1 - x0) * (x2 - x0) + (y1 - y0) * (y2 - y0);
}

bool AreCollinear(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (std::fabs(x1 - x2) < 1e-6 && std::fabs(x2 - x3) < 1e-6 && std::fabs(x1 - x3) < 1e-6)
        return true;
    // A vertical first or second segment has an infinite slope, which never
    // compares within 1e-6 of another.
    const double dx1 = x2 - x1;
    const double dx2 = x3 - x2;
    if (dx1 == 0.0 || dx2 == 0.0) return false;
    return std::fabs((y2 - y1) / dx1 - (y3 - y2) / dx2) < 1e-6;
}

bool SegmentIntersection(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double* x, double* y)
{
    constexpr double tol = 0.002;
    auto near = [](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) < tol && std::fabs(ay - by) < tol;
    };
    if (near(x1, y1, x3, y3) || near(x1, y1, x4, y4)) {
        *x = x1;
        *y = y1;
        return true;
    }
    if (near(x2, y2, x3, y3) || near(x2, y2, x4, y4)) {
        *x = x2;
        *y = y2;
        return true;
    }
    if (x1 == x2) x2 += 1e-7;
    if (x3 == x4) x4 += 1e-7;
    const double mA = (y2 - y1) / (x2 - x1);
    const double mB = (y4 - y3) / (x4 - x3);
    const double cA = y1 - x1 * mA;
    const double cB = y3 - x3 * mB;
    const double aMinX = std::min(x1, x2), aMaxX = std::max(x1, x2);
    const double bMinX = std::min(x3, x4) - tol, bMaxX = std::max(x3, x4) + tol;

    if (std::fabs(mA - mB) < 1e-6) {
        if (std::fabs(cA - cB) > 1e-6) {
            *x = 0.0;
            *y = 0.0;
            return false;
        }
        const bool firstIsSmaller = x1 <= x2;
        const double sx = firstIsSmaller ? x1 : x2, sy = firstIsSmaller ? y1 : y2;
        const double lx = firstIsSmaller ? x2 : x1, ly = firstIsSmaller ? y2 : y1;
        if (sx > bMinX && sx < bMaxX) {
            *x = sx;
            *y = sy;
            return true;
        }
        if (lx > bMinX && lx < bMaxX) {
            *x = lx;
            *y = ly;
            return true;
        }
        *x = 0.0;
        *y = 0.0;
        return false;
    }

    const double ix = (cB - cA) / (mA - mB);
    const double iy = (mA * cB - cA * mB) / (mA - mB);
    *x = ix;
    *y = iy;
    if (ix < aMinX - tol || ix > aMaxX + tol) return false;
    if (iy < std::min(y1, y2) - tol || iy > std::max(y1, y2) + tol) return false;
    if (ix < bMinX || ix > bMaxX) return false;
    if (iy < std::min(y3, y4) - tol || iy > std::max(y3, y4) + tol) return false;
    return true;
}

int CollinearOverlap(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                     double bx2, double by2, std::vector<double>& X, std::vector<double>& Y)
{
    constexpr double tol = 0.001;
    if (std::fabs(ax2 - ax1) < tol && std::fabs(ay2 - ay1) < tol) return 0;
    if (std::fabs(bx2 - bx1) < tol && std::fabs(by2 - by1) < tol) return 0;
    if (ax1 > ax2) {
        std::swap(ax1, ax2);
        std::swap(ay1, ay2);
    }
    if (bx1 > bx2) {
        std::swap(bx1, bx2);
        std::swap(by1, by2);
    }
    if (ax2 < bx1 || ax1 > bx2) return 0;

    const bool aVertical = ax2 - ax1 < tol;
    const bool bVertical = bx2 - bx1 < tol;
    if (aVertical && bVertical) {
        if (std::fabs(ax1 - bx1) >= tol) return 0;
        const double aTop = std::max(ay1, ay2), aBottom = std::min(ay1, ay2);
        const double bTop = std::max(by1, by2), bBottom = std::min(by1, by2);
        if (aTop < bBottom + tol || aBottom > bTop - tol) return 0;
        X.push_back(ax1);
        Y.push_back(std::max(aBottom, bBottom));
        X.push_back(ax1);
        Y.push_back(std::min(aTop, bTop));
        return 2;
    }

    const double bearingA = PointBearing(ax1, ay1, ax2, ay2);
    const double bearingB = PointBearing(bx1, by1, bx2, by2);
    if (std::fabs(bearingA - bearingB) >= 1e-7) {
        double x = 0.0, y = 0.0;
        if (SegmentIntersection(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, &x, &y)) {
            X.push_back(x);
            Y.push_back(y);
            return 1;
        }
        return 0;
    }

    // Parallel and neither vertical: B's line at A's first X.
    const double slopeB = (by2 - by1) / (bx2 - bx1);
    const double yOnB = by1 + slopeB * (ax1 - bx1);
    if (std::fabs(yOnB - ay1) > tol) return 0;
    if (ax1 >= bx1) {
        X.push_back(ax1);
        Y.push_back(ay1);
    } else {
        X.push_back(bx1);
        Y.push_back(by1);
    }
    if (ax2 <= bx2) {
        X.push_back(ax2);
        Y.push_back(ay2);
    } else {
        X.push_back(bx2);
        Y.push_back(by2);
    }
    return 2;
}

int PolylineIntersection(const std::vector<double>& X1, const std::vector<double>& Y1,
                         const std::vector<double>& X2, const std::vector<double>& Y2, double* x,
                         double* y)
{
    const std::size_t n1 = std::min(X1.size(), Y1.size());
    const std::size_t n2 = std::min(X2.size(), Y2.size());
    for (std::size_t i = 0; i + 1 < n1; ++i) {
        for (std::size_t j = 0; j + 1 < n2; ++j) {
            if (SegmentIntersection(X1[i], Y1[i], X1[i + 1], Y1[i + 1], X2[j], Y2[j], X2[j + 1],
                                    Y2[j + 1], x, y))
                return 1;
        }
    }
    return 0;
}

bool IntersectBearings(double x1, double y1, double bearing1, double x2, double y2, double bearing2,
                       double* x, double* y)
{
    const double s1 = std::sin(bearing1), c1 = std::cos(bearing1);
    const double s2 = std::sin(bearing2), c2 = std::cos(bearing2);
    const double det = s1 * c2 - s2 * c1;
    if (!(std::fabs(det) >= 1e-6)) {
        *x = 0.0;
        *y = 0.0;
        return false;
    }
    const double t = ((x2 - x1) * c2 - (y2 - y1) * s2) / det;
    *x = x1 + t * s1;
    *y = y1 + t * c1;
    return true;
}

int TriangulateBearings(double x1, double y1, double bearing1, double x2, double y2,
                        double bearing2, double* x, double* y)
{
    const double b1 = ReduceAngle(bearing1);
    const double b2 = ReduceAngle(bearing2);
    const double beta = PointBearing(x1, y1, x2, y2);
    const double d = PointDistance(x1, y1, x2, y2);
    auto reverse = [](double a) { return a <= kPi ? a + kPi : a - kPi; };
    auto fold = [](double a) { return a > kPi ? kTwoPi - a : a; };
    const double A = fold(std::fabs(b1 - beta));
    const double B = fold(std::fabs(reverse(beta) - b2));
    const double C = fold(std::fabs(reverse(b1) - reverse(b2)));
    if (!(std::fabs(C) > 1e-11) || !(std::fabs(C - kPi) > 1e-11)) return 1;
    if (!(std::fabs(A + B + C - kPi) <= 1e-6)) return 1;
    double dx = 0.0, dy = 0.0;
    PolarOffset(b1, d * std::sin(B) / std::sin(C), &dx, &dy);
    *x = x1 + dx;
    *y = y1 + dy;
    return 0;
}

int LineCircleIntersection(double x0, double y0, double bearing, double cx, double cy,
                           double radius, double* x1, double* y1, double* x2, double* y2)
{
    const double m = PointDistance(x0, y0, cx, cy);
    double dx = 0.0, dy = 0.0;
    PolarOffset(bearing, radius, &dx, &dy);
    if (m == 0.0) {
        // The line starts at the centre: one point ahead, one behind.
        if (!(radius >= 0.0)) return 1;
        *x1 = x0 + dx;
        *y1 = y0 + dy;
        *x2 = x0 - dx;
        *y2 = y0 - dy;
        return 0;
    }
    const double l = PointBearing(x0, y0, cx, cy);
    double o = std::fabs(bearing - l);
    if (!std::isfinite(o)) return 1;
    // Bearings off by whole turns point the same way.
    if (o >= kTwoPi) o = std::fmod(o, kTwoPi);
    constexpr double tol = 5e-6;
    if (o < tol || kTwoPi - o < tol) {
        // The centre lies on the line ahead.
        if (m < radius) {
            *x1 = cx + dx;
            *y1 = cy + dy;
        } else {
            *x1 = cx - dx;
            *y1 = cy - dy;
        }
        *x2 = cx + dx;
        *y2 = cy + dy;
        return 0;
    }
    if (std::fabs(kPi - o) < tol) {
        // The centre lies on the line behind.
        if (radius < m) return 1;
        *x1 = cx + dx;
        *y1 = cy + dy;
        *x2 = cx + dx;
        *y2 = cy + dy;
        return 0;
    }
    if (o > kPi) o = kTwoPi - o;
    const double so = std::sin(o);
    if (!(m * so <= radius)) return 1;
    const double u = std::asin(std::clamp((m / radius) * so, -1.0, 1.0));
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    PolarOffset(bearing, radius * std::sin(kPi - (o + u)) / so, &ax, &ay);
    PolarOffset(bearing, radius * std::sin(u - o) / so, &bx, &by);
    *x1 = x0 + ax;
    *y1 = y0 + ay;
    *x2 = x0 + bx;
    *y2 = y0 + by;
    return 0;
}

double PointToSegment(double x1, double y1, double x2, double y2, double px, double py, double* fx,
                      double* fy)
{
    constexpr double tol = 0.001;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < tol && std::fabs(dy) < tol) {
        *fx = x1;
        *fy = y1;
        return PointDistance(x1, y1, px, py);
    }
    const double t = ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy);
    const double footX = x1 + t * dx;
    const double footY = y1 + t * dy;
    if (!(footX >= std::min(x1, x2) - tol && footX <= std::max(x1, x2) + tol &&
          footY >= std::min(y1, y2) - tol && footY <= std::max(y1, y2) + tol)) {
        *fx = kNoDistance;
        *fy = kNoDistance;
        return kNoDistance;
    }
    *fx = footX;
    *fy = footY;
    return PointDistance(footX, footY, px, py);
}

int PointInPolygonArrays(const std::vector<double>& X, const std::vector<double>& Y, double x,
                         double y)
{
    const std::size_t n = std::min(X.size(), Y.size());
    return PointInPolygon(X.data(), Y.data(), static_cast<int>(n), x, y);
}

int OffsetPolygon(double distance, double* X, double* Y, int count)
{
    if (X == nullptr || Y == nullptr || count < 3) return 0;
    std::vector<double> nx(count), ny(count);
    for (int i = 0; i < count; ++i) {
        const int prev = i == 0 ? count - 2 : i - 1;
        const int next = i == count - 1 ? 1 : i + 1;
        const double b = PointBearing(X[i], Y[i], X[prev], Y[prev]);
        double f = PointBearing(X[i], Y[i], X[next], Y[next]);
        if (b > f) f += kTwoPi;
        const double bisector = (f - b) / 2.0 + b;
        double dx = 0.0, dy = 0.0;
        PolarOffset(bisector, distance, &dx, &dy);
        nx[i] = X[i] + dx;
        ny[i] = Y[i] + dy;
    }
    std::copy(nx.begin(), nx.end(), X);
    std::copy(ny.begin(), ny.end(), Y);
    return 1;
}

void SwapDoubles(double* a, double* b)
{
    std::swap(*a, *b);
}

double MinOf3(double a, double b, double c)
{
    double m = a;
    if (b < m) m = b;
    if (c < m) m = c;
    return m;
}

double MaxOf3(double a, double b, double c)
{
    double m = a;
    if (b > m) m = b;
    if (c > m) m = c;
    return m;
}

bool core::ClipSegmentToRect(double x0, double y0, double x1, double y1, double ax, double ay,
                             double bx, double by, double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return true;
}

bool ClipLineToDC(int width, int height, int* x1, int* y1, int* x2, int* y2)
{
    if (width <= 0 && height <= 0) return false;
    const std::int64_t xmax = std::max(width, 0), ymax = std::max(height, 0);
    enum : int { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };
    auto code = [&](std::int64_t x, std::int64_t y) {
        int c = 0;
        if (x < 0)
            c |= kLeft;
        else if (x > xmax)
            c |= kRight;
        if (y < 0)
            c |= kBottom;
        else if (y > ymax)
            c |= kTop;
        return c;
    };
    std::int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
    int ca = code(ax, ay), cb = code(bx, by);
    for (int guard = 0; guard < 8; ++guard) {
        if ((ca | cb) == 0) {
            *x1 = static_cast<int>(ax);
            *y1 = static_cast<int>(ay);
            *x2 = static_cast<int>(bx);
            *y2 = static_cast<int>(by);
            return true;
        }
        if (ca & cb) return false;
        const int c = ca ? ca : cb;
        std::int64_t x = 0, y = 0;
        if (c & kTop) {
            x = ax + (bx - ax) * (ymax - ay) / (by - ay);
            y = ymax;
        } else if (c & kBottom) {
            x = ax + (bx - ax) * (0 - ay) / (by - ay);
            y = 0;
        } else if (c & kRight) {
            y = ay + (by - ay) * (xmax - ax) / (bx - ax);
            x = xmax;
        } else {
            y = ay + (by - ay) * (0 - ax) / (bx - ax);
            x = 0;
        }
        if (c == ca) {
            ax = x;
            ay = y;
            ca = code(ax, ay);
        } else {
            bx = x;
            by = y;
            cb = code(bx, by);
        }
    }
    return false;
}

// Sorting.

namespace {

// A strict weak order on doubles that keeps NaN keys last.
bool LessKey(double a, double b)
{
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

bool SortIntPairs(std::vector<int>& a, std::vector<int>& b)
{
    if (a.size() != b.size()) return false;
    std::vector<std::pair<int, int>> pairs(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) pairs[i] = {a[i], b[i]};
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    for (std::size_t i = 0; i < pairs.size(); ++i) std::tie(a[i], b[i]) = pairs[i];
    return true;
}

bool SortDoublesWithInts(std::vector<double>& keys, std::vector<int>& values)
{
    if (keys.size() != values.size()) return false;
    // Sorting by the exact value also orders the keys under the 1e-6 tolerance;
    // keys within it may come out in either order, which is allowed.
    std::vector<std::pair<double, int>> pairs(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) pairs[i] = {keys[i], values[i]};
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& p, const auto& q) { return LessKey(p.first, q.first); });
    for (std::size_t i = 0; i < pairs.size(); ++i) std::tie(keys[i], values[i]) = pairs[i];
    return true;
}

bool SortTextsWithInts(std::vector<std::string>& texts, std::vector<int>& values)
{
    if (texts.size() != values.size()) return false;
    std::vector<std::pair<std::string, int>> pairs(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string lower = texts[i];
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        pairs[i] = {std::move(lower), values[i]};
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& p, const auto& q) {
        return std::lexicographical_compare(
            p.first.begin(), p.first.end(), q.first.begin(), q.first.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        texts[i] = std::move(pairs[i].first);
        values[i] = pairs[i].second;
    }
    return true;
}

bool SortEdgePairs(std::vector<int>& A, std::vector<int>& B, std::vector<int>& C)
{
    if (A.size() != B.size() || A.size() != C.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i] == B[i]) return false;
    std::vector<std::tuple<int, int, int>> edges(A.size());
    for (std::size_t i = 0; i < A.size(); ++i) {
        int a = A[i], b = B[i];
        if (static_cast<std::uint32_t>(b) < static_cast<std::uint32_t>(a)) std::swap(a, b);
        edges[i] = {a, b, C[i]};
    }
    std::sort(edges.begin(), edges.end(), [](const auto& p, const auto& q) {
        if (std::get<0>(p) != std::get<0>(q)) return std::get<0>(p) < std::get<0>(q);
        return std::get<1>(p) < std::get<1>(q);
    });
    for (std::size_t i = 0; i < edges.size(); ++i) std::tie(A[i], B[i], C[i]) = edges[i];
    return true;
}

// Angle and length texts.

double DmsToDegrees(double dms)
{
    double v = dms;
    if (!std::isfinite(v)) return v;
    if (std::fabs(v) > 1e6) v = std::fmod(v, 360.0);
    while (v < 0.0) v += 359.59599999;
    while (v > 360.0) v -= 360.0;
    v += 1e-9;
    const double D = std::floor(v);
    double M = std::floor(100.0 * v - 100.0 * D);
    if (M > 59.0) M = 59.0;
    double S = 10000.0 * v - 10000.0 * D - 100.0 * M;
    if (S > 59.99999999) S = 59.99999999;
    return D + M / 60.0 + S / 3600.0;
}

bool core::DmsIsValid(double dms)
{
    if (!std::isfinite(dms)) return false;
    const double v = std::fabs(dms) + 1e-9;
    const double D = std::floor(v);
    const double M = std::floor(100.0 * v - 100.0 * D);
    const double S = 10000.0 * v - 10000.0 * D - 100.0 * M;
    return M < 60.0 && S < 60.0;
}

double DegreesToDms(double degrees)
{
    double d = degrees;
    if (!std::isfinite(d)) return d;
    if (std::fabs(d) > 1e6) d = std::fmod(d, 360.0);
    while (d < 0.0) d += 360.0;
    while (d > 359.99999) d -= 360.0;
    d += 1e-9;
    double D = std::floor(d);
    double s = 3600.0 * (d - D);
    double M = std::floor(s / 60.0);
    s -= 60.0 * M;
    if (std::fabs(s - 60.0) < 0.5) {
        s = 0.0;
        M += 1.0;
    }
    if (std::fabs(M - 60.0) < 0.5) {
        M = 0.0;
        D += 1.0;
    }
    return D + M / 100.0 + s / 10000.0;
}

void RadiansToDms(int* degrees, int* minutes, double* seconds, double radians)
{
    double deg = radians * 180.0 / kPi;
    if (!std::isfinite(deg)) deg = 0.0;
    if (std::fabs(deg) > 1e6) deg = std::fmod(deg, 360.0);
    int D = static_cast<int>(deg);
    const double minutesFull = (deg - D) * 60.0;
    int M = static_cast<int>(minutesFull);
    double S = (minutesFull - M) * 60.0;
    if (S > 59.9999) {
        S = 0.0;
        ++M;
    }
    if (M == 60) {
        M = 0;
        ++D;
    }
    if (D >= 360) D -= 360;
    *degrees = D;
    *minutes = M;
    *seconds = S;
}

std::string DmsText(double degrees)
{
    if (!(degrees <= 3600.0 && degrees >= -3600.0)) return "error";
    const bool negative = degrees < 0.0;
    double d = std::fabs(degrees);
    if (d > 359.99999) d -= 360.0;
    d += 1e-11;
    double D = std::floor(d);
    double s = 3600.0 * (d - D);
    double M = std::floor(s / 60.0);
    s -= 60.0 * M;
    if (std::fabs(s - 60.0) < 0.5) {
        s = 0.0;
        M += 1.0;
    }
    if (std::fabs(M - 60.0) < 0.5) {
        M = 0.0;
        D += 1.0;
    }
    const int wholeDegrees = static_cast<int>(std::floor(D + 1e-7));
    const int wholeMinutes = static_cast<int>(std::floor(M + 1e-7));
    char degreeText[16];
    if (negative && wholeDegrees == 0)
        std::snprintf(degreeText, sizeof degreeText, "%3s", "-0");
    else
        std::snprintf(degreeText, sizeof degreeText, "%3d",
                      negative ? -wholeDegrees : wholeDegrees);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s\xC2\xB0%2d'%4.2f\"", degreeText, wholeMinutes, s);
    return buffer;
}

void FeetInchesText(double metres, std::string& text)
{
    if (text.empty()) return;
    const std::size_t width = text.size();
    if (!std::isfinite(metres)) return;
    const bool negative = metres < 0.0;
    const double m = std::fabs(metres) + 5e-5;
    const double feet = m / 0.3048;
    double F = std::floor(feet);
    const double inches = 12.0 * feet - 12.0 * F;
    const double I = std::floor(inches);
    int n = static_cast<int>(std::floor(16.0 * (inches - I)));
    n = std::clamp(n, 0, 15);
    if (negative) F = -F;
    static const char* const kFractions[16] = {
        "      ", "  1/16", "   1/8", "  3/16", "   1/4", "  5/16", "   3/8", "  7/16",
        "   1/2", "  9/16", "   5/8", " 11/16", "   3/4", " 13/16", "   7/8", " 15/16"};
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%1.0f'%2.0f%s", F, I, kFractions[n]);
    std::string t = buffer;
    // Runs of blanks shrink to one, the spare blanks going to the front.
    std::size_t from = 0;
    for (;;) {
        const std::size_t hit = t.find("  ", from);
        if (hit == std::string::npos) break;
        t.erase(hit, 1);
        t.insert(t.begin(), ' ');
        from = hit + 1;
    }
    if (!t.empty() && t.back() == ' ') {
        t.pop_back();
        t.insert(t.begin(), ' ');
    }
    if (t.size() < width) t.insert(0, width - t.size(), ' ');
    text = t;
}
