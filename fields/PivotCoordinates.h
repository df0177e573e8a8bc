// Coordinates of their own for designs graded along an alignment through a
// section or around the centre of a centre-pivot irrigator, kept in the
// job's per-point attribute columns: "lpEast", "lpNorth" and "lpCode" along a
// section's alignment, and "lpEast", "lpNorth", "lpBear" and "lpDst" about the
// pivot.
#pragma once

#include <cstdint>

class CAttributeTable;
class CField;
class CPointDatabase;

namespace fields {

inline constexpr const char* kLpEast = "lpEast";
inline constexpr const char* kLpNorth = "lpNorth";
inline constexpr const char* kLpCode = "lpCode";
inline constexpr const char* kLpBear = "lpBear";
inline constexpr const char* kLpDst = "lpDst";
inline constexpr const char* kNoAlignmentText = "No alignment for this section.";
inline constexpr const char* kNoPivotText = "No pivot point found!";

// The record of the pivot centre: the first live point whose code contains
// "pivot" in any letter case; -1 when there is none.
std::int32_t FindPivotPoint(const CPointDatabase& points);

// Writes the pivot coordinates of every live point: the bearing from the
// pivot (radians clockwise from north, -1 at the pivot itself), the distance,
// minus the distance as "lpNorth" and the arc length (bearing x distance) as
// "lpEast". In a section whose points lie both just east and just west of
// north, the points west of north (bearing above 270 degrees) have their arc
// length run on through north (lowered by 2 pi x distance); a point inside
// several such sections is lowered once. False (nothing written) without a
// pivot point.
bool WritePivotCoordinates(const CPointDatabase& points, CAttributeTable& attributes,
                           const CField* field);

// Writes chainage, offset and the alignment segment ("align<n>") along the
// current section's alignment for the points inside that section; points
// the alignment does not reach keep their values. False (nothing written)
// when the current section has no alignment.
bool WriteAlignmentCoordinates(const CPointDatabase& points, CAttributeTable& attributes,
                               CField& field);

// Deletes the columns "lpEast", "lpNorth" and "lpCode" where they exist.
void RemoveAlignmentCoordinates(CAttributeTable& attributes);

}  // namespace fields
