// Projection layer of the datum module: transverse Mercator and Lambert
// conformal conic as used by the 1983 state plane zones, the oblique Mercator
// of Alaska zone 5001, and the UTM stages on GRS80 and Clarke 1866.
//
// Latitudes and longitudes are decimal degrees, latitude positive north and
// longitude positive WEST. Northings and eastings are metres unless a unit
// code says otherwise. Convergence is in degrees, the scale factor a ratio.
// Every routine answers 1 or a negative code of the module's error table
// (DatumErrorText in coords/Datum.h).
#pragma once

#include <cmath>

#include "coords/TransverseMercator.h"

namespace coords {

// Codes of input no projection can take.
inline constexpr int kErrorBadLatitude = -220;   // beyond +-90 degrees, or not finite
inline constexpr int kErrorBadLongitude = -221;  // not finite
inline constexpr int kErrorBadUtmZone = -222;    // outside 1 to 60
inline constexpr int kErrorBadGridValue = -223;  // a northing or easting not finite
// 1 when the geographic position can be projected, else its code.
inline int CheckGeographic(double lat, double lon)
{
    if (!std::isfinite(lat) || std::fabs(lat) > 90) return kErrorBadLatitude;
    if (!std::isfinite(lon)) return kErrorBadLongitude;
    return 1;
}
// 1 when the grid position is finite, else kErrorBadGridValue.
inline int CheckGrid(double northing, double easting)
{
    return std::isfinite(northing) && std::isfinite(easting) ? 1 : kErrorBadGridValue;
}
// The geographic result of an inverse projection: a grid position far
// outside the projection's reach gives no latitude or longitude.
inline int CheckInverseResult(double lat, double lon, double convergence, double scale)
{
    if (CheckGeographic(lat, lon) != 1 || !std::isfinite(convergence) || !std::isfinite(scale))
        return kErrorBadGridValue;
    return 1;
}

// Unit codes: 1 US survey foot, 2 international foot, 3 metre.
inline constexpr int kUnitUsFoot = 1;
inline constexpr int kUnitFoot = 2;
inline constexpr int kUnitMetre = 3;

// Degrees in a radian, as the module uses it everywhere.
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// The two ellipsoids of the module.
inline constexpr double kGrs80A = 6378137.0;
inline constexpr double kGrs80F = 0.0033528106811836675;
inline constexpr double kClarke1866A = 6378206.4;
inline constexpr double kClarke1866F = 0.0033900753040885176;

using LengthConversion = double (*)(double);

// Lambert conformal conic record with two standard parallels.
struct LambertConstants {
    double a = 0;
    double f = 0;
    double e = 0;
    double E0 = 0;
    double Nb = 0;
    double phi_s = 0;    // radians
    double phi_n = 0;    // radians
    double phi_b = 0;    // radians
    double lambda0 = 0;  // radians, positive west
    double n = 0;
    double Rb = 0;
    double K = 0;
};

// The record of one 1983 state plane zone: only the part of the zone's own
// projection holds the zone's values.
struct StatePlane83Constants {
    TmConstants tm;
    LambertConstants lambert;
};

// A zone projection routine: record, latitude, longitude, northing, easting,
// convergence, scale factor. Forward routines read latitude and longitude,
// inverse routines read northing and easting.
using ProjectionRoutine = int (*)(const StatePlane83Constants*, double&, double&, double&, double&,
                                  double&, double&);

// The transverse Mercator face of the Gauss-Krueger series
// (coords/TransverseMercator.h, where TmConstants and TmDerivedConstants live).
int TmForward(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale);
int TmInverse(const TmConstants* c, double& lat, double& lon, double& northing, double& easting,
              double& convergence, double& scale);
// The same on the transverse Mercator part of a zone record.
int TmForward(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
              double& easting, double& convergence, double& scale);
int TmInverse(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
              double& easting, double& convergence, double& scale);

// Fills n, K and Rb of a Lambert record from its parallels and ellipsoid.
void LambertDerivedConstants(LambertConstants& c);
int LambertForward(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
                   double& easting, double& convergence, double& scale);
int LambertInverse(const StatePlane83Constants* c, double& lat, double& lon, double& northing,
                   double& easting, double& convergence, double& scale);
// The same without the scale (left as it is), for callers that want the
// position alone; it answers as LambertInverse does.
int LambertInversePosition(const StatePlane83Constants* c, double& lat, double& lon,
                           double& northing, double& easting, double& convergence, double& scale);

// The Lambert inverse of one grid position in metres on a Lambert record,
// the body of both routines above, here so that a caller converting point by
// point can have it without a call through the zone's routine. Latitude,
// longitude (west positive) and convergence are written only when the answer
// is 1. Without `withScale` the scale is not worked out and `scale` is left
// as it is; what the routine answers stays the same, since the scale is
// finite wherever the position and the convergence are: a radius large
// enough to overflow it, or a point at the cone's apex, drives the iteration
// to a latitude that is no number first, and the cosine of a latitude within
// 90 degrees is never 0.
template <bool withScale>
inline int LambertInverseAt(const LambertConstants& c, double northing, double easting, double& lat,
                            double& lon, double& convergence, double& scale)
{
    if (const int rc = CheckGrid(northing, easting); rc != 1) return rc;
    const double Rp = c.Rb - northing + c.Nb;
    const double Ep = easting - c.E0;
    const double gamma = std::atan(Ep / Rp);
    const double lambda = c.lambda0 - gamma / c.n;
    const double R = std::sqrt(Rp * Rp + Ep * Ep);
    const double Q = std::log(c.K / R) / c.n;
    const double e = c.e, e2 = e * e;
    const double e2Q = std::exp(2 * Q);
    double x = (e2Q - 1) / (e2Q + 1);
    for (int i = 0; i < 3; ++i) {
        const double f1 =
            (std::log((1 + x) / (1 - x)) - e * std::log((1 + e * x) / (1 - e * x))) / 2 - Q;
        const double f2 = 1 / (1 - x * x) - e2 / (1 - e2 * x * x);
        x = x - f1 / f2;
    }
    const double phi = std::asin(x);
    const double la = phi * kDegreesPerRadian, lo = lambda * kDegreesPerRadian;
    const double g = gamma * kDegreesPerRadian;
    if constexpr (withScale) {
        const double k = std::sqrt(1 - e2 * x * x) * R * c.n / (c.a * std::cos(phi));
        if (const int rc = CheckInverseResult(la, lo, g, k); rc != 1) return rc;
        scale = k;
    } else {
        if (const int rc = CheckInverseResult(la, lo, g, 1); rc != 1) return rc;
    }
    lat = la;
    lon = lo;
    convergence = g;
    return 1;
}

// Alaska zone 5001; the constants are built in, the record must be present.
int StatePlane83ObliqueForward(const StatePlane83Constants* c, double& lat, double& lon,
                               double& northing, double& easting, double& convergence,
                               double& scale);
int StatePlane83ObliqueInverse(const StatePlane83Constants* c, double& lat, double& lon,
                               double& northing, double& easting, double& convergence,
                               double& scale);

// What one UTM stage remembers between calls: its record (built on the first
// call), and the unit code and conversion of its last call.
struct UtmStageState {
    TmConstants record;
    bool built = false;
    int units = 0;
    LengthConversion conversion = nullptr;
};

// UTM output stages; zone 0 means the zone that holds the longitude, any
// other zone must be 1 to 60. The northing and easting are written in `units`.
int GeographicToUtm83(UtmStageState& state, int zone, int units, const double* lat,
                      const double* lon, double* northing, double* easting, double* convergence,
                      double* scale);
int GeographicToUtm27(UtmStageState& state, int zone, int units, const double* lat,
                      const double* lon, double* northing, double* easting, double* convergence,
                      double* scale);
// UTM input stages; the zone must be given (1 to 60), northing and easting are in
// `units` and are left as they are.
int Utm83ToGeographic(UtmStageState& state, int zone, int units, double* lat, double* lon,
                      const double* northing, const double* easting, double* convergence,
                      double* scale);
int Utm27ToGeographic(UtmStageState& state, int zone, int units, double* lat, double* lon,
                      const double* northing, const double* easting, double* convergence,
                      double* scale);

// The UTM zone that holds a west-positive longitude.
int UtmZoneOfLongitude(double lon);

}  // namespace coords
