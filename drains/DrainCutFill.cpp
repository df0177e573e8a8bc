// The designed sections of a drain: every station's section built with its
// template, the variable batters chosen so that cut and fill balance at the
// drain's cut/fill ratio; section profiles and their cut and fill areas.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/Text.h"
#include "drains/Drain.h"
#include "drains/DrainTemplate.h"
#include "drains/DrainView.h"
#include "platform/Prompt.h"

namespace drains {

namespace {

// Tests the plan position alone. A point can pass and still have no height, which
// GetSectionProfileBetween tests as well.
bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

// Sorts the profile by offset (the first of equal offsets stays first) and
// drops every point within 0.001 of the one before it.
void SortProfile(std::vector<double>& offsets, std::vector<double>& heights)
{
    // The two vectors are parallel: heights is indexed and erased with positions taken from
    // offsets, so it must be at least as long.
    const std::size_t n = offsets.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (offsets[j] < offsets[i]) {
                std::swap(offsets[i], offsets[j]);
                std::swap(heights[i], heights[j]);
            }
    // After an erase the index stays put, so the next point is measured against the last one kept,
    // not against the dropped one. With 0, 0.0006 and 0.0012 the middle point goes and 0.0012
    // stays.
    for (std::size_t i = 1; i < offsets.size();) {
        if (offsets[i] - offsets[i - 1] < 0.001) {
            offsets.erase(offsets.begin() + long(i));
            heights.erase(heights.begin() + long(i));
        } else {
            ++i;
        }
    }
}

// A straight-line lookup over ascending offsets, kept near the last answer
// (the integration asks in ascending order). Beyond the ends: the end
// heights.
class Polyline {
public:
    // Keeps references, not copies: both vectors must outlive the Polyline and stay unchanged
    // while it is being asked.
    Polyline(const std::vector<double>& o, const std::vector<double>& h) : m_o(o), m_h(h) {}
    double At(double x)
    {
        const std::size_t n = std::min(m_o.size(), m_h.size());
        // An empty line answers with the missing value, which makes Integrate skip the stretch
        // instead of measuring against height 0.
        if (n == 0) return kNoValue;
        if (x <= m_o[0]) return m_h[0];
        if (x >= m_o[n - 1]) return m_h[n - 1];
        // A query behind the remembered segment starts the search again from the first one, so
        // descending queries still get the right answer, only more slowly. The search stops at
        // segment n - 2, which keeps m_i + 1 a valid index.
        if (m_i >= n - 1 || m_o[m_i] > x) m_i = 0;
        while (m_i + 2 < n && m_o[m_i + 1] < x) ++m_i;
        const double x0 = m_o[m_i], x1 = m_o[m_i + 1];
        const double h0 = m_h[m_i], h1 = m_h[m_i + 1];
        // A missing height at either end makes the whole segment missing. The gap is not bridged
        // from its neighbours.
        if (IsMissing(h0) || IsMissing(h1)) return kNoValue;
        // Two points at practically the same offset would divide by zero below, so the later
        // height is taken for the step.
        if (x1 - x0 < 1e-12) return h1;
        // With points (0, 5) and (10, 7), x = 4 gives 5 + 2 * 4 / 10 = 5.8.
        return h0 + (h1 - h0) * (x - x0) / (x1 - x0);
    }

private:
    const std::vector<double>& m_o;
    const std::vector<double>& m_h;
    std::size_t m_i = 0;
};

// The section settings that station templates write, kept across a
// computation so that the drain's own settings stay its own.
struct SectionSettings {
    double drainWidth, leftUp, leftDown, rightUp, rightDown;
    double leftBankHeight, leftBankGrade, leftBankTop, rightBankHeight, rightBankGrade,
        rightBankTop;
    std::uint8_t leftEnabled, rightEnabled, leftBank, rightBank, leftTable, rightTable;
    std::int32_t drainType, leftBatterType, rightBatterType;
    std::vector<double> leftOffsets, leftHeights, rightOffsets, rightHeights;
    std::vector<std::string> leftCodes, rightCodes;

