// The 1927 State Plane Coordinate System (NAD27, Clarke 1866): which
// projection each of the 132 zones uses, the per-zone constants of the Coast
// and Geodetic Survey's 1927 projection tables, the eight table-formula
// routines, and the two projection stages that the conversion context binds
// for a state plane side on datum 1927.
//
// The table formulas work in seconds of arc and US survey feet. Latitudes and
// longitudes are decimal degrees, longitude positive WEST; convergence is in
// degrees. Every routine answers 1 or a negative code of the module's error
// table (DatumErrorText in coords/Datum.h).
#pragma once

#include "coords/Projections.h"

namespace coords {

// The zone record: 19 values in three groups. Only the group of the zone's
// own projection is filled; the others stay 0.
struct StatePlane27Constants {
    // Transverse Mercator: false easting (ft), central meridian (seconds,
    // west positive), the arc constant 60*M + S (seconds) from which the
    // northing counts, scale on the central meridian, and the coefficient of
    // the easting's cubic correction.
    struct TransverseMercator {
        double C = 0, CM = 0, M = 0, S = 0, k0 = 0, ab = 0;
    } tm;
    // Lambert: false easting (ft), central meridian (seconds), mapping radius
    // of the central parallel and at the grid origin (ft), scale on the
    // central parallel, sine of the central parallel, the arc constant
    // 60*P0m + P0s (seconds), and the arc-to-radius series coefficients.
    struct Lambert {
        double C = 0, CM = 0, R0 = 0, Rb = 0, k0 = 0, l = 0, P0m = 0, P0s = 0, L1 = 0, L2 = 0,
               L3 = 0;
    } lambert;
    // Alaska zones 5002 to 5009: false easting (ft) and central meridian
    // (seconds).
    struct Alaska {
        double C = 0, CM = 0;
    } alaska;
};

// A 1927 zone routine: record, latitude, longitude, northing, easting,
// convergence, scale factor. Forward routines read latitude and longitude and
// write the rest; inverse routines read northing and easting.
using StatePlane27Routine = int (*)(const StatePlane27Constants*, double* lat, double* lon,
                                    double* northing, double* easting, double* convergence,
                                    double* scale);

// Option 1 gives the zone's forward routine, option 2 its inverse. 1, -22 for
// an unknown zone (checked first), -21 for another option; `routine` is
// written only on success.
int SelectStatePlane27Routine(int option, int zone, StatePlane27Routine* routine);

// Clears the record and fills the zone's group. 1 (zone 5001: 1 with the
// record all zeros, its routines carry their constants), -23 without a
// record, -22 for an unknown zone (the record then stays all zeros).
int StatePlane27ZoneConstants(int zone, StatePlane27Constants* record);

// Whether the 1927 system knows the zone.
bool IsStatePlane27Zone(int zone);

// The table formulas.
int StatePlane27TmForward(const StatePlane27Constants*, double* lat, double* lon, double* northing,
                          double* easting, double* convergence, double* scale);
int StatePlane27TmInverse(const StatePlane27Constants*, double* lat, double* lon, double* northing,
                          double* easting, double* convergence, double* scale);
int StatePlane27LambertForward(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale);
int StatePlane27LambertInverse(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale);
int StatePlane27ObliqueForward(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale);
int StatePlane27ObliqueInverse(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale);
int StatePlane27AlaskaTmForward(const StatePlane27Constants*, double* lat, double* lon,
                                double* northing, double* easting, double* convergence,
                                double* scale);
int StatePlane27AlaskaTmInverse(const StatePlane27Constants*, double* lat, double* lon,
                                double* northing, double* easting, double* convergence,
                                double* scale);

// What one 1927 stage remembers: the zone's routine and record, and the unit
// conversion, of its last successful set-up.
struct StatePlane27StageState {
    StatePlane27Constants record;
    StatePlane27Routine routine = nullptr;
    int zone = 0;
    int units = 0;
    LengthConversion conversion = nullptr;
};

// Output stage: latitude and longitude to northing and easting in `units`.
int GeographicToStatePlane27(StatePlane27StageState& state, int zone, int units, const double* lat,
                             const double* lon, double* northing, double* easting,
                             double* convergence, double* scale);
// Input stage: northing and easting in `units` (left as they are) to latitude
// and longitude.
int StatePlane27ToGeographic(StatePlane27StageState& state, int zone, int units, double* lat,
                             double* lon, const double* northing, const double* easting,
                             double* convergence, double* scale);

// The generated table (StatePlane27Table.cpp): one row per zone but 5001, its
// group and the group's values in the order of the record's fields.
enum class StatePlane27Group { TransverseMercator, Lambert, Alaska };
struct StatePlane27TableRow {
    int zone;
    StatePlane27Group group;
    double values[11];
};
extern const StatePlane27TableRow kStatePlane27Table[];
extern const int kStatePlane27TableSize;

}  // namespace coords
