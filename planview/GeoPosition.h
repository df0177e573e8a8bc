// Latitude and longitude of a job position and back, through the job's own
// georeference (the "geoid" stream): UTM on WGS84 in the job's zone, the
// job's state plane zone, Trimble FL2 local data about the master bench, or
// the master bench's latitude and longitude. Positions are in the job's
// length unit; angles in decimal degrees, east and north positive.
//
// The way from the job to latitude and longitude is the one the cursor
// readout shows; the way back is its exact inverse (the transverse Mercator
// series directly for UTM and state plane, and a Newton iteration on the
// same forward conversion for the two master-bench grids), so a point
// placed by latitude and longitude is read back at the same latitude and
// longitude.
#pragma once

#include <string>

class CPointDatabase;
namespace platform {
class Storage;
}

namespace planview {

struct GeoPositionJob {
    platform::Storage* root = nullptr;       // the job's root storage (georeference)
    const CPointDatabase* points = nullptr;  // for the master bench
    int lengthUnit = 0;
};

struct GeoPositionResult {
    bool ok = false;
    double easting = 0.0, northing = 0.0;
    // Why it could not be converted (empty when ok).
    std::string message;
};

// The job position of a latitude and longitude.
GeoPositionResult LatLongToJobPosition(const GeoPositionJob& job, double latitude,
                                       double longitude);

// The latitude and longitude of a job position; false when the job's
// georeference cannot convert it.
bool JobPositionToLatLong(const GeoPositionJob& job, double easting, double northing,
                          double& latitude, double& longitude);

// Messages.
inline constexpr const char* kGeoNotDefinedText =
    "The job has no georeference. Set its coordinate system first.";
inline constexpr const char* kGeoNoUtmZoneText =
    "The job's georeference has no UTM zone. Set its coordinate system first.";
inline constexpr const char* kGeoNoStateZoneText =
    "The job's georeference has no state plane zone. Set its coordinate system first.";
inline constexpr const char* kGeoNoBenchText =
    "The job has no master bench (a point coded MB) to place the position from.";
inline constexpr const char* kGeoRangeText =
    "The latitude must lie between -90 and 90 degrees and the longitude between -180 and 180.";
inline constexpr const char* kGeoCannotConvertText =
    "The latitude and longitude cannot be converted into the job's coordinates.";

}  // namespace planview
