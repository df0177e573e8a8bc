// Fuzzes the readers of the datum grid files (NADCON layout and GEOID99/03
// ".bin" headers) and the interpolation over whatever they accept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coords/DatumGrids.h"

// The same bytes go to both decoders in turn, and each interpolation runs only over a grid its
// decoder accepted, so one input may exercise both, either or neither.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    std::string problem;
    coords::NadconArea area;
    if (coords::DecodeNadconLayoutGrid(bytes, 2, &area.las, &problem)) {
        // One decoded grid fills both halves of the area, so the shifts need no second input.
        area.los = area.las;
        const coords::NadconLayoutGrid& g = area.las;
        // Fractions of the grid's extent, all inside its edges: with west 10 and east 20, 0.01
        // gives longitude 10.1.
        const double points[][2] = {{0.5, 0.5}, {0.01, 0.99}, {0.99, 0.01}, {0.999999, 0.999999}};
        for (const auto& p : points) {
            double lon = g.west + (g.east - g.west) * p[0];
            double lat = g.south + (g.north - g.south) * p[1];
            double outLon = 0, outLat = 0, dlas = 0, dlos = 0;
            coords::NadconForwardShift(&area, &lon, &lat, &outLon, &outLat, &dlas, &dlos);
            coords::NadconInverseShift(&area, &lon, &lat, &outLon, &outLat, &dlas, &dlos);
        }
    }
    coords::GeoidBinGrid bin;
    if (coords::DecodeGeoidBinGrid(bytes, &bin, &problem)) {
        // The volatile store keeps the lookups from being optimised away.
        volatile float sink = bin.Value(1, 1) + bin.Value(bin.rows, bin.columns);
        (void)sink;
    }
    return 0;
}
