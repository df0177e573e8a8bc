// The ground along and across the drain (ground profile, grade heights at
// the stations, sampled sections and their lookups) and the designed cross
// section of each side at a station.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"

namespace drains {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A point counts only when both its coordinates are there.
bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

// The height at x on the line through (x0, h0) and (x1, h1); h0 when the two
// offsets coincide.
double Line(double x0, double h0, double x1, double h1, double x)
{
    if (std::fabs(x1 - x0) < 1e-12) return h0;
    return h0 + (h1 - h0) * (x - x0) / (x1 - x0);
}

// Fills the gaps of one sampled height array: forwards along the line to
// the next present height (or level with the last one), then backwards
// level with the first.
void FillGaps(const std::vector<double>& offsets, std::vector<double>& h)
{
    const std::size_t n = h.size();
    // Each filled sample becomes the start for the next, so a gap stays on one straight line:
    // heights 10, missing, missing, 16 at offsets 0 to 3 become 10, 12, 14, 16.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (IsMissing(h[i]) || !IsMissing(h[i + 1])) continue;
        std::size_t j = i + 2;
        while (j < n && IsMissing(h[j])) ++j;
        h[i + 1] = j < n ? Line(offsets[i], h[i], offsets[j], h[j], offsets[i + 1]) : h[i];
    }
    // Only samples before the first present height can still be missing here. An array with one
    // height or more therefore ends up complete, and one with none stays wholly missing.
    for (std::size_t i = n; i-- > 1;)
        if (!IsMissing(h[i]) && IsMissing(h[i - 1])) h[i - 1] = h[i];
}

}  // namespace

// ---- the sampled sections' lookups -------------------------------------------------------

const std::vector<double>* DrainSectionSet::Heights(int surface, int station) const
{
    // The pointer leads into the set's own storage, so it must not be kept across a rebuild of the
    // sections.
    if (station < 0 || station >= GetCount()) return nullptr;
    const auto& h = surface == kNatural ? m_NaturalHeights : m_DesignHeights;
    return &h[static_cast<std::size_t>(station)];
}

// The offset x is negative to the left of the centre and is passed by reference because it can be
// changed: without extrapolation, an x left of the first sample is moved onto it. An x past the
// last sample gets that sample's height but is left as it was, so a caller on the right side has
// to limit it itself.
double DrainSectionSet::HeightAtOffset(int surface, int station, double& x, bool extrapolate) const
{
    const std::vector<double>* hs = Heights(surface, station);
    if (!hs) return kNoValue;
    const std::vector<double>& O = m_Offsets[static_cast<std::size_t>(station)];
    const std::vector<double>& H = *hs;
    const std::size_t n = std::min(O.size(), H.size());
    if (n == 0) return kNoValue;
    if (n == 1) {
        if (x < O[0] && !extrapolate) x = O[0];
        return H[0];
    }

    double h = kNoValue;
    bool found = false;
    if (x < O[0]) {
        if (!extrapolate) {
            x = O[0];
            return H[0];
        }
        h = Line(O[0], H[0], O[1], H[1], x);
        found = true;
    } else if (x > O[n - 1]) {
        if (!extrapolate) return H[n - 1];
        h = Line(O[n - 2], H[n - 2], O[n - 1], H[n - 1], x);
        found = true;
    } else {
        // The 0.001 allowance lets an offset that misses a sample by rounding still find a
        // segment; the first that fits is used.
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (O[i] - 0.001 < x && x < O[i + 1] + 0.001) {
                h = Line(O[i], H[i], O[i + 1], H[i + 1], x);
                found = true;
                break;
            }
    }
    if (!found) return kNoValue;
    if (IsMissing(h) && extrapolate) {
        // The nearest pair of samples that both have heights, extended.
        std::size_t pair = n;
        // To the right the loop runs on and keeps the last complete pair, the outermost one; to
        // the left it stops at the first it meets. Either way the line extended is the one nearest
        // the section's end on that side.
        if (x > 0) {
            for (std::size_t i = 0; i + 1 < n; ++i)
                if (!IsMissing(H[i]) && !IsMissing(H[i + 1])) pair = i;
        } else {
            for (std::size_t i = 1; i + 1 < n && pair == n; ++i)
                if (!IsMissing(H[i]) && !IsMissing(H[i + 1])) pair = i;
        }
        if (pair == n) return kNoValue;
        h = Line(O[pair], H[pair], O[pair + 1], H[pair + 1], x);
    }
    return IsMissing(h) ? kNoValue : h;
}

