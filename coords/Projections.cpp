/*
 * Converts positions between geographic coordinates and plane grids, with forward and inverse
 * routines for transverse Mercator, Lambert conformal conic, one fixed oblique Mercator zone and
 * UTM. Pointers and input values are checked before any projecting; angles then work in radians
 * and lengths in metres, and results return to degrees. The UTM routines run on the transverse
 * Mercator pair and keep a built ellipsoid record and a unit conversion in a UtmStageState, so a
 * state must stay with one ellipsoid and one direction. A Lambert record needs
 * LambertDerivedConstants before it can be projected with.
 */
#include "coords/Projections.h"

#include <cmath>

#include "coords/Datum.h"

namespace coords {

namespace {

// Isometric latitude on an ellipsoid of eccentricity e.
double IsometricLatitude(double phi, double e)
{
    // At a pole s is 1 or -1 and the result is infinite. In LambertForward with a positive n, the
    // north pole thus gets radius 0, the apex of the cone.
    const double s = std::sin(phi);
    return (std::log((1 + s) / (1 - s)) - e * std::log((1 + e * s) / (1 - e * s))) / 2;
}

// A longitude difference in radians brought into -pi .. pi, so that points
// across the date line from a central meridian project on its side.
double FoldLongitude(double d)
{
    constexpr double kPi = 3.141592653589793;
    // fmod keeps the sign of d, so the remainder can lie on either side: 358 degrees becomes -2,
    // and -358 becomes 2. Exactly pi becomes -pi.
    d = std::fmod(d, 2 * kPi);
    if (d < -kPi) d += 2 * kPi;
    if (d >= kPi) d -= 2 * kPi;
    return d;
}

// The radius of a parallel is a * cos(phi) / W. Takes the eccentricity itself, not its square, and
// gives 1 on the equator.
double WFactor(double phi, double e)
{
    const double s = std::sin(phi);
    return std::sqrt(1 - e * e * s * s);
}

}  // namespace

int TmForward(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGeographic(lat, lon); rc != 1) return rc;
    const double phi = lat / kDegreesPerRadian;
    const double lambda = lon / kDegreesPerRadian;
    const GaussKruegerGrid g =
        GaussKruegerForward(c->a, c->e2, c->k0, phi, FoldLongitude(lambda - c->lambda0));
    // The scaled meridian arc up to phi. The series supplies only what is added to this arc, so S
    // - S0 carries the northing along the meridian.
    const double S = c->k0 * GaussKruegerRectifyingLatitude(*c, phi) * c->r;
    northing = S - c->S0 + c->N0 + g.northing;
    easting = c->E0 + g.easting;
    convergence = g.convergence * kDegreesPerRadian;
    scale = g.scale;
    return 1;
}

int TmInverse(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGrid(northing, easting); rc != 1) return rc;
    const GaussKruegerGeographic g = GaussKruegerInverse(*c, northing, easting);
    scale = g.scale;
    const double la = g.phi * kDegreesPerRadian, lo = g.lambda * kDegreesPerRadian;
    const double gc = g.convergence * kDegreesPerRadian;
    // lat, lon and convergence change only once this check has passed; scale has been written by
    // then.
    if (const int rc = CheckInverseResult(la, lo, gc, scale); rc != 1) return rc;
    lat = la;
    lon = lo;
    convergence = gc;
    return 1;
}

int TmForward(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
              double& easting, double& convergence, double& scale)
{
    // Checked here as well, because the address of a member may not be formed from a null record.
    if (c == nullptr) return -15;
    return TmForward(&c->tm, lat, lon, northing, easting, convergence, scale);
}

int TmInverse(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
              double& easting, double& convergence, double& scale)
{
    if (c == nullptr) return -15;
    return TmInverse(&c->tm, lat, lon, northing, easting, convergence, scale);
}

// Reads a, e and the three latitudes, so those must be set first; e is not derived from f here.
// The parallels must differ and must not mirror each other across the equator: equal ones give 0 /
// 0 for n, mirrored ones give n = 0, by which K is divided.
void LambertDerivedConstants(LambertConstants& c)
{
    const double e = c.e;
    const double Qs = IsometricLatitude(c.phi_s, e), Qn = IsometricLatitude(c.phi_n, e);
    const double Ws = WFactor(c.phi_s, e), Wn = WFactor(c.phi_n, e);
    // n comes first, since K uses it and Rb uses both. It is the log ratio of the radii of the two
    // parallels over their difference in isometric latitude.
    c.n = std::log(Wn * std::cos(c.phi_s) / (Ws * std::cos(c.phi_n))) / (Qn - Qs);
    c.K = c.a * std::cos(c.phi_s) * std::exp(Qs * c.n) / (Ws * c.n);
    c.Rb = c.K / std::exp(IsometricLatitude(c.phi_b, e) * c.n);
}

