// The small text survey readers: Multiplane text, Ditch Assist .xyz and
// AMW .nez, through the reader table as the import dialog runs them.
#include <gtest/gtest.h>

#include <cmath>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "coords/Utm.h"
#include "core/Units.h"
#include "import/AmwImport.h"
#include "import/DitchAssistImport.h"
#include "import/ImportWork.h"
#include "import/MultiplaneImport.h"
#include "tests/support/ProjRunner.h"
#include "tests/import/ImportTestSupport.h"

namespace text_format_import_test {

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidTrimbleFl2;
using coords::ReadGeoid;
using core::kUnitFeet;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;

using namespace import;
using importtest::ImportTest;

namespace {

// Options the scripted NEZ dialog answers with.
class ScriptedNezUi : public AmwNezUi {
public:
    std::string ChooseFile(const std::string&, const std::string&) override { return ""; }
    // Plays the open dialog: each entry of paths is one press of OK. While the import step returns
    // false the dialog stays open and the next path is tried; when the paths run out, the user
    // cancels.
    bool RunNezDialog(NezOptions& options, const NezImportStep& import) override
    {
        ++shown;
        // Kept before the loop overwrites the path, so it holds what the dialog was opened with.
        shownPath = options.path;
        for (const std::string& path : paths) {
            options.path = path;
            options.units = units;
            options.heights = heights;
            if (import(options)) return true;
            ++keptOpen;
        }
        return false;  // Cancel
    }
    std::vector<std::string> paths;
    // For units, 0 is metres, 1 US survey feet and 2 international feet. For heights, 1 puts the
    // values into the design height instead of the height.
    int units = 0, heights = 0;
    int shown = 0, keptOpen = 0;
    std::string shownPath;
};

class TextFormatImportTest : public ImportTest {
protected:
    ImportSummary Run(ReaderFlag flag, const std::string& path, ImportUi* ui = nullptr)
    {
        // The work object is a member so that a test can still read its m_Codes after the import.
        // Each Run replaces the one before.
        m_work = std::make_unique<CImportWork>(&Job());
        m_work->m_strFileName = path;
        m_work->SetFlag(static_cast<int>(flag));
        return m_work->RunFlagged(*m_prompt, m_progress, ui);
    }
    struct P {
        std::int32_t number;
        double x, y, h, design;
        std::string code, description;
    };
    // Copies a point by its place in the database, counted from 0, not by its number. Points
    // already in the job come before the imported ones.
    P Point(std::int32_t i)
    {
        auto& db = Job().m_points;
        return {db.GetPointNumber(i),  db.GetX(i),    db.GetY(i),          db.GetHeight(i),
                db.GetDesignHeight(i), db.GetCode(i), db.GetDescription(i)};
    }
    std::int32_t Count() { return Job().m_points.GetCount(); }
    // Closes the job and starts an empty one in its place.
    void FreshJob()
    {
        // The document is released before its files are removed. Only names that begin with "job."
        // go, so survey files written to the same folder stay.
        m_doc.reset();
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind("job.", 0) == 0)
                std::filesystem::remove_all(entry.path());
    }
    void AddJobPoint(std::int32_t number)
    {
        Job().AddPoint("0", number, 1, 2, 3.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
        Job().m_points.RebuildIndexes();
    }
    std::unique_ptr<CImportWork> m_work;
};

bool NoValue(double v)
{
    // The job's missing value is 1e15 as a float, which is really 999999986991104. A comparison
    // with the double 1e15 would fail, so size decides.
    return std::fabs(v) > 1e10;
}

// ---- Multiplane -------------------------------------------------------------------------

TEST(MultiplaneParse, LatitudeAndLongitudeForms)
{
    // Two forms are read: letters with degrees, minutes and seconds, and "MB" with two values
    // parted by "/". S27:30:15.5 is 27 + 30/60 + 15.5/3600, or 27.5043056, and negative for the
    // south.
    struct Case {
        const char* text;
        bool ok;
        double lat, lon;
    } cases[] = {
        {"S27:30:15.5 E151:20:10.2", true, -27.5043056, 151.3361667},
        {"  MB -27.5/151.25 ", true, -27.5, 151.25},
        {"MB N27:30:15.500 / W151:20:10.200\t0.000", true, 27.5043056, -151.3361667},
        {"S27:30:00 N10:00:00 E1:0:0 W2:0:0", true, 10.0, -2.0},  // N wins over S, W over E
        {"", false, 0, 0},
        {"S27:30 E151:20:10", false, 0, 0},  // one colon only
        {"MB -27.5 151.25", false, 0, 0},    // no "/"
        {"MB abc/151", false, 0, 0},
        {"S27:30:1x E151:0:0", true, -27.5 - 1.0 / 3600, 151.0},  // seconds read as far as they go
    };
    for (const auto& c : cases) {
        double lat = 0, lon = 0;
        EXPECT_EQ(ParseMultiplaneLatLong(c.text, &lat, &lon), c.ok) << c.text;
        if (!c.ok) continue;
        // The expected values are written to seven decimals, so half a unit of the seventh is the
        // closest agreement that can be asked.
        EXPECT_NEAR(lat, c.lat, 5e-8) << c.text;
        EXPECT_NEAR(lon, c.lon, 5e-8) << c.text;
    }
}

TEST(MultiplaneParse, LineFields)
{
    // Northing and easting count only when a separator follows them: "5,1" yields no x at all and
    // "5,1,2" no y. A run of tabs is one separator, but two commas enclose an empty field. The
    // code is the rest of the line, with its commas and tabs.
    struct Case {
        const char* line;
        std::int32_t number;
        double x, y, h;
        const char* code;
    } cases[] = {
        {"101,110.000,200.000,50.500,GRD", 101, 110, 200, 50.5, "GRD"},
        {"101\t\t110\t200\t\t50.5\tGRD, with\tcomma", 101, 110, 200, 50.5, "GRD, with\tcomma"},
        {"5,1,2,3", 5, 1, 2, 3, ""},
        {"5,1,2", 5, 1, 1e15, 1e15, ""},
        {"5,1", 5, 1e15, 1e15, 1e15, ""},
        {"no separators", -1, 1e15, 1e15, 1e15, ""},
        {"A1,1,2,,X", 0, 1, 2, 1e15, "X"},
    };
    for (const auto& c : cases) {
        std::int64_t n = 0;
        // The starting values differ from the missing value 1e15, so an expected 1e15 proves that
        // the parser wrote it.
        double x = 0, y = 0, h = 0;
        std::string code = "unset";
        ParseMultiplaneLine(c.line, &n, &x, &y, &h, &code);
        EXPECT_EQ(n, c.number) << c.line;
        EXPECT_DOUBLE_EQ(x, c.x) << c.line;
        EXPECT_DOUBLE_EQ(y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(h, c.h) << c.line;
        // Lines that break off before the height are not asked for their code. The "X" case has no
        // height but does have a code, so it is let in by name.
        if (c.h != 1e15 || std::string(c.code) == "X") {
            EXPECT_EQ(code, c.code) << c.line;
        }
    }
}

TEST_F(TextFormatImportTest, MultiplaneBenchAtUtmAndPointsShifted)
{
    // The same two points in both layouts: commas with CR LF here, and below single or repeated
    // tabs with LF and no line end after the last point.
    const std::string commas =
        "100,100.000,200.000,50.000,S27:30:00 E151:00:00\r\n101,110.000,200.000,50.500,GRD\r\n";
    const std::string tabs =
        "100\t100.000\t\t200.000\t50.000\tS27:30:00 "
        "E151:00:00\n101\t\t110.000\t200.000\t50.500\tGRD";
    // The bench's expected position is worked out separately from its latitude and longitude; the
    // 100 and 200 in the file are only its local position.
    utm u("AMG");
    ASSERT_EQ(u.GeoToGrid(true, -27.5, 151.0, utm::kDecimalDegrees), 0);
    for (const std::string& bytes : {commas, tabs}) {
        FreshJob();
        const auto summary = Run(ReaderFlag::MultiPlane, File("mp.txt", bytes));
        ASSERT_EQ(summary.status, ReadStatus::Imported) << m_prompt->LastText();
        ASSERT_EQ(Count(), 2);
        const P bench = Point(0), other = Point(1);
        EXPECT_EQ(bench.number, 100);
        EXPECT_NEAR(bench.x, u.easting, 1e-6);
        EXPECT_NEAR(bench.y, u.northing, 1e-6);
        EXPECT_NEAR(bench.h, 50.0, 1e-6);
        // The bench takes the code "MB", and its description is rewritten in decimal degrees from
        // the latitude and longitude in its code field.
        EXPECT_EQ(bench.code, "MB");
        EXPECT_EQ(bench.description, "LL:-27.50000000 151.00000000");
        EXPECT_EQ(other.number, 101);
        // All points move by the same shift, so distances from the bench stay as in the file: 110
        // - 100 is 10 east and 200 - 200 is 0 north.
        EXPECT_NEAR(other.x - bench.x, 10.0, 1e-6);
        EXPECT_NEAR(other.y - bench.y, 0.0, 1e-6);
        EXPECT_EQ(other.code, "GRD");
        // The list collects the codes of the ordinary points; the bench's is not among them.
        EXPECT_EQ(m_work->m_Codes, std::vector<std::string>{"GRD"});
        GeoidSettings g;
        // The import also stores geoid settings in the job. Longitude 151 gives zone 56, since
        // (151 + 180) / 6 is 55.2 and zones count from 1, and the northern flag is 0 for a
        // southern latitude.
        ASSERT_EQ(ReadGeoid(Job().GetJobStorage(), g), GeoidStatus::Ok);
        EXPECT_EQ(g.type, kGeoidTrimbleFl2);
        EXPECT_EQ(g.utmZone, 56);
        EXPECT_EQ(g.utmNorthern, 0);
        EXPECT_EQ(g.trimbleZone, 56);
        EXPECT_DOUBLE_EQ(g.benchLatitude, -27.5);
    }
}

TEST_F(TextFormatImportTest, MultiplaneBenchAgreesWithProj)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
    Run(ReaderFlag::MultiPlane, File("mp.txt", "1,0,0,10,S27:30:15.5 E151:20:10.2\n2,5,5,10,X\n"));
    ASSERT_EQ(Count(), 2);
    // The pair is longitude then latitude, the order PROJ expects and the reverse of the file's.
    // The minutes and seconds are converted here independently of the parser.
    const auto proj =
        projtest::RunCs2cs("+proj=longlat +ellps=GRS80 +to +proj=utm +zone=56 +south +ellps=GRS80",
                           {{151.0 + 20.0 / 60 + 10.2 / 3600, -(27.5 + 15.5 / 3600)}});
    ASSERT_EQ(proj.size(), 1u);
    EXPECT_NEAR(Point(0).x, proj[0].first, 0.001);
    EXPECT_NEAR(Point(0).y, proj[0].second, 0.001);
}

TEST_F(TextFormatImportTest, MultiplaneNumbersKeepTheirOrderAboveTheJob)
{
    struct Case {
        // A number stays when it is above the highest so far; otherwise it becomes the highest
        // plus one. After the job's 500, 1 becomes 501, whereas 600 and 601 stay and 5 becomes
        // 602.
        std::vector<std::int32_t> file, expected;
    } cases[] = {{{1, 2, 3}, {501, 502, 503}}, {{600, 601, 5}, {600, 601, 602}}};
    for (const auto& c : cases) {
        FreshJob();
        AddJobPoint(500);
        std::string bytes;
        // The first line must carry a latitude and longitude, because it is the bench that places
        // the others.
        for (std::size_t i = 0; i < c.file.size(); ++i)
            bytes += std::to_string(c.file[i]) + ",1,1,1," + (i == 0 ? "MB -27/151" : "X") + "\n";
        Run(ReaderFlag::MultiPlane, File("mp.txt", bytes));
        ASSERT_EQ(Count(), 4);
        // Place 0 holds the job's own point 500, so the imported ones begin at 1.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Point(1 + static_cast<int>(i)).number, c.expected[i]);
    }
}

TEST_F(TextFormatImportTest, MultiplaneFeetJobConvertsOnlyTheBench)
{
    Job().SetLengthUnit(kUnitFeet);
    Run(ReaderFlag::MultiPlane, File("mp.txt", "1,100,100,10,MB -27.5/151\n2,110,100,10,X\n"));
    utm u;
    u.GeoToGrid(true, -27.5, 151.0, utm::kDecimalDegrees);
    // The projection gives metres, which a job in feet needs divided by 0.3048. The offsets
    // between the points are taken to be in the job's unit already and are not converted.
    EXPECT_NEAR(Point(0).x, u.easting / 0.3048, 1e-6);
    EXPECT_NEAR(Point(1).x - Point(0).x, 10.0, 1e-6);  // feet as written
}

TEST_F(TextFormatImportTest, MultiplaneKeepsTheFirstTenCodes)
{
    std::string bytes = "1,0,0,0,MB -27/151\n";
    // Eleven different codes, C0 to C10, and then C0 once more. The list stops at C9, and the
    // repeated C0 does not enter it twice.
    for (int i = 0; i < 11; ++i)
        bytes += std::to_string(i + 2) + ",1,1,1,C" + std::to_string(i) + "\n";
    bytes += "20,1,1,1,C0\n";
    Run(ReaderFlag::MultiPlane, File("mp.txt", bytes));
    ASSERT_EQ(m_work->m_Codes.size(), 10u);
    EXPECT_EQ(m_work->m_Codes.front(), "C0");
    EXPECT_EQ(m_work->m_Codes.back(), "C9");
}

// Files that cannot be read say where, and nothing of them enters the job.
struct BadFile {
    // Used as the suffix of the test's name, so two cases with the same bytes still need different
    // names.
    const char* name;
    std::string bytes;
    std::string message;  // a fragment of what is shown
};

class MultiplaneBadFile : public TextFormatImportTest,
                          public ::testing::WithParamInterface<BadFile> {};

TEST_P(MultiplaneBadFile, IsRefusedWhole)
{
    // A point already in the job makes the count of 1 below prove both that nothing was added and
    // that nothing was lost.
    AddJobPoint(7);
    const auto summary = Run(ReaderFlag::MultiPlane, File("bad.txt", GetParam().bytes));
    EXPECT_EQ(summary.status, ReadStatus::Failed);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(m_prompt->Saw(GetParam().message)) << m_prompt->LastText();
    GeoidSettings g;
    EXPECT_NE(ReadGeoid(Job().GetJobStorage(), g), GeoidStatus::Ok);
}

// The column names the character at fault: in "2,12a.5" the letter a is the fifth. For "2,3,4" it
// is 6, one past the end, where the missing separator should stand. The binary case gives its
// length of 16 because it holds zero bytes, which would end the string early.
INSTANTIATE_TEST_SUITE_P(
    Files, MultiplaneBadFile,
    ::testing::Values(
        BadFile{"LetterInNumber", "1,0,0,0,MB -27/151\n2,12a.5,3,4,X\n", "Line 2, column 5 of "},
        BadFile{"LetterInNumberMessage", "1,0,0,0,MB -27/151\n2,12a.5,3,4,X\n",
                "the easting is not a number"},
        BadFile{"MissingField", "1,0,0,0,MB -27/151\n2,3,4\n", "Line 2, column 6"},
        BadFile{"BlankBench", "1,0,0,0,\n2,3,4,5,X\n", "latitude and longitude cannot be read"},
        BadFile{"Empty", "", "holds no points"},
        BadFile{"OnlyBlankLines", "\n  \n", "holds no points"},
        BadFile{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary data"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(TextFormatImportTest, MultiplaneFileThatCannotBeOpened)
{
    const auto summary = Run(ReaderFlag::MultiPlane, m_dir + "/none.txt");
    EXPECT_EQ(summary.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/none.txt could not be opened"));
}

TEST_F(TextFormatImportTest, MultiplaneBlankLinesBetweenPointsArePassedOver)
{
    Run(ReaderFlag::MultiPlane, File("mp.txt", "1,0,0,0,MB -27/151\n\n2,1,1,1,X\n\n"));
    EXPECT_EQ(Count(), 2);
}

// ---- Ditch Assist ---------------------------------------------------------------------

TEST_F(TextFormatImportTest, XyzPointsProjectedWithRedfearn)
{
    // Each line is latitude, longitude and height, parted by any run of blanks and tabs. The last
    // line has no height and still counts as a good point, without a message.
    const auto summary = Run(
        ReaderFlag::XYZ, File("d.xyz", "-33.5 150.5 45.2\n-33.5\t   150.5 45.2\n-33.5 150.5\n"));
    ASSERT_EQ(summary.status, ReadStatus::Imported);
    ASSERT_EQ(Count(), 3);
    Redfearn r;
    ASSERT_EQ(r.GeoToGrid(-33.5, 150.5, Redfearn::kDecimalDegrees, Redfearn::kOwnZone), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Point(i).number, i + 1);
        EXPECT_NEAR(Point(i).x, r.easting, 1e-6);
        EXPECT_NEAR(Point(i).y, r.northing, 1e-6);
    }
    EXPECT_NEAR(Point(0).h, 45.2, 1e-5);
    EXPECT_TRUE(NoValue(Point(2).h));
    EXPECT_TRUE(m_prompt->Texts().empty());
}

TEST_F(TextFormatImportTest, XyzAgreesWithProj)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
    // The first point, at 150.5, sets zone 56 for the whole file. The last, at 149.01, would lie
    // in zone 55 by itself, yet it is compared in zone 56 as well.
    const projtest::Points geo = {{150.5, -33.5}, {151.2, -33.9}, {149.01, -32.2}};
    std::string bytes;
    for (const auto& g : geo)
        bytes += std::to_string(g.second) + " " + std::to_string(g.first) + " 10\n";
    Run(ReaderFlag::XYZ, File("d.xyz", bytes));
    ASSERT_EQ(Count(), 3);
    const auto proj = projtest::RunCs2cs(
        "+proj=longlat +datum=WGS84 +to +proj=utm +zone=56 +south +datum=WGS84", geo);
    ASSERT_EQ(proj.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Point(i).x, proj[static_cast<std::size_t>(i)].first, 0.001);
        EXPECT_NEAR(Point(i).y, proj[static_cast<std::size_t>(i)].second, 0.001);
    }
}

TEST_F(TextFormatImportTest, XyzOneZoneForTheWholeFile)
{
    // 150.0 E is the edge of zones 55 and 56: the second point stays in 55.
    Run(ReaderFlag::XYZ, File("d.xyz", "-33.5 149.9 1\n-33.5 150.1 1\n"));
    ASSERT_EQ(Count(), 2);
    Redfearn r;
    // Zone 55 is forced. From its central meridian at 147 the point lies 3.1 degrees east, with an
    // easting above 500000; from that of zone 56, at 153, it would lie west and fall below 500000.
    r.GeoToGrid(-33.5, 150.1, Redfearn::kDecimalDegrees, 55);
    EXPECT_NEAR(Point(1).x, r.easting, 1e-6);
    EXPECT_NEAR(Point(1).x - Point(0).x, 18570, 100);  // about 0.2 degree apart
}

TEST_F(TextFormatImportTest, XyzHeightWindowAndFeet)
{
    // Heights from -1000 to 15000 are kept, ends included, and the check follows the conversion to
    // the job's unit. In a job in feet 5000 m becomes about 16404 and is dropped, while 100 m
    // becomes about 328.08 and stays.
    struct Case {
        int unit;
        const char* height;
        double expected;  // 1e15: no value
    } cases[] = {{kUnitMetres, "20000", 1e15},  {kUnitMetres, "-1500", 1e15},
                 {kUnitMetres, "-1000", -1000}, {kUnitMetres, "15000", 15000},
                 {kUnitFeet, "5000", 1e15},     {kUnitFeet, "100", 100 / 0.3048}};
    for (const auto& c : cases) {
        FreshJob();
        Job().SetLengthUnit(c.unit);
        Run(ReaderFlag::XYZ, File("d.xyz", std::string("-33.5 150.5 ") + c.height + "\n"));
        ASSERT_EQ(Count(), 1);
        if (c.expected == 1e15)
            EXPECT_TRUE(NoValue(Point(0).h)) << c.height;
        else
            EXPECT_NEAR(Point(0).h, c.expected, 0.01) << c.height;
    }
    // Relies on the last case of the loop being one in feet: its job is still open, so the easting
    // is compared in feet.
    Redfearn r;
    r.GeoToGrid(-33.5, 150.5, Redfearn::kDecimalDegrees, Redfearn::kOwnZone);
    EXPECT_NEAR(Point(0).x, r.easting / 0.3048, 1e-6);
}

TEST_F(TextFormatImportTest, XyzSkipsBadLinesAndSaysSo)
{
    AddJobPoint(10);
    const auto summary =
        Run(ReaderFlag::XYZ,
            File("d.xyz", "lat lon h\n-33.5 150.5 45\n\n-33.6\n-33.7 15o.5 3\n-33.8 150.8 4\n"));
    EXPECT_EQ(summary.status, ReadStatus::Imported);
    EXPECT_EQ(summary.malformedLines, 3);
    EXPECT_EQ(summary.firstMalformedLine, 1);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Point(1).number, 11);
    EXPECT_EQ(Point(2).number, 12);
    EXPECT_TRUE(m_prompt->Saw("3 lines could not be read as points and were skipped"));
    EXPECT_TRUE(m_prompt->Saw("Line 1: the latitude is not a number at column 1"));
}

TEST_F(TextFormatImportTest, XyzEmptyAndBinaryFiles)
{
    // The third text gives its length because it holds zero bytes. It is split after \x7f since
    // the E that follows would otherwise be read as another hex digit.
    for (const std::string& bytes : {std::string(), std::string("\n\n"),
                                     std::string("\x7f"
                                                 "ELF\x02\x01\0\0",
                                                 8)}) {
        // Forgets the messages of the file before, so that an old one cannot satisfy the check
        // below.
        m_prompt->Clear();
        const auto summary = Run(ReaderFlag::XYZ, File("d.xyz", bytes));
        EXPECT_EQ(summary.status, ReadStatus::Failed);
        EXPECT_TRUE(m_prompt->Saw("holds no points") || m_prompt->Saw("binary data"))
            << m_prompt->LastText();
    }
    EXPECT_EQ(Count(), 0);
}

// ---- AMW NEZ --------------------------------------------------------------------------

const char* kNezExample =
    "1,612.10,402.20,101.5,3GRD\n2 650 440 101.6 2PER\n3;655;402;101.7;2PER\n";

// The three lines use commas, blanks and semicolons as separators, and all must read alike.
TEST_F(TextFormatImportTest, NezPointsAndPerimeter)
{
    ScriptedNezUi ui;
    ui.paths = {File("a.nez", kNezExample)};
    const auto summary = Run(ReaderFlag::NEZ, ui.paths[0], &ui);
    ASSERT_EQ(summary.status, ReadStatus::Imported);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Point(0).number, 1);
    EXPECT_DOUBLE_EQ(Point(0).x, 402.20);  // X is the third field
    EXPECT_DOUBLE_EQ(Point(0).y, 612.10);
    EXPECT_NEAR(Point(0).h, 101.5, 1e-5);
    EXPECT_TRUE(NoValue(Point(0).design));
    EXPECT_EQ(Point(1).code, "2PER");
    CStringStore* bound = Job().FindStringFolder("bound");
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->GetStringCount(), 1);
    EXPECT_EQ(bound->GetStringName(0), "1");
    // Points 2 and 3 carry the perimeter code. The string returns to its first point to close,
    // hence three vertices for two points: 2, 3, 2.
    ASSERT_EQ(bound->GetVertexCount(0), 3);
    EXPECT_EQ(bound->GetVertexPoint(0, 0), 2);
    EXPECT_EQ(bound->GetVertexPoint(0, 1), 3);
    EXPECT_EQ(bound->GetVertexPoint(0, 2), 2);
    // The perimeter points go to "bound" alone and make no second string from their run of equal
    // codes.
    EXPECT_EQ(Job().FindStringFolder("NEZ_strings"), nullptr);
    EXPECT_EQ(ui.shownPath, ui.paths[0]);
}

