// The transverse Mercator formulas as they stood before they became faces of
// one core (coords/TransverseMercator.h), copied here unchanged apart from
// their includes, as the reference the faces are held to. Not for use
// outside this test.

#include <cmath>
#include <cstdint>
#include <string>

// NOLINTBEGIN
namespace tmbefore {

double PackedDmsToDegrees(double value);
double PackedDmToDegrees(double value);

// The angle in decimal degrees of a value in one of GeoToGrid's angle formats
// (3 decimal degrees, 2 packed DMS, anything else packed DM).
double RedfearnAngleToDegrees(double value, int angleFormat);

// The WGS84 constants, working fields and series shared by Redfearn and
// gisTransform (coords/GisTransform.h).
class RedfearnSeries {
public:
    // What the result fields hold after a refused conversion.
    static constexpr double kNoValue = 1e15;

    // Sets a, b, f, e, e2, eSecond, eSecond2 and k0; every other field 0.
    RedfearnSeries();
    virtual ~RedfearnSeries();

    double easting = 0;
    double northing = 0;
    double longitude = 0;
    double latitude = 0;
    double convergence = 0;
    double pointScale = 0;
    double nu = 0;
    double rho = 0;
    double k0 = 0;
    double meridianDistance = 0;
    double a = 0;
    double b = 0;
    double f = 0;
    double sinLat = 0, sin2Lat = 0;
    double cosLat = 0;
    double tanLat = 0;
    double t2 = 0, t4 = 0, t6 = 0;
    double psi = 0, psi2 = 0;
    double e = 0, eSecond = 0;
    double e2 = 0, eSecond2 = 0;

protected:
    // Sets the trigonometric fields, nu, rho, psi and psi2 at a latitude in
    // radians.
    void SetWorkingLatitude(double phi);
    // Meridian distance of a latitude in radians (metres, without k0).
    double MeridianDistance(double phi) const;
    // Latitude and longitude difference (radians) of a point eastOffset
    // metres from the central meridian and northingOffset metres from the
    // equator (no false origins), through the footpoint latitude.
    void InverseSeries(double eastOffset, double northingOffset, double* phi, double* omega);
};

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
    if (w < 0) w += 360.0;
    w -= 180.0;
    if (w >= 180.0) w -= 360.0;
    return w;
}

}  // namespace

double PackedDmsToDegrees(double v)
{
    if (!Finite(v) || std::fabs(v) > kLargestPackedAngle) return RedfearnSeries::kNoValue;
    while (v < -360) v += 359.59599999;
    while (v >= 360) v -= 360;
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
    return a *
           (A0 * phi - A2 * std::sin(2 * phi) + A4 * std::sin(4 * phi) - A6 * std::sin(6 * phi));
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
                      (151 * n3 / 96) * std::sin(6 * sigma) +
                      (1097 * n4 / 512) * std::sin(8 * sigma);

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
           (8 * psi4 * (11 - 24 * t2) - 12 * psi3 * (21 - 71 * t2) +
            15 * psi2 * (15 - 98 * t2 + 15 * t4) + 180 * psi * (5 * t2 - 3 * t4) + 360 * t4);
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
    if (!Finite(longitude) || std::fabs(longitude) > 1e6) return 0;
    return static_cast<int>(std::ceil((180.0 + longitude) / 6.0));
}

