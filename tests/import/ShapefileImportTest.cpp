// The shapefile import: lines, polygons and points with their attribute
// tables (fixtures written byte by byte by tests/data/shapefile/make_fixtures.py),
// files of every shape type written by GDAL's ogr2ogr compared with what
// ogrinfo prints, longitudes and latitudes against PROJ, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "core/StringStore.h"
#include "core/Units.h"
#include "import/ShapefileImport.h"
#include "tests/support/TestNames.h"
#include "tests/import/ImportTestSupport.h"

using core::kUnitFeet;
using core::kUnitMetres;
using core::LowerAscii;

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and gathers its standard output in blocks of 4096 bytes. The
// exit status is dropped and a pipe that cannot be opened gives an empty string, so callers must
// check the text itself.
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

// The shell's "command -v" ends with 0 when the tool is on the path. Tests that need GDAL or PROJ
// ask this first and skip themselves instead of failing.
bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Answers the import's two shape dialogs from fields a test sets beforehand, and records what each
// dialog was offered so that the test can check it afterwards.
class ScriptedShapeUi : public import::ShapeUi {
public:
    bool ChooseDbfColumns(const std::vector<std::string>& names, import::DbfChoice& choice) override
    {
        seen = names;
        preselected = choice.height;
        ++chooserRuns;
        // The offered names and the preselected column are recorded above this point, so they can
        // be checked after a cancelled chooser too. The choice itself stays untouched.
        if (cancel) return false;
        if (height != -2) choice.height = height;
        if (design != -2) choice.designHeight = design;
        return true;
    }
    // Confirms each time with the scripted unit, which is 0 unless the test sets another, and
    // keeps the job's unit it was offered.
    bool ChooseFileUnit(int jobUnit, int& fileUnit) override
    {
        offeredUnit = jobUnit;
        fileUnit = unit;
        return true;
    }
    std::vector<std::string> seen;
    // -9 is neither a column index nor the -1 that PreselectedHeightColumn gives when no name
    // fits, so it shows that the chooser never ran.
    int preselected = -9, chooserRuns = 0;
    bool cancel = false;
    int height = -2, design = -2;  // -2: keep what the chooser shows
    int unit = 0, offeredUnit = -1;
};

class ShapeFileImportTest : public importtest::ImportTest {
protected:
    void SetUp() override
    {
        importtest::ImportTest::SetUp();
        // The fixture keeps its own pointer to the registered object, so a test can still change
        // the answers before Import and read the records after it.
        m_ui = std::make_shared<ScriptedShapeUi>();
        import::SetShapeUi(m_ui);
    }
    // The dialogs are registered through a free function and not on the job, so the registration
    // would outlast this test if it were not taken back here.
    void TearDown() override
    {
        import::SetShapeUi(nullptr);
        importtest::ImportTest::TearDown();
    }
    // Copies the fixtures of a stem (every extension) into the test's folder.
    std::string Fixture(const std::string& stem)
    {
        const fs::path from(BRANTLOW_TEST_DATA "/shapefile");
        std::string main;
        for (const auto& e : fs::directory_iterator(from)) {
            const std::string name = e.path().filename().string();
            // Stems are compared without regard to case, so the stem "upper" also finds files
            // named in capitals. The copy keeps each name as it is on disk, which the test of
            // partner file names depends on.
            if (LowerAscii(e.path().stem().string()) != LowerAscii(stem) ||
                e.path().extension() == ".py")
                continue;
            // Overwriting lets one test ask for the same fixture twice, as the polygon test does
            // for its two answers.
            fs::copy_file(e.path(), fs::path(m_dir) / name, fs::copy_options::overwrite_existing);
            // The returned path is that of the main file with its own capitals. It stays empty
            // when the stem has no .shp file.
            if (LowerAscii(e.path().extension().string()) == ".shp") main = m_dir + "/" + name;
        }
        return main;
    }
    import::ImportSummary Import(const std::string& path) { CImportWork work(&Job());
    work.m_strFileName = path;
    work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
    // The dialog argument is null because the shape dialogs reach the import through SetShapeUi,
    // called in SetUp. Path and flag must be set before this call.
    return work.RunFlagged(*m_prompt, m_progress, nullptr);
} CPointDatabase& Db()
{
    return Job().m_points;
}
// Looks a point up by its number, not by its place in the database, so H(5) is the height of point
// 5 wherever it is stored. Use it for numbers that the import must have created.
double H(std::int32_t number)
{
    return Db().GetHeight(Db().FindPoint(number));
}

std::shared_ptr<ScriptedShapeUi> m_ui;
};  // namespace

