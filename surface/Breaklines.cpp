// Breakline enforcement: the links of a surface's breaklines become edges of
// its triangle model.
//
// The links come from the job's string folders: every string of the store
// "discon<n>" and every string whose surfaces list holds n, n being the model
// number. Links that cross another link, or that have a surface point lying on
// them, are left out and reported in the Message pane. Each remaining link
// that is not yet an edge has the triangles it crosses removed; the two sides
// of the link are triangulated again inside the outline of those triangles.
// A side's new triangles are accepted only when they tile that side exactly,
// so a merge never leaves a hole or an overlap: a link whose sides cannot be
// tiled keeps its old triangles and is told in the builder's report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/ProgressText.h"
#include "surface/DelaunaySweep.h"
#include "surface/FormTri.h"

using core::StringFolderList;

namespace {

// Distance under which two coordinates count as the same place. It is compared on each axis
// separately when link ends or corners are matched, so two points up to about 0.0014 apart on the
// diagonal still match.
constexpr double kNear = 0.001;
constexpr double kSideTolerance = 1e-9;
// An angle whose cosine exceeds this is below about 0.0014 radians. A point halfway along a link
// 100 long therefore counts as lying on it when it is less than about 0.07 to the side.
constexpr double kOnLineCosine = 0.999999;
constexpr std::size_t kProblemLinesShown = 11;
// Counted in links that pass the point selection, not in triangles or in merges that succeeded.
constexpr int kRebuildEvery = 501;

// NaN fails the comparison too, and so does the 1e15 that CollectBreaklines puts in the design
// heights before reading them, so an unread height is never taken as a real one.
bool ValidHeight(double h)
{
    return std::fabs(h) < 1e10;
}

// One piece of a breakline between two neighbouring vertices. n1 and n2 are point numbers, not
// database records, and x1 <= x2 holds for every link because the crossing sweep depends on it.
// Once valid is cleared it stays cleared, and the link is not handed on.
struct Link {
    double x1, y1;
    std::int32_t n1;
    double x2, y2;
    std::int32_t n2;
    bool valid;
};

// Three values are passed whatever the format asks for; printf ignores surplus arguments, so a
// text with only two %ld works as well. Text beyond 255 characters is cut off.
std::string Format(const char* format, long a, long b, long c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Calls fn(store, string index) for every breakline string of surface n, in
// folder order, each folder's strings in store order. fn answers false to stop.
template <typename Fn>
void ForEachBreaklineString(StringFolderList& folders, int n, CLayerTable* layers, Fn fn)
{
    char name[32];
    // The width of 1 pads nothing: model 7 gives "discon7" and model 12 gives "discon12". The
    // store's name must equal this exactly.
    std::snprintf(name, sizeof name, "discon%1d", n);
    for (auto& folder : folders) {
        if (!folder) continue;
        CStringStore* store = folder->GetStore();
        if (!store) continue;
        // A store without a layer table is lent the caller's before its strings are looked at.
        // Nothing here takes it back, so the store still has it after the walk.
        if (!store->GetLayerTable() && layers) store->SetLayerTable(layers);
        const bool disconStore = store->GetName() == name;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            // In the model's own store each string counts without looking at its surfaces list;
            // the list is asked only for strings of other stores.
            if (!disconStore && !store->IsStringInSurface(i, n)) continue;
            if (!fn(*store, i)) return;
        }
    }
}

// Gives an edge the same key in both directions: (7, 3) and (3, 7) both become 3 in the upper half
// and 7 in the lower. The casts through an unsigned 32-bit value keep a negative number from
// spreading its sign bits over the other half.
std::uint64_t EdgeKey(std::int32_t a, std::int32_t b)
{
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
}

// ---- tiling a side of a link ----------------------------------------------------------

struct XY {
    double x, y;
};

using Coordinates = std::unordered_map<std::int32_t, XY>;

// Signed area, positive for a counter-clockwise polygon: the square (0,0) (2,0) (2,2) (0,2) gives
// 4, and in reverse order -4. The result does not depend on origin mathematically, but taking one
// near the polygon keeps digits that products of large map coordinates would lose. Every corner
// must be in at, since at.at() throws for an unknown number.
double PolygonArea(const std::vector<std::int32_t>& poly, const Coordinates& at, XY origin)
{
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        XY u = at.at(poly[i]), v = at.at(poly[(i + 1) % poly.size()]);
        area += (u.x - origin.x) * (v.y - origin.y) - (v.x - origin.x) * (u.y - origin.y);
    }
    return area / 2;
}

struct Triangle {
    std::int32_t a, b, c;
};

