/*
 * Turns chainages and heights into plot pixels and back, and edits a line held as two parallel
 * vectors, chainages and heights, paired by index. The grade node functions are thin wrappers that
 * add the drain's start chainage and pass the drain's own vectors to the general node functions.
 * Editing a node changes those vectors only. The volume functions regrade the current drain before
 * reading its mass haul, so reading volumes also updates the drain's sections. Balancing repeats
 * that cycle, shifting the grade heights between readings, and rebuilds triangles and contours
 * once at the end.
 */
#include "drains/DrainProfile.h"

#include <algorithm>
#include <cmath>

#include "drains/DrainView.h"
#include "drains/Drains.h"

namespace drains {

namespace {

constexpr double kMargin = 20.0;
constexpr double kSame = 0.001;  // chainages this close are one place
constexpr double kPick = 10.0;   // pixels

// Keeps the sign of the difference and replaces a near-zero one with 1, so the scale can divide by
// it.
double Span(double a, double b)
{
    const double d = b - a;
    return std::fabs(d) < 1e-12 ? 1.0 : d;
}

// The drain's sections after its grade line changed: the grade heights at
// the stations and the designed sections from them.
void Regrade(CDrain& drain, CDrainView& view)
{
    drain.InterpolateDesignHeights(view);
    drain.ComputeSections(view);
}

}  // namespace

double ProfileScale::X(double chainage) const
{
    // With width 220 and chainages 0 to 90, chainage 45 lands at 180 * 45 / 90 + 20 = 110, the
    // middle of the window.
    return (width - 2 * kMargin) * (chainage - c0) / Span(c0, c1) + kMargin;
}

double ProfileScale::Y(double h) const
{
    // Pixel rows grow downwards, so h0 sits 20 pixels above the bottom edge and h1 20 pixels below
    // the top.
    return (height - kMargin) - (height - 2 * kMargin) * (h - h0) / Span(h0, h1);
}

double ProfileScale::Chainage(double x) const
{
    // A window exactly 40 pixels wide has no plot between its margins; the guard below then
    // divides by 1.
    const double w = width - 2 * kMargin;
    return (x - kMargin) * (c1 - c0) / (std::fabs(w) < 1e-12 ? 1.0 : w) + c0;
}

double ProfileScale::Height(double y) const
{
    const double h = height - 2 * kMargin;
    return (height - kMargin - y) * (h1 - h0) / (std::fabs(h) < 1e-12 ? 1.0 : h) + h0;
}

double InterpolateProfile(const std::vector<double>& c, const std::vector<double>& h, double x)
{
    const std::size_t n = std::min(c.size(), h.size());
    // Written as a negated comparison so that an x that is not a number is refused as well.
    if (n < 2 || !(x >= c[0])) return kNoValue;
    for (std::size_t j = 1; j < n; ++j) {
        if (!(x < c[j])) continue;
        // An x inside such a tiny step is read from the next longer segment, at most a hair before
        // that segment's start.
        if (c[j] - c[j - 1] < kSame) continue;
        if (IsMissing(h[j - 1]) || IsMissing(h[j])) return kNoValue;
        return h[j - 1] + (h[j] - h[j - 1]) * (x - c[j - 1]) / (c[j] - c[j - 1]);
    }
    return kNoValue;
}

double StartChainageOf(const CDrain& drain)
{
    return IsMissing(drain.m_StartChainage) ? 0.0 : drain.m_StartChainage;
}

double DesignSurfaceHeightAt(const CDrain& drain, double chainage)
{
    return InterpolateProfile(drain.m_SurfaceChainages, drain.m_SurfaceDesignHeights, chainage);
}

double GradeLineHeightAt(const CDrain& drain, double chainage)
{
    return InterpolateProfile(drain.m_GradeChainages, drain.m_GradeHeights,
                              chainage + StartChainageOf(drain));
}

bool LongSectionRange(const CDrain& drain, const std::vector<double>& junctionChainages,
                      const std::vector<double>& junctionHeights, ProfileScale& scale)
{
    const std::vector<double>& c = drain.m_SurfaceChainages;
    if (c.empty() || drain.m_SurfaceNaturalHeights.empty()) return false;
    const double start = StartChainageOf(drain);
    const std::vector<double>& gc = drain.m_GradeChainages;
    const std::vector<double>& gh = drain.m_GradeHeights;
    scale.c0 = 0;
    scale.c1 = c.back();
    // Only the last grade node is looked at, because the nodes are kept in ascending chainage.
    if (gc.size() > 1 && gc.back() - start > scale.c1) scale.c1 = gc.back() - start;
    // The limits start inverted, so the first present height replaces both; if there is none, lo
    // stays above hi and SetProfileHeights treats the range as empty.
    double lo = kNoValue, hi = -kNoValue;
    auto widen = [&](double h) {
        if (IsMissing(h)) return;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    };
    for (double h : drain.m_SurfaceNaturalHeights) widen(h);
    for (std::size_t j = 0; j < junctionChainages.size() && j < junctionHeights.size(); ++j) {
        scale.c0 = std::min(scale.c0, junctionChainages[j]);
        scale.c1 = std::max(scale.c1, junctionChainages[j]);
        widen(junctionHeights[j]);
    }
    for (double h : drain.m_SurfaceDesignHeights) widen(h);
    for (double h : gh) widen(h);
    // Has to come after c0 and c1 are final, since it also widens a chainage range of no width.
    SetProfileHeights(scale, lo, hi);
    return true;
}

void SetProfileHeights(ProfileScale& scale, double lo, double hi)
{
    if (lo > hi) lo = hi = 0;  // nothing to show but the axes
    scale.h0 = lo - 0.5;
    scale.h1 = hi + 0.5;
    if (scale.c1 - scale.c0 < kSame) scale.c1 = scale.c0 + 1.0;
}

HeightTicks ProfileHeightTicks(double lo, double hi)
{
    HeightTicks ticks;
    const double range = hi - lo;
    if (!std::isfinite(range) || !(range > 0) || IsMissing(lo) || IsMissing(hi)) return ticks;
    // Heights 100.2 to 103.2 give a range of 3 and a rough step of 0.375; power is 0.1, so 5 * 0.1
    // is the first step large enough. The labels then run 100.5, 101.0 and so on to 103.0, with
    // one decimal.
    const double rough = range / 8;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Stands when the rough step is above 5 * power: a rough step of 0.6 gets 1.0.
    double step = 10 * power;
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // The small allowance keeps a label that falls exactly on lo from being lost to rounding.
    const double first = std::ceil(lo / step - 1e-9);
    for (int k = 0; k < 12; ++k) {
        const double v = (first + k) * step;
        if (v > hi + 1e-9 * step) break;
        ticks.heights.push_back(v);
    }
    return ticks;
}

bool AddProfileNode(std::vector<double>& c, std::vector<double>& h, double at, double height)
{
    // Evens up the two vectors first, so that the insertions below put chainage and height at the
    // same index.
    h.resize(c.size(), kNoValue);
    if (c.empty() || at > c.back() + kSame) {
        c.push_back(at);
        h.push_back(height);
        return true;
    }
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (std::fabs(c[i] - at) <= kSame) return false;
        if (c[i] > at + kSame) {
            c.insert(c.begin() + static_cast<std::ptrdiff_t>(i), at);
            h.insert(h.begin() + static_cast<std::ptrdiff_t>(i), height);
            return true;
        }
    }
    return false;
}

