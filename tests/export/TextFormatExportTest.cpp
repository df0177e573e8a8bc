// The text design exports: Multiplane text, the AMW .fbg/.drw/.ctl files and
// the document's own DRW and Ditch Assist files, with their outputs read
// back by the matching readers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "coords/Redfearn.h"
#include "core/Units.h"
#include "export/AmwExport.h"
#include "export/DitchAssistExport.h"
#include "export/DrawingExport.h"
#include "export/ExportFile.h"
#include "export/MultiplaneExport.h"
#include "import/AmwImport.h"
#include "import/ImportWork.h"
#include "import/MultiplaneImport.h"
#include "platform/Progress.h"
#include "tests/support/ProjRunner.h"
#include "tests/support/ExportTestSupport.h"

namespace text_format_export_test {

using core::kUnitFeet;

using namespace exportfmt;
using exporttest::ReadFile;

namespace {

// Splits at the terminator and returns the pieces without it. "a\r\nb\r\n" and "a\r\nb" both give
// {a, b}, an empty text gives no lines, and two terminators in a row give an empty entry between
// them. The size of the result counts lines but does not tell whether the last one was closed.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\r\n")
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto at = text.find(end, pos);
        if (at == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, at - pos));
        // A text that ends with the terminator leaves pos at its size, so the loop stops without
        // adding an empty last entry.
        pos = at + end.size();
    }
    return lines;
}

// Adds a second job, for reading files back, and the sample job of the Multiplane tests to the
// shared export fixture. A test fills m_doc, exports it and then checks the file's text or the
// points that a reader put into m_back.
class TextFormatExportTest : public exporttest::ExportTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the macro makes this
        // one return too, so nothing more is set up after it.
        ASSERT_NO_FATAL_FAILURE(ExportTest::SetUp());
        import::RegisterStandardReaders();
    }
    void TearDown() override
    {
        // The job read back is closed while the base fixture still stands; the base TearDown runs
        // last, in the reverse order of SetUp.
        m_back.reset();
        import::SetNezDialogRunner(nullptr);
        ExportTest::TearDown();
    }
    // A second job into which an export is read back with a reader.
    CBrantlowDoc& ReadBack(import::ReaderFlag flag, const std::string& path)
    {
        // The second job has one fixed name and one owner, so a later call replaces the earlier
        // job and a reference returned before it is no longer valid.
        m_back = Open(Path("back.qrvdat"));
        EXPECT_TRUE(m_back);
        CImportWork work(m_back.get());
        work.m_strFileName = path;
        work.SetFlag(static_cast<int>(flag));
        platform::RecordingProgress progress;
        // The summary goes into a member because the return value is the job. A test must call
        // ReadBack before it looks at m_summary.
        m_summary = work.RunFlagged(*m_prompt, progress, nullptr);
        return *m_back;
    }
    // A job in UTM zone 56 south, in metres: bench 7, points 8..10.
    void MultiplaneJob()
    {
        // The other positions follow from this one: point 8 lies 10.000 east and 5.250 south of it
        // (6960783.762 - 6960789.012), point 9 lies 23.456 west and 10.988 north. The 1e15 of
        // point 10 marks a missing height.
        Add(7, 500123.456, 6960789.012, 101.5, "MB");
        Add(8, 500133.456, 6960783.762, 100.75, "grd");
        Add(9, 500100.000, 6960800.000, 99.0, "bm3", 98.0);
        Add(10, 500110.000, 6960810.000, 1e15, "grd");
    }
    std::unique_ptr<CBrantlowDoc> m_back;
    import::ImportSummary m_summary;
};

// ---- Multiplane ----------------------------------------------------------------------

TEST(MultiplaneDms, CarriesRoundedSeconds)
{
    EXPECT_EQ(MultiplaneDms(35.5), "35:30:0.000");
    // The sign is dropped, since the caller puts a hemisphere letter in front. 0.5043056 degrees
    // are 30.258336 minutes, and 0.258336 minutes are 15.500 seconds.
    EXPECT_EQ(MultiplaneDms(-27.5043056), "27:30:15.500");
    // 59.99996 seconds round to 60.000 at three decimals. The carry has to run through the minutes
    // into the degrees, or the text would read 10:59:60.000.
    EXPECT_EQ(MultiplaneDms(10.0 + 59.0 / 60 + 59.99996 / 3600), "11:00:0.000");
}

