// Editing the triangles of the job's working model by hand: swapping the
// common side of the two selected triangles, and culling the long thin
// triangles along the model's outer edge.
#pragma once

class CBrantlowDoc;

namespace surface {

inline constexpr int kCannotSwapId = 2337;    // "Can't swap these triangles"
inline constexpr int kNoCommonSideId = 2134;  // "Triangles selected don't have a common side"
inline constexpr int kCannotCreateTrianglesId = 2304;  // "Error creating new triangles"
// The ratio of shortest to longest side below which an edge triangle is culled.
inline constexpr double kCullRatio = 0.1;

enum class SwapResult {
    NotTwo,         // not exactly two triangles selected: nothing done, nothing shown
    Swapped,        // the two triangles replaced, the model written
    CannotSwap,     // the same corners, or a triangle that is no longer there (2337)
    NoCommonSide,   // they share at most one corner (2134)
    PointsMissing,  // a corner's point is not in the database (2304)
};

// Replaces the two selected triangles of the working model, which share a
// side, by the two triangles across the other diagonal of the four corners;
// empties the selection and writes the model. The corners' records are
// found before anything is deleted: a refusal leaves the model as it was.
SwapResult SwapTriangleSides(CBrantlowDoc& doc);

// Removes the thin triangles along the outer edge of the working model (the
// model's skinny test with kCullRatio). Returns the number of triangles
// removed; the model is stored with the job's next save.
int CullEdgeTriangles(CBrantlowDoc& doc);

}  // namespace surface
