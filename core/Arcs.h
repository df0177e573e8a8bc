// Circular arcs, clothoid transition spirals, least-squares fits and polyline
// smoothing, on the conventions of core/Geometry.h (bearings clockwise from
// north, lengths in the job's unit). Directions: 1 clockwise, -1 (or any value
// not above 0) counter-clockwise.
#pragma once

#include <functional>
#include <vector>

// Arcs and spirals.

// Direction of the arc through start, middle and end: 1 clockwise, -1
// counter-clockwise, 0 when the points are collinear (within 1e-6) or no
// centre is found. On 1 or -1 the middle point is replaced by the centre.
int ThreePointArcCentre(double* sx, double* sy, double* mx, double* my, double* ex, double* ey);
// Centre of the arc from point 1 to point 2 with the bulge (tangent of a
// quarter of the included angle, positive counter-clockwise). False when no
// centre is found (a zero bulge or coincident points included).
bool ArcCentreFromBulge(double* cx, double* cy, double x1, double y1, double x2, double y2,
                        double bulge);
// Bulge of the arc (negative for a clockwise arc); 0 for a chord below 2e-6.
double ArcBulge(int direction, double sx, double sy, double cx, double cy, double ex, double ey);
// Appends points along the arc from start to end about the centre at about the
// step length, heights interpolated from start to end, then the end point.
// Start and end within 0.001 give a full circle of 11 points. False (nothing
// appended) for a step that is not a positive number.
bool AddArcPoints(std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z, double sx,
                  double sy, double sz, double cx, double cy, double cz, double ex, double ey,
                  double ez, int direction, double step);
// Appends the arc that leaves the start along the bearing and ends at the end
// point, or just the two points when there is no such arc.
void AddTangentArc(std::vector<double>& X, std::vector<double>& Y, double bearing, double sx,
                   double sy, double ex, double ey, double step);
// Length of the clothoid from a tangent of the bearing to the circular arc
// about the centre that it meets at the spiral end: 2 R (deflection).
double SpiralLength(double tangentBearing, double startX, double startY, double endX, double endY,
                    double centreX, double centreY, int direction);
// The point on the clothoid at the distance from its start, moved sideways by
// the offset (positive to the right). False when the spiral has no length or
// no radius; the point is then taken along the tangent.
bool SpiralPoint(double distance, double offset, double* x, double* y, double tangentBearing,
                 double startX, double startY, double endX, double endY, double centreX,
                 double centreY, int direction);

// Fits and smoothing.

// Least-squares line y = a x + b, returned as the segment between the least
// and the greatest X. False for fewer than two points or a vertical set
// (every X within 0.001 of the first).
bool FitLine(const std::vector<double>& X, const std::vector<double>& Y, double* x1, double* y1,
             double* x2, double* y2);
// Least-squares y = a0 + a1 x + a2 x^2. 0 (outputs untouched) when the
// normal equations' determinant is below 1e-5 in magnitude, else 1.
int FitQuadratic(const std::vector<double>& X, const std::vector<double>& Y, double* a2, double* a1,
                 double* a0);
// Appends one smoothed point per input point whose coordinates are values
// (magnitude up to 1e10): its foot on the line fitted to the points within
// half the window length along the polyline on either side.
void SmoothPolyline(double window, const std::vector<double>& Xin, const std::vector<double>& Yin,
                    std::vector<double>& Xout, std::vector<double>& Yout);

// Drawing arcs.

// One straight piece of a drawn arc, in device units. A line type of 1 or
// below is a plain line; others are drawn in that line type's dash pattern
// (at scale 10).
using ArcSegmentSink = std::function<void(int x1, int y1, int x2, int y2, int lineType)>;

// Draws the arc from start to end about the centre in steps of pi/100 (all
// coordinates multiplied by 10 first), ending with a piece to the end point.
// `unused` is kept for callers that pass it.
void DrawArc(const ArcSegmentSink& sink, int direction, double startX, double startY,
             double centreX, double centreY, double endX, double endY, double unused, int lineType);