TEST_F(TextFormatExportTest, MultiplaneFileLayout)
{
    MultiplaneJob();
    MultiplaneOptions o;
    o.utmZone = 56;
    // Zero is the southern hemisphere here: the bench line below is expected with an S, and
    // GridToGeo is called with false for the same position.
    o.hemisphere = 0;
    o.path = Path("out.txt");
    const auto result = WriteMultiplaneFile(*m_doc, o);
    ASSERT_TRUE(result.written) << result.message;
    const auto lines = Lines(ReadFile(o.path));
    ASSERT_EQ(lines.size(), 3u);  // no surface: every point with a height but the bench
    Redfearn r;
    ASSERT_EQ(r.GridToGeo(500123.456, 6960789.012, 56, false), 0);
    // The bench number is padded to four digits and its offsets are zero, because the other lines
    // give their distance from it. The degrees come from Redfearn rather than from literals, so
    // what is pinned is the layout around them.
    const std::string bench = "0007\t0.000\t0.000\t101.500\tMB S" + MultiplaneDms(r.latitude) +
                              " / E" + MultiplaneDms(r.longitude) + "\t0.000";
    EXPECT_EQ(lines[0], bench);
    // Point lines carry the plain number, the offsets from the bench and the code in capitals,
    // although the job holds "grd".
    EXPECT_EQ(lines[1], "8\t10.000\t-5.250\t100.750\tGRD");
    EXPECT_EQ(lines[2], "9\t-23.456\t10.988\t99.000\tBM3");
    // The bench line is not counted: three lines in the file, two of them points.
    EXPECT_EQ(result.pointLines, 2);
    // Design heights: only point 9 has one.
    o.heightSource = 1;
    // The same path is written again, so this also shows that the old contents are replaced;
    // appended lines would make five.
    ASSERT_TRUE(WriteMultiplaneFile(*m_doc, o).written);
    const auto design = Lines(ReadFile(o.path));
    // Point 8 has no design height and drops out. It gets no natural height in its place, unlike
    // the bench, which has to be present as the origin of the offsets.
    ASSERT_EQ(design.size(), 2u);
    // Twenty characters reach as far as the whole metres of the bench height.
    EXPECT_EQ(design[0].substr(0, 20),
              "0007\t0.000\t0.000\t101");  // the bench falls back to its natural height
    EXPECT_EQ(design[1], "9\t-23.456\t10.988\t98.000\tBM3");
    EXPECT_TRUE(m_doc->m_attributes.FindColumn("LocalE") < 0);  // the job is not changed
}

TEST_F(TextFormatExportTest, MultiplaneReadBackGivesTheSamePoints)
{
    MultiplaneJob();
    MultiplaneOptions o;
    // The zone and hemisphere are left at their defaults, so the reader has to recover the grid
    // position from the bench's latitude and longitude.
    o.path = Path("out.txt");
    ASSERT_TRUE(WriteMultiplaneFile(*m_doc, o).written);
    CBrantlowDoc& back = ReadBack(import::ReaderFlag::MultiPlane, o.path);
    ASSERT_EQ(m_summary.status, import::ReadStatus::Imported) << m_prompt->LastText();
    ASSERT_EQ(back.m_points.GetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Points are matched by number, not by row, since the file leaves some out and need not
        // keep the job's order. A negative index means that the number is unknown in the job.
        const std::int32_t original = m_doc->m_points.FindPoint(back.m_points.GetPointNumber(i));
        ASSERT_GE(original, 0);
        // Seconds with three decimals place the bench within about 3 cm.
        EXPECT_NEAR(back.m_points.GetX(i), m_doc->m_points.GetX(original), 0.03);
        EXPECT_NEAR(back.m_points.GetY(i), m_doc->m_points.GetY(original), 0.03);
        EXPECT_NEAR(back.m_points.GetHeight(i), m_doc->m_points.GetHeight(original), 1e-3);
    }
    // The capitals written by the export survive the reading, so a code does not come back in its
    // original case.
    EXPECT_EQ(back.m_points.GetCode(1), "GRD");
}

