/*
 * Checks the conversions that hang on a master bench, the point coded "mb", together with state
 * plane to UTM and the latitude and longitude attributes. The single-point functions are tested
 * first on bare coordinates and then serve as the yardstick for the whole-job conversions. Those
 * run on a fixture holding a temporary job and in-memory settings; their last flag chooses between
 * listing the results and writing them. Positions are captured before a call and compared
 * afterwards, which shows whether a refusal or a listing left the job unchanged. State plane
 * results are compared with the cs2cs program when it is installed.
 */
#include "coords/StatePlane83.h"
#include "coords/StatePlane27.h"
#include "coords/GeoidSettings.h"
#include "coords/JobConversions.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace master_bench_test {

using coords::ConversionReportPath;
using coords::EstablishMasterBenchReference;
using coords::FindMasterBench;
using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::InsertLatLong;
using coords::JobContext;
using coords::JobConversionResult;
using coords::kNoMasterBenchText;
using coords::kNoPointsText;
using coords::kNoStateZoneText;
using coords::kPointNotFoundText;
using coords::kZoneRangeText;
using coords::LocalToUtmJob;
using coords::ReadGeoid;
using coords::ReadLatLong;
using coords::StatePlaneToUtmJob;
using coords::TrimbleToUtmJob;
using coords::TrimbleToUtmStartValues;
using coords::UtmToLocalJob;

namespace {

// Metres in one US survey foot, about 0.3048006. Over 600000 m it differs from the 0.3048 m foot
// by almost 4 ft, so mixing up the two would far exceed the 0.01 m tolerance of the state plane
// test.
constexpr double kUsFoot = 1 / 3.2808333333333333;

// A job in a private temporary folder: root storage, point database,
// layers and attributes.
class MasterBenchJob : public ::testing::Test {
protected:
    // Builds the job from the outside in: folder, root storage, stream, then the database on that
    // stream, and last the links between database, layers and attributes.
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-bench-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        auto job = platform::Storage::CreateFile(m_folder + "/job.qrvdat");
        ASSERT_TRUE(job);
        m_root = job.handle;
        auto stream = m_root->CreateStream("database");
        ASSERT_TRUE(stream);
        m_stream = stream.handle;
        ASSERT_TRUE(m_points.Open(m_root.get(), m_stream.get(), &m_layers, "", m_folder + "/",
                                  "job", CPointDatabase::kAllFields));
        m_layers.SetPointDatabase(&m_points);
        m_points.SetAttributeTable(&m_attributes);
        // The state plane conversion stores its zone text in the current settings. Memory settings
        // take their place for the test, and the old ones are kept so that TearDown can put them
        // back.
        m_savedSettings = platform::CurrentSettingsPtr();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    }
    // The database must let go of the layer table, stream and root before those handles are
    // dropped, and the folder is removed only after the storage is released.
    void TearDown() override
    {
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_stream.reset();
        m_root.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        platform::SetCurrentSettings(m_savedSettings);
    }
    // Returns the record index. The code comes before the height in this helper, and a code of
    // "mb" in either case makes the point a bench.
    int Add(int number, double x, double y, const std::string& code = "", double height = 10)
    {
        return m_points.AddPoint("0", number, x, y, static_cast<float>(height), code, "", 0, 0, 0,
                                 1e15f, 0, true);
    }
    // The units used in these tests are 0 for metres, 1 for feet of 0.3048 m and 4 for US survey
    // feet.
    JobContext Job(int unit = 0)
    {
        return JobContext{&m_points, &m_attributes, m_root.get(), unit};
    }
    struct Pos {
        double x, y;
    };
    // Indexed by record and not by point number. Deleted points keep their record, so they are
    // part of the snapshot as well.
    std::vector<Pos> Positions() const
    {
        std::vector<Pos> p;
        for (int i = 0; i < m_points.GetCount(); ++i)
            p.push_back({m_points.GetX(i), m_points.GetY(i)});
        return p;
    }
    // With the default tolerance of 0 the coordinates must be equal to the last bit, which is how
    // the tests show that nothing was written. The count is asserted first because the loop
    // indexes the expected list by record.
    void ExpectPositions(const std::vector<Pos>& expected, double tolerance = 0)
    {
        ASSERT_EQ(static_cast<int>(expected.size()), m_points.GetCount());
        for (int i = 0; i < m_points.GetCount(); ++i) {
            EXPECT_NEAR(m_points.GetX(i), expected[i].x, tolerance) << "record " << i;
            EXPECT_NEAR(m_points.GetY(i), expected[i].y, tolerance) << "record " << i;
        }
    }

