// Height and geometry questions asked of a triangle model: plane heights,
// where a line meets a triangle, the triangles along a line, cut and fill over
// a triangle, normals and where a flow path leaves a triangle.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "surface/Basetri.h"

namespace {

// A NaN height fails the comparison and so counts as missing, just as one beyond the limit does.
bool Missing(double z)
{
    return !(std::fabs(z) <= Basetri::kNoValueLimit);
}

}  // namespace

// Prepares the height over three corners. Three known heights give a sloping plane, two missing
// ones leave it flat at the one known height, and one or three missing give no height.
void HeightPlane::Through(double px, double py, double z0, double x1, double y1, double z1,
                          double x2, double y2, double z2)
{
    // Cleared first, so that the early returns below leave value as the answer; the plane
    // coefficients count once general is true.
    general = false;
    const bool m0 = Missing(z0), m1 = Missing(z1), m2 = Missing(z2);
    const int missing = (m0 ? 1 : 0) + (m1 ? 1 : 0) + (m2 ? 1 : 0);
    if (missing == 3 || missing == 1) {
        value = Basetri::kNoHeight;
        return;
    }
    if (missing == 2) {
        value = !m0 ? z0 : !m1 ? z1 : z2;
        return;
    }
    const double f = x1 - px, g = y1 - py, l = x2 - px, m = y2 - py;
    // Twice the signed plan area. Near zero (or NaN) the corners lie almost in a line and no plane
    // can be solved, so the mean height stands in.
    r = f * m - g * l;
    if (!(std::fabs(r) >= 1e-7)) {
        value = (z0 + z1 + z2) / 3.0;
        return;
    }
    general = true;
    x0 = px;
    y0 = py;
    // The coefficients satisfy a*(x-x0) + b*(y-y0) + r*z = rz0. Corners (0,0,10), (4,0,14),
    // (0,2,10) give r=8, a=-8, b=0, rz0=80, so at (1,0) z = 88/8 = 11.
    a = g * (z2 - z0) - (z1 - z0) * m;
    b = (z1 - z0) * l - f * (z2 - z0);
    rz0 = r * z0;
}

double PlaneHeight(double x, double y, double x0, double y0, double z0, double x1, double y1,
                   double z1, double x2, double y2, double z2)
{
    HeightPlane plane;
    plane.Through(x0, y0, z0, x1, y1, z1, x2, y2, z2);
    return plane.At(x, y);
}

double Basetri::InterpolateHeight(double x, double y, double x0, double y0, double z0, double x1,
                                  double y1, double z1, double x2, double y2, double z2)
{
    return PlaneHeight(x, y, x0, y0, z0, x1, y1, z1, x2, y2, z2);
}

