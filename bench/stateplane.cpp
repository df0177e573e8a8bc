// 1,000,000 state plane to latitude/longitude conversions (zone 3301, North
// Dakota North, metres) at three levels: the zone's projection stage, the
// conversion context's whole pipeline, and the StatePlaneToLatLong service.
// The points are a surveyed field in passes placed in the zone. Where PROJ is
// at hand, the service runs beside proj_trans_generic over the same points
// (EPSG:32120 to EPSG:4269, one transformation object made before timing),
// in alternating repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef BRANTLOW_BENCH_PROJ
#include <proj.h>
#endif

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "coords/Datum.h"
#include "coords/StatePlane.h"
#include "coords/StatePlane83.h"
#include "platform/Settings.h"

namespace {

constexpr int kPoints = 1000000;

struct Field {
    std::vector<double> northing, easting;
    Field()
    {
        northing.reserve(kPoints);
        easting.reserve(kPoints);
        benchsupport::MakeSurvey(kPoints, 5, [&](int, double x, double y) {
            easting.push_back(560000 + x);
            northing.push_back(90000 + y);
        });
    }
};

const Field& Points()
{
    static const Field field;
    return field;
}

void BM_Stage(benchmark::State& state)
{
    const Field& g = Points();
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
    const Field& g = Points();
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

// Every point through the service, as the exports call it.
bool ServiceConversions(std::vector<double>& lat, std::vector<double>& lon)
{
    const Field& g = Points();
    for (int i = 0; i < kPoints; ++i) {
        double h = 0;
        if (!StatePlaneToLatLong(0, g.northing[i], g.easting[i], 0, lat[i], lon[i], h))
            return false;
    }
    return true;
}

// FNV-1a over the bits of every latitude and longitude: a faster service
// must hand back the same answers to the last bit.
std::uint64_t AnswersHash(const std::vector<double>& lat, const std::vector<double>& lon)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < lat.size(); ++i)
        for (double v : {lat[i], lon[i]}) {
            unsigned char bytes[sizeof v];
            std::memcpy(bytes, &v, sizeof v);
            for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
        }
    return hash;
}

void BM_Service(benchmark::State& state)
{
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "3301  North Dakota, North");
    std::vector<double> lat(kPoints), lon(kPoints);
    bool ok = true;
    for (auto _ : state) {
        ok = ServiceConversions(lat, lon) && ok;
        benchmark::DoNotOptimize(lat.data());
    }
    if (!ok) state.SkipWithError("a conversion failed");
    state.SetItemsProcessed(state.iterations() * kPoints);
    // The hash's first 48 bits, which a counter holds exactly; the whole on
    // stderr (stdout carries the benchmark's JSON for the speed table).
    const std::uint64_t hash = AnswersHash(lat, lon);
    state.counters["answers_hash48"] = static_cast<double>(hash >> 16);
    std::fprintf(stderr, "state plane to lat/long, %d points: answers hash %016" PRIx64 "\n",
                 kPoints, hash);
}
BENCHMARK(BM_Service)->Unit(benchmark::kMillisecond);

#ifdef BRANTLOW_BENCH_PROJ
// The service beside PROJ on the same points; "max_difference_deg" is the
// largest difference between the two answers.
void BM_ServiceVsProj(benchmark::State& state)
{
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "3301  North Dakota, North");
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:32120", "EPSG:4269", nullptr);
    PJ* transform = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
    if (!transform) {
        state.SkipWithError("PROJ has no transformation for EPSG:32120");
        return;
    }
    const Field& g = Points();
    std::vector<double> lat(kPoints), lon(kPoints), px(kPoints), py(kPoints);
    for (auto _ : state) {
        const bool ok = benchsupport::Alternate(
            state, 5, [&] { return ServiceConversions(lat, lon); },
            [&] {
                std::copy(g.easting.begin(), g.easting.end(), px.begin());
                std::copy(g.northing.begin(), g.northing.end(), py.begin());
                return proj_trans_generic(transform, PJ_FWD, px.data(), sizeof(double), kPoints,
                                          py.data(), sizeof(double), kPoints, nullptr, 0, 0,
                                          nullptr, 0, 0) == static_cast<size_t>(kPoints);
            });
        if (!ok) {
            state.SkipWithError("a conversion failed");
            break;
        }
    }
    double worst = 0;
    for (int i = 0; i < kPoints; ++i)
        worst = std::max({worst, std::fabs(lat[i] - py[i]), std::fabs(lon[i] - px[i])});
    state.counters["max_difference_deg"] = worst;
    proj_destroy(transform);
    proj_destroy(raw);
    proj_context_destroy(context);
}
BENCHMARK(BM_ServiceVsProj)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace
