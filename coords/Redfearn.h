// Transverse Mercator by Redfearn's series on the WGS84 ellipsoid, in the
// 6-degree UTM zones, central scale factor 0.9996: the zone face of the
// series in coords/TransverseMercator.h.
//
// Build one on the stack, call GeoToGrid or GridToGeo and read the results
// from the public fields. One object may be used for any number of
// conversions; each overwrites the results of the last.
//
// Angles are decimal degrees at the interface (latitude south negative,
// longitude east positive). The equator and the Greenwich meridian convert
// like any other place. An input that cannot be converted (not a finite
// number, a latitude beyond the poles, a zone outside 1 to 60) returns 1 and
// sets the results to the no-value 1e15, so a caller never mistakes it for
// the result of an earlier call.
#pragma once

#include <cstdint>

#include "coords/TransverseMercator.h"

namespace coords {

// Packed angle texts as numbers: DDD.MMSSsss (degrees, minutes, seconds) and
// DDD.MMmmm (degrees and decimal minutes), to decimal degrees. Negative
// values give negative degrees. Minutes above 59 count as 59, seconds above
// 59.9999999 as 59.9999999.
double PackedDmsToDegrees(double value);
double PackedDmToDegrees(double value);

// The angle in decimal degrees of a value in one of GeoToGrid's angle formats
// (3 decimal degrees, 2 packed DMS, anything else packed DM).
double RedfearnAngleToDegrees(double value, int angleFormat);

}  // namespace coords

class Redfearn : public RedfearnSeries {
public:
    // Angle formats of GeoToGrid.
    static constexpr std::int16_t kDecimalDegrees = 3;
    static constexpr std::int16_t kPackedDms = 2;
    static constexpr std::int16_t kPackedDm = 1;  // any other value reads the same
    // The zone argument that means "the longitude's own zone".
    static constexpr std::int16_t kOwnZone = -1;

    Redfearn();
    ~Redfearn() override;

    // Latitude and longitude (both in angleFormat) to grid easting and
    // northing in metres with the false easting 500000 and, south of the
    // equator, the false northing 10000000; also convergence (radians) and
    // pointScale. With zone = -1 the point goes into the zone of its own
    // longitude (an exact zone edge belongs to the eastern zone); another
    // zone 1..60 measures the longitude from that zone's central meridian.
    // Returns 0 when the conversion ran, 1 when the input cannot be converted.
    int GeoToGrid(double latitude, double longitude, std::int16_t angleFormat, std::int16_t zone);

    // Grid easting and northing (metres, with the false origins) in a zone
    // (the integer part of `zone`, 1..60) to latitude and longitude in
    // decimal degrees. Afterwards easting and northing hold the values
    // without their false origins. Returns 0, or 1 when the input cannot be
    // converted.
    int GridToGeo(double easting, double northing, double zone, bool northern);

    // ceil((180 + longitude) / 6): at an exact zone edge the western zone.
    static int GetZone(double longitude);

    // The zone GeoToGrid puts a longitude (decimal degrees) in:
    // floor((longitude + 180) / 6) + 1 after bringing it into -180..180.
    static int OwnZone(double longitude);

    // Central meridian of a zone, in degrees: 6 zone - 183.
    static double CentralMeridian(int zone) { return 6.0 * zone - 183.0; }
};
