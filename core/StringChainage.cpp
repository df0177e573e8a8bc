// Vertex coordinates through the point database, chainage along a string and
// the point at a chainage with a sideways offset.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "platform/Prompt.h"

using core::kStringNoValue;
using core::kStringOffChainage;
using core::kVertexArcCCW;
using core::kVertexArcCW;
using core::kVertexSpiral;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

bool IsArcCentre(int type)
{
    return type == kVertexArcCW || type == kVertexArcCCW;
}

}  // namespace

// ---------------------------------------------------------------- coordinates

int CStringStore::GetVertexRecord(int i, int j)
{
    StringVertex* v = m_strings.GetVertex(i, j);
    if (!v || !m_points) return -1;
    // The cached record counts only while it is in range and still holds this vertex's point
    // number, so records that have moved are noticed here.
    if (v->record >= 0 && v->record < m_points->GetCount() &&
        m_points->GetPointNumber(v->record) == v->point)
        return v->record;
    // A negative result is stored too; it fails the test above, so the next call searches again.
    v->record = m_points->FindPoint(v->point);
    return v->record;
}

// Returns 0 when the vertex's point is found and 1 when it is not, so the result is not to be read
// as a truth value.
int CStringStore::IsVertexCurrent(int i, int j)
{
    return GetVertexRecord(i, j) >= 0 ? 0 : 1;
}

// On failure x and y are left untouched; callers must test the result before using them.
bool CStringStore::Coordinates(int i, int j, double* x, double* y)
{
    const int record = GetVertexRecord(i, j);
    if (record < 0) return false;
    *x = m_points->GetX(record);
    *y = m_points->GetY(record);
    return true;
}

// heightKind 1 takes the height, 2 the design height and any other value the surface height. On
// failure all three outputs become kStringNoValue.
bool CStringStore::GetVertexCoordinates(int i, int j, double* x, double* y, double* z,
                                        int heightKind)
{
    const int record = GetVertexRecord(i, j);
    if (record < 0) {
        *x = *y = *z = kStringNoValue;
        return false;
    }
    *x = m_points->GetX(record);
    *y = m_points->GetY(record);
    if (heightKind == 1)
        *z = m_points->GetHeight(record);
    else if (heightKind == 2)
        *z = m_points->GetDesignHeight(record);
    else
        *z = m_points->GetSurfaceHeight(record);
    return true;
}

// Unlike GetVertexCoordinates, a failure leaves the outputs as they were.
bool CStringStore::GetVertexCoordinatesEx(int i, int j, double* x, double* y, double* designHeight)
{
    const int record = GetVertexRecord(i, j);
    if (record < 0) return false;
    *x = m_points->GetX(record);
    *y = m_points->GetY(record);
    *designHeight = m_points->GetDesignHeight(record);
    return true;
}

int CStringStore::GetStringCoordinates(int i, std::vector<double>& X, std::vector<double>& Y,
                                       std::vector<double>& Z)
{
    X.clear();
    Y.clear();
    Z.clear();
    const int n = GetVertexCount(i);
    for (int j = 0; j < n; ++j) {
        double x, y, z;
        // The result is ignored on purpose: a vertex without a point still adds an entry, of
        // kStringNoValue, so index j in the arrays stays vertex j.
        GetVertexCoordinates(i, j, &x, &y, &z, 0);
        X.push_back(x);
        Y.push_back(y);
        Z.push_back(z);
    }
    return n;
}

// ---------------------------------------------------------------- chainage

double CStringStore::GetStartChainage(int i)
{
    // The start chainage is kept with the first vertex's point; a missing point, NaN or a value
    // beyond the limit counts as 0.
    const int record = GetVertexRecord(i, 0);
    if (record < 0) return 0;
    const double c = m_points->GetChainage(record);
    if (std::isnan(c) || std::fabs(c) > CPointDatabase::kNoValueLimit) return 0;
    return c;
}

