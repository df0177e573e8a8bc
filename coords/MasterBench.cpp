/*
 * Finds a job's master bench and converts single points between the local grid and UTM through it.
 * Lengths are brought to metres on entry and back to the job's unit on return, because the
 * projection classes work in metres. Both point conversions go through latitude and longitude and
 * store their results only after the last projection has succeeded, so a refused point keeps its
 * coordinates.
 */
#include "coords/MasterBench.h"

#include <cmath>
#include <string>

#include "coords/GisTransform.h"
#include "coords/Redfearn.h"
#include "core/PointDatabase.h"
#include "core/Units.h"

using core::kUnitMetres;

namespace {

// Takes a copy so it can lower-case A to Z in place. "MB" and "Mb" match, while "mb1" or a code
// with a blank does not.
bool IsBenchCode(std::string code)
{
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return code == "mb";
}

double ToMetres(int units, double v)
{
    ConvertLength(units, kUnitMetres, &v);
    return v;
}

double FromMetres(int units, double v)
{
    ConvertLength(kUnitMetres, units, &v);
    return v;
}

}  // namespace

// Only the easting is tested: its initial 1e15 fails the limit, so a fresh or reset reference
// counts as not established.
bool MasterBenchReference::IsEstablished() const
{
    return std::isfinite(localEasting) && std::fabs(localEasting) < 1e10;
}

namespace coords {

std::int32_t FindMasterBench(const CPointDatabase& points, bool includeDeleted)
{
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // A negative point number marks a deleted record.
        if (!includeDeleted && points.GetPointNumber(i) < 0) continue;
        if (IsBenchCode(points.GetCode(i))) return i;
    }
    return -1;
}

bool EstablishMasterBenchReference(MasterBenchReference& bench, const CPointDatabase& points,
                                   int lengthUnit, double benchLatitude, double benchLongitude)
{
    const std::int32_t i = FindMasterBench(points);
    if (i < 0) return false;
    Redfearn r;
    if (r.GeoToGrid(benchLatitude, benchLongitude, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) !=
        0)
        return false;
    // Filled as a local copy and handed over at the end, so a bench whose easting fails
    // IsEstablished leaves the caller's reference unchanged.
    MasterBenchReference b;
    b.localEasting = ToMetres(lengthUnit, points.GetX(i));
    b.localNorthing = ToMetres(lengthUnit, points.GetY(i));
    b.localHeight = ToMetres(lengthUnit, points.GetHeight(i));
    b.gridEasting = r.easting;
    b.gridNorthing = r.northing;
    if (!b.IsEstablished()) return false;
    bench = b;
    return true;
}

}  // namespace coords

bool LocalToUtmPoint(int units, bool northern, int zone, double benchEasting, double benchNorthing,
                     double* x, double* y)
{
    if (!x || !y || zone < 1 || zone > 60) return false;
    const double bx = ToMetres(units, benchEasting);
    const double by = ToMetres(units, benchNorthing);
    const double px = ToMetres(units, *x);
    const double py = ToMetres(units, *y);

    Redfearn bench;
    if (bench.GridToGeo(bx, by, zone, northern) != 0) return false;
    gisTransform g(bench.latitude, bench.longitude, bx, by);
    if (g.GridToGeo(bx, by, northern) != 0) return false;
    // The latitude error of gisTransform at the bench itself, taken off the point's latitude below
    // so that the bench maps onto itself. If the bench at 45.0000 comes back as 45.0001, a point
    // at 45.0101 becomes 45.0100. It must be saved here because the next GridToGeo call overwrites
    // g.latitude.
    const double dLat = g.latitude - bench.latitude;
    if (g.GridToGeo(px, py, northern) != 0) return false;
    Redfearn out;
    if (out.GeoToGrid(g.latitude - dLat, g.longitude, Redfearn::kDecimalDegrees,
                      static_cast<std::int16_t>(zone)) != 0)
        return false;
    *x = FromMetres(units, out.easting);
    *y = FromMetres(units, out.northing);
    return true;
}

bool UtmToLocalPoint(int units, bool northern, int zone, double benchEasting, double benchNorthing,
                     double* x, double* y)
{
    if (!x || !y || zone < 1 || zone > 60) return false;
    const double bx = ToMetres(units, benchEasting);
    const double by = ToMetres(units, benchNorthing);
    const double px = ToMetres(units, *x);
    const double py = ToMetres(units, *y);

    // The point's offset from the bench in latitude and longitude is moved to the central meridian
    // (easting 500000) at the bench's northing, where grid north is true north. Projecting it
    // there and shifting the easting back gives the local position. For the bench itself, at
    // easting 600000, the offset is 0, the projection gives 500000, and 500000 - 500000 + 600000
    // returns 600000.
    Redfearn bench, centre, point;
    if (bench.GridToGeo(bx, by, zone, northern) != 0 ||
        centre.GridToGeo(500000.0, by, zone, northern) != 0 ||
        point.GridToGeo(px, py, zone, northern) != 0)
        return false;
    Redfearn out;
    if (out.GeoToGrid(point.latitude - bench.latitude + centre.latitude,
                      point.longitude - bench.longitude + centre.longitude,
                      Redfearn::kDecimalDegrees, static_cast<std::int16_t>(zone)) != 0)
        return false;
    *x = FromMetres(units, out.easting - 500000.0 + bx);
    *y = FromMetres(units, out.northing);
    return true;
}
