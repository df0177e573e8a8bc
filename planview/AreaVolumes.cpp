/*
 * Measures cut and fill inside a plan polygon by clipping it against the surface's triangles. The
 * polygon is first split into ears, because Clip can only cut against a convex, anticlockwise
 * triangle and a fan of the result is only right for a convex piece. Each overlap of an ear and a
 * surface triangle is fanned into small triangles, whose natural and design heights are
 * interpolated in the planes of the surface triangle. TriangleCutFill splits each small triangle,
 * and the results are summed into the caller's AreaVolumes.
 */
#include "planview/AreaVolumes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "surface/Basetri.h"

namespace planview {

namespace {

struct P {
    double x, y;
};

// Twice the signed area of o, a, b: positive when they run anticlockwise, 0 when they lie on one
// line. For (0,0), (1,0), (0,1) it gives 1. The other helpers rely on this sign.
double Cross(P o, P a, P b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum; the modulo joins the last vertex to the first. Anticlockwise outlines come out
// positive, clockwise ones negative.
double SignedArea(const std::vector<P>& poly)
{
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P& p = poly[i];
        const P& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
}

// Needs a, b, c anticlockwise. Points on an edge or corner count as inside.
bool InTriangle(P p, P a, P b, P c)
{
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// The subject polygon cut to the inside of a convex, anticlockwise clipper.
std::vector<P> Clip(std::vector<P> subject, const std::array<P, 3>& clipper)
{
    // Cuts by one clipper edge at a time, the output of one edge being the subject of the next. It
    // stops early once nothing is left.
    for (int e = 0; e < 3 && !subject.empty(); ++e) {
        const P a = clipper[static_cast<std::size_t>(e)];
        const P b = clipper[static_cast<std::size_t>((e + 1) % 3)];
        std::vector<P> out;
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const P cur = subject[i];
            const P prev = subject[(i + subject.size() - 1) % subject.size()];
            // Zero or more means on the edge's line or to its left, which is the inside of an
            // anticlockwise clipper.
            const double dc = Cross(a, b, cur), dp = Cross(a, b, prev);
            if (dc >= 0) {
                if (dp < 0) {
                    // Crossing point of the side prev-cur with the edge's line. With dp = -1 and
                    // dc = 3, t is -1 / -4 = 0.25, a quarter of the way from prev. In both
                    // branches one value is negative and the other is not, so the divisor is never
                    // 0.
                    const double t = dp / (dp - dc);
                    out.push_back({prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)});
                }
                out.push_back(cur);
            } else if (dp >= 0) {
                const double t = dp / (dp - dc);
                out.push_back({prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)});
            }
        }
        subject = std::move(out);
    }
    return subject;
}

// The height of the triangle's plane at a point; the plane through three
// heights at the corners.
double PlaneAt(const std::array<P, 3>& t, const double h[3], P p)
{
    const double d = Cross(t[0], t[1], t[2]);
    // A triangle without plan area has no usable plane, and dividing by d would blow up, so the
    // first corner's height stands in.
    if (std::fabs(d) < 1e-12) return h[0];
    // The weights are ratios of areas, so the corners may run either way. For (0,0), (4,0), (0,4)
    // and p = (1,1), d is 16 and w1 and w2 are 4 / 16 = 0.25, leaving w0 = 0.5; heights 10, 14, 18
    // give 13.
    const double w1 = Cross(t[0], p, t[2]) / d;  // weight of corner 1
    const double w2 = Cross(t[0], t[1], p) / d;  // weight of corner 2
    const double w0 = 1.0 - w1 - w2;
    return w0 * h[0] + w1 * h[1] + w2 * h[2];
}

}  // namespace