int LambertForward(const StatePlane83Constants* rec, double& lat, double& lon, double& northing,
                   double& easting, double& convergence, double& scale)
{
    if (rec == nullptr) return -15;
    if (const int rc = CheckGeographic(lat, lon); rc != 1) return rc;
    const LambertConstants& c = rec->lambert;
    const double phi = lat / kDegreesPerRadian;
    const double lambda = lon / kDegreesPerRadian;
    // Distance from the apex of the cone to the parallel of phi; Rb is the same formula at phi_b.
    const double R = c.K / std::exp(IsometricLatitude(phi, c.e) * c.n);
    // Taken as lambda0 - lambda because longitude is positive west while easting grows east. The
    // fold must come before the factor n: with n = 0.5, a difference of 358 degrees is really -2
    // and gives -1, but unfolded it would give 179.
    const double gamma = FoldLongitude(c.lambda0 - lambda) * c.n;
    northing = c.Rb + c.Nb - R * std::cos(gamma);
    easting = c.E0 + R * std::sin(gamma);
    // The length of the parallel on the cone, R * n, over its length on the ellipsoid, a *
    // cos(phi) / W.
    scale = WFactor(phi, c.e) * R * c.n / (c.a * std::cos(phi));
    convergence = gamma * kDegreesPerRadian;
    return 1;
}

int LambertInverse(const StatePlane83Constants* rec, double& lat, double& lon, double& northing,
                   double& easting, double& convergence, double& scale)
{
    if (rec == nullptr) return -15;
    // The template takes northing and easting ahead of lat and lon, unlike the routines here. All
    // are doubles, so a swapped pair would still compile.
    return LambertInverseAt<true>(rec->lambert, northing, easting, lat, lon, convergence, scale);
}

int LambertInversePosition(const StatePlane83Constants* rec, double& lat, double& lon,
                           double& northing, double& easting, double& convergence, double& scale)
{
    if (rec == nullptr) return -15;
    return LambertInverseAt<false>(rec->lambert, northing, easting, lat, lon, convergence, scale);
}

namespace {

// Alaska zone 5001 on GRS80.
constexpr double kObB = 1.000296461404;
constexpr double kObC = 0.004426833926;
constexpr double kObA = 6386186.73253;
constexpr double kObSinG0 = -0.327012955438;
constexpr double kObCosG0 = 0.945019855334;
constexpr double kObD = 1.0015589176;
constexpr double kObLambda0 = 1.7717507366632717;
// Squared eccentricity, equal to 2f - f * f for kGrs80F.
constexpr double kObE2 = 0.006694380022903476;

// Shared by both oblique directions. S and T are the hyperbolic sine and cosine of P, and cosUA is
// cos(u / kObA). Subtracting atan(-0.75) turns the angle from the oblique axes to the grid axes,
// matching the 0.8 and 0.6 of the rotation.
void ObliqueFactors(double phi, double S, double T, double beta, double cosUA, double& convergence,
                    double& scale)
{
    convergence =
        (std::atan((kObSinG0 - S * kObCosG0 * std::sin(beta)) / (T * kObCosG0 * std::cos(beta))) -
         std::atan(-0.75)) *
        kDegreesPerRadian;
    const double sp = std::sin(phi);
    scale = kObD * std::sqrt(1 - kObE2 * sp * sp) * cosUA / (std::cos(phi) * std::cos(beta));
}

}  // namespace

int StatePlane83ObliqueForward(const StatePlane83Constants* c, double& lat, double& lon,
                               double& northing, double& easting, double& convergence,
                               double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGeographic(lat, lon); rc != 1) return rc;
    const double e = std::sqrt(kObE2);
    const double phi = lat / kDegreesPerRadian;
    const double lambda = lon / kDegreesPerRadian;
    const double P = kObB * IsometricLatitude(phi, e) + kObC;
    const double S = std::sinh(P), T = std::cosh(P);
    // Folded before scaling, since kObB is not 1 and a whole turn would no longer cancel
    // afterwards.
    const double beta = FoldLongitude(lambda - kObLambda0) * kObB;
    const double sb = std::sin(beta), cb = std::cos(beta);
    const double u = kObA * std::atan((S * kObCosG0 - sb * kObSinG0) / cb);
    const double v = (kObA / 2) * std::log((T - kObSinG0 * S - sb * kObCosG0) /
                                           (T + kObSinG0 * S + sb * kObCosG0));
    // Rotates the oblique axes u, v onto north and east, then shifts the origin. As 0.8 and 0.6
    // are the cosine and sine of one angle, lengths are kept.
    northing = 0.8 * u + 0.6 * v - 5000000;
    easting = -0.6 * u + 0.8 * v + 5000000;
    ObliqueFactors(phi, S, T, beta, std::cos(u / kObA), convergence, scale);
    return 1;
}