TEST_F(TextFormatExportTest, MultiplaneSurfacePointsInNumberOrder)
{
    MultiplaneJob();
    Add(11, 500140, 6960790, 100.0, "x");
    // The corners are given as 11, 8, 7 on purpose: the file must list 8 before 11, whatever the
    // order within the triangle.
    AddSurface(0, 1, {{11, 8, 7}});
    MultiplaneOptions o;
    o.path = Path("out.txt");
    ASSERT_TRUE(WriteMultiplaneFile(*m_doc, o).written);
    const auto lines = Lines(ReadFile(o.path));
    ASSERT_EQ(lines.size(), 3u);  // 7 is the bench, 9 and 10 are not in the surface
    EXPECT_EQ(lines[1].substr(0, 2), "8\t");
    EXPECT_EQ(lines[2].substr(0, 3), "11\t");
}

TEST_F(TextFormatExportTest, MultiplaneLatLonOfBench)
{
    MultiplaneJob();
    MultiplaneOptions o;
    // With this choice the bench's latitude and longitude are taken from the options and its grid
    // position is not converted.
    o.georeference = 2;
    o.latitude = 35.5;
    // 190 degrees east is past the date line: 190 - 360 = -170, which is written as W170.
    o.longitude = 190;
    o.path = Path("out.txt");
    ASSERT_TRUE(WriteMultiplaneFile(*m_doc, o).written);
    EXPECT_EQ(Lines(ReadFile(o.path))[0],
              "0007\t0.000\t0.000\t101.500\tMB N35:30:0.000 / W170:00:0.000\t0.000");
}

TEST_F(TextFormatExportTest, MultiplaneTroublesWriteNothing)
{
    // One refused export for each entry. The functions run later, in the loop, and reach m_doc
    // through the fixture, so they fill the job opened for their own case. The codes matter: "mb1"
    // does not count as the master bench, while "Mb" does and fails on its height instead.
    struct Case {
        const char* name;
        std::function<void()> job;
        std::function<void(MultiplaneOptions&)> options;
        std::string message;
    } cases[] = {
        {"NoBench", [&] { Add(1, 0, 0, 1, "mb1"); }, [](MultiplaneOptions&) {},
         "No master bench point found."},
        {"BenchWithoutHeight", [&] { Add(1, 0, 0, 1e15, "Mb"); }, [](MultiplaneOptions&) {},
         "Master Bench does not have a valid height."},
        {"BadZone", [&] { MultiplaneJob(); }, [](MultiplaneOptions& o) { o.utmZone = 61; },
         "UTM zone must lie between 1 and 60"},
        {"NoStateZone", [&] { MultiplaneJob(); }, [](MultiplaneOptions& o) { o.georeference = 1; },
         "No State Grid Zone selected"},
        {"CannotCreate", [&] { MultiplaneJob(); },
         [&](MultiplaneOptions& o) { o.path = Path("no/such/dir/x.txt"); }, "could not be created"},
    };
    for (const auto& c : cases) {
        // The previous job is closed before the next one is opened, so no case sees the points of
        // another.
        m_doc.reset();
        m_doc = Open(Path(std::string(c.name) + ".qrvdat"));
        ASSERT_TRUE(m_doc);
        c.job();
        MultiplaneOptions o;
        o.path = Path("keep.txt");
        // The stream is a temporary and closes at the end of the statement, so "old" is on disk
        // before the export runs.
        std::ofstream(o.path) << "old";
        // Applied after the default path is set, because the CannotCreate case replaces that path.
        c.options(o);
        // Without this a message from an earlier case could satisfy the Saw check below.
        m_prompt->Clear();
        const auto result = WriteMultiplaneFile(*m_doc, o);
        EXPECT_FALSE(result.written) << c.name;
        EXPECT_TRUE(m_prompt->Saw(c.message)) << c.name << ": " << m_prompt->LastText();
        EXPECT_EQ(ReadFile(Path("keep.txt")), "old") << c.name;
    }
}

TEST_F(TextFormatExportTest, MultiplaneConvergenceText)
{
    MultiplaneJob();
    MultiplaneOptions o;
    std::string text;
    ASSERT_TRUE(MultiplaneConvergence(*m_doc, o, text));
    EXPECT_NE(text.find(" dec degs"), std::string::npos);
    o.georeference = 2;
    // The same string is passed again with text still in it: the call must succeed and also empty
    // it, since no grid is involved in this choice.
    ASSERT_TRUE(MultiplaneConvergence(*m_doc, o, text));
    EXPECT_EQ(text, "");
}

// ---- AMW -------------------------------------------------------------------------------

