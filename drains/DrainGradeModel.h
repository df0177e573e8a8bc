// The grade line of a drain designed by linear programming: the surface the
// drain follows is sampled at a fixed spacing, and a model in lp_solve's LP
// format keeps the grade line as near as it can to the ideal depth under that
// surface within the grade, depth, height and smoothing limits switched on.
// The model is solved elsewhere (on a worker thread); its columns X<i> and
// Y<i> raise and lower the grade line at sample i.
#pragma once

#include <string>
#include <vector>

#include "drains/Drain.h"

namespace drains {

class CDrainView;

inline constexpr const char* kNoOptimalSolution = "no optimal solution";
inline constexpr const char* kBadSpacing =
    "The distance between the grading samples must be greater than 0.";
inline constexpr const char* kNoGradeProfile =
    "The drain has no long section to grade: recalculate it first.";

struct GradeSamples {
    std::vector<double> chainages;  // along the drain's stations, from its first
    std::vector<double> heights;    // the followed surface; kNoValue where there is none
};

// The followed surface (natural, or design when the constraints' type is
// not 0) at the first station, every `designDist` along the drain and the
// last station. Empty when the drain has no stations or the spacing is not
// greater than 0 (or not a number).
GradeSamples SampleGradeSurface(const CDrain& drain, const CDrain::Constraints& c);

// The model text ("\n" line ends) for the samples under the constraints.
std::string BuildGradeModel(const GradeSamples& samples, const CDrain::Constraints& c);

// Writes the model beside the job as "<job>.lpx" with CR LF line ends; the
// path, or empty when the file cannot be written.
std::string WriteGradeModel(const std::string& path, const std::string& model);

// The grade line of a solution: a node per sample at the ideal depth under
// the surface, raised by X<i> and lowered by Y<i>; samples without a surface
// are left out. Node chainages carry the drain's start chainage, as its grade
// line does. False (the drain unchanged) when no node would be left.
bool ApplyGradeSolution(CDrain& drain, const GradeSamples& samples, double idealDepth,
                        const std::vector<std::string>& names, const std::vector<double>& values);

}  // namespace drains
