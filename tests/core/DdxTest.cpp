/*
 * Checks the DDX functions that carry one number to a text or back, with DdxDirection choosing the
 * way. Nearly all checks are tables of cases run in a loop. When reading, the value starts as
 * kUnchanged, which shows whether refused text left it alone; when showing, the text usually
 * starts as "old", so a function that writes nothing is noticed. 1e15 stands for no value
 * throughout. Bearings are kept as degrees with minutes and seconds in the decimals, so 45.3015 is
 * 45 degrees 30 minutes 15 seconds, while latitudes and longitudes are plain decimal degrees.
 */
#include "core/Ddx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Geometry.h"
#include "core/Units.h"

using core::DdxDirection;
using core::DdxResult;
using core::kAngleDms;
using core::kAngleGrads;
using core::kAngleMils;
using core::kAngleQuadrant;
using core::kDdxWriteLength;
using core::kUnitFeet;
using core::kUnitFeetInches;
using core::kUnitMetres;

namespace {

// Must differ from each value the tables expect as a result, or an untouched value could pass for
// one that was read.
constexpr double kUnchanged = -12345.678;

// '@' stands for the degree sign.
std::string Deg(const std::string& s)
{
    // The sign takes two bytes in UTF-8, so the result is longer than the input by one byte for
    // each '@'.
    std::string out;
    for (char c : s) {
        if (c == '@')
            out += "\xC2\xB0";
        else
            out += c;
    }
    return out;
}

std::string Show(double value, int precision)
{
    std::string text = "old";
    EXPECT_TRUE(DDX_DoubleNull(DdxDirection::ToText, text, value, precision));
    return text;
}

TEST(DdxDoubleNull, ShowAndRead)
{
    EXPECT_EQ(Show(1e15, 3), "null");
    // Any large magnitude counts as no value, negative ones included, not just 1e15 itself.
    EXPECT_EQ(Show(-2e10, 3), "null");
    EXPECT_EQ(Show(std::nan(""), 3), "null");
    // Short numbers are filled up with spaces on the right to 8 characters; the next one needs 9
    // and is not cut.
    EXPECT_EQ(Show(3.14159, 2), "3.14    ");
    EXPECT_EQ(Show(-1234.5, 3), "-1234.500");
    // In full this would be 23 characters: ten digits, the point and twelve decimals. The text is
    // held to kDdxWriteLength.
    EXPECT_EQ(Show(1e9, 12).size(), kDdxWriteLength);

    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"null", true, 1e15},
        {"NULL", true, 1e15},
        {"Nullify", true, 1e15},
        {"  null", true, 1e15},
        {"12.5", true, 12.5},
        {"  -3.25  ", true, -3.25},
        {"", true, 0.0},
        {"abc", true, 0.0},
        {"7.5m", true, 7.5},
        {"1e999", false, kUnchanged},
        // Only the first 18 characters are read.
        {"1234567890123456789", true, 123456789012345678.0},
    };
    // Text that is no number reads as 0 and succeeds, and trailing characters are ignored, as in
    // "7.5m". Only a number too large for a double is refused, and then the value must stay as it
    // was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        double value = kUnchanged;
        const DdxResult r = DDX_DoubleNull(DdxDirection::FromText, text, value, 3);
        EXPECT_EQ(r.ok, c.ok);
        // A message is present exactly when the call failed.
        EXPECT_EQ(r.message.empty(), c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(DdxDistance, Show)
{
    struct Case {
        double value;
        int unit, precision;
        const char* text;
    } cases[] = {
        {1e15, kUnitMetres, 3, "null"},
        {-99999, kUnitMetres, 3, ""},
        {-99999.4, kUnitFeet, 3, ""},
        {12.3456, kUnitMetres, 3, "  12.346"},
        {-2.5, kUnitFeet, 1, "    -2.5"},
        {5.5, kUnitFeetInches, 3, "      5' 6"},
        {1 / 0.3048, kUnitFeetInches, 3, " 3' 3 5/16"},
    };
    // Distances are right-aligned, unlike DDX_DoubleNull. Values around -99999 give a blank text
    // rather than "null". Sixteenths of an inch are cut off, not rounded: 1 / 0.3048 feet is 3
    // feet 3.370 inches, and 0.370 * 16 = 5.92 becomes 5/16.
    for (const auto& c : cases) {
        std::string text = "old";
        double value = c.value;
        EXPECT_TRUE(DDX_Distance(DdxDirection::ToText, text, value, c.unit, c.unit, c.precision));
        EXPECT_EQ(text, c.text) << c.value;
    }
    // Shown in another unit than the job's.
    std::string text;
    double value = 100;
    // The display unit comes before the job unit: 100 metres are shown as 328.0840 feet.
    DDX_Distance(DdxDirection::ToText, text, value, kUnitFeet, kUnitMetres, 4);
    EXPECT_EQ(text, "328.0840");
}

TEST(DdxDistance, ReadFeetAndInches)
{
    // Five feet and six and a half inches, in feet: 5.541666...
    const double sixAndAHalf = 5 + 6.5 / 12;
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"5'6", true, 5.5},
        {"5'6\"", true, 5.5},
        {"5'6\" 1/2", true, sixAndAHalf},
        {"5'6 1/2", true, sixAndAHalf},
        {"5' 6 1/2", true, sixAndAHalf},
        {"5'061/2", true, sixAndAHalf},
        {"-5'6", true, -5.5},
        {"  -5'6  ", true, -5.5},
        {"5'", true, 5.0},
        {"12.25", true, 12.25},
        {"-0.5", true, -0.5},
        {"NULL", true, 1e15},
        {"null", true, 1e15},
        {"", true, kUnchanged},
        {"    ", true, kUnchanged},
        {"-", true, kUnchanged},
        {"- ", true, kUnchanged},
        {"5'6 1/0", false, kUnchanged},
        {"5'6\" 1/0", false, kUnchanged},
    };
    // The minus sign covers the inches too, so "-5'6" is -5.5 and not -4.5. In "5'061/2" the
    // inches take two digits, which leaves 1/2 as the fraction. Blank text or a lone minus
    // succeeds without touching the value, whereas a zero denominator is an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        double value = kUnchanged;
        const DdxResult r =
            DDX_Distance(DdxDirection::FromText, text, value, kUnitFeet, kUnitFeet, 3);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_NEAR(value, c.value, 1e-12);
    }
    // Typed in the display unit, kept in the job unit.
    std::string text = "1";
    double value = 0;
    // One metre typed, kept as about 3.2808 feet.
    ASSERT_TRUE(DDX_Distance(DdxDirection::FromText, text, value, kUnitMetres, kUnitFeet, 3));
    EXPECT_DOUBLE_EQ(value, 1 / 0.3048);
    // 3 feet 3 inches are 3.25 feet, kept as 0.9906 metres.
    text = "3'3";
    ASSERT_TRUE(DDX_Distance(DdxDirection::FromText, text, value, kUnitFeet, kUnitMetres, 3));
    EXPECT_DOUBLE_EQ(value, 3.25 * 0.3048);
}