// Whether the triangles tile the simple polygon (counter-clockwise) with
// the inner points exactly: triangles of those points only, as many as such
// a triangulation has, with the polygon's area, every outline side used once
// and every inner side shared by two triangles. Orients the triangles
// counter-clockwise.
bool TilesPolygon(const std::vector<std::int32_t>& poly, const std::vector<std::int32_t>& inner,
                  std::vector<Triangle>& tris, const Coordinates& at)
{
    // A triangulation of k outline corners with m points inside has k - 2 + 2m triangles, so a
    // four-cornered side with one inner point needs exactly 4. The cheap count goes first and
    // rejects most wrong lists before any geometry is done.
    if (poly.size() < 3 || tris.size() != poly.size() - 2 + 2 * inner.size()) return false;
    const XY origin = at.at(poly[0]);
    const double area = PolygonArea(poly, at, origin);
    // Written as a negation so that a NaN area is refused along with a zero or clockwise one.
    if (!(area > 0)) return false;
    std::map<std::pair<std::int32_t, std::int32_t>, int> sides;
    std::map<std::int32_t, int> used;
    double sum = 0;
    for (Triangle& t : tris) {
        for (std::int32_t v : {t.a, t.b, t.c}) {
            if (std::find(poly.begin(), poly.end(), v) == poly.end() &&
                std::find(inner.begin(), inner.end(), v) == inner.end())
                return false;
            ++used[v];
        }
        XY p = at.at(t.a), q = at.at(t.b), r = at.at(t.c);
        double o = Orient2D(p.x, p.y, q.x, q.y, r.x, r.y);
        if (o == 0) return false;
        // All triangles must turn the same way before their sides are counted: two neighbours then
        // run along their shared side in opposite directions, which the side checks below rely on.
        if (o < 0) std::swap(t.b, t.c);
        sum += std::fabs(PolygonArea({t.a, t.b, t.c}, at, origin));
        // The same side in the same direction twice means two triangles lie on the same side of it
        // and overlap.
        for (auto side : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            if (++sides[side] > 1) return false;
    }
    // The tolerance grows with the area: for an area of 1000 the sums may differ by about 0.0001.
    // The fixed 1e-9 keeps tiny polygons from failing on rounding alone.
    if (std::fabs(sum - area) > 1e-7 * area + 1e-9) return false;
    for (std::int32_t v : inner)
        if (!used.count(v)) return false;
    std::set<std::pair<std::int32_t, std::int32_t>> outline;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        std::pair<std::int32_t, std::int32_t> side{poly[i], poly[(i + 1) % poly.size()]};
        // An outline side must be used in the polygon's own direction and not in reverse, because
        // a reversed use would be a triangle outside the outline.
        if (!sides.count(side) || sides.count({side.second, side.first})) return false;
        outline.insert(side);
    }
    for (const auto& [side, count] : sides) {
        (void)count;
        // A side that is not on the outline and has no partner running the other way would border
        // a hole.
        if (!outline.count(side) && !sides.count({side.second, side.first})) return false;
    }
    return true;
}

