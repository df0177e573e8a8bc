/*
 * Converts job grid positions to latitude and longitude and back, reading the georeference from
 * the job's storage on each call. Forward picks the conversion by georeference type. UTM and state
 * plane have a direct way back, while the two types tied to a master bench go through Invert,
 * which searches for the position whose Forward result matches. The state plane functions take
 * their zone from a program setting, so UseStateZone has to run before either of them.
 */
#include "planview/GeoPosition.h"

#include <cmath>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/PointDatabase.h"
#include "core/Units.h"
#include "platform/Settings.h"

using coords::EstablishMasterBenchReference;
using coords::FindMasterBench;
using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidMasterBenchLatLon;
using coords::kGeoidNotDefined;
using coords::kGeoidStatePlane;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using coords::LocalToLatLongThroughBench;
using coords::ReadGeoid;

namespace planview {

namespace {

constexpr double kFalseNorthing = 10000000.0;

struct Georeference {
    GeoidSettings settings;
    bool read = false;
};

// Reads into a separate variable, so a failed read leaves the type at not defined and read at
// false, whatever ReadGeoid may have put in it.
Georeference ReadGeoreference(platform::Storage* root)
{
    Georeference g;
    g.settings.type = kGeoidNotDefined;
    GeoidSettings s;
    if (ReadGeoid(root, s) == GeoidStatus::Ok) {
        g.settings = s;
        g.read = true;
    }
    return g;
}

double ToMetres(int unit, double v)
{
    ConvertUnits(unit, 0, &v);
    return v;
}
double FromMetres(int unit, double v)
{
    ConvertUnits(0, unit, &v);
    return v;
}

// The state plane conversions take their zone from the program settings:
// written only when the job's zone is not the one stored.
void UseStateZone(const std::string& zone)
{
    platform::Settings& settings = platform::CurrentSettings();
    if (settings.GetString("TrimbleGPS", "StatePlane", "") != zone)
        settings.SetString("TrimbleGPS", "StatePlane", zone);
}

bool Forward(const GeoPositionJob& job, const GeoidSettings& g, double e, double n, double& lat,
             double& lon)
{
    const int unit = job.lengthUnit;
    const double me = ToMetres(unit, e), mn = ToMetres(unit, n);
    switch (g.type) {
    case kGeoidUtmWgs84: {
        if (g.utmZone < 1 || g.utmZone > 60) return false;
        Redfearn r;
        if (r.GridToGeo(me, mn, g.utmZone, g.utmNorthern != 0) != 0) return false;
        lat = r.latitude;
        lon = r.longitude;
        return true;
    }
    case kGeoidStatePlane: {
        if (g.statePlaneZone.empty()) return false;
        UseStateZone(g.statePlaneZone);
        double h = 0;
        // Northing comes before easting in this call, and the job's unit goes with them, so the
        // raw n and e are passed instead of the metre values.
        return StatePlaneToLatLong(unit, n, e, 0.0, lat, lon, h);
    }
    case kGeoidTrimbleFl2: {
        if (!job.points) return false;
        const std::int32_t bench = FindMasterBench(*job.points);
        if (bench < 0 || g.trimbleZone < 1 || g.trimbleZone > 60) return false;
        const double be = ToMetres(unit, job.points->GetX(bench));
        const double bn = ToMetres(unit, job.points->GetY(bench));
        const bool northern = g.trimbleNorthern != 0;
        Redfearn r;
        if (r.GridToGeo(be, bn, g.trimbleZone, northern) != 0) return false;
        const double benchLat = r.latitude, benchLon = r.longitude;
        gisTransform t(benchLat, benchLon, be, bn);
        if (t.GridToGeo(be, bn, northern) != 0) return false;
        // The bench is also run through the local transform. Whatever that differs from benchLat
        // and benchLon is taken off the result below, so the bench itself comes out at its own
        // latitude and longitude.
        const double dLat = t.latitude - benchLat, dLon = t.longitude - benchLon;
        if (t.GridToGeo(me, mn, northern) != 0) return false;
        lat = t.latitude - dLat;
        lon = t.longitude - dLon;
        return true;
    }
    case kGeoidMasterBenchLatLon: {
        if (!job.points) return false;
        MasterBenchReference bench;
        if (!EstablishMasterBenchReference(bench, *job.points, unit, g.benchLatitude,
                                           g.benchLongitude))
            return false;
        return LocalToLatLongThroughBench(bench, g.benchLatitude, g.benchLongitude, g.rotation, me,
                                          mn, &lat, &lon);
    }
    default:
        return false;
    }
}

// Newton's method on the forward conversion, from the master bench.
bool Invert(const GeoPositionJob& job, const GeoidSettings& g, double lat, double lon, double& e,
            double& n)
{
    if (!job.points) return false;
    const std::int32_t bench = FindMasterBench(*job.points);
    if (bench < 0) return false;
    double x = job.points->GetX(bench), y = job.points->GetY(bench);
    const double step = 1.0;  // in job units: far above the rounding of the series
    for (int pass = 0; pass < 30; ++pass) {
        double la = 0, lo = 0, lax = 0, lox = 0, lay = 0, loy = 0;
        if (!Forward(job, g, x, y, la, lo) || !Forward(job, g, x + step, y, lax, lox) ||
            !Forward(job, g, x, y + step, lay, loy))
            return false;
        const double fa = la - lat, fo = lo - lon;
        // Slopes measured over one step: a and b are the change in latitude per unit of x and y, c
        // and d the change in longitude. They make up the matrix that is solved for the
        // correction.
        const double a = (lax - la) / step, b = (lay - la) / step;
        const double c = (lox - lo) / step, d = (loy - lo) / step;
        const double det = a * d - b * c;
        if (!std::isfinite(det) || det == 0.0) return false;
        // Solves a*dx + b*dy = fa and c*dx + d*dy = fo. With a = 0, b = 2, c = 4, d = 0, fa = 2
        // and fo = 8, det is -8, dx is -16 / -8 = 2 and dy is -8 / -8 = 1.
        const double dx = (d * fa - b * fo) / det, dy = (a * fo - c * fa) / det;
        x -= dx;
        y -= dy;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        // Both corrections must fall below a millionth of a job unit within the 30 passes. e and n
        // are written only here, so a failed search leaves them alone.
        if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) {
            e = x;
            n = y;
            return true;
        }
    }
    return false;
}

}  // namespace