int StatePlane83ObliqueInverse(const StatePlane83Constants* c, double& lat, double& lon,
                               double& northing, double& easting, double& convergence,
                               double& scale)
{
    if (c == nullptr) return -15;
    if (const int rc = CheckGrid(northing, easting); rc != 1) return rc;
    // Undoes shift and rotation in one step: 0.8 * 5000000 + 0.6 * 5000000 gives the 7000000, and
    // 0.6 * 5000000 - 0.8 * 5000000 the -1000000. Any change to the forward offsets must be
    // carried over here.
    const double u = -0.6 * easting + 0.8 * northing + 7000000;
    const double v = 0.8 * easting + 0.6 * northing - 1000000;
    const double Sp = std::sinh(v / kObA), Tp = std::cosh(v / kObA), Vp = std::sin(u / kObA);
    // w is the isometric latitude, found by solving P = kObB * w + kObC of the forward routine.
    const double w =
        (std::log((Tp - Sp * kObSinG0 + kObCosG0 * Vp) / (Sp * kObSinG0 + Tp - kObCosG0 * Vp)) / 2 -
         kObC) /
        kObB;
    const double ew = std::exp(w);
    const double chi = 2 * std::atan((ew - 1) / (ew + 1));
    const double cc = std::cos(chi), cc2 = cc * cc;
    // A series from conformal latitude chi to geodetic latitude, in place of an iteration. Its
    // coefficients are fixed numbers and do not follow a change of kObE2.
    const double phi =
        chi + std::sin(chi) * cc *
                  (0.006686920927 + cc2 * (5.2014584e-05 + cc2 * (5.5443e-07 + cc2 * 6.82e-09)));
    const double cosUA = std::cos(u / kObA);
    const double lambda = kObLambda0 - std::atan((Sp * kObCosG0 + Vp * kObSinG0) / cosUA) / kObB;
    const double beta = (lambda - kObLambda0) * kObB;
    const double P = kObB * w + kObC;
    double g = 0, k = 0;
    ObliqueFactors(phi, std::sinh(P), std::cosh(P), beta, cosUA, g, k);
    const double la = phi * kDegreesPerRadian, lo = lambda * kDegreesPerRadian;
    if (const int rc = CheckInverseResult(la, lo, g, k); rc != 1) return rc;
    convergence = g;
    scale = k;
    lat = la;
    lon = lo;
    return 1;
}

// Zones count eastward while lon counts westward, hence the subtraction: 75 gives 30 - 12 = 18,
// and -9 gives 30 + 2 = 32. A longitude on a zone edge goes to the zone west of it, so 0 gives 30,
// and 180 folds to -180 and gives 60.
int UtmZoneOfLongitude(double lon)
{
    lon = std::fmod(lon, 360.0);
    if (lon < -180) lon += 360;
    if (lon >= 180) lon -= 360;
    return 30 - static_cast<int>(std::floor(lon / 6));
}