// Follows a batter from offset b and height c outward at a grade in percent, positive upwards, to
// the first place it meets the ground. Even when it returns false, offset and height are set to
// the outermost sample, which BuildSide uses as a fallback.
bool DrainSectionSet::Intersect(int surface, int station, double b, double c, double grade,
                                bool left, double& offset, double& height) const
{
    const std::vector<double>* hs = Heights(surface, station);
    if (!hs) return false;
    const std::vector<double>& O = m_Offsets[static_cast<std::size_t>(station)];
    const std::vector<double>& H = *hs;
    const std::size_t n = std::min(O.size(), H.size());
    if (n == 0) {
        offset = b;
        height = kNoValue;
        return false;
    }
    const std::size_t outer = left ? 0 : n - 1;
    // Without a starting height no batter can be drawn, so the outermost sample is handed back as
    // though it had been met.
    if (IsMissing(c)) {
        offset = O[outer];
        height = H[outer];
        return true;
    }
    const double o = O[outer];
    // From b = 2 and c = 10 at 50 percent, with the outermost sample at 12, the batter reaches 10
    // + 10 * 50 / 100 = 15.
    const double endHeight = c + std::fabs(o - b) * grade / 100.0;
    // The segments from the one holding b outward: (i, i + 1) with its outer
    // end i on the left, i + 1 on the right.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Counts from the centre side outward on both sides. With five samples the left side tries
        // segments 3, 2, 1, 0 and the right 0, 1, 2, 3, so the crossing found first is the nearest
        // to b.
        const std::size_t i = left ? n - 2 - k : k;
        const std::size_t out = left ? i : i + 1, in = left ? i + 1 : i;
        // Passes over segments lying wholly between the centre and the batter's start.
        if (left ? O[out] > b + 0.001 : O[out] < b) continue;
        if (IsMissing(H[in])) continue;
        // An outer end without a height: level with the inner one out to o.
        const double xo = IsMissing(H[out]) ? o : O[out];
        const double ho = IsMissing(H[out]) ? H[in] : H[out];
        double x = 0, y = 0;
        if (SegmentIntersection(b, c, o, endHeight, xo, ho, O[in], H[in], &x, &y)) {
            offset = x;
            height = y;
            return true;
        }
    }
    offset = O[outer];
    height = H[outer];
    return false;
}

bool DrainSectionSet::IntersectLeft(int surface, int station, double b, double c, double grade,
                                    double& offset, double& height) const
{
    return Intersect(surface, station, b, c, grade, true, offset, height);
}

bool DrainSectionSet::IntersectRight(int surface, int station, double b, double c, double grade,
                                     double& offset, double& height) const
{
    return Intersect(surface, station, b, c, grade, false, offset, height);
}

// ---- ground profile, grade heights, sampled sections -----------------------------------

