// The job's georeference: how its coordinates relate to the earth. Kept in the
// stream "geoid" of the job's root storage and read and written only here.
//
// Stream layout, version 1, little-endian:
//   int32 version (1), int32 type, int32 UTM zone, int32 UTM northern (1/0),
//   counted text state-plane zone, int32 Trimble zone, int32 Trimble
//   northern (1/0), double bench latitude, double bench longitude,
//   double rotation (degrees clockwise).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

struct MasterBenchReference;

namespace coords {

// Georeference types.
inline constexpr int kGeoidUtmWgs84 = 0;           // "UTM WGS84 (same Google Earth)"
inline constexpr int kGeoidStatePlane = 1;         // "State Plane"
inline constexpr int kGeoidTrimbleFl2 = 2;         // "Trimble FL2 (MB in WGS84 UTM)"
inline constexpr int kGeoidMasterBenchLatLon = 3;  // "Lat Lon of Master Bench"
inline constexpr int kGeoidNotDefined = 4;         // "Not defined"

// The UTM zone a coordinate dialog starts with when neither the job nor an
// earlier choice gave one (south of the equator).
inline constexpr int kDefaultUtmZone = 55;
inline constexpr const char* kGeoidStreamName = "geoid";
inline constexpr std::int32_t kGeoidVersion = 1;

// The record. The defaults are what a job without the stream shows.
struct GeoidSettings {
    std::int32_t type = kGeoidUtmWgs84;
    std::int32_t utmZone = 0;
    std::int32_t utmNorthern = 1;
    std::string statePlaneZone;  // the zone's list text, e.g. "0101  Alabama, East"
    std::int32_t trimbleZone = 0;
    std::int32_t trimbleNorthern = 0;
    double benchLatitude = 0;
    double benchLongitude = 0;
    double rotation = 0;

    bool operator==(const GeoidSettings&) const = default;
};

enum class GeoidStatus {
    Ok,
    Missing,         // the job has no stream "geoid"
    Damaged,         // shorter than the record
    UnknownVersion,  // written by a version of the program this one does not know
    WriteFailed,     // the stream could be neither opened nor created
};

// A short English text for a status, for the callers' messages.
const char* GeoidStatusText(GeoidStatus status);

// The stream's bytes and back. Decoding leaves `out` unchanged unless it
// answers Ok; bytes after the record are ignored.
std::vector<std::uint8_t> EncodeGeoidSettings(const GeoidSettings& settings);
GeoidStatus DecodeGeoidSettings(std::span<const std::uint8_t> bytes, GeoidSettings& out);

// The whole record from / to the job's root storage. Reading leaves `out`
// unchanged unless it answers Ok. Writing replaces the stream's contents.
GeoidStatus ReadGeoid(platform::Storage* root, GeoidSettings& out);
GeoidStatus WriteGeoid(platform::Storage* root, const GeoidSettings& settings);

}  // namespace coords

// The readers answer true after a complete read and false otherwise (no
// stream, or one that cannot be read); their outputs are then unchanged, so
// callers set their defaults first. Null output pointers are skipped.
bool ReadGeoidSettings(platform::Storage* root, int* type, int* utmZone, int* utmNorthern,
                       std::string* statePlaneZone, int* trimbleZone, int* trimbleNorthern,
                       double* benchLatitude, double* benchLongitude, double* rotation);
bool GetGeoidType(platform::Storage* root, int* type);
bool GetGeoidUtmZone(platform::Storage* root, int* zone, int* northern);
bool GetGeoidTrimbleZone(platform::Storage* root, int* zone, int* northern);
bool GetGeoidStatePlaneZone(platform::Storage* root, std::string* text);
bool GetGeoidMasterBench(platform::Storage* root, double* latitude, double* longitude,
                         double* rotation);

// Writes version 1 and every field; false when the stream can be neither
// opened nor created.
bool WriteGeoidSettings(platform::Storage* root, int type, int utmZone, int utmNorthern,
                        const std::string& statePlaneZone, int trimbleZone, int trimbleNorthern,
                        double benchLatitude, double benchLongitude, double rotation);

// Read the record (the defaults above when there is none), change the type
// (SetGeoidUtmZone: type 0, the zone and northern 1) and write it back, every
// other field as it was. False when the stream cannot be written, and also
// when a stream exists that cannot be read: it is then left as it is rather
// than overwritten with defaults.
bool SetGeoidType(platform::Storage* root, int type);
bool SetGeoidUtmZone(platform::Storage* root, int zone);

// A local point (metres) to latitude and longitude through the master bench:
// the local grid is a transverse Mercator (scale 0.9996) whose central
// meridian passes through the bench, turned by the georeference's rotation
// about the bench, with the bench held at its own latitude and longitude.
// `bench` must be established (MasterBench.h). False, with the outputs
// unchanged, when there is no stream "geoid", the bench is not established or
// the position cannot be converted.
bool GeoidLocalToLatLong(platform::Storage* root, const MasterBenchReference& bench, double easting,
                         double northing, double* latitude, double* longitude);

namespace coords {

// The same with the bench values given instead of read from the job.
bool LocalToLatLongThroughBench(const MasterBenchReference& bench, double benchLatitude,
                                double benchLongitude, double rotation, double easting,
                                double northing, double* latitude, double* longitude);

}  // namespace coords
