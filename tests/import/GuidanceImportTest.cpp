// The multi-file guidance path and mark import of the job document.
#include "import/GuidanceImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "coords/GeoidSettings.h"
#include "core/Units.h"
#include "tests/import/ImportTestSupport.h"

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidUtmWgs84;
using coords::ReadGeoid;
using core::kUnitUsSurveyFeet;
using importtest::ImportTest;

namespace {
// Takes the guidance import from single lines up to whole files: parsing a path or mark line,
// finding the companion file, turning lines into numbered points in the job's length unit and
// writing the georeference. The tests put small files in the fixture's private folder, pass their
// paths to ImportGuidanceFiles with the job, and compare the returned counts with the points the
// job then holds. The largeNorthing result of that call is handed on to WriteGuidanceGeoreference,
// which chooses the zone by it.
class GuidanceImportTest : public ImportTest {};
}  // namespace

TEST_F(GuidanceImportTest, LineParsersNeedTheirFieldCounts)
{
    double e = 0, n = 0, h = 0;
    // Starts non-empty because a path line has no name to give: the parser has to empty the
    // string, or a name from an earlier line would stick.
    std::string name = "x";
    import::ParsePathLine("500100.5,6100200.25,12.5,a,b,c,d,e", &e, &n, &h, &name);
    EXPECT_DOUBLE_EQ(e, 500100.5);
    EXPECT_DOUBLE_EQ(n, 6100200.25);
    EXPECT_DOUBLE_EQ(h, 12.5);
    EXPECT_TRUE(name.empty());
    import::ParsePathLine("1,2,3,4,5,6,7", &e, &n, &h, &name);
    // Seven fields are one too few for a path line, and the values come back as 1e15 instead of
    // keeping those of the line before.
    EXPECT_EQ(e, 1e15);
    EXPECT_EQ(h, 1e15);
    import::ParseMarkLine("1,2,3,4,5,6,7,8, \"Gate\" ,10", &e, &n, &h, &name);
    EXPECT_DOUBLE_EQ(e, 1);
    // The ninth of the ten fields is the name, handed back raw with its spaces and quotes.
    EXPECT_EQ(name, " \"Gate\" ");
    import::ParseMarkLine("1,2,3,4,5,6,7,8,9", &e, &n, &h, &name);
    // Nine fields are one too few for a mark line, although a path line manages with eight.
    EXPECT_EQ(n, 1e15);
    EXPECT_TRUE(name.empty());
}

TEST_F(GuidanceImportTest, CompanionIsFoundWhateverTheCaseOfItsName)
{
    std::filesystem::create_directories(m_dir + "/Farm A");
    const std::string job = File("Farm A/Job.Path", "x");
    File("Farm A/MARK.path", "y");
    EXPECT_EQ(import::FindCompanionPath(job), m_dir + "/Farm A/MARK.path");
    EXPECT_EQ(import::FindCompanionPath(m_dir + "/Farm A/MARK.path"), m_dir + "/Farm A/Job.Path");
    EXPECT_EQ(import::FindCompanionPath(File("survey.path", "z")), "");
}

