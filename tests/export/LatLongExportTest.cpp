// The lat/long export: positions against PROJ for the three coordinate
// choices, the band pieces of the shading, the point lists and the KML
// document as GDAL's KML driver reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <regex>

#include "coords/StatePlane.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "export/KmlExport.h"
#include "export/LatLongExport.h"
#include "gridlp/GradingGrid.h"
#include "hydrology/DrainageLines.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "surface/ShadeBands.h"
#include "tests/support/ProjRunner.h"
#include "tests/support/ExportTestSupport.h"

using surface::SurfaceColourBand;

namespace {

using exportfmt::LatLongExport;
using projtest::Points;

// Gathers whatever the command prints on standard output; the exit status from pclose is dropped,
// so callers that care about failures add 2>&1 and search the text. If the pipe can't be opened
// the result is an empty string, which the later searches then report as missing text.
std::string RunShell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Replaces the exporter's opener with one that records paths, so a test can see which files the
// export would have shown without starting a viewer. The hook is set on the class and not on one
// exporter, so it outlives the LatLongExport objects of a test and has to be taken out again in
// TearDown.
class LatLongExportTest : public exporttest::ExportTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the job is there for as long
        // as the hook is.
        ExportTest::SetUp();
        LatLongExport::SetOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    void TearDown() override
    {
        // The hook captures this fixture; left in place, it would point at a destroyed object when
        // the next export runs.
        LatLongExport::SetOpenerForTesting(nullptr);
        ExportTest::TearDown();
    }
    // Points 1..n on a ring about (cx, cy), the first coded as given.
    void Ring(double cx, double cy, int n, double radius, const std::string& firstCode = "mb")
    {
        // Point i + 1 stands at the angle 2 * pi * i / n, so with n = 9 point 2 is at 40 degrees.
        // The heights rise by one from 10, and the points after the first are coded grd.
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            // The factor 0 for i == 0 puts the first point exactly on the centre, not on the ring.
            // The bench test relies on this: its mb point must be at (1000, 2000).
            Add(i + 1, cx + radius * std::cos(a) * (i == 0 ? 0 : 1),
                cy + radius * std::sin(a) * (i == 0 ? 0 : 1), 10.0 + i, i == 0 ? firstCode : "grd");
        }
    }
    // Returns the positions in store order, so entry i of PROJ's answer belongs to point index i
    // of the job.
    Points JobXY()
    {
        Points p;
        for (int i = 0; i < m_doc->m_points.GetCount(); ++i)
            p.emplace_back(m_doc->m_points.GetX(i), m_doc->m_points.GetY(i));
        return p;
    }
    // Paths handed to the opener, in the order the exports were made.
    std::vector<std::string> m_opened;
};

// The UTM choice of a southern zone against PROJ, in metres and in feet.
TEST_F(LatLongExportTest, UtmAgreesWithProj)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs missing";
    Ring(500000, 6000000, 9, 40000);
    LatLongExport e(*m_doc);
    e.options.choice = exportfmt::kLatLongUtm;
    e.options.utmZone = 55;
    e.options.hemisphere = 1;
    double lat = 0, lon = 0;
    ASSERT_TRUE(e.LocalToLatLong(500000, 6000000, lat, lon));
    // An easting of 500000 is the central meridian, and zone 55 has its meridian at 55 * 6 - 183 =
    // 147 degrees. No series terms in longitude are left there, so the test can ask for equality.
    EXPECT_DOUBLE_EQ(lon, 147.0);
    EXPECT_LT(lat, 0);
    const Points proj = projtest::RunCs2cs(
        "+proj=utm +zone=55 +south +ellps=WGS84 +to +proj=longlat +ellps=WGS84", JobXY());
    // Stops the test here when cs2cs fails or drops a line, because the loop below indexes the
    // list without a check.
    ASSERT_EQ(proj.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(e.LocalToLatLong(m_doc->m_points.GetX(i), m_doc->m_points.GetY(i), lat, lon));
        // 1e-8 of a degree is about a millimetre on the ground. With +proj=longlat the longitude
        // comes first in each pair.
        EXPECT_NEAR(lon, proj[i].first, 1e-8) << i;
        EXPECT_NEAR(lat, proj[i].second, 1e-8) << i;
    }
    // A job in feet: positions become metres first.
    m_doc->m_nLengthUnit = 1;
    // The same ground position as above, written in feet: 500000 / 0.3048 turned back into metres
    // is 500000 again. The division and multiplication may each round, hence a small tolerance in
    // place of equality.
    ASSERT_TRUE(e.LocalToLatLong(500000 / 0.3048, 6000000 / 0.3048, lat, lon));
    EXPECT_NEAR(lon, 147.0, 1e-10);
}

