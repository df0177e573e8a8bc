// The 1927 state plane zones: the selector and zone record, the table formulas
// at their reference points, the stages, and every zone against PROJ's EPSG
// definition taken as a pure projection on Clarke 1866.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coords/Datum.h"
#include "coords/StatePlane27.h"
#include "tests/coords/StatePlane27Sources.h"

namespace state_plane27_test {

using namespace coords;

namespace {

bool HaveProj()
{
    return std::system("command -v proj >/dev/null 2>&1") == 0;
}

struct Point {
    double lat, lon;  // east-positive longitude
};

// A value of the zone's PROJ definition, such as "lat_1".
bool DefinitionValue(const std::string& def, const std::string& key, double* value)
{
    const size_t at = def.find("+" + key + "=");
    if (at == std::string::npos) return false;
    *value = std::atof(def.c_str() + at + key.size() + 2);
    return true;
}

// A 5 by 5 grid over the inner 80% of the zone's area of use, kept inside
// the belt that the zone's tables were made for: 55 km either side of a
// transverse Mercator zone's central meridian, 0.3 degree beyond a Lambert
// zone's standard parallels. (EPSG's areas of use reach further, and there
// the table series, which stop at the second order in the northing, part
// from the exact projection by more than a hundredth of a foot.)
std::vector<Point> ZoneGrid(const sp27test::ZoneSource& z)
{
    double south = z.south, north = z.north, west = z.west, east = z.east;
    if (east < west) east += 360;  // across the date line
    const std::string def = z.proj;
    double lat1 = 0, lat2 = 0, lon0 = 0;
    if (DefinitionValue(def, "lat_1", &lat1) && DefinitionValue(def, "lat_2", &lat2)) {
        const double lo = std::min(lat1, lat2) - 0.3, hi = std::max(lat1, lat2) + 0.3;
        south = std::max(south, lo);
        north = std::min(north, hi);
        if (south >= north) {
            south = lo;
            north = hi;
        }
    } else if (def.find("tmerc") != std::string::npos && DefinitionValue(def, "lon_0", &lon0)) {
        const double half = 55.0 / (111.32 * std::cos((south + north) / 2 / kDegreesPerRadian));
        west = std::max(west, lon0 - half);
        east = std::min(east, lon0 + half);
    }
    std::vector<Point> pts;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            double lon = west + (east - west) * (0.1 + 0.2 * j);
            if (lon > 180) lon -= 360;
            pts.push_back({south + (north - south) * (0.1 + 0.2 * i), lon});
        }
    return pts;
}

// PROJ's answers for one zone: easting, northing (US ft) and scale per point.
struct ZoneRun {
    const sp27test::ZoneSource* zone = nullptr;
    std::vector<Point> pts;
    std::string input;
    FILE* pipe = nullptr;
    std::string output;
};

void StartZoneRun(ZoneRun& run)
{
    run.pts = ZoneGrid(*run.zone);
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brantlow-sp27XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    close(fd);
    run.input = name.data();
    {
        std::ofstream out(run.input);
        out.precision(12);
        for (const Point& p : run.pts) out << p.lon << ' ' << p.lat << '\n';
    }
    const std::string cmd =
        std::string("proj -S -f %.6f ") + run.zone->proj + " < " + run.input + " 2>&1";
    run.pipe = popen(cmd.c_str(), "r");
}

void FinishZoneRun(ZoneRun& run)
{
    if (run.pipe != nullptr) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, run.pipe)) > 0) run.output.append(buffer, n);
        pclose(run.pipe);
        run.pipe = nullptr;
    }
    if (!run.input.empty()) std::remove(run.input.c_str());
}

struct ProjPoint {
    double e, n, k;
};

std::vector<ProjPoint> ParseProj(const std::string& text)
{
    std::vector<ProjPoint> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ProjPoint p{};
        const size_t lt = line.find('<');
        if (lt == std::string::npos) continue;
        std::istringstream head(line.substr(0, lt)), factors(line.substr(lt + 1));
        double h = 0;
        if (head >> p.e >> p.n && factors >> h >> p.k) out.push_back(p);
    }
    return out;
}

constexpr double kFootPerDegree = 111320.0 * 3937 / 1200;  // about, for tolerances