TEST(DdxDistance, FeetAndInchesRoundTrip)
{
    // Shown to the sixteenth of an inch and read back.
    for (double feet : {0.0, 0.5, 5.541666666666667, 12.3, 99.99, 250.0625}) {
        SCOPED_TRACE(feet);
        std::string text;
        double value = feet;
        DDX_Distance(DdxDirection::ToText, text, value, kUnitFeetInches, kUnitFeetInches, 3);
        double back = kUnchanged;
        ASSERT_TRUE(
            DDX_Distance(DdxDirection::FromText, text, back, kUnitFeetInches, kUnitFeetInches, 3));
        // The tolerance is a whole sixteenth of an inch in feet, about 0.0052, because the
        // fraction is cut off. Half of it would not do: 12.3 feet has 3.6 inches, is shown with
        // 9/16 and loses about 0.0031 feet.
        EXPECT_NEAR(back, feet, 1.0 / 16 / 12 + 1e-9);
    }
}

TEST(DdxLatLong, ShowAndRead)
{
    std::string text;
    double value = -33.5;
    DDX_LatLong(DdxDirection::ToText, text, value);
    EXPECT_EQ(text, "-33.500000000");
    value = 1e15;
    DDX_LatLong(DdxDirection::ToText, text, value);
    EXPECT_EQ(text, "null");

    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-33.5", true, -33.5},
        {"151.25", true, 151.25},
        {"33 30 0", true, 33.5},
        {"33 30 0 S", true, -33.5},
        {"s33 30 0", true, -33.5},
        {"-33  30   0", true, -33.5},
        {"151 12 36 E", true, 151.21},
        {"151 12 36 w", true, -151.21},
        {"33@30'00\"S", true, -33.5},
        {"33 30", true, 33.5},
        {"33.5S", true, -33.5},
        // No value stays no value (shown as "null", read back the same).
        {"null", true, 1e15},
        {"NULL", true, 1e15},
        // Not a position: refused rather than read as 0 degrees.
        {"abc", false, kUnchanged},
        {"", false, kUnchanged},
        {"E", false, kUnchanged},
        {"33 75 0", false, kUnchanged},
        {"33 30 60", false, kUnchanged},
        {"1 2 3 4", false, kUnchanged},
        {"33x 30 0", false, kUnchanged},
        {"33 -30 0", false, kUnchanged},
    };
    // Three numbers are degrees, minutes and seconds: 151 12 36 is 151 + 0.2 + 0.01 = 151.21. S
    // and W make the result negative, before or after the numbers and in either case. A leading
    // minus applies to the whole angle, so "-33 30 0" is -33.5. Minutes and seconds must be below
    // 60 and carry no sign of their own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = Deg(c.text);
        double v = kUnchanged;
        const DdxResult r = DDX_LatLong(DdxDirection::FromText, t, v);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message.empty(), c.ok);
        EXPECT_NEAR(v, c.value, 1e-9);
    }
}

