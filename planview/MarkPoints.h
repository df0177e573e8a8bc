// Points the designer adds on the plan without having measured them: a
// design-height constraint on a point or at a position, bench marks and the
// pivot centre.
#pragma once

#include <cstdint>
#include <string>

class CBrantlowDoc;

namespace planview {

// Where a mark's position comes from.
enum class MarkSource : int { ExistingPoint = 0, Coordinates = 1, LatLong = 2 };

struct PointConstraint {
    MarkSource source = MarkSource::ExistingPoint;
    std::int32_t number = 0;
    double easting = 0.0, northing = 0.0;
    double designHeight = 0.0;
};

// Fixes the design height: the existing point takes flag bit 1, the design
// height and its "fixed dht" value; at coordinates a new point (layer "BM",
// code "CP", description "Constrained Point", no height) is added with the
// first free number. The number of the constrained point; -1 when the
// existing point is not found (nothing changes).
std::int32_t ApplyPointConstraint(CBrantlowDoc& doc, const PointConstraint& constraint);

struct MarkRequest {
    bool pivot = false;
    int kind = 1;  // 0 master bench, 1 bench mark (not read for the pivot)
    MarkSource source = MarkSource::ExistingPoint;
    std::int32_t number = 0;
    double easting = 0.0, northing = 0.0, height = 0.0;
    // Decimal degrees, east and north positive (the latitude-longitude source).
    double latitude = 0.0, longitude = 0.0;
};

// A bench mark (code "MB" for the master bench, else "BM"; new points on
// layer "BM") or the pivot centre ("PIVOT" on layer "PIVOT"): an existing
// point takes the code, coordinates make a new point with the first free
// number, and a latitude and longitude make one at the position the job's
// georeference gives them. The point's number; -1 when nothing was marked,
// with the reason in `why` when the position could not be converted (empty
// when the existing point was not found).
std::int32_t ApplyMark(CBrantlowDoc& doc, const MarkRequest& request, std::string* why = nullptr);

}  // namespace planview
