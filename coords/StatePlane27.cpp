/*
 * Converts points between latitude/longitude and the 1927 state plane zones with the table
 * formulas for the Clarke 1866 ellipsoid. The two stage functions at the end are the way in for
 * repeated use: they check the pointers, bind the zone's routine, its constants and a unit
 * conversion in the caller's state, then run the routine. A zone belongs to one of four families,
 * each with a forward and an inverse routine of the same signature. The routines work in degrees,
 * west longitudes positive, and in US survey feet; the stages convert lengths to and from the
 * caller's units. Success is 1 and failures are negative codes.
 */
#include "coords/StatePlane27.h"

#include <algorithm>
#include <cmath>

#include "coords/Datum.h"

namespace coords {

namespace {

// Clarke 1866 as the 1927 table formulas use it.
constexpr double kE2 = 0.006768658;

// Degrees to radians. Latitudes are often carried in seconds of arc here, so callers divide by
// 3600 first.
double Rad(double degrees)
{
    return degrees / kDegreesPerRadian;
}

// The seconds of longitude from a point to a central meridian, taken the
// short way round, so that a zone across the 180th meridian (Alaska zone 10)
// measures both sides of it from its own meridian.
double SecondsFromMeridian(double centralMeridian, double lon)
{
    // 1296000 seconds are 360 degrees. fmod keeps the sign of its input, so one correction either
    // way brings the result above -648000 and up to 648000. With a meridian at 633600 (176 west)
    // and a point at -179 (179 east) the difference is 1278000, which folds to -18000: the point
    // lies 5 degrees west of the meridian. East of it is positive.
    double d = std::fmod(centralMeridian - lon * 3600, 1296000.0);
    if (d > 648000) d -= 1296000;
    if (d <= -648000) d += 1296000;
    return d;
}
double Cube(double x)
{
    return x * x * x;
}

// The zones of each projection.
constexpr int kTmZones[] = {101,  102,  201,  202,  203,  700,  901,  902,  1001, 1002,
                            1101, 1102, 1103, 1201, 1202, 1301, 1302, 1801, 1802, 2101,
                            2102, 2103, 2301, 2302, 2401, 2402, 2403, 2701, 2702, 2703,
                            2800, 2900, 3001, 3002, 3003, 3101, 3102, 3103, 3800, 4400,
                            4901, 4902, 4903, 4904, 5101, 5102, 5103, 5104, 5105};
// A zone's list picks its routine, while the group of its table row picks which constants are
// filled, so the two have to agree. Neighbouring numbers can differ in projection: 901 and 902 are
// transverse Mercator but 903 is Lambert, and 5010 is Lambert unlike the other Alaska zones.
// Numbers such as 2500 or 3900 are in neither list and are refused.
constexpr int kLambertZones[] = {
    301,  302,  401,  402,  403,  404,  405,  406,  407,  501,  502,  503,  600,  903,  1401,
    1402, 1501, 1502, 1601, 1602, 1701, 1702, 1703, 1900, 2001, 2002, 2111, 2112, 2113, 2201,
    2202, 2203, 2501, 2502, 2503, 2601, 2602, 3104, 3200, 3301, 3302, 3401, 3402, 3501, 3502,
    3601, 3602, 3701, 3702, 3901, 3902, 4001, 4002, 4100, 4201, 4202, 4203, 4204, 4205, 4301,
    4302, 4303, 4501, 4502, 4601, 4602, 4701, 4702, 4801, 4802, 4803, 5010, 5201, 5202};

template <size_t N>
bool InList(const int (&list)[N], int zone)
{
    return std::find(std::begin(list), std::end(list), zone) != std::end(list);
}

// Covers the Alaska zones between the oblique zone 5001 and the Lambert zone 5010, neither of
// which uses the Alaska series.
bool IsAlaskaTm(int zone)
{
    return zone >= 5002 && zone <= 5009;
}

// Scans the table from the start and returns the first match, or null when the zone has no row.
const StatePlane27TableRow* FindRow(int zone)
{
    for (int i = 0; i < kStatePlane27TableSize; ++i)
        if (kStatePlane27Table[i].zone == zone) return &kStatePlane27Table[i];
    return nullptr;
}

// The tables' arc correction (seconds) at a latitude given by its cosine and
// sine.
double ArcCorrection(double c, double s)
{
    // This is what separates a latitude in seconds from the evenly spaced seconds that northings
    // are scaled from. At 45 degrees c * c and s * c are both 0.5, giving (1052.893882 - 2.235792)
    // * 0.5, about 525.33 seconds. It vanishes at the equator and the pole.
    return (1052.893882 - (4.483344 - 0.02352 * c * c) * c * c) * s * c;
}

// Forward steps 4 and 7 of the transverse Mercator formulas: the latitude
// corrected for the northing (seconds) and the convergence (degrees).
void TmLatitudeAndConvergence(double lat, double dLambda, double hPrime, double* phi2,
                              double* convergence)
{
    // The correction grows with the square of the distance from the meridian, hPrime in metres. It
    // needs the tangent at the corrected latitude, so it is worked out once at the given latitude
    // and again at the result. At 45 degrees and 100 km it comes to about 25.4 seconds.
    const double phi = lat * 3600;
    const double s = std::sin(Rad(lat));
    const double w = 1 - kE2 * s * s;
    const double phi1 = phi + (25.52381 / 1e10) * hPrime * hPrime * w * w * std::tan(Rad(lat));
    const double s1 = std::sin(Rad(phi1 / 3600));
    const double w1 = 1 - kE2 * s1 * s1;
    *phi2 = phi + (25.52381 / 1e10) * hPrime * hPrime * w1 * w1 * std::tan(Rad(phi1 / 3600));
    // The convergence is taken at the mean of the given and the corrected latitude. dLambda is in
    // seconds, hence the final division by 3600 to reach degrees.
    const double phim = Rad((*phi2 / 3600 + lat) / 2);
    const double sm = std::sin(phim), cm = std::cos(phim);
    *convergence = dLambda * (sm + (1.9587 / 1e12) * dLambda * dLambda * sm * cm * cm) / 3600;
}

// The scale is k0 on the central meridian and grows with the square of the distance from it, the
// same on both sides. d is in millions of feet, so 100000 feet off the meridian is 0.1 and adds
// roughly 1.1 parts in 100000.
double TmScale(double k0, double c, double easting, double falseEasting)
{
    const double d = (easting - falseEasting) / 1e6;
    const double g = 1 + 0.0068147849 * c * c;
    return k0 * (1 + g * g * d * d / (881.749162 * k0 * k0));
}

// Oblique Mercator of zone 5001.
constexpr double kObB = 1.00029977273;
constexpr double kObC = 0.00447599131;
constexpr double kObA = 6386352.67013;
// Sine and cosine of one angle: their squares add up to 1, so they can only be changed together.
constexpr double kSinG0 = 0.327015517176;
constexpr double kCosG0 = 0.945018968871;
constexpr double kObF = 0.3460412203;
constexpr double kObD = 1.0015773595;
constexpr double kObE = 0.082271854223003;
// The square of kObE, written out separately; the two have to stay in step.
constexpr double kObE2 = 0.006768657997291;
// The longitude origin in radians, west positive. The inverse routine holds the same origin in
// degrees, 101.51403144166667, so a change to one needs the other.
constexpr double kLambda0 = 1.7717540856301295;

// Alaska series, forward steps 5 and 6.
double AlaskaConvergence(double c, double p)
{
    // p is the distance from the meridian in units of 10000 seconds, and the root is the sine of a
    // northern latitude. At 60 degrees with p = 1 the main term is 0.866 * 10000 / 3600, about
    // 2.41 degrees.
    const double c2 = c * c, c4 = c2 * c2, c6 = c4 * c2;
    return std::sqrt(1 - c2) * p *
           (10000 + 7.83481 * p * p * (c2 + 0.02044 * c4 + 0.00009 * c6) +
            0.003683 * p * p * p * p * (3 * c4 - c2)) /
           3600;
}

// Same form as TmScale, but with the meridian scale 0.9999 built in, because the Alaska record
// holds no k0.
double AlaskaScale(double c, double easting, double falseEasting)
{
    const double g = 1 + 0.0068147849 * c * c;
    const double d = (easting - falseEasting) / 1e6;
    return 0.9999 * (1 + g * g / 881.57282 * d * d);
}

// Each null pointer has its own code, and the first one met in this order wins when several are
// null. The routines call this before writing anything, so a refused call leaves the outputs
// alone.
int ForwardChecks(const double* lat, const double* lon, const double* n, const double* e,
                  const double* g, const double* k)
{
    if (lat == nullptr) return -4;
    if (lon == nullptr) return -6;
    if (n == nullptr) return -7;
    if (e == nullptr) return -9;
    if (g == nullptr) return -12;
    if (k == nullptr) return -11;
    return 1;
}

// The first four codes differ from those of ForwardChecks, so a code also tells the direction; -12
// and -11 are shared.
int InverseChecks(const double* lat, const double* lon, const double* n, const double* e,
                  const double* g, const double* k)
{
    if (lat == nullptr) return -3;
    if (lon == nullptr) return -5;
    if (n == nullptr) return -8;
    if (e == nullptr) return -10;
    if (g == nullptr) return -12;
    if (k == nullptr) return -11;
    return 1;
}

}  // namespace

bool IsStatePlane27Zone(int zone)
{
    return InList(kTmZones, zone) || InList(kLambertZones, zone) || zone == 5001 ||
           IsAlaskaTm(zone);
}

// Option 1 is forward and 2 is inverse. The zone is tested first, so a bad zone with a bad option
// gives -22. The final else relies on that test: once the other three families are ruled out, only
// zones 5002 to 5009 are left. A null routine pointer is allowed and turns the call into a plain
// check.
int SelectStatePlane27Routine(int option, int zone, StatePlane27Routine* routine)
{
    if (!IsStatePlane27Zone(zone)) return -22;
    if (option != 1 && option != 2) return -21;
    const bool forward = option == 1;
    StatePlane27Routine r = nullptr;
    if (InList(kTmZones, zone))
        r = forward ? &StatePlane27TmForward : &StatePlane27TmInverse;
    else if (InList(kLambertZones, zone))
        r = forward ? &StatePlane27LambertForward : &StatePlane27LambertInverse;
    else if (zone == 5001)
        r = forward ? &StatePlane27ObliqueForward : &StatePlane27ObliqueInverse;
    else
        r = forward ? &StatePlane27AlaskaTmForward : &StatePlane27AlaskaTmInverse;
    if (routine != nullptr) *routine = r;
    return 1;
}

int StatePlane27ZoneConstants(int zone, StatePlane27Constants* record)
{
    if (record == nullptr) return -23;
    *record = StatePlane27Constants{};
    // Zone 5001 succeeds with an empty record, since the oblique routines take their constants
    // from this file and ignore the record. For other failures too the record has already been
    // cleared, so no values of an earlier zone remain in it.
    if (zone == 5001) return 1;
    if (!IsStatePlane27Zone(zone)) return -22;
    const StatePlane27TableRow* row = FindRow(zone);
    if (row == nullptr) return -22;
    const double* v = row->values;
    // One array of values serves all groups. Its order has to match the field order of the member
    // filled here: 6 values for transverse Mercator, 11 for Lambert, 2 for Alaska.
    switch (row->group) {
    case StatePlane27Group::TransverseMercator:
        record->tm = {v[0], v[1], v[2], v[3], v[4], v[5]};
        break;
    case StatePlane27Group::Lambert:
        record->lambert = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
        break;
    case StatePlane27Group::Alaska:
        record->alaska = {v[0], v[1]};
        break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Transverse Mercator.

int StatePlane27TmForward(const StatePlane27Constants* rec, double* lat, double* lon,
                          double* northing, double* easting, double* convergence, double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = ForwardChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->tm;
    const double c = std::cos(Rad(*lat)), s = std::sin(Rad(*lat));
    const double w = 1 - kE2 * s * s;
    const double dLambda = SecondsFromMeridian(z.CM, *lon);
    const double t = dLambda / 10000;
    // The distance from the meridian in metres, from about 30.92 metres to a second of arc shrunk
    // by the cosine of the latitude. The cubic terms here and in the next line correct it further
    // out.
    const double h = 30.92241724 * c / std::sqrt(w) * (dLambda - 3.9174 * Cube(t));
    const double hPrime = h + 4.0831 * Cube(h / 100000);
    // Metres become US survey feet at the zone's scale; the next line adds the false easting and
    // the zone's own cubic term.
    const double xPrime = 3.28083333 * hPrime * z.k0;
    const double e = xPrime + z.C + z.ab * Cube(xPrime / 100000);

    double phi2 = 0, g = 0;
    TmLatitudeAndConvergence(*lat, dLambda, hPrime, &phi2, &g);
    // Splits the latitude into whole minutes and seconds to match the zone origin, kept as M
    // minutes and S seconds. For 45 degrees 30 minutes 15 seconds, 163815 gives m = 2730 and r =
    // 15.
    const double m = std::floor(phi2 / 60);
    const double r = phi2 - 60 * m;
    const double c2 = std::cos(Rad(phi2 / 3600)), s2 = std::sin(Rad(phi2 / 3600));
    *northing = 101.2794065 * z.k0 * ((m - z.M) * 60 + r - z.S - ArcCorrection(c2, s2));
    *easting = e;
    *convergence = g;
    *scale = TmScale(z.k0, c, e, z.C);
    return 1;
}

int StatePlane27TmInverse(const StatePlane27Constants* rec, double* lat, double* lon,
                          double* northing, double* easting, double* convergence, double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = InverseChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->tm;
    // Undoes the zone's cubic term in two passes: the first uses the uncorrected distance, the
    // second the result of the first. The outcome goes back to metres at scale 1.
    const double d = *easting - z.C;
    const double x1 = d - z.ab * Cube(d / 100000);
    const double x2 = d - z.ab * Cube(x1 / 100000);
    const double hPrime = x2 * 0.3048006099 / z.k0;

    // The factor is the reciprocal of the forward 101.2794065 feet per second, so sigma is in
    // evenly spaced seconds counted from M minutes. The series below adds the arc correction back
    // and gives the latitude on the meridian with this northing.
    const double sigma = 0.009873675553 * *northing / z.k0 + z.S;
    const double phia = Rad(z.M / 60 + sigma / 3600);
    const double ca = std::cos(phia), sa = std::sin(phia);
    const double phi1 = sigma + (1047.54671 + (6.19276 + 0.050912 * ca * ca) * ca * ca) * sa * ca;
    const double lat1 = z.M / 60 + phi1 / 3600;
    const double s1 = std::sin(Rad(lat1));
    const double w1 = 1 - kE2 * s1 * s1;
    // Off the meridian the true latitude is lower than that footpoint, by the term the forward
    // routine adds.
    const double latitude = z.M / 60 + (phi1 - 25.52381 * w1 * w1 * (hPrime / 100000) *
                                                   (hPrime / 100000) * std::tan(Rad(lat1))) /
                                           3600;

    const double c = std::cos(Rad(latitude)), s = std::sin(Rad(latitude));
    // The two cubic terms of the forward distance are undone in reverse order, again with two
    // passes each: first the one in hPrime, then the one in the longitude seconds. Longitude is
    // west positive, so an eastward distance is subtracted from the meridian.
    const double h1 = hPrime - 4.0831 * Cube(hPrime / 100000);
    const double h2 = hPrime - 4.0831 * Cube(h1 / 100000);
    const double dl1 = h2 * std::sqrt(1 - kE2 * s * s) / (30.92241724 * c);
    const double dl2 = dl1 + 3.9174 * Cube(dl1 / 10000);
    const double longitude = (z.CM - dl1 - 3.9174 * Cube(dl2 / 10000)) / 3600;

    double phi2 = 0, g = 0;
    // Only the convergence is wanted here; the corrected latitude in phi2 is not used further.
    TmLatitudeAndConvergence(latitude, SecondsFromMeridian(z.CM, longitude), hPrime, &phi2, &g);
    *lat = latitude;
    *lon = longitude;
    *convergence = g;
    *scale = TmScale(z.k0, c, *easting, z.C);
    return 1;
}

// ---------------------------------------------------------------------------
// Lambert.

int StatePlane27LambertForward(const StatePlane27Constants* rec, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = ForwardChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->lambert;
    const double c = std::cos(Rad(*lat)), s = std::sin(Rad(*lat));
    // Whole minutes and remaining seconds, to match the origin P0m and P0s: 47.505 degrees is
    // 2850.3 minutes, so m = 2850 and r = 18.
    const double m = std::floor(60 * *lat);
    const double r = (60 * *lat - m) * 60;
    // The distance in feet along the meridian from the zone's origin latitude, positive to the
    // south. The radius from the apex of the cone therefore grows southward, starting from R0
    // where q is 0.
    const double q = 101.2794065 * ((z.P0m - m) * 60 + z.P0s - r + ArcCorrection(c, s));
    const double u = q / 1e8;
    const double radius = q * z.k0 * (1 + u * u * (z.L1 - u * z.L2 + u * u * z.L3)) + z.R0;
    // The longitude difference shrunk by the cone constant l. In degrees it is also the
    // convergence, positive east of the meridian.
    const double theta = SecondsFromMeridian(z.CM, *lon) * z.l / 3600;
    // The northing is Rb minus radius times the cosine of theta, written with the half angle.
    // Theta is small, so its cosine is close to 1 and taking it directly would cost digits.
    const double half = std::sin(Rad(theta / 2));
    *easting = radius * std::sin(Rad(theta)) + z.C;
    *northing = z.Rb - radius + 2 * radius * half * half;
    *convergence = theta;
    *scale = z.l * radius * std::sqrt(1 - kE2 * s * s) / (20925832.16 * c);
    return 1;
}

int StatePlane27LambertInverse(const StatePlane27Constants* rec, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = InverseChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->lambert;
    // The angle at the apex comes from the offsets of the point to the meridian and to the apex,
    // which lies at northing Rb. The false easting has to come off first.
    const double thetaRad = std::atan((*easting - z.C) / (z.Rb - *northing));
    const double theta = thetaRad * kDegreesPerRadian;
    const double longitude = (z.CM - 3600 * theta / z.l) / 3600;
    const double radius = (z.Rb - *northing) / std::cos(thetaRad);
    const double half = std::sin(thetaRad / 2);
    // By the same half-angle identity the bracket equals radius - R0, without subtracting two
    // large radii directly.
    const double q0 = (z.Rb - z.R0 - *northing + 2 * radius * half * half) / z.k0;
    double q = q0;
    // The forward series gives the radius from q and has no direct inverse, so q is found by
    // dividing q0 by the series at the last estimate. The correction is small, and three passes
    // are made.
    for (int pass = 0; pass < 3; ++pass) {
        const double u = q / 1e8;
        q = q0 / (1 + u * u * z.L1 - u * u * u * z.L2 + u * u * u * u * z.L3);
    }
    // Ten degrees are moved from one term to the other: 600 minutes come off P0m and 36000 seconds
    // go into sigma. Both places that use P0m below subtract the 600, so a change has to touch all
    // of them.
    const double sigma = 36000 + z.P0s - 0.009873675553 * q;
    const double phia = Rad((z.P0m - 600) / 60 + sigma / 3600);
    const double ca = std::cos(phia);
    const double latitude =
        (z.P0m - 600) / 60 +
        (sigma + (1047.54671 + (6.19276 + 0.050912 * ca * ca) * ca * ca) * std::sin(phia) * ca) /
            3600;
    const double sl = std::sin(Rad(latitude));
    *lat = latitude;
    *lon = longitude;
    *convergence = theta;
    *scale = z.l * radius * std::sqrt(1 - kE2 * sl * sl) / (20925832.16 * std::cos(Rad(latitude)));
    return 1;
}

// ---------------------------------------------------------------------------
// Oblique Mercator of zone 5001.

int StatePlane27ObliqueForward(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale)
{
    if (int rc = ForwardChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const double phi = Rad(*lat), lambda = Rad(*lon);
    const double sp = std::sin(phi);
    // The isometric latitude on the ellipsoid; 0.785... is a quarter of pi. sh and ch below are
    // the hyperbolic sine and cosine of its scaled value p.
    const double q = std::log(std::tan(phi / 2 + 0.7853981633974483)) -
                     kObE * std::log((1 + kObE * sp) / (1 - kObE * sp)) / 2;
    const double p = kObB * q + kObC;
    const double sh = (std::exp(p) - std::exp(-p)) / 2;
    const double ch = (std::exp(p) + std::exp(-p)) / 2;
    const double beta = (lambda - kLambda0) * kObB;
    const double sb = std::sin(beta), cb = std::cos(beta);
    // u and v are metres along and across the skewed axis. They are then turned by a fixed angle
    // with sine 0.6 and cosine 0.8, shifted by 5000000 and converted to feet: u = 6250000 with v =
    // 0 gives northing 0 and easting 1250000 metres.
    const double u = kObA * std::atan((kCosG0 * sh + kSinG0 * sb) / cb);
    const double v =
        kObA / 2 * std::log((kSinG0 * sh + ch - kCosG0 * sb) / (ch - kSinG0 * sh + kCosG0 * sb));
    *northing = ConvertLength(kUnitMetre, kUnitUsFoot, 0.8 * u + 0.6 * v - 5000000);
    *easting = ConvertLength(kUnitMetre, kUnitUsFoot, -0.6 * u + 0.8 * v + 5000000);
    *convergence =
        std::atan((3 * ch * cb - 4 * sh * sb - 4 * kObF) / (4 * ch * cb + 3 * sh * sb + 3 * kObF)) *
        kDegreesPerRadian;
    *scale = kObD * std::sqrt(1 - kObE2 * sp * sp) * std::cos(u / kObA) / (std::cos(phi) * cb);
    return 1;
}

int StatePlane27ObliqueInverse(const StatePlane27Constants*, double* lat, double* lon,
                               double* northing, double* easting, double* convergence,
                               double* scale)
{
    if (int rc = InverseChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    // Undoes turn, shift and feet in one step: 0.18288... is 0.6 and 0.24384... is 0.8 times the
    // US survey foot in metres. Easting 1250000 metres, about 4101041.67 feet, with northing 0
    // gives u = 6250000 and v = 0 again.
    const double u = -0.182880365761 * *easting + 0.243840487681 * *northing + 7000000;
    const double v = 0.243840487681 * *easting + 0.182880365761 * *northing - 1000000;
    const double sh = (std::exp(v / kObA) - std::exp(-v / kObA)) / 2;
    const double ch = (std::exp(v / kObA) + std::exp(-v / kObA)) / 2;
    const double vv = kCosG0 * std::sin(u / kObA);
    const double w =
        std::log((kSinG0 * sh + ch + vv) / (ch - kSinG0 * sh - vv)) / (2 * kObB) - kObC / kObB;
    // chi is the conformal latitude. The series in the next statement turns it into the geodetic
    // latitude directly, so no iteration is needed.
    const double chi = 2 * std::atan(std::exp(w)) - 1.5707963267948966;
    const double cc = std::cos(chi);
    const double cc2 = cc * cc;
    const double phi = chi + std::sin(chi) * cc *
                                 (0.006761032571 + 5.3172205e-05 * cc2 + 5.73027e-07 * cc2 * cc2 +
                                  7.128e-09 * cc2 * cc2 * cc2);
    *lat = 206264.80624 * phi / 3600;
    *lon = std::atan((kSinG0 * std::sin(u / kObA) - kCosG0 * sh) / std::cos(u / kObA)) / kObB *
               kDegreesPerRadian +
           101.51403144166667;
    // The forward formulas give convergence and scale at the point found.
    double n = 0, e = 0;
    // Latitude and longitude have to be stored before this call, which reads them. The null record
    // is fine because the oblique routine ignores it, and n and e are scratch so that the caller's
    // northing and easting stay as given.
    StatePlane27ObliqueForward(nullptr, lat, lon, &n, &e, convergence, scale);
    return 1;
}

// ---------------------------------------------------------------------------
// Alaska transverse Mercator, zones 5002 to 5009.

int StatePlane27AlaskaTmForward(const StatePlane27Constants* rec, double* lat, double* lon,
                                double* northing, double* easting, double* convergence,
                                double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = ForwardChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->alaska;
    const double c = std::cos(Rad(*lat));
    const double c2 = c * c, c4 = c2 * c2, c6 = c4 * c2;
    const double p = SecondsFromMeridian(z.CM, *lon) / 10000;
    const double p2 = p * p, p4 = p2 * p2;
    const double g1 = std::sqrt(1 + 0.0068147849 * c2);
    // A series in odd powers of p, so points at equal distances east and west of the meridian lie
    // evenly about the false easting C.
    const double e = (1 - 0.000391740509 * p2 * (1 - 2 * c2 - 0.00681478 * c4) +
                      (4.60382 / 1e8) * p4 * (1 - 20 * c2 + 23.6047 * c4 + 0.4907 * c6)) *
                         (1017862.15 * c / g1) * p +
                     z.C;
    // The sine is taken as the positive root, which holds for northern latitudes.
    const double sn = std::sqrt(1 - c2);
    // The arc correction in seconds, as in ArcCorrection but with the Alaska coefficients. At 54
    // degrees it is about 499.946, and 194400 - 499.946 = 193900.054, so the northing on the
    // meridian starts from zero there.
    const double g = (1052.893943 - 4.483386 * c2 + 0.023559 * c4) * sn * c;
    const double y2 = 24673.6748 * sn * c / g1 * p2;
    *northing = (*lat * 3600 - 193900.05442 - g) * 101.269278503 +
                (1 + 0.00019587 * p2 * (6 * c2 - 1 + 0.06133306 * c4 + 0.00018577 * c6) +
                 (1.5346 / 1e8) * p4 * (1 - 60 * c2 + 117.75 * c4 + 4.089 * c6)) *
                    y2;
    *easting = e;
    *convergence = AlaskaConvergence(c, p);
    *scale = AlaskaScale(c, e, z.C);
    return 1;
}

int StatePlane27AlaskaTmInverse(const StatePlane27Constants* rec, double* lat, double* lon,
                                double* northing, double* easting, double* convergence,
                                double* scale)
{
    if (rec == nullptr) return -23;
    if (int rc = InverseChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    const auto& z = rec->alaska;
    // The reciprocal of the forward feet per second, plus the same origin constant. The next step
    // adds the arc correction back, giving phif, the latitude in seconds on the meridian with this
    // northing.
    const double phi1 = 0.00987466302498 * *northing + 193900.05442;
    const double c1 = std::cos(Rad(phi1 / 3600));
    const double c12 = c1 * c1;
    const double phif =
        phi1 + (1047.546691 + 6.193011 * c12 + 0.050699 * c12 * c12) * std::sqrt(1 - c12) * c1;
    const double c = std::cos(Rad(phif / 3600));
    const double c2 = c * c, c4 = c2 * c2;
    const double w = 1 + 0.0068147849 * c2;
    const double q = (*easting - z.C) / 1e6;
    const double q2 = q * q, q4 = q2 * q2;
    // Even powers of q, the offset in millions of feet: the latitude falls below phif by the same
    // amount on either side of the meridian.
    const double latitude =
        (phif - (1 - 0.00018905604 * q2 * (3 / c2 + 1.9591113 + 0.081359 * c2 + 0.000279 * c4) +
                 (1.42969 / 1e8) * q4 * w * (45 / c4 + 15.5 - 0.307 / c2 + 1.53 * c2)) *
                    233.973645 * q2 * w * w * std::sqrt(1 / c2 - 1)) /
        3600;
    // Odd powers of q, so the sign follows the side. The result is not folded at 180 degrees;
    // SecondsFromMeridian below copes with either form.
    const double longitude =
        (z.CM - (std::sqrt(w) * 9824.513072 / c) * q *
                    (1 - 0.00037811208 * w * q2 * (2 / c2 - 1 + 0.0068147849 * c2) +
                     (4.2890624 / 1e8) * w * w * q4 * (24 / c4 + 1.054 - 20 / c2 - 0.0136 * c2))) /
        3600;
    // Convergence and scale are taken at the latitude just found, through the helpers the forward
    // routine uses, so both directions agree.
    const double cl = std::cos(Rad(latitude));
    *lat = latitude;
    *lon = longitude;
    *convergence = AlaskaConvergence(cl, SecondsFromMeridian(z.CM, longitude) / 10000);
    *scale = AlaskaScale(cl, *easting, z.C);
    return 1;
}

// ---------------------------------------------------------------------------
// Stages.

namespace {

// Binds the zone's routine and record when the zone changed.
int SetUpZone(StatePlane27StageState& state, int option, int zone)
{
    // Only the zone is compared, not the option, so a state belongs to one direction: used for the
    // other with the same zone, it would keep its first routine.
    if (zone == state.zone) return 1;
    StatePlane27Routine routine = nullptr;
    int rc = SelectStatePlane27Routine(option, zone, &routine);
    if (rc != 1) return rc;
    StatePlane27Constants record;
    rc = StatePlane27ZoneConstants(zone, &record);
    if (rc != 1) return rc;
    // Stored only after both lookups have succeeded, so a refused zone leaves the earlier binding
    // whole and usable.
    state.routine = routine;
    state.record = record;
    state.zone = zone;
    return 1;
}

// Works like SetUpZone, with the caller's units as the key. That key does not tell which way the
// conversion runs, one more reason to keep a state to one direction.
int SetUpUnits(StatePlane27StageState& state, int from, int to, int units)
{
    if (units == state.units) return 1;
    LengthConversion conversion = nullptr;
    const int rc = SelectUnitConversion(from, to, &conversion);
    if (rc != 1) return rc;
    state.conversion = conversion;
    state.units = units;
    return 1;
}

}  // namespace

int GeographicToStatePlane27(StatePlane27StageState& state, int zone, int units, const double* lat,
                             const double* lon, double* northing, double* easting,
                             double* convergence, double* scale)
{
    if (int rc = ForwardChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    if (int rc = SetUpZone(state, 1, zone); rc != 1) return rc;
    if (int rc = SetUpUnits(state, kUnitUsFoot, units, units); rc != 1) return rc;
    // Reached with a null routine only if the state already carried this zone number without one,
    // since SetUpZone then returns early. The conversion is tested for the same reason.
    if (state.routine == nullptr) return -24;
    if (state.conversion == nullptr) return -14;
    // The routines take non-const pointers, so they get copies and the caller's position cannot
    // change.
    double la = *lat, lo = *lon;
    // The result can be ignored: the pointers were checked above and the record is never null,
    // which rules out the routine's failure codes. It leaves feet in the outputs, converted in
    // place next.
    state.routine(&state.record, &la, &lo, northing, easting, convergence, scale);
    *northing = state.conversion(*northing);
    *easting = state.conversion(*easting);
    return 1;
}

int StatePlane27ToGeographic(StatePlane27StageState& state, int zone, int units, double* lat,
                             double* lon, const double* northing, const double* easting,
                             double* convergence, double* scale)
{
    if (int rc = InverseChecks(lat, lon, northing, easting, convergence, scale); rc != 1) return rc;
    if (int rc = SetUpZone(state, 2, zone); rc != 1) return rc;
    if (int rc = SetUpUnits(state, units, kUnitUsFoot, units); rc != 1) return rc;
    if (state.routine == nullptr) return -24;
    if (state.conversion == nullptr) return -14;
    // The routine expects US survey feet, so the lengths are converted before it runs, into
    // copies. The outputs are degrees and a ratio and need no conversion.
    double n = state.conversion(*northing), e = state.conversion(*easting);
    state.routine(&state.record, lat, lon, &n, &e, convergence, scale);
    return 1;
}

}  // namespace coords