TEST(AmwPaths, KeepTheTypedCase)
{
    // A base path that already ends in .fbg, in capitals or not, is left alone; one without an
    // extension gets it in lower case. The partner files replace the extension and keep the rest
    // as typed.
    EXPECT_EQ(AmwBasePath("/Jobs/Field.FBG"), "/Jobs/Field.FBG");
    EXPECT_EQ(AmwPartnerPath(AmwBasePath("/Jobs/Field.FBG"), ".drw"), "/Jobs/Field.drw");
    EXPECT_EQ(AmwBasePath("/Jobs/field"), "/Jobs/field.fbg");
    EXPECT_EQ(AmwPartnerPath(AmwBasePath("/Jobs/field"), ".ctl"), "/Jobs/field.ctl");
}

class AmwExportTest : public TextFormatExportTest {
protected:
    // A 10 by 10 square whose surface has one usable triangle out of three. Point 4 has a design
    // height but no natural one, and no point 9 is added.
    void Job()
    {
        Add(1, 100.0, 200.0, 10.0, "mb");
        Add(2, 110.0, 200.0, 11.0, "bm", 12.0);
        Add(3, 110.0, 210.0, 12.0, "BM3", 13.0);
        Add(4, 100.0, 210.0, 1e15, "x", 14.0);
        AddSurface(0, 1, {{1, 2, 3}, {1, 3, 4}, {2, 3, 9}}, {});
    }
};

TEST_F(AmwExportTest, SurfaceTrianglesAndCount)
{
    Job();
    AmwOptions o;
    o.path = Path("Field.FBG");
    // With linework and control switched off the result must name a single written file.
    o.linework = o.control = false;
    const auto result = WriteAmwFiles(*m_doc, o);
    ASSERT_EQ(result.written.size(), 1u);
    const auto lines = Lines(ReadFile(Path("Field.FBG")));
    // Triangle 2 has a corner without height and triangle 3 a missing point.
    ASSERT_EQ(lines.size(), 3u);
    // A triangle takes three lines, one for each corner, with the northing before the easting:
    // point 1 at x 100, y 200 is written 200, 100.
    EXPECT_EQ(lines[0], "tri1  200.000             100.000             10.000");
    EXPECT_EQ(lines[2], "tri3  210.000             110.000             12.000");
    EXPECT_TRUE(m_prompt->Saw("1 natural surface triangles exported to job " + Path("Field.FBG")));
}

TEST_F(AmwExportTest, SurfacePointsReadBackByTheNezReader)
{
    Job();
    AmwOptions o;
    o.path = Path("pts");
    // Without triangles the surface's points are listed instead, and point 4 is kept although it
    // has no height.
    o.triangles = false;
    o.linework = o.control = false;
    WriteAmwFiles(*m_doc, o);
    const std::string text = ReadFile(Path("pts.fbg"));
    // The point list ends its lines with LF alone, unlike the triangle file, so the separator has
    // to be given here.
    const auto lines = Lines(text, "\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1              200.000             100.000             10.000         ");
    // The name takes 15 columns and the two coordinates 20 each, so the height starts at column
    // 55. A missing height is written as -999.000.
    EXPECT_EQ(lines[3].substr(55), "-999.000       ");
    CBrantlowDoc& back = ReadBack(import::ReaderFlag::NEZ, Path("pts.fbg"));
    ASSERT_EQ(back.m_points.GetCount(), 4);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(back.m_points.GetX(i), m_doc->m_points.GetX(i));
        EXPECT_DOUBLE_EQ(back.m_points.GetY(i), m_doc->m_points.GetY(i));
    }
    EXPECT_NEAR(back.m_points.GetHeight(2), 12.0, 1e-6);
}

