#include "coords/Utm.h"

#include <cmath>

#include "coords/Redfearn.h"
#include "coords/TransverseMercator.h"

using coords::PackedDmsToDegrees;
using coords::PackedDmToDegrees;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double AngleToDegrees(double value, int angleFormat)
{
    if (angleFormat == utm::kDecimalDegrees) return value;
    if (angleFormat == utm::kPackedDms) return PackedDmsToDegrees(value);
    return PackedDmToDegrees(value);
}

}  // namespace

utm::utm(const std::string& datumName) : m_datumName(datumName) {}

utm::~utm() = default;

int utm::GeoToGrid(bool eastPositive, double lat, double lon, std::int16_t angleFormat)
{
    auto refuse = [this] {
        easting = northing = kNoValue;
        return 1;
    };
    if (!std::isfinite(lat) || !std::isfinite(lon)) return refuse();
    double phiDeg = AngleToDegrees(lat, angleFormat);
    const double lamDeg = AngleToDegrees(lon, angleFormat);
    if (std::fabs(phiDeg) > 90.0 || std::fabs(lamDeg) > 1e6) return refuse();

    // East-positive longitude, the zone it lies in, and the difference from
    // that zone's central meridian (the working longitude of the series runs
    // westward, so the difference enters with its sign turned).
    const double east = eastPositive ? lamDeg : -lamDeg;
    zone = Redfearn::OwnZone(east);
    double dEast = std::fmod(east - Redfearn::CentralMeridian(zone) + 540.0, 360.0);
    if (dEast < 0) dEast += 360.0;
    dEast -= 180.0;

    double FN = 0;
    if (phiDeg < 0) {
        phiDeg = std::fabs(phiDeg);
        FN = 10000000.0;
    }
    const double phi = phiDeg * kRadiansPerDegree;
    const double dL = -dEast * kRadiansPerDegree;  // L - L0, west positive

    const double a = 6378137.0;
    const double f = 1.0 / 298.257222101;
    const double k0 = 0.9996;
    const double es = 2 * f - f * f;
    const double b = a * (1 - f);
    const double n = (a - b) / (a + b);
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double n4 = n2 * n2;
    // The meridian arc: the series of TmDerivedConstants stopped before its
    // n^4 sin(8 phi) term, in multiple angles.
    const double r = a * (1 - n) * (1 - n2) * (1 + 9 * n2 / 4 + 225 * n4 / 64);
    const double c2 = -3 * n / 2 + 9 * n3 / 16;
    const double c4 = 15 * n2 / 16 - 15 * n4 / 32;
    const double c6 = -35 * n3 / 48;
    const double M =
        k0 * r * (phi + c2 * std::sin(2 * phi) + c4 * std::sin(4 * phi) + c6 * std::sin(6 * phi));
    const double M0 = 0;

    const coords::GaussKruegerGrid g = coords::GaussKruegerForward(a, es, k0, phi, dL);
    double north = (M - M0) + g.northing - FN;
    if (FN != 0) north = std::fabs(north);
    const double east5 = 500000.0 + g.easting;
    if (!std::isfinite(north) || !std::isfinite(east5)) return refuse();
    easting = east5;
    northing = north;
    return 0;
}