// Points are numbered in file order: 1 to 4 belong to the first line, 5 and 6 to the second and 7
// to 11 to the third. H(1), H(5) and H(11) therefore each read the attribute record of a different
// shape.
TEST_F(ShapeFileImportTest, PolylinesBecomeStringsWithTheChosenColumnAsHeight)
{
    Job();
    const auto summary = Import(Fixture("lines"));
    ASSERT_EQ(summary.status, import::ReadStatus::Imported) << summary.failure;
    // The sum of the three strings' vertices: 4 + 2 + 5.
    EXPECT_EQ(summary.pointsAdded, 11);
    EXPECT_EQ(m_ui->seen, (std::vector<std::string>{"NAME", "ELEVATION"}));
    EXPECT_EQ(m_ui->preselected, 1) << "the chooser opens on ELEVATION";
    CStringStore* esri = Job().FindStringFolder("Esri");
    ASSERT_NE(esri, nullptr);
    ASSERT_EQ(esri->GetStringCount(), 3);
    EXPECT_EQ(esri->GetStringName(0), "str1");
    EXPECT_EQ(esri->GetStringName(2), "str3");
    EXPECT_EQ(esri->GetVertexCount(0), 4);
    EXPECT_EQ(esri->GetVertexCount(1), 2);
    EXPECT_EQ(esri->GetVertexCount(2), 5) << "the parts of a line are joined";
    for (int n = 1; n <= 4; ++n) EXPECT_FLOAT_EQ(static_cast<float>(H(n)), 10.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(H(5)), 20.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(H(11)), 30.0f);
    EXPECT_DOUBLE_EQ(Db().GetX(Db().FindPoint(2)), 1010.0);
    EXPECT_DOUBLE_EQ(Db().GetY(Db().FindPoint(3)), 2010.0);
    // The note about missing heights belongs to an import without a height column, and here the
    // preselected one was accepted.
    EXPECT_FALSE(m_prompt->Saw(import::kNoHeights));
}