TEST_F(GuidanceImportTest, JobAndMarkFilesBecomePointsInTheJobUnit)
{
    CBrantlowDoc& doc = Job();
    doc.SetLengthUnit(kUnitUsSurveyFeet);
    // With 10 as the highest number, the header line uses up 11, the next line becomes 12, the
    // rejected one uses up 13, the last is 14 and the mark is 15.
    doc.m_points.AddPoint("0", 10, 1, 1, 1, "", "", 0, 0, 0, 1e15f, 0, true);
    std::filesystem::create_directories(m_dir + "/field");
    const std::string job = File("field/job.path",
                                 "header,line\r\n"
                                 "100,16000000,10,a,b,c,d,e\r\n"
                                 "0,5,1,a,b,c,d,e\r\n"
                                 "200,16000100,20,a,b,c,d,e");  // no line end
    File("field/Mark.Path", "300,16000200,30,4,5,6,7,8,mb1,10\n");
    // The job file alone is named; its companion in the same folder supplies the third point.
    const auto r = import::ImportGuidanceFiles(doc, {job}, *m_prompt, m_progress);
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.largeNorthing);
    ASSERT_EQ(r.pointsAdded, 3);
    EXPECT_EQ(r.rejectedLines, 2);
    EXPECT_EQ(r.firstRejectedLine, 1);
    // Numbers follow the highest; a rejected line uses up its number.
    EXPECT_EQ(doc.m_points.GetPointNumber(1), 12);
    EXPECT_EQ(doc.m_points.GetPointNumber(2), 14);
    EXPECT_EQ(doc.m_points.GetPointNumber(3), 15);
    // The file is in metres and the job in US survey feet, 3937/1200 to the metre, so 100 becomes
    // about 328.083.
    EXPECT_NEAR(doc.m_points.GetX(1), 100 * 3937.0 / 1200.0, 1e-6);
    // 10,000,000 comes off the northing before it is scaled: 16000000 gives 6000000 m, which is
    // 19685000 ft.
    EXPECT_NEAR(doc.m_points.GetY(1), 6000000 * 3937.0 / 1200.0, 1e-3);
    EXPECT_NEAR(doc.m_points.GetHeight(1), 10 * 3937.0 / 1200.0, 1e-4);
    EXPECT_EQ(doc.m_points.GetCode(3), "mb1");
    EXPECT_TRUE(doc.m_points.IsNumberIndexValid());
    EXPECT_EQ(doc.m_points.FindPoint(15), 3);

    ASSERT_TRUE(import::WriteGuidanceGeoreference(doc, r.largeNorthing));
    GeoidSettings g;
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.type, kGeoidUtmWgs84);
    EXPECT_EQ(g.utmZone, 15);
    EXPECT_EQ(g.utmNorthern, 1);
    EXPECT_EQ(g.trimbleZone, 15);
    ASSERT_TRUE(import::WriteGuidanceGeoreference(doc, false));
    ASSERT_EQ(ReadGeoid(doc.GetJobStorage(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.utmZone, 55);
    EXPECT_EQ(g.utmNorthern, 0);
}

TEST_F(GuidanceImportTest, LinesTheJobCannotKeepAreRejectedAndTheFirstIsNamed)
{
    CBrantlowDoc& doc = Job();
    const std::string path = File("survey.path",
                                  "header,line\n"
                                  "100,200,10,a,b,c,d,e\n"
                                  "101,200,nan,a,b,c,d,e\n"
                                  "102,200,1e40,a,b,c,d,e\n"
                                  "5e9,200,1,a,b,c,d,e\n"
                                  "103,200,1e,a,b,c,d,e\n"
                                  "104,200,11,a,b,c,d,e\n");
    // Besides the header, the refused lines are the nan height, the height 1e40, which no float
    // can hold, the easting 5e9 and the unfinished exponent "1e". The lines starting 100 and 104
    // are kept.
    const auto r = import::ImportGuidanceFiles(doc, {path}, *m_prompt, m_progress);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.pointsAdded, 2);
    EXPECT_EQ(doc.m_points.GetCount(), 2);
    EXPECT_EQ(r.rejectedLines, 5);
    EXPECT_EQ(r.firstRejectedLine, 1);
    // The first line the job refused says why.
    const auto second = import::ImportGuidanceFiles(
        doc, {File("second.path", "100,200,10,a,b,c,d,e\n100,200,inf,a,b,c,d,e\n")}, *m_prompt,
        m_progress);
    EXPECT_EQ(second.pointsAdded, 1);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests how
    // the summary begins and leaves the rest of it open.
    EXPECT_EQ(import::GuidanceSummaryText(second).rfind(
                  "1 lines could not be read as points and were skipped (the first is line 2 of " +
                      m_dir + "/second.path).\nIn that line the height is not a number.",
                  0),
              0u)
        << import::GuidanceSummaryText(second);
    for (std::int32_t i = 0; i < doc.m_points.GetCount(); ++i)
        EXPECT_LT(std::fabs(doc.m_points.GetHeight(i)), 1e6);
}

TEST_F(GuidanceImportTest, ShapeFilesAreSentElsewhereAndAMissingFileStopsTheRest)
{
    CBrantlowDoc& doc = Job();
    const std::string good = File("a.path", "100,200,1,a,b,c,d,e\n");
    // The empty name and the shape files do not stop the run, but gone.path does: b.path after it
    // holds a full line and still adds no point.
    const auto r =
        import::ImportGuidanceFiles(doc,
                                    {"", m_dir + "/x.SHX", m_dir + "/x.shp", good,
                                     m_dir + "/gone.path", File("b.path", "1,2,3,4,5,6,7,8\n")},
                                    *m_prompt, m_progress);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.pointsAdded, 1);
    EXPECT_TRUE(m_prompt->Saw("Please import ESRI shape files separately"));
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/gone.path could not be opened"));
    // The points read before the failure are indexed.
    EXPECT_EQ(doc.m_points.FindPoint(1), 0);
    EXPECT_EQ(doc.m_points.GetCount(), 1);
}