int Redfearn::OwnZone(double longitude)
{
    if (!Finite(longitude)) return 0;
    const double lam = WrapDegrees(longitude);
    int z = static_cast<int>(std::floor((lam + 180.0) / 6.0)) + 1;
    if (z > 60) z = 60;
    if (z < 1) z = 1;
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
    if (!Finite(lat) || !Finite(lon)) return refuse();
    if (zone != kOwnZone && (zone < 1 || zone > 60)) return refuse();

    latitude = RedfearnAngleToDegrees(lat, angleFormat);
    const double lonDegrees = RedfearnAngleToDegrees(lon, angleFormat);
    if (std::fabs(latitude) > 90.0 || std::fabs(lonDegrees) > 1e6) return refuse();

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
    const double N = k0 * (meridianDistance + (w2 / 2) * nu * s * c +
                           (w4 / 24) * nu * s * c3 * (4 * psi2 + psi - t2) +
                           (w6 / 720) * nu * s * c5 *
                               (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) +
                                psi2 * (1 - 32 * t2) - 2 * psi * t2 + t4) +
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

    if (!Finite(E) || !Finite(N) || !Finite(gamma) || !Finite(k)) return refuse();
    easting = E + 500000.0;
    northing = N;
    if (phi < 0) northing += 10000000.0;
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
    if (!Finite(east) || !Finite(north) || !Finite(zone)) return refuse();
    const double z = std::trunc(zone);
    if (z < 1 || z > 60) return refuse();

    easting = east - 500000.0;
    northing = northern ? north : north - 10000000.0;
    // Beyond a pole the footpoint latitude has no meaning.
    if (std::fabs(northing) > 10002000.0 * k0 || std::fabs(easting) > 5e6) return refuse();

    double phi = 0, omega = 0;
    InverseSeries(easting, northing, &phi, &omega);
    const double lat = phi * kDegreesPerRadian;
    const double lon = omega * kDegreesPerRadian + 6.0 * z - 183.0;
    if (!Finite(lat) || !Finite(lon) || std::fabs(lat) > 90.0) return refuse();
    latitude = lat;
    longitude = lon;
    return 0;
}

namespace gis {
using tmbefore::Redfearn;
using tmbefore::RedfearnSeries;
class gisTransform : public RedfearnSeries {
public:
    gisTransform(double refLatitude, double refLongitude, double refEasting, double refNorthing);
    ~gisTransform() override;

    // Grid to latitude and longitude (decimal degrees): the easting is
    // measured from refEasting, the northing from the equator (10000000
    // removed unless northern). Returns 0, or 1 for an input that is not a
    // finite number (results then 1e15).
    int GridToGeo(double easting, double northing, bool northern);

    double refLatitude = 0;   // stored, not used by the conversion
    double refLongitude = 0;  // the central meridian, decimal degrees
    double refEasting = 0;    // the false easting, metres
    double refNorthing = 0;   // stored, not used by the conversion
};

gisTransform::gisTransform(double refLat, double refLon, double refE, double refN)
    : refLatitude(refLat), refLongitude(refLon), refEasting(refE), refNorthing(refN)
{
}

gisTransform::~gisTransform() = default;

int gisTransform::GridToGeo(double east, double north, bool northern)
{
    auto refuse = [this] {
        latitude = longitude = kNoValue;
        return 1;
    };
    if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(refEasting) ||
        !std::isfinite(refLongitude))
        return refuse();
    easting = east - refEasting;
    northing = northern ? north : north - 10000000.0;
    if (std::fabs(northing) > 10002000.0 * k0 || std::fabs(easting) > 5e6) return refuse();

    double phi = 0, omega = 0;
    InverseSeries(easting, northing, &phi, &omega);
    const double lat = phi * (180.0 / 3.14159265358979323846);
    const double lon = omega * (180.0 / 3.14159265358979323846) + refLongitude;
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0) return refuse();
    latitude = lat;
    longitude = lon;
    return 0;
}

}  // namespace gis

namespace utmold {
using tmbefore::PackedDmsToDegrees;
using tmbefore::PackedDmToDegrees;
using tmbefore::Redfearn;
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
    const double eps = es / (1 - es);
    const double b = a * (1 - f);
    const double n = (a - b) / (a + b);
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double n4 = n2 * n2;
    const double r = a * (1 - n) * (1 - n2) * (1 + 9 * n2 / 4 + 225 * n4 / 64);
    const double c2 = -3 * n / 2 + 9 * n3 / 16;
    const double c4 = 15 * n2 / 16 - 15 * n4 / 32;
    const double c6 = -35 * n3 / 48;
    const double M =
        k0 * r * (phi + c2 * std::sin(2 * phi) + c4 * std::sin(4 * phi) + c6 * std::sin(6 * phi));
    const double M0 = 0;

    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double t = s / c;
    const double T = t * t;
    const double C = eps * c * c;
    const double A = dL * c;
    const double A2 = A * A;
    const double N = k0 * a / std::sqrt(1 - es * s * s);

