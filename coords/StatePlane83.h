// The 1983 State Plane Coordinate System: which projection each zone uses,
// the defining values of every zone, and the two projection stages that the
// conversion context binds for a state plane side on datum 1983 or 1991.
//
// Zones are four-digit numbers held as integers (101 for "0101"). Stage
// northings and eastings are in the stage's unit code (1 US survey foot,
// 2 international foot, 3 metre); longitudes are positive west.
#pragma once

#include "coords/Projections.h"

namespace coords {

// Option 1 gives the zone's forward routine, option 2 its inverse. 1, -2 for
// an unknown zone (checked first), -1 for another option; `routine` is written
// only on success.
int SelectStatePlane83Routine(int option, int zone, ProjectionRoutine* routine);

// Fills the record of a zone. 1 (zone 5001 at once, leaving the record alone),
// -15 without a record, -2 for an unknown zone.
int StatePlane83ZoneConstants(int zone, StatePlane83Constants* record);
// One part each; -2 when the zone is not in that table, -17 / -16 without a
// record.
int Tm83ZoneConstants(int zone, TmConstants* record);
int Lambert83ZoneConstants(int zone, LambertConstants* record);

// Whether the 1983 system knows the zone.
bool IsStatePlane83Zone(int zone);

// Every zone of the 1983 system in ascending order (127 zones).
const int* StatePlane83Zones(int* count);

// What one stage remembers: the record, routine, zone and unit of its last
// successful set-up.
struct StatePlane83StageState {
    StatePlane83Constants record;
    ProjectionRoutine routine = nullptr;
    // The routine's form that leaves out the scale, where it has one.
    ProjectionRoutine positionRoutine = nullptr;
    int zone = 0;
    int units = 0;
    LengthConversion conversion = nullptr;
    // Set while the stage is bound to a Lambert zone's inverse in metres:
    // its points can go straight to LambertInverseAt.
    bool lambertInverseInMetres = false;
};

// Output stage: latitude and longitude to northing and easting in `units`.
int GeographicToStatePlane83(StatePlane83StageState& state, int zone, int units, const double* lat,
                             const double* lon, double* northing, double* easting,
                             double* convergence, double* scale);
// Input stage: northing and easting in `units` (left as they are) to latitude
// and longitude.
int StatePlane83ToGeographic(StatePlane83StageState& state, int zone, int units, double* lat,
                             double* lon, const double* northing, const double* easting,
                             double* convergence, double* scale);
// The input stage's work for one point, its values handed in and back
// directly: the stage above converts through it. The outputs are written
// whatever the result, as the stage writes them.
int StatePlane83PointToGeographic(StatePlane83StageState& state, int zone, int units,
                                  double northing, double easting, double& lat, double& lon,
                                  double& convergence, double& scale);
// The same for the services that want the position alone and need no more
// of the conversion context (StatePlaneToLatLong): the scale is not worked
// out where the zone's routine can leave it out; the answer is the same.
// StatePlane83PointToLatLong goes through the stage's set-up and routine
// (the part below, Bound) unless the stage is bound to the zone and unit
// already and its routine is the Lambert inverse in metres, which it then
// works out in place, as that routine would.
int StatePlane83PointToLatLongBound(StatePlane83StageState& state, int zone, int units,
                                    double northing, double easting, double& lat, double& lon);
inline int StatePlane83PointToLatLong(StatePlane83StageState& state, int zone, int units,
                                      double northing, double easting, double& lat, double& lon)
{
    // The zone and unit of the last point, a Lambert zone in metres: the
    // routine the stage would call, without the call.
    if (state.lambertInverseInMetres && zone == state.zone && units == state.units) {
        double la = 0, lo = 0, convergence = 0, scale = 0;
        const int rc = LambertInverseAt<false>(state.record.lambert, northing, easting, la, lo,
                                               convergence, scale);
        if (lo > 180) lo -= 360;
        if (lo <= -180) lo += 360;
        lat = la;
        lon = lo;
        return rc;
    }
    return StatePlane83PointToLatLongBound(state, zone, units, northing, easting, lat, lon);
}

}  // namespace coords
