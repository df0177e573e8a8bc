// The Optisurface .agd and AMW .ags readers: the fixtures of
// tests/data/import/agd (made by the script beside them), one zone for the
// file, code cleaning and mapping, heights and their window, the "bound" and
// "lots" folders, line breaks and bytes that end the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coords/Redfearn.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "import/AgdImport.h"
#include "import/BinaryReader.h"
#include "tests/import/ImportTestSupport.h"

namespace agd_ags_import_test {

using core::kUnitFeet;

namespace {

using import::AgdFormat;
using import::ReadStatus;

// The data folder comes in as a compile-time string, so a fixture is looked up there and not in
// the test's own temporary folder, which the missing-file test uses.
std::string Fixture(const std::string& name)
{
    return std::string(BRANTLOW_TEST_DATA) + "/import/agd/" + name;
}

// Two ways in share one job. Run goes through CImportWork and its reader flag, as for a real file,
// while Text hands a string straight to ImportAgdText. Both add to Job(), so a second call within
// a test meets the points and folders left by the first.
class AgdAgsImportTest : public importtest::ImportTest {
protected:
    import::ImportSummary Run(import::ReaderFlag flag, const std::string& path) {
        CImportWork work(&Job());
    work.m_strFileName = path;
    work.SetFlag(static_cast<int>(flag));
    return work.RunFlagged(*m_prompt, m_progress, nullptr);
} import::ImportSummary Text(AgdFormat format, const std::string& text)
{
    return import::ImportAgdText(Job(), format, text, "test", *m_prompt, m_progress);
}
// Turns a point number into the record index that the database getters take. The two differ as
// soon as a job does not start at point 1, and a result below 0 is treated as not found.
std::int32_t Rec(std::int32_t n)
{
    return Job().m_points.FindPoint(n, false);
}
// The expected position is computed with the same Redfearn projection but with the zone forced, so
// this checks which zone and unit the reader chose, not the projection formulas. The factor turns
// metres into the job's unit. A failing ASSERT leaves only this helper, and the calling test goes
// on.
static void ExpectAt(const CPointDatabase& p, std::int32_t r, double lat, double lon, int zone,
                     double factor = 1)
{
    Redfearn projection;
    ASSERT_EQ(
        projection.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, static_cast<std::int16_t>(zone)),
        0);
    EXPECT_NEAR(p.GetX(r), projection.easting * factor, 1e-6);
    EXPECT_NEAR(p.GetY(r), projection.northing * factor, 1e-6);
}
// Lists the point numbers, not record indexes, of one string. A missing folder or a string index
// past the end gives an empty list, so the comparison in the test fails instead of reading out of
// range.
std::vector<int> Vertices(const std::string& folder, int string)
{
    std::vector<int> out;
    CStringStore* store = Job().FindStringFolder(folder);
    if (!store || string >= store->GetStringCount()) return out;
    for (int j = 0; j < store->GetVertexCount(string); ++j)
        out.push_back(store->GetVertexPoint(string, j));
    return out;
}
};  // namespace

TEST_F(AgdAgsImportTest, AgdFile)
{
    // Point 7 exists before the import for two reasons: the new points must take 8 to 11, and its
    // code B must bring it into the boundary string ahead of the imported B point.
    Job().AddPoint("0", 7, 1, 1, 1, "B", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    const auto s = Run(import::ReaderFlag::AGD, Fixture("sample.agd"));
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(s.pointsAdded, 4);  // the last line counts without its line break
    const CPointDatabase& p = Job().m_points;
    // Numbered after the job's highest; every point in the first point's zone.
    const double lat[4] = {-27.5, -27.501, -27.502, -27.503},
                 lon[4] = {151.25, 151.251, 157.5, 151.253};
    const std::string codes[4] = {"B", "", "S1", "s1"};
    // 1e15 stands for no height. For such entries the loop asks only that the stored size is at
    // least 1e10, since the exact filler is not what matters. 15000 is in the table as an ordinary
    // height, so that value is still accepted.
    const double heights[4] = {100.5, 15000, 1e15, 20}, designs[4] = {99.5, 1e15, 1e15, 21};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t r = Rec(8 + k);
        ASSERT_GE(r, 0) << k;
        ExpectAt(p, r, lat[k], lon[k], 56);
        EXPECT_EQ(p.GetCode(r), codes[k]) << k;
        if (heights[k] > 1e10)
            EXPECT_GE(std::fabs(p.GetHeight(r)), 1e10) << k;
        else
            EXPECT_NEAR(p.GetHeight(r), heights[k], 1e-3) << k;
        if (designs[k] > 1e10)
            EXPECT_GE(std::fabs(p.GetDesignHeight(r)), 1e10) << k;  // -1000.5 is out
        else
            EXPECT_NEAR(p.GetDesignHeight(r), designs[k], 1e-3) << k;
    }
    // The job's own B point and the new one, closed; S1 and "s1 " make one lots string.
    EXPECT_EQ(Vertices("bound", 0), (std::vector<int>{7, 8, 7}));
    // Points 10 and 11 carry the codes S1 and s1. Codes stay on the points as written, but the
    // lots strings are matched without regard to case, so both end in one string with the
    // lower-case name.
    CStringStore* lots = Job().FindStringFolder("lots");
    ASSERT_NE(lots, nullptr);
    ASSERT_EQ(lots->GetStringCount(), 1);
    EXPECT_EQ(lots->GetStringName(0), "s1");
    EXPECT_EQ(Vertices("lots", 0), (std::vector<int>{10, 11}));
}

TEST_F(AgdAgsImportTest, AgsFileInAFeetJob)
{
    // The unit has to be set before the run, because coordinates and heights are converted while
    // the points are added.
    Job().m_nLengthUnit = kUnitFeet;
    const auto s = Run(import::ReaderFlag::AGS, Fixture("sample.ags"));
    ASSERT_EQ(s.status, ReadStatus::Imported) << s.failure;
    EXPECT_EQ(s.pointsAdded, 4);
    // A bad line costs only itself: four points are still added and the status stays Imported,
    // with the line number passed on to the user.
    EXPECT_EQ(s.malformedLines, 1);
    EXPECT_EQ(s.firstMalformedLine, 6);
    EXPECT_TRUE(m_prompt->Saw("line 6")) << m_prompt->LastText();
    const CPointDatabase& p = Job().m_points;
    const double factor = 1 / 0.3048;
    // Comments take no number; the point at 153.1 E stays in the first point's zone.
    ExpectAt(p, Rec(1), -27.5, 151.25, 56, factor);
    ExpectAt(p, Rec(3), -30.0, 153.1, 56, factor);
    EXPECT_EQ(p.GetCode(Rec(1)), "B");      // "PERIMETER" between quotes
    EXPECT_EQ(p.GetCode(Rec(2)), "2PER3");  // one leading digit goes
    EXPECT_EQ(p.GetCode(Rec(3)), "S2");
    EXPECT_EQ(p.GetCode(Rec(4)), "");  // 3SPACING
    // The height window is applied after conversion. 100 m is stored as 328.08 ft, while 5000 m
    // becomes 16404.2 ft and is dropped, although the bare number 5000 would have passed.
    EXPECT_NEAR(p.GetHeight(Rec(1)), 100 * factor, 1e-3);
    EXPECT_GE(std::fabs(p.GetHeight(Rec(3))), 1e10);  // 5000 m is above 15000 ft
    // An .ags line has no design height field, as the outputs of ParseAGSLine show, so the point
    // keeps the no-height value.
    EXPECT_GE(std::fabs(p.GetDesignHeight(Rec(1))), 1e10);
    // Closing the boundary repeats its first point. With a single B point that repeat would
    // directly follow itself and is not stored, whereas 7, 8, 7 in the .agd test keeps its closing
    // vertex because 8 lies between.
    EXPECT_EQ(Vertices("bound", 0),
              (std::vector<int>{1}));  // the store keeps no repeat of its last vertex
    EXPECT_EQ(Vertices("lots", 0), (std::vector<int>{3}));
}

TEST_F(AgdAgsImportTest, LineBreaksAndTheBytesThatEndTheText)
{
    // Each text must give exactly three lines: the header and two points. In the last two rows the
    // zero byte and the byte 0xFF end the text, so the line with code c after them must not appear
    // as a fourth. The zero is added as a separate character because a plain literal would stop
    // there.
    const std::string lines[] = {
        "h\r\n-27.5,151.25,1,2,3,a\r\n-27.6,151.25,1,2,3,b\r\n",
        "h\n-27.5,151.25,1,2,3,a\n-27.6,151.25,1,2,3,b",
        "h\r-27.5,151.25,1,2,3,a\r-27.6,151.25,1,2,3,b\r",
        "h\n\r-27.5,151.25,1,2,3,a\n\r-27.6,151.25,1,2,3,b\n\r",
        std::string("h\n-27.5,151.25,1,2,3,a\n-27.6,151.25,1,2,3,b\n") + '\0' + "-1,1,1,1,1,c\n",
        "h\n-27.5,151.25,1,2,3,a\n-27.6,151.25,1,2,3,b\n\xff-1,1,1,1,1,c\n"};
    int k = 0;
    for (const std::string& text : lines) {
        std::vector<std::string> got = import::AgdTextLines(text);
        ASSERT_GE(got.size(), 3u) << k;
        EXPECT_EQ(got[1], "-27.5,151.25,1,2,3,a") << k;
        EXPECT_EQ(got[2], "-27.6,151.25,1,2,3,b") << k;
        EXPECT_EQ(got.size(), 3u) << k++;
    }
    EXPECT_EQ(import::AgdTextLines("a\n\nb").size(), 3u);  // two LF make an empty line
    // A header alone: no points, and still the (empty) boundary string.
    const auto s = Text(AgdFormat::AGD, "header\r\n");
    EXPECT_EQ(s.pointsAdded, 0);
    CStringStore* bound = Job().FindStringFolder("bound");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetStringName(0), "o1");
    EXPECT_EQ(bound->GetVertexCount(0), 0);
    // No line break at all: nothing changes.
    Job().m_folders.clear();
    // The folders were emptied just before, since the header-only run had already made a boundary
    // string. Finding none now shows that this text, a valid point line but without a line break,
    // did nothing.
    Text(AgdFormat::AGD, "-27.5,151.25,1,2,3,a");
    EXPECT_EQ(Job().FindStringFolder("bound"), nullptr);
}