// Adds up segment lengths from the start chainage until vertex v is reached. An arc takes three
// vertices (start, centre, end), and its centre has no chainage of its own: asking for it gives 0,
// as does a v past the end.
double CStringStore::GetChainageAtVertex(int i, int v)
{
    double C = GetStartChainage(i);
    if (v == 0) return C;
    const int n = GetVertexCount(i);
    double x0, y0;
    if (!Coordinates(i, 0, &x0, &y0)) return 0;

    for (int q = 1; q < n; ++q) {
        double px, py;
        if (!Coordinates(i, q - 1, &px, &py)) continue;
        const int type = GetVertexTypeByte(i, q);

        if (IsArcCentre(type) && q < n - 1) {
            double cx, cy, ex, ey;
            if (!Coordinates(i, q, &cx, &cy) || !Coordinates(i, q + 1, &ex, &ey)) continue;
            const double r = PointDistance(px, py, cx, cy);
            double B = PointBearing(cx, cy, px, py);
            double A = PointBearing(cx, cy, ex, ey);
            double sweep;
            if (type == kVertexArcCW) {
                // Bearings grow clockwise, so a clockwise sweep is end less start. From 350 to 10
                // degrees the end becomes 370 and the sweep 20; the other direction mirrors this.
                if (B > A) A += kTwoPi;
                sweep = A - B;
            } else {
                if (B < A) B += kTwoPi;
                sweep = B - A;
            }
            // An arc that ends where it starts is a full circle, not an arc of no length.
            if (std::fabs(sweep) < 1e-6)
                sweep = kTwoPi;
            else if (sweep >= kTwoPi)
                sweep -= kTwoPi;
            else if (sweep < 0)
                sweep += kTwoPi;
            C += sweep * r;
            ++q;  // the chainage just computed belongs to the arc's end
            if (q == v) return C;
            continue;
        }

        const int before = GetVertexTypeByte(i, q - 1);
        // Spiral into an arc: q-2 lies on the tangent, q-1 and q are the spiral's ends and q+1 is
        // the arc's centre. The bounds on q keep q-2 and q+1 inside the string.
        if (q >= 2 && q < n - 1 && type == kVertexSpiral && before == kVertexSpiral &&
            IsArcCentre(GetVertexTypeByte(i, q + 1))) {
            double tx, ty, sx, sy, ex, ey, cx, cy;
            if (!Coordinates(i, q - 2, &tx, &ty) || !Coordinates(i, q - 1, &sx, &sy) ||
                !Coordinates(i, q, &ex, &ey) || !Coordinates(i, q + 1, &cx, &cy))
                continue;
            C += SpiralLength(PointBearing(tx, ty, sx, sy), sx, sy, ex, ey, cx, cy,
                              GetVertexTypeByte(i, q + 1));
        } else if (q >= 3 && q < n - 1 && type == kVertexSpiral && before == kVertexSpiral &&
                   IsArcCentre(GetVertexTypeByte(i, q - 2))) {
            double cx, cy, ex, ey, sx, sy, tx, ty;
            if (!Coordinates(i, q - 2, &cx, &cy) || !Coordinates(i, q - 1, &ex, &ey) ||
                !Coordinates(i, q, &sx, &sy) || !Coordinates(i, q + 1, &tx, &ty))
                continue;
            // Spiral out of an arc, computed backwards from its tangent end q: the bearing is
            // turned by half a circle and the arc type negated, because a curve run backwards
            // turns the other way.
            C += SpiralLength(PointBearing(sx, sy, tx, ty) + kPi, sx, sy, ex, ey, cx, cy,
                              -GetVertexTypeByte(i, q - 2));
        } else {
            double ex, ey;
            if (!Coordinates(i, q, &ex, &ey)) continue;
            // Everything else counts as a straight line, including a spiral vertex with no arc
            // centre where the tests above look for one.
            C += PointDistance(px, py, ex, ey);
        }
        if (q == v) return C;
    }
    return 0;
}