// State plane, Nebraska (metres), against PROJ's EPSG:32104 -> NAD83.
TEST_F(LatLongExportTest, StatePlaneAgreesWithProj)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs missing";
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    std::string nebraska;
    // rfind with start 0 finds a match at the very beginning or none, so this tests whether the
    // zone's text starts with 2600. The full text is kept because the option takes the list entry,
    // not the number.
    for (const auto& z : zones)
        if (z.rfind("2600", 0) == 0) nebraska = z;
    ASSERT_FALSE(nebraska.empty());
    Ring(500000, 200000, 7, 30000);
    LatLongExport e(*m_doc);
    e.options.choice = exportfmt::kLatLongStatePlane;
    e.options.statePlaneZone = nebraska;
    e.options.path = Path("ne.kml");
    // Gives the export something to put out, so that BuildExport gets through to its end.
    e.options.points = true;
    std::vector<std::string> lines;
    // Called before LocalToLatLong on purpose: the conversions read the stored zone, so without
    // this step they would not know of Nebraska.
    ASSERT_TRUE(
        e.BuildExport(exportfmt::kLatLongCsv, lines));  // stores the zone for the conversions
    EXPECT_EQ(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane"), nebraska);
    const Points proj = projtest::RunCs2cs("EPSG:32104 EPSG:4269", JobXY());
    ASSERT_EQ(proj.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        double lat = 0, lon = 0;
        ASSERT_TRUE(e.LocalToLatLong(m_doc->m_points.GetX(i), m_doc->m_points.GetY(i), lat, lon));
        // With EPSG codes PROJ keeps the axis order of the authority, and EPSG:4269 has latitude
        // first. That is why first and second are swapped here against the UTM test.
        EXPECT_NEAR(lat, proj[i].first, 1e-8) << i;
        EXPECT_NEAR(lon, proj[i].second, 1e-8) << i;
    }
}

