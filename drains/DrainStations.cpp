// The drain's stations: points along the alignment at a fixed spacing, at
// every node and three to a bend, each with a left and a right corridor edge
// point; the section lines from the stations to those points, kept from
// crossing; the queries along the stations.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"

namespace drains {

namespace {

// Turns the alignment's nodes into a row of centre points, each with edge points one corridor
// width to its sides, held in parallel arrays where one index means one station. BuildStations
// fills the arrays and then has Untangle move the edge points whose section lines cross. A side
// without an edge point holds kNoValue in both coordinates, so readers test a side before they use
// it. The queries read the finished arrays by station number or by distance along the centres.
// While m_Locked is set, neither clearing nor building touches the arrays.
constexpr double kPi = 3.14159265358979323846;
// A bend below this counts as the alignment running straight on (5 degrees).
constexpr double kStraight = 0.08726646259971647;
// Nodes closer than this to the one before are the same node.
constexpr double kSameNode = 0.001;

bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

struct Station {
    double cx, cy, lx, ly, rx, ry, angle;
};

}  // namespace

void CDrain::ClearStations()
{
    if (m_Locked) return;
    m_LeftX.clear();
    m_LeftY.clear();
    m_CentreX.clear();
    m_CentreY.clear();
    m_RightX.clear();
    m_RightY.clear();
    m_StationAngles.clear();
}

// Walks the legs between the kept nodes: a leg adds its start node, the points inside it and, if
// it is the last, its end node. Fewer than two distinct nodes give no leg and so no station. A
// locked drain, or one without any nodes, returns before the old stations are cleared.
void CDrain::BuildStations(CDrainView& view)
{
    if (m_Locked || m_NodeX.empty()) return;
    ClearStations();
    const double spacing = view.IsMetric() ? 10.0 : 30.0;
    const double width = m_CorridorWidth;

    // Coincident nodes have no bearing between them: the alignment is the
    // nodes with each one closer than kSameNode to the one before left out.
    std::vector<double> nx, ny;
    const std::size_t count = std::min(m_NodeX.size(), m_NodeY.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The distance is taken from the last node kept, not the last one read: nodes at 0, 0.0006
        // and 0.0012 along a line keep the first and the third.
        if (!nx.empty() && PointDistance(nx.back(), ny.back(), m_NodeX[i], m_NodeY[i]) < kSameNode)
            continue;
        nx.push_back(m_NodeX[i]);
        ny.push_back(m_NodeY[i]);
    }

    // Each call pushes to all seven arrays, with kNoValue for an absent side, which keeps one
    // index on one station. The bearing given for an absent side is not read, hence the zeros
    // passed at bends.
    auto add = [&](double cx, double cy, double leftBearing, double rightBearing, double angle,
                   bool left, bool right) {
        double dx = 0, dy = 0;
        m_CentreX.push_back(cx);
        m_CentreY.push_back(cy);
        if (left) {
            PolarOffset(leftBearing, width, &dx, &dy);
            m_LeftX.push_back(cx + dx);
            m_LeftY.push_back(cy + dy);
        } else {
            m_LeftX.push_back(kNoValue);
            m_LeftY.push_back(kNoValue);
        }
        if (right) {
            PolarOffset(rightBearing, width, &dx, &dy);
            m_RightX.push_back(cx + dx);
            m_RightY.push_back(cy + dy);
        } else {
            m_RightX.push_back(kNoValue);
            m_RightY.push_back(kNoValue);
        }
        m_StationAngles.push_back(angle);
    };

    const std::size_t n = nx.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double px = nx[i], py = ny[i], qx = nx[i + 1], qy = ny[i + 1];
        const double b = PointBearing(px, py, qx, qy);
        if (i == 0) {
            add(px, py, b - kPi / 2, b + kPi / 2, kPi, true, true);
        } else {
            // m looks back to the previous node and o ahead to the next, raised by a full turn if
            // needed so that v, the angle from m round to o, is not negative. With bearings
            // clockwise from north, going north and then east gives m = pi, o = 5 pi/2 and v = 3
            // pi/2, a right turn; the bisector w is 7 pi/4, north-west, on the outside.
            const double m = PointBearing(px, py, nx[i - 1], ny[i - 1]);
            double o = b;
            if (o < m) o += 2 * kPi;
            const double v = o - m;
            double w = m + v / 2;
            if (w > 2 * kPi) w -= 2 * kPi;
            if (std::fabs(v - kPi) < kStraight) {
                add(px, py, m + kPi / 2, m + 3 * kPi / 2, kPi, true, true);
            } else if (v >= kPi) {
                // Turning right: the left side is the outside.
                add(px, py, m + kPi / 2, 0, kPi, true, false);
                // The three stations of a bend share one centre: square to the incoming leg, on
                // the bisector, square to the outgoing leg. Only the middle one has an inner edge
                // point and carries the turn angle v.
                add(px, py, w, w + kPi, v, true, true);
                add(px, py, o - kPi / 2, 0, kPi, true, false);
            } else {
                // Turning left: the right side is the outside.
                add(px, py, 0, m - kPi / 2, kPi, false, true);
                add(px, py, w, w + kPi, v, true, true);
                add(px, py, 0, o + kPi / 2, kPi, false, true);
            }
        }
        const double length = PointDistance(px, py, qx, qy);
        // The last point inside a leg stays more than one spacing from the end node, so no short
        // gap is left there. A leg of 35 at spacing 10 gets points at 10 and 20, then a gap of 15;
        // a leg of 20 gets none.
        for (int k = 1; k * spacing < length - spacing; ++k) {
            const double f = k * spacing / length;
            add(px + f * (qx - px), py + f * (qy - py), b - kPi / 2, b + kPi / 2, kPi, true, true);
        }
        if (i + 2 == n) add(qx, qy, b - kPi / 2, b + kPi / 2, kPi, true, true);
    }