void CheckZone(const ZoneRun& run)
{
    const sp27test::ZoneSource& z = *run.zone;
    SCOPED_TRACE(std::to_string(z.zone) + " " + z.name);
    const std::vector<ProjPoint> proj = ParseProj(run.output);
    ASSERT_EQ(proj.size(), run.pts.size()) << run.output;
    // The rows quoted from the published tables keep their published values,
    // which sit up to 0.017 ft from EPSG's definitions of those zones (for
    // Arkansas North 0.016 ft north of it throughout; Louisiana Offshore's
    // R0 is 0.014 ft longer than the exact radius).
    const bool quoted = z.zone == 101 || z.zone == 102 || z.zone == 5105 || z.zone == 301 ||
                        z.zone == 407 || z.zone == 1703 || z.zone == 2111 || z.zone == 5010;
    const double tolerance = quoted ? 0.02 : 0.01;
    StatePlane27StageState fwd, inv;
    for (size_t i = 0; i < run.pts.size(); ++i) {
        const double lat = run.pts[i].lat, lon = -run.pts[i].lon;
        double n = 0, e = 0, g = 0, k = 0;
        ASSERT_EQ(GeographicToStatePlane27(fwd, z.zone, kUnitUsFoot, &lat, &lon, &n, &e, &g, &k),
                  1);
        EXPECT_NEAR(e, proj[i].e, tolerance) << "point " << i;
        EXPECT_NEAR(n, proj[i].n, tolerance) << "point " << i;
        // proj -S prints six significant digits.
        EXPECT_NEAR(k, proj[i].k, 6e-6) << "point " << i;

        double la = 0, lo = 0;
        ASSERT_EQ(StatePlane27ToGeographic(inv, z.zone, kUnitUsFoot, &la, &lo, &proj[i].n,
                                           &proj[i].e, &g, &k),
                  1);
        const double dn = (la - lat) * kFootPerDegree;
        const double dlon = std::remainder(lo - lon, 360.0);
        const double de = dlon * kFootPerDegree * std::cos(lat / kDegreesPerRadian);
        EXPECT_LT(std::hypot(dn, de), tolerance) << "point " << i;
        EXPECT_NEAR(k, proj[i].k, 6e-6) << "point " << i;
    }
}

}  // namespace

// Every 1927 zone forward and back against PROJ within 0.01 US survey foot:
// PROJ's own projection of each zone's EPSG definition, taken from its
// database when the table was generated (StatePlane27Sources.h).
TEST(StatePlane27Zones, EveryZoneAgreesWithProj)
{
    if (!HaveProj()) GTEST_SKIP() << "PROJ tools not installed";
    ASSERT_EQ(std::size(sp27test::kZoneSources), 132u);
    constexpr size_t kBatch = 8;
    const size_t count = std::size(sp27test::kZoneSources);
    for (size_t first = 0; first < count; first += kBatch) {
        std::vector<ZoneRun> runs(std::min(kBatch, count - first));
        for (size_t i = 0; i < runs.size(); ++i) {
            runs[i].zone = &sp27test::kZoneSources[first + i];
            StartZoneRun(runs[i]);
        }
        for (ZoneRun& run : runs) FinishZoneRun(run);
        for (const ZoneRun& run : runs) CheckZone(run);
    }
}

TEST(StatePlane27Zones, EveryKnownZoneHasItsGroupAndNoOther)
{
    int tm = 0, lambert = 0, alaska = 0;
    for (const auto& source : sp27test::kZoneSources) {
        SCOPED_TRACE(source.zone);
        ASSERT_TRUE(IsStatePlane27Zone(source.zone));
        StatePlane27Constants r;
        ASSERT_EQ(StatePlane27ZoneConstants(source.zone, &r), 1);
        const bool hasTm = r.tm.k0 != 0, hasLambert = r.lambert.k0 != 0,
                   hasAlaska = r.alaska.CM != 0;
        EXPECT_LE(hasTm + hasLambert + hasAlaska, 1);
        if (hasTm) {
            ++tm;
            EXPECT_EQ(r.lambert.C + r.lambert.R0 + r.lambert.L1 + r.alaska.C, 0);
        }
        if (hasLambert) {
            ++lambert;
            EXPECT_EQ(r.tm.C + r.tm.M + r.tm.ab + r.alaska.C, 0);
        }
        if (hasAlaska) ++alaska;
        if (source.zone == 5001) {
            EXPECT_FALSE(hasTm || hasLambert || hasAlaska);
        }
    }
    EXPECT_EQ(tm, 49);
    EXPECT_EQ(lambert, 74);
    EXPECT_EQ(alaska, 8);
}