// Collects the distinct points where the line meets the triangle's sides, then line ends inside
// it, and returns their count. They come in that order, not sorted along the line. An early return
// of 0 leaves X, Y and Z as they were, so go by the count and not by the vector sizes.
int Basetri::CutTriangle(int s, double x1, double y1, double z1, double x2, double y2, double z2,
                         std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z,
                         bool useLineHeights)
{
    if (m_validateBeforeCut && !ValidateTriangle(s)) return 0;
    if (s < 0 || static_cast<std::size_t>(s) >= m_x[0].size() ||
        static_cast<std::size_t>(s) >= m_x[2].size() ||
        static_cast<std::size_t>(s) >= m_x[1].size())
        return 0;
    double px[3], py[3];
    GetTriangleCoordinates(s, px[0], py[0], px[1], py[1], px[2], py[2]);
    auto same = [&](int a, int b) {
        return std::fabs(px[a] - px[b]) < 0.001 && std::fabs(py[a] - py[b]) < 0.001;
    };
    if (same(0, 1) || same(0, 2) || same(1, 2)) return 0;
    int neg = 0, pos = 0;
    for (int k = 0; k < 3; ++k) {
        // The sign tells on which side of the endless line a corner lies. Three corners strictly
        // on one side rule out any contact; a corner exactly on the line counts for neither side.
        double sk = (x2 - x1) * (py[k] - y1) - (px[k] - x1) * (y2 - y1);
        if (sk < 0) ++neg;
        if (sk > 0) ++pos;
    }
    if (neg == 3 || pos == 3) return 0;

    X.clear();
    Y.clear();
    Z.clear();
    double h[3];
    bool haveHeights = false;
    // The corner heights are fetched on first use, so a cut that takes its heights from the line
    // does not read them.
    auto planeAt = [&](double x, double y) {
        if (!haveHeights) {
            GetHeights(s, h[0], h[1], h[2]);
            haveHeights = true;
        }
        return InterpolateHeight(x, y, px[0], py[0], h[0], px[1], py[1], h[1], px[2], py[2], h[2]);
    };
    const double length = std::hypot(x2 - x1, y2 - y1);
    // Interpolating along the line needs both end heights; with one missing, side points take the
    // triangle's plane instead.
    const bool lineHeights = useLineHeights && !Missing(z1) && !Missing(z2);
    const int sides[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& side : sides) {
        std::size_t before = X.size();
        CollinearOverlap(px[side[0]], py[side[0]], px[side[1]], py[side[1]], x1, y1, x2, y2, X, Y);
        // Gives a height to each point just appended, keeping Z as long as X and Y.
        for (std::size_t q = before; q < X.size(); ++q) {
            if (!lineHeights) {
                Z.push_back(planeAt(X[q], Y[q]));
            } else if (length < 0.001) {
                Z.push_back(z1);
            } else {
                // Height in proportion to the distance from the first end: from 10 to 20 over a
                // length of 10, a point 4 along gets 14. The branch above keeps a near-zero length
                // out of the division.
                Z.push_back(z1 + std::hypot(X[q] - x1, Y[q] - y1) / length * (z2 - z1));
            }
        }
    }
    if (PointInPolygon(px, py, 3, x1, y1) == 1) {
        X.push_back(x1);
        Y.push_back(y1);
        // An end inside keeps its own height even when the other end has none.
        Z.push_back((!useLineHeights || Missing(z1)) ? planeAt(x1, y1) : z1);
    }
    if (PointInPolygon(px, py, 3, x2, y2) == 1) {
        X.push_back(x2);
        Y.push_back(y2);
        Z.push_back((!useLineHeights || Missing(z2)) ? planeAt(x2, y2) : z2);
    }
    // Packs the points in place, keeping the first of those within 1e-6 of each other. A line
    // through a corner meets two sides there, and this makes it count once.
    std::size_t out = 0;
    for (std::size_t q = 0; q < X.size(); ++q) {
        bool repeat = false;
        for (std::size_t e = 0; e < out && !repeat; ++e)
            repeat = std::fabs(X[e] - X[q]) < 1e-6 && std::fabs(Y[e] - Y[q]) < 1e-6;
        if (repeat) continue;
        X[out] = X[q];
        Y[out] = Y[q];
        Z[out] = Z[q];
        ++out;
    }
    X.resize(out);
    Y.resize(out);
    Z.resize(out);
    return static_cast<int>(out);
}

// Fills slots with the undeleted triangles the line cuts, in ascending slot order and not in order
// along the line.
void Basetri::FindTrianglesAlongLine(double x1, double y1, double x2, double y2,
                                     std::vector<int>& slots)
{
    slots.clear();
    BuildBuckets();
    const int n = m_gridN;
    if (n < 1 || m_buckets.empty()) return;
    const double w = (m_maxX - m_minX) / n;
    const double h = (m_maxY - m_minY) / n;
    // Clamps to the grid, so points outside it or on its far edge still get a cell. From 0 with
    // size 10 and n=10, 35 gives 3, 100 gives 9 and -5 gives 0.
    auto cell = [n](double v, double lo, double size) {
        double c = size != 0 ? (v - lo) / size : 0.0;
        if (!(c > 0)) return 0;
        if (c >= n - 1) return n - 1;
        return static_cast<int>(c);
    };
    // Searches the whole block of cells around the line's bounding box, a superset of the cells it
    // crosses; CutTriangle does the exact test.
    int c0 = cell(std::min(x1, x2), m_minX, w), c1 = cell(std::max(x1, x2), m_minX, w);
    int r0 = cell(std::min(y1, y2), m_minY, h), r1 = cell(std::max(y1, y2), m_minY, h);
    std::vector<double> X, Y, Z;
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            for (int s : m_buckets[static_cast<std::size_t>(c) * n + r]) {
                // Two distinct points are required, so a triangle touched at a single corner is
                // left out.
                if (CutTriangle(s, x1, y1, kNoHeight, x2, y2, kNoHeight, X, Y, Z, false) >= 2 &&
                    !IsDeleted(s))
                    slots.push_back(s);
            }
    // Several cells can list the same triangle; unique drops neighbours alone, hence the sort
    // first.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
}

// ---- cut and fill ----------------------------------------------------------------------