TEST_F(AmwExportTest, LineworkAndControl)
{
    Job();
    auto* store = new CStringStore("lots");
    // The colour holds red in its lowest byte: 0x40, 0x80 and 0xFF give rgb(64,128,255).
    store->AddStringEx("a", 0, 0x00FF8040, 1, 1, "", 1, 0, "");
    store->AddVertex(1, 0);
    store->AddVertex(2, 0);
    store->AddVertex(3, 0);
    // A string with one vertex draws nothing, so the file holds one colour line and three
    // vertices.
    store->AddStringEx("one", 0, 0, 1, 1, "", 1, 0, "");
    store->AddVertex(4, 0);
    m_doc->AddStringsToFolder(store, 0, 0);
    AmwOptions o;
    o.path = Path("job.fbg");
    WriteAmwFiles(*m_doc, o);
    const auto drw = Lines(ReadFile(Path("job.drw")));
    ASSERT_EQ(drw.size(), 4u);
    EXPECT_EQ(drw[0], "color : rgb(64,128,255)");
    // The last column is 1 where a line starts and 0 where it goes on from the vertex before.
    EXPECT_EQ(drw[1], "      200.000        100.000         10.000  1  ");
    EXPECT_EQ(drw[2], "      200.000        110.000         11.000  0  ");
    const auto ctl = Lines(ReadFile(Path("job.ctl")));
    ASSERT_EQ(ctl.size(), 4u);
    EXPECT_EQ(ctl[0], "*NAME     Northing        Easting         Elevation    Description");
    EXPECT_EQ(ctl[1], "mb             200.000      100.000    10.000       mb");
    // Benches coded bm or bm with a number are renamed bm1, bm2 in their order, whatever number
    // the code has: "BM3" becomes bm2 and keeps its code, in lower case, as the description. Point
    // 4 has neither code and is left out.
    EXPECT_EQ(ctl[2], "bm1            200.000      110.000    11.000       bm");
    EXPECT_EQ(ctl[3], "bm2            210.000      110.000    12.000      bm3");
    EXPECT_TRUE(m_prompt->Saw("File " + Path("job.drw") + " created"));
}

TEST_F(AmwExportTest, UnwritableFolder)
{
    Add(1, 0, 0, 0, "x");
    AmwOptions o;
    o.path = Path("none/x.fbg");
    const auto result = WriteAmwFiles(*m_doc, o);
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(m_prompt->Saw(
        "could not be created"));  // the linework file; the surface one has no surface
    EXPECT_TRUE(AmwSurfaceEntries(*m_doc).size() <= 1u);
}

// ---- the document's exports ------------------------------------------------------------

TEST_F(TextFormatExportTest, StringsDrw)
{
    Add(1, 100, 200, 10, "");
    Add(2, 110, 200, 11, "");
    auto* store = new CStringStore("lots");
    store->AddString("a", 0, 0, 1);
    store->AddVertex(1, 0);
    store->AddVertex(77, 0);  // its point is gone
    store->AddVertex(2, 0);
    store->AddString("single", 0, 0, 1);
    store->AddVertex(1, 0);
    // Each string in its own colour (red in the lowest byte).
    store->AddString("kerb", 0, 0xFF8040, 1);
    store->AddVertex(2, 0);
    store->AddVertex(1, 0);
    // Switches the strings from their layer's attributes to their own, so that the colours given
    // above are the ones written.
    for (int i = 0; i < store->GetStringCount(); ++i) store->SetUseLayerAttributes(i, 0);
    m_doc->AddStringsToFolder(store, 0, 0);
    // The vertex without a point is passed over and the line runs on from 1 to 2 with flag 0,
    // without a break. The single-vertex string writes not even its colour. A zero colour is
    // written as a word, not as rgb.
    EXPECT_EQ(StringsDrwText(*m_doc),
              "color : black\r\n"
              "      200.000        100.000         10.000  1  \r\n"
              "      200.000        110.000         11.000  0  \r\n"
              "color : rgb(64,128,255)\r\n"
              "      200.000        110.000         11.000  1  \r\n"
              "      200.000        100.000         10.000  0  \r\n");
    ASSERT_TRUE(ExportStringsDrw(*m_doc, Path("s.drw")));
    EXPECT_TRUE(m_prompt->Saw("File " + Path("s.drw") + " created"));
}

TEST_F(TextFormatExportTest, StringsDrwOfAJobWithoutStrings)
{
    // Having no strings is not an error: the export reports success and the file is empty.
    ASSERT_TRUE(ExportStringsDrw(*m_doc, Path("s.drw")));
    EXPECT_EQ(ReadFile(Path("s.drw")), "");
    EXPECT_FALSE(ExportStringsDrw(*m_doc, Path("missing/s.drw")));
    EXPECT_TRUE(m_prompt->Saw("could not be created"));
}

TEST(PipesDrw, AColourChangeWritesThePointTwice)
{
    // The third point changes the colour in mid-pipe. It first ends the red run with flag 0 and
    // then, after the new colour line, starts the green run with flag 1; otherwise the piece
    // between them would be missing. The second pipe is empty and adds nothing.
    const std::vector<std::vector<PipeBreakPoint>> pipes = {
        {{1, 2, 3, 0x0000FF}, {4, 5, 6, 0x0000FF}, {7, 8, 9, 0x00FF00}}, {}};
    EXPECT_EQ(PipesDrwText(pipes),
              "color : rgb(255,0,0)\r\n"
              "        1.000          2.000          3.000  1  \r\n"
              "        4.000          5.000          6.000  0  \r\n"
              "        7.000          8.000          9.000  0  \r\n"
              "color : rgb(0,255,0)\r\n"
              "        7.000          8.000          9.000  1  \r\n");
    const auto* info = FindExportCommand(kCommandExportPipesDrw);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->built);
    EXPECT_STREQ(info->label, "Geologic DRW");
}