// Circle test: whether p lies inside the circle through the counter-clockwise
// triangle (a, b, c).
bool InCircle(XY a, XY b, XY c, XY p)
{
    // Everything is taken relative to p, which keeps the products small. The test is strict: for
    // (0,0) (1,0) (0,1) the point (1,1) lies on the circle, the determinant is 0 and the answer is
    // false. Four corners on one circle thus give no reason to flip, and a flip is not undone by
    // the next one.
    double adx = a.x - p.x, ady = a.y - p.y;
    double bdx = b.x - p.x, bdy = b.y - p.y;
    double cdx = c.x - p.x, cdy = c.y - p.y;
    double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                 (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                 (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det > 0;
}

// Constrained Delaunay triangulation of the polygon that lies on one side of
// a link: the polygon's corners run counter-clockwise from one end of the link
// to the other, and every corner sees the link.
void TriangulateSide(const std::vector<std::int32_t>& poly, const Coordinates& at, std::size_t lo,
                     std::size_t hi, std::vector<Triangle>& out)
{
    // Neighbouring corners are joined by an outline side and leave nothing to fill, which ends the
    // recursion. A side of only the link's two ends also stops here and yields no triangle.
    if (hi < lo + 2) return;
    const XY origin = at.at(poly[0]);
    auto local = [&](std::size_t k) {
        XY p = at.at(poly[k]);
        return XY{p.x - origin.x, p.y - origin.y};
    };
    // Picks the corner that forms the triangle on the base lo-hi. Whenever another corner lies
    // inside the circle of the current choice it takes over, so the last one kept has the emptiest
    // circle. The ranges lo..c and c..hi then become new bases; a side of 5 corners ends up with 3
    // triangles.
    std::size_t c = lo + 1;
    for (std::size_t k = lo + 2; k < hi; ++k)
        if (InCircle(local(lo), local(c), local(hi), local(k))) c = k;
    TriangulateSide(poly, at, lo, c, out);
    TriangulateSide(poly, at, c, hi, out);
    out.push_back({poly[lo], poly[c], poly[hi]});
}

// Adds the inner points to a triangulation of a polygon: each splits the
// triangle (or the two triangles of the side) it lies in; then sides that are
// not on the outline are flipped until every pair of triangles is Delaunay.
// False when a point lies in no triangle.
bool InsertInnerPoints(const std::vector<std::int32_t>& poly,
                       const std::vector<std::int32_t>& inner, const Coordinates& at,
                       std::vector<Triangle>& tris)
{
    const XY origin = at.at(poly[0]);
    auto local = [&](std::int32_t v) {
        XY p = at.at(v);
        return XY{p.x - origin.x, p.y - origin.y};
    };
    auto orient = [&](std::int32_t u, std::int32_t v, std::int32_t w) {
        XY p = local(u), q = local(v), r = local(w);
        return Orient2D(p.x, p.y, q.x, q.y, r.x, r.y);
    };
    for (Triangle& t : tris)
        if (orient(t.a, t.b, t.c) < 0) std::swap(t.b, t.c);
    for (std::int32_t p : inner) {
        bool placed = false;
        for (std::size_t k = 0; k < tris.size() && !placed; ++k) {
            // Copied rather than referenced, because push_back below may move the vector's
            // storage.
            const Triangle t = tris[k];
            const std::int32_t c[3] = {t.a, t.b, t.c};
            double o[3];
            for (int e = 0; e < 3; ++e) o[e] = orient(c[e], c[(e + 1) % 3], p);
            // A negative value puts p outside that side, so another triangle must hold it. One
            // zero means p lies on a side, two mean it coincides with a corner, which cannot be
            // split and fails the whole insertion.
            if (o[0] < 0 || o[1] < 0 || o[2] < 0) continue;
            int zeros = (o[0] == 0) + (o[1] == 0) + (o[2] == 0);
            if (zeros == 0) {
                tris[k] = {c[0], c[1], p};
                tris.push_back({c[1], c[2], p});
                tris.push_back({c[2], c[0], p});
                placed = true;
            } else if (zeros == 1) {
                int e = o[0] == 0 ? 0 : o[1] == 0 ? 1 : 2;
                std::int32_t u = c[e], v = c[(e + 1) % 3], w = c[(e + 2) % 3];
                // The triangle on the other side of u-v.
                for (std::size_t m = 0; m < tris.size(); ++m) {
                    const std::int32_t q[3] = {tris[m].a, tris[m].b, tris[m].c};
                    for (int f = 0; f < 3; ++f) {
                        if (q[f] != v || q[(f + 1) % 3] != u) continue;
                        std::int32_t x = q[(f + 2) % 3];
                        // Side u-v is cut at p, so both triangles on it are halved and two become
                        // four. If only one were split, p would sit in the middle of the other's
                        // side and the tiling check would fail. All four keep the
                        // counter-clockwise order that later orientation tests need.
                        tris[k] = {u, p, w};
                        tris.push_back({p, v, w});
                        tris[m] = {v, p, x};
                        tris.push_back({p, u, x});
                        placed = true;
                        break;
                    }
                    if (placed) break;
                }
                if (!placed) return false;  // on the outline
            } else {
                return false;
            }
        }
        if (!placed) return false;
    }
    std::set<std::pair<std::int32_t, std::int32_t>> outline;
    for (std::size_t i = 0; i < poly.size(); ++i)
        outline.insert({poly[i], poly[(i + 1) % poly.size()]});
    // Rounding could make flips chase each other, so the number of rounds is bounded: 4 triangles
    // allow 50 * 5 * 5 = 1250. Running out is no failure here, since the caller checks the tiling
    // afterwards.
    const std::size_t limit = 50 * (tris.size() + 1) * (tris.size() + 1);
    for (std::size_t round = 0; round < limit; ++round) {
        bool flipped = false;
        for (std::size_t k = 0; k < tris.size() && !flipped; ++k) {
            const std::int32_t c[3] = {tris[k].a, tris[k].b, tris[k].c};
            for (int e = 0; e < 3 && !flipped; ++e) {
                std::int32_t u = c[e], v = c[(e + 1) % 3], w = c[(e + 2) % 3];
                // Outline sides are fixed. The link itself is one of them, so no flip can remove
                // it again.
                if (outline.count({u, v})) continue;
                for (std::size_t m = 0; m < tris.size(); ++m) {
                    const std::int32_t q[3] = {tris[m].a, tris[m].b, tris[m].c};
                    int f = 0;
                    while (f < 3 && !(q[f] == v && q[(f + 1) % 3] == u)) ++f;
                    if (f == 3) continue;
                    std::int32_t x = q[(f + 2) % 3];
                    // The break only ends the search for a partner, since no second triangle can
                    // share side u-v; the remaining sides of triangle k are still tried.
                    if (!InCircle(local(u), local(v), local(w), local(x))) break;
                    // Only a convex quadrilateral can be flipped.
                    if (orient(w, x, v) <= 0 || orient(x, w, u) <= 0) break;
                    tris[k] = {w, u, x};
                    tris[m] = {x, v, w};
                    // One flip changes the corners that c was copied from, so the scan starts
                    // again from the first triangle.
                    flipped = true;
                    break;
                }
            }
        }
        if (!flipped) break;
    }
    return true;
}

// Whether the segment passes through the inside of the triangle (not only
// along a side or through a corner): the part of the segment on the inner
// side of all three sides has a length.
bool SegmentCrossesInside(double x1, double y1, double x2, double y2, const double X[3],
                          const double Y[3])
{
    double px[3], py[3];
    for (int k = 0; k < 3; ++k) {
        // Refuses NaN as well as huge values, so a triangle without real coordinates is never
        // reported as crossed.
        if (!(std::fabs(X[k]) < 1e10) || !(std::fabs(Y[k]) < 1e10)) return false;
        px[k] = X[k] - x1;
        py[k] = Y[k] - y1;
    }
    const double ex = x2 - x1, ey = y2 - y1;
    double area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    if (area == 0) return false;
    // The inner side is the positive side of each edge only for a counter-clockwise triangle, so a
    // clockwise one is turned round first.
    if (area < 0) {
        std::swap(px[1], px[2]);
        std::swap(py[1], py[2]);
    }
    // lo and hi bound the part of the segment still inside, as fractions of its length. For the
    // triangle (0,0) (4,0) (0,4) and the segment (-1,1) to (5,1), the left side raises lo to 1/6
    // and the slanted one lowers hi to 2/3, leaving half of the segment inside.
    double lo = 0, hi = 1;
    for (int k = 0; k < 3; ++k) {
        const double ax = px[k], ay = py[k];
        const double bx = px[(k + 1) % 3], by = py[(k + 1) % 3];
        // Inner side of the side a-b at the segment's point t: f(t) > 0.
        const double f0 = (bx - ax) * (0 - ay) - (by - ay) * (0 - ax);
        const double f1 = (bx - ax) * (ey - ay) - (by - ay) * (ex - ax);
        // Both ends on or beyond one side mean nothing is inside. A segment running along the side
        // has both values 0 and is rejected here, which is why a link that is already an edge
        // crosses no triangle.
        if (f0 <= 0 && f1 <= 0) return false;
        if (f0 < 0 || f1 < 0) {
            const double t = f0 / (f0 - f1);
            if (f0 < 0)
                lo = std::max(lo, t);
            else
                hi = std::min(hi, t);
        }
    }
    // Passing through a single corner leaves lo and hi equal, or apart only by rounding.
    return hi - lo > 1e-9;
}

}  // namespace

// ---- the edge index ---------------------------------------------------------------------

bool FormTri::HasLink(std::int32_t a, std::int32_t b) const
{
    return m_edgeIndex.count(EdgeKey(a, b)) != 0;
}

// Answers true only when the edge was not yet in the index; the direction of the edge does not
// matter.
bool FormTri::AddLink(std::int32_t a, std::int32_t b)
{
    return m_edgeIndex.insert(EdgeKey(a, b)).second;
}

// ---- collecting the links -----------------------------------------------------------------

void FormTri::CollectBreaklines(FormTriView* view, const FormSurfaceParams& surface,
                                StringFolderList& folders, std::vector<std::int32_t>& first,
                                std::vector<std::int32_t>& second)
{
    // The two lists run in parallel: first[k] and second[k] are the point numbers of one link.
    // They stay empty without a point database and for kinds 3 and 5, and the caller then leaves
    // the model alone.
    first.clear();
    second.clear();
    CPointDatabase* db = m_pPoints;
    const int kind = GetSurfaceKind();
    if (!db || kind == 3 || kind == 5) return;
    const int n = GetModelNumber();
    CAttributeTable* attributes = m_doc.attributes;
    const int c = attributes ? attributes->FindColumn("NonContourable") : -1;
    auto columnBits = [&](std::int32_t record) {
        // Without the "NonContourable" column the bits read as 0, so no point is excluded through
        // them.
        return c >= 0 ? attributes->GetInt(record, c) : 0;
    };

    std::vector<Link> links;
    ForEachBreaklineString(folders, n, m_doc.layers, [&](CStringStore& store, int i) {
        const int count = store.GetVertexCount(i);
        for (int k = 1; k < count; ++k) {
            double x[2], y[2], z[2], design[2] = {1e15, 1e15};
            if (!store.GetVertexCoordinates(i, k - 1, &x[0], &y[0], &z[0], 0) ||
                !store.GetVertexCoordinates(i, k, &x[1], &y[1], &z[1], 0))
                continue;
            const std::int32_t number[2] = {store.GetVertexPoint(i, k - 1),
                                            store.GetVertexPoint(i, k)};
            std::int32_t record[2] = {db->FindPoint(number[0], false),
                                      db->FindPoint(number[1], false)};
            bool haveDesign = true;
            for (int e = 0; e < 2; ++e) {
                double dx, dy;
                if (!store.GetVertexCoordinatesEx(i, k - 1 + e, &dx, &dy, &design[e]))
                    haveDesign = false;
            }
            bool qualifies = false;
            // Each kind decides which heights both ends must have: kind 0 the string's height,
            // kind 1 the design height, kind 2 either of them, kind 4 both the database height and
            // the design height. For kinds 1 and 4 the column bits 2 and 4 also exclude an end,
            // and a link whose end is not in the database then fails, as it has no record to read
            // them from.
            switch (kind) {
            case 0:
                qualifies = ValidHeight(z[0]) && ValidHeight(z[1]);
                break;
            case 1:
                qualifies = haveDesign && ValidHeight(design[0]) && ValidHeight(design[1]);
                if (qualifies && c >= 0)
                    qualifies = record[0] >= 0 && record[1] >= 0 && !(columnBits(record[0]) & 2) &&
                                !(columnBits(record[1]) & 2);
                break;
            case 2:
                qualifies = haveDesign && (ValidHeight(z[0]) || ValidHeight(design[0])) &&
                            (ValidHeight(z[1]) || ValidHeight(design[1]));
                break;
            case 4:
                qualifies = haveDesign;
                if (qualifies && c >= 0)
                    qualifies = record[0] >= 0 && record[1] >= 0 && !(columnBits(record[0]) & 4) &&
                                !(columnBits(record[1]) & 4);
                if (qualifies) {
                    for (int e = 0; e < 2 && qualifies; ++e)
                        qualifies = record[e] >= 0 && ValidHeight(db->GetHeight(record[e])) &&
                                    ValidHeight(design[e]);
                }
                break;
            default:
                qualifies = true;
                break;
            }
            if (!qualifies) continue;
            // The end with the smaller x comes first; with equal x, the later vertex.
            Link link;
            if (x[0] < x[1])
                link = {x[0], y[0], number[0], x[1], y[1], number[1], true};
            else
                link = {x[1], y[1], number[1], x[0], y[0], number[0], true};
            links.push_back(link);
        }
        return true;
    });
    if (links.empty()) return;

    // The sweep needs ascending x1. The stable sort keeps links with equal x1 in folder order, so
    // which link of a crossing pair is dropped does not change from run to run.
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) { return a.x1 < b.x1; });

    // Crossing sweep: each link is compared only with the earlier links whose
    // x range still reaches it.
    bool crossing = false;
    std::vector<std::size_t> active;
    for (std::size_t ci = 0; ci < links.size(); ++ci) {
        Link& C = links[ci];
        // Later links start no further left, so a link that ends before C begins can never matter
        // again. One ending at x = 10 is still compared with a link starting at 10, but is dropped
        // at 10.5.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](std::size_t o) { return links[o].x2 < C.x1; }),
                     active.end());
        for (std::size_t o : active) {
            const Link& O = links[o];
            auto near = [](double ax, double ay, double bx, double by) {
                return std::fabs(ax - bx) < kNear && std::fabs(ay - by) < kNear;
            };
            // Links that meet at an end, such as neighbours in one string, touch there by design
            // and must not count as crossing.
            if (near(O.x1, O.y1, C.x1, C.y1) || near(O.x1, O.y1, C.x2, C.y2) ||
                near(O.x2, O.y2, C.x1, C.y1) || near(O.x2, O.y2, C.x2, C.y2))
                continue;
            double ix, iy;
            if (SegmentIntersection(O.x1, O.y1, O.x2, O.y2, C.x1, C.y1, C.x2, C.y2, &ix, &iy)) {
                // Only C, the later link in sort order, is marked; O keeps its state. C still
                // joins the active list below, so later links are compared with it too.
                C.valid = false;
                crossing = true;
                break;
            }
        }
        active.push_back(ci);
    }

    // Surface points lying on a link.
    bool pointsOn = false;
    std::vector<std::string> problems;
    std::vector<std::int32_t> nearby;
    for (Link& L : links) {
        if (!L.valid) continue;
        const double length = PointDistance(L.x1, L.y1, L.x2, L.y2);
        // Such a link is dropped without a message. This also keeps the divisions by length
        // further down away from zero.
        if (length < kNear) {
            L.valid = false;
            continue;
        }
        nearby.clear();
        // The circle with the link as its diameter contains every point between the two ends, so
        // nothing lying on the link is missed; the cosine test then sorts out the rest.
        db->FindWithin((L.x1 + L.x2) / 2, (L.y1 + L.y2) / 2, length / 2, nearby);
        for (std::int32_t p : nearby) {
            const double px = db->GetX(p), py = db->GetY(p);
            if ((std::fabs(px - L.x1) < kNear && std::fabs(py - L.y1) < kNear) ||
                (std::fabs(px - L.x2) < kNear && std::fabs(py - L.y2) < kNear))
                continue;
            const std::uint8_t flags = db->GetFlags(p);
            if (flags & 0x10) continue;
            const double h = db->GetHeight(p), dh = db->GetDesignHeight(p);
            bool skip = false;
            // Points that take no part in a surface of this kind may lie on a link without harm.
            // The height limits are widened by 0.002: with a minimum of 10, a point at 9.999 still
            // counts and one at 9.997 is passed over.
            switch (surface.kind) {
            case 0:
                skip = (columnBits(p) & 1) || (flags & 2) || static_cast<float>(h) > 1e14f ||
                       h < surface.minHeight - 0.002 || h > surface.maxHeight + 0.002;
                break;
            case 1:
                skip = (columnBits(p) & 2) || (flags & 4) || static_cast<float>(dh) > 1e14f ||
                       dh < surface.minHeight - 0.002 || dh > surface.maxHeight + 0.002;
                break;
            case 2:
                skip = std::fabs(h) > 1e14 || std::fabs(dh) > 1e14 || (flags & 8);
                break;
            case 4:
                skip = std::fabs(h) > 1e14 || std::fabs(dh) > 1e14 || (columnBits(p) & 4);
                break;
            default:
                break;
            }
            if (skip) continue;
            const double d1 = PointDistance(L.x1, L.y1, px, py);
            const double d2 = PointDistance(L.x2, L.y2, px, py);
            if (d1 < kNear || d2 < kNear) continue;
            const double cos1 = DotProduct(L.x1, L.y1, L.x2, L.y2, px, py) / (length * d1);
            const double cos2 = DotProduct(L.x2, L.y2, L.x1, L.y1, px, py) / (length * d2);
            // The angle must be small seen from both ends. From one end alone, a distant point
            // slightly to the side would look as if it were on the line.
            if (std::fabs(cos1) <= kOnLineCosine || std::fabs(cos2) <= kOnLineCosine) continue;
            bool r1, r2, r3;
            const std::int32_t number = db->GetPointNumber(p);
            if (!IsPointSelected(number, surface, r1, r2, r3)) continue;
            problems.push_back(
                Format("breakline segment %ld to %ld point %ld lies on it", L.n1, L.n2, number));
            // The loop goes on after this, so every point found on the link gets its own problem
            // line.
            L.valid = false;
            pointsOn = true;
        }
    }

    for (const Link& L : links) {
        if (!L.valid) continue;
        // The pairs leave in sweep order, by x, and no longer in the order of their strings.
        first.push_back(L.n1);
        second.push_back(L.n2);
    }

    if (crossing || pointsOn) {
        std::string message =
            "Warning there are problems with some of the breaklines.\r\n"
            "The offending breaklines have been ignored.\r\n"
            "For a more detailed report please run from the options menu,\r\n"
            "QA - check breaklines report\r\n";
        if (crossing) message += "  There are 1 or more cross breaklines.\r\n";
        if (pointsOn) {
            message += "  There are 1 or more triangle points lying along a breakline,\r\n";
            message += "  but not part of the breakline\r\n";
            for (std::size_t k = 0; k < problems.size() && k < kProblemLinesShown; ++k)
                message += problems[k] + "\r\n";
        }
        // Without a view nothing is shown, but the offending links have been left out all the
        // same.
        if (view) {
            view->AddMessage(message);
            view->ShowMessagePane();
        }
    }
}

