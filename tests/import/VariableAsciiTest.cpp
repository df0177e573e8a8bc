// The variable-format ASCII reader: splitting, filters, numbering, heights,
// text encodings and the troubles it reports.
#include "import/VariableAscii.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "coords/Utm.h"
#include "core/Units.h"
#include "import/ImportWork.h"
#include "tests/import/ImportTestSupport.h"

namespace variable_ascii_test {

using core::kUnitUsSurveyFeet;

using namespace import;
using importtest::Delimited;
using importtest::ImportTest;
using importtest::Roles;
using importtest::ScriptedVariableAsciiUi;

namespace {

// Runs the variable-format ASCII reader at two levels. Calling ReadRecords directly on a
// CVariableAsciiImport shows the parsed records and the malformed-line counts. RunFlagged instead
// takes a file and a ScriptedVariableAsciiUi through the whole import into the job's points, so
// dialogs, messages and stored values can be checked as well. Settings come from a role string
// with one code for each field. The prompt is shared within a test, so tests that inspect its
// texts after several imports clear it in between.
struct Expect {
    std::int32_t number;
    double x, y;
    std::optional<float> height;  // nullopt: no value (1e15)
    std::string code;
    std::string description;
};

// The settings are a function so that a case can adjust its own copy inside the table. Malformed
// lines are numbered from 1 in the file, and firstMalformedLine is 0 when there are none.
struct Case {
    const char* name;
    std::string file;
    std::function<VariableAsciiSettings()> settings;
    std::int32_t firstNumber;  // the automatic numbers start here
    std::vector<Expect> points;
    std::int64_t malformed;
    std::int64_t firstMalformedLine;
};

// The columns need one more entry than there are roles: the start column of each field, counted
// from 1, then the finish column of the last. "123" with {1, 6, 16, 25} means columns 1-5, 6-15
// and 16-25.
VariableAsciiSettings Fixed(const std::string& roles, std::vector<std::int16_t> columns)
{
    VariableAsciiSettings s;
    s.dataType = kFixedWidth;
    s.fieldCount = static_cast<int>(roles.size());
    s.roles = Roles(roles);
    s.columns = std::move(columns);
    return s;
}

// Here a role stands for a whole line of the file, so "123" takes three lines to make one point.
VariableAsciiSettings OnePerLine(const std::string& roles)
{
    VariableAsciiSettings s;
    s.dataType = kOnePerLine;
    s.fieldCount = static_cast<int>(roles.size());
    s.roles = Roles(roles);
    return s;
}

class VariableAsciiTest : public ImportTest {};

}  // namespace

TEST_F(VariableAsciiTest, EdgeCasesOfTheReader)
{
    const std::string twelve = "00001abcdefg";       // 12 characters
    const std::string twenty = "00002  100.0 A200";  // padded below to 20
    // In the role strings 1 is the point number, 2 the easting, 3 the northing, 4 the natural
    // height, 5 the code, 6 the description and C a field to skip. Where no field gives the
    // number, lines are numbered from firstNumber: starting at 251, the empty line takes 252 and
    // the next point becomes 253.
    const Case cases[] = {
        {"comma line with every role",
         "1,100.5,200.25,10.3,FENCE\n",
         [] { return Delimited("12345"); },
         1,
         {{1, 100.5, 200.25, 10.3f, "FENCE", ""}},
         0,
         0},
        {"quote characters vanish",
         "\"1\",\"100\",\"200\"\n",
         [] { return Delimited("123"); },
         1,
         {{1, 100, 200, std::nullopt, "", ""}},
         0,
         0},
        {"quotes do not protect delimiters",
         "1,100,200,\"A,B\"\n",
         [] { return Delimited("12356"); },
         1,
         {{1, 100, 200, std::nullopt, "A", "B"}},
         0,
         0},
        {"runs of spaces count as one",
         "1   100  200\n",
         [] { return Delimited("123", kSpace); },
         1,
         {{1, 100, 200, std::nullopt, "", ""}},
         0,
         0},
        {"a leading space gives an empty first field",
         " 7 100 200\n",
         [] { return Delimited("C123", kSpace); },
         1,
         {{7, 100, 200, std::nullopt, "", ""}},
         0,
         0},
        {"a dash or empty height is no height",
         "1,10,20,-\n2,10,20,\n",
         [] { return Delimited("1234"); },
         1,
         {{1, 10, 20, std::nullopt, "", ""}, {2, 10, 20, std::nullopt, "", ""}},
         0,
         0},
        {"one per line: an empty height is 0",
         "10\n20\n\n",
         [] { return OnePerLine("234"); },
         1,
         {{1, 10, 20, 0.0f, "", ""}},
         0,
         0},
        {"an empty line uses up a number",
         "10,20\n\n30,40\n",
         [] { return Delimited("23"); },
         251,
         {{251, 10, 20, std::nullopt, "", ""}, {253, 30, 40, std::nullopt, "", ""}},
         0,
         0},
        {"start and end line",
         "1,1,1\n2,2,2\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n7,7,7\n8,8,8\n9,9,9\n10,10,10\n",
         [] {
             auto s = Delimited("123");
             s.startLine = "5";
             s.endLine = "9";
             return s;
         },
         1,
         {{5, 5, 5, std::nullopt, "", ""},
          {6, 6, 6, std::nullopt, "", ""},
          {7, 7, 7, std::nullopt, "", ""},
          {8, 8, 8, std::nullopt, "", ""},
          {9, 9, 9, std::nullopt, "", ""}},
         0,
         0},
        {"one line in two",
         "1,1,1\n2,2,2\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n7,7,7\n",
         [] {
             auto s = Delimited("123");
             s.readOneIn = "2";
             return s;
         },
         1,
         {{2, 2, 2, std::nullopt, "", ""},
          {4, 4, 4, std::nullopt, "", ""},
          {6, 6, 6, std::nullopt, "", ""}},
         0,
         0},
        {"easting window with its tolerance",
         "1,999.9995,5\n2,999.998,5\n3,2000.0009,5\n4,2000.002,5\n",
         [] {
             // The window allows a little slack: 999.9995 and 2000.0009 are kept, while 999.998
             // and 2000.002, each 0.002 outside, are dropped. The northing limits are set very
             // wide because a window needs all four limits to be used.
             auto s = Delimited("123");
             s.eastFrom = "1000";
             s.eastTo = "2000";
             s.northFrom = "-1e9";
             s.northTo = "1e9";
             return s;
         },
         1,
         {{1, 999.9995, 5, std::nullopt, "", ""}, {3, 2000.0009, 5, std::nullopt, "", ""}},
         0,
         0},
        {"a window with a limit missing is not used",
         "1,5,5\n",
         [] {
             // northTo is left empty, which switches off the whole window and not just its
             // northing half. That is why an easting of 5 passes although it lies outside 1000 to
             // 2000.
             auto s = Delimited("123");
             s.eastFrom = "1000";
             s.eastTo = "2000";
             s.northFrom = "0";
             return s;
         },
         1,
         {{1, 5, 5, std::nullopt, "", ""}},
         0,
         0},
        {"two points with one number are both read",
         "7,1,1\n7,2,2\n",
         [] { return Delimited("123"); },
         1,
         {{7, 1, 1, std::nullopt, "", ""}, {7, 2, 2, std::nullopt, "", ""}},
         0,
         0},
        {"fixed width: a short line is skipped, a shorter last field is kept",
         twelve + "\n" + twenty + "\n",
         [] {
             // The first line has 12 characters and the northing starts at column 16, so the line
             // is skipped and counted. The second line ends at column 20, short of the finish at
             // 25, but its northing has begun and reads as 200.
             return Fixed("123", {1, 6, 16, 25});
         },
         1,
         {{2, 100, 200, std::nullopt, "", ""}},
         1,
         1},
        {"fixed width: code and description may be short",
         twelve + "\n",
         [] {
             // The same 12 characters are enough when the later fields are text: the code takes
             // columns 6 to 12 and the description is empty. x and y are 0 because no role
             // supplies them.
             return Fixed("156", {1, 6, 16, 25});
         },
         1,
         {{1, 0, 0, std::nullopt, "abcdefg", ""}},
         0,
         0},
        {"a header line is counted and skipped",
         "Number,Easting,Northing\n1,10,20\n\n\n2,30,40",
         [] { return Delimited("123"); },
         1,
         {{1, 10, 20, std::nullopt, "", ""}, {2, 30, 40, std::nullopt, "", ""}},
         1,
         1},
        {"malformed lines counted from the first",
         "1,10,20\n2,x,20\n3,10,\n0,1,1\n4,1,1\n",
         [] { return Delimited("123"); },
         1,
         {{1, 10, 20, std::nullopt, "", ""}, {4, 1, 1, std::nullopt, "", ""}},
         3,
         2},
        {"a start row skips the first kept lines",
         "E,N\n10,20\n",
         [] {
             // A header passed over by the start row is not counted as malformed, unlike the
             // header two cases above, and it uses up no number: the first point still gets 40.
             auto s = Delimited("23");
             s.startRow = 2;
             return s;
         },
         40,
         {{40, 10, 20, std::nullopt, "", ""}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 20-character line: field 3 is columns 16 to 20.
        std::string file = c.file;
        // The second line of this case is put in here, found by words in the case's name, so a
        // renamed case must keep "shorter last field".
        if (std::string(c.name).find("shorter last field") != std::string::npos)
            file = twelve + "\n" + "00002     100.0200.0" + "\n";
        const std::string path = File("case.txt", file);
        // A new reader for each case keeps records and counts from carrying over.
        CVariableAsciiImport reader(nullptr);
        const ImportSummary s =
            reader.ReadRecords(path, c.settings(), c.firstNumber, 0, false, 1, 1, *m_prompt);
        EXPECT_EQ(s.malformedLines, c.malformed);
        EXPECT_EQ(s.firstMalformedLine, c.firstMalformedLine);
        // This has to stop the test on a mismatch, because the loop below asks the reader for as
        // many records as are expected.
        ASSERT_EQ(reader.GetCount(), static_cast<std::int32_t>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const auto& r = reader.GetRecord(static_cast<std::int32_t>(i));
            const auto& e = c.points[i];
            EXPECT_EQ(r.number, e.number) << i;
            EXPECT_DOUBLE_EQ(r.x, e.x) << i;
            EXPECT_DOUBLE_EQ(r.y, e.y) << i;
            // A missing height is held as a huge number, so a magnitude of 1e10 or more counts as
            // none. An expected 0 is a real height, as in the one-per-line case.
            if (e.height)
                EXPECT_FLOAT_EQ(r.height, *e.height) << i;
            else
                EXPECT_GE(std::fabs(r.height), 1e10f) << i;
            EXPECT_EQ(r.code, e.code) << i;
            EXPECT_EQ(r.description, e.description) << i;
        }
    }
    // No per-line message boxes: a short fixed-width line is counted instead.
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(VariableAsciiTest, LineEndsByteOrderMarkAndCodePagesReadTheSame)
{
    // Every entry holds the same two points in different bytes. The code must come out as UTF-8,
    // so the single byte E9 of Windows-1252 turns into C3 A9. The byte-order mark is a separate
    // literal because a hex escape takes in every hex digit that follows, and the 1 of the point
    // number would be swallowed.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"LF", "1,10.5,20.5,3.25,Caf\xC3\xA9\n2,11,21,4,BM1\n"},
        {"CRLF", "1,10.5,20.5,3.25,Caf\xC3\xA9\r\n2,11,21,4,BM1\r\n"},
        {"CR", "1,10.5,20.5,3.25,Caf\xC3\xA9\r2,11,21,4,BM1\r"},
        {"no line end at the end", "1,10.5,20.5,3.25,Caf\xC3\xA9\r\n2,11,21,4,BM1"},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "1,10.5,20.5,3.25,Caf\xC3\xA9\n2,11,21,4,BM1\n"},
        {"Windows-1252", "1,10.5,20.5,3.25,Caf\xE9\r\n2,11,21,4,BM1\r\n"},
        {"trailing blanks and a Ctrl-Z line",
         "1,10.5,20.5,3.25,Caf\xC3\xA9  \t\r\n2,11,21,4,BM1\r\n\x1A\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        CVariableAsciiImport reader(nullptr);
        const auto s = reader.ReadRecords(File("enc.csv", bytes), Delimited("12345"), 1, 0, false,
                                          1, 1, *m_prompt);
        // Neither the byte-order mark nor the Ctrl-Z line may count as a bad line, and a line end
        // at the end of the file must not add one.
        EXPECT_EQ(s.malformedLines, 0);
        ASSERT_EQ(reader.GetCount(), 2);
        EXPECT_EQ(reader.GetRecord(0).code, "Caf\xC3\xA9");
        EXPECT_DOUBLE_EQ(reader.GetRecord(0).x, 10.5);
        EXPECT_FLOAT_EQ(reader.GetRecord(0).height, 3.25f);
        EXPECT_EQ(reader.GetRecord(1).number, 2);
        EXPECT_EQ(reader.GetRecord(1).code, "BM1");
    }
}

TEST_F(VariableAsciiTest, FixedWidthSplittingAndRequiredFields)
{
    // A line has to reach its last field that is neither code nor description. In "156" that is
    // field 1, while in "15C4" the height comes fourth, so all four fields are needed.
    EXPECT_EQ(RequiredFields(Roles("123"), 3), 3);
    EXPECT_EQ(RequiredFields(Roles("156"), 3), 1);
    EXPECT_EQ(RequiredFields(Roles("15C4"), 4), 4);
    std::vector<std::string> f;
    // The line has 12 characters and the third required field starts at column 16, so the split
    // fails.
    EXPECT_FALSE(SplitFixed("00001abcdefg", {1, 6, 16, 25}, 3, 3, f));
    ASSERT_TRUE(SplitFixed("00002     100.0200.0", {1, 6, 16, 25}, 3, 3, f));
    EXPECT_EQ(f[0], "00002");
    // Fields are cut by column and not trimmed: columns 6 to 15 keep their five leading spaces.
    EXPECT_EQ(f[1], "     100.0");
    EXPECT_EQ(f[2], "200.0");
    // The last field runs up to and including the finish column.
    ASSERT_TRUE(SplitFixed("12345678", {1, 3, 5}, 2, 2, f));
    // Field 2 starts at column 3 and the finish is column 5, so 678 is left out.
    EXPECT_EQ(f[1], "345");
}

TEST_F(VariableAsciiTest, NumbersReadAsPlainDecimals)
{
    // ok says whether the text begins with a usable number, so trailing letters do no harm. Where
    // it is false the value is 0.
    struct N {
        const char* text;
        double value;
        bool ok;
    };
    // An exponent needs its digits; a number too large for a double is no
    // number, one too small to tell from zero is zero.
    const N numbers[] = {
        {"  12.5abc", 12.5, true}, {"-3e2x", -300, true}, {"+.5", 0.5, true},
        {"1e", 0, false},          {"2.5E+", 0, false},   {"1e5", 1e5, true},
        {"abc", 0, false},         {"", 0, false},        {"-", 0, false},
        {".", 0, false},           {"7.", 7, true},       {"1e400", 0, false},
        {"-1e400", 0, false},      {"1e-400", 0, true},   {"0.0001e309", 1e305, true},
        {"nan", 0, false},         {"inf", 0, false}};
    for (const auto& n : numbers) {
        // The flag starts as the opposite of the expected answer, so a ParseNumber that left it
        // untouched would fail the check.
        bool ok = !n.ok;
        // "0.0001e309" shows that the range is judged on the whole value: 1e309 alone would not
        // fit a double, but 0.0001 times it is 1e305.
        EXPECT_DOUBLE_EQ(ParseNumber(n.text, &ok), n.value) << n.text;
        EXPECT_EQ(ok, n.ok) << n.text;
    }
    // The fraction is cut off and not rounded, so 42.9 gives 42.
    EXPECT_EQ(ParseInteger("  42.9"), 42);
    // Numbers past a point number's range stay as written, for the point
    // check to refuse rather than to become another point.
    EXPECT_EQ(ParseInteger("99999999999999"), 99999999999999LL);
    EXPECT_EQ(ParseInteger("-5"), -5);
    // Digits beyond 64 bits stop at the largest value and do not wrap round to a small number that
    // might pass as a point.
    EXPECT_EQ(ParseInteger("99999999999999999999999"), std::numeric_limits<std::int64_t>::max());
    // Text without a number gives 0, the same result as a written 0.
    EXPECT_EQ(ParseInteger("x"), 0);
}

TEST_F(VariableAsciiTest, OnePerLineFileEndingInsideARecordKeepsItAndSaysSo)
{
    CVariableAsciiImport reader(nullptr);
    // Three lines make a record, so 1, 10 and 20 fill the first, and 2 and 30 begin a second that
    // lacks its northing. It is kept with what it has, and one message tells the user.
    reader.ReadRecords(File("one.txt", "1\n10\n20\n2\n30\n"), OnePerLine("123"), 1, 0, false, 1, 1,
                       *m_prompt);
    ASSERT_EQ(reader.GetCount(), 2);
    EXPECT_EQ(reader.GetRecord(1).number, 2);
    EXPECT_DOUBLE_EQ(reader.GetRecord(1).x, 30);
    EXPECT_EQ(m_prompt->Texts(), std::vector<std::string>{"Last record may have data missing"});

    // The message of the first file has to go, since the second part expects none at all.
    m_prompt->Clear();
    CVariableAsciiImport second(nullptr);
    // The last record holds 30 and 40 and misses only its code. Position data is complete, so no
    // warning is given.
    second.ReadRecords(File("one2.txt", "10\n20\nA\n30\n40\n"), OnePerLine("235"), 1, 0, false, 1,
                       1, *m_prompt);
    EXPECT_EQ(second.GetCount(), 2);
    EXPECT_EQ(m_prompt->Count(), 0u) << "only the code line missing";
}

TEST_F(VariableAsciiTest, HeightFlagsFollowTheRoles)
{
    // One variable serves several calls, so the checks on it also show that a later call sets it
    // back to false.
    bool both = false;
    // A natural height alone gives 0, a design height alone 2, and the two together 4 with both
    // set to true. Adding a role B field brings the result back to 0.
    EXPECT_EQ(CVariableAsciiImport::HeightFlags(Delimited("1234"), &both), 0);
    EXPECT_EQ(CVariableAsciiImport::HeightFlags(Delimited("123A"), &both), 2);
    EXPECT_EQ(CVariableAsciiImport::HeightFlags(Delimited("1234A"), &both), 4);
    EXPECT_TRUE(both);
    EXPECT_EQ(CVariableAsciiImport::HeightFlags(Delimited("1234AB"), &both), 0);
    EXPECT_FALSE(both);
    EXPECT_EQ(CVariableAsciiImport::HeightFlags(Delimited("123"), &both), 0);
}

TEST_F(VariableAsciiTest, BothHeightsAskWhichToPreferAndFixedPointSetsTheFlags)
{
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("1234A");
    // The answer has to be scripted before the import runs, because the question comes up during
    // it. Yes prefers the design height.
    m_prompt->Script(platform::Answer::Yes);
    auto s = RunFlagged(File("both.csv", "1,10,20,5,6\n"), ui);
    ASSERT_TRUE(s.Succeeded());
    EXPECT_TRUE(m_prompt->Saw("both a Natural AND a design height.\nUse the design height"));
    // The 6 is 4 for a point with both heights plus 2 for using the design height.
    EXPECT_EQ(Job().m_points.GetFlags(0), 6);

    // This import goes into the same job, so its point is at index 1. The 257 in the file ends as
    // flag 1, and no higher bit reaches the stored flags.
    ui.settings = Delimited("123B");
    s = RunFlagged(File("fixed.csv", "2,10,20,257\n"), ui);
    EXPECT_EQ(Job().m_points.GetFlags(1), 1);
}

TEST_F(VariableAsciiTest, StartNumberProposedAfterTheJobsHighestNumber)
{
    CBrantlowDoc& doc = Job();
    // Point 250 is the job's highest number, so 251 is what the import should propose.
    doc.m_points.AddPoint("0", 250, 1, 1, 1, "", "", 0, 0, 0, 1e15f, 0, true);
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("23");
    const auto s = RunFlagged(File("nonum.csv", "10,20\n\n30,40\n"), ui);
    EXPECT_EQ(ui.proposedStart, 251);
    // The file has no number field, so there are no numbers to choose a range from and the
    // question is left out.
    EXPECT_EQ(ui.rangeDialogs, 0);
    ASSERT_EQ(s.pointsAdded, 2);
    EXPECT_EQ(doc.m_points.GetPointNumber(1), 251);
    EXPECT_EQ(doc.m_points.GetPointNumber(2), 253);
    // The points took 251 and 253 and the empty line between them 252, so the next free automatic
    // number is 254.
    EXPECT_EQ(CVariableAsciiImport::NextAutomaticNumber(), 254);
}

TEST_F(VariableAsciiTest, RangeKeepsNumbersWithinItAndCancelReadsNothing)
{
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("123");
    // Choice 1 selects the range instead of all points. Both limits belong to it, so points 2 and
    // 3 are kept out of four.
    ui.rangeChoice = 1;
    ui.rangeMin = 2;
    ui.rangeMax = 3;
    const std::string path = File("range.csv", "1,1,1\n2,2,2\n3,3,3\n4,4,4\n");
    auto s = RunFlagged(path, ui);
    EXPECT_EQ(s.pointsAdded, 2);
    EXPECT_EQ(Job().m_points.GetPointNumber(0), 2);

    ui.cancelRange = true;
    s = RunFlagged(path, ui);
    EXPECT_EQ(s.status, ReadStatus::Cancelled);
    // The range question is answered again here, so the next cancelled result comes from the
    // wizard and not from the range dialog.
    ui.cancelRange = false;
    ui.cancelWizard = true;
    s = RunFlagged(path, ui);
    EXPECT_EQ(s.status, ReadStatus::Cancelled);
    // The two points are those of the first run. Neither cancelled run added to them or removed
    // them.
    EXPECT_EQ(Job().m_points.GetCount(), 2);
}

TEST_F(VariableAsciiTest, LatitudesAndLongitudesBecomeUtmInTheJobUnit)
{
    CBrantlowDoc& doc = Job();
    doc.SetLengthUnit(kUnitUsSurveyFeet);
    ScriptedVariableAsciiUi ui;
    // With latitudes and longitudes the easting role holds the longitude and the northing role the
    // latitude, so each line is longitude first.
    ui.settings = Delimited("23B");
    ui.settings.latLong = true;
    const auto s = RunFlagged(File("ll.csv", "151.2,-33.8,1\n-0.1,51.5,0\n"), ui);
    ASSERT_EQ(s.pointsAdded, 2);
    utm expected("AMG");
    ASSERT_EQ(expected.GeoToGrid(true, -33.8, 151.2, utm::kDecimalDegrees), 0);
    // Zones are 6 degrees wide from 180 west: (151.2 + 180) / 6 is 55.2, which falls in the 56th
    // zone.
    EXPECT_EQ(expected.zone, 56);
    double e = expected.easting, n = expected.northing;
    // The grid conversion gives metres and the job keeps US survey feet, so the expected values
    // are converted before they are compared.
    ConvertUnits(0, kUnitUsSurveyFeet, &e);
    ConvertUnits(0, kUnitUsSurveyFeet, &n);
    EXPECT_NEAR(doc.m_points.GetX(0), e, 1e-6);
    EXPECT_NEAR(doc.m_points.GetY(0), n, 1e-6);
    // 1200/3937 is the length of a US survey foot in metres, so the stored value is turned back
    // into metres here. South of the equator 10,000,000 m is added to the northing; without it
    // this point would be at about -3.74 million instead of 6.26 million.
    EXPECT_GT(doc.m_points.GetY(0) * 1200.0 / 3937.0, 6200000.0) << "southern false northing";
    // A western longitude is converted with the west-positive form.
    ASSERT_EQ(expected.GeoToGrid(false, 51.5, 0.1, utm::kDecimalDegrees), 0);
    e = expected.easting;
    ConvertUnits(0, kUnitUsSurveyFeet, &e);
    EXPECT_NEAR(doc.m_points.GetX(1), e, 1e-6);
}

TEST_F(VariableAsciiTest, BinaryFileIsRefusedAndNothingIsAdded)
{
    std::string bytes = "PK\x03\x04";
    // 37 and 256 share no factor, so 600 steps run through all 256 byte values, zero and the other
    // control characters among them.
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i * 37 % 256);
    bytes[10] = '\0';
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("123");
    const auto s = RunFlagged(File("data.bin", bytes), ui);
    EXPECT_EQ(s.status, ReadStatus::Failed);
    EXPECT_TRUE(m_prompt->Saw("binary data"));
    // An empty path shows that the wizard was never started, so the user is not asked to lay out a
    // file that cannot be read.
    EXPECT_TRUE(ui.wizardPath.empty()) << "refused before the wizard";
    EXPECT_EQ(Job().m_points.GetCount(), 0);

    // UTF-16 text is refused the same way.
    const auto u = RunFlagged(File("wide.csv", std::string("\xFF\xFE"
                                                           "1\0,\0"
                                                           "2\0",
                                                           8)),
                              ui);
    // The text was built with its length of 8, because a string made from the literal alone would
    // end at its first zero byte. That is two bytes of byte-order mark and three characters of two
    // bytes each.
    EXPECT_EQ(u.status, ReadStatus::Failed);
    EXPECT_EQ(Job().m_points.GetCount(), 0);
}

TEST_F(VariableAsciiTest, MissingFileIsReportedAndTheFileDialogIsUsedWithoutAFlag)
{
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("123");
    auto s = RunFlagged(m_dir + "/missing.csv", ui);
    EXPECT_EQ(s.status, ReadStatus::Failed);
    // The message must name the path that was tried, not just say that opening failed.
    EXPECT_TRUE(m_prompt->Saw("Can't open file " + m_dir + "/missing.csv"));

    // Started by its button: the reader asks for the file; Cancel reads nothing.
    CImportWork work(&Job());
    // The context carries an empty file name, which is what makes the reader ask for one.
    ImportContext context{Job(), "", false, work, *m_prompt, m_progress, &ui, {}};
    s = RunReader(ReaderFlag::VariableAscii, context);
    EXPECT_EQ(ui.fileDialogs, 1);
    EXPECT_EQ(s.status, ReadStatus::Cancelled);
    // The empty chosenFile stood for Cancel in the run above, while a path stands for a file
    // picked by the user. The same context serves both runs.
    ui.chosenFile = File("chosen.csv", "5,1,1\n");
    s = RunReader(ReaderFlag::VariableAscii, context);
    EXPECT_EQ(s.pointsAdded, 1);
}

TEST_F(VariableAsciiTest, MalformedLinesAndRepeatedNumbersAreSummedUpOnce)
{
    CBrantlowDoc& doc = Job();
    doc.m_points.AddPoint("0", 5, 1, 1, 1, "", "", 0, 0, 0, 1e15f, 0, true);
    doc.m_points.AddPoint("0", 8, 1, 1, 1, "", "", 0, 0, 0, 1e15f, 0, true);
    doc.m_points.DeletePoint(8, true);  // a deleted point's number is free
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("123");
    const auto s =
        RunFlagged(File("dups.csv", "Pt,E,N\n6,1,1\n5,2,2\nbad line\n6,3,3\n8,4,4\n"), ui);
    EXPECT_EQ(s.pointsAdded, 4);
    EXPECT_EQ(s.malformedLines, 2);
    EXPECT_EQ(s.firstMalformedLine, 1);
    EXPECT_EQ(s.duplicateNumbers, 2);
    EXPECT_EQ(s.firstDuplicateNumber, 5);
    // Both sums belong in one message box, however many lines are affected.
    ASSERT_EQ(m_prompt->MessageCount(), 1u);
    const std::string text = m_prompt->LastText();
    EXPECT_NE(
        text.find("2 lines could not be read as points and were skipped (the first is line 1)"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("2 imported points have numbers that other points of the job already have "
                        "(the first is "
                        "point 5)"),
              std::string::npos)
        << text;
    // Nothing was renumbered.
    EXPECT_EQ(doc.m_points.GetPointNumber(3), 5);
    // The deleted point still takes up a place, so the imported points start at index 2 in file
    // order: 6, 5, 6, 8. That puts the 8 at index 5.
    EXPECT_EQ(doc.m_points.GetPointNumber(5), 8);
}

// Survey values the job cannot keep: each is refused as a skipped line,
// named by its line in the import's message, and the count shown is what
// the saved and reopened job holds.
TEST_F(VariableAsciiTest, ValuesTheJobCannotKeepAreRefusedByLineAndTheCountIsWhatTheJobKeeps)
{
    struct Refused {
        const char* line;  // the file's line 2, between two good points
        const char* why;
    };
    // 1e40 is a number, so it is reported as out of range, while nan, inf and 1e are reported as
    // not being numbers. 2147483648 is one more than a 32-bit number can hold. A line with four
    // fields simply has no design height.
    const Refused cases[] = {
        {"-5,100,201,10", "the point number -5 is negative"},
        {"0,100,201,10", "point zero is not a valid point number"},
        {"2147483648,100,201,10", "the point number 2147483648 is beyond the largest"},
        {"10000000000000000000000,100,201,10",
         "the point number is beyond the largest the job keeps (2147483647)"},
        {"7,1e308,201,10", "the easting 1e+308 is out of range"},
        {"7,100,1e40,10", "the northing 1e+40 is out of range"},
        {"7,nan,201,10", "the easting is not a number"},
        {"7,100,inf,10", "the northing is not a number"},
        {"7,1e40,201,10", "the easting 1e+40 is out of range"},
        {"7,inf,201,10", "the easting is not a number"},
        {"7,100,1e308,10", "the northing 1e+308 is out of range"},
        {"7,100,nan,10", "the northing is not a number"},
        {"7,1e,201,10", "the easting is not a number"},
        {"7,100,201,1e308", "the height 1e+308 is out of range"},
        {"7,100,201,1e40", "the height 1e+40 is out of range"},
        {"7,100,201,-1e7", "the height -10000000 is out of range"},
        {"7,100,201,nan", "the height is not a number"},
        {"7,100,201,inf", "the height is not a number"},
        {"7,100,201,-Infinity", "the height is not a number"},
        {"7,100,201,1e", "the height is not a number"},
        {"7,100,201,10,1e40", "the design height 1e+40 is out of range"},
        {"x,100,201,10", "the point number is not a number"},
    };
    ScriptedVariableAsciiUi ui;
    // With a natural and a design height among the roles each run asks which to prefer, so an
    // answer is scripted for each case.
    ui.settings = Delimited("1234A");
    int n = 0;
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case saves to a job file of its own, so points of an earlier case cannot be counted
        // in a later one.
        const std::string job = m_dir + "/case" + std::to_string(++n) + ".qrvdat";
        auto doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(job));
        m_prompt->Clear();
        m_prompt->Script(platform::Answer::No);  // keep the natural height
        CImportWork work(doc.get());
        // The refused line stands between two good ones, which shows that reading goes on after
        // it.
        work.m_strFileName =
            File("case.csv", std::string("1,100,200,10\n") + c.line + "\n3,100,202,11\n");
        work.SetFlag(static_cast<int>(ReaderFlag::VariableAscii));
        const ImportSummary s = work.RunFlagged(*m_prompt, m_progress, &ui);
        EXPECT_EQ(s.pointsAdded, 2);
        EXPECT_EQ(s.malformedLines, 1);
        const std::string text = m_prompt->LastText();
        EXPECT_NE(text.find("2 points were imported."), std::string::npos) << text;
        EXPECT_NE(text.find("skipped (line 2)"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Line 2: ") + c.why), std::string::npos) << text;

        ASSERT_TRUE(doc->OnSaveDocument(job));
        doc->OnCloseDocument();
        // A new document object reads the job back, so the checks see what reached the disk and
        // not what was still in memory.
        doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(job));
        std::vector<std::int32_t> live;
        // Rows without a positive number are left out, so the comparison is with points the user
        // would still have.
        for (std::int32_t i = 0; i < doc->m_points.GetCount(); ++i)
            if (doc->m_points.GetPointNumber(i) > 0)
                live.push_back(doc->m_points.GetPointNumber(i));
        EXPECT_EQ(live, (std::vector<std::int32_t>{1, 3}));
        for (std::int32_t i = 0; i < doc->m_points.GetCount(); ++i) {
            EXPECT_TRUE(std::isfinite(doc->m_points.GetHeight(i)));
            // Both good points have an easting of 100, so a refused line's value stored in any row
            // would show here.
            EXPECT_LT(std::fabs(doc->m_points.GetX(i) - 100), 1e-9);
        }
        doc->OnCloseDocument();
    }

    // The largest number and values just within the job's range are kept;
    // a value the record reads as no height stays no height.
    m_prompt->Clear();
    // 2147483647 is the largest signed 32-bit number, and the coordinates lie just inside the
    // limits. The height 1e12 does not refuse its line, unlike 1e40 above.
    const auto s = RunFlagged(
        File("edge.csv", "2147483647,-999999999,999999999,-999999\n5,1,1,1e12\n6,2,2,\n"), ui);
    EXPECT_EQ(s.pointsAdded, 3);
    EXPECT_EQ(s.malformedLines, 0);
    CPointDatabase& points = Job().m_points;
    ASSERT_EQ(points.GetCount(), 3);
    EXPECT_EQ(points.GetPointNumber(0), 2147483647);
    EXPECT_DOUBLE_EQ(points.GetX(0), -999999999);
    EXPECT_FLOAT_EQ(points.GetHeight(0), -999999);
    // Both 1e12 and the empty field end as 1e15, the stored value for no height.
    EXPECT_FLOAT_EQ(points.GetHeight(1), 1e15f);
    EXPECT_FLOAT_EQ(points.GetHeight(2), 1e15f);
}

// A survey that is no regular file is refused before it is opened: a named
// pipe would wait for a writer for ever, and a folder is not an empty file.
TEST_F(VariableAsciiTest, AFolderOrAPipeGivenAsTheSurveyIsRefusedWithoutOpeningIt)
{
    const std::string fifo = m_dir + "/survey.csv";
    // Nothing ever writes to this pipe, so an import that opened it for reading would hang the
    // test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_dir + "/folder.csv";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("123");
    for (const auto& [path, why] :
         {std::pair{fifo, ": it is not a regular file (a pipe, a device or a socket)."},
          std::pair{folder, ": it is a folder, not a file."}}) {
        SCOPED_TRACE(path);
        // Without this LastText could still be the message of the path before.
        m_prompt->Clear();
        const auto s = RunFlagged(path, ui);
        EXPECT_EQ(s.status, ReadStatus::Failed);
        EXPECT_EQ(s.pointsAdded, 0);
        EXPECT_EQ(m_prompt->LastText(), "Can't open file " + path + why);
        // The same ui serves both paths, so an empty path here means the wizard has not opened for
        // either of them.
        EXPECT_TRUE(ui.wizardPath.empty());
        EXPECT_EQ(Job().m_points.GetCount(), 0);
    }
}

TEST_F(VariableAsciiTest, AMillionLineFileImportsWithIndexesRebuilt)
{
    const std::string path = m_dir + "/million.csv";
    {
        // Binary mode writes the CR and LF as they are given, on any platform.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The product i * 7919 reaches about 7.9 thousand million, more than a 32-bit int holds,
        // hence the wider type. Its remainder jumps about, so eastings arrive unsorted and the X
        // index has real work to do. The last line goes without a line end, and its point must
        // still be counted.
        for (int i = 1; i <= 1000000; ++i)
            std::fprintf(
                f, "%d,%.3f,%.3f,%.3f,GND%s", i,
                400000.0 + static_cast<double>(static_cast<long long>(i) * 7919 % 1000) * 0.8,
                6100000.0 + (i / 1000) * 0.5, 100.0 + (i % 97) * 0.01, i == 1000000 ? "" : "\r\n");
        std::fclose(f);
    }
    ScriptedVariableAsciiUi ui;
    ui.settings = Delimited("12345");
    const auto s = RunFlagged(path, ui);
    ASSERT_EQ(s.pointsAdded, 1000000);
    EXPECT_EQ(s.malformedLines, 0);
    EXPECT_EQ(s.duplicateNumbers, 0);
    CPointDatabase& points = Job().m_points;
    EXPECT_TRUE(points.IsNumberIndexValid());
    EXPECT_EQ(points.GetHighestNumber(), 1000000);
    const std::int32_t last = points.FindPoint(1000000);
    ASSERT_GE(last, 0);
    EXPECT_EQ(points.GetCode(last), "GND");
    // Point numbers start at 1 and rows at 0, so point 123457 is in row 123456.
    EXPECT_EQ(points.FindPoint(123457), 123456);
    // The X column is sorted.
    EXPECT_LE(points.GetX(points.GetByXIndex(0)), points.GetX(points.GetByXIndex(999999)));
    // Progress is reported at intervals and not for each point. The last text comes 100 points
    // before the end, and it already shows the total of a million.
    EXPECT_EQ(m_progress.LastText(), "point 999900 of 1000000");
}

TEST_F(VariableAsciiTest, StoredLayoutComesBackWithoutGrowing)
{
    // The test depends on starting with no stored layout, so nothing run before it may leave one
    // behind.
    EXPECT_FALSE(HasStoredLayout());
    VariableAsciiSettings s;
    s.dataType = kFixedWidth;
    s.fieldCount = 3;
    s.roles = Roles("123");
    s.columns = {1, 6, 16, 25};
    s.latLong = true;
    StoreLayout(s);
    // Each round stores what it has just loaded. If loading added to the roles or columns already
    // there, the four columns would become more from one round to the next.
    for (int round = 0; round < 3; ++round) {
        VariableAsciiSettings back;
        ASSERT_TRUE(LoadStoredLayout(back));
        EXPECT_EQ(back.dataType, kFixedWidth);
        EXPECT_EQ(back.fieldCount, 3);
        EXPECT_EQ(back.roles, Roles("123"));
        EXPECT_EQ(back.columns, (std::vector<std::int16_t>{1, 6, 16, 25}));
        EXPECT_TRUE(back.latLong);
        StoreLayout(back);
    }
    // A one-per-line layout is kept apart.
    VariableAsciiSettings one = OnePerLine("1234");
    // Storing this must not replace the fixed-width layout, so loading afterwards still gives the
    // earlier one.
    StoreLayout(one);
    VariableAsciiSettings back;
    ASSERT_TRUE(LoadStoredLayout(back));
    EXPECT_EQ(back.dataType, kFixedWidth);
}

// The range offered runs over the numbers of the lines the reading keeps: a
// line whose number or position is not a number counts for nothing, one with
// a bad height, an empty code or quotes counts as it is read.
TEST_F(VariableAsciiTest, RangeOfferedCoversTheLinesTheReadingKeeps)
{
    // Notes the limits as they arrive, before the scripted dialog gets the same references and can
    // put its own numbers in them.
    struct Offered : ScriptedVariableAsciiUi {
        bool AskAllOrRange(int& choice, std::int32_t& minimum, std::int32_t& maximum) override
        {
            offeredMin = minimum;
            offeredMax = maximum;
            return ScriptedVariableAsciiUi::AskAllOrRange(choice, minimum, maximum);
        }
        std::int32_t offeredMin = 0, offeredMax = 0;
    };
    // In the first file 900 and 1 drop out for a bad position, while 2 with an empty height, 700
    // with a quoted code and 800 with a bad height all count, giving 2 to 800. In the second, 0 is
    // no valid number and 99 has no easting, so 30 to 60 remain, with the quoted 60 among them.
    const struct {
        std::string file;
        std::int32_t low, high;
    } cases[] = {
        {"5,10,20,1,A\n900,x,20,1,B\n2,10,20,,C\n700,10,20,1,\"Q\"\n1,10,zz,1,D\n"
         "800,10,20,nan,E\n",
         2, 800},
        {"40,10,20,1,A\n0,10,20,1,B\n30,10,20,-,\n\"60\",'10',20,1,\n99,10,,1,C\n", 30, 60},
        {"7,1e999,20,1,A\n8,10,20,1e999,A\n9,10,20,1,A,extra\n", 8, 9},
        // Positions that are numbers only in part, or not at all.
        {"1,1e,20,1,A\n3,1E5,20,1,A\n6,-.5,+.25,1,A\n10, 7x ,20,1,A\n11,.,20,1,A\n12,+,20,1,A\n"
         "13," +
             std::string(400, '9') + ",20,1,A\n14,20," + std::string(400, '9') +
             ".5,1,A\n15,1.5e+,20,1,A\n2,20,\"30\",1,A\n",
         2, 10},
    };
    // In the third file 7 drops out because 1e999 does not fit a double, but 8 stays since only
    // its height is too large. In the fourth, 1E5, -.5 and 7x begin with a number and count, while
    // 1e, a lone dot or sign, 1.5e+ and the numbers of 400 digits do not. That leaves 3, 6, 10 and
    // 2.
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Offered ui;
        ui.settings = Delimited("12345");
        RunFlagged(File("range" + std::to_string(k++) + ".csv", c.file), ui);
        // If the dialog had not opened, the noted limits would still be 0 and the two checks below
        // would mean nothing.
        ASSERT_EQ(ui.rangeDialogs, 1);
        EXPECT_EQ(ui.offeredMin, c.low);
        EXPECT_EQ(ui.offeredMax, c.high);
    }
}

// The reading after the pass for the number range counts the file's lines
// as a reading of its own does (for its progress), whatever its line ends.
TEST_F(VariableAsciiTest, TheReadingAfterTheRangeExpectsAsManyLinesAsAFreshCount)
{
    const std::vector<std::pair<const char*, std::string>> files = {
        {"LF", "1,10,20\n2,11,21\n3,12,22\n"},
        {"CRLF", "1,10,20\r\n2,11,21\r\n3,12,22\r\n"},
        {"CR", "1,10,20\r2,11,21\r3,12,22\r"},
        {"no end at the end", "1,10,20\n2,11,21\n3,12,22"},
        {"blank lines and a Ctrl-Z line", "1,10,20\n\n2,11,21\r\n\x1A\n3,12,22\n\n"},
        {"CR and LF mixed", "1,10,20\r2,11,21\n3,12,22\r\n4,1,1"},
    };
    int k = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = File("count" + std::to_string(k++) + ".csv", bytes);
        // This reader goes straight to ReadRecords without a pass for the range, so its count is
        // the one to compare with.
        CVariableAsciiImport fresh(nullptr);
        fresh.ReadRecords(path, Delimited("123"), 1, 0, false, 1, 1, *m_prompt);
        ScriptedVariableAsciiUi ui;
        ui.settings = Delimited("123");
        CVariableAsciiImport reader(nullptr);
        std::vector<std::int64_t> expected;
        // The sink is called while records are being read, so it catches the expected count as the
        // progress display would use it. It has to be set before Read starts.
        reader.SetSink([&](VariableAsciiRecord&) { expected.push_back(reader.ExpectedRecords()); });
        reader.Read(path, &ui, *m_prompt);
        ASSERT_EQ(ui.rangeDialogs, 1);
        // front() on an empty vector is undefined, so the test stops here if no record came
        // through.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.front(), fresh.ExpectedRecords());
    }
}

}  // namespace variable_ascii_test

