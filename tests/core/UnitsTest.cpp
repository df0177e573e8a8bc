/*
 * Pins the results of the length, angle, ordering, date and progress text functions, mostly with
 * tables of worked values that a loop runs row by row. Several of the functions change their
 * argument in place through a pointer or reference, so those loops work on a copy. The length
 * factors are also compared with the unit list of the installed proj program, and that test is
 * skipped when no list comes back. The progress test installs a recorder as the current progress
 * and sets it back to null before checking what was recorded.
 */
#include "core/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>

#include "core/ProgressText.h"
#include "platform/Progress.h"

namespace units_test {

using core::kAngleDms;
using core::kAngleGrads;
using core::kAngleMils;
using core::kAngleQuadrant;
using core::kUnitFeet;
using core::kUnitFeetInches;
using core::kUnitLinks;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;
using core::kUnitV;
using core::UnitFactor;

namespace {

constexpr double kPi = std::numbers::pi;

TEST(UnitsConvert, WorkedValues)
{
    // Factors are metres per unit: 100 links are 100 * 0.201168 = 20.1168 m, and 1200 m are 3937
    // US survey feet because that foot is 1200/3937 m. The unit numbers 7 and -3 in the last two
    // rows count as metres, so 12.5 stays 12.5.
    struct Case {
        int from, to;
        double value, expected;
    } cases[] = {
        {kUnitMetres, kUnitFeet, 100, 328.0839895013123},
        {kUnitUsSurveyFeet, kUnitFeet, 100, 100.0002000004},
        {kUnitLinks, kUnitMetres, 100, 20.1168},
        {kUnitFeet, kUnitMetres, 100, 30.48},
        {kUnitFeetInches, kUnitMetres, 10, 3.048},
        {kUnitMetres, kUnitLinks, 20.1168, 100},
        {kUnitMetres, kUnitUsSurveyFeet, 1200, 3937},
        {kUnitV, kUnitMetres, 1, 0.11083636363636365},
        {7, kUnitMetres, 12.5, 12.5},
        {kUnitMetres, -3, 12.5, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        double v = c.value;
        EXPECT_EQ(ConvertLength(c.from, c.to, &v), &v);
        // The tolerance scales with the expected value, about 4e-10 for 3937, so large and small
        // results are held to the same relative error.
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-13);
    }
}

TEST(UnitsConvert, ConvertUnitsIsBitIdenticalToConvertLength)
{
    const double values[] = {0.0, 1.0, -1.0, 100.0, 0.1, 1234567.891, -0.000123, 1e9};
    for (int from = -1; from <= 7; ++from)
        for (int to = -1; to <= 7; ++to)
            for (double value : values) {
                double a = value, b = value;
                ConvertLength(from, to, &a);
                ConvertUnits(from, to, &b);
                // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << from << " " << to << " " << value;
            }
    // Equal units must leave the value exactly as it was, without the rounding that a trip through
    // metres and back could add.
    double same = 0.1;
    ConvertLength(kUnitFeet, kUnitFeet, &same);
    EXPECT_EQ(same, 0.1);
    EXPECT_EQ(ConvertLength(0, 1, nullptr), nullptr);
}

// PROJ's unit table, "name factor description" per line.
std::map<std::string, double> ProjUnits()
{
    std::map<std::string, double> units;
    // popen starts a shell, so a missing proj program still gives a valid pipe, only one without
    // output. Either way the map stays empty, which the caller takes as the reason to skip.
    FILE* pipe = popen("proj -lu 2>/dev/null", "r");
    if (!pipe) return units;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string name, factor;
        if (!(in >> name >> factor)) continue;
        // Factors are decimals or ratios such as 1200/3937.
        double value = 0;
        const auto slash = factor.find('/');
        try {
            value = slash == std::string::npos
                        ? std::stod(factor)
                        : std::stod(factor.substr(0, slash)) / std::stod(factor.substr(slash + 1));
        } catch (...) {
            // std::stod throws on text that is not a number or is out of range. Such a line is
            // dropped and the rest of the list still counts.
            continue;
        }
        units[name] = value;
    }
    pclose(pipe);
    return units;
}

TEST(UnitsConvert, FactorsAgreeWithProj)
{
    const auto units = ProjUnits();
    if (units.empty()) GTEST_SKIP() << "proj is not installed";
    // Feet with inches share the factor of plain feet, so ft is looked up twice.
    struct Case {
        const char* projName;
        int unit;
    } cases[] = {{"m", kUnitMetres},
                 {"ft", kUnitFeet},
                 {"ft", kUnitFeetInches},
                 {"us-ft", kUnitUsSurveyFeet},
                 {"link", kUnitLinks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projName);
        const auto it = units.find(c.projName);
        // Ends the test if proj does not list the name, because the lines below dereference the
        // iterator.
        ASSERT_NE(it, units.end());
        EXPECT_NEAR(UnitFactor(c.unit), it->second, it->second * 1e-14);
        // One unit converted to metres is the factor.
        double v = 1.0;
        ConvertLength(c.unit, kUnitMetres, &v);
        EXPECT_NEAR(v, it->second, it->second * 1e-14);
        // And the link's inverse factor is the one used from metres.
        double back = it->second;
        ConvertLength(kUnitMetres, c.unit, &back);
        EXPECT_NEAR(back, 1.0, 1e-14);
    }
}

TEST(UnitsText, SuffixesAndLengths)
{
    // For feet with inches the suffix depends on the text: 5.5 gets ft, while 5' 6 already carries
    // its foot mark and gets at most the space. Unit 9 falls back to m, as unknown units do in
    // conversion.
    struct Case {
        int unit;
        std::string text;
        bool space;
        std::string expected;
    } cases[] = {
        {kUnitMetres, "5.5", true, "5.5 m"},
        {kUnitFeet, "5.5", false, "5.5ft"},
        {kUnitFeetInches, "5.5", false, "5.5ft"},
        {kUnitFeetInches, "5' 6", false, "5' 6"},
        {kUnitFeetInches, "5' 6", true, "5' 6 "},
        {kUnitLinks, "7", true, "7 lk"},
        {kUnitUsSurveyFeet, "7", true, "7 ft"},
        {kUnitV, "7", false, "7v"},
        {9, "7", false, "7m"},
    };
    // Each row is copied because AppendUnitSuffix writes into the text it is given.
    for (auto c : cases) {
        AppendUnitSuffix(c.unit, c.text, c.space);
        EXPECT_EQ(c.text, c.expected);
    }

    std::string text;
    FormatLength(kUnitMetres, 3.14159, text, 8, 2);
    EXPECT_EQ(text, "    3.14");
    // The width is a minimum: six characters are printed in full although only one was asked for.
    FormatLength(kUnitFeet, -2.5, text, 1, 3);
    EXPECT_EQ(text, "-2.500");
    // 5.5 ft: "%f" of 1.6764 m is eight characters wide.
    FormatLength(kUnitFeetInches, 5.5, text, 12, 3);
    EXPECT_EQ(text, "        5' 6");
    // 1/0.3048 ft is one metre, or 39.37008 inches: 3 feet and 3.37008 inches. The fraction is
    // 5.92 sixteenths and prints as 5/16, so the part of a sixteenth is dropped, not rounded.
    FormatLength(kUnitFeetInches, 1.0 / 0.3048, text, 0, 3);
    EXPECT_EQ(text, " 3' 3 5/16");
}

// Swaps each '@' for the two UTF-8 bytes of the degree sign. Written straight into the table, the
// escape \xB0 would swallow the digits that follow it, as in 00'00, because a hex escape runs on
// as long as hex digits come.
std::string Deg(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '@')
            out += "\xC2\xB0";
        else
            out += c;
    }
    return out;
}

