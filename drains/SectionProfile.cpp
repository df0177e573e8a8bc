/*
 * Samples ground heights along a section line into parallel lists, works out the ranges to plot
 * them in, and places or shifts the line itself. Two flags on the line tell a drain section, an
 * outlet section and a free line apart, and decide both how distances are offset and how the line
 * moves. Outlet sections go through callbacks that SetOutletSections puts in one shared object. A
 * profile holds copies of the values, so it must be built again once the line has moved.
 */
#include "drains/SectionProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/HookList.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"

namespace drains {

namespace {

constexpr double kQuarterTurn = 1.57079632679489661923;
constexpr int kOutletStep = 30;

// A function-local static is built on first use, so a call made during static initialisation of
// another source file still finds it constructed.
OutletSections& InstalledOutlets()
{
    static OutletSections outlets;
    return outlets;
}

const core::ListedHook kOutletSectionListing(
    "drains: the all-way outlets' cross lines and names of the section line (outlets)",
    [] { return InstalledOutlets().define && InstalledOutlets().currentName; });

}  // namespace

void SetOutletSections(OutletSections outlets)
{
    InstalledOutlets() = std::move(outlets);
}

std::string OutletSectionTitle(const CBrantlowDoc& doc, const planview::SectionLine& line)
{
    const auto& name = InstalledOutlets().currentName;
    char text[64];
    std::snprintf(text, sizeof text, " chainage (station) %.3f",
                  static_cast<double>(line.outletChainage));
    return (name ? name(doc) : std::string()) + text;
}

SectionProfile BuildSectionProfile(const planview::SectionLine& line, CDrainView& view,
                                   const CDrains* drains)
{
    SectionProfile p;
    if (line.X.size() < 2 || line.Y.size() < 2) return p;
    // Only drain and outlet sections measure from a centre line; a free line starts at 0 whatever
    // startOffset holds.
    const double offset = line.drainSection || line.outletSection ? line.startOffset : 0.0;
    p.lineX = {line.X[0], line.X[1]};
    p.lineY = {line.Y[0], line.Y[1]};
    const double L = PointDistance(line.X[0], line.Y[0], line.X[1], line.Y[1]);
    // The negated test refuses a NaN length as well as zero. The profile then keeps its two ends
    // but has no samples, and SectionProfileRange returns false for it.
    if (!(L > 0)) return p;
    // 200 samples from the start, counted (a sum of steps can give 201).
    for (int i = 0; i < 200; ++i) {
        const double s = i * L / 200;
        const double t = s / L;
        const double x = line.X[0] + t * (line.X[1] - line.X[0]);
        const double y = line.Y[0] + t * (line.Y[1] - line.Y[0]);
        double natural = kNoValue, design = kNoValue;
        view.HeightsAt(x, y, natural, design);
        p.distances.push_back(s + offset);
        p.natural.push_back(IsMissing(natural) ? kNoValue : natural);
        p.design.push_back(IsMissing(design) ? kNoValue : design);
        p.drain.push_back(drains ? drains->GetDesignHeightAt(x, y) : kNoValue);
    }
    std::vector<double> xs, ys;
    view.CollectBankCrossings(line.X[0], line.Y[0], line.X[1], line.Y[1], xs, ys);
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        const double h = view.NaturalHeightAt(xs[i], ys[i]);
        p.bankDistances.push_back(PointDistance(line.X[0], line.Y[0], xs[i], ys[i]) + offset);
        p.bankHeights.push_back(IsMissing(h) ? kNoValue : h);
    }
    return p;
}

bool SectionProfileRange(const SectionProfile& p, double& d0, double& d1, double& h0, double& h1)
{
    if (p.distances.empty()) return false;
    d0 = p.distances.front();
    d1 = p.distances.back();
    // The side that reaches further sets both ends. A line of length 100 with offset -50 has
    // samples from -50 to 49.5, so d1 becomes 50; with offset -20 they run to 79.5, so d0 becomes
    // -79.5. The 0.001 keeps rounding noise at 0 from counting as negative.
    if (d0 < -0.001) {
        if (std::fabs(d1) > std::fabs(d0))
            d0 = -d1;
        else
            d1 = std::fabs(d0);
    }
    // The bounds start inverted. Without a single height they stay so, both are set to 0 below,
    // and the minimum span turns that into 0 to 1.
    h0 = kNoValue;
    h1 = -kNoValue;
    for (const auto* list : {&p.natural, &p.design, &p.drain})
        for (double h : *list)
            if (!IsMissing(h)) {
                h0 = std::min(h0, h);
                h1 = std::max(h1, h);
            }
    if (h0 > h1) h0 = h1 = 0;
    if (h1 - h0 < 1e-9) h1 = h0 + 1;
    if (d1 - d0 < 1e-9) d1 = d0 + 1;
    return true;
}

bool DefineSectionFromDrain(planview::SectionLine& line, const CDrains& drains, int station)
{
    double x1, y1, x2, y2, offset;
    if (!drains.GetSectionLine(station, x1, y1, x2, y2, offset)) return false;
    // Cleared only after the drain has answered, so a failed lookup leaves the line as it was; the
    // fields must be set after this.
    line.Clear();
    line.X = {x1, x2};
    line.Y = {y1, y2};
    line.drainSection = true;
    line.sectionNumber = station;
    line.startOffset = offset;
    return true;
}

bool MoveSectionLine(planview::SectionLine& line, const CDrains* drains, int direction, bool metric,
                     const CBrantlowDoc* doc)
{
    if (line.X.size() != 2 || line.Y.size() != 2) return false;
    if (line.drainSection) {
        int station = line.sectionNumber;
        if (direction < 0 && station > 0) --station;
        if (direction > 0) ++station;
        return drains && DefineSectionFromDrain(line, *drains, station);
    }
    if (line.outletSection) {
        const int at = line.outletChainage;
        // The step back stops at 0: from 45 it goes to 15, and from 15 to 0 rather than -15.
        const int chainage =
            direction < 0 ? (at > kOutletStep ? at - kOutletStep : 0) : at + kOutletStep;
        const auto& define = InstalledOutlets().define;
        return doc && define && define(*doc, chainage, line);
    }
    const double step = metric ? 10.0 : 30.0;
    // Both ends get the same offset at a right angle to the line, so its length and direction are
    // kept.
    const double bearing = PointBearing(line.X[0], line.Y[0], line.X[1], line.Y[1]) +
                           (direction < 0 ? -kQuarterTurn : kQuarterTurn);
    double dx = 0, dy = 0;
    PolarOffset(bearing, step, &dx, &dy);
    for (std::size_t i = 0; i < 2; ++i) {
        line.X[i] += dx;
        line.Y[i] += dy;
    }
    return true;
}

}  // namespace drains