TEST_F(TextFormatImportTest, NezDesignHeightsAndUnits)
{
    struct Case {
        // An empty job takes over the unit chosen in the dialog, in all three of its unit fields,
        // so the positions need no conversion.
        int units, heights, jobUnit;
    } cases[] = {{0, 1, kUnitMetres}, {1, 0, kUnitUsSurveyFeet}, {2, 0, kUnitFeet}};
    for (const auto& c : cases) {
        FreshJob();
        ScriptedNezUi ui;
        ui.paths = {File("a.nez", kNezExample)};
        ui.units = c.units;
        ui.heights = c.heights;
        Run(ReaderFlag::NEZ, ui.paths[0], &ui);
        ASSERT_EQ(Count(), 3);
        EXPECT_EQ(Job().m_nLengthUnit, c.jobUnit);
        EXPECT_EQ(Job().m_nLengthUnit2, c.jobUnit);
        EXPECT_EQ(Job().m_nLengthUnit3, c.jobUnit);
        EXPECT_DOUBLE_EQ(Point(2).x, 402);  // stored as read
        if (c.heights == 1) {
            EXPECT_TRUE(NoValue(Point(2).h));
            EXPECT_NEAR(Point(2).design, 101.7, 1e-5);
        }
    }
}

TEST_F(TextFormatImportTest, NezIntoAJobWithPointsKeepsTheJobUnit)
{
    AddJobPoint(40);  // a metric job with a point
    ScriptedNezUi ui;
    // "A1" and "B7" are not numbers, so these points take the next ones after the job's 40. The
    // field after the northing, 2000, is X: 2000 * 0.3048 gives 609.6 m.
    ui.paths = {File("a.nez", "A1 1000 2000 100 X\nB7 1000 2001 100 Y\n")};
    ui.units = 2;  // international feet
    Run(ReaderFlag::NEZ, ui.paths[0], &ui);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Job().m_nLengthUnit, kUnitMetres);
    EXPECT_EQ(Point(1).number, 41);
    EXPECT_EQ(Point(2).number, 42);
    EXPECT_NEAR(Point(1).x, 2000 * 0.3048, 1e-9);
    EXPECT_NEAR(Point(1).h, 100 * 0.3048, 1e-4);
}