    double north = (M - M0) +
                   (N * t / 2) * A2 *
                       (1 + A2 * ((5 - T + 9 * C + 4 * C * C) / 12 +
                                  A2 * (61 - 58 * T + T * T + 270 * C - 330 * T * C) / 360)) -
                   FN;
    if (FN != 0) north = std::fabs(north);
    const double east5 =
        500000.0 - N * A *
                       (1 + A2 * ((1 - T + C) / 6 +
                                  A2 * ((5 - 18 * T + T * T + 14 * C - 58 * T * C) / 120 +
                                        A2 * (61 - 479 * T + 179 * T * T - T * T * T) / 5040)));
    if (!std::isfinite(north) || !std::isfinite(east5)) return refuse();
    easting = east5;
    northing = north;
    return 0;
}

}  // namespace utmold

namespace ngs {

inline constexpr int kErrorBadLatitude = -220;
inline constexpr int kErrorBadLongitude = -221;
inline constexpr int kErrorBadGridValue = -223;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

struct TmConstants {
    double a = 0;
    double f = 0;
    double e2 = 0;
    double E0 = 0;
    double N0 = 0;
    double phi0 = 0;  // radians
    double k0 = 0;
    double lambda0 = 0;  // radians, positive west
    double r = 0;
    double U0 = 0, U2 = 0, U4 = 0, U6 = 0;
    double V0 = 0, V2 = 0, V4 = 0, V6 = 0;
    double S0 = 0;
    double omega0 = 0;
};

namespace {

// A longitude difference in radians brought into -pi .. pi, so that points
// across the date line from a central meridian project on its side.
double FoldLongitude(double d)
{
    constexpr double kPi = 3.141592653589793;
    d = std::fmod(d, 2 * kPi);
    if (d < -kPi) d += 2 * kPi;
    if (d >= kPi) d -= 2 * kPi;
    return d;
}

}  // namespace

int TmDerivedConstants(TmConstants* c)
{
    if (c == nullptr) return -17;
    const double f = c->f;
    c->e2 = 2 * f - f * f;
    const double n = f / (2 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    c->r = c->a * (1 - n) * (1 - n2) * (1 + 9 * n2 / 4 + 225 * n4 / 64);
    const double u2 = -3 * n / 2 + 9 * n3 / 16;
    const double u4 = 15 * n2 / 16 - 15 * n4 / 32;
    const double u6 = -35 * n3 / 48;
    const double u8 = 315 * n4 / 512;
    c->U0 = 2 * (u2 - 2 * u4 + 3 * u6 - 4 * u8);
    c->U2 = 8 * (u4 - 4 * u6 + 10 * u8);
    c->U4 = 32 * (u6 - 6 * u8);
    c->U6 = 128 * u8;
    const double v2 = 3 * n / 2 - 27 * n3 / 32;
    const double v4 = 21 * n2 / 16 - 55 * n4 / 32;
    const double v6 = 151 * n3 / 96;
    const double v8 = 1097 * n4 / 512;
    c->V0 = 2 * (v2 - 2 * v4 + 3 * v6 - 4 * v8);
    c->V2 = 8 * (v4 - 4 * v6 + 10 * v8);
    c->V4 = 32 * (v6 - 6 * v8);
    c->V6 = 128 * v8;
    if (c->phi0 > 1e-10) {
        const double cp = std::cos(c->phi0), sp = std::sin(c->phi0);
        const double c2 = cp * cp;
        c->omega0 = c->phi0 + sp * cp * (c->U0 + c2 * (c->U2 + c2 * (c->U4 + c2 * c->U6)));
        c->S0 = c->k0 * c->omega0 * c->r;
    } else {
        c->omega0 = 0;
        c->S0 = 0;
    }
    return 1;
}

int CheckGeographic(double lat, double lon)
{
    if (!std::isfinite(lat) || std::fabs(lat) > 90) return kErrorBadLatitude;
    if (!std::isfinite(lon)) return kErrorBadLongitude;
    return 1;
}

int CheckGrid(double northing, double easting)
{
    return std::isfinite(northing) && std::isfinite(easting) ? 1 : kErrorBadGridValue;
}

namespace {

// The geographic result of an inverse projection: a grid position far
// outside the projection's reach gives no latitude or longitude.
int CheckInverseResult(double lat, double lon, double convergence, double scale)
{
    if (CheckGeographic(lat, lon) != 1 || !std::isfinite(convergence) || !std::isfinite(scale))
        return kErrorBadGridValue;
    return 1;
}

}  // namespace

int TmForward(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGeographic(lat, lon); rc != 1) return rc;
    const double phi = lat / kDegreesPerRadian;
    const double lambda = lon / kDegreesPerRadian;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double c2 = cp * cp;
    const double t = sp / cp, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double L = FoldLongitude(lambda - c->lambda0) * cp, L2 = L * L;

    const double omega = phi + sp * cp * (c->U0 + c2 * (c->U2 + c2 * (c->U4 + c2 * c->U6)));
    const double S = c->k0 * omega * c->r;
    const double R = c->k0 * c->a / std::sqrt(1 - c->e2 * sp * sp);
    const double eta2 = c->e2 * c2 / (1 - c->e2);
    const double eta4 = eta2 * eta2;

    const double A2 = R * t / 2;
    const double A4 = (5 - t2 + eta2 * (9 + 4 * eta2)) / 12;
    const double A6 = (61 - 58 * t2 + t4 + eta2 * (270 - 330 * t2)) / 360;
    northing = S - c->S0 + c->N0 + A2 * L2 * (1 + L2 * (A4 + A6 * L2));

    const double A1 = -R;
    const double A3 = (1 - t2 + eta2) / 6;
    const double A5 = (5 - 18 * t2 + t4 + eta2 * (14 - 58 * t2)) / 120;
    const double A7 = (61 - 479 * t2 + 179 * t4 - t6) / 5040;
    easting = c->E0 + A1 * L * (1 + L2 * (A3 + L2 * (A5 + A7 * L2)));

    const double C1 = -t;
    const double C3 = (1 + 3 * eta2 + 2 * eta4) / 3;
    const double C5 = (2 - t2) / 15;
    convergence = C1 * L * (1 + L2 * (C3 + C5 * L2)) * kDegreesPerRadian;

    const double F2 = (1 + eta2) / 2;
    const double F4 = (5 - 4 * t2 + eta2 * (9 - 24 * t2)) / 12;
    scale = c->k0 * (1 + F2 * L2 * (1 + F4 * L2));
    return 1;
}

int TmInverse(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGrid(northing, easting); rc != 1) return rc;
    const double omega = (northing - c->N0 + c->S0) / (c->k0 * c->r);
    const double co = std::cos(omega), so = std::sin(omega), co2 = co * co;
    const double phif = omega + so * co * (c->V0 + co2 * (c->V2 + co2 * (c->V4 + co2 * c->V6)));
    const double sf = std::sin(phif), cf = std::cos(phif);
    const double Rf = c->k0 * c->a / std::sqrt(1 - c->e2 * sf * sf);
    const double Q = (easting - c->E0) / Rf, Q2 = Q * Q;
    const double tf = std::tan(phif), tf2 = tf * tf, tf4 = tf2 * tf2, tf6 = tf4 * tf2;
    const double eta2 = c->e2 * cf * cf / (1 - c->e2);
    const double eta4 = eta2 * eta2;

