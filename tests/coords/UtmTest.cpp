/*
 * Checks utm::GeoToGrid against PROJ, run through cs2cs over all 60 zones, and against Redfearn at
 * single points. A call takes the longitude's sign convention, the position and the form of its
 * angles, returns 0 on success and leaves the answer in zone, easting and northing. Two tests
 * reuse one object on purpose, to see that a later call replaces what an earlier one left.
 */
#include "coords/Redfearn.h"
#include "coords/Utm.h"

#include "tests/support/ProjRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using projtest::HaveCs2cs;
using projtest::Points;
using projtest::RunCs2cs;
using projtest::RunCs2csMany;

}  // namespace

// One run per zone on GRS80 with both hemispheres (a southern northing is the
// northern one plus the false northing). Points strictly inside the zone and
// at its western edge, which belongs to the zone; the eastern edge belongs to
// the next zone and is covered there.
TEST(UtmTest, AgreesWithProjOnGrs80InEveryZone)
{
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs not installed";
    const double lats[] = {-80,    -60, -33.5, -12.5, -1, -0.0001, 0,
                           0.0001, 1,   12.5,  33.5,  60, 72,      84};
    std::vector<std::pair<std::string, Points>> jobs;
    for (int zone = 1; zone <= 60; ++zone) {
        Points in;
        const double cm = Redfearn::CentralMeridian(zone);
        // Eight offsets, -3 to 2.25; 0.75 is exact in binary, so the sum does not drift and 3.0,
        // the next zone's edge, stays out.
        for (double d = -3.0; d < 2.99; d += 0.75)
            for (double lat : lats) in.emplace_back(cm + d, lat);
        in.emplace_back(cm + 2.999999, 45.0);
        // Jobs are added in zone order, so job j is zone j + 1 below. Points go in longitude
        // first.
        jobs.emplace_back("+proj=longlat +ellps=GRS80 +to +proj=utm +zone=" + std::to_string(zone) +
                              " +ellps=GRS80",
                          in);
    }
    const auto results = RunCs2csMany(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        const int zone = static_cast<int>(j) + 1;
        const auto& in = jobs[j].second;
        ASSERT_EQ(results[j].size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            const double lon = in[i].first, lat = in[i].second;
            // The definition has no +south, so PROJ gives negative northings below the equator;
            // latitude -0.0001, about -11 m, becomes about 9999989. The equator itself counts as
            // northern and stays 0.
            const double projN = results[j][i].second + (lat < 0 ? 10000000.0 : 0.0);
            utm u("AMG");
            ASSERT_EQ(u.GeoToGrid(true, lat, lon, utm::kDecimalDegrees), 0);
            EXPECT_EQ(u.zone, zone) << lat << " " << lon;
            EXPECT_NEAR(u.easting, results[j][i].first, 0.001)
                << "zone " << zone << " " << lat << " " << lon;
            EXPECT_NEAR(u.northing, projN, 0.001) << "zone " << zone << " " << lat << " " << lon;
            // The same point given west positive.
            utm w("AMG");
            ASSERT_EQ(w.GeoToGrid(false, lat, -lon, utm::kDecimalDegrees), 0);
            EXPECT_EQ(w.zone, zone);
            EXPECT_NEAR(w.easting, u.easting, 1e-6);
            EXPECT_NEAR(w.northing, u.northing, 1e-6);
        }
    }
}

TEST(UtmTest, AgreesWithRedfearnNearSydney)
{
    utm u("AMG");
    EXPECT_EQ(u.zone, 1);
    EXPECT_EQ(u.easting, 0);
    ASSERT_EQ(u.GeoToGrid(true, -33.5, 150.5, -1), 0);
    Redfearn r;
    // Redfearn takes the angle form third and the zone last, so its -1 is not the angle form that
    // utm's -1 is.
    ASSERT_EQ(r.GeoToGrid(-33.5, 150.5, 3, -1), 0);
    EXPECT_EQ(u.zone, 56);
    EXPECT_NEAR(u.easting, r.easting, 0.001);
    EXPECT_NEAR(u.northing, r.northing, 0.001);
}

TEST(UtmTest, WestPositiveLongitude)
{
    utm u("AMG");
    ASSERT_EQ(u.GeoToGrid(false, 45.0, 100.3, -1), 0);
    EXPECT_EQ(u.zone, 14);
    EXPECT_LT(u.easting, 500000);
    EXPECT_GT(u.northing, 4900000);
}

TEST(UtmTest, PackedDegreesAndMinutes)
{
    utm packed("AMG"), decimal("AMG");
    // Form 1 is degrees, then minutes with a fraction: 33.4530 is 33 degrees 45.30 minutes, or
    // 33.755. Form 2 below would read the same digits as 45 minutes 30 seconds.
    ASSERT_EQ(packed.GeoToGrid(true, -33.4530, 150.3000, 1), 0);
    ASSERT_EQ(decimal.GeoToGrid(true, -33.755, 150.5, -1), 0);
    EXPECT_NEAR(packed.easting, decimal.easting, 0.01);
    EXPECT_NEAR(packed.northing, decimal.northing, 0.01);
    EXPECT_EQ(packed.zone, 56);
    utm dms("AMG");
    ASSERT_EQ(dms.GeoToGrid(true, -33.4518, 150.3000, 2), 0);  // 33 45' 18" = 33.755
    EXPECT_NEAR(dms.northing, decimal.northing, 0.01);
}

TEST(UtmTest, ZoneEdgesAndZeros)
{
    // An exact edge belongs to the eastern zone, and is projected there.
    utm edge("AMG");
    ASSERT_EQ(edge.GeoToGrid(true, -30.0, 150.0, -1), 0);
    EXPECT_EQ(edge.zone, 56);
    // Zone 56 has its meridian at 153, so 150 falls west of it; in zone 55, with 147, the easting
    // would be above 500000.
    EXPECT_LT(edge.easting, 500000);
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-30.0, 150.0, 3, 56), 0);
    EXPECT_NEAR(edge.easting, r.easting, 0.001);
    utm west("AMG");
    ASSERT_EQ(west.GeoToGrid(true, 40.0, -96.0, -1), 0);
    EXPECT_EQ(west.zone, 15);
    EXPECT_LT(west.easting, 500000);

    // The equator and Greenwich are places like any other: a following
    // point never keeps the previous result.
    utm u("AMG");
    ASSERT_EQ(u.GeoToGrid(true, -33.5, 150.5, -1), 0);
    ASSERT_EQ(u.GeoToGrid(true, 0.0, 150.5, -1), 0);
    EXPECT_NEAR(u.northing, 0.0, 1e-9);
    ASSERT_EQ(u.GeoToGrid(true, 51.4778, 0.0, -1), 0);
    EXPECT_EQ(u.zone, 31);
    EXPECT_LT(u.easting, 500000);
}

TEST(UtmTest, InputsThatCannotBeConvertedAreRefused)
{
    // 1e300 is finite, so a test for infinity alone would let it through.
    const double bad[][2] = {{NAN, 150}, {-33, NAN},      {-91, 150},
                             {95, 10},   {-33, INFINITY}, {-33, 1e300}};
    for (const auto& b : bad) {
        utm u("AMG");
        // Leaves a real result first, so the kNoValue checks show that a refusal clears it.
        ASSERT_EQ(u.GeoToGrid(true, -33.5, 150.5, -1), 0);
        EXPECT_EQ(u.GeoToGrid(true, b[0], b[1], -1), 1) << b[0] << " " << b[1];
        EXPECT_EQ(u.easting, utm::kNoValue);
        EXPECT_EQ(u.northing, utm::kNoValue);
    }
}