    // Must be built before the first ApplyStationTemplate of a run. The tables and codes are
    // copied in full, so later writes to the drain do not reach them. A further setting that
    // templates may write needs a field, an initialiser here and a line in Restore.
    explicit SectionSettings(const CDrain& d)
        : drainWidth(d.m_DrainWidth),
          leftUp(d.m_LeftUpBatter),
          leftDown(d.m_LeftDownBatter),
          rightUp(d.m_RightUpBatter),
          rightDown(d.m_RightDownBatter),
          leftBankHeight(d.m_LeftBankHeight),
          leftBankGrade(d.m_LeftBankGrade),
          leftBankTop(d.m_LeftBankTopWidth),
          rightBankHeight(d.m_RightBankHeight),
          rightBankGrade(d.m_RightBankGrade),
          rightBankTop(d.m_RightBankTopWidth),
          leftEnabled(d.m_LeftEnabled),
          rightEnabled(d.m_RightEnabled),
          leftBank(d.m_LeftBank),
          rightBank(d.m_RightBank),
          leftTable(d.m_LeftTableEnabled),
          rightTable(d.m_RightTableEnabled),
          drainType(d.m_DrainType),
          leftBatterType(d.m_LeftBatterType),
          rightBatterType(d.m_RightBatterType),
          leftOffsets(d.m_LeftTableOffsets),
          leftHeights(d.m_LeftTableHeights),
          rightOffsets(d.m_RightTableOffsets),
          rightHeights(d.m_RightTableHeights),
          leftCodes(d.m_LeftTableCodes),
          rightCodes(d.m_RightTableCodes)
    {
    }

