/*
 * Keeps the job's georeference record in one stream of the root storage and uses its bench values
 * to turn local points into latitude and longitude. Reading runs from ReadGeoid through
 * DecodeGeoidSettings to ReadGeoidSettings, which the single-field getters call with null for what
 * they don't want. Writing runs through EncodeGeoidSettings and WriteGeoid. The two setters read
 * the record, change their fields and write the whole record back, so the rest survives. Functions
 * in coords report a GeoidStatus; the global ones narrow it to true or false.
 */
#include "coords/GeoidSettings.h"

#include <cmath>

#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "core/Geometry.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidUtmWgs84;
using coords::LocalToLatLongThroughBench;
using coords::ReadGeoid;
using coords::WriteGeoid;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A null pointer means the caller has no use for that value, which lets one full reader serve the
// getters of single fields.
template <class T>
void Put(T* out, const T& value)
{
    if (out) *out = value;
}

}  // namespace

namespace coords {

const char* GeoidStatusText(GeoidStatus status)
{
    switch (status) {
    case GeoidStatus::Ok:
        return "ok";
    case GeoidStatus::Missing:
        return "the job has no georeference settings";
    case GeoidStatus::Damaged:
        return "the georeference settings of the job are damaged";
    case GeoidStatus::UnknownVersion:
        return "the georeference settings of the job were written by another version";
    case GeoidStatus::WriteFailed:
        return "the georeference settings could not be written";
    }
    // Reached only by a value outside the enumerators, so the caller still gets a valid, empty
    // text.
    return "";
}

// The order of these calls is the format: fields carry no tags, so DecodeGeoidSettings must read
// the same types in the same order. A change here needs the same change there and a new
// kGeoidVersion.
std::vector<std::uint8_t> EncodeGeoidSettings(const GeoidSettings& s)
{
    platform::ArchiveWriter ar;
    ar.WriteInt32(kGeoidVersion);
    ar.WriteInt32(s.type);
    ar.WriteInt32(s.utmZone);
    ar.WriteInt32(s.utmNorthern);
    ar.WriteString(s.statePlaneZone);
    ar.WriteInt32(s.trimbleZone);
    ar.WriteInt32(s.trimbleNorthern);
    ar.WriteDouble(s.benchLatitude);
    ar.WriteDouble(s.benchLongitude);
    ar.WriteDouble(s.rotation);
    return ar.TakeData();
}

GeoidStatus DecodeGeoidSettings(std::span<const std::uint8_t> bytes, GeoidSettings& out)
{
    try {
        auto ar = platform::ArchiveReader::View(bytes);
        // The version is tested before the other fields are read, because their layout is known
        // for this version alone.
        if (ar.ReadInt32() != kGeoidVersion) return GeoidStatus::UnknownVersion;
        // Decoding fills a local record, so an ArchiveError halfway through leaves `out` as it
        // was.
        GeoidSettings s;
        s.type = ar.ReadInt32();
        s.utmZone = ar.ReadInt32();
        s.utmNorthern = ar.ReadInt32();
        s.statePlaneZone = ar.ReadString();
        s.trimbleZone = ar.ReadInt32();
        s.trimbleNorthern = ar.ReadInt32();
        s.benchLatitude = ar.ReadDouble();
        s.benchLongitude = ar.ReadDouble();
        s.rotation = ar.ReadDouble();
        out = std::move(s);
        return GeoidStatus::Ok;
    } catch (const platform::ArchiveError&) {
        return GeoidStatus::Damaged;
    }
}

GeoidStatus ReadGeoid(platform::Storage* root, GeoidSettings& out)
{
    // A null root is reported like an absent stream, so callers that treat Missing as "use the
    // defaults" have to test the root themselves.
    if (!root) return GeoidStatus::Missing;
    auto stream = root->OpenStream(kGeoidStreamName);
    if (!stream) return GeoidStatus::Missing;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    const std::size_t got = stream->Read(bytes.data(), bytes.size());
    // After a short read the buffer is cut to the bytes received. Otherwise its zero-filled tail
    // would decode as real field values instead of being found too short.
    bytes.resize(got);
    return DecodeGeoidSettings(bytes, out);
}

GeoidStatus WriteGeoid(platform::Storage* root, const GeoidSettings& settings)
{
    if (!root) return GeoidStatus::WriteFailed;
    auto stream = root->CreateStream(kGeoidStreamName, platform::CreateMode::Replace);
    if (!stream) return GeoidStatus::WriteFailed;
    const auto bytes = EncodeGeoidSettings(settings);
    if (stream->Write(bytes.data(), bytes.size()) != platform::StorageError::None)
        return GeoidStatus::WriteFailed;
    return GeoidStatus::Ok;
}

}  // namespace coords

bool ReadGeoidSettings(platform::Storage* root, int* type, int* utmZone, int* utmNorthern,
                       std::string* statePlaneZone, int* trimbleZone, int* trimbleNorthern,
                       double* benchLatitude, double* benchLongitude, double* rotation)
{
    GeoidSettings s;
    // The outputs are set after the whole record has been decoded, so a failure cannot leave some
    // of them new and others old.
    if (ReadGeoid(root, s) != GeoidStatus::Ok) return false;
    Put(type, static_cast<int>(s.type));
    Put(utmZone, static_cast<int>(s.utmZone));
    Put(utmNorthern, static_cast<int>(s.utmNorthern));
    Put(statePlaneZone, s.statePlaneZone);
    Put(trimbleZone, static_cast<int>(s.trimbleZone));
    Put(trimbleNorthern, static_cast<int>(s.trimbleNorthern));
    Put(benchLatitude, s.benchLatitude);
    Put(benchLongitude, s.benchLongitude);
    Put(rotation, s.rotation);
    return true;
}

