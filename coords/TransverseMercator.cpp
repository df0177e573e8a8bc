/*
 * Computes transverse Mercator conversions both ways with two separate series. RedfearnSeries
 * keeps its constants and the values of the latest latitude in member fields: SetWorkingLatitude
 * fills them and the forward and inverse series read them, so one object serves one conversion at
 * a time. The Gauss-Krueger functions keep no state and work from their arguments, but a
 * TmConstants record must pass through TmDerivedConstants before the inverse or the rectifying
 * latitude uses it. The two series count longitude differences and convergence with opposite
 * signs, so their results cannot be mixed directly.
 */
#include "coords/TransverseMercator.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;

}  // namespace

// ---- Redfearn's series ---------------------------------------------------------

RedfearnSeries::RedfearnSeries()
{
    // The order matters: b needs f, and both eccentricities need a and b. Nothing here derives
    // them again, so a later change to a or f alone would leave b, e2 and eSecond2 out of step.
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

// Must run before any series term is evaluated, since nu, rho, psi and the powers of tan are read
// from the fields. At the equator w is 1, so nu is a, rho is a(1 - e2) and psi is 1 / (1 - e2),
// about 1.00674.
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

// Length of the meridian from the equator, negative for southern latitudes. At 90 degrees the sine
// terms vanish and a * A0 * pi / 2 remains, about 10001966 m.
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

bool RedfearnSeries::ForwardSeries(double phi, double w, double* east, double* north,
                                   double* gammaOut, double* scaleOut)
{
    // Overwrites the working fields even if the results are refused further down.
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

    // Odd powers of w make easting change sign across the central meridian, while northing below
    // has even powers and is symmetric about it. The last term of each has no psi, which amounts
    // to taking psi as 1 there.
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

    // Negative east of the meridian in the northern hemisphere: 1 degree east at latitude 30 gives
    // about -0.5 degrees from the first term.
    const double gamma =
        -w * s - (w3 / 3) * s * c2 * (2 * psi2 - psi) -
        (w5 / 15) * s * c4 *
            (psi4 * (11 - 24 * t2) - psi3 * (11 - 36 * t2) + 2 * psi2 * (1 - 7 * t2) + psi * t2) -
        (w7 / 315) * s * c6 * (17 - 26 * t2 + 2 * t4);
    const double k =
        k0 * (1 + (w2 / 2) * psi * c2 +
              (w4 / 24) * c4 * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 24 * t2) - 4 * psi * t2) +
              (w6 / 720) * c6 * (61 - 148 * t2 + 16 * t4));

    // Checked before the first output is written, so the caller's variables are changed either
    // completely or not at all.
    if (!std::isfinite(E) || !std::isfinite(N) || !std::isfinite(gamma) || !std::isfinite(k))
        return false;
    *east = E;
    *north = N;
    *gammaOut = gamma;
    *scaleOut = k;
    return true;
}

void RedfearnSeries::InverseSeries(double eastOffset, double northingOffset, double* phiOut,
                                   double* omegaOut)
{
    // n is the third flattening and G the mean length of the meridian per radian. Dividing the
    // unscaled northing by G gives sigma, and the sine terms turn it into the footpoint latitude,
    // the one on the central meridian with the same northing.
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

    // From here nu, rho, psi and the tangents belong to the footpoint, not to the latitude that is
    // returned.
    SetWorkingLatitude(fp);
    const double E = eastOffset;
    // x is a ratio while E stays in metres; T carries one over metres, so each T * E * x product
    // below is in radians.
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

    // Dividing by the cosine of the footpoint latitude turns the distance from the meridian into a
    // longitude difference, so the footpoint must stay off the poles.
    const double omega =
        (1.0 / cosLat) *
        (x - (x3 / 6) * (psi + 2 * t2) +
         (x5 / 120) * (-4 * psi3 * (1 - 6 * t2) + psi2 * (9 - 68 * t2) + 72 * psi * t2 + 24 * t4) -
         (x7 / 5040) * (61 + 662 * t2 + 1320 * t4 + 720 * t6));
    *phiOut = phi;
    *omegaOut = omega;
}

