// The master bench of a job (its first live point coded "mb") and the
// conversions of single points between the job's local grid and UTM through
// it. Around the bench the local grid is taken as a transverse Mercator whose
// central meridian passes through the bench, with scale 0.9996 and no
// rotation; the bench has the same coordinates in both systems.
#pragma once

#include <cstdint>

class CPointDatabase;

// The bench as the latitude/longitude conversions of a "Lat Lon of Master
// Bench" job need it. Each job (document) keeps its own; it is established on
// first use and reset when the job's points may have changed.
struct MasterBenchReference {
    static constexpr double kNotEstablished = 1e15;

    double localEasting = kNotEstablished;  // metres, in the job's local grid
    double localNorthing = 0;
    double localHeight = 0;
    double gridEasting = 0;   // Redfearn easting of the bench's latitude and longitude
    double gridNorthing = 0;  // (own zone), metres

    bool IsEstablished() const;
    void Reset() { *this = MasterBenchReference(); }
};

namespace coords {

// Record index of the first point whose code, lower-cased, is "mb"; -1 when
// there is none. Deleted points are passed over unless includeDeleted.
std::int32_t FindMasterBench(const CPointDatabase& points, bool includeDeleted = false);

// Establishes `bench` from the job's master bench (converted from the job's
// length unit to metres) and the bench's latitude and longitude from the
// georeference. False, `bench` unchanged, without a bench point or when the
// latitude and longitude cannot be converted.
bool EstablishMasterBenchReference(MasterBenchReference& bench, const CPointDatabase& points,
                                   int lengthUnit, double benchLatitude, double benchLongitude);

}  // namespace coords

// One point from the local grid to UTM in `zone` (LocalToUtmPoint) or back
// (UtmToLocalPoint). Bench and point are in the job's length unit; the
// arithmetic is in metres. Heights are not touched. False, with x and y
// unchanged, when the zone is not 1..60 or a position cannot be converted.
bool LocalToUtmPoint(int units, bool northern, int zone, double benchEasting, double benchNorthing,
                     double* x, double* y);
bool UtmToLocalPoint(int units, bool northern, int zone, double benchEasting, double benchNorthing,
                     double* x, double* y);