// Walks the segments as GetChainageAtVertex does, with c the chainage at the current segment's
// start, and places the point on the first one that takes t. A positive offset lies to the right
// of travel. Returns 1 when placed, 0 when the first vertex has no point, and -1 when a segment's
// points are missing or no segment takes t.
int CStringStore::PointAtChainage(int i, double t, double offset, double* x, double* y, bool mitre)
{
    // The closed flags of the whole store are refreshed when its strings have
    // changed since they were last marked; the string asked about is always
    // looked at afresh, since its points may have moved.
    if (m_closedMarkedAt != m_generation) MarkClosedStrings();
    StringRecord* record = Rec(i);
    if (record) record->closed = ClosedNow(i) ? 1 : 0;
    const bool closed = record && record->closed;
    const int n = GetVertexCount(i);

    // The end of a closed string is moved to its start, so that the corner there is handled once,
    // at q == 1. With a start of 0 and a length of 400, t = 400 becomes 0.
    if (closed && std::fabs(t - GetChainageAtVertex(i, n - 1)) < 0.001) t = GetStartChainage(i);

    *x = *y = 0;
    const int first = GetVertexRecord(i, 0);
    if (first < 0) return 0;
    // The same fallback to 0 as in GetStartChainage, which the walk must agree with, but here NaN
    // is also reported to the user.
    double c = m_points->GetChainage(first);
    if (std::isnan(c)) {
        char text[64];
        std::snprintf(text, sizeof text, "point %d has invalid chainage", GetVertexPoint(i, 0));
        platform::CurrentPrompt().Message(text);
        c = 0;
    }
    if (std::fabs(c) > CPointDatabase::kNoValueLimit) c = 0;

    for (int q = 1; q < n; ++q) {
        double px, py;
        if (!Coordinates(i, q - 1, &px, &py)) return -1;
        const int type = GetVertexTypeByte(i, q);

        if (IsArcCentre(type)) {
            double qx, qy, ex, ey;
            if (!Coordinates(i, q, &qx, &qy) || !Coordinates(i, q + 1, &ex, &ey)) return -1;
            const double r = PointDistance(px, py, qx, qy);
            const double L = PointBearing(qx, qy, px, py);
            const double K = PointBearing(qx, qy, ex, ey);
            // The raw difference may be negative and is folded below: clockwise from 350 to 10
            // degrees gives -340, then 20.
            double sweep = type == kVertexArcCW ? K - L : L - K;
            if (std::fabs(sweep) < 1e-6) {
                sweep = kTwoPi;
            } else {
                if (sweep >= kTwoPi) sweep -= kTwoPi;
                if (sweep < 0) sweep += kTwoPi;
            }
            const double end = c + sweep * r;
            // The tolerance at both ends lets a t that rounding has put just outside the arc still
            // land on it.
            if (c - 0.001 < t && t < end + 0.001) {
                double angle = 0;
                // Guards the division for an arc of almost no length. Otherwise the turn is
                // proportional to the distance: halfway along a quarter circle turns 45 degrees.
                if (end - c >= 1e-6) {
                    const double turned = (t - c) * sweep / (end - c);
                    angle = type == kVertexArcCW ? L + turned : L - turned;
                }
                double dx, dy;
                // The centre of a clockwise arc is on the right, so an offset to the right
                // shortens the radius: r = 100 and offset 5 give 95, or 105 counterclockwise.
                PolarOffset(angle, type == kVertexArcCW ? r - offset : r + offset, &dx, &dy);
                *x = qx + dx;
                *y = qy + dy;
                return 1;
            }
            c = end;
            // Steps over the centre, so that the next segment starts at the arc's end.
            ++q;
            continue;
        }

        const int before = GetVertexTypeByte(i, q - 1);
        if (q >= 2 && q < n - 1 && type == kVertexSpiral && before == kVertexSpiral &&
            IsArcCentre(GetVertexTypeByte(i, q + 1))) {
            double tx, ty, sx, sy, ex, ey, cx, cy;
            if (!Coordinates(i, q - 2, &tx, &ty) || !Coordinates(i, q - 1, &sx, &sy) ||
                !Coordinates(i, q, &ex, &ey) || !Coordinates(i, q + 1, &cx, &cy))
                continue;
            const double bearing = PointBearing(tx, ty, sx, sy);
            const int direction = GetVertexTypeByte(i, q + 1);
            const double length = SpiralLength(bearing, sx, sy, ex, ey, cx, cy, direction);
            if (c - 0.001 < t && t < c + length + 0.001) {
                SpiralPoint(t - c, offset, x, y, bearing, sx, sy, ex, ey, cx, cy, direction);
                return 1;
            }
            c += length;
            continue;
        }
        if (q >= 3 && q < n - 1 && type == kVertexSpiral && before == kVertexSpiral &&
            IsArcCentre(GetVertexTypeByte(i, q - 2))) {
            double cx, cy, ex, ey, sx, sy, tx, ty;
            if (!Coordinates(i, q - 2, &cx, &cy) || !Coordinates(i, q - 1, &ex, &ey) ||
                !Coordinates(i, q, &sx, &sy) || !Coordinates(i, q + 1, &tx, &ty))
                continue;
            // The same backward setup as in GetChainageAtVertex; the two must stay alike or
            // chainages and points would disagree. With length 60 and t 20 past c, the point is 40
            // from the tangent end.
            const double bearing = PointBearing(sx, sy, tx, ty) + kPi;
            const int direction = -GetVertexTypeByte(i, q - 2);
            const double length = SpiralLength(bearing, sx, sy, ex, ey, cx, cy, direction);
            if (c - 0.001 < t && t < c + length + 0.001) {
                // Measured back from the tangent point, so the sides swap.
                SpiralPoint(length - (t - c), -offset, x, y, bearing, sx, sy, ex, ey, cx, cy,
                            direction);
                return 1;
            }
            c += length;
            continue;
        }

        // A straight segment from P to E.
        double ex, ey;
        if (!Coordinates(i, q, &ex, &ey)) return -1;
        const double length = PointDistance(px, py, ex, ey);
        const double end = c + length;

        // An open string's first vertex has no corner and falls through to the range test. In a
        // closed string the last vertex repeats the first, so the neighbour before vertex 0 is
        // n-2.
        if (std::fabs(t - c) < 0.001 && (q > 1 || closed)) {
            // At vertex q-1: on the bisector of its corner.
            const int previous = q == 1 ? n - 2 : q - 2;
            double bx, by;
            if (!Coordinates(i, previous, &bx, &by)) return -1;
            double B = PointBearing(px, py, bx, by);
            double F = PointBearing(px, py, ex, ey);
            double angle, direction;
            // B looks back and F forward. The angle is measured clockwise from F to B for the
            // right side, and from B to F for the left. Going north and then east, F = 90 and B =
            // 180 degrees: the right bisector is 135, the left one 315.
            if (offset >= 0) {
                if (B < F) B += kTwoPi;
                angle = B - F;
                direction = F + angle / 2;
            } else {
                if (F < B) F += kTwoPi;
                angle = F - B;
                direction = B + angle / 2;
            }
            if (direction > kTwoPi) direction -= kTwoPi;
            double distance = offset;
            if (mitre) {
                // Lengthens the offset so that it meets the offset lines of both segments: a 90
                // degree angle and offset 5 give 5 / cos 45 = 7.07. Where the cosine is 0.1 or
                // less the plain offset stays, which keeps the spike under ten times the offset.
                const double d = std::fabs(kPi / 2 - angle / 2);
                if (std::cos(d) > 0.1) distance = offset / std::cos(d);
            }
            double dx, dy;
            // The direction already points to the chosen side, so the sign of the offset is
            // dropped.
            PolarOffset(direction, std::fabs(distance), &dx, &dy);
            *x = px + dx;
            *y = py + dy;
            return 1;
        }

        // The last 0.001 is left to the next segment, so that a t at a vertex gets the corner
        // treatment. Straight first and last segments also run on beyond the string: with c = 100
        // and length 50, t = 90 gives f = -0.2.
        if ((c - 0.001 < t && t < end - 0.001) || (q == 1 && t < end - 0.001) ||
            (q == n - 1 && t > c - 0.001)) {
            // A segment of no length has no direction to run along or to
            // offset from: the point is its start.
            const double f = length > 0 ? (t - c) / length : 0;
            double dx = 0, dy = 0;
            if (length > 0) PolarOffset(PointBearing(px, py, ex, ey) + kPi / 2, offset, &dx, &dy);
            *x = px + (ex - px) * f + dx;
            *y = py + (ey - py) * f + dy;
            return 1;
        }
        c = end;
    }

    *x = *y = kStringOffChainage;
    // Only here are x and y kStringOffChainage; the failures inside the loop leave them at 0. A
    // string ending in an arc or spiral gets here when t is past its end, since only straight
    // segments are extended.
    return -1;
}