// A local grid tied to the bench: a transverse Mercator through the bench's
// meridian with the bench's UTM easting as false easting, shifted so that
// the bench lands on its own latitude.
TEST_F(LatLongExportTest, MasterBenchAgreesWithProjAndKeepsTheBench)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs missing";
    // The mb point lies at (1000, 2000) in the middle of the ring, and the local grid is tied to
    // the bench position given in the options.
    Ring(1000, 2000, 8, 900);
    const double benchLat = -27.5, benchLon = 151.3;
    LatLongExport e(*m_doc);
    e.options.choice = exportfmt::kLatLongMasterBench;
    e.options.benchLatitude = benchLat;
    e.options.benchLongitude = benchLon;
    double lat = 0, lon = 0;
    // The bench itself must come back as its own latitude and longitude, which the 1e-12 below
    // asks for almost to the last digit.
    ASSERT_TRUE(e.LocalToLatLong(1000, 2000, lat, lon));
    EXPECT_NEAR(lat, benchLat, 1e-12);
    EXPECT_NEAR(lon, benchLon, 1e-12);

    // Finds the bench's grid position in the ordinary UTM zone. Longitude 151.3 falls in zone 56,
    // which runs from 150 to 156, so the bench is well off the zone's meridian of 153.
    const Points grid =
        projtest::RunCs2cs("+proj=longlat +ellps=WGS84 +to +proj=utm +zone=56 +south +ellps=WGS84",
                           {{benchLon, benchLat}});
    ASSERT_EQ(grid.size(), 1u);
    const double ge = grid[0].first, gn = grid[0].second;
    // The bench goes in front as entry 0, so point i of the job is entry i + 1 of PROJ's answer.
    Points local{{ge, gn}};
    // Moves each local point by its offset from the bench: a point at (1900, 2000) becomes (ge +
    // 900, gn).
    for (int i = 0; i < 8; ++i)
        local.emplace_back(ge + m_doc->m_points.GetX(i) - 1000,
                           gn + m_doc->m_points.GetY(i) - 2000);
    // The meridian goes through the bench and x_0 is the bench's UTM easting, so x = ge comes out
    // at longitude 151.3. Scale and false northing stay those of southern UTM.
    const Points proj = projtest::RunCs2cs(
        "+proj=tmerc +lat_0=0 +lon_0=151.3 +k=0.9996 +x_0=" + std::to_string(ge) +
            " +y_0=10000000 +ellps=WGS84 +to +proj=longlat +ellps=WGS84",
        local);
    ASSERT_EQ(proj.size(), 9u);
    // The northing gn was found on the projection about 153 but is read here on the one about
    // 151.3, so PROJ gives the bench a slightly different latitude. The exporter takes this
    // constant shift off, and the comparison below must do the same.
    const double dLat = proj[0].second - benchLat;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(e.LocalToLatLong(m_doc->m_points.GetX(i), m_doc->m_points.GetY(i), lat, lon));
        EXPECT_NEAR(lon, proj[i + 1].first, 1e-8) << i;
        EXPECT_NEAR(lat, proj[i + 1].second - dLat, 1e-8) << i;
    }
    // Rotation 90: a point north of the bench lands where one east of it would.
    double latE = 0, lonE = 0;
    // Taken while the rotation is still at its unset value, as the reference for the turned grid.
    // The order matters, since the same exporter is changed on the next line.
    ASSERT_TRUE(e.LocalToLatLong(1100, 2000, latE, lonE));
    e.options.rotation = 90;
    // The offset (0, 100) from the bench, turned clockwise by 90 degrees, is (100, 0), the offset
    // of the reference point.
    ASSERT_TRUE(e.LocalToLatLong(1000, 2100, lat, lon));
    EXPECT_NEAR(lat, latE, 1e-11);
    EXPECT_NEAR(lon, lonE, 1e-11);
}

// The one point of the job is coded mb1, not the plain mb of the other tests, and the export is
// expected to find no bench. An empty path from WriteExport is the sign of failure.
TEST_F(LatLongExportTest, MasterBenchMissingFailsWithItsMessageAndWritesNothing)
{
    Add(1, 0, 0, 1, "mb1");
    LatLongExport e(*m_doc);
    e.options.choice = exportfmt::kLatLongMasterBench;
    e.options.path = Path("farm.kml");
    e.options.points = true;
    EXPECT_TRUE(e.WriteExport(exportfmt::kLatLongCsv).empty());
    EXPECT_TRUE(m_prompt->Saw("No master bench point found."));
    // The option names farm.kml, but the CSV format puts its own ending on the path, so farm.csv
    // is the name to look for.
    EXPECT_FALSE(std::filesystem::exists(Path("farm.csv")));
    EXPECT_TRUE(m_opened.empty());
}

