// The engine side of the plan view's small tool commands: the elevation
// plot's standard bands, marks placed by latitude and longitude through the
// job's georeference, and the points laid along the links two sections share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "coords/StatePlane.h"
#include "core/PointDatabase.h"
#include "planview/CommonLinkPoints.h"
#include "planview/ElevationPlot.h"
#include "planview/GeoPosition.h"
#include "planview/MarkPoints.h"
#include "tests/support/DocTestSupport.h"

namespace plan_tool_commands_test {

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidMasterBenchLatLon;
using coords::kGeoidNotDefined;
using coords::kGeoidStatePlane;
using coords::kGeoidStreamName;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using coords::WriteGeoid;

using namespace planview;

namespace {

// ---- elevation plot bands ----------------------------------------------------------------------

TEST(ElevationBandsTest, TheStandardBandsRunFromCutThroughGradeToFill)
{
    const ElevationBands d = DefaultElevationBands();
    // Limits and colours pair up by index, eight of each. The last limit, 999, catches all larger
    // fills.
    EXPECT_EQ(d.limits, (std::vector<double>{-0.5, -0.3, -0.1, -0.0, 0.1, 0.3, 0.5, 999}));
    // The comparison above can't see this, because -0.0 equals 0.0.
    EXPECT_TRUE(std::signbit(d.limits[3]));  // negative zero, as stored
    EXPECT_EQ(d.colours, (std::vector<std::uint32_t>{0x0000FF, 0x000080, 0x000040, 0x008000,
                                                     0x008000, 0x400000, 0x800000, 0xFF0000}));
}

TEST(ElevationBandsTest, TheSetupStartsWithTheViewsBandsOnlyWhenBothListsMatch)
{
    struct Case {
        std::vector<double> limits;
        std::vector<std::uint32_t> colours;
        bool own;
    };
    // Both lists empty, lists of different length, and colours without limits all fall back to the
    // standard bands. Two empty lists do match in length, so being non-empty is a condition of its
    // own.
    const Case cases[] = {
        {{}, {}, false},
        {{1, 2, 3}, {1, 2}, false},
        {{}, {5}, false},
        {{1, 2}, {7, 8}, true},
    };
    for (const Case& c : cases) {
        const ElevationBands b = ElevationBandsForSetup(c.limits, c.colours);
        if (c.own) {
            EXPECT_EQ(b.limits, c.limits);
            EXPECT_EQ(b.colours, c.colours);
        } else {
            EXPECT_EQ(b.limits, DefaultElevationBands().limits) << c.limits.size();
        }
    }
}

// ---- latitude and longitude through the georeference -------------------------------------------

class GeoPositionTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    void Georeference(const GeoidSettings& g)
    {
        // The settings go into the job's storage, which Job() hands to the conversions, so a later
        // call replaces the earlier georeference.
        ASSERT_EQ(WriteGeoid(m_doc->GetJobStorage(), g), GeoidStatus::Ok);
    }
    // Built afresh for each conversion, so a test may change the unit, the points or the
    // georeference between calls. It borrows from m_doc and must not outlive it.
    GeoPositionJob Job() const
    {
        return {m_doc->GetJobStorage(), &m_doc->m_points, m_doc->m_nLengthUnit2};
    }
    // Converts to job coordinates and back. The 1e-9 degrees is about a tenth of a millimetre on
    // the ground. This shows only that the two directions undo each other: an error shared by both
    // would pass, which is why UTM is also compared with PROJ.
    void ExpectRoundTrip(double lat, double lon)
    {
        const GeoPositionResult at = LatLongToJobPosition(Job(), lat, lon);
        ASSERT_TRUE(at.ok) << at.message;
        double la = 0, lo = 0;
        ASSERT_TRUE(JobPositionToLatLong(Job(), at.easting, at.northing, la, lo));
        EXPECT_NEAR(la, lat, 1e-9);
        EXPECT_NEAR(lo, lon, 1e-9);
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

// PROJ's transverse Mercator for the same latitude and longitude.
bool ProjUtm(double lat, double lon, int zone, bool south, double& e, double& n)
{
    char command[256];
    // The longlat system takes longitude first, so the arguments are swapped against the parameter
    // order. The doubled percent sign leaves %.4f for cs2cs itself.
    std::snprintf(command, sizeof command,
                  "echo '%.10f %.10f' | cs2cs -f %%.4f +proj=longlat +datum=WGS84 +to "
                  "+proj=utm +zone=%d %s +datum=WGS84 2>/dev/null",
                  lon, lat, zone, south ? "+south" : "");
    FILE* p = ::popen(command, "r");
    if (!p) return false;
    double h = 0;
    const int got = std::fscanf(p, "%lf %lf %lf", &e, &n, &h);
    ::pclose(p);
    // Easting and northing are enough; the height is read but not needed. If cs2cs fails there is
    // no output and the result is false.
    return got >= 2;
}

// The field northern is 0 for the southern hemisphere. A unit of 1 means the job is in feet; the
// other cases use 0 for metres.
struct UtmCase {
    const char* name;
    double lat, lon;
    int zone, northern, unit;
};

// GeoPositionTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GeoPositionUtmTest : public GeoPositionTest, public testing::WithParamInterface<UtmCase> {};

TEST_P(GeoPositionUtmTest, UtmPositionsAgreeWithProjAndReadBackTheSame)
{
    const UtmCase& c = GetParam();
    GeoidSettings g;
    g.type = kGeoidUtmWgs84;
    g.utmZone = c.zone;
    g.utmNorthern = c.northern;
    Georeference(g);
    m_doc->m_nLengthUnit2 = c.unit;
    // Comes before the skip, so the round trip is checked even where cs2cs is not installed.
    ExpectRoundTrip(c.lat, c.lon);
    if (::system("command -v cs2cs >/dev/null 2>&1") != 0) GTEST_SKIP() << "cs2cs is missing";
    double pe = 0, pn = 0;
    ASSERT_TRUE(ProjUtm(c.lat, c.lon, c.zone, c.northern == 0, pe, pn));
    const GeoPositionResult at = LatLongToJobPosition(Job(), c.lat, c.lon);
    // This has to be the international foot. The US survey foot differs by 2 parts in a million,
    // about 9 m over Colorado's northing of some 4400 km, far outside the 5 mm allowed.
    const double toMetres = c.unit == 1 ? 0.3048 : 1.0;
    EXPECT_NEAR(at.easting * toMetres, pe, 0.005);
    EXPECT_NEAR(at.northing * toMetres, pn, 0.005);
}

// ZoneEdge lies at 150 degrees east, where zone 55 meets zone 56, 3 degrees from the central
// meridian at 147. The zone is taken from the settings and not worked out from the longitude.
INSTANTIATE_TEST_SUITE_P(Zones, GeoPositionUtmTest,
                         testing::Values(UtmCase{"Melbourne", -37.8136, 144.9631, 55, 0, 0},
                                         UtmCase{"London", 51.5072, -0.1276, 30, 1, 0},
                                         UtmCase{"ColoradoInFeet", 40.0150, -105.2705, 13, 1, 1},
                                         UtmCase{"ZoneEdge", -20.0, 150.0, 55, 0, 0}),
                         [](const testing::TestParamInfo<UtmCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GeoPositionTest, StatePlaneAndBothMasterBenchGridsReadBackTheSame)
{
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    ASSERT_FALSE(zones.empty());
    GeoidSettings g;
    g.type = kGeoidStatePlane;
    g.statePlaneZone = zones[0];  // Alabama East
    Georeference(g);
    // The position has to lie in the zone that comes first in the list, so a new order of zones
    // would call for another position here.
    ExpectRoundTrip(32.61, -85.48);

    // The local grid of a master bench, turned by 10 degrees.
    m_doc->AddPoint("0", 1, 1000, 2000, 50.0f, "MB", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    // Starts from fresh settings so that nothing of the state plane case carries over.
    g = GeoidSettings{};
    g.type = kGeoidMasterBenchLatLon;
    g.benchLatitude = -27.47;
    g.benchLongitude = 153.02;
    g.rotation = 10;
    Georeference(g);
    // Some 130 m south and 350 m east of the bench, far enough for the rotation to matter.
    ExpectRoundTrip(-27.4712, 153.0235);
    // At the bench itself the rotation has no effect, so the result must be the bench's own
    // coordinates, to a tenth of a millimetre.
    const GeoPositionResult bench = LatLongToJobPosition(Job(), -27.47, 153.02);
    ASSERT_TRUE(bench.ok);
    EXPECT_NEAR(bench.easting, 1000, 1e-4);
    EXPECT_NEAR(bench.northing, 2000, 1e-4);

    // Trimble FL2: the bench holds its UTM position.
    m_doc->m_points.SetX(m_doc->m_points.FindPoint(1), 502000, true);
    m_doc->m_points.SetY(m_doc->m_points.FindPoint(1), 6960000, true);
    g = GeoidSettings{};
    g.type = kGeoidTrimbleFl2;
    g.trimbleZone = 56;
    g.trimbleNorthern = 0;
    Georeference(g);
    ExpectRoundTrip(-27.48, 153.03);
}

TEST_F(GeoPositionTest, PositionsThatCannotBeConvertedAreRefusedWithTheirReason)
{
    struct Case {
        int type, zone;
        std::string stateZone;
        double lat, lon;
        const char* message;
    };
    // The first five rows use a valid position, so only what the georeference lacks can be the
    // reason. The last three have a zone and differ only in the position. The bench rows rely on
    // the fixture adding no points.
    const Case cases[] = {
        {kGeoidNotDefined, 0, "", 10, 10, kGeoNotDefinedText},
        {kGeoidUtmWgs84, 0, "", 10, 10, kGeoNoUtmZoneText},
        {kGeoidStatePlane, 0, "", 10, 10, kGeoNoStateZoneText},
        {kGeoidMasterBenchLatLon, 0, "", 10, 10, kGeoNoBenchText},
        {kGeoidTrimbleFl2, 0, "", 10, 10, kGeoNoBenchText},
        {kGeoidUtmWgs84, 55, "", 91, 10, kGeoRangeText},
        {kGeoidUtmWgs84, 55, "", 10, -181, kGeoRangeText},
        {kGeoidUtmWgs84, 55, "", 1e15, 10, kGeoRangeText},
    };
    for (const Case& c : cases) {
        GeoidSettings g;
        g.type = c.type;
        g.utmZone = c.zone;
        g.statePlaneZone = c.stateZone;
        Georeference(g);
        const GeoPositionResult r = LatLongToJobPosition(Job(), c.lat, c.lon);
        EXPECT_FALSE(r.ok) << c.type;
        EXPECT_EQ(r.message, c.message) << c.type;
    }
    // A job without a georeference at all.
    m_doc->GetJobStorage()->DestroyElement(kGeoidStreamName);
    EXPECT_EQ(LatLongToJobPosition(Job(), 10, 10).message, kGeoNotDefinedText);
}

TEST_F(GeoPositionTest, AMarkByLatitudeAndLongitudeIsAddedWhereTheGeoreferencePutsIt)
{
    GeoidSettings g;
    g.type = kGeoidUtmWgs84;
    g.utmZone = 55;
    g.utmNorthern = 0;
    Georeference(g);
    MarkRequest r;
    r.kind = 0;
    r.source = MarkSource::LatLong;
    r.latitude = -37.8136;
    r.longitude = 144.9631;
    r.height = 31.5;
    std::string why;
    const std::int32_t n = ApplyMark(*m_doc, r, &why);
    ASSERT_EQ(n, 1) << why;
    const std::int32_t record = m_doc->m_points.FindPoint(n);
    const GeoPositionResult at = LatLongToJobPosition(Job(), r.latitude, r.longitude);
    // Compared exactly, because the mark has to go through the same conversion and not a rounded
    // copy of it.
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(record), at.easting);
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetY(record), at.northing);
    EXPECT_EQ(m_doc->m_points.GetCode(record), "MB");
    EXPECT_EQ(m_doc->m_points.GetLayerName(record), "BM");
    EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetHeight(record)), 31.5f);
    // Without a zone: refused, nothing added.
    g.utmZone = 0;
    // The same request is sent again, with only the zone taken away.
    Georeference(g);
    EXPECT_EQ(ApplyMark(*m_doc, r, &why), -1);
    EXPECT_EQ(why, kGeoNoUtmZoneText);
    // Number 2 is the next free one, so its absence shows that the refusal came before a point was
    // added.
    EXPECT_LT(m_doc->m_points.FindPoint(2), 0);
}

// ---- points along common links ----------------------------------------------------------------

// Closed outlines (the first vertex repeated at the end, as sections give them).
std::vector<double> Ring(std::vector<double> v)
{
    // Needs at least one value, since front() of an empty vector is undefined. Four corners become
    // five entries.
    v.push_back(v.front());
    return v;
}

TEST(CommonLinksTest, OnlyLinksOnTwoOutlinesStayOneCopyEach)
{
    // Squares A (0..10) and B (10..20) share x = 10; C (20..30) shares x = 20 with B.
    const auto X = [](double x0) { return Ring({x0, x0 + 10, x0 + 10, x0}); };
    const std::vector<double> Y = Ring({0, 0, 10, 10});
    // A runs up the shared side from (10, 0) to (10, 10) and B runs down it, so a link has to
    // match in either direction.
    auto links = CommonLinks({X(0), X(10)}, {Y, Y});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_DOUBLE_EQ(links[0].x1, 10);
    EXPECT_DOUBLE_EQ(links[0].x2, 10);
    EXPECT_EQ(CommonLinks({X(0), X(10), X(20)}, {Y, Y, Y}).size(), 2u);
    EXPECT_TRUE(CommonLinks({X(0), X(20)}, {Y, Y}).empty());
    // A link on three outlines leaves one copy: with B twice, B's three other
    // links and the link A shares with both copies of B.
    EXPECT_EQ(CommonLinks({X(0), X(10), X(10)}, {Y, Y, Y}).size(), 4u);
    // Within 0.001 is the same place.
    auto nudged = X(10);
    // Entries 0, 3 and 4 are the ones with x = 10. Entry 4 repeats entry 0 and must move with it,
    // or the outline would no longer be closed.
    nudged[0] += 0.0005;
    nudged[3] += 0.0005;
    nudged[4] += 0.0005;
    EXPECT_EQ(CommonLinks({X(0), nudged}, {Y, Y}).size(), 1u);
}

class CommonLinkPointsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // One point with number 7, so that the default next number is 8, one above the highest.
        // Marks, in contrast, take the first free number.
        m_doc->AddPoint("0", 7, 0, 0, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(CommonLinkPointsTest, RequestsAreCheckedInOrder)
{
    CommonLinkPointsRequest r = DefaultCommonLinkPointsRequest(*m_doc);
    EXPECT_EQ(r.nextNumber, 8);
    EXPECT_DOUBLE_EQ(r.offset, 0.5);
    EXPECT_DOUBLE_EQ(r.spacing, 5.0);
    EXPECT_EQ(CheckCommonLinkPointsRequest(*m_doc, r), "");
    struct Case {
        double spacing, offset;
        int next;
        const char* message;
    };
    // The rows break several rules at once to show which is told first: spacing, then offset, then
    // number. Signs are ignored, so -0.4 is too close while -5 and -100 pass. A spacing of exactly
    // 0.5 is allowed, and 7 fails because it is already taken.
    for (const Case c :
         {Case{0.4, 500, 1, kPointsTooCloseText}, Case{-0.4, 0, 8, kPointsTooCloseText},
          Case{0.5, 100.5, 1, kPointsTooFarText}, Case{-5, -100, 7, kNumberTooSmallText}}) {
        // The request lists number, offset and spacing, the reverse of the order in Case.
        EXPECT_EQ(CheckCommonLinkPointsRequest(*m_doc, {c.next, c.offset, c.spacing}), c.message)
            << c.spacing << " " << c.offset;
    }
}

TEST_F(CommonLinkPointsTest, PointsGoToBothSidesOrOnTheLinkWithoutAnOffset)
{
    const std::vector<OutlineLink> links{{10, 0, 10, 10}};  // northwards
    // Stations fall at 0 and 5 along the 10 m link, with a point on each side, so 4 points come
    // out. The link's end at 10 gets none.
    EXPECT_EQ(AddCommonLinkPoints(*m_doc, links, {8, 0.5, 5}), 4);
    CPointDatabase& p = m_doc->m_points;
    // Left of north (bearing - 90) first, then right.
    const double expected[4][2] = {{9.5, 0}, {10.5, 0}, {9.5, 5}, {10.5, 5}};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t r = p.FindPoint(8 + k);
        ASSERT_GE(r, 0) << k;
        EXPECT_NEAR(p.GetX(r), expected[k][0], 1e-9) << k;
        EXPECT_NEAR(p.GetY(r), expected[k][1], 1e-9) << k;
        EXPECT_EQ(p.GetDescription(r), "$link points");
        // No surface: no height.
        EXPECT_GT(std::fabs(p.GetHeight(r)), 1e10);
    }
    // Without an offset both sides would coincide, so each station gives one point. They are
    // numbered 20, 21 and 22, and the last is at (10, 8).
    EXPECT_EQ(AddCommonLinkPoints(*m_doc, links, {20, 0, 4}), 3);  // t = 0, 4, 8 on the link
    EXPECT_NEAR(p.GetX(p.FindPoint(22)), 10, 1e-9);
    EXPECT_NEAR(p.GetY(p.FindPoint(22)), 8, 1e-9);
}

}  // namespace

}  // namespace plan_tool_commands_test
