// The KML import: folders, placemarks, rings, line strings and points into
// points and strings of the job's grid; KML written by GDAL's ogr2ogr from a
// small GeoJSON, checked against PROJ's cs2cs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/StringStore.h"
#include "import/KmlImport.h"
#include "tests/import/ImportTestSupport.h"

namespace kmltest {

// Checks that KML text becomes numbered points and strings of the job's grid. Each test hands
// bytes to the fixture's import helper, which parses them with a fresh reader and then adds the
// result to the job; a failed parse returns before the job is handed over and leaves its text in
// the fixture's error member. The skipped count is copied out because the reader dies with the
// call. Tests then look up strings by folder name and points by number, and the last one compares
// positions with an outside projection tool.
class KmlTest : public importtest::ImportTest {
protected:
    import::KmlResult Import(const std::string& bytes) { import::CKmlImport reader;
    if (!reader.ReadBytes(bytes, m_progress)) {
        m_error = reader.Error();
        import::KmlResult failed;
        failed.status = import::ReadStatus::Failed;
        return failed;
    }
    m_skipped = reader.m_nSkipped;
    return reader.AddToJob(Job(), m_progress);
} std::string m_error;
std::int64_t m_skipped = 0;
};  // namespace kmltest

// Runs a shell command and returns what it writes to standard output. A command that cannot be
// started gives an empty string, and the exit status is dropped, so the caller notices a failure
// by the missing output.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        // The buffer is not null-terminated, so the count from each read decides how much is
        // appended.
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

TEST_F(KmlTest, FoldersPlacemarksAndTuplesSeparatedByAnyWhiteSpace)
{
    const std::string file =
        "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
        "<Placemark><Point><coordinates>151.2,-33.8</coordinates></Point></Placemark>"
        "<Folder><name>Fields</name>"
        "<Placemark><name>p</"
        "name><LineString><coordinates>151.2,-33.8,1\t151.201,-33.801,2\n151.202,-33.802,3"
        "</coordinates></LineString></Placemark>"
        "<Folder><name>Inner</name><Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
        "151.21,-33.81 151.22,-33.81 151.22,-33.82 151.21,-33.81 "
        "bad</coordinates></LinearRing></outerBoundaryIs>"
        "</Polygon></Placemark></Folder></Folder></Document></kml>";
    const auto result = Import(file);
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    // One point, three line vertices and four ring vertices make 8; the ring's closing position is
    // counted although it repeats the first.
    EXPECT_EQ(result.points, 8);
    EXPECT_EQ(m_skipped, 1);  // "bad"
    // Longitude 151.2 falls in UTM zone 56: (151.2 + 180) / 6 is 55.2, whose whole part plus one
    // is 56.
    EXPECT_EQ(result.zone, 56);
    // A placemark outside every folder is read too (a point: no string, so
    // no folder "lots").
    EXPECT_GE(Job().m_points.FindPoint(1), 0);
    EXPECT_EQ(Job().FindStringFolder("lots"), nullptr);
    CStringStore* fields = Job().FindStringFolder("Fields");
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->GetStringCount(), 1);
    // The number in a nameless string's name runs on across folders: KML0 here, KML1 in the inner
    // folder.
    EXPECT_EQ(fields->GetStringName(0), "KML0");
    EXPECT_EQ(fields->GetVertexCount(0), 3);  // the tab and the line break separate tuples
    CStringStore* inner = Job().FindStringFolder("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetStringName(0), "KML1");
    EXPECT_EQ(inner->GetVertexCount(0), 4);
    CPointDatabase& db = Job().m_points;
    // Points are numbered in file order, so 1 is the lone placemark and 2 to 4 are the line;
    // number 3 is its second vertex, with height 2. The lookup gives a record index, which the
    // height call needs.
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(db.FindPoint(3))), 2.0f);
}

TEST_F(KmlTest, PositionsTheJobCannotKeepAreLeftOutAndNamed)
{
    // The middle tuple's height of 1e40 is beyond the range of a float as well as the job's limit
    // of 1e6. The tuple is dropped and the string closes up over it, leaving two vertices.
    const std::string file =
        "<?xml version=\"1.0\"?><kml><Document><Folder><name>F</name><Placemark><LineString>"
        "<coordinates>151.2,-33.8,1 151.201,-33.801,1e40 151.202,-33.802,3</coordinates>"
        "</LineString></Placemark></Folder></Document></kml>";
    const auto result = Import(file);
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_EQ(result.points, 2);
    EXPECT_EQ(Job().m_points.GetCount(), 2);
    EXPECT_EQ(result.message,
              "2 points were imported.\n1 point of the file could not be kept and was skipped "
              "(point 2).\nPoint 2: the height 1e+40 is out of range (the job keeps heights below "
              "1e6 in size).");
    CStringStore* folder = Job().FindStringFolder("F");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetVertexCount(0), 2);
}