// Every piece the band cutter gives lies in one band, and the pieces of a
// triangle below the top band add up to its plan area.
TEST(ShadeBandPieces, CoverEachTriangleExactlyOnce)
{
    // A fixed seed gives the same triangles on each run with a given library, so the triangle
    // number in a failure message can be followed up.
    std::mt19937 rng(44);
    std::uniform_real_distribution<double> xy(0, 100), z(0, 10);
    std::vector<SurfaceColourBand> bands;
    // The limits run 1.2, 2.4 and so on to 10.8, while the heights stay within 0 to 10.
    for (int k = 1; k <= 9; ++k) bands.push_back({k * 1.2, static_cast<std::uint32_t>(k)});
    // The high last limit makes sure that no part of a triangle lies above the bands, as such a
    // part would be left out and the areas would not add up.
    bands.push_back({1e9, 99});
    // Adds up the plan areas of the pieces it is given. The absolute value is taken for each
    // piece, so the direction in which a piece is listed does not matter.
    struct Collect : surface::ShadeSink {
        double area = 0;
        void FillPolygon(const surface::ShadePoint* c, int n, std::uint32_t) override
        {
            double s = 0;
            // The shoelace sum; the modulo joins the last corner to the first. For a unit square
            // the terms add up to 2 or -2, and half of the size is the area 1.
            for (int i = 0; i < n; ++i) s += c[i].x * c[(i + 1) % n].y - c[(i + 1) % n].x * c[i].y;
            area += std::fabs(s) / 2;
        }
    };
    for (int t = 0; t < 2000; ++t) {
        surface::ShadePoint c[3];
        for (auto& p : c)
            p = {xy(rng), xy(rng), t % 10 == 0 ? 3.6 : z(rng)};  // some exactly on a band
        // Two corners of equal height leave no height difference to interpolate over along that
        // edge, a case the cutter must get through without dividing by zero.
        if (t % 7 == 0) c[1].z = c[0].z;                         // a level edge
        const double tri = std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) -
                                     (c[2].x - c[0].x) * (c[1].y - c[0].y)) /
                           2;
        // The tolerance below is relative to the area, so for a sliver the plain rounding of
        // coordinates up to 100 would be larger than what is allowed.
        if (tri < 1e-3) continue;
        Collect sink;
        surface::SplitTriangleByBands(c, bands, false, 0, &sink, nullptr);
        // A sum below the triangle's area means a gap between pieces, and one above it means an
        // overlap.
        EXPECT_NEAR(sink.area, tri, tri * 1e-9) << "triangle " << t;
    }
}

TEST(ShadeBandPieces, CounterClockwiseOrder)
{
    // The list is flat, x before y: (0,0), (0,1), (1,1), (1,0) runs clockwise. The reversal must
    // swap whole pairs, giving (1,0), (1,1), (0,1), (0,0), and not turn x into y.
    std::vector<double> cw{0, 0, 0, 1, 1, 1, 1, 0};
    exportfmt::MakeCounterClockwise(cw);
    EXPECT_EQ(cw, (std::vector<double>{1, 0, 1, 1, 0, 1, 0, 0}));
    std::vector<double> ccw{0, 0, 1, 0, 1, 1, 0, 1};
    // A ring already in the right order must come back untouched, with the same starting corner.
    const auto before = ccw;
    exportfmt::MakeCounterClockwise(ccw);
    EXPECT_EQ(ccw, before);
}

// The shading of a job surface: pieces of band colours covering it.
TEST_F(LatLongExportTest, ShadeBandsOfTheCurrentSurface)
{
    Add(1, 0, 0, 1.0, "a");
    Add(2, 10, 0, 2.0, "b");
    Add(3, 0, 10, 3.0, "c");
    Add(4, 10, 10, 12.0, "d");
    // The two triangles share the edge from point 2 to point 3 and together fill the 10 by 10
    // square, 100 in plan.
    AddSurface(0, 1, {{1, 2, 3}, {2, 4, 3}});
    CSurfaceParams* params = List().FindByNumber(1);
    ASSERT_NE(params, nullptr);
    params->SetShadingMode(surface::kShadeByHeight);
    // Colours have red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. A band reaches up
    // to its limit from the one before.
    params->AddColourBand(1.5, 0x0000FF);
    params->AddColourBand(10.0, 0xFF0000);
    m_doc->m_nCurrentSurface = 1;
    const auto pieces = exportfmt::BuildShadeBands(*m_doc);
    // First triangle: one red piece below 1.5, two blue above. Second: the
    // part above 10 is left out.
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].colour, 0x0000FFu);
    EXPECT_EQ(pieces[1].colour, 0xFF0000u);
    double area = 0;
    // Taken by value, because MakeCounterClockwise reorders the list in place.
    for (auto p : pieces) {
        exportfmt::MakeCounterClockwise(p.xy);
        const std::size_t n = p.xy.size() / 2;
        double s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += p.xy[2 * i] * p.xy[2 * ((i + 1) % n) + 1] -
                 p.xy[2 * ((i + 1) % n)] * p.xy[2 * i + 1];
        // The signed sum, without an absolute value, so a piece left in clockwise order would show
        // here as negative.
        EXPECT_GT(s, 0);
        area += s / 2;
    }
    // The first triangle, with heights 1 to 3, is shaded in full and gives 50. The second loses
    // the corner above 10 at point 4: 2/10 along one edge and 2/9 along the other, so 50 * 0.2 *
    // 0.222 = 2.2 is missing and the total is about 97.8.
    EXPECT_GT(area, 50.0);
    EXPECT_LT(area, 100.0);
    // The colour bands are still in place; the change of mode alone must stop the height shading.
    params->SetShadingMode(surface::kShadeBySlope);
    EXPECT_TRUE(exportfmt::BuildShadeBands(*m_doc).empty());
}