    const double B2 = -tf * (1 + eta2) / 2;
    const double B4 = -(5 + 3 * tf2 + eta2 * (1 - 9 * tf2) - 4 * eta4) / 12;
    const double B6 = (61 + 90 * tf2 + 45 * tf4 + eta2 * (46 - 252 * tf2 - 90 * tf4)) / 360;
    const double phi = phif + B2 * Q2 * (1 + Q2 * (B4 + B6 * Q2));

    const double B3 = -(1 + 2 * tf2 + eta2) / 6;
    const double B5 = (5 + 28 * tf2 + 24 * tf4 + eta2 * (6 + 8 * tf2)) / 120;
    const double B7 = -(61 + 662 * tf2 + 1320 * tf4 + 720 * tf6) / 5040;
    const double L = Q * (1 + Q2 * (B3 + Q2 * (B5 + B7 * Q2)));
    const double lambda = c->lambda0 - L / cf;

    const double D1 = tf;
    const double D3 = -(1 + tf2 - eta2 - 2 * eta4) / 3;
    const double D5 = (2 + 5 * tf2 + 3 * tf4) / 15;
    const double gamma = D1 * Q * (1 + Q2 * (D3 + D5 * Q2));

    const double G2 = (1 + eta2) / 2;
    const double G4 = (1 + 5 * eta2) / 12;
    scale = c->k0 * (1 + G2 * Q2 * (1 + G4 * Q2));