// ---- finding and merging ----------------------------------------------------------------------

void FormTri::FindCrossedTriangles(double x1, double y1, double x2, double y2,
                                   std::vector<int>& slots, bool rebuild)
{
    slots.clear();
    if (rebuild || m_buckets.empty() || m_gridN < 1) BuildBuckets();
    const int n = m_gridN;
    if (n < 1 || m_buckets.empty()) return;
    const double w = (m_maxX - m_minX) / n;
    const double h = (m_maxY - m_minY) / n;
    // Turns a coordinate into a column or row number, held within the grid. With 5 cells of size
    // 10 starting at 0, 23 gives 2, -4 gives 0 and 1000 gives 4. A grid of no width and a NaN both
    // give 0.
    auto cell = [n](double v, double lo, double size) {
        double c = size != 0 ? (v - lo) / size : 0.0;
        if (!(c > 0)) return 0;
        if (c >= n - 1) return n - 1;
        return static_cast<int>(c);
    };
    // Looks through all cells under the link's bounding box, widened by kNear so that a link on a
    // cell border also sees the neighbouring cells. That yields more candidates than the link
    // crosses; SegmentCrossesInside makes the exact choice.
    const int c0 = cell(std::min(x1, x2) - kNear, m_minX, w);
    const int c1 = cell(std::max(x1, x2) + kNear, m_minX, w);
    const int r0 = cell(std::min(y1, y2) - kNear, m_minY, h);
    const int r1 = cell(std::max(y1, y2) + kNear, m_minY, h);
    std::vector<int> candidates;
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            const auto& bucket = m_buckets[static_cast<std::size_t>(c) * n + r];
            candidates.insert(candidates.end(), bucket.begin(), bucket.end());
        }
    // A triangle listed in several buckets must be returned once. Sorting also makes the order of
    // the slots independent of the grid.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int s : candidates) {
        if (IsDeleted(s)) continue;
        if (m_validateBeforeCut && !ValidateTriangle(s)) continue;
        double X[3], Y[3];
        GetTriangleCoordinates(s, X[0], Y[0], X[1], Y[1], X[2], Y[2]);
        if (SegmentCrossesInside(x1, y1, x2, y2, X, Y)) slots.push_back(s);
    }
}

