// The drawing (.drw) reader: coordinate lines northing first as the drawing
// exports write them, colour lines, pen codes that start strings, line ends,
// and lines it cannot read.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "core/StringStore.h"
#include "core/Text.h"
#include "export/DrawingExport.h"
#include "import/DrawingImport.h"
#include "tests/support/PipeExchangeJob.h"

namespace drawingimporttest {

using import::DrawingFile;

using DrawingImportTest = pipeexchange::PipeExchangeTest;

TEST_F(DrawingImportTest, AFileOfThePipesDrawingExportGivesItsPointsAndLines)
{
    // Two pipes; the second changes colour half way, which ends one polyline
    // at the change and starts the next there.
    const std::string text = exportfmt::PipesDrwText({
        {{6950000, 500000, 18.8, 0xFF}, {6950100, 500000, 19.0, 0xFF}},
        {{6950050, 500000, 19.6, 0xFF},
         {6950050, 500030, 19.7, 0xFF00},
         {6950090, 500060, 20, 0xFF00}},
    });
    // The first pipe gives one polyline of 2 points. The second is cut at its middle vertex into 2
    // + 2, because that vertex ends one colour and starts the next. That makes 3 colour lines, 3
    // strings and 6 points from only 5 vertices.
    const DrawingFile file = import::ReadDrawingText(text);
    EXPECT_EQ(file.unreadLines, 0);
    EXPECT_EQ(file.colourLines, 3);
    const import::DrawingAddResult r = import::AddDrawingToJob(*m_doc, file);
    EXPECT_EQ(r.strings, 3);
    EXPECT_EQ(r.points, 6);
    const CPointDatabase& points = m_doc->m_points;
    EXPECT_DOUBLE_EQ(points.GetX(0), 500000) << "the easting is the second field";
    EXPECT_DOUBLE_EQ(points.GetY(0), 6950000);
    EXPECT_NEAR(points.GetHeight(1), 19.0, 1e-5);
    EXPECT_EQ(core::LowerAscii(points.GetLayerName(0)), "drw");
    CStringStore* drw = m_doc->FindStringFolder("drw");
    ASSERT_NE(drw, nullptr);
    ASSERT_EQ(drw->GetStringCount(), 3);
    const int counts[] = {2, 2, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drw->GetStringName(i), "drw" + std::to_string(i + 1));
        EXPECT_EQ(drw->GetVertexCount(i), counts[i]);
    }
    // The two copies of the change point follow each other in the file and so get consecutive
    // numbers: the second string is points 3 and 4, the third 5 and 6.
    EXPECT_EQ(drw->GetVertexPoint(1, 1), drw->GetVertexPoint(2, 0) - 1)
        << "the change point is written twice";
}

TEST_F(DrawingImportTest, ThePipesDrawingOfAJobReadsBackAsItsPipes)
{
    // A job without pipes is told so and gets no file.
    EXPECT_FALSE(exportfmt::ExportPipesDrw(*m_doc, Path("none.drw")));
    EXPECT_FALSE(std::ifstream(Path("none.drw")).good());

    AddTwoPipes();
    const std::string path = Path("pipes.drw");
    ASSERT_TRUE(exportfmt::ExportPipesDrw(*m_doc, path));
    // Opened in binary mode so that the line ends reach the reader exactly as the export wrote
    // them.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DrawingFile file = import::ReadDrawingText(text);
    EXPECT_EQ(file.unreadLines, 0);
    // The drawing is read into a second job, so a point found there can only have come from the
    // file and not from the pipes just added.
    const import::DrawingAddResult r = import::AddDrawingToJob(Other(), file);
    // Each pipe is at least one polyline through its vertices, at their
    // design heights.
    ASSERT_GE(r.strings, 2);
    const CPointDatabase& points = Other().m_points;
    // The records are searched for two known vertices rather than checked by index, so the test
    // does not depend on the order in which the export writes the pipes. Positions must match
    // exactly, heights within 1e-3.
    bool mainEnd = false, lateralBend = false;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        const double x = points.GetX(i), y = points.GetY(i), h = points.GetHeight(i);
        if (x == kE && y == kN + 100 && std::fabs(h - 19.0) < 1e-3) mainEnd = true;
        if (x == kE + 30 && y == kN + 50 && std::fabs(h - 19.7) < 1e-3) lateralBend = true;
    }
    EXPECT_TRUE(mainEnd);
    EXPECT_TRUE(lateralBend);
}

