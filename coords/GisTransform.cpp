#include "coords/GisTransform.h"

#include <cmath>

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
    if (std::fabs(northing) > 10002000.0 * k0 || std::fabs(easting) > 5e6)
        return refuse();

    double phi = 0, omega = 0;
    InverseSeries(easting, northing, &phi, &omega);
    const double lat = phi * (180.0 / 3.14159265358979323846);
    const double lon = omega * (180.0 / 3.14159265358979323846) + refLongitude;
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0)
        return refuse();
    latitude = lat;
    longitude = lon;
    return 0;
}