// Leaves in outline the border of the crossed triangles as a closed ring, its first point repeated
// at the end, and answers 1. Triangles (1,2,3) and (2,4,3) share side 2-3 and give 1, 2, 4, 3, 1.
// The ring may run either way round. When the border is not one single ring, it reports the link
// and likely culprits and answers -1.
int FormTri::TraceMergeOutline(std::vector<std::int32_t>& outline, const std::vector<int>& crossed,
                               std::int32_t a, std::int32_t b)
{
    outline.clear();
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    for (int t : crossed) {
        std::int32_t p[3];
        GetTrianglePoints(t, p);
        if (p[0] == -1 || p[1] == -1 || p[2] == -1) continue;
        for (auto e : {std::pair{p[0], p[1]}, std::pair{p[0], p[2]}, std::pair{p[1], p[2]}}) {
            auto it = std::find_if(edges.begin(), edges.end(), [&](const auto& f) {
                return (f.first == e.first && f.second == e.second) ||
                       (f.first == e.second && f.second == e.first);
            });
            // A side met a second time lies between two crossed triangles and is removed, so only
            // the border remains.
            if (it != edges.end())
                edges.erase(it);
            else
                edges.push_back(e);
        }
    }
    if (edges.empty()) return -1;
    outline.push_back(edges.front().first);
    outline.push_back(edges.front().second);
    edges.erase(edges.begin());
    for (bool found = true; found;) {
        found = false;
        for (auto it = edges.begin(); it != edges.end(); ++it) {
            if (it->first == outline.back() || it->second == outline.back()) {
                outline.push_back(it->first == outline.back() ? it->second : it->first);
                edges.erase(it);
                found = true;
                break;
            }
        }
    }
    // Sides left over mean a hole or a separate part, which one ring cannot describe.
    if (edges.empty() && !outline.empty() && outline.front() == outline.back()) return 1;

    // Tell which string the link belongs to and which points may be at fault.
    std::string storeName, stringName;
    if (m_breaklineFolders) {
        bool found = false;
        ForEachBreaklineString(*m_breaklineFolders, GetModelNumber(), m_doc.layers,
                               [&](CStringStore& store, int i) {
                                   for (int k = 1; k < store.GetVertexCount(i) && !found; ++k) {
                                       std::int32_t u = store.GetVertexPoint(i, k - 1);
                                       std::int32_t v = store.GetVertexPoint(i, k);
                                       if ((u == a && v == b) || (u == b && v == a)) {
                                           found = true;
                                           storeName = store.GetName();
                                           stringName = store.GetStringName(i);
                                       }
                                   }
                                   return !found;
                               });
    }
    char text[640];
    std::snprintf(text, sizeof text,
                  "***** folder %s  id %s link %d to %d  problem merging breakline - link ignored",
                  storeName.c_str(), stringName.c_str(), a, b);
    AddReportLine(text);
    AddReportLine("    The following points may be in error");
    std::vector<std::int32_t> corners;
    for (int t : crossed) {
        std::int32_t p[3];
        GetTrianglePoints(t, p);
        for (std::int32_t v : p)
            if (v != a && v != b && v != -1 &&
                std::find(corners.begin(), corners.end(), v) == corners.end())
                corners.push_back(v);
    }
    CPointDatabase* db = m_pPoints;
    const std::int32_t ia = db ? db->FindPoint(a, false) : -1;
    const std::int32_t ib = db ? db->FindPoint(b, false) : -1;
    bool anyAlong = false;
    if (ia >= 0 && ib >= 0) {
        for (std::int32_t v : corners) {
            const std::int32_t iv = db->FindPoint(v, false);
            if (iv < 0) continue;
            double fx, fy;
            // Corners closer than 0.1 to the link are named as the likely cause. Only when there
            // are none does the report list all corners of the crossed triangles.
            if (PointToSegment(db->GetX(ia), db->GetY(ia), db->GetX(ib), db->GetY(ib), db->GetX(iv),
                               db->GetY(iv), &fx, &fy) < 0.1) {
                std::snprintf(text, sizeof text,
                              "    %d   lies along breakline. Make non-contourable or add to "
                              "breakline",
                              v);
                AddReportLine(text);
                anyAlong = true;
            }
        }
    }
    if (!anyAlong) {
        for (std::int32_t v : corners) {
            std::snprintf(text, sizeof text, "     %d", v);
            AddReportLine(text);
        }
    }
    return -1;
}