    // Runs once the whole row is there, since a line may cross one many stations ahead: up to 50
    // are tried on the right and 20 on the left.
    Untangle(m_CentreX, m_CentreY, m_RightX, m_RightY, 50);
    Untangle(m_CentreX, m_CentreY, m_LeftX, m_LeftY, 20);
}

// Flags the edge points whose centre-to-edge lines cross, then spreads each flagged run along a
// straight line towards the next sound edge point. Only ex and ey change; the centres stay.
void CDrain::Untangle(const std::vector<double>& cx, const std::vector<double>& cy,
                      std::vector<double>& ex, std::vector<double>& ey, int lookAhead)
{
    const int n = static_cast<int>(std::min({cx.size(), cy.size(), ex.size(), ey.size()}));
    enum : std::int16_t { kSound = 0, kCrossing = 1, kNone = 2 };
    std::vector<std::int16_t> flag(static_cast<std::size_t>(n), kSound);
    for (int i = 0; i < n; ++i)
        if (!Present(ex[i], ey[i])) flag[i] = kNone;

    for (int q = 0; q < n; ++q) {
        if (flag[q] == kNone) continue;
        for (int s = q + 1; s < n; ++s) {
            if (flag[s] == kNone) continue;
            if (s > q + lookAhead) break;
            double x = 0, y = 0;
            // A crossing close to either centre is passed over. Lines from the shared centre of a
            // bend meet at that centre, at distance 0, and must not count as tangled.
            if (SegmentIntersection(cx[q], cy[q], ex[q], ey[q], cx[s], cy[s], ex[s], ey[s], &x,
                                    &y) &&
                PointDistance(cx[q], cy[q], x, y) > 10.0 &&
                PointDistance(cx[s], cy[s], x, y) > 1.0) {
                flag[q] = kCrossing;
                flag[s] = kCrossing;
            }
        }
    }

    for (int r = 0; r < n; ++r) {
        if (flag[r] != kSound) continue;
        int e = r + 1;
        bool crossed = false;
        while (e < n && flag[e] != kSound) {
            crossed = crossed || flag[e] == kCrossing;
            ++e;
        }
        // A run of nothing but missing edges has no point to move, and a run that reaches the last
        // station has no sound point to aim at, so both stay as they are. So does a run ahead of
        // the first sound station, because r has to be sound.
        if (!crossed || e >= n) continue;
        int first = r + 1;
        while (first < e && flag[first] == kNone) ++first;
        const double sx = ex[first], sy = ey[first];
        const double tx = ex[e], ty = ey[e];
        // The first present point of the run keeps its place, as k starts at 0. With r = 4, e = 8
        // and no edge missing, points 5, 6 and 7 land at 0, 1/3 and 2/3 of the way from point 5 to
        // point 8.
        const int steps = e - r - 1;
        int k = 0;
        for (int i = r + 1; i < e; ++i) {
            if (flag[i] == kNone) continue;
            const double f = static_cast<double>(k) / steps;
            ex[i] = sx + (tx - sx) * f;
            ey[i] = sy + (ty - sy) * f;
            ++k;
        }
    }
}

int CDrain::GetStationCount() const
{
    // The shortest array sets the count, so an index below it is valid in all six.
    return static_cast<int>(std::min({m_CentreX.size(), m_CentreY.size(), m_LeftX.size(),
                                      m_LeftY.size(), m_RightX.size(), m_RightY.size()}));
}

