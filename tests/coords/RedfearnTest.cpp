/*
 * Checks the conversion between WGS84 geographic positions and UTM grid coordinates, and
 * gisTransform's inverse about a freely chosen meridian and false easting. Where cs2cs is
 * installed, PROJ supplies independent answers; the other tests rely on round trips, known
 * constants and edge cases. ZoneGrid makes the sample points, and GroundDistance turns angular
 * errors into metres so that one limit serves at all latitudes. The conversions return 0 on
 * success and 1 on refusal, and leave their results in the object's fields. Those fields change
 * meaning: after Redfearn's GeoToGrid, longitude is a difference from the meridian in radians,
 * while after GridToGeo it is a position in degrees.
 */
#include "coords/GisTransform.h"
#include "coords/Redfearn.h"

#include "tests/support/ProjRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace redfearn_test {

using coords::RedfearnAngleToDegrees;

namespace {

using projtest::HaveCs2cs;
using projtest::Points;
using projtest::RunCs2cs;
using projtest::RunCs2csMany;

// Radians in one degree, so degrees are multiplied by it.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Longitude comes first, as in the x, y pairs handed to cs2cs, whereas GeoToGrid takes latitude
// first. Both are plain doubles, so a swap would compile silently.
struct LonLat {
    double lon, lat;
};
struct EastNorth {
    double e, n;
};

// Both sides name the same ellipsoid and no datum, so no datum shift enters and only the
// projection is compared.
std::string UtmArgs(int zone, bool south)
{
    return "+proj=longlat +ellps=WGS84 +to +proj=utm +zone=" + std::to_string(zone) +
           (south ? " +south" : "") + " +ellps=WGS84";
}

// Longitudes across a zone, both edges included; latitudes of one hemisphere,
// the equator included for the northern one.
std::vector<LonLat> ZoneGrid(int zone, bool south)
{
    // The meridian is 6 * zone - 183 degrees, for example 153 for zone 56.
    const double cm = Redfearn::CentralMeridian(zone);
    std::vector<double> lats;
    if (south)
        lats = {-0.0001, -1, -5, -12.5, -20, -33.5, -45, -60, -72, -80};
    else
        lats = {0, 0.0001, 1, 5, 12.5, 20, 33.5, 45, 60, 72, 84};
    std::vector<LonLat> grid;
    // Nine meridians from -3 to +3 degrees; the slack in the bound keeps the eastern edge in. That
    // makes 99 points for the north and 90 for the south.
    for (double d = -3.0; d <= 3.0001; d += 0.75)
        for (double lat : lats) grid.push_back({cm + d, lat});
    return grid;
}

// Distance in metres on the ground between two geographic positions that lie
// close together.
double GroundDistance(double lat1, double lon1, double lat2, double lon2)
{
    // A flat approximation on the equatorial radius, good enough for tiny offsets: 1e-8 degree of
    // latitude comes to about 1.1 mm. The longitude difference is not reduced by whole turns, so
    // both positions must be given on the same side of the antimeridian.
    const double dn = (lat2 - lat1) * kDeg * 6378137.0;
    const double de = (lon2 - lon1) * kDeg * 6378137.0 * std::cos(lat1 * kDeg);
    return std::hypot(dn, de);
}

}  // namespace