// Uses the shortest of the three lists, so a surplus entry in one of them is never read as a
// corner. The result is the number of triangles handed to AddTriangle.
int FormTri::AddTriangles(const std::vector<std::int32_t>& p0, const std::vector<std::int32_t>& p1,
                          const std::vector<std::int32_t>& p2)
{
    const std::size_t n = std::min({p0.size(), p1.size(), p2.size()});
    for (std::size_t k = 0; k < n; ++k) AddTriangle(p0[k], p1[k], p2[k]);
    return static_cast<int>(n);
}

// Answers 0 when the link has become an edge and -1 when it was left out. All checks and both new
// triangulations come before the first deletion, so a refusal at any point leaves the model as it
// was.
int FormTri::MergeLink(const std::vector<int>& crossedIn, std::int32_t a, double ax, double ay,
                       std::int32_t d, double dx, double dy)
{
    // A triangle listed twice would cancel its own sides in TraceMergeOutline and distort the
    // outline.
    std::vector<int> crossed;
    for (int t : crossedIn)
        if (std::find(crossed.begin(), crossed.end(), t) == crossed.end()) crossed.push_back(t);

    // Corners within the tolerance of an end stand for that end.
    Coordinates at;
    for (int t : crossed) {
        std::int32_t p[3];
        GetTrianglePoints(t, p);
        const double X[3] = {GetX0(t), GetX1(t), GetX2(t)};
        const double Y[3] = {GetY0(t), GetY1(t), GetY2(t)};
        for (int k = 0; k < 3; ++k) {
            if (p[k] == -1) continue;
            at[p[k]] = {X[k], Y[k]};
            // The triangles may use another point number at the same place as the link's end. The
            // outline knows only the numbers of corners, so without this exchange the end would
            // not be found in it and the link would be refused.
            if (std::fabs(X[k] - ax) < kNear && std::fabs(Y[k] - ay) < kNear) a = p[k];
            if (std::fabs(X[k] - dx) < kNear && std::fabs(Y[k] - dy) < kNear) d = p[k];
        }
    }

    // Both lists begin with the two ends, because the link is a side of both halves.
    std::vector<std::int32_t> right{d, a}, left{d, a};
    for (int t : crossed) {
        std::int32_t p[3];
        GetTrianglePoints(t, p);
        for (std::int32_t v : p) {
            if (v == -1) continue;
            const XY c = at[v];
            const double s = UnitCross(ax, ay, dx, dy, c.x, c.y);
            if (s < -kSideTolerance) {
                if (std::find(right.begin(), right.end(), v) == right.end()) right.push_back(v);
            } else if (s > kSideTolerance) {
                if (std::find(left.begin(), left.end(), v) == left.end()) left.push_back(v);
            } else if (v != a && v != d) {
                // A corner on the link's line belongs to neither half, so the link cannot become
                // one unbroken edge.
                AddReportLine(Format("link %ld to %ld is ignored. Point %ld lies on it", a, d, v));
                return -1;
            }
        }
    }

    std::vector<std::int32_t> outline;
    // TraceMergeOutline has written its own report when the ring does not close, so none is added
    // here.
    if (TraceMergeOutline(outline, crossed, a, d) == -1) return -1;

    auto refuse = [&]() {
        AddReportLine(
            Format("link %ld to %ld is ignored. The triangles it crosses cannot be "
                   "formed again on both sides",
                   a, d));
        return -1;
    };
    if (!at.count(a) || !at.count(d)) return refuse();

    // The outline, counter-clockwise from a, splits at d into the polygon on
    // the right of a-d (a .. d) and the one on the left (d .. a).
    std::vector<std::int32_t> loop(outline.begin(), outline.end() - 1);
    {
        // A ring that passes through a point twice is pinched there and is no simple polygon,
        // though the tracing accepts it.
        std::vector<std::int32_t> distinct = loop;
        std::sort(distinct.begin(), distinct.end());
        if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) return refuse();
    }
    const XY origin = at[a];
    const double outlineArea = PolygonArea(loop, at, origin);
    if (outlineArea < 0) std::reverse(loop.begin(), loop.end());
    auto ia = std::find(loop.begin(), loop.end(), a);
    if (ia == loop.end()) return refuse();
    std::rotate(loop.begin(), ia, loop.end());
    auto id = std::find(loop.begin(), loop.end(), d);
    if (id == loop.end()) return refuse();
    // Both halves include both ends. A loop a, 5, d, 8, 9 gives a, 5, d on the right and d, 8, 9,
    // a on the left, each counter-clockwise with the link as its closing side.
    std::vector<std::int32_t> rightPoly(loop.begin(), id + 1);
    std::vector<std::int32_t> leftPoly(id, loop.end());
    leftPoly.push_back(a);
    // Corners of a side that are not on its outline lie inside it.
    auto innerOf = [](const std::vector<std::int32_t>& list,
                      const std::vector<std::int32_t>& poly) {
        std::vector<std::int32_t> inner;
        for (std::int32_t v : list)
            if (std::find(poly.begin(), poly.end(), v) == poly.end()) inner.push_back(v);
        return inner;
    };
    const std::vector<std::int32_t> inners[2] = {innerOf(right, rightPoly),
                                                 innerOf(left, leftPoly)};
    // Each corner must be accounted for once in its own half. A corner sorted to the right by the
    // side test but lying on the left part of the outline would be counted as an inner point and
    // as an outline corner, making the left sum too large.
    if (rightPoly.size() + leftPoly.size() + inners[0].size() + inners[1].size() !=
        right.size() + left.size())
        return refuse();
    // Every corner strictly between the ends must lie clearly on its own side, or the half would
    // reach across the link.
    for (std::size_t k = 1; k + 1 < rightPoly.size(); ++k) {
        const XY c = at[rightPoly[k]];
        if (!(UnitCross(ax, ay, dx, dy, c.x, c.y) < -kSideTolerance)) return refuse();
    }
    for (std::size_t k = 1; k + 1 < leftPoly.size(); ++k) {
        const XY c = at[leftPoly[k]];
        if (!(UnitCross(ax, ay, dx, dy, c.x, c.y) > kSideTolerance)) return refuse();
    }

    double crossedArea = 0;
    for (int t : crossed) {
        std::int32_t p[3];
        GetTrianglePoints(t, p);
        crossedArea += std::fabs(PolygonArea({p[0], p[1], p[2]}, at, origin));
    }
    // If the triangles' areas do not add up to the area inside the ring, they overlap or leave
    // gaps, and replacing them would change the covered ground.
    if (std::fabs(crossedArea - std::fabs(outlineArea)) > 1e-7 * crossedArea + 1e-9)
        return refuse();

    // Each side: the list triangulation inside the outline, or, when that does
    // not tile the side, the constrained triangulation of the side's polygon.
    std::vector<Triangle> sides[2];
    const std::vector<std::int32_t>* lists[2] = {&right, &left};
    const std::vector<std::int32_t>* polys[2] = {&rightPoly, &leftPoly};
    for (int k = 0; k < 2; ++k) {
        std::vector<std::int32_t> q0, q1, q2;
        if (TriangulateList(m_doc, outline, *lists[k], q0, q1, q2) == -1) return -1;
        for (std::size_t t = 0; t < q0.size(); ++t) sides[k].push_back({q0[t], q1[t], q2[t]});
        if (!TilesPolygon(*polys[k], inners[k], sides[k], at)) {
            // TriangulateSide appends, so the rejected triangles must go first. Its result passes
            // through the same tiling check as the list's.
            sides[k].clear();
            TriangulateSide(*polys[k], at, 0, polys[k]->size() - 1, sides[k]);
            if (!InsertInnerPoints(*polys[k], inners[k], at, sides[k]) ||
                !TilesPolygon(*polys[k], inners[k], sides[k], at))
                return refuse();
        }
    }

    std::vector<int> doomed = crossed;
    std::sort(doomed.begin(), doomed.end());
    // Highest slot first: should a deletion move the slots behind it, the lower numbers still
    // waiting remain right.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) DeleteTriangle(*it);

    std::vector<std::int32_t> p0, p1, p2;
    for (const auto& side : sides)
        for (const Triangle& t : side) {
            p0.push_back(t.a);
            p1.push_back(t.b);
            p2.push_back(t.c);
        }
    AddTriangles(p0, p1, p2);
    return 0;
}