TEST_F(LatLongExportTest, PointListsKeepTheirWidthsAndNames)
{
    // Point 2 is added before point 1, while the list below is expected in order of point number.
    Add(2, 500010, 6000020, 1, "grd");
    Add(1, 500000, 6000000, 1, "BM1");
    LatLongExport e(*m_doc);
    e.options.hemisphere = 1;
    e.options.path = Path("farm.kml");
    // No entity: points by default, after the message.
    EXPECT_EQ(e.WriteExport(exportfmt::kLatLongCsv), Path("farm.csv"));
    // None of the entity options was set, so the user is told, and the points are put out in their
    // place.
    EXPECT_TRUE(m_prompt->Saw(exportfmt::kLatLongNoEntities));
    const std::string csv = exporttest::ReadFile(Path("farm.csv"));
    // The columns are right-aligned: 10 characters for the number, 17 each for east and north. The
    // rfind with start 0 pins this to the beginning of the file.
    EXPECT_EQ(csv.rfind("Point,East,North,Latitude,Longitude\r\n         1,       500000.000,      "
                        "6000000.000,",
                        0),
              0u)
        << csv;
    EXPECT_NE(csv.find("\r\n         2,       500010.000,      6000020.000,"), std::string::npos);
    // Nine decimals of a degree: a tenth of a millimetre, as the georeference
    // dialogs show them.
    EXPECT_NE(csv.find(",       147.000000000\r\n"), std::string::npos) << csv;
    // The same exporter is used again with the same path option, and just the ending follows the
    // format.
    EXPECT_EQ(e.WriteExport(exportfmt::kLatLongRtf), Path("farm.rtf"));
    EXPECT_NE(exporttest::ReadFile(Path("farm.rtf")).find("{\\rtf1"), std::string::npos);
    // One path per export, in the order written.
    EXPECT_EQ(m_opened, (std::vector<std::string>{Path("farm.csv"), Path("farm.rtf")}));
}