bool RedfearnSeries::InverseFromGrid(double east, double north, double falseEasting, bool northern,
                                     double* latitudeDegrees, double* omegaDegrees)
{
    // The offsets are stored before the range test and remain in the fields when it fails. In the
    // south a northing of 6000000 becomes -4000000, that is 4000 km below the equator.
    easting = east - falseEasting;
    northing = northern ? north : north - 10000000.0;
    // Beyond a pole the footpoint latitude has no meaning.
    if (std::fabs(northing) > 10002000.0 * k0 || std::fabs(easting) > 5e6) return false;
    double phi = 0, omega = 0;
    InverseSeries(easting, northing, &phi, &omega);
    *latitudeDegrees = phi * kDegreesPerRadian;
    *omegaDegrees = omega * kDegreesPerRadian;
    return true;
}

// Longitude is only checked for being finite and is stored as given, without folding into a range.
bool RedfearnSeries::StoreGeographic(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0) return false;
    latitude = lat;
    longitude = lon;
    return true;
}

int RedfearnSeries::RefuseGrid()
{
    easting = northing = kNoValue;
    convergence = 0;
    pointScale = 0;
    return 1;
}

// Leaves easting, northing, convergence and pointScale as they were.
int RedfearnSeries::RefuseGeographic()
{
    latitude = longitude = kNoValue;
    return 1;
}

// ---- The Gauss-Krueger series ----------------------------------------------------

