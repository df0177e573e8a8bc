// UTM easting and northing from latitude and longitude: the Gauss-Krueger
// series of coords/TransverseMercator.h (in the latitude's tangent and the
// second eccentricity) with its own meridian arc in the third flattening,
// on the GRS80 ellipsoid (scale 0.9996,
// false easting 500000, false northing 10000000 south of the equator). No
// convergence or scale factor.
//
// The equator and the Greenwich meridian convert like any other place. An
// input that cannot be converted (not a finite number, a latitude beyond the
// poles) returns 1 and sets easting and northing to the no-value 1e15.
#pragma once

#include <cstdint>
#include <string>

class utm {
public:
    // Angle formats of GeoToGrid.
    static constexpr std::int16_t kDecimalDegrees = -1;
    static constexpr std::int16_t kPackedDms = 2;
    static constexpr std::int16_t kPackedDm = 1;  // any other value reads the same
    static constexpr double kNoValue = 1e15;

    // The datum name is kept for the callers ("AMG"); the conversion is on
    // GRS80 whatever it says.
    explicit utm(const std::string& datumName = "AMG");
    virtual ~utm();

    // eastPositive: longitudes count east (true) or west (false) positive.
    // Sets zone (the zone the point is projected in: floor((east longitude
    // + 180) / 6) + 1, an exact edge belonging to the eastern zone), easting
    // and northing. Returns 0 when the conversion ran, 1 when it cannot.
    int GeoToGrid(bool eastPositive, double latitude, double longitude, std::int16_t angleFormat);

    const std::string& DatumName() const { return m_datumName; }

    double easting = 0;
    double northing = 0;
    std::int32_t zone = 1;

private:
    std::string m_datumName;
};