// GDAL's KML driver reads the document: its placemarks and coordinates,
// which agree with PROJ.
TEST_F(LatLongExportTest, KmlReadsBackThroughGdal)
{
    if (!projtest::HaveCs2cs() || std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cs2cs or ogrinfo missing";
    Add(1, 500000, 6000000, 10, "mb");
    Add(2, 500100, 6000000, 11, "grd");
    Add(3, 500100, 6000100, 12, "grd");
    // A code with markup characters, so that a missing escape would make the document unreadable
    // to the driver.
    Add(4, 500000, 6000100, 13, "a&b<c>");
    auto* store = new CStringStore("lines");
    store->SetPointDatabase(&m_doc->m_points);
    store->AddStringEx("open & shut", 0, 0x0000FF, 1, 1, "", 1, 1, "");
    for (int v : {1, 2, 3}) store->AddVertex(v, 0);
    store->AddStringEx("ring", 0, 0x00FF00, 1, 1, "", 1, 1, "");
    // The ring is closed by naming point 1 again at the end, which makes five vertices.
    for (int v : {1, 2, 3, 4, 1}) store->AddVertex(v, 0);
    m_doc->AddStringsToFolder(store, 0, 0);
    AddSurface(0, 1, {{1, 2, 3}, {1, 3, 4}});
    CSurfaceParams* params = List().FindByNumber(1);
    params->SetShadingMode(surface::kShadeByHeight);
    // The corner heights are 10, 11, 12 and 10, 12, 13, so the limit 11.5 cuts both triangles.
    // Nothing reaches 20, so the whole square is shaded.
    params->AddColourBand(11.5, 0x0000FF);
    params->AddColourBand(20.0, 0xFF0000);
    m_doc->m_nCurrentSurface = 1;

    LatLongExport e(*m_doc);
    e.options.hemisphere = 1;
    e.options.path = Path("farm.kml");
    e.options.label = 1;
    e.options.controlPoints = e.options.points = e.options.strings = true;
    e.options.background = e.options.triangles = true;
    ASSERT_EQ(e.WriteExport(exportfmt::kLatLongKml), Path("farm.kml"));
    EXPECT_TRUE(m_prompt->Saw("Hit OK to display"));
    const std::string kml = exporttest::ReadFile(Path("farm.kml"));
    EXPECT_NE(kml.find("<name>open &amp; shut</name>"), std::string::npos);
    // The styles made for the job's strings come before the fixed ones.
    EXPECT_LT(kml.find("<Style id=\"name1\">"), kml.find("<Style id=\"pushpin\">"));
    // The closing lines are 11 + 2 + 6 + 2 = 21 characters, counting both line ends.
    EXPECT_EQ(kml.substr(kml.size() - 21), "</Document>\r\n</kml>\r\n");

    // Error output is merged in, since that is where GDAL reports trouble and the next line looks
    // for it.
    const std::string out = RunShell("ogrinfo -ro -al '" + Path("farm.kml") + "' 2>&1");
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    // 1 control point + 4 points, 2 strings, shading pieces, 2 triangles.
    std::regex feature("OGRFeature\\(");
    const auto count = std::distance(std::sregex_iterator(out.begin(), out.end(), feature),
                                     std::sregex_iterator());
    // A lower bound, because the number of shading pieces depends on how the bands cut the
    // triangles.
    EXPECT_GE(count, 1 + 4 + 2 + 3 + 2) << out;
    EXPECT_NE(out.find("open & shut"), std::string::npos);
    // Every coordinate pair GDAL lists is one of the job's points or a band
    // crossing on the square; the points themselves agree with PROJ.
    const Points proj = projtest::RunCs2cs(
        "+proj=utm +zone=55 +south +ellps=WGS84 +to +proj=longlat +ellps=WGS84", JobXY());
    ASSERT_EQ(proj.size(), 4u);
    // Takes a longitude from 100 to 199 followed by a negative latitude, which fits this job near
    // 147 east in the south and passes over heights and other numbers.
    std::regex pair("(1[0-9][0-9]\\.[0-9]+) (-[0-9]+\\.[0-9]+)");
    int matched = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pair); it != std::sregex_iterator();
         ++it) {
        const double lon = std::stod((*it)[1]), lat = std::stod((*it)[2]);
        // Pairs from band crossings match none of the four points and are not counted.
        for (const auto& p : proj)
            if (std::fabs(p.first - lon) < 1e-8 && std::fabs(p.second - lat) < 1e-8) ++matched;
    }
    // The least expected: 4 from the point list, 3 from the open string and 5 from the closed
    // ring. Control point and triangles add more.
    EXPECT_GE(matched, 4 + 3 + 5) << out;
}

