// The drain surface: triangles between neighbouring section lines, their
// contours and the height at a point; and the recalculation chain that
// builds everything of a drain in order.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

namespace drains {

namespace {

// Makes a triangle mesh from the section lines of each enabled side, cuts it into contour segments
// and reads heights off it. The triangles lie in nine parallel arrays, three coordinates for each
// of three corners, and one index across them is one triangle. Recalculate runs the stages from
// stations and sections through triangles to contours, and turns a locked drain away with a
// message. RecalculateLocked lifts the lock for its own run, because the stages return at once
// while it is set.
inline constexpr int kNotRecalculated = 2315;  // "Drain has not been recalculated. It is locked..."

bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

}  // namespace

// Replaces the whole mesh. Left triangles go in before right ones, and HeightAt searches in that
// order.
void CDrain::BuildTriangles()
{
    if (m_Locked) return;
    for (auto* a :
         {&m_TriX1, &m_TriY1, &m_TriZ1, &m_TriX2, &m_TriY2, &m_TriZ2, &m_TriX3, &m_TriY3, &m_TriZ3})
        a->clear();
    auto add = [&](const double* p1, const double* p2, const double* p3) {
        m_TriX1.push_back(p1[0]), m_TriY1.push_back(p1[1]), m_TriZ1.push_back(p1[2]);
        m_TriX2.push_back(p2[0]), m_TriY2.push_back(p2[1]), m_TriZ2.push_back(p2[2]);
        m_TriX3.push_back(p3[0]), m_TriY3.push_back(p3[1]), m_TriZ3.push_back(p3[2]);
    };
    auto strips = [&](const std::vector<std::vector<double>>& lines) {
        // A section is three neighbouring vectors, x, y and z, so section k starts at 3 * k:
        // section 2 is vectors 6, 7 and 8. Each pass joins section k - 1 to section k, and a
        // trailing incomplete group is left out.
        for (std::size_t k = 1; 3 * k + 2 < lines.size(); ++k) {
            const auto &ax = lines[3 * (k - 1)], &ay = lines[3 * (k - 1) + 1],
                       &az = lines[3 * (k - 1) + 2];
            const auto &bx = lines[3 * k], &by = lines[3 * k + 1], &bz = lines[3 * k + 2];
            // An empty section is not bridged: the strips on both sides of it are left open.
            if (ax.empty() || ay.empty() || az.empty() || bx.empty() || by.empty() || bz.empty())
                continue;
            const std::size_t na = std::min({ax.size(), ay.size(), az.size()});
            const std::size_t nb = std::min({bx.size(), by.size(), bz.size()});
            const std::size_t n = std::min(na, nb);
            auto both = [&](std::size_t i) {
                return Present(ax[i], ay[i]) && Present(bx[i], by[i]);
            };
            for (std::size_t i = 0; i + 1 < na; ++i) {
                if (i >= nb || !both(i)) continue;
                // Point i pairs with the next index present in both sections, so a missing point
                // is spanned and leaves no hole. If only index 2 of 0 to 3 is missing, the strips
                // are 0-1 and 1-3.
                std::size_t j = i + 1;
                while (j < n && !both(j)) ++j;
                if (j >= n) continue;
                const double A[3] = {ax[i], ay[i], az[i]}, Aj[3] = {ax[j], ay[j], az[j]};
                const double B[3] = {bx[i], by[i], bz[i]}, Bj[3] = {bx[j], by[j], bz[j]};
                // The four-cornered piece is split along the diagonal from A to Bj, which both
                // triangles share.
                add(A, Aj, Bj);
                add(A, B, Bj);
            }
        }
    };
    if (m_LeftEnabled) strips(m_LeftSectionLines);
    if (m_RightEnabled) strips(m_RightSectionLines);
}

void CDrain::BuildContours()
{
    if (m_Locked) return;
    const double a = m_MinContourInterval;
    for (auto* v : {&m_ContourX1, &m_ContourY1, &m_ContourX2, &m_ContourY2, &m_ContourLevels})
        v->clear();
    const std::size_t n =
        std::min({m_TriX1.size(), m_TriX2.size(), m_TriX3.size(), m_TriY1.size(), m_TriY2.size(),
                  m_TriY3.size(), m_TriZ1.size(), m_TriZ2.size(), m_TriZ3.size()});
    // BuildTriangles tests only x and y for missing values, so a corner without a height is sorted
    // out here, before it can distort low and high.
    auto usable = [&](std::size_t t) {
        return Present(m_TriX1[t], m_TriY1[t]) && Present(m_TriX2[t], m_TriY2[t]) &&
               Present(m_TriX3[t], m_TriY3[t]) && !IsMissing(m_TriZ1[t]) &&
               !IsMissing(m_TriZ2[t]) && !IsMissing(m_TriZ3[t]);
    };
    double low = 1e300, high = -1e300;
    for (std::size_t t = 0; t < n; ++t)
        if (usable(t)) {
            low = std::min({low, m_TriZ1[t], m_TriZ2[t], m_TriZ3[t]});
            high = std::max({high, m_TriZ1[t], m_TriZ2[t], m_TriZ3[t]});
        }
    // With no usable triangle low stays above high. The negated test also turns away an interval
    // that is not a number; a zero one would divide by zero below. The old contours are already
    // gone by now.
    if (low > high || !(a >= 1e-6)) return;
    // The cap is looked at between triangles, so the triangle in hand is finished even when it
    // passes the cap.
    for (std::size_t t = 0; t < n && m_ContourLevels.size() <= kContourCap; ++t) {
        if (!usable(t)) continue;
        const double x[3] = {m_TriX1[t], m_TriX2[t], m_TriX3[t]};
        const double y[3] = {m_TriY1[t], m_TriY2[t], m_TriY3[t]};
        const double z[3] = {m_TriZ1[t], m_TriZ2[t], m_TriZ3[t]};
        const double zlo = std::min({z[0], z[1], z[2]}), zhi = std::max({z[0], z[1], z[2]});
        if (zhi - zlo <= 1e-9) continue;
        // The edges in the order corner 1-2, 1-3, 2-3.
        constexpr int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        // Levels are whole multiples of the interval, computed afresh from the step and not summed
        // up, so neighbouring triangles get the identical level and their segments meet. With an
        // interval of 0.5 and heights from 10.2 to 11.3, first is 20: 10.0 lies below the triangle
        // and yields nothing, 10.5 and 11.0 are drawn, and 11.5 ends the loop.
        const double first = std::floor(zlo / a);
        for (double step = 0;; ++step) {
            const double level = (first + step) * a;
            if (!(level < zhi)) break;
            if (level < low - 1e-6) continue;
            if (level > high + 1e-6) break;
            double px[2] = {0, 0}, py[2] = {0, 0};
            int points = 0;
            // Two edges at most supply the ends of a segment. A level through a corner finds the
            // same point on both edges that meet there; the repeat is dropped so that the third
            // edge can supply the other end.
            for (int e = 0; e < 3 && points < 2; ++e) {
                const double za = z[edges[e][0]], zb = z[edges[e][1]];
                // A level edge has no single crossing, and f would divide by almost nothing.
                if (std::fabs(zb - za) <= 1e-6) continue;
                if (level < std::min(za, zb) - 1e-6 || level > std::max(za, zb) + 1e-6) continue;
                const double f = (level - za) / (zb - za);
                const double cx = x[edges[e][0]] + f * (x[edges[e][1]] - x[edges[e][0]]);
                const double cy = y[edges[e][0]] + f * (y[edges[e][1]] - y[edges[e][0]]);
                // A second point counts only away from the first.
                if (points == 1 && std::fabs(cx - px[0]) + std::fabs(cy - py[0]) <= 0.001) continue;
                px[points] = cx;
                py[points] = cy;
                ++points;
            }
            if (points == 2) {
                m_ContourX1.push_back(px[0]);
                m_ContourY1.push_back(py[0]);
                m_ContourX2.push_back(px[1]);
                m_ContourY2.push_back(py[1]);
                m_ContourLevels.push_back(level);
            }
        }
    }
}

// The outline is tested first, so a point outside it gets kNoValue without a search. Inside it,
// the first triangle that holds the point decides, and a point that no triangle covers also gets
// kNoValue.
double CDrain::HeightAt(double x, double y) const
{
    std::vector<double> ox, oy;
    if (GetOutline(ox, oy) < 3) return kNoValue;
    if (PointInPolygonArrays(ox, oy, x, y) == 0) return kNoValue;
    const std::size_t n =
        std::min({m_TriX1.size(), m_TriX2.size(), m_TriX3.size(), m_TriY1.size(), m_TriY2.size(),
                  m_TriY3.size(), m_TriZ1.size(), m_TriZ2.size(), m_TriZ3.size()});
    for (std::size_t t = 0; t < n; ++t) {
        const double tx[3] = {m_TriX1[t], m_TriX2[t], m_TriX3[t]};
        const double ty[3] = {m_TriY1[t], m_TriY2[t], m_TriY3[t]};
        // Triangles with two corners on one spot span no plane to read a height from.
        if (PointDistance(tx[0], ty[0], tx[1], ty[1]) < 0.001 ||
            PointDistance(tx[1], ty[1], tx[2], ty[2]) < 0.001 ||
            PointDistance(tx[0], ty[0], tx[2], ty[2]) < 0.001)
            continue;
        if (PointInPolygon(tx, ty, 3, x, y) == 0) continue;
        return PlaneHeight(x, y, tx[0], ty[0], m_TriZ1[t], tx[1], ty[1], m_TriZ2[t], tx[2], ty[2],
                           m_TriZ3[t]);
    }
    return kNoValue;
}

// BuildStations goes first because it replaces the station arrays that the station queries read.
void CDrain::RebuildStations(CDrainView& view)
{
    BuildStations(view);
    BuildNaturalProfile(view);
    InterpolateDesignHeights(view);
    BuildSections(view);
}

bool CDrain::Recalculate(CDrainView& view)
{
    if (m_Locked) {
        platform::CurrentPrompt().Message(kNotRecalculated);
        return false;
    }
    // BuildTriangles reads the section lines and BuildContours reads the triangles, so each has to
    // follow the stage that fills its input. The view is invalidated last, when the results are
    // complete.
    RebuildStations(view);
    ComputeSections(view);
    BuildTriangles();
    BuildContours();
    view.Invalidate(true);
    return true;
}

// Rebuilds stations, sections and triangles of a locked drain with both intersect surfaces set to
// 0. Contours are not rebuilt and the view is not invalidated. The drain ends locked, whatever
// m_Locked was on entry.
void CDrain::RecalculateLocked(CDrainView& view)
{
    const std::int32_t left = m_LeftIntersectSurface, right = m_RightIntersectSurface;
    m_LeftIntersectSurface = m_RightIntersectSurface = 0;
    m_Locked = 0;
    RebuildStations(view);
    ComputeSections(view);
    BuildTriangles();
    m_Locked = 1;
    // The surfaces come back only after the last stage, so the whole run sees 0 in them.
    m_LeftIntersectSurface = left;
    m_RightIntersectSurface = right;
}

}  // namespace drains