TEST(UnitsBearing, FormatBearingTable)
{
    // For grads and mils the widths 10 and 12 give 6 and 8 decimals; the other widths here give 4
    // for grads and 3 for mils, padded on the left where there is room. The degree sign counts as
    // one character, so width 14 puts three blanks before N45@00'00"E. A quadrant bearing is
    // measured from north or south: 135 degrees is 180 - 135 = 45, hence S45E. Exactly -1 means no
    // bearing, while other negative angles such as -0.5 wrap round.
    struct Case {
        int format;
        double bearing;
        int width;
        const char* text;  // '@' stands for the degree sign
    } cases[] = {
        {kAngleDms, kPi / 2, 10, " 90@00'00\""},
        {kAngleQuadrant, kPi / 2, 10, "N90@00'00\"E"},
        {kAngleGrads, kPi / 2, 10, "100.000000g"},
        {kAngleMils, kPi / 2, 10, "1600.000000mil"},
        {kAngleGrads, kPi / 2, 12, "100.00000000g"},
        {kAngleMils, kPi / 2, 12, "1600.00000000mil"},
        {kAngleGrads, kPi / 2, 10 - 1, "100.0000g"},
        {kAngleGrads, kPi / 2, 11, "  100.0000g"},
        {kAngleMils, kPi, 8, "3200.000mil"},
        {kAngleMils, kPi, 13, "  3200.000mil"},
        {kAngleQuadrant, 3 * kPi / 4, 10, "S45@00'00\"E"},
        {kAngleQuadrant, 7 * kPi / 4, 10, "N45@00'00\"W"},
        {kAngleQuadrant, 5 * kPi / 4, 10, "S45@00'00\"W"},
        {kAngleQuadrant, kPi / 4, 14, "   N45@00'00\"E"},
        {kAngleDms, (45 + 30 / 60.0 + 15 / 3600.0) * kPi / 180, 10, " 45@30'15\""},
        {kAngleQuadrant, (45 + 30 / 60.0 + 15 / 3600.0) * kPi / 180, 10, "N45@30'15\"E"},
        {kAngleDms, (180 + 30 / 60.0) * kPi / 180, 5, "180@30'00\""},
        {kAngleDms, -1.0, 10, "NO BEARING."},
        {kAngleQuadrant, -1.0, 10, "NO BEARING."},
        // 59.6 seconds round up into the next minute, 59.4 stay.
        {kAngleDms, (10 + 59.6 / 3600.0) * kPi / 180, 10, " 10@01'00\""},
        {kAngleDms, (10 + 59.4 / 3600.0) * kPi / 180, 10, " 10@00'59\""},
        {kAngleDms, (10 + 59.49 / 3600.0) * kPi / 180, 10, " 10@00'59\""},
        {kAngleDms, (10 + 59.51 / 3600.0) * kPi / 180, 10, " 10@01'00\""},
        {kAngleDms, (10 + 59 / 60.0 + 59.7 / 3600.0) * kPi / 180, 10, " 11@00'00\""},
        {kAngleDms, (359 + 59 / 60.0 + 59.7 / 3600.0) * kPi / 180, 10, "  0@00'00\""},
        {kAngleDms, 2 * kPi + kPi / 2, 10, " 90@00'00\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.bearing << " " << c.width);
        // Old content shows that the text is replaced, not appended to.
        std::string text = "old";
        FormatBearing(c.format, c.bearing, text, c.width);
        EXPECT_EQ(text, Deg(c.text));
        EXPECT_EQ(BearingText(c.format, c.bearing, c.width), Deg(c.text));
    }
    // -0.5 formats as 2pi - 0.5.
    for (int format = 0; format <= 3; ++format)
        EXPECT_EQ(BearingText(format, -0.5, 10), BearingText(format, 2 * kPi - 0.5, 10));
    // Unknown formats leave the text alone.
    std::string text = "old";
    FormatBearing(4, 1.0, text, 10);
    EXPECT_EQ(text, "old");
    // With no earlier text to keep, the returning form gives an empty string for an unknown
    // format.
    EXPECT_EQ(BearingText(4, 1.0, 10), "");
}

TEST(UnitsBearing, AngleToDmsTable)
{
    // Results are packed as degrees.minutes-seconds, so 45.3015 is 45 degrees 30' 15". For
    // quadrant input the hundreds digit picks the quadrant: 245.3015 is 180 degrees minus 45 30'
    // 15", which is 134 29' 45" or 134.2945, and 445.3015 is taken from 360 in the same way. 100
    // mils are 100 * 360 / 6400 = 5.625 degrees, or 5 37' 30".
    struct Case {
        int format;
        double value, expected;
    } cases[] = {
        {kAngleDms, 45.3015, 45.3015},
        {kAngleGrads, 100, 90.0},
        {kAngleGrads, 50, 45.0},
        {kAngleMils, 1600, 90.0},
        {kAngleMils, 100, 5.3730},  // 5.625 degrees
        {kAngleQuadrant, 145.3015, 45.3015},
        {kAngleQuadrant, 245.3015, 134.2945},
        {kAngleQuadrant, 345.3015, 225.3015},
        {kAngleQuadrant, 445.3015, 314.2945},
        {kAngleQuadrant, 45.3015, 45.3015},
        {9, 12.34, 12.34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        double v = c.value;
        EXPECT_EQ(AngleToDms(c.format, &v), &v);
        // One second is 0.0001 in the packed form, so 1e-7 allows a thousandth of a second.
        EXPECT_NEAR(v, c.expected, 1e-7);
    }
}

TEST(UnitsOrder, CompareNaturalTable)
{
    // Digit runs compare by size, so P2 comes before P10, but leading zeros count: A01 sorts after
    // A1, and B02 after B3 although 2 is less than 3. Blanks at the ends are ignored. The result
    // is exactly -1, 0 or 1, and the rows check that value, not just its sign.
    struct Case {
        int caseSensitive;
        const char *a, *b;
        int expected;
    } cases[] = {
        {0, "P2", "P10", -1},
        {0, "P10", "P2", 1},
        {0, "p10", "P10", 0},
        {1, "p10", "P10", 1},
        {0, "A01", "A1", 1},
        {0, "A1", "A01", -1},
        {0, "A1B3", "A1B02", -1},
        {0, "B", "A10", 1},
        {0, "10", "9", 1},
        {0, "a", "A", 0},
        {1, "a", "A", 1},
        {0, "", "A", -1},
        {0, "A", "", 1},
        {0, "   ", "", 0},
        {0, "  P2 ", "P2", 0},
        {0, "FENCE", "FENCE2", -1},
        {0, "\xC3\xA9", "A", -1},                // bytes above 127 sort before ASCII
        {0, "X99999999999", "X99999999998", 0},  // overlong runs saturate
        {0, "TREE", "TRAP", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.a << "' '" << c.b << "'");
        EXPECT_EQ(CompareNatural(c.caseSensitive, c.a, c.b), c.expected);
    }
}

TEST(UnitsOrder, CompareNaturalSortsCodes)
{
    std::vector<std::string> codes{"P10", "P2", "P1", "A", "B3", "B20", "p3"};
    // Ignoring case puts p3 between P2 and P10; with case it would sort behind every P code.
    std::stable_sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        return CompareNatural(0, a, b) < 0;
    });
    EXPECT_EQ(codes, (std::vector<std::string>{"A", "B3", "B20", "P1", "P2", "p3", "P10"}));
}

