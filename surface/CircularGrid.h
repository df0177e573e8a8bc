// Points on circles about the job's pivot: a centre-pivot irrigator's field
// surveyed anew from the natural surface. Points are laid on 39 circles
// (radii 10, 20, ... 390) at 144 bearings each (every 2.5 degrees) around
// the first point coded "pivot..."; each takes the natural surface's height
// there, and the survey points the circles replace are deleted, so that the
// natural surface is formed again from the circles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CBrantlowDoc;

namespace surface {

inline constexpr int kDefinePivotId = 2328;  // "Define a pivot point before running this option"
inline constexpr const char* kGridLayer = "interp";
inline constexpr const char* kCircularGridNotSaved =
    "The job was not saved under a new name - no point has been changed";
inline constexpr const char* kNoCircularGridPoints =
    "None of the circles about the pivot lies on the natural surface - no point has been changed";
// The attribute columns the pivot's grading fills for every point.
inline constexpr const char* kPivotEastColumn = "lpEast";
inline constexpr const char* kPivotNorthColumn = "lpNorth";
inline constexpr const char* kPivotBearingColumn = "lpBear";

inline constexpr int kCircleCount = 39;
inline constexpr double kCircleSpacing = 10.0;
inline constexpr double kBearingStep = 0.04363323129985824;  // 2.5 degrees

// The first number of the new points: the ten thousand above the highest
// number (12,345, 9,999 and 10,000 give 20,000; 9,998 gives 10,000).
std::int32_t CircularGridFirstNumber(std::int32_t highest);

// Whether the circular grid keeps a survey point of that code: codes (in any
// case) beginning with "mb", "bm", "pivot" or "b".
bool KeptByCircularGrid(const std::string& code);

struct CircularGridResult {
    enum class Status {
        NoPivot,   // no point coded "pivot...": told, nothing changed
        NotSaved,  // the Save As before it was abandoned or failed: told, nothing changed
        NoPoints,  // no position of the circles has a natural height: told, nothing changed
        Done,
    };
    Status status = Status::NoPivot;
    std::int32_t firstNumber = 0;  // the number of the first new point
    int added = 0;
    int deleted = 0;
};

// The command. `saveAs` saves the job under a new name first (true when it
// did); the circles are laid only then. The survey points numbered below
// the first new number go, except those KeptByCircularGrid keeps and those
// on locked layers; the points are compacted and the natural surface formed
// again from what is left.
CircularGridResult InterpolatePivot(CBrantlowDoc& doc, const std::function<bool()>& saveAs);

}  // namespace surface