TEST_F(TextFormatImportTest, NezStringsFromRunsOfCodes)
{
    ScriptedNezUi ui;
    // Longer than the 32 characters a point's code keeps, so the stored code and the code read
    // from the file differ.
    const std::string code40(40, 'L');
    ui.paths = {File("a.nez",
                     "1 0 0 0 FENCE\n2 0 1 0 FENCE\n3 0 2 0 FENCE\n4 0 3 0 ROAD\n5 0 4 0 ROAD\n"
                     "6 0 5 0 3GRD\n7 0 6 0 3GRD\n8 0 7 0 " +
                         code40 + "\n9 0 8 0 " + code40 + "\n10 612 402 101.5\n11 0 9 0 SOLO\n")};
    Run(ReaderFlag::NEZ, ui.paths[0], &ui);
    ASSERT_EQ(Count(), 11);  // the point without a code is read too
    EXPECT_EQ(Point(7).code, std::string(32, 'L'));
    EXPECT_EQ(Point(9).code, "");
    CStringStore* lines = Job().FindStringFolder("NEZ_strings");
    ASSERT_NE(lines, nullptr);
    // FENCE, ROAD and the long code each run over at least two neighbouring points. The two 3GRD
    // points make no string, and neither do the point without a code and the single SOLO.
    ASSERT_EQ(lines->GetStringCount(), 3);
    EXPECT_EQ(lines->GetStringName(0), "1");
    EXPECT_EQ(lines->GetVertexCount(0), 3);
    EXPECT_EQ(lines->GetStringName(1), "2");
    EXPECT_EQ(lines->GetVertexCount(1), 2);
    EXPECT_EQ(lines->GetVertexPoint(2, 0), 8);  // the long code groups by its full text
    EXPECT_EQ(lines->GetVertexCount(2), 2);
}

