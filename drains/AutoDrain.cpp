/*
 * Makes a whole drain from a line of positions, taken from the job's survey points or from a typed
 * table. Both commands turn the positions into running distances, resample them at the node
 * distance and pass the nodes to the job's drain collection. The ends of the new drain's section
 * lines then join the survey as points, which is why that step follows the drain's creation. The
 * checks on input come first, so a refused command has added no point and no drain.
 */
#include "drains/AutoDrain.h"

#include <cmath>
#include <cstdlib>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "platform/Prompt.h"

namespace drains {

namespace {

bool HasHeight(double h)
{
    // Large marker values such as 1e15 count as missing. So does a NaN, because the comparison is
    // false for it.
    return std::fabs(h) < kNoValueLimit;
}

// Steps common to both commands once the drain is made: the stations' end
// heights, the ends added as "left" and "right" points, the indexes rebuilt.
// An end takes the height of the survey point nearest its station, unless
// the job's natural surface reaches the end: the survey there says what the
// ground is, and the point nearest the station (the drain's bottom in a full
// survey) would dig a trench beside the drain. The surface is the one the
// survey formed before these points were added.
void AddEdgePoints(CBrantlowDoc& doc, CDrains& drains, CDrainView& view)
{
    std::vector<double> cx, cy, lx, ly, lh, rx, ry, rh;
    const int n = drains.GetStationArrays(cx, cy, lx, ly, lh, rx, ry, rh);
    CPointDatabase& points = doc.m_points;
    const bool surface = view.SelectNaturalSurface();
    auto onSurface = [&](double x, double y, double& h) {
        // Leaves the height as it is when there is no surface or the end has no position; the same
        // holds when the surface has no height there.
        if (!surface || std::fabs(x) > kNoValueLimit || std::fabs(y) > kNoValueLimit) return;
        const double there = view.NaturalHeightAt(x, y);
        if (HasHeight(there)) h = there;
    };
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t nearest = points.FindNearest(cx[k], cy[k]);
        // Both ends start from the same survey height. When no point is found, they keep the
        // heights GetStationArrays gave.
        if (nearest >= 0) lh[k] = rh[k] = points.GetHeight(nearest);
        onSurface(lx[k], ly[k], lh[k]);
        onSurface(rx[k], ry[k], rh[k]);
    }
    // One counter serves both layers. If the highest number is 40 and there are three stations,
    // the left points get 41 to 43 and the right ones 44 to 46.
    std::int32_t number = points.GetHighestNumber() + 1;
    auto add = [&](const char* layer, const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& h) {
        for (std::size_t i = 0; i < x.size() && i < y.size() && i < h.size(); ++i) {
            // An end without a position is passed over before number++ runs, so it leaves no gap
            // in the numbering.
            if (std::fabs(x[i]) > kNoValueLimit || std::fabs(y[i]) > kNoValueLimit) continue;
            doc.AddPoint(layer, number++, x[i], y[i], static_cast<float>(h[i]), "", "", 0, 1e15f,
                         1e15f, 1e15f, 0, 0, false);
        }
    };
    add(kLeftLayer, lx, ly, lh);
    add(kRightLayer, rx, ry, rh);
    // Once for both layers, after the last point is in.
    points.RebuildIndexes();
}

bool NodeDistanceOk(const AutoDrainParams& params)
{
    // The comparison turns away zero, negative values and NaN; isfinite turns away infinity, which
    // would pass it.
    if (params.nodeDistance > 0 && std::isfinite(params.nodeDistance)) return true;
    platform::CurrentPrompt().Message(kBadNodeDistance);
    return false;
}

}  // namespace

bool ParsePointRange(const std::string& text, int& lowest, int& highest)
{
    const std::size_t tilde = text.find('~');
    if (tilde == std::string::npos) return false;
    // "100 ~ 250" is cut into "100 " and " 250", giving 100 and 250. An absent bound reads as 0,
    // so "~ 250" runs from 0 to 250.
    lowest = std::atoi(text.substr(0, tilde).c_str());
    highest = std::atoi(text.substr(tilde + 1).c_str());
    return true;
}

std::vector<double> Chainages(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> c;
    const std::size_t n = std::min(x.size(), y.size());
    // Points (0,0), (3,4) and (3,10) give 0, 5 and 11. If the lists differ in length, the extra
    // coordinates are ignored.
    for (std::size_t i = 0; i < n; ++i)
        c.push_back(i == 0 ? 0.0 : c.back() + PointDistance(x[i - 1], y[i - 1], x[i], y[i]));
    return c;
}

void FillMissingHeights(const std::vector<double>& chainages, std::vector<double>& heights)
{
    const std::size_t n = std::min(chainages.size(), heights.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (HasHeight(heights[i])) continue;
        std::size_t before = i, after = i + 1;
        bool hasBefore = false, hasAfter = false;
        // The test comes before the decrement, so the search includes entry 0. For i = 0 the index
        // wraps round, but hasBefore stays false and it is not used.
        while (before-- > 0)
            if (HasHeight(heights[before])) {
                hasBefore = true;
                break;
            }
        for (; after < n; ++after)
            if (HasHeight(heights[after])) {
                hasAfter = true;
                break;
            }
        // Gaps at either end of the line have a height on one side at most and are not
        // extrapolated.
        if (!hasBefore || !hasAfter) continue;
        const double span = chainages[after] - chainages[before];
        // Two points at the same chainage would divide by zero; the earlier height is taken
        // instead.
        const double f = span > 0 ? (chainages[i] - chainages[before]) / span : 0.0;
        // Chainages 0, 10, 40 with heights 5, missing, 9 give f = 0.25 and a height of 6. The fill
        // is made in place, so the next gap starts from it and stays on the same straight line.
        heights[i] = heights[before] + (heights[after] - heights[before]) * f;
    }
}