    const double la = phi * kDegreesPerRadian, lo = lambda * kDegreesPerRadian;
    const double g = gamma * kDegreesPerRadian;
    if (const int rc = CheckInverseResult(la, lo, g, scale); rc != 1) return rc;
    lat = la;
    lon = lo;
    convergence = g;
    return 1;
}

}  // namespace ngs

}  // namespace tmbefore
// NOLINTEND

#include "coords/GisTransform.h"
#include "coords/Projections.h"
#include "coords/Redfearn.h"
#include "coords/TransverseMercator.h"
#include "coords/Utm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <vector>

using coords::PackedDmsToDegrees;
using coords::PackedDmToDegrees;
using coords::RedfearnAngleToDegrees;

// The coordinate classes are faces of the transverse Mercator core; each
// must give what its own formulas gave before the fold: to the last bit
// where the arithmetic was moved as it stood, and to 1e-9 m for utm, whose
// series terms are now evaluated in the core's order.

namespace {

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

#define EXPECT_SAME_BITS(a, b) \
    EXPECT_EQ(Bits(a), Bits(b)) << #a " = " << (a) << ", " #b " = " << (b)

struct Place {
    double lat, lon;
};

// Latitudes of both hemispheres, the equator and near the poles; longitudes
// on, across and at the edges of several zones, by the date line and
// Greenwich, and far (up to 9 degrees) from a zone's central meridian.
std::vector<Place> Places()
{
    const double lats[] = {0,  1e-4, -1e-4, 1,   -1, 12.5, -12.5, 33.5, -33.5,
                           45, -45,  60,    -60, 80, -80,  84,    -84,  89.9};
    const int zones[] = {1, 14, 30, 31, 33, 55, 56, 60};
    const double offsets[] = {0, 0.25, -1.5, 2.999999, -2.999999, 3, -3, 5, -9};
    std::vector<Place> places;
    for (int zone : zones)
        for (double d : offsets)
            for (double lat : lats) places.push_back({lat, Redfearn::CentralMeridian(zone) + d});
    for (double lat : lats)
        for (double lon : {0.0, -0.0, 179.999, -180.0, 180.0, -179.999, 150.0, -96.0})
            places.push_back({lat, lon});
    return places;
}

template <class A, class B>
void ExpectSameRedfearnFields(const A& now, const B& before)
{
    EXPECT_SAME_BITS(now.easting, before.easting);
    EXPECT_SAME_BITS(now.northing, before.northing);
    EXPECT_SAME_BITS(now.latitude, before.latitude);
    EXPECT_SAME_BITS(now.longitude, before.longitude);
    EXPECT_SAME_BITS(now.convergence, before.convergence);
    EXPECT_SAME_BITS(now.pointScale, before.pointScale);
    EXPECT_SAME_BITS(now.nu, before.nu);
    EXPECT_SAME_BITS(now.rho, before.rho);
    EXPECT_SAME_BITS(now.psi, before.psi);
    EXPECT_SAME_BITS(now.tanLat, before.tanLat);
    EXPECT_SAME_BITS(now.meridianDistance, before.meridianDistance);
}

TEST(TransverseMercatorCoreTest, RedfearnForwardIsUnchangedToTheBit)
{
    std::size_t compared = 0;
    for (const Place& p : Places()) {
        for (std::int16_t zone : {Redfearn::kOwnZone, std::int16_t(Redfearn::OwnZone(p.lon)),
                                  std::int16_t(Redfearn::OwnZone(p.lon) % 60 + 1)}) {
            SCOPED_TRACE(testing::Message()
                         << "lat " << p.lat << " lon " << p.lon << " zone " << zone);
            Redfearn now;
            tmbefore::Redfearn before;
            ASSERT_EQ(now.GeoToGrid(p.lat, p.lon, Redfearn::kDecimalDegrees, zone),
                      before.GeoToGrid(p.lat, p.lon, tmbefore::Redfearn::kDecimalDegrees, zone));
            ExpectSameRedfearnFields(now, before);
            ++compared;
        }
    }
    // Packed angles, and input that is refused.
    const double packed[][2] = {{-33.3030, 150.4512}, {45.0, -96.3}, {-0.0001, 0.0001}};
    for (const auto& v : packed)
        for (std::int16_t format : {Redfearn::kPackedDms, Redfearn::kPackedDm}) {
            Redfearn now;
            tmbefore::Redfearn before;
            ASSERT_EQ(now.GeoToGrid(v[0], v[1], format, Redfearn::kOwnZone),
                      before.GeoToGrid(v[0], v[1], format, tmbefore::Redfearn::kOwnZone));
            ExpectSameRedfearnFields(now, before);
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[][3] = {{95, 10, -1}, {nan, 10, -1}, {10, nan, -1},
                             {10, 10, 0},  {10, 10, 61},  {-90, 0, -1}};
    for (const auto& v : bad) {
        Redfearn now;
        tmbefore::Redfearn before;
        const auto zone = static_cast<std::int16_t>(v[2]);
        ASSERT_EQ(now.GeoToGrid(v[0], v[1], Redfearn::kDecimalDegrees, zone),
                  before.GeoToGrid(v[0], v[1], tmbefore::Redfearn::kDecimalDegrees, zone));
        ExpectSameRedfearnFields(now, before);
    }
    EXPECT_GT(compared, 1000u);
}

TEST(TransverseMercatorCoreTest, RedfearnAndGisTransformInverseAreUnchangedToTheBit)
{
    for (const Place& p : Places()) {
        const int zone = Redfearn::OwnZone(p.lon);
        tmbefore::Redfearn forward;
        if (forward.GeoToGrid(p.lat, p.lon, tmbefore::Redfearn::kDecimalDegrees,
                              std::int16_t(zone)) != 0)
            continue;
        const bool northern = p.lat >= 0;
        SCOPED_TRACE(testing::Message()
                     << "E " << forward.easting << " N " << forward.northing << " zone " << zone);
        Redfearn now;
        tmbefore::Redfearn before;
        ASSERT_EQ(now.GridToGeo(forward.easting, forward.northing, zone + 0.7, northern),
                  before.GridToGeo(forward.easting, forward.northing, zone + 0.7, northern));
        ExpectSameRedfearnFields(now, before);

        // About a meridian and false easting of the caller's choosing.
        for (double refEasting : {500000.0, 612345.0, 0.0}) {
            gisTransform g(p.lat, p.lon + 0.3, refEasting, forward.northing);
            tmbefore::gis::gisTransform h(p.lat, p.lon + 0.3, refEasting, forward.northing);
            ASSERT_EQ(g.GridToGeo(forward.easting, forward.northing, northern),
                      h.GridToGeo(forward.easting, forward.northing, northern));
            ExpectSameRedfearnFields(g, h);
        }
    }
    // Positions beyond a pole, too far from the meridian, or not numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[][3] = {
        {500000, 2e7, 56}, {6e6, 1e6, 56}, {nan, 1e6, 56}, {500000, 1e6, 0}, {500000, 1e6, nan}};
    for (const auto& v : bad) {
        Redfearn now;
        tmbefore::Redfearn before;
        ASSERT_EQ(now.GridToGeo(v[0], v[1], v[2], true), before.GridToGeo(v[0], v[1], v[2], true));
        ExpectSameRedfearnFields(now, before);
        gisTransform g(0, 153, v[2], 0);
        tmbefore::gis::gisTransform h(0, 153, v[2], 0);
        ASSERT_EQ(g.GridToGeo(v[0], v[1], false), h.GridToGeo(v[0], v[1], false));
        ExpectSameRedfearnFields(g, h);
    }
}

TEST(TransverseMercatorCoreTest, UtmAgreesWithItsFormerFormulasToANanometre)
{
    double worst = 0;
    for (const Place& p : Places()) {
        for (bool eastPositive : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "lat " << p.lat << " lon " << p.lon << " east " << eastPositive);
            const double lon = eastPositive ? p.lon : -p.lon;
            utm now("AMG");
            tmbefore::utmold::utm before("AMG");
            ASSERT_EQ(
                now.GeoToGrid(eastPositive, p.lat, lon, utm::kDecimalDegrees),
                before.GeoToGrid(eastPositive, p.lat, lon, tmbefore::utmold::utm::kDecimalDegrees));
            EXPECT_EQ(now.zone, before.zone);
            EXPECT_NEAR(now.easting, before.easting, 1e-9);
            EXPECT_NEAR(now.northing, before.northing, 1e-9);
            worst = std::max({worst, std::fabs(now.easting - before.easting),
                              std::fabs(now.northing - before.northing)});
        }
    }
    for (std::int16_t format : {utm::kPackedDms, utm::kPackedDm}) {
        utm now;
        tmbefore::utmold::utm before;
        ASSERT_EQ(now.GeoToGrid(true, -33.3030, 150.4512, format),
                  before.GeoToGrid(true, -33.3030, 150.4512, format));
        EXPECT_NEAR(now.easting, before.easting, 1e-9);
        EXPECT_NEAR(now.northing, before.northing, 1e-9);
    }
    utm now;
    tmbefore::utmold::utm before;
    ASSERT_EQ(now.GeoToGrid(true, 91, 0, utm::kDecimalDegrees),
              before.GeoToGrid(true, 91, 0, utm::kDecimalDegrees));
    EXPECT_EQ(now.easting, before.easting);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", worst);
    RecordProperty("worst_difference_m", text);
}

