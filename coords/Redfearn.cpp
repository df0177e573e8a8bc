#include "coords/Redfearn.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 180.0 / kPi;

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
    if (w < 0)
        w += 360.0;
    w -= 180.0;
    if (w >= 180.0)
        w -= 360.0;
    return w;
}

}  // namespace

double PackedDmsToDegrees(double v)
{
    if (!Finite(v) || std::fabs(v) > kLargestPackedAngle)
        return RedfearnSeries::kNoValue;
    while (v < -360)
        v += 359.59599999;
    while (v >= 360)
        v -= 360;
    double d, m, s;
    if (v < 0) {
        v = v - 0.00000001;
        d = std::ceil(v);
        m = std::ceil(100 * v - 100 * d);
    } else {
        v = v + 0.00000001;
        d = std::floor(v);
        m = std::floor(100 * v - 100 * d);
    }
    s = 10000 * v - 10000 * d - 100 * m;
    if (m > 59)
        m = 59;
    if (s > 59.9999999)
        s = 59.9999999;
    return d + m / 60 + s / 3600;
}

double PackedDmToDegrees(double v)
{
    if (!Finite(v) || std::fabs(v) > kLargestPackedAngle)
        return RedfearnSeries::kNoValue;
    while (v < -360)
        v += 359.59599999;
    while (v > 360)
        v -= 360;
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
    const double s = (100 * v - 100 * d - m) * 60;
    if (m > 59)
        m = 59;
    return d + m / 60 + s / 3600;
}

double RedfearnAngleToDegrees(double value, int angleFormat)
{
    if (angleFormat == Redfearn::kDecimalDegrees)
        return value;
    if (angleFormat == Redfearn::kPackedDms)
        return PackedDmsToDegrees(value);
    return PackedDmToDegrees(value);
}

// ---- shared series ---------------------------------------------------------

RedfearnSeries::RedfearnSeries()
{
    a = 6378137.0;
    f = 1.0 / 298.257223563;
    b = (1.0 - f) * a;
    e2 = (a * a - b * b) / (a * a);
    e = std::sqrt(e2);
    eSecond2 = (a * a - b * b) / (b * b);
    eSecond = std::sqrt(eSecond2);
    k0 = 0.9996;
}

RedfearnSeries::~RedfearnSeries() = default;

void RedfearnSeries::SetWorkingLatitude(double phi)
{
    sinLat = std::sin(phi);
    sin2Lat = sinLat * sinLat;
    cosLat = std::cos(phi);
    tanLat = std::tan(phi);
    t2 = tanLat * tanLat;
    t4 = t2 * t2;
    t6 = t4 * t2;
    const double w = 1.0 - e2 * sin2Lat;
    nu = a / std::sqrt(w);
    rho = a * (1.0 - e2) / std::pow(w, 1.5);
    psi = nu / rho;
    psi2 = psi * psi;
}

double RedfearnSeries::MeridianDistance(double phi) const
{
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    const double e8 = e6 * e2;
    const double A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256 - 175 * e8 / 16384;
    const double A2 = 3.0 / 8.0 * (e2 + e4 / 4 + 15 * e6 / 128 + 35 * e8 / 512);
    const double A4 = 15.0 / 256.0 * (e4 + 3 * e6 / 4 + 35 * e8 / 64);
    const double A6 = 35.0 / 3072.0 * (e6 + 5 * e8 / 4);
    return a * (A0 * phi - A2 * std::sin(2 * phi) + A4 * std::sin(4 * phi) -
                A6 * std::sin(6 * phi));
}

void RedfearnSeries::InverseSeries(double eastOffset, double northingOffset, double* phiOut,
                                   double* omegaOut)
{
    const double n = (a - b) / (a + b);
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double n4 = n2 * n2;
    const double G = a * (1 - n) * (1 - n2) * (1 + 9 * n2 / 4 + 225 * n4 / 64);
    const double sigma = (northingOffset / k0) / G;
    const double fp = sigma + (3 * n / 2 - 27 * n3 / 32) * std::sin(2 * sigma) +
                      (21 * n2 / 16 - 55 * n4 / 32) * std::sin(4 * sigma) +
                      (151 * n3 / 96) * std::sin(6 * sigma) + (1097 * n4 / 512) * std::sin(8 * sigma);

    SetWorkingLatitude(fp);
    const double E = eastOffset;
    const double x = E / (k0 * nu);
    const double x3 = x * x * x;
    const double x5 = x3 * x * x;
    const double x7 = x5 * x * x;
    const double T = tanLat / (k0 * rho);
    const double psi3 = psi2 * psi;
    const double psi4 = psi2 * psi2;

    double phi = fp - T * x * E / 2;
    phi += T * (E * x3 / 24) * (-4 * psi2 + 9 * psi * (1 - t2) + 12 * t2);
    phi -= T * (E * x5 / 720) *
           (8 * psi4 * (11 - 24 * t2) - 12 * psi3 * (21 - 71 * t2) + 15 * psi2 * (15 - 98 * t2 + 15 * t4) +
            180 * psi * (5 * t2 - 3 * t4) + 360 * t4);
    phi += T * (E * x7 / 40320) * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6);

    const double omega =
        (1.0 / cosLat) *
        (x - (x3 / 6) * (psi + 2 * t2) +
         (x5 / 120) * (-4 * psi3 * (1 - 6 * t2) + psi2 * (9 - 68 * t2) + 72 * psi * t2 + 24 * t4) -
         (x7 / 5040) * (61 + 662 * t2 + 1320 * t4 + 720 * t6));
    *phiOut = phi;
    *omegaOut = omega;
}