TEST_F(ShapeFileImportTest, NumbersFollowTheJobsHighestAndNothingIsMerged)
{
    // The existing point 40 lies at (1000, 2000), on top of the file's first vertex. An import
    // that merged points at equal positions would reuse it and add fewer than eleven.
    Job().AddPoint("0", 40, 1000, 2000, 1, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    ASSERT_EQ(Import(Fixture("lines")).status, import::ReadStatus::Imported);
    // The eleven new points take the numbers 41 to 51, so 40 + 11 is the highest.
    EXPECT_EQ(Db().GetHighestNumber(), 51);
    EXPECT_GE(Db().FindPoint(41), 0);
}

// A deleted record still holds its place in the count. If it were dropped from the table, the
// second shape would take the third record and point 5 would read 30.0 instead of 20.25.
TEST_F(ShapeFileImportTest, ADeletedAttributeRecordLeavesItsShapeWithoutAHeight)
{
    ASSERT_EQ(Import(Fixture("deleted")).status, import::ReadStatus::Imported);
    // A missing height is held as a huge number (1e15), far above any real one, so the test asks
    // for its size and not for an exact value.
    EXPECT_GT(std::fabs(H(1)), 1e10) << "the deleted record's value is no value";
    EXPECT_FLOAT_EQ(static_cast<float>(H(5)), 20.25f) << "the next shape keeps its own record";
    EXPECT_FLOAT_EQ(static_cast<float>(H(7)), 30.0f);
}

TEST_F(ShapeFileImportTest, NoColumnChosenImportsWithoutHeightsAndSaysSo)
{
    // The chooser returns false, which gives up the heights but not the import: the shapes still
    // come in.
    m_ui->cancel = true;
    ASSERT_EQ(Import(Fixture("lines")).status, import::ReadStatus::Imported);
    EXPECT_GT(std::fabs(H(1)), 1e10);
    // The report lists the columns in lower case, although the chooser was given them as "NAME"
    // and "ELEVATION".
    EXPECT_TRUE(m_prompt->Saw("ShapeType = 3\nPolyline\nFieldNames\n\tname\n\televation\n"));
    EXPECT_TRUE(m_prompt->Saw(import::kNoHeights));
}

// The same fixture is imported twice with opposite answers to the polygon question: Yes makes
// strings of the rings, No makes a single point of the whole polygon.
TEST_F(ShapeFileImportTest, PolygonRingsAreStringsOrOnePointAtTheFirstRingsAverage)
{
    Job();
    m_prompt->Script(platform::Answer::Yes);
    ASSERT_EQ(Import(Fixture("polygon")).status, import::ReadStatus::Imported);
    CStringStore* esri = Job().FindStringFolder("Esri");
    ASSERT_NE(esri, nullptr);
    ASSERT_EQ(esri->GetStringCount(), 2) << "one string per ring";
    EXPECT_EQ(esri->GetVertexCount(0), 5) << "the closing vertex is a point of its own";
    EXPECT_EQ(esri->GetVertexCount(1), 4);
    EXPECT_EQ(m_prompt->History().front().text, import::kPolygonQuestion);

    // The job is released first and its file deleted after that, so the next Job() starts empty.
    // Otherwise the nine points of the first import could count against the single point expected
    // below.
    m_doc.reset();
    fs::remove(m_dir + "/job.qrvdat");
    Job();
    m_prompt->Script(platform::Answer::No);
    ASSERT_EQ(Import(Fixture("polygon")).status, import::ReadStatus::Imported);
    ASSERT_EQ(Db().GetCount(), 1);
    EXPECT_DOUBLE_EQ(Db().GetX(0), 5050.0);
    EXPECT_DOUBLE_EQ(Db().GetY(0), 6050.0);
    // The single point belongs to no string, so the folder is not even created.
    EXPECT_EQ(Job().FindStringFolder("Esri"), nullptr);
}

TEST_F(ShapeFileImportTest, PartnerFilesAreFoundWhateverTheCaseOfTheirNames)
{
    ASSERT_EQ(Import(Fixture("upper")).status, import::ReadStatus::Imported);
    EXPECT_EQ(m_ui->seen, (std::vector<std::string>{"Height"}));
    EXPECT_FLOAT_EQ(static_cast<float>(H(1)), 1.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(H(2)), 2.5f);
    // The blank cell goes through DbfNumber, which turns blanks into kShapeNoValue and not into
    // zero. A height of 0 here would be a false level.
    EXPECT_GT(std::fabs(H(3)), 1e10) << "an empty value is no value";
}

// A value the job cannot hold costs just its own point: the import still ends as Imported, and the
// message names each refused point with the reason.
TEST_F(ShapeFileImportTest, PointsTheJobCannotKeepAreLeftOutAndNamed)
{
    const auto summary = Import(Fixture("refused"));
    ASSERT_EQ(summary.status, import::ReadStatus::Imported) << summary.failure;
    // Counts the points kept, not the three in the file, and so agrees with the database count
    // below.
    EXPECT_EQ(summary.pointsAdded, 1);
    EXPECT_EQ(Db().GetCount(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(H(1)), 1.25f);
    EXPECT_TRUE(
        m_prompt->Saw("1 points were imported.\n2 points of the file could not be kept "
                      "and were skipped (the first is point 2).\nPoint 2: the easting "
                      "1e+40 is out of range (the job keeps positions below 1e9 in "
                      "size).\nPoint 3: the height is not a number."))
        << m_prompt->LastText();
}

TEST_F(ShapeFileImportTest, GridPositionsAndHeightsComeInTheJobsUnit)
{
    // The job is in feet and the file in metres, so each length is divided by 0.3048: an easting
    // of 1000 becomes about 3280.84 and a height of 10.5 about 34.449.
    Job().m_nLengthUnit = kUnitFeet;
    m_ui->unit = kUnitMetres;
    ASSERT_EQ(Import(Fixture("lines")).status, import::ReadStatus::Imported);
    // The unit dialog is handed the job's own unit as its starting value.
    EXPECT_EQ(m_ui->offeredUnit, kUnitFeet);
    EXPECT_NEAR(Db().GetX(Db().FindPoint(1)), 1000.0 / 0.3048, 1e-6);
    EXPECT_NEAR(H(1), 10.5 / 0.3048, 1e-3);
    EXPECT_EQ(Job().m_nLengthUnit, kUnitFeet) << "the job keeps its unit";
}

TEST(ShapeFileNumbers, DbfNumberReadsThePrefixThatIsANumber)
{
    EXPECT_DOUBLE_EQ(import::DbfNumber("12.5"), 12.5);
    // Reading stops at the first character that no longer fits: "-3.25e2x" gives -3.25 times 100,
    // and "1.2.3" gives 1.2.
    EXPECT_DOUBLE_EQ(import::DbfNumber("-3.25e2x"), -325.0);
    // An exponent that is begun but has no digits makes the whole value unreadable; it does not
    // fall back to 7.
    EXPECT_TRUE(std::isnan(import::DbfNumber("7e")));
    EXPECT_TRUE(std::isnan(import::DbfNumber("abc")));
    // A cell of blanks is a missing value, kept apart from the NaN of a cell holding something
    // that is not a number.
    EXPECT_DOUBLE_EQ(import::DbfNumber("  "), import::kShapeNoValue);
    EXPECT_DOUBLE_EQ(import::DbfNumber("1.2.3"), 1.2);
    // HEIGHT wins although Elev_m stands before it, so the better name decides and not the column
    // order. The result is an index from 0, or -1 when no name fits.
    EXPECT_EQ(import::PreselectedHeightColumn({"ID", "Elev_m", "HEIGHT"}), 2);
    EXPECT_EQ(import::PreselectedHeightColumn({"ID", "Elev_m"}), 1);
    EXPECT_EQ(import::PreselectedHeightColumn({"ID"}), -1);
    // A geographic system (GEOGCS) gives 1, meaning the positions are degrees; a projected one
    // (PROJCS) gives 0.
    EXPECT_EQ(import::ProjectionKind("GEOGCS[\"GCS_WGS_1984\"]"), 1);
    EXPECT_EQ(import::ProjectionKind("PROJCS[\"x\"]"), 0);
    EXPECT_EQ(import::ProjectionKind(""), -1);
}

// ---- damaged files ------------------------------------------------------------------------

struct DamagedCase {
    const char* stem;
    const char* says;  // a fragment of the message
};

class ShapeFileDamagedTest : public ShapeFileImportTest,
                             public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(ShapeFileDamagedTest, IsRefusedWithAMessageAndNothingOfItIsImported)
{
    // With one point already in the job, a final count of exactly one proves two things: nothing
    // of the file was added and nothing of the job was lost.
    Job().AddPoint("0", 7, 1, 2, 3, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    const auto summary = Import(Fixture(GetParam().stem));
    EXPECT_EQ(summary.status, import::ReadStatus::Failed);
    EXPECT_NE(summary.failure.find(GetParam().says), std::string::npos) << summary.failure;
    EXPECT_TRUE(m_prompt->Saw(GetParam().says));
    // Several fixtures fail at their second or third record, after shapes that come before the
    // damage. Those earlier shapes must not stay in the job either.
    EXPECT_EQ(Db().GetCount(), 1) << "the job keeps only what it had";
    EXPECT_GE(Db().FindPoint(7), 0);
    EXPECT_EQ(Job().FindStringFolder("Esri"), nullptr);
}

// Each case pairs a fixture stem with the words that must appear in the message. They cover the
// main file, its index and the attribute table, including tables that disagree with the shape
// count.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ShapeFileDamagedTest,
    ::testing::Values(DamagedCase{"short_header", "could not be opened"},
                      DamagedCase{"record_past_end", "record 3 could not be read"},
                      DamagedCase{"part_beyond", "record 1 could not be read"},
                      DamagedCase{"huge_count", "record 1 could not be read"},
                      DamagedCase{"index_beyond", "record 2 could not be read"},
                      DamagedCase{"dbf_count", "holds 5 records but the shapefile 3 shapes"},
                      DamagedCase{"dbf_short", "cannot hold"},
                      DamagedCase{"no_index", "index file (.shx)"},
                      DamagedCase{"flipped", "is damaged"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) {
        // The name is built from the case's index and stem, so a failing run shows which fixture
        // it was.
        return testnames::CaseName(info.index, info.param.stem);
    });

// ---- files written by GDAL -----------------------------------------------------------------

struct OgrCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    const char* nlt;       // ogr2ogr -nlt
    const char* geometry;  // GeoJSON geometry of each of two features
    const char* geometry2;
    // The type number the reader must report. It also decides which answers are scripted before
    // the import.
    int shapeType;
};

// The numbers of ogrinfo's geometry lines, in order, with the dimension of each position.
std::vector<double> OgrCoordinates(const std::string& info, std::string& dims)
{
    std::vector<double> numbers;
    std::istringstream lines(info);
    std::string line;
    // Matches just the lines that begin with blanks and a geometry name, so an attribute line such
    // as "  elev (Real) = 12.5" adds no numbers. Group 2 holds " Z", " M", " ZM" or nothing.
    const std::regex geometry(
        R"(^\s+(POINT|LINESTRING|MULTILINESTRING|POLYGON|MULTIPOLYGON)( ZM| Z| M)? )");
    const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, geometry)) continue;
        // Each geometry line overwrites the dimension. That is enough because all shapes of one
        // shapefile share a type.
        dims = m[2];
        // The match is anchored at the start of the line, so its length is also the place where
        // the coordinates begin. From "  POINT Z (1 2 3)" the part "(1 2 3)" is left.
        const std::string rest = line.substr(static_cast<std::size_t>(m.length(0)));
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number);
             it != std::sregex_iterator(); ++it)
            numbers.push_back(std::stod(it->str()));
    }
    return numbers;
}