void CDrain::BuildNaturalProfile(CDrainView& view)
{
    // A locked drain keeps the profile it has.
    if (m_Locked) return;
    const std::vector<double> d = StationDistances();
    const std::size_t n = d.size();
    m_SurfaceChainages = d;
    m_SurfaceNaturalHeights.assign(n, kNoValue);
    m_SurfaceDesignHeights.assign(n, kNoValue);
    // The surface is selected before its heights are asked for; when it cannot be, all its heights
    // stay missing.
    if (view.SelectNaturalSurface())
        for (std::size_t i = 0; i < n; ++i)
            m_SurfaceNaturalHeights[i] = view.NaturalHeightAt(m_CentreX[i], m_CentreY[i]);
    if (view.SelectDesignSurface())
        for (std::size_t i = 0; i < n; ++i)
            m_SurfaceDesignHeights[i] = view.DesignHeightAt(m_CentreX[i], m_CentreY[i]);
    // Whatever IsMissing accepts is stored as kNoValue itself, so one value alone marks a gap from
    // here on.
    for (double& h : m_SurfaceNaturalHeights)
        if (IsMissing(h)) h = kNoValue;
    for (double& h : m_SurfaceDesignHeights)
        if (IsMissing(h)) h = kNoValue;

    // One entry where stations coincide (the three at a bend).
    for (std::size_t i = 0; i + 1 < m_SurfaceChainages.size();) {
        // The index stays put after an erase, so a run of coinciding stations shrinks to its first
        // entry. All three vectors lose the same index and stay paired.
        if (m_SurfaceChainages[i + 1] - m_SurfaceChainages[i] < 0.001) {
            m_SurfaceChainages.erase(m_SurfaceChainages.begin() + long(i + 1));
            m_SurfaceNaturalHeights.erase(m_SurfaceNaturalHeights.begin() + long(i + 1));
            m_SurfaceDesignHeights.erase(m_SurfaceDesignHeights.begin() + long(i + 1));
        } else {
            ++i;
        }
    }
    const std::size_t m = m_SurfaceChainages.size();
    // Sized after the duplicates are gone, so the flags match the remaining chainages. They mark
    // natural heights that were extrapolated, not read from the surface.
    m_SurfaceNaturalFilled.assign(m, 0);
    if (m < 3) return;

    const std::vector<double>& c = m_SurfaceChainages;
    auto forward = [&](std::vector<double>& h, std::vector<std::uint8_t>* filled) {
        // Extends the line of the two entries before the gap. A filled entry serves the next one:
        // heights 5, 6, missing, missing at chainages 0, 10, 20, 30 become 5, 6, 7, 8. A lone
        // height with gaps around it is not extended.
        for (std::size_t j = 2; j < m; ++j)
            if (IsMissing(h[j]) && !IsMissing(h[j - 1]) && !IsMissing(h[j - 2])) {
                h[j] = Line(c[j - 2], h[j - 2], c[j - 1], h[j - 1], c[j]);
                if (filled) (*filled)[j] = 1;
            }
    };
    auto backward = [&](std::vector<double>& h, std::vector<std::uint8_t>* filled) {
        // The decrement in the test makes the first k equal m - 3, so k + 2 is still inside the
        // arrays.
        for (std::size_t k = m - 2; k-- > 0;)
            if (IsMissing(h[k]) && !IsMissing(h[k + 1]) && !IsMissing(h[k + 2])) {
                h[k] = Line(c[k + 1], h[k + 1], c[k + 2], h[k + 2], c[k]);
                if (filled) (*filled)[k] = 1;
            }
    };
    // Forward goes first, so a gap with two heights on both sides is continued from the left;
    // backward then reaches what lies before the first pair.
    forward(m_SurfaceNaturalHeights, &m_SurfaceNaturalFilled);
    forward(m_SurfaceDesignHeights, nullptr);
    backward(m_SurfaceNaturalHeights, &m_SurfaceNaturalFilled);
    backward(m_SurfaceDesignHeights, nullptr);
}

void CDrain::InterpolateDesignHeights(CDrainView&)
{
    if (m_Locked) return;
    const int n = GetStationCount();
    if (n < 2) return;
    const std::vector<double> d = StationDistances();
    // Cleared before the grade nodes are counted, so a line with fewer than two nodes leaves no
    // old heights behind.
    m_StationGradeHeights.assign(static_cast<std::size_t>(n), kNoValue);
    const std::size_t controls = std::min(m_GradeChainages.size(), m_GradeHeights.size());
    if (controls < 2) return;
    // Grade nodes carry the start chainage and stations do not: with a start of 100, station 10 is
    // read at 110 on the grade line.
    const double t = m_StartChainage;
    const std::vector<double>& c = m_GradeChainages;
    const std::vector<double>& h = m_GradeHeights;
    for (int i = 0; i < n; ++i) {
        const double s = d[static_cast<std::size_t>(i)];
        double& out = m_StationGradeHeights[static_cast<std::size_t>(i)];
        // Stations before the first node continue the slope of the first segment. There is no such
        // case past the last node, where the station keeps kNoValue and so gets no designed
        // section.
        if (s < c[0] - t + 0.001) {
            out = std::fabs(c[1] - c[0]) < 0.001 ? h[0] : Line(c[0], h[0], c[1], h[1], s + t);
            continue;
        }
        for (std::size_t j = 0; j + 1 < controls; ++j)
            if (s > c[j] - t - 0.001 && s < c[j + 1] - t + 0.001) {
                out = Line(c[j], h[j], c[j + 1], h[j + 1], s + t);
                break;
            }
    }
    for (double& v : m_StationGradeHeights)
        if (IsMissing(v)) v = kNoValue;
}

