/*
 * Answers height and slope questions by finding the triangle at a place and evaluating the plane
 * through its three corners. Single questions go through a bucket search, a scan of the slots or a
 * nearest-centroid search. Runs of nearby points go through a table of recently used triangles,
 * where a point well inside a triangle that no other comes near needs no search. That table and
 * the stand-alone answers hold only while the revision counters match, so StartAlong has to run
 * before WalkTo or KeepAlong. New triangles take their corner coordinates from the point database
 * when they are added.
 */
#include "surface/Tria.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"

double Tria::PlaneAt(int t, double x, double y, double h0, double h1, double h2) const
{
    return InterpolateHeight(x, y, GetX0(t), GetY0(t), h0, GetX1(t), GetY1(t), h1, GetX2(t),
                             GetY2(t), h2);
}

double Tria::NaturalHeightAt(double x, double y)
{
    int t = FindTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetNaturalHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::DesignHeightAt(double x, double y)
{
    int t = FindTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetDesignHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::HeightAtByScan(double x, double y)
{
    int t = FindTriangleByScan(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::NearestDesignHeightAt(double x, double y)
{
    int t = FindNearestTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetDesignHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

// Nearness is measured to centroids, not sides, so a place inside a large triangle can get a small
// neighbour instead. The strict comparison keeps the lowest slot on a tie, and -1 remains when no
// centroid is nearer than 1e15.
int Tria::FindNearestTriangle(double x, double y) const
{
    double best = 1e15;
    int slot = -1;
    for (int t = 0; t < m_count; ++t) {
        std::size_t at = static_cast<std::size_t>(t);
        if (at >= m_x[0].size() || at >= m_x[1].size() || at >= m_x[2].size()) break;
        double cx = (m_x[0][at] + m_x[1][at] + m_x[2][at]) / 3.0;
        double cy = (m_y[0][at] + m_y[1][at] + m_y[2][at]) / 3.0;
        double d = PointDistance(x, y, cx, cy);
        if (d < best) {
            best = d;
            slot = t;
        }
    }
    return slot;
}

// Where triangles overlap or the point test accepts a shared side for both, the lowest slot wins.
int Tria::FindTriangleByScan(double x, double y)
{
    for (int t = 0; t < m_count; ++t) {
        if (!ValidateTriangle(t)) continue;
        double X[3], Y[3];
        GetTriangleCoordinates(t, X[0], Y[0], X[1], Y[1], X[2], Y[2]);
        if (PointInPolygon(X, Y, 3, x, y) != 0) return t;
    }
    return -1;
}

void Tria::GetSlope(int t, double& aspect, double& slope)
{
    aspect = 0;
    slope = 0;
    if (t < 0) return;
    double x0, y0, x1, y1, x2, y2, h0, h1, h2;
    GetTriangleCoordinates(t, x0, y0, x1, y1, x2, y2);
    GetHeights(t, h0, h1, h2);
    // The plane is sampled at the centroid and one unit east and north of it. A plane is linear,
    // so the differences are its gradient: dx = 3 and dy = 4 give a slope of 5.
    double cx = (x0 + x1 + x2) / 3.0, cy = (y0 + y1 + y2) / 3.0;
    double z0 = InterpolateHeight(cx, cy, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double zx = InterpolateHeight(cx + 1, cy, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double zy = InterpolateHeight(cx, cy + 1, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double dx = zx - z0, dy = zy - z0;
    slope = std::sqrt(dx * dx + dy * dy);
    // An east-west rise this small counts as none, which leaves due north, or pi for south and
    // flat. The other cases add a quarter-turn base to an angle below pi/2: dx = 1, dy = -1 gives
    // pi/2 + pi/4 (south-east), and dx = -1, dy = 1 gives 3pi/2 + pi/4 (north-west).
    if (std::fabs(dx) < 1e-5)
        aspect = dy > 0 ? 0.0 : M_PI;
    else if (dy > 0 && dx > 0)
        aspect = std::atan(dx / dy);
    else if (dy >= 0 && dx < 0)
        aspect = 3 * M_PI / 2 + std::atan(dy / std::fabs(dx));
    else if (dy < 0 && dx < 0)
        aspect = M_PI + std::atan(std::fabs(dx) / std::fabs(dy));
    else
        aspect = M_PI / 2 + std::atan(std::fabs(dy) / dx);
}

void Tria::GetSlopeAt(double x, double y, double& aspect, double& slope)
{
    // Outside the model both stay 0, whereas a flat triangle gives an aspect of pi.
    aspect = 0;
    slope = 0;
    int t = FindTriangle(x, y);
    if (t >= 0) GetSlope(t, aspect, slope);
}

int Tria::AddTriangle(std::int32_t p0, std::int32_t p1, std::int32_t p2)
{
    int n = m_count;
    // The point numbers go in before RefreshTriangle, which reads them to place the corners. The
    // count rises only after the slot is filled.
    SetP0(n, p0);
    SetP1(n, p1);
    SetP2(n, p2);
    SetIndex0(n, m_pPoints ? m_pPoints->FindPoint(p0, false) : -1);
    SetIndex1(n, m_pPoints ? m_pPoints->FindPoint(p1, false) : -1);
    SetIndex2(n, m_pPoints ? m_pPoints->FindPoint(p2, false) : -1);
    RefreshTriangle(n);
    m_count = n + 1;
    m_gridDirty = true;
    if (m_keepGridCurrent) AddToBuckets(n);
    return n;
}

int Tria::RefreshTriangle(int t)
{
    for (int k = 0; k < 3; ++k) {
        std::int32_t number = (k == 0) ? GetP0(t) : (k == 1) ? GetP1(t) : GetP2(t);
        if (t < 0) return 0;
        if (static_cast<std::size_t>(t) >= m_i[k].size())
            m_i[k].resize(static_cast<std::size_t>(t) + 1, -1);
        // The kept index is looked up again only when it no longer fits the point number, so a
        // refresh is cheap while the database is unchanged.
        std::int32_t& cached = m_i[k][static_cast<std::size_t>(t)];
        if (m_pPoints && !CachedIndexHolds(number, cached))
            cached = m_pPoints->FindPoint(number, false);
        // A corner whose point is gone lies "nowhere", which the lookups skip.
        double x = kNoHeight, y = kNoHeight;
        if (m_pPoints && cached >= 0) {
            x = m_pPoints->GetX(cached);
            y = m_pPoints->GetY(cached);
        }
        if (k == 0) {
            SetX0(t, x);
            SetY0(t, y);
        }
        if (k == 1) {
            SetX1(t, x);
            SetY1(t, y);
        }
        if (k == 2) {
            SetX2(t, x);
            SetY2(t, y);
        }
    }
    return 0;
}

namespace {

// A place this far inside a triangle, or farther, is beyond every tolerance
// of the point tests (0.001 across a side or around a corner) of any
// triangle that does not overlap it.
constexpr double kWellInside = 0.003;

// A side the point test treats as level (rise below 1e-6) without being
// level, or so nearly level that its crossing test reaches past its ends:
// a point test by such a side can answer for places far from it.
bool NearlyLevel(double x0, double y0, double x1, double y1)
{
    // An exactly level side is not meant here. A side 200 long that rises 0.001 is, since 0.001 *
    // 1e5 = 100 is less than 200.
    const double dy = std::fabs(y1 - y0), dx = std::fabs(x1 - x0);
    return dy != 0 && (dy < 1e-6 || dy * 1e5 < dx);
}

// Whether the line through a and b keeps the points p on one side and q on
// the other (or on it).
bool Separates(const double ax, const double ay, const double bx, const double by,
               const double P[3][2], const double Q[3][2])
{
    // The cross product's sign tells the side of the line. The first corner of P off the line sets
    // P's side; with all three on it there is no side to speak of, and the answer is no.
    double sp = 0;
    for (int k = 0; k < 3; ++k) {
        const double c = (bx - ax) * (P[k][1] - ay) - (by - ay) * (P[k][0] - ax);
        if (c != 0) {
            sp = c;
            break;
        }
    }
    if (sp == 0) return false;
    // Q may touch the line (c = 0) but may not have a corner on P's side, so triangles that share
    // a side still count as parted.
    for (int k = 0; k < 3; ++k) {
        const double c = (bx - ax) * (Q[k][1] - ay) - (by - ay) * (Q[k][0] - ax);
        if (sp > 0 ? c > 0 : c < 0) return false;
    }
    for (int k = 0; k < 3; ++k) {
        const double c = (bx - ax) * (P[k][1] - ay) - (by - ay) * (P[k][0] - ax);
        if (sp > 0 ? c < 0 : c > 0) return false;
    }
    return true;
}

}  // namespace

// Answers yes only when it can prove it. A needless no costs the caller a search, but a wrong yes
// would make WalkTo skip the search and possibly return another triangle than it would.
bool Tria::StandsAlone(int t)
{
    if (m_aloneGeometry != m_geometryRevision || m_aloneSlots != m_slotsRevision) {
        m_alone.assign(static_cast<std::size_t>(m_count), 0);
        m_aloneGeometry = m_geometryRevision;
        m_aloneSlots = m_slotsRevision;
    }
    // A negative slot turns into a huge position, so it fails both size checks and is answered
    // false without being kept.
    const std::size_t at = static_cast<std::size_t>(t);
    if (at >= m_alone.size()) m_alone.resize(static_cast<std::size_t>(m_count), 0);
    if (at >= m_alone.size()) return false;
    if (m_alone[at] != 0) return m_alone[at] == 1;
    auto answer = [&](bool alone) {
        m_alone[at] = alone ? 1 : 2;
        return alone;
    };
    for (int k = 0; k < 3; ++k)
        if (at >= m_x[k].size() || at >= m_y[k].size()) return answer(false);
    const double T[3][2] = {
        {m_x[0][at], m_y[0][at]}, {m_x[1][at], m_y[1][at]}, {m_x[2][at], m_y[2][at]}};
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        // Coordinates beyond the limit belong to a corner without a point, so such a triangle has
        // no usable place.
        if (std::fabs(T[k][0]) > kNoValueLimit || std::fabs(T[k][1]) > kNoValueLimit ||
            NearlyLevel(T[k][0], T[k][1], T[j][0], T[j][1]))
            return answer(false);
    }
    // The box grows by 0.003 + 0.0011 = 0.0041, just over the well-inside margin plus the point
    // test's 0.001. For a triangle from x = 10 to 20, only others reaching into 9.9959 to 20.0041
    // matter.
    const double reach = kWellInside + 0.0011;
    const double lx = std::min({T[0][0], T[1][0], T[2][0]}) - reach,
                 hx = std::max({T[0][0], T[1][0], T[2][0]}) + reach,
                 ly = std::min({T[0][1], T[1][1], T[2][1]}) - reach,
                 hy = std::max({T[0][1], T[1][1], T[2][1]}) + reach;
    if (m_gridN < 1 || m_buckets.empty()) return answer(false);
    int c0, c1, r0, r1;
    BucketRange(t, c0, c1, r0, r1);
    // A neighbour that lies in several of these buckets is simply tested again, with the same
    // result.
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            for (const int s : m_buckets[static_cast<std::size_t>(c) * m_gridN + r]) {
                if (s == t) continue;
                const std::size_t o = static_cast<std::size_t>(s);
                bool placed = true;
                double S[3][2];
                for (int k = 0; k < 3; ++k) {
                    if (o >= m_x[k].size() || o >= m_y[k].size()) return answer(false);
                    S[k][0] = m_x[k][o];
                    S[k][1] = m_y[k][o];
                    if (std::fabs(S[k][0]) > kNoValueLimit || std::fabs(S[k][1]) > kNoValueLimit)
                        placed = false;
                }
                // Corners beyond the value limit are never found.
                if (!placed) continue;
                if (std::max({S[0][0], S[1][0], S[2][0]}) < lx ||
                    std::min({S[0][0], S[1][0], S[2][0]}) > hx ||
                    std::max({S[0][1], S[1][1], S[2][1]}) < ly ||
                    std::min({S[0][1], S[1][1], S[2][1]}) > hy)
                    continue;
                // Such a side of a neighbour could make the point test claim places inside t, even
                // if the two triangles do not touch.
                for (int k = 0; k < 3; ++k)
                    if (NearlyLevel(S[k][0], S[k][1], S[(k + 1) % 3][0], S[(k + 1) % 3][1]))
                        return answer(false);
                // Two triangles that do not overlap have a side of one whose
                // line parts them.
                bool apart = false;
                for (int k = 0; k < 3 && !apart; ++k) {
                    const int j = (k + 1) % 3;
                    apart = Separates(T[k][0], T[k][1], T[j][0], T[j][1], T, S) ||
                            Separates(S[k][0], S[k][1], S[j][0], S[j][1], S, T);
                }
                if (!apart) return answer(false);
            }
    return answer(true);
}

void Tria::StartAlong()
{
    // The buckets must be current before any triangle is kept, because StandsAlone searches them
    // for neighbours.
    if (m_gridDirty) BuildBuckets();
    const std::uint64_t records = RecordsRevision();
    // Without a revision of the records nothing kept can be trusted.
    if (m_along.size() != kAlongSize || m_alongGeometry != m_geometryRevision ||
        m_alongSlots != m_slotsRevision || m_alongRecords != records || records == 0) {
        // Setting slot to -1 is enough to drop an entry, since an entry's slot is compared with
        // the wanted one before its other fields are used.
        if (m_along.size() != kAlongSize)
            m_along.assign(kAlongSize, AlongTriangle{});
        else
            for (AlongTriangle& e : m_along) e.slot = -1;
        m_alongGeometry = m_geometryRevision;
        m_alongSlots = m_slotsRevision;
        m_alongRecords = records;
    }
}

const Tria::AlongTriangle* Tria::KeepAlong(int t, const double X[3], const double Y[3],
                                           const std::int32_t* I)
{
    // The low 12 bits of the slot pick the place, so slots 5 and 4101 share one and the later
    // displaces the earlier.
    AlongTriangle& e = m_along[static_cast<std::size_t>(t) & (kAlongSize - 1)];
    if (e.slot == t) return &e;
    e.slot = t;
    e.next[0] = e.next[1] = e.next[2] = -1;
    // Twice the signed area, positive for counter-clockwise corners. Its sign turns the sides
    // below so that the inside is positive for either winding; a triangle without area has no
    // inside and cannot stand alone.
    const double turn = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    e.alone = turn != 0 && StandsAlone(t);
    const double sign = turn > 0 ? 1 : -1;
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        e.X[k] = X[k];
        e.Y[k] = Y[k];
        const double dx = X[j] - X[k], dy = Y[j] - Y[k];
        e.dx[k] = sign * dx;
        e.dy[k] = sign * dy;
        // The side test yields distance times side length, so comparing squares avoids a root. For
        // a side 10 long, reach is 0.000009 * 100 = 0.0009; a point 0.005 inside gives 0.05
        // squared = 0.0025 and passes, one 0.002 inside gives 0.0004 and does not.
        e.reach[k] = kWellInside * kWellInside * (dx * dx + dy * dy);
    }
    std::int32_t index[3];
    if (I) {
        index[0] = I[0], index[1] = I[1], index[2] = I[2];
    } else {
        index[0] = GetIndex0(t), index[1] = GetIndex1(t), index[2] = GetIndex2(t);
    }
    double natural[3], design[3];
    e.same = true;
    for (int k = 0; k < 3; ++k) {
        const bool found = m_pPoints && index[k] >= 0;
        natural[k] = found ? m_pPoints->GetHeight(index[k]) : kNoHeight;
        design[k] = found ? m_pPoints->GetDesignHeight(index[k]) : kNoHeight;
        // Compared by bits so that the natural height can stand in for the design height exactly;
        // == would take 0.0 and -0.0 as alike.
        e.same = e.same && std::bit_cast<std::uint64_t>(natural[k]) ==
                               std::bit_cast<std::uint64_t>(design[k]);
    }
    e.natural.Through(X[0], Y[0], natural[0], X[1], Y[1], natural[1], X[2], Y[2], natural[2]);
    e.design.Through(X[0], Y[0], design[0], X[1], Y[1], design[1], X[2], Y[2], design[2]);
    return &e;
}

// Tries the last triangle, then the neighbour remembered across one side, then the full search.
// The first two answer only for a point well inside a triangle that stands alone, which keeps the
// result equal to the search's.
const Tria::AlongTriangle* Tria::WalkTo(const AlongTriangle* from, double x, double y)
{
    // The sides of the last triangle the point is not well inside.
    int out = -1, outs = 0;
    if (from) {
        for (int k = 0; k < 3; ++k) {
            const double c = from->dx[k] * (y - from->Y[k]) - from->dy[k] * (x - from->X[k]);
            // Written as a negation so that a NaN coordinate counts as not inside and falls
            // through to the search.
            if (!(c > 0 && c * c > from->reach[k])) {
                out = k;
                ++outs;
            }
        }
        if (outs == 0 && from->alone) return from;
        // Across one side: the triangle found there last time, when the
        // point is well inside it and it stands alone.
        if (outs == 1 && from->next[out] >= 0) {
            const int t = from->next[out];
            const AlongTriangle& e = m_along[static_cast<std::size_t>(t) & (kAlongSize - 1)];
            // The neighbour's place may have been taken by another slot since, so the slot is
            // checked before its data is used.
            if (e.slot == t && e.alone) {
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    const double c = e.dx[k] * (y - e.Y[k]) - e.dy[k] * (x - e.X[k]);
                    inside = c > 0 && c * c > e.reach[k];
                }
                if (inside) return &e;
            }
        }
    }
    double X[3], Y[3];
    std::int32_t I[3];
    bool indexesKnown = false;
    const int t = FindTriangleWithIndexes(x, y, X, Y, I, indexesKnown);
    if (t < 0) return nullptr;
    // The corners' records are read once the triangle is known to stand
    // alone: ask for them now.
    if (indexesKnown && m_pPoints)
        for (const std::int32_t index : I) m_pPoints->PrefetchCornerFields(index);
    // Must come before KeepAlong, which may overwrite from's own entry when both slots share a
    // place. A point just inside the side can make t the same slot as from; that does no harm, as
    // the neighbour is tested again before use.
    if (outs == 1) m_along[static_cast<std::size_t>(from->slot) & (kAlongSize - 1)].next[out] = t;
    return KeepAlong(t, X, Y, indexesKnown ? I : nullptr);
}

int Tria::FindTriangleAlong(int& hint, double x, double y, double X[3], double Y[3])
{
    StartAlong();
    const AlongTriangle* from = nullptr;
    // A hint whose entry was dropped or displaced is ignored, and the point is then found by the
    // full search.
    if (hint >= 0) {
        const AlongTriangle& e = m_along[static_cast<std::size_t>(hint) & (kAlongSize - 1)];
        if (e.slot == hint) from = &e;
    }
    const AlongTriangle* at = WalkTo(from, x, y);
    hint = at ? at->slot : -1;
    // When no triangle is found, X and Y keep what the caller had in them.
    if (at)
        for (int k = 0; k < 3; ++k) {
            X[k] = at->X[k];
            Y[k] = at->Y[k];
        }
    return hint;
}

void Tria::NaturalAndDesignHeightsAlong(const double* x, const double* y, std::size_t n,
                                        double* natural, double* design)
{
    if (n == 0) return;
    StartAlong();
    const AlongTriangle* at = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        // The pointer stays valid through the run because entries are overwritten in place and the
        // table is not resized after StartAlong. After a miss it is null, so the next point starts
        // with a search.
        at = WalkTo(at, x[i], y[i]);
        if (!at) {
            natural[i] = design[i] = kNoHeight;
            continue;
        }
        natural[i] = at->natural.At(x[i], y[i]);
        design[i] = at->same ? natural[i] : at->design.At(x[i], y[i]);
    }
}