bool CDrain::GetStationPoints(int station, double& lx, double& ly, double& cx, double& cy,
                              double& rx, double& ry) const
{
    // A true result says only that the station exists; a side of it may still be kNoValue.
    if (station < 0 || station >= GetStationCount()) {
        lx = ly = cx = cy = rx = ry = kNoValue;
        return false;
    }
    const auto i = static_cast<std::size_t>(station);
    lx = m_LeftX[i];
    ly = m_LeftY[i];
    cx = m_CentreX[i];
    cy = m_CentreY[i];
    rx = m_RightX[i];
    ry = m_RightY[i];
    return true;
}

// The line runs from left to right, and offset is where it starts relative to the centre: minus
// half its length with both sides, minus its whole length with the left alone, 0 with the right
// alone. Edges 20 out on both sides give -20. On failure x1 and y1 become kNoValue while x2 and y2
// keep what the caller had in them.
bool CDrain::GetSectionLine(int station, double& x1, double& y1, double& x2, double& y2,
                            double& offset) const
{
    double lx, ly, cx, cy, rx, ry;
    offset = 0;
    if (GetStationPoints(station, lx, ly, cx, cy, rx, ry) && Present(cx, cy)) {
        const bool left = Present(lx, ly), right = Present(rx, ry);
        if (left && right) {
            x1 = lx, y1 = ly, x2 = rx, y2 = ry;
            offset = -PointDistance(lx, ly, rx, ry) / 2;
            return true;
        }
        if (left) {
            x1 = lx, y1 = ly, x2 = cx, y2 = cy;
            offset = -PointDistance(lx, ly, cx, cy);
            return true;
        }
        if (right) {
            x1 = cx, y1 = cy, x2 = rx, y2 = ry;
            return true;
        }
    }
    x1 = y1 = kNoValue;
    return false;
}

void CDrain::GetPointAtChainage(double distance, double& x, double& y) const
{
    x = y = kNoValue;
    const int n = GetStationCount();
    if (n < 2) return;
    double a = 0;
    for (int i = 1; i < n; ++i) {
        const double length =
            PointDistance(m_CentreX[i - 1], m_CentreY[i - 1], m_CentreX[i], m_CentreY[i]);
        const double h = a + length;
        // Steps of no length, as between the stations of a bend, are skipped because f divides by
        // the length. The 0.001 margin lets a distance rounded just past either end still find a
        // point. With centres at 0, 10 and 20, a distance of 14 gives a = 10 and f = 0.4. Beyond
        // the ends the point stays kNoValue.
        if (length >= 0.001 && distance > a - 0.001 && distance < h + 0.001) {
            const double f = (distance - a) / length;
            x = m_CentreX[i - 1] + f * (m_CentreX[i] - m_CentreX[i - 1]);
            y = m_CentreY[i - 1] + f * (m_CentreY[i] - m_CentreY[i - 1]);
            return;
        }
        a = h;
    }
}

// Running sums along the centres from 0 at the first station. The stations of one bend share a
// distance, so the values do not strictly rise.
std::vector<double> CDrain::StationDistances() const
{
    const int n = GetStationCount();
    std::vector<double> d(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i < n; ++i)
        d[i] = d[i - 1] +
               PointDistance(m_CentreX[i - 1], m_CentreY[i - 1], m_CentreX[i], m_CentreY[i]);
    return d;
}

int CDrain::GetStationEdges(std::vector<double>& centreX, std::vector<double>& centreY,
                            std::vector<double>& leftX, std::vector<double>& leftY,
                            std::vector<double>& leftH, std::vector<double>& rightX,
                            std::vector<double>& rightY, std::vector<double>& rightH) const
{
    const std::vector<double> d = StationDistances();
    for (std::size_t i = 0; i < d.size(); ++i) {
        // Both edges take the natural height at the station's distance along the centre line, not
        // at the edge itself. Rows are appended, so whatever the caller's vectors already hold
        // stays in front.
        const double h = NaturalHeightAtChainage(d[i]);
        centreX.push_back(m_CentreX[i]);
        centreY.push_back(m_CentreY[i]);
        leftX.push_back(m_LeftX[i]);
        leftY.push_back(m_LeftY[i]);
        leftH.push_back(h);
        rightX.push_back(m_RightX[i]);
        rightY.push_back(m_RightY[i]);
        rightH.push_back(h);
    }
    return static_cast<int>(d.size());
}

}  // namespace drains