TEST_F(TextFormatExportTest, DitchAssistLatLongAgainstProj)
{
    Add(1, 500000, 6300000, 10, "", 10.5);
    Add(2, 501000, 6300000, 10, "", 1e15);  // no design height: left out
    Add(3, 501000, 6301000, 10, "", 11.25);
    AddSurface(1, 1, {{1, 2, 3}});
    DitchAssistOptions o;
    o.path = Path("da.txt");
    o.utmZone = 55;
    o.southern = true;
    o.surface = 1;
    ASSERT_TRUE(ExportDitchAssistText(*m_doc, o));
    const auto lines = Lines(ReadFile(o.path));
    ASSERT_EQ(lines.size(), 2u);
    double lat = 0, lon = 0, h = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf\t%lf\t%lf", &lat, &lon, &h), 3);
    EXPECT_DOUBLE_EQ(h, 11.25);
    // The skip stands after the count and height checks, so those still run where cs2cs is absent.
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
    const auto proj =
        projtest::RunCs2cs("+proj=utm +zone=55 +south +datum=WGS84 +to +proj=longlat +datum=WGS84",
                           {{501000, 6301000}});
    ASSERT_EQ(proj.size(), 1u);
    // RunCs2cs gives longitude first, the reverse of the file. A tolerance of 1e-7 degrees is
    // about one centimetre on the ground.
    EXPECT_NEAR(lon, proj[0].first, 1e-7);
    EXPECT_NEAR(lat, proj[0].second, 1e-7);
}

TEST_F(TextFormatExportTest, DitchAssistInFeet)
{
    m_doc->SetLengthUnit(kUnitFeet);
    // Dividing by 0.3048 puts the points at round metre positions, so the expected latitude can be
    // computed from 500000 and 6300000. The height is not converted: 30.0 in the job is 30.000 in
    // the file.
    Add(1, 500000 / 0.3048, 6300000 / 0.3048, 10, "", 30.0);
    Add(2, 501000 / 0.3048, 6300000 / 0.3048, 10, "", 31.0);
    Add(3, 501000 / 0.3048, 6301000 / 0.3048, 10, "", 32.0);
    AddSurface(1, 1, {{1, 2, 3}});
    DitchAssistOptions o;
    o.path = Path("da.txt");
    o.utmZone = 55;
    o.surface = 1;
    const auto text = DitchAssistFileText(*m_doc, o);
    ASSERT_EQ(text.lines, 3);
    Redfearn r;
    r.GridToGeo(500000, 6300000, 55, false);
    EXPECT_EQ(Lines(text.text)[0], Format("%.8f\t%.8f\t%.3f", r.latitude, r.longitude, 30.0));
}

TEST_F(TextFormatExportTest, DitchAssistWithoutTriangles)
{
    Add(1, 0, 0, 0, "", 1);
    DitchAssistOptions o;
    o.path = Path("da.txt");
    // The export is refused before the file is created, so no empty file is left behind.
    EXPECT_FALSE(ExportDitchAssistText(*m_doc, o));
    EXPECT_TRUE(m_prompt->Saw("There are no triangles"));
    EXPECT_FALSE(std::filesystem::exists(o.path));
}

TEST(ExportCommands, TableHoldsTheDocumentsCommands)
{
    EXPECT_EQ(ExportCommandTable().size(), 13u);
    // The pipe network's exports: shapefile 33469, Trimble XML 33470, Geologic PLN 33485.
    for (int id : {kCommandExportAmw, kCommandExportMultiplane, kCommandExportDitchAssist,
                   kCommandExportStringsDrw, 33469, 33470, 33485})
        EXPECT_TRUE(FindExportCommand(id) && FindExportCommand(id)->built) << id;
    // An unknown command gives null, so a caller has to test the result before using it.
    EXPECT_EQ(FindExportCommand(12345), nullptr);
}

}  // namespace

}  // namespace text_format_export_test
