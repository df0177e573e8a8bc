// 1,000,000 state plane to latitude/longitude conversions (zone 3301, North
// Dakota North, metres) at three levels: the zone's projection stage, the
// conversion context's whole pipeline, and the StatePlaneToLatLong service.
#include <benchmark/benchmark.h>

#include <vector>

#include "coords/Datum.h"
#include "coords/StatePlane.h"
#include "coords/StatePlane83.h"
#include "platform/Settings.h"

namespace {

constexpr int kPoints = 1000000;

struct Grid {
    std::vector<double> northing, easting;
    Grid()
    {
        northing.reserve(kPoints);
        easting.reserve(kPoints);
        for (int i = 0; i < 1000; ++i)
            for (int j = 0; j < 1000; ++j) {
                northing.push_back(20000 + 160.0 * i);
                easting.push_back(400000 + 400.0 * j);
            }
    }
};

const Grid& Points()
{
    static const Grid grid;
    return grid;
}

void BM_Stage(benchmark::State& state)
{
    const Grid& g = Points();
    coords::StatePlane83StageState stage;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            double lat = 0, lon = 0, c = 0, k = 0;
            coords::StatePlane83ToGeographic(stage, 3301, coords::kUnitMetre, &lat, &lon,
                                             &g.northing[i], &g.easting[i], &c, &k);
            sum += lat + lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Stage)->Unit(benchmark::kMillisecond);

void BM_Context(benchmark::State& state)
{
    const Grid& g = Points();
    coords::CDatumContext c;
    c.DatumSetInSystem(coords::kSystemStatePlane);
    c.DatumSetInDatum(1983);
    c.DatumSetInZone(3301);
    c.DatumInitialise();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            c.DatumSetInX(g.easting[i]);
            c.DatumSetInY(g.northing[i]);
            c.DatumSetInZ(0);
            c.DatumConvert();
            sum += c.DatumGetOutX() + c.DatumGetOutY();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Context)->Unit(benchmark::kMillisecond);

void BM_Service(benchmark::State& state)
{
    const Grid& g = Points();
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "3301  North Dakota, North");
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            double lat = 0, lon = 0, h = 0;
            StatePlaneToLatLong(0, g.northing[i], g.easting[i], 0, lat, lon, h);
            sum += lat + lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Service)->Unit(benchmark::kMillisecond);

}  // namespace