TEST_F(TextFormatImportTest, NezFileThatCannotBeOpenedKeepsTheDialogOpen)
{
    ScriptedNezUi ui;
    // The first path makes the import step fail, which keeps the dialog open; the second then
    // succeeds. The summary reports the final outcome, not the failed try.
    ui.paths = {m_dir + "/missing.nez", File("a.nez", kNezExample)};
    const auto summary = Run(ReaderFlag::NEZ, "", &ui);
    EXPECT_EQ(ui.keptOpen, 1);
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/missing.nez could not be opened"));
    EXPECT_EQ(summary.status, ReadStatus::Imported);
    EXPECT_EQ(Count(), 3);
}

TEST_F(TextFormatImportTest, NezCancelReadsNothing)
{
    // With no paths scripted the dialog cancels at once, although the file handed to Run is a good
    // one.
    ScriptedNezUi ui;
    const auto summary = Run(ReaderFlag::NEZ, File("a.nez", kNezExample), &ui);
    EXPECT_EQ(summary.status, ReadStatus::Cancelled);
    EXPECT_EQ(Count(), 0);
}

TEST_F(TextFormatImportTest, NezBadLinesAreSkippedAndCounted)
{
    ScriptedNezUi ui;
    // "Job" passes as a point name, so the first line fails at its second word, in column 5, where
    // the northing belongs. The second line is too short, the third has a letter in its northing,
    // and just the fourth is kept.
    ui.paths = {File("a.nez", "Job title line here\n1 100 200\n2 1o0 200 5 X\n3 100 200 5 X\n")};
    const auto summary = Run(ReaderFlag::NEZ, ui.paths[0], &ui);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(summary.malformedLines, 3);
    EXPECT_TRUE(m_prompt->Saw("3 lines could not be read as points and were skipped"));
    EXPECT_TRUE(m_prompt->Saw("Line 1: the northing is not a number at column 5"));
}