namespace coords {

int TmDerivedConstants(TmConstants* c)
{
    if (c == nullptr) return -17;
    const double f = c->f;
    // Needs a, f, k0 and phi0 filled in beforehand; only the record pointer is checked.
    c->e2 = 2 * f - f * f;
    const double n = f / (2 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    c->r = c->a * (1 - n) * (1 - n2) * (1 + 9 * n2 / 4 + 225 * n4 / 64);
    // u2 to u8 are the coefficients of sin(2 phi) to sin(8 phi). U0 to U6 regroup them as sin *
    // cos times a polynomial in cos squared, so a single sine and cosine are enough; for example
    // sin(4 phi) is sin * cos * (8 cos^2 - 4), which gives the 8 * u4 in U2 and the -4 * u4 in U0.
    const double u2 = -3 * n / 2 + 9 * n3 / 16;
    const double u4 = 15 * n2 / 16 - 15 * n4 / 32;
    const double u6 = -35 * n3 / 48;
    const double u8 = 315 * n4 / 512;
    c->U0 = 2 * (u2 - 2 * u4 + 3 * u6 - 4 * u8);
    c->U2 = 8 * (u4 - 4 * u6 + 10 * u8);
    c->U4 = 32 * (u6 - 6 * u8);
    c->U6 = 128 * u8;
    // The same regrouping for the opposite direction, from rectifying latitude to footpoint
    // latitude.
    const double v2 = 3 * n / 2 - 27 * n3 / 32;
    const double v4 = 21 * n2 / 16 - 55 * n4 / 32;
    const double v6 = 151 * n3 / 96;
    const double v8 = 1097 * n4 / 512;
    c->V0 = 2 * (v2 - 2 * v4 + 3 * v6 - 4 * v8);
    c->V2 = 8 * (v4 - 4 * v6 + 10 * v8);
    c->V4 = 32 * (v6 - 6 * v8);
    c->V6 = 128 * v8;
    if (c->phi0 > 1e-10) {
        // Reads the U coefficients, so it must follow them; S0 also needs r.
        c->omega0 = GaussKruegerRectifyingLatitude(*c, c->phi0);
        c->S0 = c->k0 * c->omega0 * c->r;
    } else {
        c->omega0 = 0;
        c->S0 = 0;
    }
    return 1;
}

// Returns 0 at the equator and, as sin * cos vanishes there, phi itself at the poles.
double GaussKruegerRectifyingLatitude(const TmConstants& c, double phi)
{
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double c2 = cp * cp;
    return phi + sp * cp * (c.U0 + c2 * (c.U2 + c2 * (c.U4 + c2 * c.U6)));
}

GaussKruegerGrid GaussKruegerForward(double a, double e2, double k0, double phi, double dLambda)
{
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double c2 = cp * cp;
    // Divides by the cosine, so phi must stay short of the poles.
    const double t = sp / cp, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double L = dLambda * cp, L2 = L * L;

    const double R = k0 * a / std::sqrt(1 - e2 * sp * sp);
    const double eta2 = e2 * c2 / (1 - e2);
    const double eta4 = eta2 * eta2;

    GaussKruegerGrid g;
    const double A2 = R * t / 2;
    const double A4 = (5 - t2 + eta2 * (9 + 4 * eta2)) / 12;
    const double A6 = (61 - 58 * t2 + t4 + eta2 * (270 - 330 * t2)) / 360;
    // Only the rise above the meridian arc at this latitude, 0 on the central meridian; the caller
    // has to add the arc itself.
    g.northing = A2 * L2 * (1 + L2 * (A4 + A6 * L2));

    // The minus sign turns the west-positive longitude difference into an easting that grows
    // eastwards.
    const double A1 = -R;
    const double A3 = (1 - t2 + eta2) / 6;
    const double A5 = (5 - 18 * t2 + t4 + eta2 * (14 - 58 * t2)) / 120;
    const double A7 = (61 - 479 * t2 + 179 * t4 - t6) / 5040;
    g.easting = A1 * L * (1 + L2 * (A3 + L2 * (A5 + A7 * L2)));

    // With dLambda positive west, convergence comes out positive east of the meridian in the
    // north, the reverse of the sign in ForwardSeries.
    const double C1 = -t;
    const double C3 = (1 + 3 * eta2 + 2 * eta4) / 3;
    const double C5 = (2 - t2) / 15;
    g.convergence = C1 * L * (1 + L2 * (C3 + C5 * L2));

    const double F2 = (1 + eta2) / 2;
    const double F4 = (5 - 4 * t2 + eta2 * (9 - 24 * t2)) / 12;
    g.scale = k0 * (1 + F2 * L2 * (1 + F4 * L2));
    return g;
}

GaussKruegerGeographic GaussKruegerInverse(const TmConstants& c, double northing, double easting)
{
    // Removing N0 and adding S0 makes the northing count from the equator. A northing equal to N0
    // gives S0 / (k0 * r), which is omega0 again.
    const double omega = (northing - c.N0 + c.S0) / (c.k0 * c.r);
    const double co = std::cos(omega), so = std::sin(omega), co2 = co * co;
    const double phif = omega + so * co * (c.V0 + co2 * (c.V2 + co2 * (c.V4 + co2 * c.V6)));
    const double sf = std::sin(phif), cf = std::cos(phif);
    const double Rf = c.k0 * c.a / std::sqrt(1 - c.e2 * sf * sf);
    // On the central meridian Q is 0, so the latitude is phif, the longitude lambda0, the
    // convergence 0 and the scale k0.
    const double Q = (easting - c.E0) / Rf, Q2 = Q * Q;
    const double tf = std::tan(phif), tf2 = tf * tf, tf4 = tf2 * tf2, tf6 = tf4 * tf2;
    const double eta2 = c.e2 * cf * cf / (1 - c.e2);
    const double eta4 = eta2 * eta2;

    GaussKruegerGeographic g;
    const double B2 = -tf * (1 + eta2) / 2;
    const double B4 = -(5 + 3 * tf2 + eta2 * (1 - 9 * tf2) - 4 * eta4) / 12;
    const double B6 = (61 + 90 * tf2 + 45 * tf4 + eta2 * (46 - 252 * tf2 - 90 * tf4)) / 360;
    g.phi = phif + B2 * Q2 * (1 + Q2 * (B4 + B6 * Q2));

    const double B3 = -(1 + 2 * tf2 + eta2) / 6;
    const double B5 = (5 + 28 * tf2 + 24 * tf4 + eta2 * (6 + 8 * tf2)) / 120;
    const double B7 = -(61 + 662 * tf2 + 1320 * tf4 + 720 * tf6) / 5040;
    const double L = Q * (1 + Q2 * (B3 + Q2 * (B5 + B7 * Q2)));
    // Longitude counts positive west, so a point east of the meridian gets a smaller value than
    // lambda0.
    g.lambda = c.lambda0 - L / cf;

    const double D1 = tf;
    const double D3 = -(1 + tf2 - eta2 - 2 * eta4) / 3;
    const double D5 = (2 + 5 * tf2 + 3 * tf4) / 15;
    g.convergence = D1 * Q * (1 + Q2 * (D3 + D5 * Q2));

    const double G2 = (1 + eta2) / 2;
    const double G4 = (1 + 5 * eta2) / 12;
    g.scale = c.k0 * (1 + G2 * Q2 * (1 + G4 * Q2));
    return g;
}

}  // namespace coords