// One cs2cs run per zone, both hemispheres in it: a southern grid northing
// is the northern one (negative south of the equator) plus the false
// northing, which the +south runs of a few zones confirm. Our forward series
// against PROJ's grid coordinates, and our inverse of PROJ's grid coordinates
// against the geographic positions they came from.
TEST(RedfearnTest, ForwardAndInverseAgreeWithProjInEveryZone)
{
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs not installed";
    std::vector<std::pair<std::string, Points>> jobs;
    std::vector<std::vector<LonLat>> grids;
    for (int zone = 1; zone <= 60; ++zone) {
        std::vector<LonLat> grid = ZoneGrid(zone, false);
        // Southern points join the northern definition here, so PROJ returns negative northings
        // for them.
        for (const auto& p : ZoneGrid(zone, true)) grid.push_back(p);
        Points in;
        for (const auto& p : grid) in.emplace_back(p.lon, p.lat);
        jobs.emplace_back(UtmArgs(zone, false), in);
        grids.push_back(grid);
    }
    // These runs take job indices 60 to 63. The check below recovers the zone from the index, so
    // its own list must hold the same zones in the same order.
    for (int zone : {1, 31, 56, 60}) {
        const auto grid = ZoneGrid(zone, true);
        Points in;
        for (const auto& p : grid) in.emplace_back(p.lon, p.lat);
        jobs.emplace_back(UtmArgs(zone, true), in);
        grids.push_back(grid);
    }
    const auto results = RunCs2csMany(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        // Index 0 is zone 1 and index 59 is zone 60; after that, index 61 picks entry 1 of the
        // list, zone 31.
        const int zone =
            j < 60 ? static_cast<int>(j) + 1 : std::array<int, 4>{1, 31, 56, 60}[j - 60];
        const bool southRun = j >= 60;
        const auto& grid = grids[j];
        // A lost or extra output line would pair points with the wrong answers or index past the
        // end, so the test stops here.
        ASSERT_EQ(results[j].size(), grid.size()) << "zone " << zone;
        for (size_t i = 0; i < grid.size(); ++i) {
            const bool south = grid[i].lat < 0;
            const double projE = results[j][i].first;
            // Only southern points from the first 60 runs need the false northing: -1000 becomes
            // 9999000. The +south runs already contain it, and adding it again would put them
            // 10000 km off.
            const double projN = results[j][i].second + (south && !southRun ? 10000000.0 : 0.0);
            Redfearn r;
            // The zone is passed explicitly because the grid includes both edges. Left to choose,
            // GeoToGrid would put the eastern edge into the next zone and the eastings would not
            // be comparable.
            ASSERT_EQ(r.GeoToGrid(grid[i].lat, grid[i].lon, 3, static_cast<std::int16_t>(zone)), 0);
            EXPECT_NEAR(r.easting, projE, 0.001)
                << "zone " << zone << " lat " << grid[i].lat << " lon " << grid[i].lon;
            EXPECT_NEAR(r.northing, projN, 0.001)
                << "zone " << zone << " lat " << grid[i].lat << " lon " << grid[i].lon;

            Redfearn inv;
            // The inverse gets PROJ's coordinates, not those just computed, so an error shared by
            // our forward and inverse series cannot cancel out.
            ASSERT_EQ(inv.GridToGeo(projE, projN, zone, !south), 0);
            EXPECT_LT(GroundDistance(grid[i].lat, grid[i].lon, inv.latitude, inv.longitude), 0.001)
                << "zone " << zone << " lat " << grid[i].lat << " lon " << grid[i].lon;
        }
    }
}

// Needs no outside tool, but shows only that the two directions agree with each other. The second
// forward conversion measures the loss in grid metres, and GroundDistance measures it on the
// ground.
TEST(RedfearnTest, RoundTripReturnsWithinATenthOfAMillimetre)
{
    // Steps of 7 give nine zones: 1, 8, 15 and so on up to 57.
    for (int zone = 1; zone <= 60; zone += 7) {
        for (bool south : {false, true}) {
            for (const auto& p : ZoneGrid(zone, south)) {
                Redfearn r;
                ASSERT_EQ(r.GeoToGrid(p.lat, p.lon, 3, static_cast<std::int16_t>(zone)), 0);
                const double e = r.easting, n = r.northing;
                Redfearn back;
                ASSERT_EQ(back.GridToGeo(e, n, zone, p.lat >= 0), 0);
                Redfearn again;
                ASSERT_EQ(again.GeoToGrid(back.latitude, back.longitude, 3,
                                          static_cast<std::int16_t>(zone)),
                          0);
                EXPECT_NEAR(again.easting, e, 0.0001) << p.lat << " " << p.lon;
                EXPECT_NEAR(again.northing, n, 0.0001) << p.lat << " " << p.lon;
                EXPECT_LT(GroundDistance(p.lat, p.lon, back.latitude, back.longitude), 0.0001);
            }
        }
    }
}