    std::string m_folder;
    std::shared_ptr<platform::Settings> m_savedSettings;
    std::shared_ptr<platform::Storage> m_root;
    std::shared_ptr<platform::Stream> m_stream;
    CLayerTable m_layers;
    CPointDatabase m_points;
    CAttributeTable m_attributes;
};

}  // namespace

// ---- single points ---------------------------------------------------------

TEST(MasterBenchPointTest, BenchKeepsItsCoordinatesBothWays)
{
    struct Bench {
        int zone;
        bool northern;
        double e, n;
    };
    // Benches in both hemispheres, in the first zone, and one at easting 500000, the central
    // meridian, where grid north and true north agree.
    const Bench benches[] = {{56, false, 612345.678, 6650123.456},
                             {14, true, 389846.58, 5406172.74},
                             {31, true, 500000.0, 5700000.0},
                             {1, false, 350000.0, 8000000.0}};
    for (const auto& b : benches) {
        // The two functions replace the point in place, so x and y are set afresh from the bench
        // before each direction is tried.
        double x = b.e, y = b.n;
        ASSERT_TRUE(LocalToUtmPoint(0, b.northern, b.zone, b.e, b.n, &x, &y));
        EXPECT_NEAR(x, b.e, 1e-4);
        EXPECT_NEAR(y, b.n, 1e-4);
        x = b.e;
        y = b.n;
        ASSERT_TRUE(UtmToLocalPoint(0, b.northern, b.zone, b.e, b.n, &x, &y));
        EXPECT_NEAR(x, b.e, 1e-4);
        EXPECT_NEAR(y, b.n, 1e-4);
    }
}

TEST(MasterBenchPointTest, RoundTripWithinATenthOfAMillimetreAt100Km)
{
    struct Bench {
        int zone;
        bool northern;
        double e, n;
    };
    const Bench benches[] = {{56, false, 612345.678, 6650123.456},
                             {14, true, 389846.58, 5406172.74},
                             {55, false, 500000.0, 6000000.0},
                             {33, true, 700000.0, 1200000.0}};
    for (const auto& b : benches) {
        // Twenty offsets around each bench, the farthest about 141 km away at a corner. The second
        // call takes the output of the first, so the pair must return the starting point to within
        // 0.1 mm.
        for (double de : {-100000.0, -35000.0, 0.0, 1000.0, 100000.0})
            for (double dn : {-100000.0, 0.0, 42000.0, 100000.0}) {
                double x = b.e + de, y = b.n + dn;
                ASSERT_TRUE(LocalToUtmPoint(0, b.northern, b.zone, b.e, b.n, &x, &y));
                ASSERT_TRUE(UtmToLocalPoint(0, b.northern, b.zone, b.e, b.n, &x, &y));
                EXPECT_NEAR(x, b.e + de, 1e-4) << b.zone << " " << de << " " << dn;
                EXPECT_NEAR(y, b.n + dn, 1e-4) << b.zone << " " << de << " " << dn;
            }
    }
}

TEST(MasterBenchPointTest, LocalAxesTurnByTheConvergence)
{
    // Bench well east of the meridian 153 in the south.
    const double be = 700000.0, bn = 6650000.0;
    // Easting 700000 is 200 km east of the central meridian, far enough for the convergence to
    // show clearly over 1000 m.
    double x = be + 1000.0, y = bn;
    ASSERT_TRUE(LocalToUtmPoint(0, false, 56, be, bn, &x, &y));
    EXPECT_GT(x - be, 1000.0);
    // A point due east on the local axes must come out south of the bench on the grid, by between
    // 1 m and 50 m over the 1000 m.
    EXPECT_LT(y - bn, -1.0);
    EXPECT_GT(y - bn, -50.0);
    Redfearn r;
    ASSERT_EQ(r.GridToGeo(be, bn, 56, false), 0);
    // The second call takes the latitude and longitude that the first one left in r, and converts
    // them back to obtain the point scale at the bench.
    ASSERT_EQ(r.GeoToGrid(r.latitude, r.longitude, 3, 56), 0);
    // The easting difference grows by the point scale over 0.9996.
    EXPECT_NEAR((x - be), 1000.0 * r.pointScale / 0.9996, 0.01);
}