class ShapeFileOgrTest : public ShapeFileImportTest,
                         public ::testing::WithParamInterface<OgrCase> {};

// The expected numbers come from ogrinfo's print of the finished shapefile and not from the
// GeoJSON, so anything GDAL changes while writing is the same on both sides of the comparison.
TEST_P(ShapeFileOgrTest, ImportsTheCoordinatesAndAttributesOgrinfoPrints)
{
    if (!Have("ogr2ogr") || !Have("ogrinfo")) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const OgrCase& c = GetParam();
    const std::string geojson = File(
        "in.geojson",
        std::string("{\"type\":\"FeatureCollection\",\"features\":[") +
            "{\"type\":\"Feature\",\"properties\":{\"elev\":12.5,\"name\":\"a\"},\"geometry\":" +
            c.geometry +
            "},{\"type\":\"Feature\",\"properties\":{\"elev\":7.25,\"name\":\"b\"},"
            "\"geometry\":" +
            c.geometry2 + "}]}");
    const std::string shp = m_dir + "/ogr.shp";
    // EPSG:32756 is UTM zone 56 south on WGS 84. -a_srs just labels the positions without moving
    // them; without it GeoJSON's longitudes and latitudes would be assumed, and 330000 would count
    // as degrees.
    ASSERT_EQ(std::system(("ogr2ogr -f 'ESRI Shapefile' -a_srs EPSG:32756 -nlt " +
                           std::string(c.nlt) + " " + shp + " " + geojson + " 2>/dev/null")
                              .c_str()),
              0);
    std::string dims;
    const std::string info = Capture("ogrinfo -al -q " + shp);
    const std::vector<double> expected = OgrCoordinates(info, dims);
    // An empty list means that the pattern no longer fits ogrinfo's output, which is then printed.
    ASSERT_FALSE(expected.empty()) << info;

    Job();
    // Answers must be queued before Import, which asks its questions while it runs.
    if (c.shapeType == 5) m_prompt->Script(platform::Answer::Yes);  // polygons as strings
    if (c.shapeType == 13)
        m_prompt->Script({platform::Answer::No, platform::Answer::No});  // natural, not breaklines
    const auto summary = Import(shp);
    ASSERT_EQ(summary.status, import::ReadStatus::Imported) << summary.failure;
    import::CShapeFileReader reader;
    // A second, separate read of the file, because the type number is asked from the reader
    // itself.
    ASSERT_TRUE(reader.Read(shp));
    EXPECT_EQ(reader.ShapeType(), c.shapeType);

    // Every position, in file order (GDAL's polygons repeat their first vertex, as do ours).
    std::vector<double> got;
    // The list is built in ogrinfo's order: x, y, then z and m where present. PolygonM has eight
    // vertices with three numbers each, so 24 numbers must agree.
    const bool hasZ = dims.find('Z') != std::string::npos,
               hasM = dims.find('M') != std::string::npos;
    for (std::int32_t i = 0; i < Db().GetCount(); ++i) {
        got.push_back(Db().GetX(i));
        got.push_back(Db().GetY(i));
        if (hasZ) got.push_back(Db().GetHeight(i));
        if (hasM) got.push_back(0.0);  // GDAL writes M 0; the import passes M over
    }
    // Stops the test on unequal lengths, since the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), expected.size()) << info;
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-3) << "number " << k;

    // Without Z the heights are the "elev" column ogrinfo lists.
    if (!hasZ) {
        EXPECT_NE(info.find("elev (Real) = 12.5"), std::string::npos) << info;
        EXPECT_EQ(m_ui->preselected, 0) << "elev is offered first";
        EXPECT_FLOAT_EQ(static_cast<float>(Db().GetHeight(0)), 12.5f);
        // The last point comes from the second feature, so together with the first point this
        // shows that each shape takes its own record.
        EXPECT_FLOAT_EQ(static_cast<float>(Db().GetHeight(Db().GetCount() - 1)), 7.25f);
    }
}

