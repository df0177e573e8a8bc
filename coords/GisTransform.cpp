/*
 * Converts a grid position by running the inherited inverse series from the reference easting and
 * adding the reference longitude to the angle it yields; a failure at any step returns through
 * RefuseGeographic.
 */
#include "coords/GisTransform.h"

#include <cmath>

gisTransform::gisTransform(double refLat, double refLon, double refE, double refN)
    : refLatitude(refLat), refLongitude(refLon), refEasting(refE), refNorthing(refN)
{
}

gisTransform::~gisTransform() = default;

int gisTransform::GridToGeo(double east, double north, bool northern)
{
    // The references are public and may change after construction, so they are tested at each
    // call.
    if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(refEasting) ||
        !std::isfinite(refLongitude))
        return RefuseGeographic();
    double lat = 0, omega = 0;
    if (!InverseFromGrid(east, north, refEasting, northern, &lat, &omega))
        return RefuseGeographic();
    if (!StoreGeographic(lat, omega + refLongitude)) return RefuseGeographic();
    return 0;
}