namespace {

// West-positive degrees kept between 3 and 357: zone 18 gives 75, while zone 31 gives 357 rather
// than -3.
double UtmCentralMeridian(int zone)
{
    return zone <= 30 ? 183.0 - 6.0 * zone : 543.0 - 6.0 * zone;
}

// Readies the record and conversion of a stage. a and f count only until the record is built, and
// the cached conversion is keyed by unit code alone, so a state used with another ellipsoid or
// direction would silently keep the old values.
int PrepareUtm(UtmStageState& s, double a, double f, int units, bool forward)
{
    // built is set only after the derived constants succeed, so a failed build is tried again on
    // the next call. N0 is 0 for both hemispheres.
    if (!s.built) {
        s.record = TmConstants{};
        s.record.a = a;
        s.record.f = f;
        s.record.E0 = 500000;
        s.record.N0 = 0;
        s.record.k0 = 0.9996;
        s.record.phi0 = 0;
        const int rc = TmDerivedConstants(&s.record);
        if (rc != 1) return rc;
        s.built = true;
    }
    // The null test forces a selection on the first call. A refused unit code leaves the earlier
    // pair of units and conversion in place.
    if (units != s.units || s.conversion == nullptr) {
        LengthConversion conv = nullptr;
        const int rc = forward ? SelectUnitConversion(kUnitMetre, units, &conv)
                               : SelectUnitConversion(units, kUnitMetre, &conv);
        if (rc != 1) return rc;
        s.units = units;
        s.conversion = conv;
    }
    if (s.conversion == nullptr) return -14;
    return 1;
}

int GeographicToUtm(UtmStageState& s, double a, double f, int zone, int units, const double* lat,
                    const double* lon, double* northing, double* easting, double* convergence,
                    double* scale)
{
    if (lat == nullptr) return -4;
    if (lon == nullptr) return -6;
    if (northing == nullptr) return -7;
    if (easting == nullptr) return -9;
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    if (zone != 0 && (zone < 1 || zone > 60)) return kErrorBadUtmZone;
    int rc = CheckGeographic(*lat, *lon);
    if (rc != 1) return rc;
    rc = PrepareUtm(s, a, f, units, true);
    if (rc != 1) return rc;
    // Same folding and zone rule as UtmZoneOfLongitude; lo is needed again below.
    double lo = std::fmod(*lon, 360.0);
    if (lo < -180) lo += 360;
    if (lo >= 180) lo -= 360;
    if (zone == 0) zone = 30 - static_cast<int>(std::floor(lo / 6));
    const double cm = UtmCentralMeridian(zone);
    // Carry the longitude to the central meridian's side of the date line or
    // of Greenwich, so that the series sees the true difference from it.
    double d = std::fmod(lo - cm, 360.0);
    // For -179 in zone 1 the meridian is 177, so d goes from -356 to 4 and lo becomes 181.
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    lo = cm + d;
    // Set on every call, because the record outlives the call and the zone may change.
    s.record.lambda0 = cm / kDegreesPerRadian;
    double la = *lat;
    // Results go to locals first, so the caller's values stay untouched when the projection
    // refuses.
    double n = 0, e = 0, g = 0, k = 0;
    rc = TmForward(&s.record, la, lo, n, e, g, k);
    if (rc != 1) return rc;
    *northing = s.conversion(n);
    *easting = s.conversion(e);
    *convergence = g;
    *scale = k;
    return rc;
}

int UtmToGeographic(UtmStageState& s, double a, double f, int zone, int units, double* lat,
                    double* lon, const double* northing, const double* easting, double* convergence,
                    double* scale)
{
    if (lat == nullptr) return -3;
    if (lon == nullptr) return -5;
    if (northing == nullptr) return -8;
    if (easting == nullptr) return -10;
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    if (zone < 1 || zone > 60) return kErrorBadUtmZone;
    int rc = CheckGrid(*northing, *easting);
    if (rc != 1) return rc;
    rc = PrepareUtm(s, a, f, units, false);
    if (rc != 1) return rc;
    // Converted into copies, as TmInverse takes references and needs metres.
    double n = s.conversion(*northing);
    double e = s.conversion(*easting);
    s.record.lambda0 = UtmCentralMeridian(zone) / kDegreesPerRadian;
    double la = 0, lo = 0, g = 0, k = 0;
    rc = TmInverse(&s.record, la, lo, n, e, g, k);
    if (rc != 1) return rc;
    // Meridians run up to 357, so eastern longitudes come out above 180: 357 becomes -3.
    if (lo > 180) lo -= 360;
    *lat = la;
    *lon = lo;
    *convergence = g;
    *scale = k;
    return rc;
}

}  // namespace

int GeographicToUtm83(UtmStageState& state, int zone, int units, const double* lat,
                      const double* lon, double* northing, double* easting, double* convergence,
                      double* scale)
{
    return GeographicToUtm(state, kGrs80A, kGrs80F, zone, units, lat, lon, northing, easting,
                           convergence, scale);
}

int GeographicToUtm27(UtmStageState& state, int zone, int units, const double* lat,
                      const double* lon, double* northing, double* easting, double* convergence,
                      double* scale)
{
    return GeographicToUtm(state, kClarke1866A, kClarke1866F, zone, units, lat, lon, northing,
                           easting, convergence, scale);
}

int Utm83ToGeographic(UtmStageState& state, int zone, int units, double* lat, double* lon,
                      const double* northing, const double* easting, double* convergence,
                      double* scale)
{
    return UtmToGeographic(state, kGrs80A, kGrs80F, zone, units, lat, lon, northing, easting,
                           convergence, scale);
}

int Utm27ToGeographic(UtmStageState& state, int zone, int units, double* lat, double* lon,
                      const double* northing, const double* easting, double* convergence,
                      double* scale)
{
    return UtmToGeographic(state, kClarke1866A, kClarke1866F, zone, units, lat, lon, northing,
                           easting, convergence, scale);
}

}  // namespace coords