TEST(MasterBenchPointTest, FeetInAndOut)
{
    const double be = 612345.678, bn = 6650123.456;
    double xm = be + 2500, ym = bn - 1300;
    ASSERT_TRUE(LocalToUtmPoint(0, false, 56, be, bn, &xm, &ym));
    // The same bench and point as above, given in feet. Converted back to metres, the result must
    // agree with the metre run.
    double xf = (be + 2500) / 0.3048, yf = (bn - 1300) / 0.3048;
    ASSERT_TRUE(LocalToUtmPoint(1, false, 56, be / 0.3048, bn / 0.3048, &xf, &yf));
    EXPECT_NEAR(xf * 0.3048, xm, 1e-6);
    EXPECT_NEAR(yf * 0.3048, ym, 1e-6);
}

TEST(MasterBenchPointTest, UnconvertibleInputLeavesThePointAlone)
{
    // UTM zones run from 1 to 60, so these lie just outside at both ends, plus a negative one.
    for (int zone : {0, 61, -1}) {
        double x = 1, y = 2;
        EXPECT_FALSE(LocalToUtmPoint(0, true, zone, 500000, 5000000, &x, &y));
        EXPECT_FALSE(UtmToLocalPoint(0, true, zone, 500000, 5000000, &x, &y));
        EXPECT_EQ(x, 1);
        EXPECT_EQ(y, 2);
    }
    double x = NAN, y = 2;
    EXPECT_FALSE(LocalToUtmPoint(0, true, 30, 500000, 5000000, &x, &y));
    // Only y is compared, since x is NaN and a NaN is not equal even to itself.
    EXPECT_EQ(y, 2);
}

// ---- the bench of a job -----------------------------------------------------

TEST_F(MasterBenchJob, FindsTheFirstLiveBenchWhateverItsCase)
{
    // FindMasterBench returns a record, so point 2 is record 1 and point 3 is record 2. Deleting a
    // point does not renumber the records after it.
    Add(1, 100, 100);
    Add(2, 200, 200, "mb");
    Add(3, 300, 300, "MB");
    EXPECT_EQ(FindMasterBench(m_points), 1);
    m_points.DeletePoint(2, true);
    EXPECT_EQ(FindMasterBench(m_points), 2);
    // The second argument lets deleted points count, so the deleted first bench is found again.
    EXPECT_EQ(FindMasterBench(m_points, true), 1);
    m_points.DeletePoint(3, true);
    EXPECT_EQ(FindMasterBench(m_points), -1);
}

TEST_F(MasterBenchJob, EstablishesTheReferenceInMetres)
{
    Add(1, 1000, 2000, "Mb", 30);
    MasterBenchReference bench;
    EXPECT_FALSE(bench.IsEstablished());
    // The job is in feet, but the reference keeps metres: 1000 ft becomes 304.8 and 2000 ft
    // becomes 609.6. The height check has a wider tolerance because heights are passed to the
    // database as float.
    ASSERT_TRUE(EstablishMasterBenchReference(bench, m_points, 1, -27.5, 151.25));
    EXPECT_TRUE(bench.IsEstablished());
    EXPECT_NEAR(bench.localEasting, 304.8, 1e-9);
    EXPECT_NEAR(bench.localNorthing, 609.6, 1e-9);
    EXPECT_NEAR(bench.localHeight, 30 * 0.3048, 1e-5);
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-27.5, 151.25, 3, -1), 0);
    EXPECT_EQ(bench.gridEasting, r.easting);
    EXPECT_EQ(bench.gridNorthing, r.northing);
    MasterBenchReference untouched;
    // Latitude 95 cannot be converted, and the reference must then stay unestablished instead of
    // half filled.
    EXPECT_FALSE(EstablishMasterBenchReference(untouched, m_points, 0, 95, 151.25));
    EXPECT_FALSE(untouched.IsEstablished());
    bench.Reset();
    EXPECT_FALSE(bench.IsEstablished());
}

// ---- whole-job bench conversions ----------------------------------------------