    // Writes back every setting the constructor took. The snapshot itself is left as it was.
    void Restore(CDrain& d) const
    {
        d.m_DrainWidth = drainWidth;
        d.m_LeftUpBatter = leftUp;
        d.m_LeftDownBatter = leftDown;
        d.m_RightUpBatter = rightUp;
        d.m_RightDownBatter = rightDown;
        d.m_LeftBankHeight = leftBankHeight;
        d.m_LeftBankGrade = leftBankGrade;
        d.m_LeftBankTopWidth = leftBankTop;
        d.m_RightBankHeight = rightBankHeight;
        d.m_RightBankGrade = rightBankGrade;
        d.m_RightBankTopWidth = rightBankTop;
        d.m_LeftEnabled = leftEnabled;
        d.m_RightEnabled = rightEnabled;
        d.m_LeftBank = leftBank;
        d.m_RightBank = rightBank;
        d.m_LeftTableEnabled = leftTable;
        d.m_RightTableEnabled = rightTable;
        d.m_DrainType = drainType;
        d.m_LeftBatterType = leftBatterType;
        d.m_RightBatterType = rightBatterType;
        d.m_LeftTableOffsets = leftOffsets;
        d.m_LeftTableHeights = leftHeights;
        d.m_RightTableOffsets = rightOffsets;
        d.m_RightTableHeights = rightHeights;
        d.m_LeftTableCodes = leftCodes;
        d.m_RightTableCodes = rightCodes;
    }
};

// Appends a station's points of one side to the side's lines, so that every
// line keeps one entry per station: a line first reached at a later station
// starts with missing entries, and a station with fewer points than lines
// gives the others a missing entry.
void AppendToLines(std::vector<std::vector<double>>& lines, std::size_t station,
                   const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& h)
{
    while (lines.size() < 3 * x.size()) lines.emplace_back(station, kNoValue);
    // A line is three parallel vectors: x at 3k, y at 3k + 1 and height at 3k + 2. Calls must come
    // once per station in ascending order, since station also tells how many entries the existing
    // vectors hold. If station 5 is the first with a fourth point, three vectors of 5 missing
    // entries are added, and each then gets its sixth entry here.
    for (std::size_t k = 0; 3 * k < lines.size(); ++k) {
        const bool has = k < x.size();
        lines[3 * k].push_back(has ? x[k] : kNoValue);
        lines[3 * k + 1].push_back(has ? y[k] : kNoValue);
        lines[3 * k + 2].push_back(has ? h[k] : kNoValue);
    }
}

}  // namespace

// ---- section profiles and their areas --------------------------------------------------

double DrainSectionSet::ProfileHeightAt(double x, std::vector<double>& offsets,
                                        std::vector<double>& heights)
{
    // Packs the complete points to the front, so the caller's own vectors come back shortened to
    // them. Unlike Polyline, this bridges a missing point with a straight line between its
    // neighbours.
    std::size_t kept = 0;
    const std::size_t n = std::min(offsets.size(), heights.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!IsMissing(offsets[i]) && !IsMissing(heights[i])) {
            offsets[kept] = offsets[i];
            heights[kept] = heights[i];
            ++kept;
        }
    offsets.resize(kept);
    heights.resize(kept);
    // Expects ascending offsets. The 0.001 margin lets a query that misses an end through rounding
    // still get a height, carried on along the end segment; further out, or with fewer than two
    // complete points, the result is the missing value.
    for (std::size_t i = 0; i + 1 < kept; ++i)
        if (offsets[i] - 0.001 < x && x < offsets[i + 1] + 0.001) {
            const double d = offsets[i + 1] - offsets[i];
            if (std::fabs(d) < 1e-12) return heights[i];
            return heights[i] + (heights[i + 1] - heights[i]) * (x - offsets[i]) / d;
        }
    return kNoValue;
}

// Adds the areas between the given profile and the ground to cut and fill without resetting them.
// Fill grows positive where the profile lies above the ground, and cut grows negative where it
// lies below. The station must be a valid index; CutFillAreas checks that before calling.
void DrainSectionSet::Integrate(int leftSurface, int rightSurface, int station,
                                const std::vector<double>& offsets,
                                const std::vector<double>& heights, double from, double to,
                                double& cut, double& fill) const
{
    // Every place where either line bends, within [from, to].
    const std::size_t s = static_cast<std::size_t>(station);
    const std::vector<double>& samples = m_Offsets[s];
    const std::vector<double>& left =
        leftSurface == kNatural ? m_NaturalHeights[s] : m_DesignHeights[s];
    const std::vector<double>& right =
        rightSurface == kNatural ? m_NaturalHeights[s] : m_DesignHeights[s];
    std::vector<double> at;
    at.reserve(offsets.size() + samples.size() + 2);
    at.push_back(from);
    for (double o : offsets)
        if (o > from && o < to) at.push_back(o);
    for (double o : samples)
        if (o > from && o < to) at.push_back(o);
    // The ground may change from the left surface to the right one at the centre, so no stretch
    // may straddle 0.
    if (from < 0 && to > 0) at.push_back(0.0);
    at.push_back(to);
    std::sort(at.begin(), at.end());

    // Between neighbouring breakpoints both lines are straight, so the heights at the two ends are
    // enough for an exact area.
    Polyline design(offsets, heights), groundLeft(samples, left), groundRight(samples, right);
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        const double u = at[i], v = at[i + 1];
        // Profile points and ground samples often share an offset, which gives stretches of no
        // width.
        if (v - u < 1e-12) continue;
        // The side's ground serves the whole stretch (0 is a breakpoint).
        Polyline& ground = (u + v) / 2 < 0 ? groundLeft : groundRight;
        const double gu = ground.At(u), gv = ground.At(v);
        const double du = design.At(u), dv = design.At(v);
        // A stretch with an unknown height at either end adds nothing, so the totals then cover
        // just the known part of the section.
        if (IsMissing(gu) || IsMissing(gv) || IsMissing(du) || IsMissing(dv)) continue;
        const double a = du - gu, b = dv - gv, w = v - u;
        auto add = [&](double area) {
            if (area > 0)
                fill += area;
            else
                cut += area;
        };
        // With no change of sign the area is one trapezium, or a triangle when one end touches the
        // ground.
        if ((a >= 0 && b >= 0) || (a <= 0 && b <= 0)) {
            add((a + b) / 2 * w);
        } else {
            // The lines cross at the fraction t of the width, and the two triangles go to
            // different totals. With a = 1, b = -3 and w = 4, t is 0.25, fill gains 0.5 and cut
            // gains -4.5. The signs differ here, so a - b cannot be zero.
            const double t = a / (a - b);
            add(a / 2 * t * w);
            add(b / 2 * (1 - t) * w);
        }
    }
}