// ---- the whole run ----------------------------------------------------------------------------

int FormTri::EnforceBreaklines(FormTriView* view, const FormSurfaceParams& surface,
                               StringFolderList& folders, platform::Progress* progress)
{
    // The helpers read the surface and the folders from members for the length of the run. Restore
    // puts them back on every way out, including the early returns, so no pointer to the caller's
    // objects stays behind.
    const FormSurfaceParams* previousSurface = m_surface;
    m_surface = &surface;
    m_breaklineFolders = &folders;
    struct Restore {
        FormTri& self;
        const FormSurfaceParams* surface;
        ~Restore()
        {
            self.m_surface = surface;
            self.m_breaklineFolders = nullptr;
        }
    } restore{*this, previousSurface};

    std::vector<std::int32_t> first, second;
    CollectBreaklines(view, surface, folders, first, second);
    // With no links to enforce the model is not written again.
    if (first.empty()) return 1;
    CPointDatabase* db = m_pPoints;
    if (!db) return 1;

    // The edges are indexed once, before any merge, and the list of missing links is fixed from
    // that. A link that an earlier merge happens to create stays on the list, but then crosses no
    // triangle and is passed over below.
    m_edgeIndex.clear();
    for (int s = 0; s < m_count; ++s) {
        std::int32_t p[3];
        GetTrianglePoints(s, p);
        if (p[0] == -1 || p[1] == -1 || p[2] == -1) continue;
        AddLink(p[0], p[1]);
        AddLink(p[0], p[2]);
        AddLink(p[1], p[2]);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> missing;
    for (std::size_t k = 0; k < first.size(); ++k)
        if (!HasLink(first[k], second[k])) missing.emplace_back(first[k], second[k]);

    bool rebuild = true;
    // Set for the length of the merging loop and put back below. Turning off m_validateBeforeCut
    // makes FindCrossedTriangles take every undeleted triangle without calling ValidateTriangle on
    // it.
    m_keepGridCurrent = true;
    m_validateBeforeCut = false;
    BuildBuckets();

    int counted = 0;
    std::vector<int> crossed;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (progress)
            ShowPercentComplete(*progress, static_cast<double>(i) / missing.size() * 100.0);
        const auto [a, d] = missing[i];
        bool r1, r2, r3;
        if (!IsPointSelected(a, surface, r1, r2, r3) || !IsPointSelected(d, surface, r1, r2, r3))
            continue;
        // The 501st selected link asks for fresh buckets and restarts the count. The request stays
        // set until a link has gone through the merge step, which clears it.
        if (++counted == kRebuildEvery) {
            rebuild = true;
            counted = 0;
        }
        const std::int32_t ia = db->FindPoint(a, false), id = db->FindPoint(d, false);
        if (ia < 0 || id < 0) continue;
        // Either height is enough here; an end without both cannot carry a triangle. The stricter
        // rules of each surface kind were applied when the links were collected.
        auto noHeight = [&](std::int32_t r) {
            return !ValidHeight(db->GetHeight(r)) && !ValidHeight(db->GetDesignHeight(r));
        };
        if (noHeight(ia) || noHeight(id)) continue;
        if ((db->GetFlags(ia) & 0x10) || (db->GetFlags(id) & 0x10)) continue;
        const double ax = db->GetX(ia), ay = db->GetY(ia), dx = db->GetX(id), dy = db->GetY(id);
        FindCrossedTriangles(ax, ay, dx, dy, crossed, rebuild);
        // A link that is already an edge crosses none. A single crossed triangle has no inner side
        // that the link could take the place of, so merging starts at two.
        if (crossed.size() >= 2) {
            if (progress) ShowProgressText(*progress, Format("merging link %ld to %ld", a, d));
            // The result is not needed: a refused link has written its line in the report and kept
            // its triangles, and the run goes on with the next one.
            MergeLink(crossed, a, ax, ay, d, dx, dy);
            rebuild = false;
        }
    }
    m_edgeIndex.clear();
    if (progress) ShowProgressText(*progress, "Reformed the triangles");

    // Marks the grid as out of date and returns the two switches to their values outside a run.
    // The model is written once, after all links, so the stored model never holds a half-finished
    // run.
    m_gridDirty = true;
    m_keepGridCurrent = false;
    m_validateBeforeCut = true;
    WriteModel();
    return 1;
}