TEST(RedfearnTest, ConstructorSetsTheWgs84Constants)
{
    Redfearn r;
    EXPECT_EQ(r.a, 6378137.0);
    EXPECT_DOUBLE_EQ(r.f, 0.0033528106647474805);
    // The remaining ellipsoid values are checked through their defining relations, so a change to
    // a or f that is not carried through to b, e or eSecond2 shows up here.
    EXPECT_DOUBLE_EQ(r.b, (1 - r.f) * r.a);
    EXPECT_DOUBLE_EQ(r.e, std::sqrt(r.e2));
    EXPECT_DOUBLE_EQ(r.eSecond2, (r.a * r.a - r.b * r.b) / (r.b * r.b));
    EXPECT_EQ(r.k0, 0.9996);
    EXPECT_EQ(r.easting, 0);
    EXPECT_EQ(r.northing, 0);
    EXPECT_EQ(r.convergence, 0);
    EXPECT_EQ(r.pointScale, 0);
}

TEST(RedfearnTest, SydneyGoesIntoZone56WithTheFalseNorthing)
{
    Redfearn r;
    // Zone -1 lets GeoToGrid choose. 150.5 lies in zone 56, 2.5 degrees west of its meridian,
    // hence an easting below 500000. The northing is 10000000 less the roughly 3.7 million metres
    // to the equator.
    ASSERT_EQ(r.GeoToGrid(-33.5, 150.5, 3, -1), 0);
    EXPECT_LT(r.easting, 500000);
    EXPECT_GT(r.northing, 6000000);
    EXPECT_LT(r.northing, 10000000);
    // The longitude field holds the difference from the meridian 153, in radians.
    EXPECT_NEAR(r.longitude, -2.5 * kDeg, 1e-15);

    // Forced into zone 55 the difference is measured from the meridian 147.
    Redfearn forced;
    // 3.5 degrees is past the zone's own edge at 3, yet a zone asked for is honoured.
    ASSERT_EQ(forced.GeoToGrid(-33.5, 150.5, 3, 55), 0);
    EXPECT_NEAR(forced.longitude, 3.5 * kDeg, 1e-15);
    EXPECT_GT(forced.easting, 500000);
}

TEST(RedfearnTest, ConvergenceAndScaleBehaveAsTheSeriesSay)
{
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-33.5, 150.5, 3, -1), 0);
    // West of the meridian in the south: gamma is about -w sin(phi), below 0.
    EXPECT_NEAR(r.convergence, -(-2.5 * kDeg) * std::sin(-33.5 * kDeg), 0.0005);
    // The estimate is 0.0436 * -0.552, about -0.0241 radian. The sign is checked separately to pin
    // down the convention.
    EXPECT_LT(r.convergence, 0);
    // Scale is smallest on the central meridian, where it equals k0, and grows to either side.
    EXPECT_GT(r.pointScale, 0.9996);
    Redfearn onMeridian;
    ASSERT_EQ(onMeridian.GeoToGrid(-33.5, 153.0, 3, -1), 0);
    EXPECT_DOUBLE_EQ(onMeridian.pointScale, 0.9996);
    EXPECT_DOUBLE_EQ(onMeridian.convergence, 0.0);
    EXPECT_NEAR(onMeridian.easting, 500000.0, 1e-9);
}

TEST(RedfearnTest, GridToGeoOnTheCentralMeridian)
{
    Redfearn r;
    // GridToGeo overwrites easting and northing with the values relative to the true origin, here
    // 0 and -4000000. A caller that still needs the grid coordinates must keep its own copy.
    ASSERT_EQ(r.GridToGeo(500000, 6000000, 55, false), 0);
    EXPECT_EQ(r.longitude, 147.0);
    EXPECT_LT(r.latitude, 0);
    EXPECT_EQ(r.easting, 0);               // false easting removed
    EXPECT_EQ(r.northing, 6000000 - 1e7);  // false northing removed
}