TEST(DdxBearing, Show)
{
    struct Case {
        double value;
        int format;
        bool isSigned;
        const char* text;
    } cases[] = {
        {45.3015, kAngleDms, false, " 45@30'15\""},
        {45.3015, kAngleQuadrant, false, "N45@30'15\"E"},
        {45.3015, kAngleQuadrant, true, " 45@30'15\""},
        {134.2945, kAngleQuadrant, false, "S45@30'15\"E"},
        {90.0, kAngleGrads, false, "100.000000g"},
        {90.0, kAngleMils, false, "1600.000000mil"},
        {1e15, kAngleDms, false, "null"},
        {-10.0, kAngleDms, true, "350@00'00\""},
    };
    // The quadrant form counts from north or south: 134.2945 is 134 degrees 29 minutes 45 seconds,
    // and 180 degrees minus that gives S45 30 15 E. With isSigned set, the quadrant format shows a
    // whole-circle angle instead. A right angle is 100 grads or 1600 mils.
    for (const auto& c : cases) {
        std::string text = "old";
        double value = c.value;
        EXPECT_TRUE(DDX_Bearing(DdxDirection::ToText, text, value, c.format, c.isSigned));
        EXPECT_EQ(text, Deg(c.text)) << c.value;
    }
}

TEST(DdxBearing, Read)
{
    struct Case {
        int format;
        bool isSigned;
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {kAngleDms, false, " 45@30'15\"", true, 45.3015},
        {kAngleDms, false, "45.3015", true, 45.3015},
        {kAngleDms, false, "45.30.15", true, 45.3015},
        {kAngleDms, false, "45 30 15", true, 45.3015},  // the seconds are kept
        {kAngleDms, false, "45  30  15", true, 45.3015},
        {kAngleDms, false, "45 30", true, 45.30},
        {kAngleDms, false, "45@5'3\"", true, 45.0503},
        {kAngleDms, false, "45", true, 45.0},
        {kAngleDms, false, "", true, 0.0},
        {kAngleDms, false, "null", true, 1e15},
        {kAngleDms, false, "359 59 59.5", true, 359.59595},
        // A quadrant bearing typed where whole-circle bearings are shown is converted.
        {kAngleDms, false, "N45@30'15\"E", true, 45.3015},
        {kAngleDms, false, "S45 30 15 E", true, 134.2945},
        // Wrong angles are refused, never read as something else.
        {kAngleDms, false, "45.75", false, kUnchanged},
        {kAngleDms, false, "45.3075", false, kUnchanged},
        {kAngleDms, false, "45 75 0", false, kUnchanged},
        {kAngleDms, false, "45 30 61", false, kUnchanged},
        {kAngleDms, false, "45 30.5 10", false, kUnchanged},
        {kAngleDms, false, "45 30 15 10", false, kUnchanged},
        {kAngleDms, false, "45.30.15.10", false, kUnchanged},
        {kAngleDms, false, "abc", false, kUnchanged},
        {kAngleDms, false, "N45", false, kUnchanged},
        {kAngleDms, false, "N45S", false, kUnchanged},
        {kAngleDms, false, "NE45W", false, kUnchanged},
        {kAngleDms, true, "N45E", false, kUnchanged},
        {kAngleQuadrant, true, "N45E", false, kUnchanged},
        {kAngleGrads, false, "N50E", false, kUnchanged},
        // Signed angles.
        {kAngleDms, true, "-10.3", true, -10.3},
        {kAngleDms, true, "-10 30 0", true, -10.3},
        // Quadrant bearings.
        {kAngleQuadrant, false, "N45@30'15\"E", true, 45.3015},
        {kAngleQuadrant, false, "S45@30'15\"E", true, 134.2945},
        {kAngleQuadrant, false, "S45 30 15 W", true, 225.3015},
        {kAngleQuadrant, false, "N45 30 15 W", true, 314.2945},
        {kAngleQuadrant, false, "n 45 30 15 w", true, 314.2945},
        {kAngleQuadrant, false, "N90E", true, 90.0},
        {kAngleQuadrant, false, "245.3015", true, 134.2945},
        {kAngleQuadrant, false, "45.3015", true, 45.3015},
        {kAngleQuadrant, false, "N95E", false, kUnchanged},
        {kAngleQuadrant, false, "N45 75 0E", false, kUnchanged},
        // Grads and mils.
        {kAngleGrads, false, "100.000000g", true, 90.0},
        {kAngleGrads, false, "100", true, 90.0},
        {kAngleGrads, false, "50 G", true, 45.0},
        {kAngleGrads, false, "45 30", false, kUnchanged},
        {kAngleMils, false, "1600.000000mil", true, 90.0},
        {kAngleMils, false, "1600", true, 90.0},
        {kAngleMils, false, "16x", false, kUnchanged},
    };
    // Separated parts and packed decimals must give the same number, and minutes or seconds of 60
    // and more are refused in both: "45.75" means 75 minutes. In the quadrant format a number
    // above 100 carries the quadrant in front: 245.3015 is quadrant 2, S45 30 15 E, and so
    // 134.2945. Quadrant letters are refused for signed angles and for grads.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << (c.isSigned ? " signed " : " ") << c.text);
        std::string text = Deg(c.text);
        double value = kUnchanged;
        const DdxResult r = DDX_Bearing(DdxDirection::FromText, text, value, c.format, c.isSigned);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(r.message.empty(), c.ok);
        // In this packed form one second is 0.0001, so the tolerance is a hundredth of a second.
        EXPECT_NEAR(value, c.value, 1e-6);
    }
}

