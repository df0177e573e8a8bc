// Outlet grading: the bottom levels of one all-way outlet designed by a
// linear programme. The outlet's gridded centre-line points, by chainage,
// get levels that climb from the outlet end at a grade within the outlet's
// band, may be held at an outlet and an inlet height, kept a minimum depth
// down and limited in how fast the grade changes; of all such profiles the
// programme picks the one that moves least from the reference line (the
// natural surface lowered by the ideal depth). The LP run of the grid
// subsystem solves it (the outlet dialog, CGradeOutlet, on a worker); the
// solution becomes the points' design heights, and the box points take the
// level of the centre-line point nearest them.
//
// Variables: X<n> raises point n above the reference line, Y<n> lowers it;
// both non-negative by the LP format's default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace hydrology {

// One centre-line point of the model.
struct OutletModelPoint {
    double chainage = 0;
    double height = 0;  // natural
    std::int32_t number = 0;
};

// What the model text is made of: the kept points in the order the outlet
// gave them, and the outlet's values.
struct OutletModelInput {
    std::vector<OutletModelPoint> points;    // collection order
    double minGrade = 0.03, maxGrade = 3.0;  // percent
    double depth = 0;                        // ideal depth, 0 when off
    bool useMinDepth = false;
    double minDepth = 0;
    bool useOutletHeight = false;
    double outletHeight = 1e15;
    bool useInletHeight = false;
    double inletHeight = 1e15;
    bool useSmoothing = false;
    double smoothDistance = 0;
};

// The model text (lp_solve's LP format), every row on a line of its own.
// Empty for a model without points.
std::string OutletModelText(const OutletModelInput& in);

class COutletGrading {
public:
    // The run class of the outlet dialogs (their LP run state).
    static constexpr const char* kRunClass = "outlet";
    // The suffix of the model file's name.
    static constexpr const char* kModelSuffix = "outlet.lpx";

    COutletGrading(CBrantlowDoc& doc, int outlet);

    // Makes the outlet the current one of the list (it stays so) and reads
    // its kept centre-line points and values. False when the job has no
    // such outlet.
    bool Collect(OutletModelInput& in) const;
    // The model text; false, after "No outlet alignment points found", when
    // no centre-line point can take part.
    bool WriteModel(std::string& text) const;
    // Applies a solution: design = natural + X<n> - Y<n> - ideal depth for
    // every point named, then the box points copy the design of their
    // centre-line point. Marks the job modified. The number of centre-line
    // design heights written.
    int ApplySolution(const std::vector<std::string>& names,
                      const std::vector<double>& values) const;

private:
    CBrantlowDoc& m_doc;
    int m_outlet;
};

inline constexpr const char* kNoPoints = "No outlet alignment points found";
inline constexpr const char* kCaption = "Grade Outlet";

}  // namespace hydrology