double CDrain::NaturalHeightAtChainage(double distance) const
{
    const std::vector<double>& c = m_SurfaceChainages;
    const std::vector<double>& h = m_SurfaceNaturalHeights;
    const std::size_t n = std::min(c.size(), h.size());
    // Both ends of the profile are included, unlike in InterpolateProfile, which gives nothing at
    // the last chainage.
    if (n == 0 || !(distance >= c[0] && distance <= c[n - 1])) return kNoValue;
    if (n == 1 || distance == c[n - 1]) return IsMissing(h[n - 1]) ? kNoValue : h[n - 1];
    for (std::size_t i = 1; i < n; ++i) {
        if (c[i] - c[i - 1] < 0.001 || !(c[i] > distance)) continue;
        if (IsMissing(h[i - 1]) || IsMissing(h[i])) return kNoValue;
        return Line(c[i - 1], h[i - 1], c[i], h[i], distance);
    }
    // Reached when the segment holding the distance was passed over as too short; the last height
    // is then close enough.
    return IsMissing(h[n - 1]) ? kNoValue : h[n - 1];
}

void CDrain::BuildSections(CDrainView& view)
{
    if (m_Locked) return;
    if (!m_Sections) m_Sections = std::make_unique<DrainSectionSet>();
    // Each station's samples go straight into its place, which keeps the
    // memory of the last sections.
    DrainSectionSet& set = *m_Sections;
    const auto n = static_cast<std::size_t>(std::max(GetStationCount(), 0));
    set.m_Offsets.resize(n);
    set.m_NaturalHeights.resize(n);
    set.m_DesignHeights.resize(n);
    // One flag per station, set when part of its section had no height and was filled in.
    set.m_Filled.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        bool filled = false;
        SampleSection(view, m_LeftX[k], m_LeftY[k], m_CentreX[k], m_CentreY[k], m_RightX[k],
                      m_RightY[k], set.m_Offsets[k], set.m_NaturalHeights[k],
                      set.m_DesignHeights[k], &filled);
        set.m_Filled[k] = filled ? 1 : 0;
    }
}