// Outer rings run clockwise and the hole counter-clockwise, as shapefiles store them. The Polygon
// case has 5 + 4 + 4 vertices, hence 26 numbers; PolyLine has 2 + 2 + 3, hence 14.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ShapeFileOgrTest,
    ::testing::Values(
        OgrCase{"Point", "POINT", "{\"type\":\"Point\",\"coordinates\":[330000.5,6250000.25]}",
                "{\"type\":\"Point\",\"coordinates\":[330010,6250020]}", 1},
        OgrCase{"PointZ", "POINT25D",
                "{\"type\":\"Point\",\"coordinates\":[330000.5,6250000.25,41.5]}",
                "{\"type\":\"Point\",\"coordinates\":[330010,6250020,42]}", 11},
        OgrCase{"PolyLine", "MULTILINESTRING",
                "{\"type\":\"MultiLineString\",\"coordinates\":[[[330000,6250000],[330010,6250005]]"
                ",[[330020,6250010],"
                "[330030,6250015]]]}",
                "{\"type\":\"LineString\",\"coordinates\":[[330100,6250100],[330110,6250120],["
                "330130,6250125]]}",
                3},
        OgrCase{
            "PolyLineZ", "LINESTRING25D",
            "{\"type\":\"LineString\",\"coordinates\":[[330000,6250000,10],[330010,6250005,11]]}",
            "{\"type\":\"LineString\",\"coordinates\":[[330100,6250100,20],[330110,6250120,21],["
            "330130,6250125,22]]}",
            13},
        OgrCase{"Polygon", "POLYGON",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330000,6250000],[330000,6250100],[330100,"
                "6250100],[330100,"
                "6250000],[330000,6250000]],[[330010,6250010],[330020,6250010],[330020,6250020],["
                "330010,6250010]]]}",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330200,6250200],[330200,6250300],[330300,"
                "6250300],[330200,"
                "6250200]]]}",
                5},
        OgrCase{"PolygonZ", "POLYGON25D",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330000,6250000,5],[330000,6250100,6],["
                "330100,6250100,7],["
                "330000,6250000,5]]]}",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330200,6250200,8],[330200,6250300,9],["
                "330300,6250300,10],["
                "330200,6250200,8]]]}",
                15},
        OgrCase{"PolygonM", "POLYGONM",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330000,6250000],[330000,6250100],[330100,"
                "6250100],[330000,"
                "6250000]]]}",
                "{\"type\":\"Polygon\",\"coordinates\":[[[330200,6250200],[330200,6250300],[330300,"
                "6250300],[330200,"
                "6250200]]]}",
                25}),
    [](const ::testing::TestParamInfo<OgrCase>& info) { return std::string(info.param.name); });