TEST_F(KmlTest, AFileThatIsNotKmlIsRefused)
{
    // This is well-formed XML with another root element, so the refusal comes from the format and
    // not from the syntax.
    EXPECT_EQ(Import("<LandXML/>").status, import::ReadStatus::Failed);
    EXPECT_NE(m_error.find("Invalid file format - nothing is done."), std::string::npos);
    EXPECT_EQ(Job().m_points.GetCount(), 0);
}

TEST_F(KmlTest, KmlWrittenByOgr2ogrImportsToTheSameGeometryAsProjGives)
{
    // Both tools are looked up first, so a machine without them skips the test instead of failing
    // it.
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0 ||
        std::system("command -v cs2cs > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr or PROJ's cs2cs is not installed";
    const std::string geojson =
        File("small.geojson",
             "{\"type\":\"FeatureCollection\",\"features\":["
             "{\"type\":\"Feature\",\"properties\":{\"name\":\"well\"},\"geometry\":{\"type\":"
             "\"Point\",\"coordinates\":[151.2,-33.8,12.5]}},"
             "{\"type\":\"Feature\",\"properties\":{\"name\":\"track\"},\"geometry\":{\"type\":"
             "\"LineString\",\"coordinates\":"
             "[[151.2,-33.8],[151.201,-33.801],[151.202,-33.8005]]}},"
             "{\"type\":\"Feature\",\"properties\":{\"name\":\"paddock\"},\"geometry\":{\"type\":"
             "\"Polygon\",\"coordinates\":"
             "[[[151.21,-33.81],[151.22,-33.81],[151.22,-33.82],[151.21,-33.81]]]}}]}");
    const std::string kmlPath = m_dir + "/small.kml";
    ASSERT_EQ(std::system(("ogr2ogr -f KML " + kmlPath + " " + geojson + " 2>/dev/null").c_str()),
              0);
    std::ifstream in(kmlPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto result = Import(bytes);
    ASSERT_EQ(result.status, import::ReadStatus::Imported) << m_error;
    EXPECT_EQ(result.points, 8);
    CStringStore* folder =
        Job().FindStringFolder("small");  // ogr2ogr names the folder after the layer
    ASSERT_NE(folder, nullptr);
    // The well is a point and makes no string, which leaves the track with 3 vertices and the
    // paddock with 4.
    ASSERT_EQ(folder->GetStringCount(), 2);
    EXPECT_EQ(folder->GetVertexCount(0), 3);
    EXPECT_EQ(folder->GetVertexCount(1), 4);

    // The positions stand in the order the import numbers them, so row i belongs to point i + 1:
    // the well, the track's three, then the ring's four.
    const double lonlat[8][2] = {{151.2, -33.8},      {151.2, -33.8},   {151.201, -33.801},
                                 {151.202, -33.8005}, {151.21, -33.81}, {151.22, -33.81},
                                 {151.22, -33.82},    {151.21, -33.81}};
    std::ostringstream input;
    input.precision(12);
    for (const auto& p : lonlat)
        input << p[1] << " " << p[0] << "\n";  // EPSG:4326 is latitude first
    const std::string list = File("lonlat.txt", input.str());
    // EPSG:32756 is WGS 84 / UTM zone 56 south, the zone found for these longitudes. Each output
    // line holds easting, northing and height, the order in which the loop reads them.
    std::istringstream proj(
        Capture("cs2cs -f %.4f EPSG:4326 EPSG:32756 < " + list + " 2>/dev/null"));
    CPointDatabase& db = Job().m_points;
    for (int i = 0; i < 8; ++i) {
        double e = 0, n = 0, z = 0;
        // The assertion stops at the first line that cannot be read, so empty tool output fails
        // here and is not compared as zeros.
        ASSERT_TRUE(proj >> e >> n >> z) << "point " << i;
        const std::int32_t r = db.FindPoint(i + 1);
        ASSERT_GE(r, 0);
        EXPECT_NEAR(db.GetX(r), e, 0.01) << "point " << i + 1;
        EXPECT_NEAR(db.GetY(r), n, 0.01) << "point " << i + 1;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(db.GetHeight(db.FindPoint(1))), 12.5f);
}

}  // namespace kmltest