std::vector<int> TriangulatePolygon(const std::vector<double>& X, const std::vector<double>& Y)
{
    const std::size_t n = std::min(X.size(), Y.size());
    std::vector<int> result;
    if (n < 3) return result;
    std::vector<P> pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = {X[i], Y[i]};
    std::vector<int> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = static_cast<int>(i);
    // The ear test below takes a positive Cross as a convex corner, so the order must be
    // anticlockwise. Only idx is turned; the indexes still refer to the caller's lists.
    if (SignedArea(pts) < 0) std::reverse(idx.begin(), idx.end());
    std::size_t guard = 0;
    // Each pass cuts off one vertex or leaves the loop. A square 0, 1, 2, 3 yields the ear 3, 0, 1
    // and then the rest 1, 2, 3.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i],
                      c = idx[(i + 1) % idx.size()];
            const P pa = pts[static_cast<std::size_t>(a)], pb = pts[static_cast<std::size_t>(b)],
                    pc = pts[static_cast<std::size_t>(c)];
            if (Cross(pa, pb, pc) <= 0) continue;  // a reflex or flat corner
            bool empty = true;
            for (int k : idx) {
                if (k == a || k == b || k == c) continue;
                // Another remaining vertex inside the ear, or on its edge, means the cut could run
                // outside the polygon.
                if (InTriangle(pts[static_cast<std::size_t>(k)], pa, pb, pc)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            result.insert(result.end(), {a, b, c});
            // Removes the ear's tip b, so a and c become neighbours. The search then starts
            // afresh, since their corners have changed.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // a self-crossing outline: what is left is dropped
    }
    if (idx.size() == 3) result.insert(result.end(), {idx[0], idx[1], idx[2]});
    return result;
}

bool CalcCutAreaVolumes(Basetri& model, const std::vector<double>& X, const std::vector<double>& Y,
                        AreaVolumes& out)
{
    // Cleared first, so that a false return leaves zeros and not the sums of an earlier call.
    out = AreaVolumes{};
    const std::vector<int> ears = TriangulatePolygon(X, Y);
    if (ears.empty()) return false;
    // The bounding box is worked out once per ear because it is tested against each valid surface
    // triangle.
    struct Ear {
        std::array<P, 3> c;
        double minX, minY, maxX, maxY;
    };
    std::vector<Ear> pieces;
    for (std::size_t k = 0; k + 2 < ears.size(); k += 3) {
        Ear e;
        for (int j = 0; j < 3; ++j) {
            const std::size_t v = static_cast<std::size_t>(ears[k + static_cast<std::size_t>(j)]);
            e.c[static_cast<std::size_t>(j)] = {X[v], Y[v]};
        }
        e.minX = std::min({e.c[0].x, e.c[1].x, e.c[2].x});
        e.maxX = std::max({e.c[0].x, e.c[1].x, e.c[2].x});
        e.minY = std::min({e.c[0].y, e.c[1].y, e.c[2].y});
        e.maxY = std::max({e.c[0].y, e.c[1].y, e.c[2].y});
        pieces.push_back(e);
    }
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (!model.ValidateTriangle(s)) continue;
        std::array<P, 3> t;
        model.GetTriangleCoordinates(s, t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y);
        // The clipper runs anticlockwise; the planes use the corners as read.
        std::array<P, 3> clipper = t;
        // Only the copy is turned: t must keep its order, since natural[k] and design[k] belong to
        // t[k].
        if (Cross(t[0], t[1], t[2]) < 0) std::swap(clipper[1], clipper[2]);
        const double minX = std::min({t[0].x, t[1].x, t[2].x}),
                     maxX = std::max({t[0].x, t[1].x, t[2].x});
        const double minY = std::min({t[0].y, t[1].y, t[2].y}),
                     maxY = std::max({t[0].y, t[1].y, t[2].y});
        double natural[3], design[3];
        bool heightsRead = false, haveHeights = false;
        for (const Ear& e : pieces) {
            // Cheap rejection before clipping. Boxes that merely touch pass and add no area.
            if (e.maxX < minX || e.minX > maxX || e.maxY < minY || e.minY > maxY) continue;
            const std::vector<P> part = Clip({e.c[0], e.c[1], e.c[2]}, clipper);
            if (part.size() < 3) continue;
            // Heights are read once per surface triangle, and only when an ear really overlaps it.
            if (!heightsRead) {
                heightsRead = true;
                model.GetNaturalHeights(s, natural[0], natural[1], natural[2]);
                model.GetDesignHeights(s, design[0], design[1], design[2]);
                haveHeights = true;
                // One height of 1e10 or more in size, natural or design, makes the whole triangle
                // count as without heights; its pieces then go to missingArea. NaN fails the
                // comparison too.
                for (int k = 0; k < 3; ++k)
                    haveHeights =
                        haveHeights && std::fabs(natural[k]) < 1e10 && std::fabs(design[k]) < 1e10;
            }
            // The overlap of two triangles is convex, so a fan from its first point covers it
            // exactly; five points give three triangles.
            for (std::size_t j = 1; j + 1 < part.size(); ++j) {
                const P a = part[0], b = part[j], c = part[j + 1];
                if (!haveHeights) {
                    out.missingArea += std::fabs(Cross(a, b, c)) / 2.0;
                    continue;
                }
                CutFillResult r;
                TriangleCutFill(a.x, a.y, PlaneAt(t, natural, a), PlaneAt(t, design, a), b.x, b.y,
                                PlaneAt(t, natural, b), PlaneAt(t, design, b), c.x, c.y,
                                PlaneAt(t, natural, c), PlaneAt(t, design, c), r);
                out.cutArea += r.cutPlanArea;
                out.fillArea += r.fillPlanArea;
                out.matchArea += r.levelPlanArea;
                // Sizes are added without sign, so both volumes stay 0 or more.
                out.cutVolume += std::fabs(r.cutVolume);
                out.fillVolume += std::fabs(r.fillVolume);
            }
        }
    }
    return true;
}

}  // namespace planview
