#include "gps/FixPosition.h"

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/Units.h"

namespace gps {

namespace {

// Whether the job says nothing of its place on the earth: no georeference,
// "Not defined", or UTM without a zone. A georeference that cannot be read
// is not taken for none: the job's own conversion refuses it.
bool WithoutGeoreference(platform::Storage* root)
{
    coords::GeoidSettings g;
    const coords::GeoidStatus status = coords::ReadGeoid(root, g);
    if (status == coords::GeoidStatus::Missing) return true;
    if (status != coords::GeoidStatus::Ok) return false;
    return g.type == coords::kGeoidNotDefined ||
           (g.type == coords::kGeoidUtmWgs84 && (g.utmZone < 1 || g.utmZone > 60));
}

}  // namespace

FixPosition JobPositionOfFix(const planview::GeoPositionJob& job, double latitude, double longitude)
{
    FixPosition out;
    if (WithoutGeoreference(job.root)) {
        Redfearn r;
        if (r.GeoToGrid(latitude, longitude, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) {
            out.message = planview::kGeoCannotConvertText;
            return out;
        }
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
    ConvertUnits(0, lengthUnit, &altitudeMetres);
    ConvertUnits(0, lengthUnit, &antennaHeightMetres);
    return altitudeMetres - antennaHeightMetres;
}

}  // namespace gps
