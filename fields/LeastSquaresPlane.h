// The one weighted least-squares plane routine of the grading, and the plane
// through three points.
//
// A plane is handed back in origin form, the form in which the field keeps a
// section's plane (m_aa, m_bb, m_me, m_cc, m_mn, m_hc):
//   height(x, y) = intercept + gradeX (x - originX) + gradeY (y - originY)
// Grades given as limits are in percent (height change over 100 units).
#pragma once

#include <string>
#include <vector>

namespace fields {

// No limit.
inline constexpr double kNoLimit = 1e15;

// Fits the weighted least-squares plane through the points (four parallel
// lists) and, when any limit is given, tilts it about the weighted centroid so
// that its grades along the bearing and across it (bearing - 90) lie within
// the limits. The bearing is in decimal degrees clockwise from north (the
// unit the field keeps); callers holding ddd.mmss convert with DmsToDegrees.
//
// Points whose easting, northing, height or weight is not a number, beyond
// 1e10 or (the weight) negative are left out; each kind of fault is told once.
// False, with a message, when fewer than 3 points remain, when they lie on
// one line (or carry no weight), or when the tilted plane has no solution.
// originX and originY are the smallest easting and northing of the points.
// With limits, two lines giving the final grades along the axes are appended
// to reportLines (when given).
bool FitLeastSquaresPlane(const std::vector<double>& east, const std::vector<double>& north,
                          const std::vector<double>& height, const std::vector<double>& weight,
                          double& intercept, double& gradeX, double& originX, double& gradeY,
                          double& originY, double& heightCorrection, double bearing,
                          double minAlong, double maxAlong, double minAcross, double maxAcross,
                          std::vector<std::string>* reportLines = nullptr);

// The same fit without telling the user anything: for the point-by-point
// passes (smoothing), which take a false result as "no height here".
bool FitLeastSquaresPlaneQuietly(const std::vector<double>& east, const std::vector<double>& north,
                                 const std::vector<double>& height,
                                 const std::vector<double>& weight, double& intercept,
                                 double& gradeX, double& originX, double& gradeY, double& originY,
                                 double& heightCorrection, double bearing, double minAlong,
                                 double maxAlong, double minAcross, double maxAcross);

// The plane through three points (origin 0, 0); false with a message when
// they lie on one line.
bool PlaneThroughThreePoints(double x1, double y1, double z1, double x2, double y2, double z2,
                             double x3, double y3, double z3, double& intercept, double& gradeX,
                             double& originX, double& gradeY, double& originY);

// Texts without a string-table entry.
inline constexpr const char* kCollinearPoints =
    "The points lie on one line: no best fit plane can be calculated.";
inline constexpr const char* kInvalidNorth = "Invalid north";

}  // namespace fields