bool GetGeoidType(platform::Storage* root, int* type)
{
    return ReadGeoidSettings(root, type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
}

bool GetGeoidUtmZone(platform::Storage* root, int* zone, int* northern)
{
    return ReadGeoidSettings(root, nullptr, zone, northern, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
}

bool GetGeoidTrimbleZone(platform::Storage* root, int* zone, int* northern)
{
    return ReadGeoidSettings(root, nullptr, nullptr, nullptr, nullptr, zone, northern, nullptr,
                             nullptr, nullptr);
}

bool GetGeoidStatePlaneZone(platform::Storage* root, std::string* text)
{
    return ReadGeoidSettings(root, nullptr, nullptr, nullptr, text, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
}

// True means that the record was read, not that a bench position was entered: a record still
// holding its defaults yields latitude 0, longitude 0 and rotation 0.
bool GetGeoidMasterBench(platform::Storage* root, double* latitude, double* longitude,
                         double* rotation)
{
    return ReadGeoidSettings(root, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, latitude,
                             longitude, rotation);
}

// Builds a complete record from the arguments without reading the stored one, so no earlier field
// value is kept. Use the setters below to change single fields.
bool WriteGeoidSettings(platform::Storage* root, int type, int utmZone, int utmNorthern,
                        const std::string& statePlaneZone, int trimbleZone, int trimbleNorthern,
                        double benchLatitude, double benchLongitude, double rotation)
{
    GeoidSettings s;
    s.type = type;
    s.utmZone = utmZone;
    s.utmNorthern = utmNorthern;
    s.statePlaneZone = statePlaneZone;
    s.trimbleZone = trimbleZone;
    s.trimbleNorthern = trimbleNorthern;
    s.benchLatitude = benchLatitude;
    s.benchLongitude = benchLongitude;
    s.rotation = rotation;
    return WriteGeoid(root, s) == GeoidStatus::Ok;
}

namespace {

// Reads the record for a change of some fields; false when a stream exists
// that cannot be read (it must not be replaced by defaults).
bool ReadForChange(platform::Storage* root, GeoidSettings& s)
{
    const GeoidStatus status = ReadGeoid(root, s);
    // Missing counts as success: `s` still holds its defaults, and the first change then creates
    // the stream.
    return status == GeoidStatus::Ok || status == GeoidStatus::Missing;
}

}  // namespace

bool SetGeoidType(platform::Storage* root, int type)
{
    GeoidSettings s;
    // ReadForChange would let a null root pass as Missing, hence the separate test in front of it.
    if (!root || !ReadForChange(root, s)) return false;
    s.type = type;
    return WriteGeoid(root, s) == GeoidStatus::Ok;
}

bool SetGeoidUtmZone(platform::Storage* root, int zone)
{
    GeoidSettings s;
    if (!root || !ReadForChange(root, s)) return false;
    // Type, zone and hemisphere change together, so the stored zone goes with the type that uses
    // it.
    s.type = kGeoidUtmWgs84;
    s.utmZone = zone;
    s.utmNorthern = 1;
    return WriteGeoid(root, s) == GeoidStatus::Ok;
}

namespace coords {

// Takes the point's distance and bearing from the bench in the local grid, turns the bearing by
// the rotation, and lays the resulting offset from the bench's grid position before converting to
// latitude and longitude.
bool LocalToLatLongThroughBench(const MasterBenchReference& bench, double benchLatitude,
                                double benchLongitude, double rotation, double easting,
                                double northing, double* latitude, double* longitude)
{
    if (!bench.IsEstablished() || !std::isfinite(easting) || !std::isfinite(northing) ||
        !std::isfinite(rotation) || !std::isfinite(benchLatitude) || !std::isfinite(benchLongitude))
        return false;
    // The bench's grid northing carries the false northing exactly when its
    // latitude is below the equator.
    const bool northern = benchLatitude >= 0;
    gisTransform g(benchLatitude, benchLongitude, bench.gridEasting, bench.gridNorthing);
    if (g.GridToGeo(bench.gridEasting, bench.gridNorthing, northern) != 0) return false;
    // The bench itself is converted first to find how far the projection's latitude is from the
    // stated one. With a stated -27.50000 and a computed -27.49999, dLat is 0.00001, and
    // subtracting it below brings the bench back to -27.50000. Longitude needs no such shift, as
    // the projection's central meridian is the bench's own.
    const double dLat = g.latitude - benchLatitude;

    const double d = PointDistance(bench.localEasting, bench.localNorthing, easting, northing);
    double dx = 0, dy = 0;
    // A point on the bench has no bearing; its offset stays zero and it gets the bench's position.
    if (d > 0) {
        // The bearing is in radians and the stored rotation in degrees: a rotation of 90 adds
        // pi/2.
        const double beta =
            PointBearing(bench.localEasting, bench.localNorthing, easting, northing) +
            rotation * kPi / 180.0;
        PolarOffset(beta, d, &dx, &dy);
    }
    if (g.GridToGeo(bench.gridEasting + dx, bench.gridNorthing + dy, northern) != 0) return false;
    // Written after both conversions succeeded, which keeps the outputs unchanged on failure.
    Put(latitude, g.latitude - dLat);
    Put(longitude, g.longitude);
    return true;
}

}  // namespace coords

// Uses the record's bench fields whatever its type says; a caller that cares about the type checks
// it first.
bool GeoidLocalToLatLong(platform::Storage* root, const MasterBenchReference& bench, double easting,
                         double northing, double* latitude, double* longitude)
{
    double lat = 0, lon = 0, rotation = 0;
    if (!GetGeoidMasterBench(root, &lat, &lon, &rotation)) return false;
    return LocalToLatLongThroughBench(bench, lat, lon, rotation, easting, northing, latitude,
                                      longitude);
}