// Samples the ground across one station into three parallel arrays, with offsets ascending from
// the left end to the right. A half that is switched off or has no end point adds nothing, and a
// missing centre leaves the arrays empty.
void CDrain::SampleSection(CDrainView& view, double lx, double ly, double cx, double cy, double rx,
                           double ry, std::vector<double>& offsets, std::vector<double>& natural,
                           std::vector<double>& design, bool* filled)
{
    if (filled) *filled = false;
    offsets.clear();
    natural.clear();
    design.clear();
    if (m_Locked) return;
    // The design surface where a side meets it, else the ground; a job
    // without a design surface is sampled on its ground.
    bool surface = false;
    // One surface is selected for the whole section, so a single side that meets the design
    // surface selects it for both.
    if (m_LeftIntersectSurface == 1 || m_RightIntersectSurface == 1)
        surface = view.SelectDesignSurface();
    if (!surface) surface = view.SelectNaturalSurface();

    // Each half is cut into 200 equal steps whatever its length: a half of 50 is sampled every
    // 0.25.
    constexpr int kSteps = 200;
    constexpr std::size_t kSamples = kSteps + 1;
    // Each half's samples from the centre outward, asked of the view at once;
    // the left half goes in front, outermost first.
    const bool leftHalf = m_LeftEnabled && Present(lx, ly);
    const bool rightHalf = m_RightEnabled && Present(rx, ry);
    if (!Present(cx, cy)) return;
    auto half = [&](double ex, double ey, bool left) {
        const double length = PointDistance(cx, cy, ex, ey);
        // A half of no length has nothing to sample.
        if (length < 1e-6) return;
        double xs[kSamples], ys[kSamples], os[kSamples], hn[kSamples], hd[kSamples];
        for (int k = 0; k <= kSteps; ++k) {
            const double s = length * k / kSteps;
            xs[k] = cx + (ex - cx) * (s / length);
            ys[k] = cy + (ey - cy) * (s / length);
            // Left offsets are negative, which is what lets both halves share one ascending array.
            os[k] = left ? -s : s;
        }
        if (surface) {
            view.HeightsAlong(xs, ys, kSamples, hn, hd);
        } else {
            std::fill(hn, hn + kSamples, kNoValue);
            std::fill(hd, hd + kSamples, kNoValue);
        }
        if (left) {
            // The samples run outward from the centre, so they are inserted reversed to put the
            // outermost first. With both halves present the centre appears twice and the arrays
            // hold 402 entries.
            offsets.insert(offsets.begin(), std::reverse_iterator(os + kSamples),
                           std::reverse_iterator(os));
            natural.insert(natural.begin(), std::reverse_iterator(hn + kSamples),
                           std::reverse_iterator(hn));
            design.insert(design.begin(), std::reverse_iterator(hd + kSamples),
                          std::reverse_iterator(hd));
        } else {
            offsets.insert(offsets.end(), os, os + kSamples);
            natural.insert(natural.end(), hn, hn + kSamples);
            design.insert(design.end(), hd, hd + kSamples);
        }
    };
    const std::size_t total = (leftHalf ? kSamples : 0) + (rightHalf ? kSamples : 0);
    offsets.reserve(total);
    natural.reserve(total);
    design.reserve(total);
    if (leftHalf) half(lx, ly, true);
    if (rightHalf) half(rx, ry, false);

    for (double& h : natural)
        if (IsMissing(h)) h = kNoValue;
    for (double& h : design)
        if (IsMissing(h)) h = kNoValue;
    // Counted before the gaps are closed, as nothing can be told afterwards. A section with no
    // natural height at all is not flagged, since there was nothing to fill from.
    if (filled) {
        const auto missing = std::count_if(natural.begin(), natural.end(), IsMissing);
        *filled = missing > 0 && missing < static_cast<long>(natural.size());
    }
    FillGaps(offsets, natural);
    FillGaps(offsets, design);
    // After FillGaps an array is either complete or wholly missing, so in effect this copies the
    // natural ground when the design surface gave no height here.
    for (std::size_t i = 0; i < design.size(); ++i)
        if (IsMissing(design[i]) && !IsMissing(natural[i])) design[i] = natural[i];
}

// ---- the designed section of one side ------------------------------------------------------

double CDrain::Vary(double min, double value, double max, double fraction)
{
    // A fraction of 0 gives the value itself, 1 the maximum and -1 the minimum. With 10, 20 and
    // 40, a fraction of 0.5 gives 30 and -0.5 gives 15. A fraction outside the limits, or one that
    // is not a number, leaves the value unvaried.
    if (!(fraction > -1.1 && fraction < 1.1)) return value;
    return fraction >= 0 ? value + (max - value) * fraction : value + (value - min) * fraction;
}

void CDrain::BuildLeftSection(CDrainView& view, int station, std::vector<double>& x,
                              std::vector<double>& y, std::vector<double>& h, double fraction)
{
    BuildSide(view, true, station, x, y, h, fraction);
}

void CDrain::BuildRightSection(CDrainView& view, int station, std::vector<double>& x,
                               std::vector<double>& y, std::vector<double>& h, double fraction)
{
    BuildSide(view, false, station, x, y, h, fraction);
}

