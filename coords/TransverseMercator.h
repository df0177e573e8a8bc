// The transverse Mercator series behind the coordinate classes, in one place.
//
// Two series live here. They are different formulas, not two writings of one,
// and give results that differ by fractions of a millimetre far from the
// central meridian, so each keeps its own faces:
//
// - Redfearn's series in psi = nu / rho (RedfearnSeries): forward to the
//   eighth power of the longitude difference with the meridian distance in
//   powers of e2, inverse through the footpoint latitude in the third
//   flattening. Its faces are Redfearn (the 6-degree UTM zones on WGS84,
//   coords/Redfearn.h) and gisTransform (a grid about a reference meridian,
//   coords/GisTransform.h).
// - The Gauss-Krueger series in tan(phi) and eta2 of the 1983 state plane
//   formulas (GaussKruegerForward, GaussKruegerInverse), which stops at the
//   first power of eta2 in its fifth- and sixth-order terms. Its faces are
//   TmForward and TmInverse (coords/Projections.h: the 1983 state plane
//   transverse Mercator zones and the UTM stages on GRS80 and Clarke 1866)
//   and utm (coords/Utm.h), which keeps its own meridian arc: the same series
//   in the third flattening stopped one term earlier, in multiple angles.
//
// The 1927 state plane table formulas (coords/StatePlane27.h) work in seconds
// of arc with the tables' own rounded constants and are not a form of either.
#pragma once

// ---- Redfearn's series ---------------------------------------------------------

// The WGS84 constants, working fields and series shared by Redfearn and
// gisTransform. The working fields hold the values of the last conversion's
// latitude (forward) or footpoint latitude (inverse).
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

    // The forward series at latitude phi and longitude difference omega
    // (radians, east positive) from the central meridian: easting and
    // northing in metres without false origins (k0 applied), convergence in
    // radians and point scale. Sets the working fields and meridianDistance.
    // False when a result is not a finite number.
    bool ForwardSeries(double phi, double omega, double* east, double* north, double* gamma,
                       double* scale);

    // Latitude and longitude difference (radians) of a point eastOffset
    // metres from the central meridian and northingOffset metres from the
    // equator (no false origins), through the footpoint latitude.
    void InverseSeries(double eastOffset, double northingOffset, double* phi, double* omega);

    // The inverse of a finite grid position whose easting counts from
    // falseEasting and whose northing, south of the equator, from 10000000:
    // sets easting and northing to the offsets and gives the latitude
    // (degrees) and the longitude difference from the central meridian
    // (degrees). False when the position lies beyond a pole or too far from
    // the meridian for the series.
    bool InverseFromGrid(double east, double north, double falseEasting, bool northern,
                         double* latitudeDegrees, double* omegaDegrees);

    // Stores an inverse's latitude and longitude (degrees); false, storing
    // nothing, when either is not finite or the latitude lies beyond a pole.
    bool StoreGeographic(double lat, double lon);

    // Refusals: the results become the no-value and the call answers 1.
    int RefuseGrid();        // easting, northing; convergence and scale 0
    int RefuseGeographic();  // latitude, longitude
};

namespace coords {

// ---- The Gauss-Krueger series ----------------------------------------------------

// Transverse Mercator record. a, f, E0, N0, phi0, k0 and lambda0 are the
// defining values; the rest is filled by TmDerivedConstants.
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

// Completes a record whose defining values are set; -17 without a record.
int TmDerivedConstants(TmConstants* c);

// The rectifying latitude (radians) of a latitude phi (radians) from the
// record's U coefficients; times k0 r it is the meridian arc on the grid.
double GaussKruegerRectifyingLatitude(const TmConstants& c, double phi);

// One point of the forward series. northing counts from the meridian arc of
// the point's latitude, easting from the central meridian; both in metres
// with k0 applied. convergence in radians, scale a ratio.
struct GaussKruegerGrid {
    double northing = 0;
    double easting = 0;
    double convergence = 0;
    double scale = 0;
};

// The forward series on an ellipsoid of semi-major axis a and eccentricity
// squared e2 with central scale k0, at latitude phi and longitude difference
// dLambda from the central meridian (radians, WEST positive, already brought
// to the meridian's side of the date line).
GaussKruegerGrid GaussKruegerForward(double a, double e2, double k0, double phi, double dLambda);

// One point of the inverse series, in radians: latitude, longitude (west
// positive) and convergence; and the point scale.
struct GaussKruegerGeographic {
    double phi = 0;
    double lambda = 0;
    double convergence = 0;
    double scale = 0;
};

// The inverse series of a grid position (metres, with the record's false
// origins) on a completed record.
GaussKruegerGeographic GaussKruegerInverse(const TmConstants& c, double northing, double easting);

}  // namespace coords