TEST_F(MasterBenchJob, TrimbleToUtmHoldsTheBenchAndTurnsTheRest)
{
    // Starts the job with type 2 in zone 56 south. After the conversion the type must be 0, and
    // the other settings must still be as written here.
    ASSERT_TRUE(WriteGeoidSettings(m_root.get(), 2, 56, 0, "0101  Alabama, East", 56, 0, -33.5,
                                   150.5, 1.5));
    const double be = 612345.678, bn = 6650123.456;
    // The point numbers are out of order and the bench is record 1, so confusing record order with
    // number order would show up in the listing. Point 7 is deleted to check that deleted records
    // are converted too.
    Add(5, be + 1500, bn + 200);
    Add(3, be, bn, "MB");
    Add(9, be - 800, bn - 2500);
    Add(7, be + 30, bn + 40);
    m_points.DeletePoint(7, true);
    const auto before = Positions();

    int zone = 0;
    bool northern = true;
    // Zone and hemisphere begin at values that differ from the stored ones, so the checks pass
    // only if the call fills in both.
    ASSERT_TRUE(TrimbleToUtmStartValues(m_root.get(), &zone, &northern));
    EXPECT_EQ(zone, 56);
    EXPECT_FALSE(northern);

    // The listing alone changes nothing.
    JobConversionResult report = TrimbleToUtmJob(Job(), zone, northern, false);
    ASSERT_TRUE(report.ok) << report.message;
    ExpectPositions(before);

    JobConversionResult r = TrimbleToUtmJob(Job(), zone, northern, true);
    ASSERT_TRUE(r.ok) << r.message;
    // The listing made without writing must be the same text as the one from the real run, so a
    // user sees in advance what will be stored.
    EXPECT_EQ(r.listing, report.listing);
    EXPECT_NEAR(m_points.GetX(1), be, 0.001);
    EXPECT_NEAR(m_points.GetY(1), bn, 0.001);
    // The other records, including the deleted one, must match the single-point function exactly.
    // That works only if the bench's original position serves as the reference throughout, even
    // after the bench itself has been written.
    for (int i : {0, 2, 3}) {
        double x = before[i].x, y = before[i].y;
        ASSERT_TRUE(LocalToUtmPoint(0, false, 56, be, bn, &x, &y));
        EXPECT_EQ(m_points.GetX(i), x);
        EXPECT_EQ(m_points.GetY(i), y);
    }
    EXPECT_EQ(m_points.FindPoint(9), 2);  // indexes rebuilt

    GeoidSettings g;
    ASSERT_EQ(ReadGeoid(m_root.get(), g), GeoidStatus::Ok);
    EXPECT_EQ(g, (GeoidSettings{0, 56, 0, "0101  Alabama, East", 56, 0, -33.5, 150.5, 1.5}));

    // The listing: bench lines, then every record in number order, deleted ones too.
    ASSERT_EQ(r.listing.size(), 5u + 4u);
    Redfearn atBench;
    // The bench's latitude and longitude come from its grid position, and converting them back
    // yields the scale and convergence for the first two lines.
    ASSERT_EQ(atBench.GridToGeo(be, bn, 56, false), 0);
    const double lat = atBench.latitude, lon = atBench.longitude;
    ASSERT_EQ(atBench.GeoToGrid(lat, lon, 3, 56), 0);
    char line[200];
    std::snprintf(line, sizeof line, "local scale 0.9996  utm scale %6.4f", atBench.pointScale);
    EXPECT_EQ(r.listing[0], line);
    std::snprintf(line, sizeof line, "convergence %6.4f decimal degrees",
                  atBench.convergence * 180 / M_PI);
    EXPECT_EQ(r.listing[1], line);
    EXPECT_EQ(r.listing[2], "Point      East         North           Latitude          Longitude");
    std::snprintf(line, sizeof line, "%8d%13.3f%13.3f%17.6f%17.6f   MB point", 3, be, bn, lat, lon);
    EXPECT_EQ(r.listing[3], line);
    EXPECT_EQ(r.listing[4],
              "Point      Old East     Old North       New East          New North      diff E     "
              "diff N");
    // Rows follow the point number index, so the record has to be looked up for each row. The
    // differences are taken from the stored coordinates, not from the rounded ones in the text.
    for (int p = 0; p < 4; ++p) {
        const int i = m_points.GetByNumberIndex(p);
        std::snprintf(line, sizeof line, "%8d%13.3f%13.3f%17.3f%17.3f%10.3f%10.3f",
                      m_points.GetPointNumber(i), before[i].x, before[i].y, m_points.GetX(i),
                      m_points.GetY(i), m_points.GetX(i) - before[i].x,
                      m_points.GetY(i) - before[i].y);
        EXPECT_EQ(r.listing[5 + p], line);
    }
    // The deleted point 7 appears with the number -7, padded to eight characters. The check asks
    // only that one of the four rows starts that way, whichever place the index gives it.
    EXPECT_NE(r.listing[5].find("      -7") == 0 || r.listing[6].find("      -7") == 0 ||
                  r.listing[7].find("      -7") == 0 || r.listing[8].find("      -7") == 0,
              false);
}