TEST_F(ShapeFileImportTest, LongitudesAndLatitudesAreProjectedLikeProj)
{
    if (!Have("ogr2ogr") || !Have("cs2cs"))
        GTEST_SKIP() << "GDAL's ogr2ogr or PROJ's cs2cs is not installed";
    const std::string geojson =
        File("ll.geojson",
             "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
             "{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[151.2,-33.8,12]}}]}");
    const std::string shp = m_dir + "/ll.shp";
    // No -a_srs here: GeoJSON positions are WGS 84 degrees, and the .prj that ogr2ogr writes says
    // so.
    ASSERT_EQ(std::system(("ogr2ogr -f 'ESRI Shapefile' -nlt POINT25D " + shp + " " + geojson +
                           " 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(Import(shp).status, import::ReadStatus::Imported);
    EXPECT_EQ(m_prompt->QuestionCount(), 0u) << "the .prj says they are degrees";
    // cs2cs takes longitude before latitude and prints easting, northing and height, of which the
    // first two are read. Longitude 151.2 lies in zone 56: (151.2 + 180) / 6 is 55.2, and zones
    // count from 1.
    const std::string out = Capture(
        "echo '151.2 -33.8' | cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm "
        "+zone=56 +south +datum=WGS84");
    double e = 0, n = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &e, &n), 2) << out;
    EXPECT_NEAR(Db().GetX(0), e, 0.01);
    EXPECT_NEAR(Db().GetY(0), n, 0.01);
    EXPECT_FLOAT_EQ(static_cast<float>(Db().GetHeight(0)), 12.0f);
}

TEST_F(ShapeFileImportTest, SmallGridPositionsWithoutAProjectionAreDegreesOnlyWhenTheUserSaysSo)
{
    Fixture("lines");
    // The lines moved near the origin: every position within 180 and 90.
    import::CShapeFileReader reader;
    ASSERT_TRUE(reader.Read(m_dir + "/lines.shp"));
    // A position can be degrees only within 180 and 90; 1000 and 2000 are beyond both.
    EXPECT_FALSE(import::LooksGeographic(reader)) << "(1000, 2000) is no latitude";
    // The skip stands below the first check so that this check also runs where GDAL is missing.
    if (!Have("ogr2ogr")) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const std::string geojson =
        File("near.geojson",
             "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
             "{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[50,60,1]}}]}");
    const std::string shp = m_dir + "/near.shp";
    ASSERT_EQ(std::system(("ogr2ogr -f 'ESRI Shapefile' -nlt POINT25D " + shp + " " + geojson +
                           " 2>/dev/null")
                              .c_str()),
              0);
    // Without the .prj the import has just the numbers to go by. 50 and 60 fit both degrees and a
    // small local grid, so it has to ask.
    fs::remove(m_dir + "/near.prj");
    Job();
    m_prompt->Script(platform::Answer::No);
    ASSERT_EQ(Import(shp).status, import::ReadStatus::Imported);
    EXPECT_TRUE(m_prompt->Saw("Are they longitudes and latitudes"));
    EXPECT_DOUBLE_EQ(Db().GetX(0), 50.0) << "a local grid near its origin stays as it is";
}

// shapelib reads a file through the hooks: a record at a time after a seek,
// the index whole, the attribute table by record. A file read through them
// gives the bytes, counts and positions stdio gives for the same calls:
// reads within and across the hooks' blocks, from the end, of elements cut
// short by the end, and seeks from the start, the place read to and the end.
TEST_F(ShapeFileImportTest, HooksReadAndSeekAsStdioDoes)
{
    // Larger than the longest single read below, which stays under 300000 bytes, so that reads
    // also start and end in the middle of the file.
    std::string bytes(700000, '\0');
    // A fixed seed makes each run take the same steps, so the step number in a failure can be
    // reproduced. The generator drops its low 8 bits because they repeat soonest.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (char& c : bytes) c = static_cast<char>(next());
    const std::string path = File("blocks.bin", bytes);
    SAHooks* hooks = import::Hooks();
    SAFile ours = hooks->FOpen(path.c_str(), "rb");
    ASSERT_NE(ours, nullptr);
    std::FILE* plain = std::fopen(path.c_str(), "rb");
    ASSERT_NE(plain, nullptr);
    std::vector<char> a(400000), b(400000);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t r = next();
        switch (r % 5) {
        case 0:
        case 1: {
            // Records of a few bytes mostly, now and then a block's worth.
            const std::size_t size = 1 + next() % 16;
            // One read in seven is large. size * count stays below 300000, within the 400000-byte
            // buffers. The small reads may also ask for 0 elements.
            const std::size_t count = r % 7 == 0 ? next() % (300000 / size) : next() % 12;
            const SAOffset got = hooks->FRead(a.data(), size, count, ours);
            const std::size_t want = std::fread(b.data(), size, count, plain);
            ASSERT_EQ(got, want);
            // Just whole elements are compared, since C leaves the content of a partly read last
            // element open.
            ASSERT_EQ(std::memcmp(a.data(), b.data(), want * size), 0);
            break;
        }
        case 2: {
            // Reaches up to 99 bytes past the end: stdio allows such a seek, so the hooks must
            // allow it too.
            const long offset = static_cast<long>(next() % (bytes.size() + 100));
            ASSERT_EQ(hooks->FSeek(ours, static_cast<SAOffset>(offset), SEEK_SET),
                      static_cast<SAOffset>(std::fseek(plain, offset, SEEK_SET)));
            break;
        }
        case 3: {
            const long offset = static_cast<long>(next() % 600000) - 300000;
            if (std::ftell(plain) + offset < 0) break;  // stdio refuses those; so do the hooks
            // SAOffset is unsigned in shapelib, so a negative step arrives as a huge number and
            // the hook has to read it back as signed.
            ASSERT_EQ(hooks->FSeek(ours, static_cast<SAOffset>(offset), SEEK_CUR),
                      static_cast<SAOffset>(std::fseek(plain, offset, SEEK_CUR)));
            break;
        }
        default: {
            const long offset = -static_cast<long>(next() % 1000);
            ASSERT_EQ(hooks->FSeek(ours, static_cast<SAOffset>(offset), SEEK_END),
                      static_cast<SAOffset>(std::fseek(plain, offset, SEEK_END)));
            break;
        }
        }
        // Checked after each step, so a position that drifts is caught at the call that caused it
        // and not at some later read.
        ASSERT_EQ(hooks->FTell(ours), static_cast<SAOffset>(std::ftell(plain)));
    }
    EXPECT_EQ(hooks->FClose(ours), 0);
    std::fclose(plain);
}

}  // namespace