// Appends one side's designed points at a station to x, y and h, from the centre outward: bottom,
// bank, then batter end. Each step starts from the last point built, so their order matters. A
// point that cannot be placed is still appended as missing, because a point's place in the list
// decides which line along the drain it belongs to.
void CDrain::BuildSide(CDrainView& view, bool left, int station, std::vector<double>& x,
                       std::vector<double>& y, std::vector<double>& h, double fraction)
{
    if (station < 0 || station >= GetStationCount()) return;
    const auto a = static_cast<std::size_t>(station);
    // The side's settings.
    const std::uint8_t enabled = left ? m_LeftEnabled : m_RightEnabled;
    const std::uint8_t table = left ? m_LeftTableEnabled : m_RightTableEnabled;
    const std::vector<double>& rowOffsets = left ? m_LeftTableOffsets : m_RightTableOffsets;
    const std::vector<double>& rowHeights = left ? m_LeftTableHeights : m_RightTableHeights;
    const std::uint8_t bank = left ? m_LeftBank : m_RightBank;
    const double bankGrade = left ? m_LeftBankGrade : m_RightBankGrade;
    const double bankHeight = left ? m_LeftBankHeight : m_RightBankHeight;
    const double bankTop = left ? m_LeftBankTopWidth : m_RightBankTopWidth;
    const int batterType = left ? m_LeftBatterType : m_RightBatterType;
    const int variable = left ? m_LeftVariable : m_RightVariable;
    const int surface = left ? m_LeftIntersectSurface : m_RightIntersectSurface;
    std::vector<std::string>& codes = left ? m_LeftSectionCodes : m_RightSectionCodes;
    const char side = left ? 'l' : 'r';
    // Section lookups take signed offsets while distances along the side are positive; sign turns
    // one into the other.
    const double sign = left ? -1.0 : 1.0;

    const double cx = m_CentreX[a], cy = m_CentreY[a];
    const double ex = left ? m_LeftX[a] : m_RightX[a], ey = left ? m_LeftY[a] : m_RightY[a];
    const bool valid = Present(ex, ey);
    const double length = valid ? PointDistance(cx, cy, ex, ey) : 0.0;
    const double z = a < m_StationGradeHeights.size() && !IsMissing(m_StationGradeHeights[a])
                         ? m_StationGradeHeights[a]
                         : kNoValue;
    // A side shorter than this has no usable direction, and dividing by its length would spoil the
    // unit step.
    const bool along = valid && length > 1e-6;
    // Unit step along the section line.
    const double ux = along ? (ex - cx) / length : 0.0, uy = along ? (ey - cy) / length : 0.0;

    // Without a grade height (beyond the grade line's ends) the station has
    // no designed section: its points are there, all missing, so that the
    // lines keep their places.
    const bool designed = !IsMissing(z);
    auto push = [&](double px, double py, double ph) {
        x.push_back(designed ? px : kNoValue);
        y.push_back(designed ? py : kNoValue);
        h.push_back(!designed || IsMissing(ph) ? kNoValue : ph);
    };
    auto pushMissing = [&]() { push(kNoValue, kNoValue, kNoValue); };
    auto code = [&](const char* c) { codes.push_back(std::string(1, side) + c); };
    // The vectors may already hold points when this is called; first keeps the step below from
    // taking one of those as its own.
    const std::size_t first = x.size();

    // 1. The bottom.
    if (table) {
        // Row offsets are measured outward on either side, because the unit step points to that
        // side's end. With a design height of 100, a row of offset 2 and height -0.5 gives a point
        // 2 out at 99.5.
        for (std::size_t r = 0; r < rowOffsets.size(); ++r) {
            const double rowHeight = r < rowHeights.size() ? rowHeights[r] : kNoValue;
            if (along)
                push(cx + ux * rowOffsets[r], cy + uy * rowOffsets[r],
                     IsMissing(z) || IsMissing(rowHeight) ? kNoValue : z + rowHeight);
            else
                pushMissing();
        }
    } else if (m_DrainType == kVDrain) {
        if (valid)
            push(cx, cy, z);
        else
            pushMissing();
        // Codes belong to the side, not to the station, so only the first station built fills an
        // empty list.
        if (codes.empty()) code("cl");
    } else if (m_DrainType == kBoxDrain) {
        // The box is centred on the line, so each side gets half the width: 1.5 of a drain 3 wide.
        push(cx, cy, z);
        if (along)
            push(cx + ux * m_DrainWidth / 2, cy + uy * m_DrainWidth / 2, z);
        else
            pushMissing();
        if (codes.empty()) {
            code("cl");
            code("de");
        }
    }

    // The last point built (the station at the design height when none is).
    auto last = [&](double& px, double& py, double& ph) {
        if (x.size() > first) {
            px = x.back(), py = y.back(), ph = h.back();
        } else {
            px = cx, py = cy, ph = z;
        }
    };

    // 2. The bank.
    if (!table && bank && std::fabs(bankGrade) > 1e-4) {
        double px, py, ph;
        last(px, py, ph);
        if (along && Present(px, py) && !IsMissing(ph)) {
            // The grade is in percent: a bank 0.5 high at 25 percent runs 0.5 * 100 / 25 = 2
            // outward. The test on bankGrade above keeps this from dividing by zero.
            const double run = bankHeight * 100.0 / bankGrade;
            const double ix = px + ux * run, iy = py + uy * run, ih = ph + bankHeight;
            push(ix, iy, ih);
            push(ix + ux * bankTop, iy + uy * bankTop, ih);
        } else {
            pushMissing();
            pushMissing();
        }
        // The bottom adds two codes at most, so the list is longer than that once a bank has added
        // its own, and later stations add none.
        if (codes.size() <= 2) {
            code("bi");
            code("bo");
            code("be");
        }
    }

    // 3. The batter end.
    double px, py, c;
    last(px, py, c);
    // The missing point holds the batter end's place for a side that is off or has nowhere to go.
    if (!enabled || !valid || !Present(px, py)) {
        pushMissing();
        return;
    }
    const double b = PointDistance(cx, cy, px, py);
    // The point at a distance along the section line.
    auto at = [&](double d, double ph) {
        if (along)
            push(cx + ux * d, cy + uy * d, ph);
        else
            push(kNoValue, kNoValue, ph);
    };
    // A crossing of the section line with a bank's stop line: the batter
    // ends there, on the ground.
    auto stopLine = [&]() {
        double sx = 0, sy = 0;
        if (!view.FindStopLineCrossing(cx, cy, ex, ey, sx, sy)) return false;
        // Held in a variable because HeightAtOffset takes the offset by reference and may move it.
        double off = sign * PointDistance(cx, cy, sx, sy);
        push(sx, sy,
             m_Sections ? m_Sections->HeightAtOffset(surface, station, off, true) : kNoValue);
        return true;
    };
    // Stands in when no sections have been sampled, so the lookups below report no height without
    // a null test at each.
    const DrainSectionSet empty;
    const DrainSectionSet& sections = m_Sections ? *m_Sections : empty;

    switch (batterType) {
    case kBatterGrades: {
        if (stopLine()) break;
        double off = sign * b;
        // Compares the ground where the batter starts with the batter's height there. Ground below
        // calls for a batter going down; ground level with it, above it or unknown takes the up
        // batter.
        const double ground = sections.HeightAtOffset(surface, station, off, false);
        const bool falls = !IsMissing(ground) && ground < c;
        double grade;
        if (falls) {
            double min = 0, value = 0, max = 0;
            if (left)
                GetLeftDownBatterRange(min, value, max);
            else
                GetRightDownBatterRange(min, value, max);
            // Down grades are held as positive percentages and negated here. From height 10 over
            // level ground at 8, a value of 50 becomes -50 and the ground is met 4 further out.
            grade = -(variable ? Vary(min, value, max, fraction) : value);
        } else {
            double min = 0, value = 0, max = 0;
            if (left)
                GetLeftUpBatterRange(min, value, max);
            else
                GetRightUpBatterRange(min, value, max);
            grade = variable ? Vary(min, value, max, fraction) : value;
        }
        double meetOffset = 0, meetHeight = kNoValue;
        const bool met =
            left ? sections.IntersectLeft(surface, station, -b, c, grade, meetOffset, meetHeight)
                 : sections.IntersectRight(surface, station, b, c, grade, meetOffset, meetHeight);
        // Three outcomes: the crossing itself, the side's end at the outermost sample's height
        // when the batter never meets the ground, or a missing point when that sample has no
        // height.
        if (met)
            at(std::fabs(meetOffset), meetHeight);
        else if (!IsMissing(meetHeight))
            push(ex, ey, meetHeight);
        else
            push(kNoValue, kNoValue, kNoValue);
        break;
    }
    case kBatterWidth: {
        if (stopLine()) break;
        double min = 0, w = 0, max = 0;
        if (left)
            GetLeftBatterWidthRange(min, w, max);
        else
            GetRightBatterWidthRange(min, w, max);
        if (variable) w = Vary(min, w, max, fraction);
        // On the left the lookup below moves this offset back onto the first sample if it lies
        // beyond; on the right it does not, hence the separate limit that follows.
        double off = sign * (b + w);
        const double height = sections.HeightAtOffset(surface, station, off, false);
        // A width beyond the sampled section ends at its outermost sample.
        if (!left && station < sections.GetCount()) {
            const auto& O = sections.m_Offsets[a];
            if (!O.empty() && off > O.back()) off = O.back();
        }
        if (IsMissing(height))
            pushMissing();
        else
            at(std::fabs(off), height);
        break;
    }
    case kBatterFieldEdge: {
        double fx = 0, fy = 0;
        if (view.FindFieldLinkCrossing(ex, ey, cx, cy, fx, fy)) {
            const double up = left ? m_LeftUpBatter : m_RightUpBatter;
            // The height comes from climbing at the up grade from the batter's start, not from the
            // ground: 4 away at 50 percent ends 2 higher.
            push(fx, fy, IsMissing(c) ? kNoValue : c + PointDistance(px, py, fx, fy) * up / 100.0);
        } else {
            double off = sign * length;
            push(ex, ey, sections.HeightAtOffset(surface, station, off, false));
        }
        break;
    }
    case kJoinFieldEdge: {
        double fx = 0, fy = 0;
        double distance = length;
        double height = kNoValue;
        bool crossed = view.FindFieldLinkCrossingCollected(ex, ey, cx, cy, fx, fy);
        if (!crossed && left) crossed = view.FindStopLineCrossing(ex, ey, cx, cy, fx, fy);
        if (crossed) {
            distance = PointDistance(cx, cy, fx, fy);
            // Read from the surface at the crossing itself; only when that gives nothing does the
            // next step fall back on the sampled section, extended if need be.
            height = surface == 0 ? view.NaturalHeightAt(fx, fy) : view.DesignHeightAt(fx, fy);
        }
        if (IsMissing(height)) {
            double off = sign * distance;
            height = sections.HeightAtOffset(surface, station, off, true);
        }
        // Without any ground the batter runs level.
        if (IsMissing(height)) height = c;
        at(distance, height);
        break;
    }
    default:
        break;
    }
}