TEST(RedfearnTest, ZoneRules)
{
    // The two functions differ on a shared edge: for 150, GetZone gives the western zone 55 and
    // OwnZone the eastern zone 56. GeoToGrid with zone -1 follows OwnZone, as the conversions
    // below show.
    EXPECT_EQ(Redfearn::GetZone(150), 55);
    EXPECT_EQ(Redfearn::GetZone(150.5), 56);
    EXPECT_EQ(Redfearn::GetZone(-96), 14);
    EXPECT_EQ(Redfearn::OwnZone(150), 56);
    EXPECT_EQ(Redfearn::OwnZone(-96), 15);
    EXPECT_EQ(Redfearn::OwnZone(-180), 1);
    // Both spellings of the antimeridian must land in zone 1; counting on eastwards would give a
    // zone 61.
    EXPECT_EQ(Redfearn::OwnZone(180), 1);
    EXPECT_EQ(Redfearn::OwnZone(179.9), 60);
    EXPECT_EQ(Redfearn::OwnZone(0), 31);

    // 150 exactly lies on the western edge of zone 56 (meridian 153).
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-30, 150.0, 3, -1), 0);
    EXPECT_NEAR(r.longitude, -3 * kDeg, 1e-15);
    // So does -96 for zone 15 (meridian -93), with or without the zone asked for.
    Redfearn west, asked;
    ASSERT_EQ(west.GeoToGrid(40, -96.0, 3, -1), 0);
    ASSERT_EQ(asked.GeoToGrid(40, -96.0, 3, 15), 0);
    EXPECT_NEAR(west.longitude, -3 * kDeg, 1e-15);
    // Choosing the zone automatically and asking for that same zone must give the same result.
    EXPECT_DOUBLE_EQ(west.easting, asked.easting);
    EXPECT_LT(west.easting, 500000);
    // Zone 14 asked for: +3 degrees from the meridian -99.
    Redfearn z14;
    ASSERT_EQ(z14.GeoToGrid(40, -96.0, 3, 14), 0);
    EXPECT_NEAR(z14.longitude, 3 * kDeg, 1e-15);
    // Across the antimeridian a neighbouring zone is measured the short way.
    Redfearn across;
    // Zone 1 has its meridian at -177, so the plain difference is 356.5 degrees; less a full turn
    // it is -3.5.
    ASSERT_EQ(across.GeoToGrid(-17, 179.5, 3, 1), 0);
    EXPECT_NEAR(across.longitude, -3.5 * kDeg, 1e-13);
}

// Zero is a real coordinate here, not a sign of absent input. The same object is reused on
// purpose, so that results left from an earlier point would be noticed.
TEST(RedfearnTest, EquatorAndGreenwichConvertLikeAnyOtherPlace)
{
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-33.5, 150.5, 3, -1), 0);
    // A following point on the equator must not hand back the results above.
    ASSERT_EQ(r.GeoToGrid(0.0, 150.5, 3, -1), 0);
    EXPECT_NEAR(r.northing, 0.0, 1e-9);
    ASSERT_EQ(r.GeoToGrid(51.4778, 0.0, 3, -1), 0);
    EXPECT_NEAR(r.longitude, -3 * kDeg, 1e-15);  // zone 31, meridian 3 east
    EXPECT_GT(r.northing, 5000000);
    EXPECT_LT(r.easting, 500000);
    ASSERT_EQ(r.GeoToGrid(0.0, 0.0, 3, -1), 0);
    EXPECT_EQ(r.northing, 0.0);

    Redfearn inv;
    ASSERT_EQ(inv.GridToGeo(500000, 0.0, 31, true), 0);
    EXPECT_EQ(inv.latitude, 0.0);
    EXPECT_EQ(inv.longitude, 3.0);
    // An easting of 0 is 500 km west of the meridian at 3 degrees east. At this northing, near 45
    // degrees north, that is over 6 degrees, so the longitude passes Greenwich and turns negative.
    ASSERT_EQ(inv.GridToGeo(0.0, 5000000, 31, true), 0);
    EXPECT_LT(inv.longitude, 0);
}