void ResampleAlignment(const std::vector<double>& c, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& h, double d,
                       std::vector<double>& nx, std::vector<double>& ny, std::vector<double>& nh)
{
    nx.clear();
    ny.clear();
    nh.clear();
    const std::size_t n = std::min({c.size(), x.size(), y.size()});
    if (n == 0) return;
    // Too short a height list counts as none, and nh then stays empty.
    const bool heights = h.size() >= n;
    auto push = [&](double px, double py, double ph) {
        // A w on a point comes from both of its segments: one node there.
        if (!nx.empty() && PointDistance(nx.back(), ny.back(), px, py) < 0.005) return;
        nx.push_back(px);
        ny.push_back(py);
        if (heights) nh.push_back(ph);
    };
    push(x[0], y[0], heights ? h[0] : 0);
    if (d > 0) {
        for (long k = 1;; ++k) {
            // Multiplied afresh each time, so rounding does not add up along a long line. For a
            // line of 25 and d = 10 the nodes fall at 0, 10, 20 and 25.
            const double w = static_cast<double>(k) * d;
            if (!(w < c[n - 1])) break;
            for (std::size_t i = 1; i < n; ++i) {
                const double len = c[i] - c[i - 1];
                // The 0.001 margin keeps a node on a bend from being lost to rounding. Segments
                // without length are passed over, as they would divide by zero.
                if (len <= 0 || !(c[i - 1] - 0.001 < w && w < c[i] + 0.001)) continue;
                const double f = (w - c[i - 1]) / len;
                push(x[i - 1] + (x[i] - x[i - 1]) * f, y[i - 1] + (y[i] - y[i - 1]) * f,
                     heights ? h[i - 1] + (h[i] - h[i - 1]) * f : 0);
            }
        }
    }
    // Closes the line at its true end, unless the last node already lies there.
    if (n > 1) push(x[n - 1], y[n - 1], heights ? h[n - 1] : 0);
}

int CreateDrainFromAllPoints(CBrantlowDoc& doc, CDrainView& view, const AutoDrainParams& params)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    CDrains* drains = GetDrains(doc);
    CPointDatabase& points = doc.m_points;
    if (!drains) return -1;
    if (points.GetCount() < 2) {
        prompt.Message(kTooFewPoints);
        return -1;
    }
    if (!NodeDistanceOk(params)) return -1;
    int lowest = 0, highest = 0;
    const bool ranged = ParsePointRange(params.range, lowest, highest);

    // The loop below walks the points by number, so the index must be current.
    points.RebuildIndexes();
    std::vector<std::int32_t> taken;
    std::vector<double> x, y, h;
    for (std::int32_t p = 0; p < points.GetCount(); ++p) {
        const std::int32_t record = points.GetByNumberIndex(p);
        const std::int32_t number = points.GetPointNumber(record);
        // Negative numbers are left out even when no range is given.
        if (number < 0 || (ranged && (number < lowest || number > highest))) continue;
        taken.push_back(record);
        x.push_back(points.GetX(record));
        y.push_back(points.GetY(record));
        h.push_back(points.GetHeight(record));
    }
    if (taken.size() < 2) {
        prompt.Message(core::Format(kRangeTakesTooFew, params.range));
        return -1;
    }
    const std::vector<double> c = Chainages(x, y);
    FillMissingHeights(c, h);
    // Writes back the filled gaps alone; a height the survey already had is not touched.
    for (std::size_t i = 0; i < taken.size(); ++i)
        if (!HasHeight(points.GetHeight(taken[i])) && HasHeight(h[i]))
            points.SetHeight(taken[i], static_cast<float>(h[i]));

    std::vector<double> nx, ny, nh;
    // No heights are passed, so nh stays empty and the drain is made from positions.
    ResampleAlignment(c, x, y, {}, params.nodeDistance, nx, ny, nh);
    // The corridor is measured from the centre line to one side: a surface width of 30 gives 15.
    const int index = drains->AddDrainFromPoints(view, nx, ny, params.surfaceWidth / 2);
    AddEdgePoints(doc, *drains, view);
    return index;
}

int CreateDrainFromNodeTable(CBrantlowDoc& doc, CDrainView& view, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& heights,
                             const AutoDrainParams& params)
{
    CDrains* drains = GetDrains(doc);
    if (!drains) return -1;
    if (std::min(x.size(), y.size()) < 2) {
        platform::CurrentPrompt().Message(kTooFewRows);
        return -1;
    }
    if (!NodeDistanceOk(params)) return -1;
    std::vector<double> h = heights;
    // Pads a short list with 0 and cuts a long one, so that ResampleAlignment returns one height
    // per node. The loop below indexes nh by node and relies on that.
    h.resize(std::min(x.size(), y.size()), 0.0);
    const std::vector<double> c = Chainages(x, y);
    std::vector<double> nx, ny, nh;
    ResampleAlignment(c, x, y, h, params.nodeDistance, nx, ny, nh);
    std::int32_t number = doc.m_points.GetHighestNumber() + 1;
    for (std::size_t i = 0; i < nx.size(); ++i)
        doc.AddPoint(kAlignLayer, number++, nx[i], ny[i], static_cast<float>(nh[i]), kAlignCode, "",
                     0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    // Needed before AddEdgePoints, which asks for the nearest point and the highest number and
    // must find the alignment points just added.
    doc.m_points.RebuildIndexes();
    const int index = drains->AddDrainWithProfile(view, nx, ny, nh, params.surfaceWidth / 2);
    AddEdgePoints(doc, *drains, view);
    return index;
}

}  // namespace drains
