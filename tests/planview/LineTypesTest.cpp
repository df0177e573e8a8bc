// The linetype file's grammar and drawing segments in a pattern, recorded
// move by move.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/StringStore.h"
#include "planview/LineTypes.h"
#include "platform/Canvas.h"

namespace line_types_test {

using planview::CanvasLineTypeSink;
using planview::InstallStringLineTypes;
using planview::LineTypeSink;

namespace {

// Takes the place of a drawing surface for CLineTypes and writes each call down as text, so that a
// test can compare a whole drawing with a list: M and L with a point, T with a point, the text,
// its height and its angle. Tests set printing, width and height to play a printer or a small
// device, which changes the pattern's scale and the clipping. ops keeps growing until a test
// clears it, so one sink can follow a pattern over several segments.
class RecordingSink : public LineTypeSink {
public:
    void MoveTo(int x, int y) override { ops.push_back("M " + Xy(x, y)); }
    void LineTo(int x, int y) override { ops.push_back("L " + Xy(x, y)); }
    void Text(int x, int y, const std::string& text, int height, double angle) override
    {
        // The angle is rounded to whole degrees, and snprintf cuts a text that would not fit the
        // 64 bytes.
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s %d %.0f", text.c_str(), height, angle);
        ops.push_back("T " + Xy(x, y) + buf);
    }
    bool IsPrinting() const override { return printing; }
    int DeviceWidth() const override { return width; }
    int DeviceHeight() const override { return height; }

    static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    int Lines() const
    {
        int n = 0;
        for (const auto& op : ops) n += op[0] == 'L';
        return n;
    }