// Records of the kinds the 1983 state plane and UTM stages build.
std::vector<coords::TmConstants> Records()
{
    struct Def {
        double a, f, E0, N0, phi0Deg, k0, lambda0Deg;
    };
    const Def defs[] = {
        {coords::kGrs80A, coords::kGrs80F, 500000, 0, 0, 0.9996, 153},   // UTM 56
        {coords::kGrs80A, coords::kGrs80F, 500000, 0, 0, 0.9996, -177},  // UTM 60, west positive
        {coords::kClarke1866A, coords::kClarke1866F, 500000, 0, 0, 0.9996, 99},  // UTM 14 on NAD27
        {coords::kGrs80A, coords::kGrs80F, 200000, 0, 41.66666666666667, 0.999947368421,
         112.16666666666667},
        {coords::kGrs80A, coords::kGrs80F, 300000, 250000, 30.5, 0.99996, 85.83333333333333},
        {coords::kGrs80A, coords::kGrs80F, 150000, 0, 38.83333333333333, 0.9999, 74.5},
    };
    std::vector<coords::TmConstants> records;
    for (const Def& d : defs) {
        coords::TmConstants c;
        c.a = d.a;
        c.f = d.f;
        c.E0 = d.E0;
        c.N0 = d.N0;
        c.phi0 = d.phi0Deg / coords::kDegreesPerRadian;
        c.k0 = d.k0;
        c.lambda0 = d.lambda0Deg / coords::kDegreesPerRadian;
        records.push_back(c);
    }
    return records;
}