TEST_F(MasterBenchJob, UtmToLocalUndoesTrimbleToUtm)
{
    const double be = 389846.58, bn = 5406172.74;
    Add(1, be, bn, "mb");
    Add(2, be + 25000, bn - 12000);
    Add(3, be - 60000, bn + 90000);
    const auto before = Positions();
    ASSERT_TRUE(TrimbleToUtmJob(Job(), 14, true, true).ok);
    // The bench holds its position through the first conversion, so it can serve as the same
    // reference for the way back. Zone and hemisphere must be the same in both calls.
    JobConversionResult r = UtmToLocalJob(Job(), 14, true, true);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "coordinates converted to local");
    ExpectPositions(before, 1e-4);
}

TEST_F(MasterBenchJob, ConversionsInFeetMatchMetres)
{
    const double be = 612345.678, bn = 6650123.456;
    Add(1, be / 0.3048, bn / 0.3048, "mb");
    Add(2, (be + 4000) / 0.3048, (bn + 3000) / 0.3048);
    ASSERT_TRUE(TrimbleToUtmJob(Job(1), 56, false, true).ok);
    // The expected position is worked out in metres with the single-point function, and the job's
    // result in feet is converted to metres before comparing.
    double x = be + 4000, y = bn + 3000;
    ASSERT_TRUE(LocalToUtmPoint(0, false, 56, be, bn, &x, &y));
    EXPECT_NEAR(m_points.GetX(1) * 0.3048, x, 1e-6);
    EXPECT_NEAR(m_points.GetY(1) * 0.3048, y, 1e-6);
}

TEST_F(MasterBenchJob, LocalToUtmPutsTheBenchAtItsLatitudeAndLongitude)
{
    Add(1, 1000, 5000, "mb");
    Add(2, 1100, 5000);
    Add(3, 1000, 4000);
    const auto before = Positions();
    JobConversionResult report = LocalToUtmJob(Job(), -27.5, 151.25, false);
    ASSERT_TRUE(report.ok) << report.message;
    ExpectPositions(before);
    // Five heading lines and one row for each of the three points.
    ASSERT_EQ(report.listing.size(), 8u);
    EXPECT_EQ(report.listing[4],
              "Point      Old East     Old North       New East          New North");
    // The bench row starts with the number in 8 characters and two coordinates in 13 each, which
    // makes the 34 compared here. Ordinary rows use narrower columns of 12 for the old
    // coordinates.
    EXPECT_EQ(report.listing[3].substr(0, 34), "       1     1000.000     5000.000");

    ASSERT_TRUE(LocalToUtmJob(Job(), -27.5, 151.25, true).ok);
    Redfearn r;
    // Passes -1 where other calls name a zone. LocalToUtmJob gets no zone either, only a latitude
    // and longitude, so both have to arrive at the same grid.
    ASSERT_EQ(r.GeoToGrid(-27.5, 151.25, 3, -1), 0);
    EXPECT_NEAR(m_points.GetX(0), r.easting, 0.001);
    EXPECT_NEAR(m_points.GetY(0), r.northing, 0.001);
    char line[200];
    std::snprintf(line, sizeof line, "%8d%12.3f%12.3f%15.3f%15.3f", 2, 1100.0, 5000.0,
                  m_points.GetX(1), m_points.GetY(1));
    // Row 6 is the second point, after five heading lines and the bench. The report was made
    // before anything was written, yet it must show the coordinates now stored.
    EXPECT_EQ(report.listing[6], line);
    // 100 m east on the local grid: about 100 m of a grid with scale 0.9996.
    const double d =
        std::hypot(m_points.GetX(1) - m_points.GetX(0), m_points.GetY(1) - m_points.GetY(0));
    EXPECT_NEAR(d, 100.0 * r.pointScale / 0.9996, 0.02);
}

TEST_F(MasterBenchJob, LocalToUtmOnTheEquatorAndGreenwich)
{
    Add(1, 0, 0, "mb");
    Add(2, 0, 1000);
    // Zero is a real latitude and longitude here and must not be taken for a missing value.
    ASSERT_TRUE(LocalToUtmJob(Job(), 0.0, 0.0, true).ok);
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(0.0, 0.0, 3, -1), 0);
    EXPECT_NEAR(m_points.GetX(0), r.easting, 0.001);
    // Northing 0 shows that the equator is treated as northern; the southern convention would add
    // 10000000.
    EXPECT_NEAR(m_points.GetY(0), 0.0, 0.001);
    // 1000 m north of the bench, on the UTM scale 3 degrees off the meridian.
    EXPECT_NEAR(m_points.GetY(1), 1000.0 * r.pointScale / 0.9996, 0.01);
    // Convergence vanishes on the equator, so a point due north of the bench keeps the bench's
    // easting even away from the central meridian.
    EXPECT_NEAR(m_points.GetX(1), m_points.GetX(0), 0.01);
}