TEST_F(DrawingImportTest, CoordinateLinesSplitAtRunsOfSpacesOnly)
{
    // Tabs are trimmed at the ends of a line but do not separate fields, so a line split by tabs
    // alone is refused. The pen code is read from its leading digits, which is why 1abc gives 1
    // while x fails, and text after the fourth field is ignored.
    struct Case {
        const char* line;
        bool ok;
        double a, b, c;
        int pen;
    } cases[] = {
        {"  6950000.000     500000.000         18.800  1  ", true, 6950000, 500000, 18.8, 1},
        {"1 2 3 0", true, 1, 2, 3, 0},
        {"1 2 3 1abc", true, 1, 2, 3, 1},
        {"1 2 3 -2 extra", true, 1, 2, 3, -2},
        {"\t1 2 3 1\t", true, 1, 2, 3, 1},
        {"1\t2\t3\t1", false, 0, 0, 0, 0},
        {"1 2 3", false, 0, 0, 0, 0},
        {"a b c 1", false, 0, 0, 0, 0},
        {"1 2 3 x", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        double a = 0, b = 0, h = 0;
        int pen = 0;
        EXPECT_EQ(import::ParseDrawingLine(c.line, a, b, h, pen), c.ok);
        // For a refused line only the return value is checked; the zeros in those rows are fillers
        // and promise nothing about the outputs.
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(a, c.a);
        EXPECT_DOUBLE_EQ(b, c.b);
        EXPECT_DOUBLE_EQ(h, c.c);
        EXPECT_EQ(pen, c.pen);
    }
}

TEST_F(DrawingImportTest, EveryKindOfLineEndEndsALineAndTheLastLineIsRead)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF", "1 2 3 1\r\n4 5 6 0\r\n7 8 9 0"},
        {"LF", "1 2 3 1\n4 5 6 0\n7 8 9 0\n"},
        {"CR", "1 2 3 1\r4 5 6 0\r7 8 9 0"},
        {"LF CR", "1 2 3 1\n\r4 5 6 0\n\r7 8 9 0\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingFile file = import::ReadDrawingText(c.text);
        // In the CR LF and CR rows the text stops without a final line break, so the third point
        // is there only if the unfinished last line is read as well.
        ASSERT_EQ(file.points.size(), 3u);
        EXPECT_DOUBLE_EQ(file.points[2].northing, 7);
        EXPECT_EQ(file.unreadLines, 0);
    }
}

TEST_F(DrawingImportTest, UnreadableLinesAreSkippedAndCountedAndReadingGoesOn)
{
    const std::string text =
        "Color : RGB(1,2,3)\r\n1 2 3 1\r\n\r\nheader line\r\n4 5 6 0\r\n7\t8\t9\t0\r\n10 11 12 "
        "1\r\n" +
        std::string("13 14 15 0\r\n\0 16 17 18 0\r\n", 26);
    const DrawingFile file = import::ReadDrawingText(text);
    EXPECT_EQ(file.colourLines, 1) << "a colour line in any case";
    EXPECT_EQ(file.unreadLines, 2) << "blank lines are not counted";
    EXPECT_EQ(file.firstUnreadLine, 4);
    ASSERT_EQ(file.points.size(), 4u) << "reading stops at the byte 0";
    const import::DrawingAddResult r = import::AddDrawingToJob(*m_doc, file);
    EXPECT_EQ(r.strings, 2);
    EXPECT_EQ(r.points, 4);
}

TEST_F(DrawingImportTest, PointsTheJobCannotKeepAreLeftOutByLine)
{
    // Northing, easting, height, pen code.
    const DrawingFile file = import::ReadDrawingText("1 2 3 1\n5e9 5 6 0\n7 8 2e6 0\n10 11 12 0\n");
    // All four lines parse, since reading checks only the form. The range limits are applied when
    // the points are added to the job.
    ASSERT_EQ(file.points.size(), 4u);
    const std::int32_t before = m_doc->m_points.GetCount();
    const import::DrawingAddResult r = import::AddDrawingToJob(*m_doc, file);
    EXPECT_EQ(r.points, 2);
    EXPECT_EQ(m_doc->m_points.GetCount(), before + 2);
    EXPECT_EQ(r.refused.malformedLines, 2);
    EXPECT_EQ(import::SkippedText(r.refused),
              "2 lines could not be read as points and were skipped (the first is line 2).\nLine "
              "2: the northing 5000000000 is out of range (the job keeps positions below 1e9 in "
              "size).\nLine 3: the height 2000000 is out of range (the job keeps heights below 1e6 "
              "in size).");
}

TEST_F(DrawingImportTest, PointsBeforeTheFirstPenCodeOneBelongToNoString)
{
    const import::DrawingAddResult r =
        import::AddDrawingToJob(*m_doc, import::ReadDrawingText("1 2 3 0\n4 5 6 0\n7 8 9 1\n"));
    // The first two points are added to the job although no string has begun. The only string
    // starts at the third line and so holds point 3 alone.
    EXPECT_EQ(r.points, 3);
    EXPECT_EQ(r.strings, 1);
    CStringStore* drw = m_doc->FindStringFolder("drw");
    ASSERT_NE(drw, nullptr);
    EXPECT_EQ(drw->GetVertexCount(0), 1);
    EXPECT_EQ(drw->GetVertexPoint(0, 0), 3);
}

}  // namespace drawingimporttest
