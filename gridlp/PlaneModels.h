// The LP models of plane grading: one section on one plane, or a group of
// sections, one plane each, hinged along their common links.
//
// The writers take what the plane grading dialog collected (points, the
// weighting triangles, the sections' grading values and the hinge vertices)
// and answer the model text in lp_solve's LP format. The design height of
// point n is then its natural height + X<n> - Y<n>.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gridlp {

struct PlanePoint {
    int number = 0;
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;       // the height the point row uses
    double natural = 0.0;      // natural height (constrained points)
    int section = 0;           // the section the point was collected for
    bool constrained = false;  // flag bit 0 set and "fixed dht" usable
    double fixedDht = 1e15;
};

struct PlaneTriangle {
    int corner[3] = {0, 0, 0};
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
};

struct PlaneSection {
    int index = 0;
    double bearing = 0.0;  // degrees
    bool useMinX = false;  // grade along the bearing fixed at minX
    double minX = 0.0;     // percent
    bool useMinY = false;  // grade across fixed at minY
    double minY = 0.0;     // percent
    double ratio = 100.0;  // cut/fill ratio, percent
};

// Both ends of a hinge link shared by sections s0 and s1.
struct PlaneHinge {
    int s0 = 0;
    int s1 = 0;
    double x[2] = {0, 0};
    double y[2] = {0, 0};
};

struct PlaneModelInput {
    std::vector<PlanePoint> points;  // sorted by point number, no repeats
    std::vector<PlaneTriangle> triangles;
    std::vector<PlaneSection> sections;  // one for the single model
    std::vector<PlaneHinge> hinges;
};

// The frame of a model: the shift and the rotation origin.
struct PlaneFrame {
    double xs = 0.0, ys = 0.0;  // shift
    double x0 = 0.0, y0 = 0.0;  // origin after the shift
    // Rotated coordinates of a shifted point for a section bearing (degrees).
    void Rotate(double x, double y, double bearing, double& xr, double& yr) const;
};

PlaneFrame MakePlaneFrame(const PlaneModelInput& input);

// Weights by point number: 1, plus a third of the area of each weighting
// triangle at each corner, floored at a hundredth of the largest.
std::map<int, double> PlaneWeights(const PlaneModelInput& input, const PlaneFrame& frame);

// Why a model was not written.
enum class PlaneModelError { None, NotEnoughPoints, RatioTooSmall, NoSection };

// The single-plane model of input.sections[0]. Empty with `error` set when
// no model can be written.
std::string WritePlaneModel(const PlaneModelInput& input, PlaneModelError* error = nullptr);
// The hinged model; the ratio row uses the last section of the group.
std::string WriteHingedModel(const PlaneModelInput& input, PlaneModelError* error = nullptr);

// The message for an error (empty for None).
std::string PlaneModelErrorText(PlaneModelError error);

}  // namespace gridlp