TEST(UnitsDate, FormatToday)
{
    auto expected = [](char sep) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", t.tm_mday, sep, t.tm_mon + 1, sep,
                      t.tm_year + 1900);
        return std::string(buf);
    };
    // Midnight may pass between two clock readings, so the date is taken on both sides of the call
    // and either one is accepted.
    const std::string before = expected('/');
    const std::string today = FormatToday('/');
    const std::string after = expected('/');
    EXPECT_TRUE(today == before || today == after) << today;
    EXPECT_TRUE(std::regex_match(today, std::regex(R"(\d\d/\d\d/\d{4})"))) << today;
    EXPECT_TRUE(std::regex_match(FormatToday('-'), std::regex(R"(\d\d-\d\d-\d{4})")));
}

TEST(UnitsProgressText, PercentAndTexts)
{
    auto recorder = std::make_shared<platform::RecordingProgress>();
    platform::SetCurrentProgress(recorder);
    ShowPercentComplete(42.4);
    ShowPercentComplete(99.6);
    ShowProgressText("|");
    ShowProgressText("Forming triangles");
    ShowProgressText("");
    // The recorder is taken out before any check, so a failed assertion cannot leave it installed
    // for later tests.
    platform::SetCurrentProgress(nullptr);

    const auto events = recorder->Events();
    // Must stop the test on a wrong count, because the lines below index up to events[4].
    ASSERT_EQ(events.size(), 5u);
    using Kind = platform::RecordingProgress::Kind;
    EXPECT_EQ(events[0].kind, Kind::PercentText);
    // Percentages round to the nearest whole number: 42.4 gives 42 and 99.6 gives 100.
    EXPECT_EQ(events[0].text, "42% completed");
    EXPECT_EQ(events[1].text, "100% completed");
    // The single character and the empty text are recorded as percent text, the longer message as
    // ordinary text.
    EXPECT_EQ(events[2].kind, Kind::PercentText);
    EXPECT_EQ(events[2].text, "|");
    EXPECT_EQ(events[3].kind, Kind::Text);
    EXPECT_EQ(events[3].text, "Forming triangles");
    EXPECT_EQ(events[4].kind, Kind::PercentText);

    platform::RecordingProgress own;
    // No current progress is set by now, so this event can only come through the object passed in.
    ShowPercentComplete(own, 5);
    EXPECT_EQ(own.Events().at(0).text, "5% completed");
}

}  // namespace

}  // namespace units_test