int FindProfileNode(const std::vector<double>& c, const std::vector<double>& h, double shift,
                    const ProfileScale& scale, double x, double y, double reach, bool edgeIn)
{
    auto near = [&](double d) { return edgeIn ? d <= reach : d < reach; };
    const std::size_t n = std::min(c.size(), h.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double nx = scale.X(c[i] - shift);
        const double ny = scale.Y(h[i]);
        if (near(std::fabs(nx - x)) && near(std::fabs(ny - y))) return static_cast<int>(i);
    }
    return -1;
}

// Neither re-sorts the line nor checks the neighbours, so the caller must keep the node between
// them: adding and interpolating both rely on ascending chainages.
void MoveProfileNode(std::vector<double>& c, std::vector<double>& h, int node, double at,
                     double height)
{
    const auto i = static_cast<std::size_t>(node);
    if (node < 0 || i >= c.size() || i >= h.size()) return;
    c[i] = at;
    h[i] = height;
}

bool DeleteProfileNode(std::vector<double>& c, std::vector<double>& h, int node)
{
    const auto i = static_cast<std::size_t>(node);
    if (node < 0 || i >= c.size()) return false;
    c.erase(c.begin() + node);
    // The height vector may be shorter than the chainages, in which case the node has no height to
    // remove.
    if (i < h.size()) h.erase(h.begin() + node);
    return true;
}