TEST(RedfearnTest, InputsThatCannotBeConvertedAreRefused)
{
    struct Case {
        double lat, lon;
        int format, zone;
    };
    // Covers non-finite angles, latitudes past a pole, absurdly large values, and zones outside 1
    // to 60. Of the negative zones tried, -1 means automatic choice while -2 is refused.
    const Case cases[] = {
        {NAN, 150, 3, -1},   {-33, NAN, 3, -1},    {INFINITY, 150, 3, -1}, {91, 150, 3, -1},
        {-90.5, 150, 3, -1}, {-33, 150, 3, 0},     {-33, 150, 3, 61},      {-33, 150, 3, -2},
        {1e300, 150, 2, -1}, {-33, -1e300, 1, -1}, {-33, 1e15, 3, -1},
    };
    for (const auto& c : cases) {
        Redfearn r;
        // A good conversion first fills the fields, so the checks below prove that a refusal
        // replaces old results with kNoValue rather than leaving them to be read as an answer.
        ASSERT_EQ(r.GeoToGrid(-30, 150, 3, -1), 0);
        EXPECT_EQ(r.GeoToGrid(c.lat, c.lon, static_cast<std::int16_t>(c.format),
                              static_cast<std::int16_t>(c.zone)),
                  1)
            << c.lat << " " << c.lon;
        EXPECT_EQ(r.easting, Redfearn::kNoValue);
        EXPECT_EQ(r.northing, Redfearn::kNoValue);
    }
    struct GridCase {
        double e, n, zone;
        bool northern;
    };
    // The last two rows fail on northing: 3e7 in the north, and -5e6 in the south, which is -1.5e7
    // once the false northing is removed. A pole is only about 1e7 metres from the equator.
    const GridCase grid[] = {
        {NAN, 6e6, 55, false},  {5e5, NAN, 55, false},  {5e5, 6e6, 0, false},
        {5e5, 6e6, 61, false},  {5e5, 6e6, NAN, false}, {5e5, 3e7, 55, true},
        {5e5, -5e6, 55, false},
    };
    for (const auto& g : grid) {
        Redfearn r;
        ASSERT_EQ(r.GridToGeo(500000, 6000000, 55, false), 0);
        EXPECT_EQ(r.GridToGeo(g.e, g.n, g.zone, g.northern), 1)
            << g.e << " " << g.n << " " << g.zone;
        EXPECT_EQ(r.latitude, Redfearn::kNoValue);
        EXPECT_EQ(r.longitude, Redfearn::kNoValue);
    }
    // The integer part of the zone is used.
    Redfearn r;
    // The zone parameter is a double, so 55.9 is cut to 55, not rounded to 56; the meridian 147
    // proves it.
    ASSERT_EQ(r.GridToGeo(500000, 6000000, 55.9, false), 0);
    EXPECT_EQ(r.longitude, 147.0);
}

// Format 3 is decimal degrees. Formats 0 and 1 pack minutes after the point, so 33.4530 is 33
// degrees 45.30 minutes, or 33.755. Format 2 packs minutes and seconds, so 33.453012 is 33 degrees
// 45 minutes 30.12 seconds. The sign applies to the whole angle, not just its degrees.
TEST(RedfearnTest, AngleFormats)
{
    struct Case {
        double value;
        int format;
        double degrees;
    };
    const Case cases[] = {
        {33.755, 3, 33.755},
        {33.4530, 1, 33.755},
        {33.4530, 0, 33.755},
        {-33.4530, 1, -(33 + 45.30 / 60)},
        {33.7560, 1, 33 + 59.0 / 60 + 0.6 / 60},  // minutes clamped, remainder kept
        {150.3000, 1, 150.5},
        {33.453012, 2, 33 + 45.0 / 60 + 30.12 / 3600},
        {33.455999, 2, 33 + 45.0 / 60 + 59.99 / 3600},
        {33.4561, 2, 33 + 45.0 / 60 + 59.9999999 / 3600},  // 61 seconds clamped
        {-33.453012, 2, -(33 + 45.0 / 60 + 30.12 / 3600)},
        {400.3000, 1, 40.5},  // reduced by whole turns
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RedfearnAngleToDegrees(c.value, c.format), c.degrees, 2e-7)
            << c.value << " format " << c.format;

    // The formats reach GeoToGrid for both angles.
    Redfearn packed, decimal;
    // -33.3000 means 33 degrees 30 minutes south in format 1 and also in format 2, where the
    // seconds are zero, so all three calls describe one place.
    ASSERT_EQ(packed.GeoToGrid(-33.3000, 150.3000, 1, -1), 0);
    ASSERT_EQ(decimal.GeoToGrid(-33.5, 150.5, 3, -1), 0);
    EXPECT_NEAR(packed.easting, decimal.easting, 0.01);
    EXPECT_NEAR(packed.northing, decimal.northing, 0.01);
    Redfearn dms;
    ASSERT_EQ(dms.GeoToGrid(-33.3000, 150.3000, 2, -1), 0);
    EXPECT_NEAR(dms.easting, decimal.easting, 0.01);
}