// The blocks that come from the plan view and the pipe network: cut/fill
// pins at the grid nodes, the pipes, and the tributary flow lines and ponds.
TEST_F(LatLongExportTest, PinsPipesAndTributariesReadBackThroughGdal)
{
    // The document of SetUp was made before the pipe parts were registered, so it is let go and
    // the job opened again; GetPipes below needs a document that has the pipe part.
    pipes::RegisterPipeJobParts();
    m_doc.reset();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    Add(1, 500000, 6000000, 10, "mb");
    Add(2, 500200, 6000000, 11, "grd");
    Add(3, 500000, 6000200, 12, "grd");
    AddSurface(0, 1, {{1, 2, 3}});
    m_doc->m_nCurrentSurface = 1;

    // Three node centres along X: -0.004 (C0.00), +0.004 (F0.00), no value.
    gridlp::CGrid grid;
    grid.m_originX = 500000;
    grid.m_originY = 6000000;
    grid.m_xBearing = 90;
    // An extent of 150 by 50 with cells of 50 gives three nodes in one row, and the bearing 90
    // makes the grid's X axis run east.
    grid.m_extentX = 150;
    grid.m_extentY = 50;
    grid.m_cellX = grid.m_cellY = 50;
    // Done after the sizes are set, since the number of node values follows from them, and before
    // the values are stored.
    grid.ResetNodeValues();
    // Design minus natural is 9.996 - 10.0 = -0.004, which rounds to 0.00. The letter must come
    // from the sign before rounding, so this is C and the next node F.
    grid.SetNodeValues(0, 0, 10.0, 9.996);
    grid.SetNodeValues(1, 0, 10.0, 10.004);
    grid.SetNodeValues(2, 0, 10.0, -989.0);
    gridlp::CGrid blank = grid;
    // A copy of the same grid without its natural heights, to bring out the message about missing
    // values.
    blank.m_nodeNatural.clear();

    pipes::CPipes& network = *pipes::GetPipes(*m_doc);
    auto main = std::make_unique<pipes::CPipe>();
    main->name = "main & co";
    main->alignmentX = {500010, 500100, 500150};
    main->alignmentY = {6000010, 6000020, 6000090};
    network.pipes.push_back(std::move(main));
    // A pipe with a name but no alignment. It still counts as one of the two pipe features below.
    network.pipes.push_back(std::make_unique<pipes::CPipe>());
    network.pipes.back()->name = "stub";

    hydrology::CDrainageLines lines;
    lines.maxFlow = 100;
    // Each link holds two end positions and then two flows; the styles checked below fit the last
    // number against maxFlow.
    lines.naturalLinks = {{500020, 6000020, 500040, 6000020, 10, 70},
                          {500040, 6000020, 500060, 6000040, 90, 100},
                          {500060, 6000040, 500080, 6000040, 5, 30}};
    lines.naturalPonds = {{500100, 6000100, 500110, 6000110, 0.3}};
    // A design link that must not appear: the export shows the natural lines, and the feature
    // count below leaves no room for it.
    lines.designLinks = {{0, 0, 1, 1, 1, 1}};

    LatLongExport e(*m_doc);
    e.options.hemisphere = 1;
    e.options.path = Path("farm.kml");
    e.options.cutFills = e.options.pipes = e.options.tributaries = true;
    e.grids = {&grid, &blank};
    e.drainageLines = &lines;
    ASSERT_EQ(e.WriteExport(exportfmt::kLatLongKml), Path("farm.kml"));
    // The grid without values says so, and the export goes on.
    EXPECT_TRUE(m_prompt->Saw("No grid Cut-Fill values put out."));
    EXPECT_TRUE(lines.isNatural && !lines.isDesign);

    const std::string kml = exporttest::ReadFile(Path("farm.kml"));
    EXPECT_NE(kml.find("<name>C0.00</name>\r\n<styleUrl>#cutfillpin</styleUrl>"), std::string::npos)
        << kml;
    EXPECT_NE(kml.find("<name>F0.00</name>"), std::string::npos);
    // The second node has its pin, and the third, without a value, must have none.
    EXPECT_NE(kml.find("<Point id=\"pos0_1\">"), std::string::npos);
    EXPECT_EQ(kml.find("pos0_2"), std::string::npos);
    EXPECT_NE(kml.find("<name>main &amp; co</name>"), std::string::npos);
    // The flow styles stand before the fixed ones, flow7 first.
    const auto at = [&](const std::string& t) { return kml.find(t); };
    EXPECT_LT(at("<Style id=\"flow7\">"), at("<Style id=\"flow1\">"));
    EXPECT_LT(at("<Style id=\"flow1\">"), at("<Style id=\"pushpin\">"));
    // KML writes colours as alpha, blue, green, red, so FFFF0000 is opaque blue.
    EXPECT_NE(
        at("<Style id=\"flow1\">\r\n<LineStyle>\r\n<width>1</width>\r\n<color>FFFF0000</color>"),
        std::string::npos);
    EXPECT_NE(at("<styleUrl>#flow4</styleUrl>"), std::string::npos);  // 70 of 100
    EXPECT_NE(at("<styleUrl>#flow5</styleUrl>"), std::string::npos);  // 100 of 100
    EXPECT_NE(at("<styleUrl>#flow2</styleUrl>"), std::string::npos);  // 30 of 100
    // Pins come right after the tours, pipes after the contours, flows last.
    EXPECT_LT(at("C0.00"), at("main &amp; co"));
    EXPECT_LT(at("main &amp; co"), at("<name>flow</name>"));

    // A missing xmllint leaves out just this check and does not skip the rest of the test.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + Path("farm.kml") + "'").c_str()), 0);
    }
    // Placed after the text checks, so those have run even on a machine without GDAL.
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo missing";
    const std::string out = RunShell("ogrinfo -ro -al '" + Path("farm.kml") + "' 2>&1");
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    std::regex feature("OGRFeature\\(");
    const auto count = std::distance(std::sregex_iterator(out.begin(), out.end(), feature),
                                     std::sregex_iterator());
    // 2 pins, 2 pipes, 3 flow lines and 1 pond.
    EXPECT_EQ(count, 2 + 2 + 3 + 1) << out;
    EXPECT_NE(out.find("main & co"), std::string::npos);
    // Captures the coordinates of the outer ring, whether or not the driver marks the polygon with
    // a Z.
    std::regex ring("POLYGON (?:Z )?\\(\\(([^)]*)\\)\\)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, ring)) << out;
    // Four commas separate five vertices: the fifth repeats the first corner.
    EXPECT_EQ(std::count(m[1].first, m[1].second, ','), 4);  // the pond's four corners, closed
    std::regex styled("Style = @flow[1-5]");
    // Three flow lines and the pond, which also takes one of the five flow styles.
    EXPECT_EQ(
        std::distance(std::sregex_iterator(out.begin(), out.end(), styled), std::sregex_iterator()),
        3 + 1)
        << out;
}

}  // namespace