TEST_F(MasterBenchJob, RefusalsLeaveTheJobAlone)
{
    Add(1, 1000, 5000);
    Add(2, 1100, 5000);
    const auto before = Positions();
    // Without a bench all three conversions refuse, and the listing alone is refused with the same
    // text.
    EXPECT_EQ(LocalToUtmJob(Job(), -27.5, 151.25, true).message, kNoMasterBenchText);
    EXPECT_EQ(UtmToLocalJob(Job(), 56, false, true).message, kNoMasterBenchText);
    EXPECT_EQ(TrimbleToUtmJob(Job(), 56, false, true).message, kNoMasterBenchText);
    EXPECT_EQ(TrimbleToUtmJob(Job(), 56, false, false).message, kNoMasterBenchText);
    // Makes record 0 a bench, so that the calls below get past the bench check and reach the zone
    // and range checks.
    m_points.SetCode(0, "mb");
    EXPECT_EQ(TrimbleToUtmJob(Job(), 0, false, true).message, kZoneRangeText);
    EXPECT_EQ(UtmToLocalJob(Job(), 61, false, true).message, kZoneRangeText);
    EXPECT_FALSE(LocalToUtmJob(Job(), 95, 151.25, true).ok);
    EXPECT_FALSE(LocalToUtmJob(Job(), NAN, 151.25, true).ok);
    // A bench that is not a UTM position of the zone (1000 m easting, far south).
    EXPECT_FALSE(TrimbleToUtmJob(Job(), 56, false, true).ok);
    ExpectPositions(before);
    // A refused job must not store grid settings either, so the storage has no such element.
    EXPECT_FALSE(m_root->HasElement("geoid"));
}

TEST(MasterBenchReportPathTest, NameBesideTheJobUnlessItHasAFolder)
{
    // A bare name goes into the job folder, while a name with its own folder is used as given. The
    // .rtf ending is added in both cases.
    EXPECT_EQ(ConversionReportPath("/jobs/farm/", "localtoutm"), "/jobs/farm/localtoutm.rtf");
    EXPECT_EQ(ConversionReportPath("/jobs/farm/", "/tmp/x/report"), "/tmp/x/report.rtf");
}

// ---- state plane -------------------------------------------------------------

namespace {

// The shell's command -v exits with 0 when the program is found, and its output is discarded to
// keep the test log quiet.
bool HaveCs2cs()
{
    return std::system("command -v cs2cs >/dev/null 2>&1") == 0;
}

// Runs the points through cs2cs and returns the pairs it prints. If the pipe cannot be opened the
// result is empty, so a caller should compare the sizes before indexing.
std::vector<std::pair<double, double>> Cs2cs(const std::string& args,
                                             const std::vector<std::pair<double, double>>& in)
{
    // A writable array, because mkstemp replaces the X characters with the name it created.
    char path[] = "/tmp/bench-proj-XXXXXX";
    const int fd = mkstemp(path);
    {
        // The inner block closes the stream, which flushes the points to disk before cs2cs reads
        // the file.
        std::ofstream out(path);
        // The default of six digits would print a coordinate such as 1234567 as 1.23457e+06 and
        // lose metres.
        out.precision(15);
        for (const auto& p : in) out << p.first << ' ' << p.second << '\n';
    }
    close(fd);
    std::vector<std::pair<double, double>> result;
    FILE* pipe = popen(("cs2cs -f %.6f " + args + " < " + path).c_str(), "r");
    if (pipe) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            double x = 0, y = 0;
            // A line that does not begin with two numbers is dropped, so a point cs2cs could not
            // convert shows up as a shorter result.
            if (std::sscanf(line, "%lf %lf", &x, &y) == 2) result.emplace_back(x, y);
        }
        pclose(pipe);
    }
    std::remove(path);
    return result;
}

}  // namespace

