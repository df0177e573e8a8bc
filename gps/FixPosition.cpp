/*
 * Turns a fix's latitude and longitude into easting and northing in the job's length unit. The
 * job's georeference is read first and decides the path: a fix too far from a UTM job's zone is
 * refused, a job without georeference is projected here through Redfearn, and the rest goes to
 * planview::LatLongToJobPosition. The height is worked out separately and shares no state with the
 * position.
 */
#include "gps/FixPosition.h"

#include <cmath>
#include <cstdio>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/Units.h"

namespace gps {

namespace {

// Whether the job says nothing of its place on the earth: no georeference,
// "Not defined", or UTM without a zone. A georeference that cannot be read
// is not taken for none: the job's own conversion refuses it.
bool WithoutGeoreference(coords::GeoidStatus status, const coords::GeoidSettings& g)
{
    if (status == coords::GeoidStatus::Missing) return true;
    if (status != coords::GeoidStatus::Ok) return false;
    return g.type == coords::kGeoidNotDefined ||
           (g.type == coords::kGeoidUtmWgs84 && (g.utmZone < 1 || g.utmZone > 60));
}

}  // namespace

FixPosition JobPositionOfFix(const planview::GeoPositionJob& job, double latitude, double longitude)
{
    FixPosition out;
    coords::GeoidSettings g;
    const coords::GeoidStatus status = coords::ReadGeoid(job.root, g);
    if (status == coords::GeoidStatus::Ok && g.type == coords::kGeoidUtmWgs84 && g.utmZone >= 1 &&
        g.utmZone <= 60) {
        const double centre = -183.0 + 6.0 * g.utmZone;
        // The remainder brings the difference into -180 to 180, so the band also holds across the
        // date line: zone 1 has its centre at -177, and longitude 179.5 differs from it by 356.5,
        // which becomes 3.5 and passes.
        const double off = std::fabs(std::remainder(longitude - centre, 360.0));
        if (off > kZoneBandDegrees) {
            char text[256];
            std::snprintf(text, sizeof text, kOutsideZone, off, g.utmZone);
            out.message = text;
            return out;
        }
    }
    if (WithoutGeoreference(status, g)) {
        Redfearn r;
        if (r.GeoToGrid(latitude, longitude, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) {
            out.message = planview::kGeoCannotConvertText;
            return out;
        }
        // The projection gives metres, which is unit 0 here as in FixHeight.
        double e = r.easting, n = r.northing;
        ConvertUnits(0, job.lengthUnit, &e);
        ConvertUnits(0, job.lengthUnit, &n);
        out.ok = true;
        out.easting = e;
        out.northing = n;
        return out;
    }
    const planview::GeoPositionResult at = planview::LatLongToJobPosition(job, latitude, longitude);
    out.ok = at.ok;
    out.easting = at.easting;
    out.northing = at.northing;
    out.message = at.message;
    return out;
}

double FixHeight(double altitudeMetres, double antennaHeightMetres, int lengthUnit)
{
    // Both parameters are copies, so converting them in place leaves the caller's values in
    // metres.
    ConvertUnits(0, lengthUnit, &altitudeMetres);
    ConvertUnits(0, lengthUnit, &antennaHeightMetres);
    return altitudeMetres - antennaHeightMetres;
}

}  // namespace gps