TEST_F(TextFormatImportTest, NezEmptyAndBinaryFiles)
{
    for (const std::string& bytes : {std::string(), std::string("\0\1\2\3", 4)}) {
        ScriptedNezUi ui;
        ui.paths = {File("a.nez", bytes)};
        m_prompt->Clear();
        const auto summary = Run(ReaderFlag::NEZ, ui.paths[0], &ui);
        EXPECT_EQ(summary.status, ReadStatus::Cancelled);  // the dialog stayed open, then Cancel
        EXPECT_TRUE(m_prompt->Saw("holds no points") || m_prompt->Saw("binary data"))
            << m_prompt->LastText();
    }
    EXPECT_EQ(Count(), 0);
}

// A line whose values the job cannot keep is skipped and named; the count
// shown is what the job holds.
TEST_F(TextFormatImportTest, ValuesTheJobCannotKeepAreSkippedByLine)
{
    // Each file has its bad line between two good ones, so the points before and after it must
    // both arrive.
    struct Case {
        ReaderFlag flag;
        const char* file;
        const char* why;  // of line 2
    } cases[] = {
        {ReaderFlag::MultiPlane, "1,0,0,0,MB -27/151\n2,1,1,1e40,X\n3,2,2,2,X\n",
         "Line 2: the height 1e+40 is out of range"},
        {ReaderFlag::MultiPlane, "1,0,0,0,MB -27/151\n2,1,1e9,1,X\n3,2,2,2,X\n",
         "Line 2: the northing"},
        {ReaderFlag::XYZ, "-33.5 150.5 45.2\n-33.5 150.5 nan\n-33.5 150.5 1\n",
         "Line 2: the height is not a number"},
        {ReaderFlag::XYZ, "-33.5 150.5 45.2\n-33.5 150.5 1e\n-33.5 150.5 1\n",
         "Line 2: the height is not a number"},
        {ReaderFlag::NEZ, "1,612.1,402.2,101.5,GRD\n-5,600,400,100,GRD\n3,610,400,100,GRD\n",
         "Line 2: the point number -5 is negative"},
        {ReaderFlag::NEZ, "1,612.1,402.2,101.5,GRD\n2,600,400,inf,GRD\n3,610,400,100,GRD\n",
         "Line 2: the height is not a number"},
        {ReaderFlag::NEZ, "1,612.1,402.2,101.5,GRD\n3000000000,600,400,1,GRD\n3,610,400,100,GRD\n",
         "Line 2: the point number 3000000000 is beyond the largest the job keeps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FreshJob();
        m_prompt->Clear();
        ScriptedNezUi ui;
        ui.paths = {File("survey.txt", c.file)};
        const auto summary = Run(c.flag, ui.paths[0], &ui);
        // Unlike a letter inside a Multiplane number, which refuses the whole file, a value that
        // is out of range or not finite costs its own line alone.
        EXPECT_EQ(summary.status, ReadStatus::Imported);
        EXPECT_EQ(summary.malformedLines, 1);
        EXPECT_EQ(summary.firstMalformedLine, 2);
        const std::string text = m_prompt->LastText();
        EXPECT_NE(text.find("2 points were imported."), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        ASSERT_EQ(Count(), 2);
        for (int i = 0; i < 2; ++i) {
            // Checks that nothing of the bad line slipped in: no negative number and no huge or
            // missing height. A missing height of 1e15 would fail the limit as well.
            EXPECT_GT(Point(i).number, 0);
            EXPECT_LT(std::fabs(Point(i).h), 1e6);
        }
    }
}

TEST(NezParse, NormaliseSeparators)
{
    // Any run of commas, semicolons, tabs and blanks becomes one blank, and none is left at the
    // end. Empty fields therefore vanish: in "1,,612.1" the value 612.1 becomes the second field.
    EXPECT_EQ(NormaliseSeparators("1,,612.1;\t402  101 FENCE  LINE "),
              "1 612.1 402 101 FENCE LINE");
}

}  // namespace

}  // namespace text_format_import_test