bool JobPositionToLatLong(const GeoPositionJob& job, double easting, double northing,
                          double& latitude, double& longitude)
{
    const Georeference g = ReadGeoreference(job.root);
    if (!g.read) return false;
    return Forward(job, g.settings, easting, northing, latitude, longitude);
}

GeoPositionResult LatLongToJobPosition(const GeoPositionJob& job, double latitude, double longitude)
{
    GeoPositionResult out;
    // The finite test is needed on its own, because a NaN compares false with both limits and
    // would pass them.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
        std::fabs(longitude) > 180.0) {
        out.message = kGeoRangeText;
        return out;
    }
    const Georeference ref = ReadGeoreference(job.root);
    const GeoidSettings& g = ref.settings;
    const int unit = job.lengthUnit;
    switch (ref.read ? g.type : kGeoidNotDefined) {
    case kGeoidUtmWgs84: {
        if (g.utmZone < 1 || g.utmZone > 60) {
            out.message = kGeoNoUtmZoneText;
            return out;
        }
        Redfearn r;
        if (r.GeoToGrid(latitude, longitude, Redfearn::kDecimalDegrees,
                        static_cast<std::int16_t>(g.utmZone)) != 0) {
            out.message = kGeoCannotConvertText;
            return out;
        }
        // The false northing as the job's hemisphere has it (the readout
        // takes it off exactly when the job is southern).
        double north = r.northing;
        const bool south = latitude < 0;
        // Only a latitude on the other side of the equator from the job's hemisphere is adjusted.
        // In a northern job a northing of 9,999,000 from a southern latitude becomes -1,000; in a
        // southern job 1,000 from a northern latitude becomes 10,001,000. Latitude 0 counts as
        // north.
        if (g.utmNorthern != 0 && south) north -= kFalseNorthing;
        if (g.utmNorthern == 0 && !south) north += kFalseNorthing;
        out.easting = FromMetres(unit, r.easting);
        out.northing = FromMetres(unit, north);
        out.ok = true;
        return out;
    }
    case kGeoidStatePlane: {
        if (g.statePlaneZone.empty()) {
            out.message = kGeoNoStateZoneText;
            return out;
        }
        UseStateZone(g.statePlaneZone);
        double n = 0, e = 0, h = 0;
        if (!LatLongToStatePlane(unit, latitude, longitude, 0.0, n, e, h)) {
            out.message = kGeoCannotConvertText;
            return out;
        }
        // These are already in the job's unit, which was handed to the conversion, so FromMetres
        // is not applied as it is for UTM.
        out.easting = e;
        out.northing = n;
        out.ok = true;
        return out;
    }
    case kGeoidTrimbleFl2:
    case kGeoidMasterBenchLatLon: {
        // Invert would also fail without a bench, but testing here lets the message name the bench
        // as the cause.
        if (!job.points || FindMasterBench(*job.points) < 0) {
            out.message = kGeoNoBenchText;
            return out;
        }
        double e = 0, n = 0;
        if (!Invert(job, g, latitude, longitude, e, n)) {
            out.message = kGeoCannotConvertText;
            return out;
        }
        out.easting = e;
        out.northing = n;
        out.ok = true;
        return out;
    }
    default:
        out.message = kGeoNotDefinedText;
        return out;
    }
}

}  // namespace planview
