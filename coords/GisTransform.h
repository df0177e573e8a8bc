// Grid to latitude and longitude on a transverse Mercator (WGS84, scale
// 0.9996) whose central meridian is a reference longitude and whose false
// easting is a reference easting, both given by the caller. The master-bench
// conversions treat a local grid as such a projection centred on the bench.
// The reference-meridian face of Redfearn's series (coords/TransverseMercator.h).
#pragma once

#include "coords/Redfearn.h"

class gisTransform : public RedfearnSeries {
public:
    gisTransform(double refLatitude, double refLongitude, double refEasting, double refNorthing);
    ~gisTransform() override;

    // Grid to latitude and longitude (decimal degrees): the easting is
    // measured from refEasting, the northing from the equator (10000000
    // removed unless northern). Returns 0, or 1 for an input that is not a
    // finite number (results then 1e15).
    int GridToGeo(double easting, double northing, bool northern);

    double refLatitude = 0;   // stored, not used by the conversion
    double refLongitude = 0;  // the central meridian, decimal degrees
    double refEasting = 0;    // the false easting, metres
    double refNorthing = 0;   // stored, not used by the conversion
};
