// Where a receiver's fix lies in a job: its latitude and longitude through
// the job's own georeference (UTM on WGS84 in the job's zone, the job's
// state plane zone, or the master bench's grid), and its height in the
// job's length unit less the antenna height.
//
// A job whose georeference is not set, or is UTM without a zone, gets UTM
// on WGS84 in the fix's own zone and hemisphere, as the receiver link always
// gave them. A UTM job places only fixes within its zone's band (the zone
// and a degree into each neighbour): beyond it the projection no longer
// means the job's ground, and the fix is out of range.
#pragma once

#include <string>

#include "planview/GeoPosition.h"

namespace gps {

// Degrees of longitude from a UTM zone's central meridian that a fix may lie.
inline constexpr double kZoneBandDegrees = 4.0;
inline constexpr const char* kOutsideZone =
    "The position lies %.1f degrees from the central meridian of the job's UTM zone %d: out "
    "of range.";

struct FixPosition {
    bool ok = false;
    double easting = 0, northing = 0;  // in the job's length unit
    std::string message;               // why not, when not ok
};

// The job position of a latitude and longitude in decimal degrees.
FixPosition JobPositionOfFix(const planview::GeoPositionJob& job, double latitude,
                             double longitude);

// The fix height in the job's unit: the altitude and the antenna height
// (both metres) converted to it, the one less the other.
double FixHeight(double altitudeMetres, double antennaHeightMetres, int lengthUnit);

}  // namespace gps