// Moves section points at bends outward along their own bearing so that the lines on both sides of
// the bend join in a corner. It stretches what is already in the section lines, so it must run
// once on freshly built ones; a second run would stretch them again.
void CDrain::MitreCornerSections()
{
    const int n = GetStationCount();
    for (int a = 0; a < n && a < static_cast<int>(m_StationAngles.size()); ++a) {
        const auto k = static_cast<std::size_t>(a);
        const double cx = m_CentreX[k], cy = m_CentreY[k];
        double theta = m_StationAngles[k];
        if (!Present(cx, cy) || IsMissing(theta)) continue;
        // At pi the drain runs straight and nothing needs moving; at 0 the factor below would be
        // zero.
        if (std::fabs(theta) < 0.001 || std::fabs(theta - kPi) < 0.001) continue;
        std::vector<std::vector<double>>* lines = &m_LeftSectionLines;
        // An angle under pi moves the left lines. From pi up it is the right lines, with the angle
        // measured from the other side: 270 degrees becomes 90.
        if (theta >= kPi) {
            lines = &m_RightSectionLines;
            theta = 2 * kPi - theta;
        }
        // For a 90 degree angle the factor is sin 45, about 0.707, so a point 5 from the centre
        // moves to about 7.07.
        const double factor = std::sin(theta / 2);
        if (std::fabs(factor) < 1e-9) continue;
        // Lines are stored as triples of x, y and height; only x and y move, so a point keeps its
        // height.
        for (std::size_t line = 0; line + 2 < lines->size(); line += 3) {
            std::vector<double>& lx = (*lines)[line];
            std::vector<double>& ly = (*lines)[line + 1];
            if (k >= lx.size() || k >= ly.size()) break;
            if (!Present(lx[k], ly[k])) continue;
            const double d = PointDistance(cx, cy, lx[k], ly[k]);
            // A point on the centre itself has no bearing to move along.
            if (d <= 0) continue;
            const double beta = PointBearing(cx, cy, lx[k], ly[k]);
            double dx = 0, dy = 0;
            PolarOffset(beta, d / factor, &dx, &dy);
            lx[k] = cx + dx;
            ly[k] = cy + dy;
        }
    }
}

}  // namespace drains
