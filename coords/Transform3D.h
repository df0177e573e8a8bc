// Three-dimensional transformation of a whole job from an old coordinate
// system into a new one defined by control points measured in both: a master
// bench and up to seven further pairs of an old point and a new point.
//
// The fit takes, in fixed steps, a translation of the old master bench onto
// the new one, a horizontal scale about the new master bench, and three
// rotations about it: rz in plan, rx in the north-height plane, ry in the
// east-height plane. Angles are radians; bearings clockwise from the second
// axis towards the first, as PointBearing gives them.
//
// Heights of magnitude above 1e10 mean "no height". Points without a height
// take part in the plan steps only and keep their missing height; pairs
// without heights are left out of the rx and ry fits; when either master
// bench has no height, heights are not transformed at all.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPointDatabase;

namespace coords {

// One point of the job as the transformation sees it.
struct Transform3DPoint {
    int number = 0;       // negative for a deleted point
    double E = 0, N = 0;  // east, north
    double H = 1e15;      // natural height; above 1e10 in magnitude: none
    double D = 1e15;      // design height; above 1e10 in magnitude: none
};

// The point numbers as typed: the master bench and seven pairs, old and new.
struct Transform3DTexts {
    std::string oldMaster, newMaster;
    std::array<std::string, 7> oldPoints, newPoints;
};

struct Transform3DFit {
    int oldMasterNumber = 0, newMasterNumber = 0;
    std::vector<int> oldPairNumbers, newPairNumbers;  // the pairs kept
    double E0 = 0, N0 = 0, H0 = 0;                    // the new master bench
    double TE = 0, TN = 0, TH = 0;                    // translation
    double s = 1;                                     // plan scale
    double rz = 0, rx = 0, ry = 0;                    // rotations, radians
    bool heights = true;                              // both master benches have heights
    // Means over the pairs of the absolute residuals after the last step
    // (height over the pairs with heights).
    double errorE = 0, errorN = 0, errorH = 0;
};

// Finds a live point by number in the list; -1 when there is none.
int FindTransform3DPoint(const std::vector<Transform3DPoint>& points, int number);

// The decimal integer a point text names: leading blanks and a sign allowed,
// reading stops at the first non-digit; 0 without digits.
int Transform3DPointNumber(const std::string& text);

// Fits the transformation. Nothing when a master-bench text is empty or a
// master-bench point is not found. A pair with an empty text or a point that
// is not found is left out. Without a usable pair the fit is a translation.
std::optional<Transform3DFit> Fit3DTransformation(const Transform3DTexts& texts,
                                                  const std::vector<Transform3DPoint>& points);
// The same over the job's point database (deleted points are not found).
std::optional<Transform3DFit> Fit3DTransformation(const Transform3DTexts& texts,
                                                  const CPointDatabase& points);

// The report of a fit: translation, scale, average residuals and the three
// rotations as ddd.mmss.
std::string Transform3DReport(const Transform3DFit& fit);

// Moves one point by the fitted transformation.
Transform3DPoint Transform3DMovePoint(const Transform3DFit& fit, const Transform3DPoint& p);

// Moves every point of the list except deleted points, both master benches
// and the new points of the pairs. Returns the number of points moved.
int Apply3DTransformation(const Transform3DFit& fit, std::vector<Transform3DPoint>& points);
// The same over the job's point database, in record order: X and Y with the
// index columns sorted again, the natural and design heights in single
// precision. Marking the job modified and redrawing is the caller's part.
int Apply3DTransformation(const Transform3DFit& fit, CPointDatabase& points);

}  // namespace coords
