/*
 * Converts between latitude and longitude and UTM grid coordinates by choosing the zone, handling
 * angle formats and false origins, and leaving the series itself to the base class. The public
 * fields serve as both working storage and results, so their units change during a conversion.
 * Longitude is positive east here.
 */
#include "coords/Redfearn.h"

#include <cmath>

using coords::RedfearnAngleToDegrees;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Packed angles beyond this are not angles; the reduction loops below would
// take forever on them.
constexpr double kLargestPackedAngle = 1e6;

bool Finite(double v)
{
    return std::isfinite(v);
}

// Brings an angle in degrees into -180 <= angle < 180.
double WrapDegrees(double angle)
{
    double w = std::fmod(angle + 180.0, 360.0);
    // fmod keeps the sign: -190 gives -10, then 350, and finally 170. Adding 360 to a tiny
    // negative remainder can round to 360 itself, which the last test brings back to -180.
    if (w < 0) w += 360.0;
    w -= 180.0;
    if (w >= 180.0) w -= 360.0;
    return w;
}

}  // namespace

namespace coords {

double PackedDmsToDegrees(double v)
{
    if (!Finite(v) || std::fabs(v) > kLargestPackedAngle) return RedfearnSeries::kNoValue;
    while (v < -360) v += 359.59599999;
    while (v >= 360) v -= 360;
    double d, m, s;
    if (v < 0) {
        // The nudge away from zero keeps a value stored just short of a whole minute from losing
        // that minute. ceil keeps all parts of a negative angle negative.
        v = v - 0.00000001;
        d = std::ceil(v);
        m = std::ceil(100 * v - 100 * d);
    } else {
        v = v + 0.00000001;
        d = std::floor(v);
        m = std::floor(100 * v - 100 * d);
    }
    // Uses m before it is capped; with 12.75, a capped m of 59 would leave 1600 here. 12.3045
    // splits into 12, 30 and about 45, giving 12.5125.
    s = 10000 * v - 10000 * d - 100 * m;
    if (m > 59) m = 59;
    if (s > 59.9999999) s = 59.9999999;
    return d + m / 60 + s / 3600;
}

double PackedDmToDegrees(double v)
{
    if (!Finite(v) || std::fabs(v) > kLargestPackedAngle) return RedfearnSeries::kNoValue;
    while (v < -360) v += 359.59599999;
    while (v > 360) v -= 360;
    double d, m;
    if (v < 0) {
        v = v - 0.00000001;
        d = std::ceil(v);
        m = std::ceil(100 * v - 100 * d);
    } else {
        v = v + 0.00000001;
        d = std::floor(v);
        m = std::floor(100 * v - 100 * d);
    }
    // The decimal part of the minutes, as seconds: 12.3075 leaves 0.75 minutes, or 45 seconds.
    const double s = (100 * v - 100 * d - m) * 60;
    if (m > 59) m = 59;
    return d + m / 60 + s / 3600;
}

double RedfearnAngleToDegrees(double value, int angleFormat)
{
    if (angleFormat == Redfearn::kDecimalDegrees) return value;
    if (angleFormat == Redfearn::kPackedDms) return PackedDmsToDegrees(value);
    return PackedDmToDegrees(value);
}

}  // namespace coords

// ---- Redfearn ----------------------------------------------------------------

Redfearn::Redfearn() = default;
Redfearn::~Redfearn() = default;

int Redfearn::GetZone(double longitude)
{
    // Bounds the value so that the cast to int cannot overflow. No wrapping is done, so 190 gives
    // 62.
    if (!Finite(longitude) || std::fabs(longitude) > 1e6) return 0;
    return static_cast<int>(std::ceil((180.0 + longitude) / 6.0));
}

int Redfearn::OwnZone(double longitude)
{
    if (!Finite(longitude)) return 0;
    const double lam = WrapDegrees(longitude);
    // On an edge this picks the eastern zone: 6 gives 32, where GetZone gives 31. The limits below
    // catch a sum that rounds up to 360.
    int z = static_cast<int>(std::floor((lam + 180.0) / 6.0)) + 1;
    if (z > 60) z = 60;
    if (z < 1) z = 1;
    return z;
}

int Redfearn::GeoToGrid(double lat, double lon, std::int16_t angleFormat, std::int16_t zone)
{
    if (!Finite(lat) || !Finite(lon)) return RefuseGrid();
    if (zone != kOwnZone && (zone < 1 || zone > 60)) return RefuseGrid();

    latitude = RedfearnAngleToDegrees(lat, angleFormat);
    const double lonDegrees = RedfearnAngleToDegrees(lon, angleFormat);
    // Also catches the no-value that the packed formats return for an unusable angle.
    if (std::fabs(latitude) > 90.0 || std::fabs(lonDegrees) > 1e6) return RefuseGrid();

    // The longitude difference is measured from the central meridian of the
    // zone the point is projected in, so that the zone number and the
    // meridian always agree (also at an exact zone edge, which belongs to
    // the eastern zone on both sides of Greenwich).
    const int own = OwnZone(lonDegrees);
    const int use = zone == kOwnZone ? own : zone;
    // From here the field holds the offset from the central meridian, not the longitude: 179 in
    // zone 1 gives 356, wrapped to -4.
    longitude = WrapDegrees(lonDegrees - CentralMeridian(use));

    longitude *= kRadiansPerDegree;
    latitude *= kRadiansPerDegree;
    const double phi = latitude;
    double E = 0, N = 0, gamma = 0, k = 0;
    if (!ForwardSeries(phi, longitude, &E, &N, &gamma, &k)) return RefuseGrid();
    easting = E + 500000.0;
    northing = N;
    if (phi < 0) northing += 10000000.0;
    convergence = gamma;
    pointScale = k;
    return 0;
}

int Redfearn::GridToGeo(double east, double north, double zone, bool northern)
{
    if (!Finite(east) || !Finite(north) || !Finite(zone)) return RefuseGeographic();
    // The fraction is dropped before the range test, so 60.5 counts as zone 60.
    const double z = std::trunc(zone);
    if (z < 1 || z > 60) return RefuseGeographic();

    double lat = 0, omega = 0;
    if (!InverseFromGrid(east, north, 500000.0, northern, &lat, &omega)) return RefuseGeographic();
    if (!StoreGeographic(lat, omega + 6.0 * z - 183.0)) return RefuseGeographic();
    return 0;
}