TEST(StatePlane27Zones, SelectorAndRecordCodes)
{
    StatePlane27Routine r = nullptr;
    EXPECT_EQ(SelectStatePlane27Routine(1, 5001, &r), 1);
    EXPECT_EQ(r, &StatePlane27ObliqueForward);
    EXPECT_EQ(SelectStatePlane27Routine(2, 5001, &r), 1);
    EXPECT_EQ(r, &StatePlane27ObliqueInverse);
    EXPECT_EQ(SelectStatePlane27Routine(1, 101, &r), 1);
    EXPECT_EQ(r, &StatePlane27TmForward);
    EXPECT_EQ(SelectStatePlane27Routine(2, 5010, &r), 1);
    EXPECT_EQ(r, &StatePlane27LambertInverse);
    EXPECT_EQ(SelectStatePlane27Routine(1, 5005, &r), 1);
    EXPECT_EQ(r, &StatePlane27AlaskaTmForward);

    // 1983-only zones are unknown here, and the zone is checked before the option.
    for (int zone : {1600, 2500, 3900, 5200, 0, 9999}) {
        SCOPED_TRACE(zone);
        r = nullptr;
        EXPECT_EQ(SelectStatePlane27Routine(1, zone, &r), -22);
        EXPECT_EQ(SelectStatePlane27Routine(3, zone, &r), -22);
        EXPECT_EQ(r, nullptr);
        StatePlane27Constants c;
        c.tm.C = 5;
        EXPECT_EQ(StatePlane27ZoneConstants(zone, &c), -22);
        EXPECT_EQ(c.tm.C, 0);
    }
    EXPECT_EQ(SelectStatePlane27Routine(0, 101, &r), -21);
    EXPECT_EQ(SelectStatePlane27Routine(3, 101, &r), -21);
    EXPECT_EQ(StatePlane27ZoneConstants(101, nullptr), -23);
    StatePlane27Constants c;
    EXPECT_EQ(StatePlane27ZoneConstants(5001, &c), 1);
    EXPECT_EQ(c.tm.k0 + c.lambert.k0 + c.alaska.CM, 0);
    // The quoted rows come through as written.
    ASSERT_EQ(StatePlane27ZoneConstants(2111, &c), 1);
    EXPECT_EQ(c.lambert.R0, 20041716.18);
    EXPECT_EQ(c.lambert.L3, 36);
    ASSERT_EQ(StatePlane27ZoneConstants(5009, &c), 1);
    EXPECT_EQ(c.alaska.C, 600000);
    EXPECT_EQ(c.alaska.CM, 612000);
}