// Cut comes back zero or negative and fill zero or positive. The offsets must ascend, because the
// first and last are taken as the limits. Fewer than two points return false with both areas 0,
// while a missing value anywhere returns false with both areas missing.
bool DrainSectionSet::CutFillAreas(int leftSurface, int rightSurface, int station,
                                   const std::vector<double>& offsets,
                                   const std::vector<double>& heights, double& cut,
                                   double& fill) const
{
    cut = fill = 0;
    const std::size_t n = std::min(offsets.size(), heights.size());
    if (n < 2) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (IsMissing(offsets[i]) || IsMissing(heights[i])) {
            cut = fill = kNoValue;
            return false;
        }
    // A station outside the set has no ground to compare with. It counts as success with zero
    // areas, so a true result alone does not show that anything was measured.
    if (station < 0 || station >= GetCount()) return true;
    Integrate(leftSurface, rightSurface, station, offsets, heights, offsets[0], offsets[n - 1], cut,
              fill);
    return true;
}

// Turns plan points into one profile across the drain: a point's offset is its distance from the
// first point of its own side, negative on the left. Either side may be empty, which is how
// ComputeSections measures one side alone.
void CDrain::CombineSectionProfile(int, std::vector<double>& offsets, std::vector<double>& heights,
                                   const std::vector<double>& lx, const std::vector<double>& ly,
                                   const std::vector<double>& lh, const std::vector<double>& rx,
                                   const std::vector<double>& ry,
                                   const std::vector<double>& rh) const
{
    offsets.clear();
    heights.clear();
    auto side = [&](const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& h, double sign) {
        const std::size_t n = std::min({x.size(), y.size(), h.size()});
        for (std::size_t i = 0; i < n; ++i) {
            // A missing point lands at a missing offset.
            const bool present = Present(x[0], y[0]) && Present(x[i], y[i]);
            // When a side's first point is missing there is nothing to measure from, so all
            // offsets of that side become missing.
            offsets.push_back(present ? sign * PointDistance(x[0], y[0], x[i], y[i]) : kNoValue);
            heights.push_back(h[i]);
        }
    };
    side(lx, ly, lh, -1.0);
    side(rx, ry, rh, 1.0);
    // Both sides begin at offset 0, so the shared centre appears twice until this sort drops one
    // of the two.
    SortProfile(offsets, heights);
}

// With the same station at both ends and t = 0 the interpolation returns that station's own
// offsets and heights. Points missing there are left out of the profile.
void CDrain::GetSectionProfile(int station, std::vector<double>& offsets,
                               std::vector<double>& heights) const
{
    GetSectionProfileBetween(station, station, 0.0, offsets, heights);
}

// Interpolates a profile between two stations, t = 0 giving the first and t = 1 the second. The
// result is true when the same lines have points at both stations; on false the profile may be
// empty or lack the points found at one station alone.
bool CDrain::GetSectionProfileBetween(int from, int to, double t, std::vector<double>& offsets,
                                      std::vector<double>& heights) const
{
    offsets.clear();
    heights.clear();
    if (from < 0 || to < 0) return false;
    const auto a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
    bool alike = true;
    // A line's point at a station, when it has one with a height.
    auto point = [](const std::vector<std::vector<double>>& lines, std::size_t k, std::size_t i,
                    double& x, double& y, double& h) {
        // This length test also covers station numbers past the end, so the method checks only for
        // negative ones.
        if (i >= lines[k].size() || i >= lines[k + 1].size() || i >= lines[k + 2].size())
            return false;
        x = lines[k][i], y = lines[k + 1][i], h = lines[k + 2][i];
        return Present(x, y) && !IsMissing(h);
    };
    auto between = [&](double u, double v) { return u + (v - u) * t; };
    // Each point at its offset and height moved straight from the one
    // station's to the other's (the offsets measured from each station's
    // own centre point).
    auto side = [&](const std::vector<std::vector<double>>& lines, double sign, bool centre) {
        if (lines.size() < 3) return false;
        double acx = 0, acy = 0, ah = 0, bcx = 0, bcy = 0, bh = 0;
        const bool hasA = point(lines, 0, a, acx, acy, ah), hasB = point(lines, 0, b, bcx, bcy, bh);
        if (!hasA || !hasB) {
            // A centre point absent at both stations is no difference between them; absent at one,
            // it is.
            alike = alike && hasA == hasB;
            return false;
        }
        // The centre point belongs to both sides and is added once: by the left side when it is
        // enabled, otherwise by the right.
        if (centre) {
            offsets.push_back(0.0);
            heights.push_back(between(ah, bh));
        }
        for (std::size_t k = 3; k + 2 < lines.size(); k += 3) {
            double ax = 0, ay = 0, bx = 0, by = 0;
            const bool inA = point(lines, k, a, ax, ay, ah), inB = point(lines, k, b, bx, by, bh);
            if (inA != inB) alike = false;
            // A point known at one station alone has no partner to move towards, so it is left out
            // and the mismatch is reported through the result.
            if (!inA || !inB) continue;
            // A point 4 out at the first station and 6 out at the second lies 4.5 out at t = 0.25.
            offsets.push_back(
                sign * between(PointDistance(acx, acy, ax, ay), PointDistance(bcx, bcy, bx, by)));
            heights.push_back(between(ah, bh));
        }
        return true;
    };
    // Without a usable centre on the enabled left side the method stops with an empty profile. A
    // right side without one merely adds nothing.
    if (m_LeftEnabled && !side(m_LeftSectionLines, -1.0, true)) return false;
    if (m_RightEnabled) side(m_RightSectionLines, 1.0, !m_LeftEnabled);
    SortProfile(offsets, heights);
    return alike;
}

// ---- the computation ---------------------------------------------------------------------

void CDrain::ComputeSections(CDrainView& view)
{
    // A locked drain keeps the sections it already has, so this test must come before the lines
    // are cleared.
    if (m_Locked) return;
    m_LeftSectionLines.clear();
    m_RightSectionLines.clear();
    m_LeftSectionCodes.clear();
    m_RightSectionCodes.clear();

    std::vector<std::string> names;
    LoadTemplateUsage(view, names);
    // A list of nothing but empty names is treated the same as having no template usage.
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }))
        names.clear();

    // Taken before the loop, because ApplyStationTemplate may overwrite these settings at each
    // station.
    const SectionSettings own(*this);
    m_templateCache.clear();
    m_unreadTemplates.clear();
    m_cachingTemplates = true;

    const DrainSectionSet empty;
    const DrainSectionSet& sections = m_Sections ? *m_Sections : empty;
    constexpr int kFractions = 11;
    double fractions[kFractions];
    {
        int k = 0;
        // Gives -1, -0.8 and so on up to 1. Repeated adding of 0.2 leaves a rounding error, so the
        // limit is 1.01 to be sure of the last value, and the test on k protects the array.
        for (double f = -1.0; f < 1.01 && k < kFractions; f += 0.2) fractions[k++] = f;
    }
    // The ratio is stored as a percentage. At 120, a cut of -12 balances a fill of 10, since -12 +
    // 10 * 1.2 = 0.
    const double ratio = m_CutFillRatio / 100.0;
    // Declared outside the loop on purpose of carrying over: a station whose trials cannot be
    // completed takes the fractions of the last station that had a choice, or 0 if none had.
    double leftFraction = 0, rightFraction = 0;
    const int n = GetStationCount();
    std::vector<double> lx, ly, lh, rx, ry, rh, po, ph, none;
    for (int a = 0; a < n; ++a) {
        const auto k = static_cast<std::size_t>(a);
        ApplyStationTemplate(view, names, a);
        double fl = 0, fr = 0;
        // Balancing needs both batters variable. With one or neither, the section is built with
        // fraction 0 on both sides.
        if (m_LeftVariable && m_RightVariable) {
            if (!IsMissing(m_LeftX[k]) && !IsMissing(m_RightX[k])) {
                struct Record {
                    double fraction, cut, fill;
                };
                std::vector<Record> left, right;
                for (double f : fractions) {
                    lx.clear(), ly.clear(), lh.clear();
                    BuildLeftSection(view, a, lx, ly, lh, f);
                    // The sides are tried separately, so eleven builds a side are enough to judge
                    // all 121 pairs later by adding their areas.
                    CombineSectionProfile(a, po, ph, lx, ly, lh, none, none, none);
                    double cut = 0, fill = 0;
                    if (po.size() >= 2) {
                        sections.CutFillAreas(0, 0, a, po, ph, cut, fill);
                        left.push_back({f, cut, fill});
                    }
                    rx.clear(), ry.clear(), rh.clear();
                    BuildRightSection(view, a, rx, ry, rh, f);
                    CombineSectionProfile(a, po, ph, none, none, none, rx, ry, rh);
                    if (po.size() >= 2) {
                        sections.CutFillAreas(0, 0, a, po, ph, cut, fill);
                        right.push_back({f, cut, fill});
                    }
                }
                // A trial with fewer than two profile points leaves no record. Demanding full sets
                // keeps both lists in step with the fractions and avoids choosing from a partial
                // range.
                if (left.size() == kFractions && right.size() == kFractions) {
                    auto imbalance = [&](double cut, double fill) {
                        // Cut is negative, so adding the scaled fill gives the net volume per
                        // length, and zero means balance.
                        return std::fabs(cut + fill * ratio);
                    };
                    auto best = [&](const std::vector<Record>& records, double& relative) {
                        std::size_t pick = 4;
                        double bound = kNoValueLimit;
                        relative = 100;
                        for (std::size_t i = 0; i < records.size(); ++i) {
                            const double d = imbalance(records[i].cut, records[i].fill);
                            // The strict comparison lets the lowest fraction win a tie. If no
                            // imbalance is below kNoValueLimit, the pick stays at index 4,
                            // fraction -0.2, and relative stays at 100, which sends the caller to
                            // the pair search.
                            if (d < bound) {
                                bound = d;
                                pick = i;
                                const double scale =
                                    std::fabs(records[i].cut) + std::fabs(records[i].fill * ratio);
                                // The imbalance as a share of all the earth moved: cut -10 and
                                // fill 9 at ratio 1 give 1 / 19, about 0.053. A section without
                                // any cut or fill counts as balanced.
                                relative = scale > 0 ? d / scale : 0.0;
                            }
                        }
                        return pick;
                    };
                    double leftRelative = 100, rightRelative = 100;
                    std::size_t li = best(left, leftRelative), ri = best(right, rightRelative);
                    // Sides that each balance within 5 per cent keep their own picks. Otherwise
                    // both are chosen again together, so that surplus cut on one side can serve
                    // the fill of the other: nets of -4 and 4 cancel.
                    if (leftRelative > 0.05 || rightRelative > 0.05) {
                        double bound = kNoValueLimit;
                        for (std::size_t i = 0; i < left.size(); ++i)
                            for (std::size_t j = 0; j < right.size(); ++j) {
                                const double d = imbalance(left[i].cut + right[j].cut,
                                                           left[i].fill + right[j].fill);
                                if (d < bound) {
                                    bound = d;
                                    li = i;
                                    ri = j;
                                }
                            }
                    }
                    leftFraction = left[li].fraction;
                    rightFraction = right[ri].fraction;
                }
            }
            fl = leftFraction;
            fr = rightFraction;
        }
        // The vectors still hold the last trial, so the section is built afresh with the chosen
        // fractions.
        lx.clear(), ly.clear(), lh.clear();
        rx.clear(), ry.clear(), rh.clear();
        BuildLeftSection(view, a, lx, ly, lh, fl);
        BuildRightSection(view, a, rx, ry, rh, fr);
        // No path through the loop skips this, so k equals the number of entries already in each
        // line, as AppendToLines requires.
        AppendToLines(m_LeftSectionLines, k, lx, ly, lh);
        AppendToLines(m_RightSectionLines, k, rx, ry, rh);
    }
    // Runs on the finished lines of all stations, before the drain's own settings are put back.
    MitreCornerSections();

    own.Restore(*this);
    // Caching ends with the run, and the cache is emptied so that the next run starts without old
    // templates.
    m_cachingTemplates = false;
    m_templateCache.clear();
    // Unread templates are gathered during the run and reported in one message at the end, not
    // station by station.
    if (!m_unreadTemplates.empty()) {
        std::string list;
        for (const std::string& name : m_unreadTemplates) list += (list.empty() ? "" : ", ") + name;
        platform::CurrentPrompt().Message(core::Format(kTemplatesUnread, m_Name, list));
    }
    m_unreadTemplates.clear();
}

}  // namespace drains