tmbefore::ngs::TmConstants BeforeRecord(const coords::TmConstants& c)
{
    tmbefore::ngs::TmConstants b;
    b.a = c.a;
    b.f = c.f;
    b.E0 = c.E0;
    b.N0 = c.N0;
    b.phi0 = c.phi0;
    b.k0 = c.k0;
    b.lambda0 = c.lambda0;
    return b;
}

TEST(TransverseMercatorCoreTest, StatePlaneAndUtmStageSeriesAreUnchangedToTheBit)
{
    for (coords::TmConstants c : Records()) {
        tmbefore::ngs::TmConstants b = BeforeRecord(c);
        ASSERT_EQ(coords::TmDerivedConstants(&c), tmbefore::ngs::TmDerivedConstants(&b));
        for (double coefficient : {c.e2 - b.e2, c.r - b.r, c.U0 - b.U0, c.U6 - b.U6, c.V0 - b.V0,
                                   c.V6 - b.V6, c.S0 - b.S0, c.omega0 - b.omega0})
            EXPECT_EQ(coefficient, 0.0);
        EXPECT_SAME_BITS(c.S0, b.S0);
        EXPECT_SAME_BITS(c.omega0, b.omega0);

        const double meridian = c.lambda0 * coords::kDegreesPerRadian;
        for (double lat : {0.0, 1e-4, -1e-4, 12.5, -33.5, 45.0, -60.0, 80.0, 84.0, -84.0, 89.9}) {
            for (double d : {0.0, 0.5, -2.0, 3.0, -3.0, 5.0, -9.0, 181.0}) {
                SCOPED_TRACE(testing::Message()
                             << "lambda0 " << meridian << " lat " << lat << " d " << d);
                double la1 = lat, lo1 = meridian + d, n1 = 0, e1 = 0, g1 = 0, k1 = 0;
                double la2 = lat, lo2 = meridian + d, n2 = 0, e2 = 0, g2 = 0, k2 = 0;
                ASSERT_EQ(coords::TmForward(&c, la1, lo1, n1, e1, g1, k1),
                          tmbefore::ngs::TmForward(&b, la2, lo2, n2, e2, g2, k2));
                EXPECT_SAME_BITS(n1, n2);
                EXPECT_SAME_BITS(e1, e2);
                EXPECT_SAME_BITS(g1, g2);
                EXPECT_SAME_BITS(k1, k2);

                // And back from the same grid position.
                double ia1 = 0, io1 = 0, ig1 = 0, ik1 = 0, ia2 = 0, io2 = 0, ig2 = 0, ik2 = 0;
                ASSERT_EQ(coords::TmInverse(&c, ia1, io1, n1, e1, ig1, ik1),
                          tmbefore::ngs::TmInverse(&b, ia2, io2, n2, e2, ig2, ik2));
                EXPECT_SAME_BITS(ia1, ia2);
                EXPECT_SAME_BITS(io1, io2);
                EXPECT_SAME_BITS(ig1, ig2);
                EXPECT_SAME_BITS(ik1, ik2);
            }
        }
        // Positions and places the series refuse.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double badGrid[][2] = {{1e9, 5e5}, {5e6, 1e8}, {nan, 5e5}};
        for (const auto& v : badGrid) {
            double n1 = v[0], e1 = v[1], la1 = 7, lo1 = 7, g1 = 7, k1 = 7;
            double n2 = v[0], e2 = v[1], la2 = 7, lo2 = 7, g2 = 7, k2 = 7;
            ASSERT_EQ(coords::TmInverse(&c, la1, lo1, n1, e1, g1, k1),
                      tmbefore::ngs::TmInverse(&b, la2, lo2, n2, e2, g2, k2));
            EXPECT_SAME_BITS(la1, la2);
            EXPECT_SAME_BITS(lo1, lo2);
            EXPECT_SAME_BITS(g1, g2);
            EXPECT_SAME_BITS(k1, k2);
        }
        double la = 91, lo = 0, n = 0, e = 0, g = 0, k = 0;
        double la2 = 91, lo2 = 0, n2 = 0, e2 = 0, g2 = 0, k2 = 0;
        EXPECT_EQ(coords::TmForward(&c, la, lo, n, e, g, k),
                  tmbefore::ngs::TmForward(&b, la2, lo2, n2, e2, g2, k2));
    }
}

}  // namespace