TEST(RedfearnGisTransformTest, ReferenceMeridianAndFalseEasting)
{
    gisTransform g(-30.2, 149.7, 612345.0, 6650000.0);
    EXPECT_EQ(g.refLatitude, -30.2);
    EXPECT_EQ(g.refNorthing, 6650000.0);
    EXPECT_EQ(g.a, 6378137.0);
    EXPECT_EQ(g.k0, 0.9996);
    // On the reference easting the longitude must be the reference meridian exactly, whatever the
    // northing. All four values lie short of the south pole, which falls at a northing of about
    // 2035.
    for (double n : {6650000.0, 6000000.0, 9000000.0, 100000.0}) {
        ASSERT_EQ(g.GridToGeo(612345.0, n, false), 0);
        EXPECT_EQ(g.longitude, 149.7);
    }
    // Beyond the pole there is nothing to convert.
    EXPECT_EQ(g.GridToGeo(612345.0, 1.0, false), 1);
    // A northing of 0 in the north is the equator.
    ASSERT_EQ(g.GridToGeo(612345.0, 0.0, true), 0);
    EXPECT_EQ(g.latitude, 0.0);
    EXPECT_EQ(g.GridToGeo(NAN, 0.0, true), 1);
    EXPECT_EQ(g.latitude, gisTransform::kNoValue);
}

// With a zone's meridian and a false easting of 500000, gisTransform describes the same projection
// as Redfearn, so the two inverses must agree to rounding error.
TEST(RedfearnGisTransformTest, EqualsRedfearnAboutAZoneMeridian)
{
    for (int zone : {1, 31, 55, 60}) {
        gisTransform g(0, Redfearn::CentralMeridian(zone), 500000, 0);
        for (double e : {320000.0, 500000.0, 681234.5})
            for (double n : {1234.0, 4500000.0, 6100000.0, 8500000.0}) {
                for (bool northern : {true, false}) {
                    // The pole is about 10001966 * 0.9996 = 9997965 metres from the equator. A
                    // southern northing of 1234 would mean 9998766 metres, which is too far, and
                    // both conversions would refuse it.
                    if (!northern && n < 100000.0) continue;  // beyond the south pole
                    Redfearn r;
                    ASSERT_EQ(r.GridToGeo(e, n, zone, northern), 0);
                    ASSERT_EQ(g.GridToGeo(e, n, northern), 0);
                    EXPECT_DOUBLE_EQ(g.latitude, r.latitude);
                    EXPECT_NEAR(g.longitude, r.longitude, 1e-12);
                }
            }
    }
}

// Checks a meridian and false easting that belong to no UTM zone. PROJ's y_0 of 10000000 plays the
// part of the southern false northing.
TEST(RedfearnGisTransformTest, AgreesWithProjTransverseMercator)
{
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs not installed";
    const double lon0 = 149.7312, x0 = 612345.0;
    std::vector<std::pair<double, double>> in;
    for (double de : {-150000.0, -20000.0, 0.0, 35000.0, 150000.0})
        for (double n : {6200000.0, 6650000.0, 7100000.0}) in.emplace_back(x0 + de, n);
    const auto proj = RunCs2cs("+proj=tmerc +lon_0=" + std::to_string(lon0) +
                                   " +k=0.9996 +x_0=612345 +y_0=10000000 +ellps=WGS84 +to "
                                   "+proj=longlat +ellps=WGS84",
                               in);
    ASSERT_EQ(proj.size(), in.size());
    // The meridian goes through the same six-decimal text that PROJ is given, so both sides use an
    // identical value. The -30 and 0 passed as reference latitude and northing have no counterpart
    // in PROJ's definition; agreement therefore also shows that they do not shift the result.
    gisTransform g(-30, std::stod(std::to_string(lon0)), x0, 0);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(g.GridToGeo(in[i].first, in[i].second, false), 0);
        // PROJ returns longitude first, so second is the latitude.
        EXPECT_LT(GroundDistance(proj[i].second, proj[i].first, g.latitude, g.longitude), 0.001);
    }
}

}  // namespace redfearn_test
