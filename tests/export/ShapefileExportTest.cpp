// The shapefile exports: the shared writer's bytes, the job shapefiles
// (points, 3D strings, triangles, contours, strings in longitude and
// latitude) and the Smart Level grid, each judged by GDAL's ogrinfo; the
// longitudes and latitudes against PROJ; and a round trip through the import.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "coords/GeoidSettings.h"
#include "core/StringStore.h"
#include "export/ShapefileExport.h"
#include "export/ShapefileWriter.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/ShapefileImport.h"
#include "platform/Progress.h"
#include "tests/support/ExportTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and gathers its standard output until end of file. The exit
// status is dropped and a pipe that cannot be opened gives an empty string, so callers judge the
// text alone; error output is included only where the command itself redirects it.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}
// The shell's own lookup gives 0 when the tool is on the path. Tests ask this after their byte
// checks, so those still run on a machine without GDAL.
bool HaveOgr()
{
    return std::system("command -v ogrinfo > /dev/null 2>&1") == 0;
}

// Each char goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign over the higher bytes. Bytes 00 00 27 0A give 0x270A, 9994. The caller makes
// sure that at + 3 lies within the string.
std::uint32_t BigEndian(const std::string& b, std::size_t at)
{
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
// Low byte first, as the table header stores its sizes: E1 00 reads as 225.
std::uint16_t Little16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

// The fixture builds a small job in m_doc, then hands it to an exporter whose messages land in
// m_prompt. A test that needs a .prj or longitudes calls Utm56South before it writes; one that
// leaves it out gets the job without a georeference.
class ShapefileExportTest : public exporttest::ExportTest {
protected:
    void SetUp() override
    {
        exporttest::ExportTest::SetUp();
        import::RegisterStandardReaders();
    }
    platform::NullProgress m_progress;
    // The points go in as 3, 1, 2 so that ascending order in the file has to come from the export.
    // Point 9 is added only to be deleted, and the indexes are rebuilt after that.
    void Points()
    {
        Add(3, 330030, 6250030, 13.5, "");
        Add(1, 330010, 6250010, 11.25, "");
        Add(2, 330020, 6250020, 1e15, "");  // no height
        Add(9, 330090, 6250090, 19, "");
        m_doc->m_points.DeletePoint(9, true);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    // Each vertex is a point number and a type: 0 for an ordinary vertex, 1 for the centre of an
    // arc. The point numbers need not exist, which lets a test build strings with missing points.
    void String(const std::string& folder, const std::string& name,
                const std::vector<std::pair<int, int>>& vertices)
    {
        auto* store = new CStringStore(folder);
        store->SetPointDatabase(&m_doc->m_points);
        store->AddString(name, 0, 0, 1);
        for (auto [point, type] : vertices) store->AddVertex(point, type);
        m_doc->AddStringsToFolder(store, 0, 0);
    }
    // The assertion sits in a helper, so a failure leaves only this helper and the calling test
    // runs on, though it is marked as failed.
    void Utm56South()
    {
        ASSERT_TRUE(WriteGeoidSettings(m_doc->GetJobStorage(), 0, 56, 0, "", 0, 0, 0, 0, 0));
    }
    // The name may come with or without .shp: "field.shp" leads to field_ptz.shp and "job" to
    // job_line3d.shp.
    exportfmt::CEsriShapeExport Export(const std::string& name)
    {
        return exportfmt::CEsriShapeExport(*m_doc, *m_prompt, Path(name));
    }
    // Error output is merged into the text, so a test can search it for ERROR as well as for the
    // features.
    std::string Ogr(const std::string& path) { return Capture("ogrinfo -al " + path + " 2>&1"); }
};

TEST_F(ShapefileExportTest, PointsInNumberOrderWithTheSixFieldTable)
{
    Points();
    Utm56South();
    auto e = Export("field.shp");
    ASSERT_TRUE(e.WritePoints()) << m_prompt->LastText();
    const std::string shp = Path("field_ptz.shp");
    const std::string bytes = exporttest::ReadFile(shp);
    const std::string shx = exporttest::ReadFile(Path("field_ptz.shx"));
    const std::string dbf = exporttest::ReadFile(Path("field_ptz.dbf"));
    // A header of 100 bytes, then for each of the 3 points a record header of 8 and a content of
    // 36: a 4-byte type and four 8-byte doubles. That makes 232 bytes. It is an ASSERT because the
    // reads below index into these bytes.
    ASSERT_EQ(bytes.size(), 100u + 3 * (8 + 36));
    EXPECT_EQ(BigEndian(bytes, 0), 9994u);
    // Lengths are counted in 16-bit words: 50 for the header and 22 for each 44-byte record give
    // 116 words, the 232 bytes above.
    EXPECT_EQ(BigEndian(bytes, 24), 50u + 3 * 22);
    // The second integer of the first record's header is its content length, 18 words or 36 bytes,
    // without the record header itself.
    EXPECT_EQ(BigEndian(bytes, 100 + 4), 18u) << "PointZ content: X, Y, Z, M";
    EXPECT_EQ(shx.size(), 100u + 3 * 8);
    // An index entry is 8 bytes, 4 words, so three entries make 62 words.
    EXPECT_EQ(BigEndian(shx, 24), 50u + 3 * 4);
    EXPECT_EQ(BigEndian(shx, 100), 50u) << "the first record lies at 50 words";
    // The comparison starts at byte 32 because the file length at byte 24 rightly differs between
    // the two files.
    EXPECT_EQ(bytes.substr(32, 68), shx.substr(32, 68)) << "type and boxes repeat byte for byte";
    ASSERT_GT(dbf.size(), 32u);
    // dBASE III, last updated today.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // tm_year already counts from 1900 as the header's year byte does, while tm_mon starts at 0
    // and needs the 1 added.
    EXPECT_EQ(dbf.substr(0, 4),
              std::string({'\x03', static_cast<char>(today.tm_year),
                           static_cast<char>(today.tm_mon + 1), static_cast<char>(today.tm_mday)}));
    EXPECT_EQ(dbf.back(), '\x1a');
    // 32 bytes of table header, 32 for each of the six fields and one terminator: 32 + 192 + 1 =
    // 225.
    EXPECT_EQ(Little16(dbf, 8), 225);
    // The record length includes the one-byte deletion flag, so the six field widths add up to 98.
    EXPECT_EQ(Little16(dbf, 10), 99);
    EXPECT_EQ(dbf[29], '\0') << "no code page declared";
    EXPECT_TRUE(fs::exists(Path("field_ptz.prj")));

    if (!HaveOgr()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string info = Ogr(shp);
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: 3D Measured Point"), std::string::npos) << info;
    EXPECT_NE(info.find("WGS 84 / UTM zone 56S"), std::string::npos) << info;
    // Ascending number; the deleted point is left out; no height is 0.
    const auto first = info.find("ID (Integer64) = 1\n");
    // The newline ends the pattern so that 2 cannot match 20. If this text is missing, second is
    // npos, the largest value, and the comparison with third fails.
    const auto second = info.find("ID (Integer64) = 2\n");
    const auto third = info.find("ID (Integer64) = 3\n");
    ASSERT_NE(first, std::string::npos) << info;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Without a closing newline this also rules out any ID that merely begins with 9.
    EXPECT_EQ(info.find("ID (Integer64) = 9"), std::string::npos);
    EXPECT_NE(info.find("POINT ZM (330010 6250010 11.25 0)"), std::string::npos) << info;
    EXPECT_NE(info.find("POINT ZM (330020 6250020 0 0)"), std::string::npos) << info;
    EXPECT_NE(info.find("LAYER (String) = 0"), std::string::npos);
    EXPECT_NE(info.find("COLOR (Integer) = 7"), std::string::npos);
    EXPECT_NE(info.find("LTYPE (String) = Continuous"), std::string::npos);
    EXPECT_NE(info.find("LWIDTH (Real) = 0.0000"), std::string::npos);
    // ELEVATION holds each point's height, as its Z does.
    EXPECT_NE(info.find("ELEVATION (Real) = 11.250000"), std::string::npos) << info;
}

TEST_F(ShapefileExportTest, StringsNumberOnThroughFoldersAndArcsAreExpanded)
{
    // Points 2 and 4 both lie 10 from point 3, so the first string runs straight from (0, 0) to
    // (10, 0) and then along an arc of radius 10 to (20, 10).
    Add(1, 0, 0, 1, "");
    Add(2, 10, 0, 2, "");
    Add(3, 10, 10, 3, "");  // arc centre
    Add(4, 20, 10, 4, "");
    Add(5, 50, 50, 5, "");
    String("a", "first", {{1, 0}, {2, 0}, {3, 1}, {4, 0}});
    String("a", "gone", {{77, 0}});            // no vertex with a point: skipped
    String("b", "single", {{5, 0}, {78, 0}});  // only its first vertex has a point
    String("b", "ends on centre", {{1, 0}, {3, 1}});
    auto e = Export("job");
    const auto lines = e.StringLines();
    // Four strings go in and three lines come out, since "gone" has no vertex left.
    ASSERT_EQ(lines.size(), 3u);
    // The string has only three points on its course, the centre not being one of them, so more
    // than 4 can only come from points laid along the arc.
    EXPECT_GT(lines[0].x.size(), 4u) << "the arc adds points";
    EXPECT_DOUBLE_EQ(lines[0].x.back(), 20.0);
    // A string reduced to one vertex is still kept as a line of its own.
    EXPECT_EQ(lines[1].x.size(), 1u);
    EXPECT_EQ(lines[2].x.size(), 1u) << "a string ending on a centre ends before it";
    ASSERT_TRUE(e.WriteStrings3d());
    EXPECT_FALSE(fs::exists(Path("job_line3d.prj"))) << "no georeference: no .prj";
    if (!HaveOgr()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string info = Ogr(Path("job_line3d.shp"));
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: 3D Measured Line String"), std::string::npos) << info;
    EXPECT_NE(info.find("ID (Integer64) = 3"), std::string::npos)
        << "numbered on through both folders";
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
}

TEST_F(ShapefileExportTest, TrianglesAreClosedLinesAndEmptySetsAreStillWhole)
{
    Add(1, 0, 0, 1, "");
    Add(2, 10, 0, 2, "");
    Add(3, 0, 10, 3, "");
    Add(4, 10, 10, 4, "");
    // The two triangles share the side from 2 to 3 and fill the 10 x 10 square.
    AddSurface(0, 1, {{1, 2, 3}, {2, 4, 3}});
    m_doc->m_nCurrentSurface = 1;
    auto e = Export("s");
    ASSERT_TRUE(e.WriteTriangles());
    // A set without records still counts as written, and ogrinfo below must open it and find 0
    // features.
    ASSERT_TRUE(e.WriteContours()) << "no contour stream: a file without records";
    if (!HaveOgr()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string tri = Ogr(Path("s_tri.shp"));
    EXPECT_NE(tri.find("Feature Count: 2"), std::string::npos) << tri;
    EXPECT_NE(tri.find("LINESTRING ZM (0 0 1 0,10 0 2 0,0 10 3 0,0 0 1 0)"), std::string::npos)
        << tri;
    // A triangle's ELEVATION is the height at its centre.
    EXPECT_NE(tri.find("ELEVATION (Real) = 2.000000"), std::string::npos) << tri;
    // The second triangle has heights 2, 4 and 3, which average 3; the first has 1, 2 and 3, which
    // average 2.
    EXPECT_NE(tri.find("ELEVATION (Real) = 3.000000"), std::string::npos) << tri;
    const std::string cont = Ogr(Path("s_cont.shp"));
    EXPECT_NE(cont.find("Feature Count: 0"), std::string::npos) << cont;
}

TEST_F(ShapefileExportTest, StringsInLongitudeAndLatitudeMatchProj)
{
    Add(1, 330000, 6250000, 1, "");
    Add(2, 330100, 6250050, 2, "");
    Add(3, 330200, 6250000, 3, "");
    // The name is 60 characters long, more than its field holds, to bring out the cut.
    String("lines", std::string(60, 'n'), {{1, 0}, {2, 0}, {3, 0}});
    auto e = Export("field.shp");
    ASSERT_FALSE(e.WriteStrings2d()) << "no georeference";
    EXPECT_TRUE(m_prompt->Saw("We need a geoid set"));
    Utm56South();
    // The same exporter now succeeds, so the georeference is looked up when writing and not when
    // the exporter is built.
    ASSERT_TRUE(e.WriteStrings2d()) << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw("Files created:\r\n"));
    const std::string dbf = exporttest::ReadFile(Path("field_line2d.dbf"));
    // Nine fields this time: 32 + 9 * 32 + 1 = 321.
    EXPECT_EQ(Little16(dbf, 8), 321);
    EXPECT_EQ(Little16(dbf, 10), 122);
    // The first record starts at byte 321. Its deletion flag takes 1 byte and the fields ahead of
    // Id take 8 + 10 + 8, so Id starts at byte 348 and the name, after 4 more, at 352.
    EXPECT_EQ(dbf.substr(321 + 1 + 8 + 10 + 8, 4), "1   ") << "Id left-aligned";
    EXPECT_EQ(dbf.substr(321 + 1 + 8 + 10 + 8 + 4, 48), std::string(48, 'n'))
        << "the name cut to 48";
    if (!HaveOgr() || std::system("command -v cs2cs > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogrinfo or PROJ's cs2cs is not installed";
    const std::string info = Ogr(Path("field_line2d.shp"));
    EXPECT_NE(info.find("GEOGCRS[\"WGS 84\""), std::string::npos) << info;
    EXPECT_NE(info.find("Length (Real) = "), std::string::npos);
    const std::string proj = Capture(
        "printf '330000 6250000\\n330100 6250050\\n330200 6250000\\n' | cs2cs -f %.9f +proj=utm "
        "+zone=56 +south "
        "+datum=WGS84 +to +proj=longlat +datum=WGS84");
    // The line's vertices as ogrinfo prints them.
    const auto at = info.find("LINESTRING (");
    ASSERT_NE(at, std::string::npos) << info;
    double lon[3], lat[3];
    // All six numbers must convert, or the comparison below would read unset values.
    ASSERT_EQ(std::sscanf(info.c_str() + at, "LINESTRING (%lf %lf,%lf %lf,%lf %lf)", &lon[0],
                          &lat[0], &lon[1], &lat[1], &lon[2], &lat[2]),
              6)
        << info;
    std::istringstream expected(proj);
    for (int k = 0; k < 3; ++k) {
        double elon = 0, elat = 0, h = 0;
        // cs2cs prints a height after each pair; h is read only to move on to the next line. Had
        // it printed nothing, the zeros would stay and the comparisons would fail.
        expected >> elon >> elat >> h;
        // 1e-7 of a degree is about a centimetre on the ground.
        EXPECT_NEAR(lon[k], elon, 1e-7) << k;
        EXPECT_NEAR(lat[k], elat, 1e-7) << k;
    }
    // The extent covers the converted points themselves.
    EXPECT_NE(info.find("Extent: ("), std::string::npos);
}

TEST_F(ShapefileExportTest, ARoundTripThroughTheImportGivesThePointsAndStringsBack)
{
    Add(1, 330000, 6250000, 10, "");
    Add(2, 330100, 6250050, 20, "");
    Add(3, 330200, 6250000, 30, "");
    String("lines", "s", {{1, 0}, {2, 0}, {3, 0}});
    Utm56South();
    auto e = Export("rt");
    ASSERT_TRUE(e.WritePoints());
    ASSERT_TRUE(e.WriteStrings3d());
    ASSERT_TRUE(e.WriteStrings2d());

    int round = 0;
    for (const char* file : {"rt_ptz.shp", "rt_line3d.shp", "rt_line2d.shp"}) {
        SCOPED_TRACE(file);
        m_prompt->Clear();
        // Every file is read into a fresh job, back1 to back3, so the count of 3 points cannot
        // include those of an earlier round.
        auto job = Open(Path("back" + std::to_string(++round) + ".qrvdat"));
        ASSERT_TRUE(job);
        // The new job needs the same zone as the exporting one, since rt_line2d.shp holds degrees
        // that must come back as the original metres.
        ASSERT_TRUE(WriteGeoidSettings(job->GetJobStorage(), 0, 56, 0, "", 0, 0, 0, 0, 0));
        CImportWork work(job.get());
        work.m_strFileName = Path(file);
        work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
        m_prompt->Script({platform::Answer::No, platform::Answer::No});  // natural, not breaklines
        const auto summary = work.RunFlagged(*m_prompt, m_progress, nullptr);
        ASSERT_EQ(summary.status, import::ReadStatus::Imported) << summary.failure;
        ASSERT_EQ(job->m_points.GetCount(), 3);
        const double xs[] = {330000, 330100, 330200}, ys[] = {6250000, 6250050, 6250000};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(job->m_points.GetX(i), xs[i], 1e-3);
            EXPECT_NEAR(job->m_points.GetY(i), ys[i], 1e-3);
        }
        // The two-dimensional file carries no heights, so only the other two are checked for the
        // 30 of the third point.
        if (std::string(file) != "rt_line2d.shp") {
            EXPECT_FLOAT_EQ(static_cast<float>(job->m_points.GetHeight(2)), 30.0f);
        }
        // The point file makes no strings; both line files must give one string of three vertices
        // in the Esri folder.
        if (std::string(file) != "rt_ptz.shp") {
            CStringStore* esri = job->FindStringFolder("Esri");
            ASSERT_NE(esri, nullptr);
            EXPECT_EQ(esri->GetStringCount(), 1);
            EXPECT_EQ(esri->GetVertexCount(0), 3);
        }
    }
}

TEST_F(ShapefileExportTest, AFileThatCannotBeCreatedIsToldAndLeavesNothing)
{
    Points();
    exportfmt::EsriShapeOptions options;
    // The folder does not exist, so the points and the strings both fail to open their output.
    options.fileName = Path("missing/folder/job");
    options.points = true;
    options.strings = true;
    const auto written = exportfmt::RunEsriShapeExport(*m_doc, options, *m_prompt);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(m_prompt->Saw(exportfmt::kUnableToOpenOutput));
    EXPECT_TRUE(m_prompt->Saw("Not written:\n"));
    EXPECT_EQ(m_prompt->LastText().find("_ptz.shx"), std::string::npos)
        << "failed sets are not listed as created";
}

TEST_F(ShapefileExportTest, AFailedExportLeavesTheFileItWasToReplace)
{
    Points();
    const std::string old = Path("keep_ptz.shp");
    std::ofstream(old, std::ios::binary) << "old bytes";
    // A writer that fails half-way: its files never take their names.
    {
        // The writer is given the very stem of the old file, and the inner block makes its
        // destructor run before the checks below.
        exportfmt::CShapefileWriter writer(Path("keep_ptz"), 11, {{"ID", 'N', 10, 0}});
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Add({1}, {2}, {3}, {"1"}));
    }  // destroyed without Finish
    EXPECT_EQ(exporttest::ReadFile(old), "old bytes");
    // The writer's working files have '~' in their names; none may stay behind in the test folder.
    for (const auto& f : fs::directory_iterator(m_dir))
        EXPECT_EQ(f.path().filename().string().find('~'), std::string::npos) << f.path();
}

TEST(ShapefileWriterFit, TextsAreCutOrPaddedToTheirWidth)
{
    EXPECT_EQ(exportfmt::CShapefileWriter::Fit("abc", 5), "abc  ");
    EXPECT_EQ(exportfmt::CShapefileWriter::Fit("abcdefg", 4), "abcd");
    EXPECT_EQ(exportfmt::SmartLevelStem("/data/Field.SHP"), "/data/Field")
        << "the path keeps its case";
    EXPECT_EQ(exportfmt::SmartLevelStem("/data/field"), "/data/field");
}

// ---- Smart Level ------------------------------------------------------------------------------

class SmartLevelTest : public ShapefileExportTest {
protected:
    // Ground 10 and design 11 at all four corners make the difference exactly 1 in every cell,
    // whatever the grid size.
    void Surface()
    {
        // A 20 x 20 square; design 1 above the ground everywhere.
        Add(1, 0, 0, 10, "", 11);
        Add(2, 20, 0, 10, "", 11);
        Add(3, 0, 20, 10, "", 11);
        Add(4, 20, 20, 10, "", 11);
        AddSurface(0, 1, {{1, 2, 3}, {2, 4, 3}});
        m_doc->m_nCurrentSurface = 1;
    }
};

TEST_F(SmartLevelTest, CellsWhereTheDesignIsWithCutFillElevationAndDesign)
{
    Surface();
    // Cells of 5 on a side of 20 give 4 x 4 = 16.
    const auto r = exportfmt::WriteGridShapefile(*m_doc, Path("Grid.SHP"), 5, *m_prompt);
    ASSERT_TRUE(r.written) << m_prompt->LastText();
    EXPECT_EQ(r.cells, 16);
    EXPECT_EQ(r.shp, Path("Grid.shp"));
    EXPECT_TRUE(m_prompt->Saw("   number valid grids 16"));
    const std::string dbf = exporttest::ReadFile(r.dbf);
    // Three fields: 32 + 3 * 32 + 1 = 129 bytes of header, and a record of 1 + 3 * 20 = 61.
    EXPECT_EQ(Little16(dbf, 8), 129);
    EXPECT_EQ(Little16(dbf, 10), 61);
    // The first field follows the deletion flag and is right-aligned in 20 characters: 11 - 10 =
    // 1.0000.
    EXPECT_EQ(dbf.substr(129 + 1, 20), "              1.0000") << "design above ground: positive";
    if (!HaveOgr()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string info = Ogr(r.shp);
    EXPECT_NE(info.find("Feature Count: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: 3D Measured Polygon"), std::string::npos) << info;
    EXPECT_NE(info.find("CUT-FILL (Real) = 1.0000"), std::string::npos) << info;
    EXPECT_NE(info.find("DSN ELEV (Real) = 11.0000"), std::string::npos) << info;
    // The ring goes clockwise from the cell's lower left corner and repeats it to close. Its Z
    // stays 0, as the heights are held in the table.
    EXPECT_NE(info.find("POLYGON ZM ((0 0 0 0,0 5 0 0,5 5 0 0,5 0 0 0,0 0 0 0))"),
              std::string::npos)
        << info;
}

TEST_F(SmartLevelTest, TinyGridSizesAreTenthsAndHugeGridsAreRefused)
{
    Surface();
    // A size of 0 is raised to 0.1, so each side of 20 has 200 cells and the grid 40,000.
    const auto tiny = exportfmt::WriteGridShapefile(*m_doc, Path("t"), 0, *m_prompt);
    EXPECT_EQ(tiny.cells, 200 * 200);
    // A corner at 1,000,000 stretches the grid to about ten million cells of 0.1 along each axis,
    // which must be refused with a message and without a file.
    Add(5, 1e6, 1e6, 10, "", 11);
    AddSurface(0, 1, {{1, 2, 3}, {2, 5, 3}});
    const auto huge = exportfmt::WriteGridShapefile(*m_doc, Path("h"), 0.1, *m_prompt);
    EXPECT_FALSE(huge.written);
    EXPECT_TRUE(m_prompt->Saw("Choose a larger grid size."));
    EXPECT_FALSE(fs::exists(Path("h.shp")));
}

TEST_F(SmartLevelTest, ASurfaceWithoutTrianglesGivesNoCells)
{
    // No surface was added here, yet the export counts as written, with 0 cells.
    const auto r = exportfmt::WriteGridShapefile(*m_doc, Path("none"), 1, *m_prompt);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.cells, 0);
    EXPECT_TRUE(m_prompt->Saw("number valid grids 0"));
}

}  // namespace