TEST_F(MasterBenchJob, StatePlaneToUtmAgreesWithProj)
{
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs not installed";
    // North Dakota North (NAD83, metres) to UTM zone 14 (NAD83).
    const std::vector<std::pair<double, double>> spc = {
        {600000, 200000}, {620000, 150000}, {560000, 260000}};
    const auto expected = Cs2cs("EPSG:32120 EPSG:26914", spc);
    ASSERT_EQ(expected.size(), spc.size());
    for (int unit : {0, 4}) {
        SCOPED_TRACE(unit);
        // Both rounds share one fixture, so the converted points of the metre round have to go
        // before the survey foot round adds its own.
        m_points.Clear();
        // Job units per metre. In the second round 600000 m is entered as 1968500 ft, and results
        // are divided by the same factor to compare in metres.
        const double f = unit == 0 ? 1.0 : 1.0 / kUsFoot;
        for (size_t i = 0; i < spc.size(); ++i)
            Add(static_cast<int>(i) + 1, spc[i].first * f, spc[i].second * f, "", 123.5);
        JobConversionResult r = StatePlaneToUtmJob(Job(unit), "3301  North Dakota, North", nullptr);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.message, "State Plane to UTM conversion complete");
        for (size_t i = 0; i < spc.size(); ++i) {
            EXPECT_NEAR(m_points.GetX(static_cast<int>(i)) / f, expected[i].first, 0.01);
            EXPECT_NEAR(m_points.GetY(static_cast<int>(i)) / f, expected[i].second, 0.01);
            // The height stays 123.5 in both units, as this conversion changes only the horizontal
            // position.
            EXPECT_FLOAT_EQ(m_points.GetHeight(static_cast<int>(i)), 123.5f);
        }
        EXPECT_EQ(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane"),
                  "3301  North Dakota, North");
        int zone = 0, northern = 0, type = -1;
        // The conversion records the UTM grid it ended in: type 0, zone 14, northern. The starting
        // values differ from these, so stale variables cannot pass the checks.
        ASSERT_TRUE(GetGeoidType(m_root.get(), &type));
        ASSERT_TRUE(GetGeoidUtmZone(m_root.get(), &zone, &northern));
        EXPECT_EQ(type, 0);
        EXPECT_EQ(zone, 14);
        EXPECT_EQ(northern, 1);
    }
}