namespace {

// The tributaries block holds the flow links of a real grid calculation:
// one line per link, as GDAL reads them back.
TEST_F(LatLongExportTest, TributariesOfAGridCalculationReadBackThroughGdal)
{
    Add(1, 500000, 6000000, 10, "mb");
    Add(2, 500200, 6000000, 11, "grd");
    Add(3, 500000, 6000200, 12, "grd");
    AddSurface(0, 1, {{1, 2, 3}});
    m_doc->m_nCurrentSurface = 1;

    // A plane falling south over the box: links run down the columns.
    hydrology::CDrainageLines lines;
    // Selects the natural side, the one whose links and ponds are read below.
    lines.UseSurface(false);
    const hydrology::ModelExtents box{500000, 6000000, 500200, 6000200, true};
    // The plane rises 0.01 per metre to the north and 0.001 to the east, so the fall to the south
    // is ten times the fall to the west. Over the 200 metres of the box it climbs by 2 northwards.
    ASSERT_TRUE(lines.CalculateGrid(
        box, [](double x, double y) { return 10 + 0.01 * (y - 6000000) + 0.001 * (x - 500000); },
        12, 3));
    // Without this the comparisons of counts below could pass with zero on both sides.
    ASSERT_FALSE(lines.naturalLinks.empty());
    // A plane has no hollow for water to stand in, so the block holds flow lines and no ponds.
    ASSERT_TRUE(lines.naturalPonds.empty());

    LatLongExport e(*m_doc);
    e.options.hemisphere = 1;
    e.options.path = Path("flows.kml");
    e.options.tributaries = true;
    e.drainageLines = &lines;
    ASSERT_EQ(e.WriteExport(exportfmt::kLatLongKml), Path("flows.kml"));
    const std::string kml = exporttest::ReadFile(Path("flows.kml"));
    size_t placemarks = 0;
    // The search goes on one character past the last hit; starting at the hit itself would find it
    // again for ever.
    for (size_t at = kml.find("<name>flow</name>"); at != std::string::npos;
         at = kml.find("<name>flow</name>", at + 1))
        ++placemarks;
    EXPECT_EQ(placemarks, lines.naturalLinks.size());
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + Path("flows.kml") + "'").c_str()), 0);
    }
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo missing";
    const std::string out = RunShell("ogrinfo -ro -al '" + Path("flows.kml") + "' 2>&1");
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    std::regex line("LINESTRING");
    // Counts the geometries in GDAL's listing, which shows that each link became a line of its own
    // and that none were joined or dropped.
    EXPECT_EQ(static_cast<size_t>(std::distance(std::sregex_iterator(out.begin(), out.end(), line),
                                                std::sregex_iterator())),
              lines.naturalLinks.size())
        << out;
}

}  // namespace