bool AddGradeNode(CDrain& drain, double chainage, double height)
{
    return AddProfileNode(drain.m_GradeChainages, drain.m_GradeHeights,
                          chainage + StartChainageOf(drain), height);
}

int FindGradeNode(const CDrain& drain, const ProfileScale& scale, double x, double y)
{
    return FindProfileNode(drain.m_GradeChainages, drain.m_GradeHeights, StartChainageOf(drain),
                           scale, x, y, kPick, false);
}

void MoveGradeNode(CDrain& drain, int node, double chainage, double height)
{
    MoveProfileNode(drain.m_GradeChainages, drain.m_GradeHeights, node,
                    chainage + StartChainageOf(drain), height);
}

bool DeleteGradeNode(CDrain& drain, int node)
{
    return DeleteProfileNode(drain.m_GradeChainages, drain.m_GradeHeights, node);
}

namespace {

// Parallel arrays, one entry per station of the mass haul. The volumes are running totals, so
// their last entries are those of the whole drain.
struct MassHaul {
    std::vector<double> distance, width, cutArea, cutVolume, fillArea, fillVolume;
};

bool ReadMassHaul(CDrains& drains, CDrainView& view, MassHaul& m)
{
    CDrain* d = drains.GetCurrent();
    if (!d) return false;
    // The volumes must come from sections that follow the grade line as it is now, including a
    // shift just made by BalanceGradeLine.
    Regrade(*d, view);
    drains.GetMassHaul(view, m.distance, m.width, m.cutArea, m.cutVolume, m.fillArea, m.fillVolume);
    return m.distance.size() >= 2;
}

double Ratio(const CDrains& drains)
{
    const double r = drains.GetCutFillRatio();
    return IsMissing(r) ? 100.0 : r;
}

}  // namespace

bool ReadVolumes(CDrains& drains, CDrainView& view, VolumeReadout& out)
{
    MassHaul m;
    if (!ReadMassHaul(drains, view, m)) return false;
    out.cut = m.cutVolume.back();
    out.fill = m.fillVolume.back();
    // At a ratio of 120, a fill of 200 and a cut of -150 give 240 - 150 = 90. It is worked out
    // before the conversion below, so all three are divided alike.
    out.net = Ratio(drains) * out.fill / 100 + out.cut;
    if (!view.IsMetric()) {
        // A cubic yard holds 27 cubic feet.
        out.cut /= 27;
        out.fill /= 27;
        out.net /= 27;
    }
    return true;
}

bool BalanceGradeLine(CDrains& drains, CDrainView& view)
{
    CDrain* d = drains.GetCurrent();
    if (!d) return false;
    bool moved = false;
    // Shifting the line can change the section widths and so the plan area, which is why each pass
    // measures again instead of trusting one shift.
    for (int pass = 0; pass < 3; ++pass) {
        MassHaul m;
        if (!ReadMassHaul(drains, view, m)) break;
        double area = 0;
        for (std::size_t i = 1; i < m.distance.size(); ++i)
            area += (m.distance[i] - m.distance[i - 1]) * (m.width[i] + m.width[i - 1]) / 2;
        // Sections of no width have no plan area to spread the difference over.
        if (!(std::fabs(area) > 1e-9)) break;
        // A net of 90 over a plan area of 450 lowers the line by 0.2; a negative net gives a
        // negative shift and raises it.
        const double shift =
            (Ratio(drains) * m.fillVolume.back() / 100 + m.cutVolume.back()) / area;
        if (!std::isfinite(shift)) break;
        // Every node with a height moves by the same amount, so the grades between them stay as
        // they were.
        for (double& h : d->m_GradeHeights)
            if (!IsMissing(h)) h -= shift;
        moved = true;
    }
    if (moved) {
        // The last pass moved the line after its sections were computed, so they are brought up to
        // date before the triangles and contours are built.
        Regrade(*d, view);
        d->BuildTriangles();
        d->BuildContours();
    }
    return moved;
}

}  // namespace drains