namespace variable_ascii_test {

// Lines split in place (no quote characters in their fields) give the fields
// the quote-dropping split gives, whatever the delimiter, the field lengths
// and what follows the last field.
TEST_F(VariableAsciiTest, FieldsReadInPlaceAreTheFieldsOfTheQuoteDroppingSplit)
{
    // The bodies mix fields with and without quotes, empty and missing fields, more fields than
    // the five roles, text of several lengths and letters of more than one byte. They are written
    // with commas, which are exchanged for the delimiter under test.
    const std::vector<std::string> bodies = {
        "1,2,3,ab,cd",
        "1,2,3,a\"b,cd",
        "1,2,3,ab,c'd",
        "1,2,3,ab,cd,\"x\"",
        "1,2,3,ab,cd,'",
        "1,2,3,ab",
        "1,2,3,,",
        "1,2,3",
        "1,2,3,abcdefghijklmnop,qrstuvwxyz0123456789",
        "1,2,3,abcdefghijklmn\"op,qrstuvwxyz0123456789",
        "1,2,3,Caf\xC3\xA9 \xC3\xBC,\xC3\xA9t\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "1,22222222.5,33333333.25,,,,,,,,",
    };
    // The last two entries make a quote character itself the delimiter, so it must separate fields
    // and not be dropped.
    const std::vector<std::pair<int, char>> delimiters = {
        {kComma, ','}, {kSemicolon, ';'}, {kTab, '\t'}, {kOther, '"'}, {kOther, '\''}};
    int k = 0;
    for (const auto& [kind, delimiter] : delimiters)
        for (std::string body : bodies) {
            // body is a copy made for this round, so the next delimiter starts from the commas
            // again.
            for (char& c : body)
                if (c == ',') c = delimiter;
            SCOPED_TRACE(body);
            VariableAsciiSettings s = Delimited("12356", kind);
            // The character is set for every kind, but it is the kOther layouts that have no
            // delimiter of their own and depend on it.
            s.otherCharacter = std::string(1, delimiter);
            CVariableAsciiImport reader(nullptr);
            reader.ReadRecords(File("split" + std::to_string(k++) + ".csv", body + "\n"), s, 1, 0,
                               false, 1, 1, *m_prompt);
            ASSERT_EQ(reader.GetCount(), 1);
            // The expected fields come from the same line by the other way of splitting, limited
            // to the five roles.
            const auto fields = SplitDelimited(body, delimiter, 5);
            const auto& r = reader.GetRecord(0);
            // Both sides use the same number parsing and trimming, so a difference can only come
            // from where the fields were cut.
            EXPECT_EQ(r.number, ParseInteger(fields[0]));
            EXPECT_DOUBLE_EQ(r.x, ParseNumber(fields[1]));
            EXPECT_DOUBLE_EQ(r.y, ParseNumber(fields[2]));
            EXPECT_EQ(r.code, Trim(fields[3]));
            EXPECT_EQ(r.description, Trim(fields[4]));
        }
}

}  // namespace variable_ascii_test