TEST(StatePlane27Formulas, ReferencePoints)
{
    StatePlane27Constants c;
    double n = 0, e = 0, g = 1, k = 0;

    // Transverse Mercator on the central meridian.
    ASSERT_EQ(StatePlane27ZoneConstants(101, &c), 1);
    double lat = 32, lon = c.tm.CM / 3600;
    ASSERT_EQ(StatePlane27TmForward(&c, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, c.tm.C);
    EXPECT_DOUBLE_EQ(g, 0);
    EXPECT_DOUBLE_EQ(k, c.tm.k0);

    // Lambert on the central meridian and at the central parallel's arc
    // constant, where the arc q is 0.
    ASSERT_EQ(StatePlane27ZoneConstants(301, &c), 1);
    lat = std::asin(c.lambert.l) * kDegreesPerRadian;
    lon = c.lambert.CM / 3600;
    ASSERT_EQ(StatePlane27LambertForward(&c, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, c.lambert.C);
    EXPECT_DOUBLE_EQ(g, 0);
    EXPECT_NEAR(n, c.lambert.Rb - c.lambert.R0, 0.5);
    EXPECT_NEAR(k, c.lambert.k0, 1e-7);

    // The Alaska series use 0.9999 whatever the record holds.
    ASSERT_EQ(StatePlane27ZoneConstants(5003, &c), 1);
    lat = 58;
    lon = c.alaska.CM / 3600;
    ASSERT_EQ(StatePlane27AlaskaTmForward(&c, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, c.alaska.C);
    EXPECT_DOUBLE_EQ(k, 0.9999);
    EXPECT_NEAR(g, 0, 1e-12);
}

TEST(StatePlane27Formulas, ObliqueInverseReturnsToTheStartWithItsFactors)
{
    double lat = 57.3, lon = 134.2, n = 0, e = 0, g = 0, k = 0;
    ASSERT_EQ(StatePlane27ObliqueForward(nullptr, &lat, &lon, &n, &e, &g, &k), 1);
    double la = 0, lo = 0, g2 = 0, k2 = 0;
    ASSERT_EQ(StatePlane27ObliqueInverse(nullptr, &la, &lo, &n, &e, &g2, &k2), 1);
    EXPECT_NEAR(la, lat, 1e-8);
    EXPECT_NEAR(lo, lon, 1e-8);
    EXPECT_NEAR(g2, g, 1e-6);
    EXPECT_NEAR(k2, k, 1e-8);
}

TEST(StatePlane27Formulas, MissingArgumentsGiveTheirCodes)
{
    StatePlane27Constants c;
    ASSERT_EQ(StatePlane27ZoneConstants(101, &c), 1);
    double a = 30, b = 86, n = 0, e = 0, g = 0, k = 0;
    EXPECT_EQ(StatePlane27TmForward(nullptr, &a, &b, &n, &e, &g, &k), -23);
    EXPECT_EQ(StatePlane27LambertInverse(nullptr, &a, &b, &n, &e, &g, &k), -23);
    EXPECT_EQ(StatePlane27AlaskaTmForward(nullptr, &a, &b, &n, &e, &g, &k), -23);
    EXPECT_EQ(StatePlane27TmForward(&c, nullptr, &b, &n, &e, &g, &k), -4);
    EXPECT_EQ(StatePlane27TmForward(&c, &a, nullptr, &n, &e, &g, &k), -6);
    EXPECT_EQ(StatePlane27TmForward(&c, &a, &b, nullptr, &e, &g, &k), -7);
    EXPECT_EQ(StatePlane27TmForward(&c, &a, &b, &n, nullptr, &g, &k), -9);
    EXPECT_EQ(StatePlane27TmForward(&c, &a, &b, &n, &e, nullptr, &k), -12);
    EXPECT_EQ(StatePlane27TmForward(&c, &a, &b, &n, &e, &g, nullptr), -11);
    EXPECT_EQ(StatePlane27TmInverse(&c, nullptr, &b, &n, &e, &g, &k), -3);
    EXPECT_EQ(StatePlane27TmInverse(&c, &a, nullptr, &n, &e, &g, &k), -5);
    EXPECT_EQ(StatePlane27TmInverse(&c, &a, &b, nullptr, &e, &g, &k), -8);
    EXPECT_EQ(StatePlane27TmInverse(&c, &a, &b, &n, nullptr, &g, &k), -10);
    EXPECT_EQ(StatePlane27ObliqueInverse(nullptr, &a, &b, &n, &e, &g, nullptr), -11);
}

TEST(StatePlane27Stages, UnitsZonesAndCodes)
{
    StatePlane27StageState feet, metres, back, bad;
    const double lat = 40.5, lon = 89.2;  // Illinois
    double nf = 0, ef = 0, nm = 0, em = 0, g = 0, k = 0;
    ASSERT_EQ(GeographicToStatePlane27(feet, 1202, kUnitUsFoot, &lat, &lon, &nf, &ef, &g, &k), 1);
    ASSERT_EQ(GeographicToStatePlane27(metres, 1202, kUnitMetre, &lat, &lon, &nm, &em, &g, &k), 1);
    EXPECT_NEAR(nm, nf * 1200 / 3937, 1e-6);
    EXPECT_NEAR(em, ef * 1200 / 3937, 1e-6);

    double la = 0, lo = 0;
    ASSERT_EQ(StatePlane27ToGeographic(back, 1202, kUnitMetre, &la, &lo, &nm, &em, &g, &k), 1);
    EXPECT_NEAR(la, lat, 1e-8);
    EXPECT_NEAR(lo, lon, 1e-8);

    // An unknown zone is refused and the stage keeps its last zone.
    EXPECT_EQ(GeographicToStatePlane27(feet, 1600, kUnitUsFoot, &lat, &lon, &nf, &ef, &g, &k), -22);
    EXPECT_EQ(feet.zone, 1202);
    // A stage never set up has no routine for zone 0.
    EXPECT_EQ(GeographicToStatePlane27(bad, 0, kUnitUsFoot, &lat, &lon, &nf, &ef, &g, &k), -24);
    EXPECT_EQ(GeographicToStatePlane27(bad, 1202, 7, &lat, &lon, &nf, &ef, &g, &k), -20);
    EXPECT_EQ(StatePlane27ToGeographic(bad, 1202, 7, &la, &lo, &nf, &ef, &g, &k), -19);
    EXPECT_EQ(GeographicToStatePlane27(bad, 1202, kUnitUsFoot, nullptr, &lon, &nf, &ef, &g, &k),
              -4);
    EXPECT_EQ(StatePlane27ToGeographic(bad, 1202, kUnitUsFoot, &la, &lo, nullptr, &ef, &g, &k), -8);
}

}  // namespace state_plane27_test