TEST_F(AgdAgsImportTest, CodesAndFields)
{
    struct Case {
        const char* raw;
        std::string agd, ags;
    };
    // The two cleaners differ on purpose in the first two rows. For 12PER3 the .agd side reaches
    // B, but the .ags side removes one digit only and 2PER3 is no longer recognised. Quotes are
    // taken off for .ags alone, so only there does PERIMETER become B. Grid and spacing codes
    // become empty in both.
    const Case cases[] = {
        {"12PER3", "B", "2PER3"}, {"\"PERIMETER\"", "\"PERIMETER\"", "B"},
        {"GRD 5", "", ""},        {" SPACING", "", ""},
        {"b", "b", "b"},          {"7s1", "s1", "s1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import::CleanAGDCode(c.raw), c.agd) << c.raw;
        EXPECT_EQ(import::CleanAGSCode(c.raw), c.ags) << c.raw;
    }
    double lat, lon, h, d, fifth;
    std::string code;
    // A blank third field is accepted and read as 1e15, the no-height value, and fields after the
    // sixth are ignored.
    EXPECT_TRUE(
        import::ParseAGDLine("-27.5,151.25, ,12.5,9,PER,extra", &lat, &lon, &h, &d, &fifth, &code));
    EXPECT_EQ(h, 1e15);
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(fifth, 9);
    EXPECT_EQ(code, "PER");
    // Cleared so that the PER left by the previous call cannot be mistaken for a result of the
    // next one.
    code.clear();
    // Latitude and longitude alone make a valid line: the height falls back to 1e15 and the code
    // stays empty. An unreadable latitude, as below, refuses the line.
    EXPECT_TRUE(import::ParseAGSLine("-27.5,151.25", &lat, &lon, &h, &code));
    EXPECT_EQ(h, 1e15);
    EXPECT_EQ(code, "");
    EXPECT_FALSE(import::ParseAGSLine("x,151.25,1,c", &lat, &lon, &h, &code));
}

TEST_F(AgdAgsImportTest, HeightsThatAreNoNumberAreRefusedByLine)
{
    const auto s = Text(AgdFormat::AGD,
                        "Latitude,Longitude,Existing,Design,Cutfill,Code\n"
                        "-27.5,151.25,100.5,99.5,1,GRD\n"
                        "-27.501,151.251,nan,99.5,1,GRD\n"
                        "-27.502,151.252,100,1e,1,GRD\n"
                        "-27.503,151.253,,,1,GRD\n");
    EXPECT_EQ(s.pointsAdded, 2);
    EXPECT_EQ(Job().m_points.GetCount(), 2);
    EXPECT_EQ(s.malformedLines, 2);
    EXPECT_TRUE(
        m_prompt->Saw("2 points were imported.\n2 lines could not be read as points and "
                      "were skipped (the first is line 3).\nLine 3: the height is not a "
                      "number.\nLine 4: the design height is not a number."))
        << m_prompt->LastText();
    // Empty fields are no heights.
    EXPECT_GT(std::fabs(Job().m_points.GetHeight(1)), 1e10);
}

TEST_F(AgdAgsImportTest, AFileThatCannotBeOpened)
{
    // The failure has to show in three ways: the returned status, a message to the user, and a job
    // that is left without points.
    const auto s = Run(import::ReaderFlag::AGD, m_dir + "/missing.agd");
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("could not be opened"));
    EXPECT_EQ(Job().m_points.GetCount(), 0);
}

}  // namespace agd_ags_import_test

}  // namespace agd_ags_import_test