TEST(DdxBearing, RoundTripInEveryFormat)
{
    // Chosen around the edges: zero, one second past a quadrant limit, one second before a right
    // angle and before the full circle.
    const double angles[] = {0.0,      0.0001, 12.3456,  45.3015,  89.5959,  90.0,
                             134.2945, 180.0,  225.3015, 270.0001, 314.2945, 359.5959};
    // Counts through the format codes as integers, so a format with a code outside this range
    // would not be tested.
    for (int format = kAngleDms; format <= kAngleQuadrant; ++format)
        for (double dms : angles) {
            SCOPED_TRACE(testing::Message() << format << " " << dms);
            std::string text;
            double value = dms;
            DDX_Bearing(DdxDirection::ToText, text, value, format, false);
            double back = kUnchanged;
            ASSERT_TRUE(DDX_Bearing(DdxDirection::FromText, text, back, format, false)) << text;
            // The same angle, to a second (grads and mils are shown to 1e-6).
            const double diff = std::fabs(DmsToDegrees(back) - DmsToDegrees(dms));
            // Compared in decimal degrees, because packed values cannot be subtracted: 89.5959 and
            // 90.0 are one second apart but differ by 0.4041. Taking the shorter way round lets an
            // angle just below 360 match one at 0.
            EXPECT_LT(std::min(diff, 360 - diff), 1.0 / 3600 + 1e-9) << text;
        }
}

}  // namespace
