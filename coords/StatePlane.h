// State plane services for the rest of the program: the zone the user chose,
// conversions of one point between state plane (NAD83), latitude/longitude
// and UTM, the grid convergence at a point, rotation about a centre, and the
// list of zone names for the zone combo boxes.
//
// The zone comes from the settings value "StatePlane" of section
// "TrimbleGPS" (the whole text of the chosen zone entry, such as
// "3301  North Dakota, North"). Units codes of callers: 0 metre,
// 1 international foot, any other value US survey foot. Longitudes handed in
// may have either sign; longitudes handed back are east-positive. Heights
// pass through unchanged.
//
// A conversion that fails tells the user (except StatePlaneToLatLong's
// conversion step, which only reports by its result), returns false and
// leaves its outputs as they were. Called on one thread at a time per thread;
// each thread converts through its own context.
#pragma once

#include <string>
#include <vector>

// The zone number of the settings value; -1 when it is below 1 or above 9999
// (an empty value gives -1).
int GetStatePlaneZone();

bool StatePlaneToLatLong(int units, double northing, double easting, double height,
                         double& latitude, double& longitude, double& heightOut);
// The same conversion for a zone the caller names, telling nobody: false when
// the zone or the point cannot be converted (the outputs then left as they
// were). StatePlaneToLatLong converts through it.
bool StatePlaneZoneToLatLong(int zone, int units, double northing, double easting, double& latitude,
                             double& longitude);
bool LatLongToStatePlane(int units, double latitude, double longitude, double height,
                         double& northing, double& easting, double& heightOut);
// The direction of true north at the point measured from grid north, in
// degrees above -180 and at most 180.
bool StatePlaneConvergence(int units, double latitude, double longitude, double& convergence);

void RotatePointAnticlockwise(double angleDegrees, double cx, double cy, double& x, double& y);
void RotatePointClockwise(double angleDegrees, double cx, double cy, double& x, double& y);

// Replaces the contents of `zones` with the 138 zone texts in list order.
void FillStatePlaneZones(std::vector<std::string>& zones);

// The UTM zone of a state plane point of the settings' zone; `zone` is not
// used. -1 when the point cannot be converted.
int StatePlaneUtmZone(int units, int zone, double easting, double northing);

// State plane (NAD83, the given zone) to UTM (NAD83, the given UTM zone,
// 1 to 60), both in the caller's units.
bool StatePlaneToUtm(int units, int statePlaneZone, int utmZone, double easting, double northing,
                     double height, double& eastingOut, double& northingOut, double& heightOut);
