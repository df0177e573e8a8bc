// The long section of a drain as its profile window shows and edits it: the
// plot's scale (a 20-pixel margin on every side), the heights along the drain
// (natural and design ground at the stations, the grade line), the range the
// plot covers, the grade nodes added, found, moved and deleted, and the
// volume readouts and the balancing of cut and fill.
//
// Chainages: the stations run from 0 at the drain's first node; the grade
// line's nodes carry the drain's start chainage (as the drain's own grading
// of its stations reads them). The plot is drawn in station chainages, so a
// node is drawn, found and placed at its chainage less the start chainage.
#pragma once

#include <vector>

#include "drains/Drain.h"

namespace drains {

class CDrains;
class CDrainView;

// The plot of a profile: chainage (or distance) across, height up.
struct ProfileScale {
    double c0 = 0, c1 = 1;  // chainage range
    double h0 = 0, h1 = 1;  // height range
    int width = 0, height = 0;

    double X(double chainage) const;
    double Y(double height) const;
    double Chainage(double x) const;
    double Height(double y) const;
};

// The plot's height range from the lowest and highest height shown (lo
// above hi when none was: the axes alone at 0), 0.5 added below and above;
// a chainage range of no width is widened to 1 so that the scale never
// divides by 0.
void SetProfileHeights(ProfileScale& scale, double lo, double hi);

// The labels of a profile's height axis: heights a round step apart (1, 2
// or 5 times a power of ten, about eight to the range, never more than
// twelve) from the first inside the range to the last; `decimals` the
// places that tell them apart. None for a range of no height.
struct HeightTicks {
    std::vector<double> heights;
    int decimals = 0;
};
HeightTicks ProfileHeightTicks(double lo, double hi);

// The nodes of a line edited in a profile window (a drain's grade line, a
// pipe's design): chainages and heights side by side, the chainages lying
// `shift` past the plot's. A node is added at its place in the line when
// nothing lies within 0.001 of it (true when added); found as the first
// drawn within `reach` pixels of the point both ways (with `edgeIn`, at
// exactly `reach` too; -1 for none); moved and deleted by index, an index
// out of range doing nothing.
bool AddProfileNode(std::vector<double>& c, std::vector<double>& h, double at, double height);
int FindProfileNode(const std::vector<double>& c, const std::vector<double>& h, double shift,
                    const ProfileScale& scale, double x, double y, double reach, bool edgeIn);
void MoveProfileNode(std::vector<double>& c, std::vector<double>& h, int node, double at,
                     double height);
bool DeleteProfileNode(std::vector<double>& c, std::vector<double>& h, int node);

// Linear interpolation between the two entries around x (the first j from 1
// with x below c[j], segments shorter than 0.001 passed over); kNoValue
// before the first entry, at or after the last, or with a missing end.
double InterpolateProfile(const std::vector<double>& c, const std::vector<double>& h, double x);

// The start chainage of the drain (0 when it has none).
double StartChainageOf(const CDrain& drain);
double DesignSurfaceHeightAt(const CDrain& drain, double chainage);
// At a station chainage (the start chainage is added to find the node).
double GradeLineHeightAt(const CDrain& drain, double chainage);

// The plot's range: chainage from 0 to the last station or grade node,
// heights of every profile, grade node and junction, 0.5 added above and
// below. A range of no width is widened so that the scale never divides by
// 0. False when the drain has no long section to show.
bool LongSectionRange(const CDrain& drain, const std::vector<double>& junctionChainages,
                      const std::vector<double>& junctionHeights, ProfileScale& scale);

// Grade nodes (the edits of the Add, Delete and Move modes), chainages at
// the station chainage of the plot. AddGradeNode: at its place in the line,
// nothing within 0.001 of a node; true when added.
bool AddGradeNode(CDrain& drain, double chainage, double height);
// The first node within 10 pixels of the point both ways; -1 for none.
int FindGradeNode(const CDrain& drain, const ProfileScale& scale, double x, double y);
void MoveGradeNode(CDrain& drain, int node, double chainage, double height);
bool DeleteGradeNode(CDrain& drain, int node);

// Volume readouts of the current drain: the cut and fill volumes (cut
// negative) and the net at the drain's cut/fill ratio (ratio x fill / 100 +
// cut), in cubic yards in a job in feet. False with fewer than two stations
// in the mass haul.
struct VolumeReadout {
    double cut = 0, fill = 0, net = 0;
};
bool ReadVolumes(CDrains& drains, CDrainView& view, VolumeReadout& out);

// Three passes of lowering the grade line by net / plan area (raising it
// where cut exceeds fill). False when nothing could be done: fewer than two
// stations or a plan area of about 0.
bool BalanceGradeLine(CDrains& drains, CDrainView& view);

}  // namespace drains