    std::vector<std::string> ops;
    bool printing = false;
    int width = 1000, height = 1000;
};

using Ops = std::vector<std::string>;

CLineTypes Table(const std::string& text)
{
    CLineTypes t;
    t.LoadText(text);
    return t;
}

// The line with the asterisk opens linetype 5 and the lines after it are its elements. The last
// one closes it: 2,0 becomes the end element, whose first number is the length after which the
// pattern repeats. GetName keeps the blank after the parenthesis, but the lookup ignores case and
// outer blanks.
TEST(LineTypesGrammar, DefinitionNameAndPattern)
{
    const CLineTypes t = Table("*(5) Dashed\n0,0,1,0\n2,0\n");
    EXPECT_EQ(t.GetName(5), " Dashed");
    EXPECT_EQ(t.GetFirst(5), 0);
    for (const char* name : {"dashed", "DASHED", "Dashed", "  dashed "})
        EXPECT_EQ(t.FindByName(name), 5) << name;
    ASSERT_EQ(t.Elements().size(), 2u);
    EXPECT_EQ(t.Elements()[0].kind, LineTypeElement::kDash);
    EXPECT_DOUBLE_EQ(t.Elements()[0].c, 1.0);
    EXPECT_EQ(t.Elements()[1].kind, LineTypeElement::kEnd);
    EXPECT_DOUBLE_EQ(t.Elements()[1].a, 2.0);
    // Once a text is loaded Continuous is number 0. An unknown name gives 1, and a number without
    // a definition has the name Continuous.
    EXPECT_EQ(t.FindByName("Continuous"), 0);
    EXPECT_EQ(t.FindByName("no such"), 1);
    EXPECT_EQ(t.GetName(7), "Continuous");
}

TEST(LineTypesGrammar, NamesAreComparedWithBlanksAsUnderscores)
{
    const CLineTypes t =
        Table("*(3)Fence  Line \n0,0,1,0\n2,0\n*4)\n0,0,1,0\n3,0\n*9\n0,0,1,0\n3,0\n");
    EXPECT_EQ(t.FindByName("fence__line"), 3);
    EXPECT_EQ(t.FindByName("FENCE  LINE"), 3);
    // Nothing after the parenthesis, or none at all: the name stays "Continuous",
    // so the lookup finds linetype 0 first.
    EXPECT_EQ(t.GetName(4), "Continuous");
    EXPECT_EQ(t.GetName(9), "Continuous");
    // The elements of all linetypes share one list; with two per pattern, linetypes 3, 4 and 9
    // start at 0, 2 and 4.
    EXPECT_EQ(t.GetFirst(4), 2);
    EXPECT_EQ(t.GetFirst(9), 4);
}

TEST(LineTypesGrammar, AnUnloadedTableKnowsNoNames)
{
    const CLineTypes t;
    // Without a load even Continuous gives 1, the answer for an unknown name, where a loaded table
    // gives 0.
    EXPECT_EQ(t.FindByName("Continuous"), 1);
    RecordingSink sink;
    CLineTypes u;
    u.DrawSegment(sink, 5, 10, 10, 50, 10);
    EXPECT_EQ(sink.ops, (Ops{"M 10,10", "L 50,10"}));
}

TEST(LineTypesGrammar, FieldsTextsAndMissingValues)
{
    const CLineTypes t = Table("*(2) T\n 1.5 ,, -2, 3e0 , 9\n4,5,\"A, B\",2.5\n0,0,\"open\n\n");
    ASSERT_EQ(t.Elements().size(), 4u);
    const auto& d = t.Elements()[0];
    EXPECT_EQ(d.kind, LineTypeElement::kDash);
    EXPECT_DOUBLE_EQ(d.a, 1.5);
    EXPECT_DOUBLE_EQ(d.b, -2.0);  // blanks and commas before a field are skipped
    EXPECT_DOUBLE_EQ(d.c, 3.0);
    EXPECT_DOUBLE_EQ(d.d, 9.0);
    const auto& txt = t.Elements()[1];
    EXPECT_EQ(txt.kind, LineTypeElement::kText);
    EXPECT_EQ(txt.text, "A, B");
    EXPECT_DOUBLE_EQ(txt.a, 4.0);
    EXPECT_DOUBLE_EQ(txt.b, 5.0);
    EXPECT_DOUBLE_EQ(txt.d, 2.5);
    EXPECT_EQ(t.Elements()[2].text, "open");  // an unclosed quote runs to the line end
    // The blank last line is the end element, with four zeros.
    EXPECT_EQ(t.Elements()[3].kind, LineTypeElement::kEnd);
    EXPECT_DOUBLE_EQ(t.Elements()[3].a, 0.0);
}

TEST(LineTypesGrammar, NumbersOutsideTheRangeAreIgnored)
{
    const CLineTypes t = Table(
        "0,0,9,9\n*(2) A\n0,0,1,0\n2,0\n*(250) Big\n0,0,1,0\n5,0\n*(0) Zero\n*(3) "
        "B\n0,0,1,0\n4,0\n");
    // The line before the first definition still takes element 0. The lines under the ignored 250
    // stay in the list too, as elements 3 and 4, so linetype 3 starts at 5.
    EXPECT_EQ(t.GetFirst(2), 1);
    // Linetype 2 was still closed by the ignored line.
    EXPECT_EQ(t.Elements()[2].kind, LineTypeElement::kEnd);
    EXPECT_EQ(t.FindByName("Big"), 1);
    EXPECT_EQ(t.FindByName("Zero"), 1);
    EXPECT_EQ(t.GetFirst(3), 5);
    EXPECT_EQ(t.FindByName("b"), 3);
}

TEST(LineTypesGrammar, ADefinitionWithoutLinesTakesTheNextPattern)
{
    CLineTypes t = Table("*(4) Empty\n*(5) Dashed\n0,0,1,0\n2,0\n");
    EXPECT_EQ(t.GetFirst(4), t.GetFirst(5));
    RecordingSink a, b;
    t.DrawSegment(a, 4, 100, 100, 120, 100);
    // Puts the phase back to the start, so that the second drawing does not carry on from the
    // first.
    t.ResetPattern();
    t.DrawSegment(b, 5, 100, 100, 120, 100);
    EXPECT_EQ(a.ops, b.ops);
}

TEST(LineTypesGrammar, LongLinesAreReadInPieces)
{
    // 79 characters of a pattern line, then the rest is a line of its own.
    std::string line = "1,2,3,4";
    // Padded with blanks to exactly 79, so 7,7 falls into the next piece and becomes an element of
    // its own: three in all with the end.
    line.resize(79, ' ');
    const CLineTypes t = Table("*(2) A\n" + line + "7,7\n0,0\n");
    ASSERT_EQ(t.Elements().size(), 3u);
    EXPECT_DOUBLE_EQ(t.Elements()[1].a, 7.0);
}

TEST(LineTypesGrammar, CarriageReturnsEndLines)
{
    const CLineTypes t = Table("*(5) Dashed\r\n0,0,1,0\r\n2,0\r\n");
    EXPECT_EQ(t.GetName(5), " Dashed");
    EXPECT_EQ(t.Elements().size(), 2u);
}

TEST(LineTypesGrammar, LoadingTwiceGivesTheSameTable)
{
    // The process number keeps test processes that run at the same time off each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ltype-test-" + std::to_string(::getpid())))
            .string();
    {
        std::ofstream out(path);
        out << "*(5) Dashed\n0,0,1,0\n2,0\n";
    }
    CLineTypes t;
    ASSERT_TRUE(t.LoadFile(path));
    // The second load starts afresh; if it added to the table there would be four elements.
    ASSERT_TRUE(t.LoadFile(path));
    EXPECT_EQ(t.Elements().size(), 2u);
    EXPECT_EQ(t.FindByName("dashed"), 5);
    std::filesystem::remove(path);
    CLineTypes missing;
    EXPECT_FALSE(missing.LoadFile(path));
    // A failed load still leaves the table knowing Continuous as 0, unlike a table on which no
    // load was tried.
    EXPECT_EQ(missing.FindByName("Continuous"), 0);
}

// ------------------------------------------------------------------ drawing

TEST(LineTypesDraw, DashedRepeatsAlongTheSegment)
{
    CLineTypes t = Table("*(5) Dashed\n0,0,1,0\n2,0\n");
    RecordingSink sink;
    // On the screen a unit is 2 pixels: a 2-pixel dash every 4 pixels.
    t.DrawSegment(sink, 5, 100, 50, 120, 50);
    // 20 pixels hold five repeats of 4. The closing move goes to the end point, and the phase is 0
    // because the last repeat is complete.
    EXPECT_EQ(sink.ops, (Ops{"M 100,50", "L 102,50", "M 104,50", "L 106,50", "M 108,50", "L 110,50",
                             "M 112,50", "L 114,50", "M 116,50", "L 118,50", "M 120,50"}));
    EXPECT_DOUBLE_EQ(t.GetPhase(), 0.0);
}

TEST(LineTypesDraw, PrintingUsesTheWholeScale)
{
    CLineTypes t = Table("*(5) Dashed\n0,0,1,0\n2,0\n");
    RecordingSink sink;
    sink.printing = true;
    // On a print a unit is 10 pixels, so the dash of 1 unit is 10 long and repeats every 20.
    t.DrawSegment(sink, 5, 100, 50, 150, 50);
    ASSERT_GE(sink.ops.size(), 3u);
    EXPECT_EQ(sink.ops[0], "M 100,50");
    EXPECT_EQ(sink.ops[1], "L 110,50");
    EXPECT_EQ(sink.ops[2], "M 120,50");
}

TEST(LineTypesDraw, PlainLineCases)
{
    struct Case {
        const char* what;
        const char* file;
        int n;
        int x2;
        Ops expected;
    };
    // In these cases the pattern gives way to one straight line, or to nothing from a width of
    // 16384 on: 16483 less 100 is 16383 and is still drawn, 16484 is not, with or without a
    // pattern.
    const Case cases[] = {
        {"linetype 1", "*(5) D\n0,0,1,0\n2,0\n", 1, 200, {"M 100,100", "L 200,100"}},
        {"undefined linetype", "*(5) D\n0,0,1,0\n2,0\n", 7, 200, {"M 100,100", "L 200,100"}},
        {"number below 1", "*(5) D\n0,0,1,0\n2,0\n", -3, 200, {"M 100,100", "L 200,100"}},
        {"repeat length 0", "*(5) D\n0,0,1,0\n\n", 5, 200, {"M 100,100", "L 200,100"}},
        // 300 repetitions of 10 pixels: above 256.
        {"too many repeats", "*(6) F\n0,0,2,0\n5,0\n", 6, 3100, {"M 100,100", "L 3100,100"}},
        {"16383 wide", "*(6) F\n0,0,2,0\n5,0\n", 6, 16483, {"M 100,100", "L 16483,100"}},
        {"16384 wide draws nothing", "*(6) F\n0,0,2,0\n5,0\n", 6, 16484, {}},
        {"16384 wide plain draws nothing", "*(6) F\n0,0,2,0\n5,0\n", 1, 16484, {}},
    };
    for (const Case& c : cases) {
        CLineTypes t = Table(c.file);
        RecordingSink sink;
        t.DrawSegment(sink, c.n, 100, 100, c.x2, 100);
        EXPECT_EQ(sink.ops, c.expected) << c.what;
    }
}

TEST(LineTypesDraw, TheLastNumberTheFileMayDefineDrawsItsPattern)
{
    CLineTypes t = Table("*(249) Last\n0,0,1,0\n2,0\n");
    RecordingSink sink;
    t.DrawSegment(sink, 249, 100, 50, 120, 50);
    EXPECT_EQ(sink.Lines(), 5);
}

TEST(LineTypesDraw, ThePatternRunsOnRoundAVertex)
{
    // A 6-pixel dash every 10 pixels.
    CLineTypes t = Table("*(7) Long\n0,0,3,0\n5,0\n");
    RecordingSink sink;
    t.DrawSegment(sink, 7, 100, 100, 113, 100);
    EXPECT_EQ(sink.ops, (Ops{"M 100,100", "L 106,100", "M 110,100", "L 113,100"}));
    EXPECT_DOUBLE_EQ(t.GetPhase(), 3.0);
    sink.ops.clear();
    // Turning down the screen: the dash begun on the first segment ends 3
    // pixels along the second, and the next one starts 4 pixels later.
    t.DrawSegment(sink, 7, 113, 100, 113, 120);
    // No move comes first, since the pen is still at the vertex in the middle of a dash. After the
    // 3 and 4 pixels left over, 13 remain: one repeat of 10 and 3 pixels of the next.
    EXPECT_EQ(sink.ops, (Ops{"L 113,103", "M 113,107", "L 113,113", "M 113,117", "L 113,120"}));
    EXPECT_DOUBLE_EQ(t.GetPhase(), 3.0);
}

TEST(LineTypesDraw, ASegmentInsideThePendingRepetitionIsUsedUp)
{
    CLineTypes t = Table("*(7) Long\n0,0,3,0\n5,0\n");
    RecordingSink sink;
    t.DrawSegment(sink, 7, 100, 100, 113, 100);  // phase 3
    sink.ops.clear();
    t.DrawSegment(sink, 7, 113, 100, 115, 100);
    EXPECT_EQ(sink.ops, (Ops{"L 115,100"}));
    // Phase 3 plus 2 pixels is 5, still inside the 6-pixel dash, so there is one line and no move.
    EXPECT_DOUBLE_EQ(t.GetPhase(), 5.0);
}

TEST(LineTypesDraw, TextElementsFollowTheSegment)
{
    CLineTypes t = Table("*(8) Txt\n0,0,\"W\",2\n1,0,3,0\n5,0\n");
    RecordingSink sink;
    t.DrawSegment(sink, 8, 100, 100, 100, 120);  // down the screen
    ASSERT_FALSE(sink.ops.empty());
    // Height 2 * 254 / 72 = 7 pixels, turned to run down the screen.
    ASSERT_GE(sink.ops.size(), 2u);
    EXPECT_EQ(sink.ops[0], "M 100,100");
    EXPECT_EQ(sink.ops[1], "T 100,100 W 7 -90");
    sink.ops.clear();
    t.ResetPattern();
    sink.printing = true;
    t.DrawSegment(sink, 8, 100, 100, 200, 100);
    ASSERT_GE(sink.ops.size(), 2u);
    // Printed, size 2 gives a height of 20, and a segment running right has the angle 0.
    EXPECT_EQ(sink.ops[1], "T 100,100 W 20 0");
}

TEST(LineTypesDraw, AcrossTheSegmentIsToTheRightOfTravel)
{
    // The first and third numbers count along the segment, the second and fourth across it. Across
    // 1 is 2 pixels down the screen when travelling right, since y grows downwards.
    CLineTypes t = Table("*(9) Side\n0,1,2,1\n4,0\n");
    RecordingSink sink;
    t.DrawSegment(sink, 9, 100, 100, 108, 100);
    ASSERT_GE(sink.ops.size(), 2u);
    EXPECT_EQ(sink.ops[0], "M 100,102");
    EXPECT_EQ(sink.ops[1], "L 104,102");
}

TEST(LineTypesDraw, PolylinesAreClippedToTheDevice)
{
    CLineTypes t = Table("*(5) Dashed\n0,0,1,0\n2,0\n");
    RecordingSink sink;
    sink.width = 100;
    sink.height = 100;
    // Unclipped, the segment would be 200000 wide, far over the width from which nothing is drawn.
    t.DrawPolyline(sink, 1, {-100000.0, 100000.0}, {50.0, 50.0});
    EXPECT_EQ(sink.ops, (Ops{"M 0,50", "L 100,50"}));
    sink.ops.clear();
    t.DrawPolyline(sink, 0, {5.0}, {5.0});
    EXPECT_TRUE(sink.ops.empty());
    // A patterned line from far away keeps its pattern where the whole line
    // has it: 1003 pixels off the device lie 3 pixels into a 6-pixel dash.
    CLineTypes u = Table("*(7) Long\n0,0,3,0\n5,0\n");
    RecordingSink far;
    far.width = 100;
    far.height = 100;
    u.DrawPolyline(far, 7, {-1003.0, 50.0}, {10.0, 10.0});
    ASSERT_GE(far.ops.size(), 3u);
    // 1003 is 100 repeats of 10 and 3 pixels more, so 3 of the dash's 6 pixels remain at the edge,
    // and the next dash starts after the gap of 4, at 7.
    EXPECT_EQ(far.ops[0], "M 0,10");
    EXPECT_EQ(far.ops[1], "L 3,10");
    EXPECT_EQ(far.ops[2], "M 7,10");
}

TEST(LineTypesDraw, DrawsOnACanvas)
{
    CLineTypes t = Table("*(5) Dashed\n0,0,2,0\n4,0\n");
    platform::ImageSurface img(60, 20);
    {
        platform::Canvas c(img);
        c.Clear(0xFFFFFF);
        CanvasLineTypeSink sink(c, platform::Pen(0, 2.0), 0);
        t.DrawSegment(sink, 5, 0, 10, 60, 10);
    }
    // Dashes of 4 pixels every 8: pixels 1..3 dark, 5..7 white.
    EXPECT_LT(img.PixelRgb(2, 10) & 0xFF, 100u);
    EXPECT_GT(img.PixelRgb(6, 10) & 0xFF, 200u);
    EXPECT_LT(img.PixelRgb(10, 10) & 0xFF, 100u);
}

TEST(LineTypesInstall, StoresGetATableAndLayerLookups)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ltype-store-" + std::to_string(::getpid())))
            .string();
    {
        std::ofstream out(path);
        out << "*(5) Dashed\n0,0,1,0\n2,0\n";
    }
    InstallStringLineTypes(path);
    {
        CStringStore store;
        ASSERT_NE(store.GetLineTypes(), nullptr);
        EXPECT_EQ(store.GetLineTypes()->FindByName("dashed"), 5);
    }
    // The support is set for the class, not for one store, so it is taken away here, once the
    // store that used it is gone, or it would reach into later tests.
    CStringStore::SetLineTypeSupport({});
    std::filesystem::remove(path);
}

}  // namespace

}  // namespace line_types_test