// ---- Redfearn ----------------------------------------------------------------

Redfearn::Redfearn() = default;
Redfearn::~Redfearn() = default;

int Redfearn::GetZone(double longitude)
{
    if (!Finite(longitude) || std::fabs(longitude) > 1e6)
        return 0;
    return static_cast<int>(std::ceil((180.0 + longitude) / 6.0));
}

int Redfearn::OwnZone(double longitude)
{
    if (!Finite(longitude))
        return 0;
    const double lam = WrapDegrees(longitude);
    int z = static_cast<int>(std::floor((lam + 180.0) / 6.0)) + 1;
    if (z > 60)
        z = 60;
    if (z < 1)
        z = 1;
    return z;
}

int Redfearn::GeoToGrid(double lat, double lon, std::int16_t angleFormat, std::int16_t zone)
{
    auto refuse = [this] {
        easting = northing = kNoValue;
        convergence = 0;
        pointScale = 0;
        return 1;
    };
    if (!Finite(lat) || !Finite(lon))
        return refuse();
    if (zone != kOwnZone && (zone < 1 || zone > 60))
        return refuse();

    latitude = RedfearnAngleToDegrees(lat, angleFormat);
    const double lonDegrees = RedfearnAngleToDegrees(lon, angleFormat);
    if (std::fabs(latitude) > 90.0 || std::fabs(lonDegrees) > 1e6)
        return refuse();

    // The longitude difference is measured from the central meridian of the
    // zone the point is projected in, so that the zone number and the
    // meridian always agree (also at an exact zone edge, which belongs to
    // the eastern zone on both sides of Greenwich).
    const int own = OwnZone(lonDegrees);
    const int use = zone == kOwnZone ? own : zone;
    longitude = WrapDegrees(lonDegrees - CentralMeridian(use));

    longitude *= kRadiansPerDegree;
    latitude *= kRadiansPerDegree;
    const double phi = latitude;
    const double w = longitude;
    SetWorkingLatitude(phi);
    meridianDistance = MeridianDistance(phi);

    const double c = cosLat;
    const double c2 = c * c;
    const double c3 = c2 * c;
    const double c4 = c2 * c2;
    const double c5 = c4 * c;
    const double c6 = c4 * c2;
    const double c7 = c6 * c;
    const double s = sinLat;
    const double w2 = w * w;
    const double w3 = w2 * w;
    const double w4 = w2 * w2;
    const double w5 = w4 * w;
    const double w6 = w4 * w2;
    const double w7 = w6 * w;
    const double w8 = w4 * w4;
    const double psi3 = psi2 * psi;
    const double psi4 = psi2 * psi2;

    const double E = k0 * (nu * w * c + (w3 / 6) * nu * c3 * (psi - t2) +
                           (w5 / 120) * nu * c5 *
                               (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 8 * t2) - 2 * psi * t2 + t4) +
                           (w7 / 5040) * nu * c7 * (61 - 479 * t2 + 179 * t4 - t6));
    const double N =
        k0 * (meridianDistance + (w2 / 2) * nu * s * c + (w4 / 24) * nu * s * c3 * (4 * psi2 + psi - t2) +
              (w6 / 720) * nu * s * c5 *
                  (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) -
                   2 * psi * t2 + t4) +
              (w8 / 40320) * nu * s * c7 * (1385 - 3111 * t2 + 543 * t4 - t6));

    const double gamma =
        -w * s - (w3 / 3) * s * c2 * (2 * psi2 - psi) -
        (w5 / 15) * s * c4 *
            (psi4 * (11 - 24 * t2) - psi3 * (11 - 36 * t2) + 2 * psi2 * (1 - 7 * t2) + psi * t2) -
        (w7 / 315) * s * c6 * (17 - 26 * t2 + 2 * t4);
    const double k =
        k0 * (1 + (w2 / 2) * psi * c2 +
              (w4 / 24) * c4 * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 24 * t2) - 4 * psi * t2) +
              (w6 / 720) * c6 * (61 - 148 * t2 + 16 * t4));

    if (!Finite(E) || !Finite(N) || !Finite(gamma) || !Finite(k))
        return refuse();
    easting = E + 500000.0;
    northing = N;
    if (phi < 0)
        northing += 10000000.0;
    convergence = gamma;
    pointScale = k;
    return 0;
}

int Redfearn::GridToGeo(double east, double north, double zone, bool northern)
{
    auto refuse = [this] {
        latitude = longitude = kNoValue;
        return 1;
    };
    if (!Finite(east) || !Finite(north) || !Finite(zone))
        return refuse();
    const double z = std::trunc(zone);
    if (z < 1 || z > 60)
        return refuse();

    easting = east - 500000.0;
    northing = northern ? north : north - 10000000.0;
    // Beyond a pole the footpoint latitude has no meaning.
    if (std::fabs(northing) > 10002000.0 * k0 || std::fabs(easting) > 5e6)
        return refuse();

    double phi = 0, omega = 0;
    InverseSeries(easting, northing, &phi, &omega);
    const double lat = phi * kDegreesPerRadian;
    const double lon = omega * kDegreesPerRadian + 6.0 * z - 183.0;
    if (!Finite(lat) || !Finite(lon) || std::fabs(lat) > 90.0)
        return refuse();
    latitude = lat;
    longitude = lon;
    return 0;
}
