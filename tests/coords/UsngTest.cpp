// USNG grid references: the published examples both ways, the rules of the
// letters and digits, and round trips through the UTM stages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coords/Projections.h"
#include "coords/Usng.h"

namespace usng_test {

using namespace coords;

namespace {

struct Parsed {
    int rc;
    double northing, easting;
    int zone;
};

Parsed Parse(std::string text)
{
    Parsed p{0, -1, -1, -1};
    p.rc = ParseUsng(p.northing, p.easting, p.zone, &text);
    return p;
}

}  // namespace

// The FGDC standard's example: the Washington Monument, 18SUJ2348306479, at
// every precision.
TEST(Usng, WashingtonMonumentParses)
{
    struct Case {
        const char* text;
        double easting, northing;
    };
    const Case cases[] = {
        {"18SUJ2348306479", 323483, 4306479},
        {"18SUJ23480647", 323480, 4306470},
        {"18SUJ234064", 323400, 4306400},
        {"18SUJ2306", 323000, 4306000},
        {"18suj2348306479", 323483, 4306479},
        {"   18SUJ2348306479 is the monument", 323483, 4306479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = Parse(c.text);
        ASSERT_EQ(p.rc, 1);
        EXPECT_EQ(p.zone, 18);
        EXPECT_DOUBLE_EQ(p.easting, c.easting);
        EXPECT_DOUBLE_EQ(p.northing, c.northing);
    }
    std::string text = "18suj2348306479";
    double n = 0, e = 0;
    int z = 0;
    ASSERT_EQ(ParseUsng(n, e, z, &text), 1);
    EXPECT_EQ(text, "18SUJ2348306479");  // upper-cased in place
}

TEST(Usng, WashingtonMonumentFormats)
{
    // Geographic position of the reference's corner, then back to the text.
    UtmStageState inv;
    const double n = 4306479.5, e = 323483.5;
    double lat = 0, lon = 0, g = 0, k = 0;
    ASSERT_EQ(Utm83ToGeographic(inv, 18, kUnitMetre, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_NEAR(lat, 38.8895, 0.001);
    EXPECT_NEAR(lon, 77.0352, 0.001);
    UtmStageState fwd;
    const char* expected[] = {
        "", "", "18SUJ2306", "18SUJ234064", "18SUJ23480647", "18SUJ2348306479"};
    for (int digits = 2; digits <= 5; ++digits) {
        std::string text = "junk";
        ASSERT_EQ(GeographicToUsng83(fwd, lat, lon, digits, text, &g, &k), 1);
        EXPECT_EQ(text, expected[digits]);
    }
    std::string text;
    ASSERT_EQ(FormatUsng(lat, lon, n, e, 5, text), 1);
    EXPECT_EQ(text, "18SUJ2348306479");
}

TEST(Usng, OneDigitZoneReference)
{
    // Zone 4 is in column set 1: F is column 6; J in an even zone is row 4;
    // band Q (16 N) raises the northing by one step of 2000000.
    const Parsed p = Parse("4QFJ12345678");
    ASSERT_EQ(p.rc, 1);
    EXPECT_EQ(p.zone, 4);
    EXPECT_DOUBLE_EQ(p.easting, 612340);
    EXPECT_DOUBLE_EQ(p.northing, 2356780);
    double lat = 0, lon = 0, g = 0, k = 0;
    UtmStageState s;
    std::string text = "4QFJ12345678";
    ASSERT_EQ(Usng83ToGeographic(s, &lat, &lon, &g, &k, &text), 1);
    EXPECT_NEAR(lat, 21.309, 0.01);  // Honolulu
    EXPECT_NEAR(lon, 157.916, 0.01);
    // The middle of the reference's 10 m square formats back to it.
    const double n = p.northing + 5, e = p.easting + 5;
    ASSERT_EQ(Utm83ToGeographic(s, 4, kUnitMetre, &lat, &lon, &n, &e, &g, &k), 1);
    UtmStageState f;
    ASSERT_EQ(GeographicToUsng83(f, lat, lon, 4, text, &g, &k), 1);
    EXPECT_EQ(text, "04QFJ12345678");  // formatted zones always have two digits
}

TEST(Usng, RefusedReferences)
{
    struct Case {
        const char* text;
        int rc;
    };
    const Case cases[] = {
        {"", -201},
        {"18SUJ23", -201},
        {"18SUJ23483064790", -201},
        {"00SUJ2348306479", -202},
        {"61SUJ2348306479", -202},
        {"X8SUJ2348306479", -202},
        {"18MUJ2348306479", -203},  // southern hemisphere
        {"18AUJ2348306479", -203},
        {"18YUJ2348306479", -203},
        {"18ZUJ2348306479", -203},
        {"18SIJ2348306479", -204},
        {"18SAJ2348306479", -204},  // zone 18 is set 3: S to Z only
        {"18SRJ2348306479", -204},
        {"17SHJ2348306479", -204},  // zone 17 is set 2: J to R only
        {"18SUO2348306479", -205},
        {"17SJW2348306479", -205},  // rows run A to V
        {"18SUJ23A8306479", -206},
        {"18SUJ2348306-79", -207},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.rc, c.rc) << c.text;
        EXPECT_EQ(p.zone, -1) << c.text;  // nothing written
        EXPECT_EQ(p.northing, -1) << c.text;
    }
    EXPECT_EQ(Parse("17SJJ2348306479").rc, 1);
    EXPECT_EQ(Parse("17SRJ2348306479").rc, 1);
    double n = 0, e = 0;
    int z = 0;
    EXPECT_EQ(ParseUsng(n, e, z, nullptr), -200);
    // An input far longer than any reference is refused by its length.
    EXPECT_EQ(Parse(std::string(100000, '9')).rc, -201);
}

TEST(Usng, FormatRules)
{
    std::string text = "x";
    // Odd zone 31 (set 1) at the equator on the central meridian.
    ASSERT_EQ(FormatUsng(0.5, -3, 0, 500000, 5, text), 1);
    EXPECT_EQ(text, "31NEA0000000000");
    EXPECT_EQ(FormatUsng(40, 77, 4306479, 323483, 1, text), -213);
    EXPECT_EQ(text, "");
    EXPECT_EQ(FormatUsng(40, 77, 4306479, 323483, 6, text), -213);
    EXPECT_EQ(FormatUsng(90.5, 77, 4306479, 323483, 5, text), -214);
    EXPECT_EQ(text, "");
    EXPECT_EQ(UsngLetterIndex('A'), 1);
    EXPECT_EQ(UsngLetterIndex('J'), 9);
    EXPECT_EQ(UsngLetterIndex('Z'), 24);
    EXPECT_EQ(UsngLetterIndex('I'), 0);
    EXPECT_EQ(UsngLetterIndex('O'), 0);
    EXPECT_EQ(UsngLetterIndex('a'), 0);
    EXPECT_EQ(UsngLatitudeBand(-80), 1);
    EXPECT_EQ(UsngLatitudeBand(0), 11);
    EXPECT_EQ(UsngLatitudeBand(79.9), 20);
}

// Points over the United States go to a five-digit reference and back to the
// same metre square; the grid passes band edges (40 N) on and off the
// central meridians.
TEST(Usng, RoundTripOverTheUnitedStates)
{
    UtmStageState f, i, u;
    for (double lat = 18.5; lat < 71; lat += 4.3) {
        for (double lon = 66.2; lon < 170; lon += 7.7) {
            double g = 0, k = 0, n = 0, e = 0;
            std::string text;
            ASSERT_EQ(GeographicToUsng83(f, lat, lon, 5, text, &g, &k), 1);
            ASSERT_EQ(text.size(), 15u);
            ASSERT_EQ(GeographicToUtm83(u, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
            const Parsed p = Parse(text);
            ASSERT_EQ(p.rc, 1) << text;
            EXPECT_EQ(p.zone, UtmZoneOfLongitude(lon)) << text;
            EXPECT_EQ(p.easting, std::floor(e)) << text;
            EXPECT_EQ(p.northing, std::floor(n)) << text;
            double la = 0, lo = 0;
            ASSERT_EQ(Usng83ToGeographic(i, &la, &lo, &g, &k, &text), 1);
            EXPECT_NEAR(la, lat, 2e-5) << text;
            EXPECT_NEAR(lo, lon, 3e-5) << text;
        }
    }
}

TEST(Usng, Nad27StagesUseClarke1866)
{
    UtmStageState s83, s27;
    double g = 0, k = 0;
    std::string t83, t27;
    ASSERT_EQ(GeographicToUsng83(s83, 38.8895, 77.0352, 5, t83, &g, &k), 1);
    ASSERT_EQ(GeographicToUsng27(s27, 38.8895, 77.0352, 5, t27, &g, &k), 1);
    EXPECT_NE(t83, t27);
    double la = 0, lo = 0;
    UtmStageState inv;
    ASSERT_EQ(Usng27ToGeographic(inv, &la, &lo, &g, &k, &t27), 1);
    EXPECT_NEAR(la, 38.8895, 2e-5);
    EXPECT_NEAR(lo, 77.0352, 2e-5);
}

}  // namespace usng_test