namespace {

// A plan triangle with, at each corner, the height difference d and the second surface's height b.
struct Piece {
    double x[3], y[3], d[3], b[3];
};

double Heron(double a, double b, double c)
{
    double s = (a + b + c) / 2.0;
    double q = s * (s - a) * (s - b) * (s - c);
    // Rounding can push the product for a sliver slightly below zero; such values, and NaN, give
    // area 0 instead of reaching the square root.
    if (!(q >= 1e-10)) return 0.0;
    return std::sqrt(q);
}

void AddPiece(const Piece& p, CutFillResult& out)
{
    auto plan = [&](int i, int j) { return std::hypot(p.x[i] - p.x[j], p.y[i] - p.y[j]); };
    auto space = [&](int i, int j) {
        double dx = p.x[i] - p.x[j], dy = p.y[i] - p.y[j], dz = p.b[i] - p.b[j];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    double A = Heron(plan(0, 1), plan(1, 2), plan(2, 0));
    double M = (p.d[0] + p.d[1] + p.d[2]) / 3.0;
    // Plan area times mean difference, exact for a difference that varies linearly: area 6 with 1,
    // 2 and 3 gives 12. The sign is kept, so cutVolume adds up negative.
    double V = A * M;
    double S = Heron(space(0, 1), space(1, 2), space(2, 0));
    if (M > 0.001) {
        out.fillPlanArea += A;
        out.fillSurfaceArea += S;
        out.fillVolume += V;
    } else if (M < -0.001) {
        out.cutPlanArea += A;
        out.cutSurfaceArea += S;
        out.cutVolume += V;
    } else {
        out.levelPlanArea += A;
        out.levelSurfaceArea += S;
    }
}

}  // namespace

// Splits the triangle where the difference b - a changes sign, so that each piece is wholly fill,
// cut or level, and sums the pieces. Positive means the b surface is higher. The result is reset
// first; a NaN in b leaves it all zero.
void TriangleCutFill(double x0, double y0, double a0, double b0, double x1, double y1, double a1,
                     double b1, double x2, double y2, double a2, double b2, CutFillResult& out)
{
    out = CutFillResult{};
    if (std::isnan(b0) || std::isnan(b1) || std::isnan(b2)) return;
    double X[3] = {x0, x1, x2}, Y[3] = {y0, y1, y2}, B[3] = {b0, b1, b2};
    double D[3] = {b0 - a0, b1 - a1, b2 - a2};
    // Moves every value of a corner together; corner and along read the same arrays, so they see
    // the new order.
    auto swapCorners = [&](int i, int j) {
        std::swap(X[i], X[j]);
        std::swap(Y[i], Y[j]);
        std::swap(B[i], B[j]);
        std::swap(D[i], D[j]);
    };
    auto corner = [&](int k, double d) { return std::array<double, 4>{X[k], Y[k], d, B[k]}; };
    auto piece = [](std::array<double, 4> p, std::array<double, 4> q, std::array<double, 4> r) {
        Piece out;
        const std::array<double, 4>* c[3] = {&p, &q, &r};
        for (int k = 0; k < 3; ++k) {
            out.x[k] = (*c[k])[0];
            out.y[k] = (*c[k])[1];
            out.d[k] = (*c[k])[2];
            out.b[k] = (*c[k])[3];
        }
        return out;
    };
    // The difference is set to exactly 0 here, so the pieces on both sides of the split meet at
    // zero.
    auto along = [&](int i, int j, double t) {
        return std::array<double, 4>{X[i] + t * (X[j] - X[i]), Y[i] + t * (Y[j] - Y[i]), 0.0,
                                     B[i] + t * (B[j] - B[i])};
    };

    if (std::fabs(D[0]) < 0.001 && std::fabs(D[1]) < 0.001 && std::fabs(D[2]) < 0.001) {
        AddPiece(piece(corner(0, 0), corner(1, 0), corner(2, 0)), out);
        return;
    }
    // No real change of sign, within 0.001, so the triangle stays whole.
    if ((D[0] > -0.001 && D[1] > -0.001 && D[2] > -0.001) ||
        (D[0] < 0.001 && D[1] < 0.001 && D[2] < 0.001)) {
        AddPiece(piece(corner(0, D[0]), corner(1, D[1]), corner(2, D[2])), out);
        return;
    }
    if (std::fabs(D[0]) < 1e-6 || std::fabs(D[1]) < 1e-6 || std::fabs(D[2]) < 1e-6) {
        // Brings the zero corner to position 0. The test above has ruled out equal signs, so
        // corners 1 and 2 differ in sign and the division is sound: 3 and -1 give t = 0.75.
        if (std::fabs(D[0]) >= 1e-6) swapCorners(0, std::fabs(D[1]) < 1e-6 ? 1 : 2);
        double t = -D[1] / (D[2] - D[1]);
        auto q = along(1, 2, t);
        AddPiece(piece(corner(0, D[0]), q, corner(1, D[1])), out);
        AddPiece(piece(corner(0, D[0]), q, corner(2, D[2])), out);
        return;
    }
    auto sameSide = [](double a, double b) {
        return (a > -1e-6 && b > -1e-6) || (a < 1e-6 && b < 1e-6);
    };
    // One corner is alone on its side of zero; it is moved to position 0, so both sides leaving it
    // hold a crossing.
    if (sameSide(D[0], D[1]))
        swapCorners(0, 2);
    else if (sameSide(D[0], D[2]))
        swapCorners(0, 1);
    // Differences 2, -2 and -6 give t1 = 0.5 and t2 = 0.25. The lone corner forms one piece, and
    // the four-sided rest is split from q1 to corner 2.
    double t1 = -D[0] / (D[1] - D[0]);
    double t2 = -D[0] / (D[2] - D[0]);
    auto q1 = along(0, 1, t1);
    auto q2 = along(0, 2, t2);
    AddPiece(piece(corner(0, D[0]), q1, q2), out);
    AddPiece(piece(q1, corner(1, D[1]), corner(2, D[2])), out);
    AddPiece(piece(q1, q2, corner(2, D[2])), out);
}

// ---- slope and flow -----------------------------------------------------------------------

void Basetri::GetTriangleNormal(int s, double& nx, double& ny, double& nz)
{
    nx = ny = nz = 0;
    double x0, y0, x1, y1, x2, y2, h0, h1, h2;
    GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
    GetHeights(s, h0, h1, h2);
    double ax = (y1 - y0) * (h2 - h0) - (h1 - h0) * (y2 - y0);
    double ay = (h1 - h0) * (x2 - x0) - (x1 - x0) * (h2 - h0);
    double az = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    // A shorter cross product is passed on unscaled, so a tiny triangle may not give a unit
    // vector.
    if (len > 0.001) {
        ax /= len;
        ay /= len;
        az /= len;
    }
    // Turned upwards, so the order of the corners does not matter and nx, ny point downhill.
    if (az < 0) {
        ax = -ax;
        ay = -ay;
        az = -az;
    }
    nx = ax;
    ny = ay;
    nz = az;
}

bool Basetri::FindExitEdge(int s, double x, double y, double h, double dx, double dy, double& ex,
                           double& ey, std::int32_t& pa, std::int32_t& pb)
{
    double len = std::hypot(dx, dy);
    if (!(len >= 1e-6)) return false;
    double px[3], py[3];
    GetTriangleCoordinates(s, px[0], py[0], px[1], py[1], px[2], py[2]);
    const std::int32_t pn[3] = {GetP0(s), GetP1(s), GetP2(s)};
    // The direction becomes a test segment 1000 units long; a side farther off is not met.
    const double rx = x + 1000.0 * dx / len, ry = y + 1000.0 * dy / len;
    const int sides[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool onSide[3] = {false, false, false};
    bool anyMet = false;
    for (int k = 0; k < 3; ++k) {
        int i = sides[k][0], j = sides[k][1];
        double ix, iy;
        if (!SegmentIntersection(px[i], py[i], px[j], py[j], x, y, rx, ry, &ix, &iy)) continue;
        anyMet = true;
        // A meeting at the start itself is where the path already stands, not an exit; that side
        // is just noted for the corner choice below.
        if (std::hypot(ix - x, iy - y) > 1e-9) {
            ex = ix;
            ey = iy;
            pa = pn[i];
            pb = pn[j];
            return true;
        }
        onSide[k] = true;
    }
    if (!anyMet) return false;
    // Corner 0 ends sides 0 and 1, corner 1 sides 0 and 2, corner 2 sides 1 and 2; corners of the
    // touched sides are candidates.
    bool use[3] = {onSide[0] || onSide[1], onSide[0] || onSide[2], onSide[1] || onSide[2]};
    double heights[3];
    GetHeights(s, heights[0], heights[1], heights[2]);
    int best = -1;
    double bestHeight = kNoHeight;
    for (int k = 0; k < 3; ++k) {
        if (!use[k]) continue;
        if (heights[k] < bestHeight) {
            best = k;
            bestHeight = heights[k];
        }
    }
    if (best < 0) return false;
    ex = px[best];
    ey = py[best];
    // Equal pa and pb tell the caller that the path leaves at a corner. These outputs are set even
    // when the corner lies above h and the answer is false.
    pa = pb = pn[best];
    return !(bestHeight > h + 1e-6);
}