// A zone the 1983 system does not define is refused before any point is
// tried, with the reason; one of no system is named as such.
TEST_F(MasterBenchJob, StatePlaneZonesWithoutA1983DefinitionAreRefusedByName)
{
    // Looks for the first zone that is in the 1927 tables but not in the 1983 ones, so the test
    // doesn't depend on a fixed zone number. The loop ends as soon as one is found.
    int only1927 = 0;
    for (int zone = 1; zone <= 9999 && only1927 == 0; ++zone)
        if (coords::IsStatePlane27Zone(zone) && !coords::IsStatePlane83Zone(zone)) only1927 = zone;
    ASSERT_NE(only1927, 0) << "the 1927 system has zones the 1983 one dropped";
    Add(1, 600000, 200000);
    const auto before = Positions();
    const std::string text = std::to_string(only1927) + "  Old zone";
    JobConversionResult r = StatePlaneToUtmJob(Job(), text, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("has only a 1927 (NAD27) definition"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(std::to_string(only1927)), std::string::npos) << r.message;
    // Zone 9998 belongs to neither system, so the message differs from the one for a zone with
    // only a 1927 definition.
    r = StatePlaneToUtmJob(Job(), "9998  Nowhere", nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "9998 is not a state plane zone; no point was changed");
    ExpectPositions(before);
    EXPECT_FALSE(m_root->HasElement("geoid"));
}

TEST_F(MasterBenchJob, StatePlaneRefusalsLeaveTheJobAlone)
{
    // An empty job is refused even though the zone text is valid.
    EXPECT_EQ(StatePlaneToUtmJob(Job(), "3301  North Dakota, North", nullptr).message,
              kNoPointsText);
    // A first point far north of the contiguous states asks first.
    Add(1, 600000, 1650000);
    Add(2, 600000, 200000);
    const auto before = Positions();
    EXPECT_EQ(StatePlaneToUtmJob(Job(), "", nullptr).message, kNoStateZoneText);
    std::string asked;
    // Keeps the question for the checks below and answers no, which must cancel the conversion.
    auto no = [&asked](const std::string& q) {
        asked = q;
        return false;
    };
    EXPECT_FALSE(StatePlaneToUtmJob(Job(), "3301  North Dakota, North", no).ok);
    EXPECT_EQ(asked.rfind("Conversion looks wrong Lat:", 0), 0u) << asked;
    EXPECT_NE(asked.find("degs. Continue: Yes [No]?"), std::string::npos);
    // With no callback there is nobody to ask, and the doubtful position is refused just as if the
    // answer had been no.
    EXPECT_FALSE(StatePlaneToUtmJob(Job(), "3301  North Dakota, North", nullptr).ok);
    ExpectPositions(before);
    EXPECT_FALSE(m_root->HasElement("geoid"));
    // The zone text was stored all the same.
    EXPECT_EQ(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane"),
              "3301  North Dakota, North");

    auto yes = [](const std::string&) { return true; };
    // The step before writing runs once everything is converted; when it
    // declines, nothing is written.
    int beforeWritingCalls = 0;
    auto decline = [&beforeWritingCalls] {
        ++beforeWritingCalls;
        return false;
    };
    // The yes gets past the question about the position, so the refusal comes from the last step,
    // which must have run exactly once.
    EXPECT_FALSE(StatePlaneToUtmJob(Job(), "3301  North Dakota, North", yes, decline).ok);
    EXPECT_EQ(beforeWritingCalls, 1);
    ExpectPositions(before);
    EXPECT_FALSE(m_root->HasElement("geoid"));

    EXPECT_TRUE(
        StatePlaneToUtmJob(Job(), "3301  North Dakota, North", yes, [] { return true; }).ok);
    // Point 2 started with a northing of 200000, so a value above 5000000 shows that it really was
    // moved onto the UTM grid.
    EXPECT_GT(m_points.GetY(1), 5000000);
}

// ---- latitude and longitude attributes ----------------------------------------

TEST_F(MasterBenchJob, InsertLatLongMakesTheColumnsAndOverwritesItsCells)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 20, 0);
    // There is no point 4. The point is looked up before any column is made, so a failed call
    // leaves the attribute table empty.
    EXPECT_EQ(InsertLatLong(Job(), 4, -27, 151, 300).message, kPointNotFoundText);
    EXPECT_EQ(m_attributes.GetColumnCount(), 0);

    ASSERT_TRUE(InsertLatLong(Job(), 2, -27.5, 151.25, 312.5).ok);
    ASSERT_EQ(m_attributes.GetColumnCount(), 3);
    // Column names are found whatever their case, while the stored name keeps the spelling it was
    // created with.
    const int lat = m_attributes.FindColumn("latitude");
    const int lon = m_attributes.FindColumn("LONGITUDE");
    const int h = m_attributes.FindColumn("wgs84 height");
    ASSERT_GE(lat, 0);
    ASSERT_GE(lon, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(m_attributes.GetColumnName(lat), "Latitude");
    EXPECT_EQ(m_attributes.GetColumnType(h), CAttributeTable::kDouble);
    // The call names point number 2, but the attribute row is its record, 1. Row 0 was not touched
    // and reads as empty.
    EXPECT_EQ(m_attributes.GetDouble(1, lat), -27.5);
    EXPECT_EQ(m_attributes.GetDouble(1, h), 312.5);
    EXPECT_EQ(m_attributes.GetDouble(0, lat), CAttributeTable::kEmptyDouble);

    // A second call finds the existing columns and overwrites the cells; the column count stays at
    // 3.
    ASSERT_TRUE(InsertLatLong(Job(), 2, -27.75, 151.5, 1.0).ok);
    EXPECT_EQ(m_attributes.GetColumnCount(), 3);
    EXPECT_EQ(m_attributes.GetDouble(1, lat), -27.75);
    EXPECT_EQ(m_attributes.GetDouble(1, lon), 151.5);

    double la = 0, lo = 0;
    ASSERT_TRUE(ReadLatLong(Job(), 2, &la, &lo));
    EXPECT_EQ(la, -27.75);
    EXPECT_EQ(lo, 151.5);
    // Point 9 does not exist, so the read reports failure.
    EXPECT_FALSE(ReadLatLong(Job(), 9, &la, &lo));

    // The equator is a latitude like any other; nonsense is refused.
    ASSERT_TRUE(InsertLatLong(Job(), 3, 0.0, 0.0, 0.0).ok);
    EXPECT_EQ(m_attributes.GetDouble(2, lat), 0.0);
    // Latitude 91 and longitude 400 are out of range. Both calls fail and the zeros stored just
    // before stay in place.
    EXPECT_FALSE(InsertLatLong(Job(), 3, 91, 0, 0).ok);
    EXPECT_FALSE(InsertLatLong(Job(), 3, 0, 400, 0).ok);
    EXPECT_EQ(m_attributes.GetDouble(2, lon), 0.0);
    // A deleted point can't be given a position, even though its record still exists.
    m_points.DeletePoint(3, true);
    EXPECT_FALSE(InsertLatLong(Job(), 3, 1, 1, 1).ok);
}

}  // namespace master_bench_test
