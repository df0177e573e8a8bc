// Coordinates no projection can take (latitudes beyond the poles, numbers
// that are none, UTM zones that do not exist) are refused by every stage and
// service with a message, never answered with a plausible wrong position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "coords/Datum.h"
#include "coords/Projections.h"
#include "coords/StatePlane.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace impossible_input_test {

using namespace coords;

namespace {

// Comparisons with NaN are false, so a plain test for "greater than 90" lets it through. It needs
// cases of its own beside the values out of range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row for either direction: a and b are latitude and longitude going forward, northing and
// easting going back. An expected value of 1 means success, and other values are the error code
// the stage must return.
struct StageCase {
    const char* name;
    int zone;
    double a, b;  // latitude and longitude, or northing and easting
    int expected;
};

// GoogleTest builds the test name from this text, so row names must be unique within a suite and
// made of letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<StageCase>& info)
{
    return info.param.name;
}

using UtmForward = int (*)(UtmStageState&, int, int, const double*, const double*, double*, double*,
                           double*, double*);
using UtmInverse = int (*)(UtmStageState&, int, int, double*, double*, const double*, const double*,
                           double*, double*);

// The two directions need separate classes because a table of cases is bound to its fixture class,
// and the same four numbers mean different things in each.
class UtmForwardRefusal : public ::testing::TestWithParam<StageCase> {};
class UtmInverseRefusal : public ::testing::TestWithParam<StageCase> {};

}  // namespace

TEST_P(UtmForwardRefusal, BothDatumsRefuseAndLeaveTheOutputs)
{
    const StageCase& c = GetParam();
    for (UtmForward stage : {&GeographicToUtm83, &GeographicToUtm27}) {
        // Each stage gets a new state, so nothing kept from the other datum or an earlier row can
        // influence the result.
        UtmStageState state;
        // Four different presets: a refusal must leave them all, and a success must replace them
        // with finite numbers.
        double n = 1, e = 2, g = 3, k = 4;
        EXPECT_EQ(stage(state, c.zone, kUnitMetre, &c.a, &c.b, &n, &e, &g, &k), c.expected);
        if (c.expected == 1) {
            EXPECT_TRUE(std::isfinite(n) && std::isfinite(e) && std::isfinite(g) &&
                        std::isfinite(k));
        } else {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(e, 2);
            EXPECT_EQ(g, 3);
            EXPECT_EQ(k, 4);
        }
    }
}

// Longitudes count positive to the west here: zone 1 is tried at 177 (177 W) and zone 60 at -177
// (177 E), each on its central meridian. Zone 0 is accepted in this direction, since 100 W is
// enough to find zone 14. With a longitude of NaN and zone 0 the answer must be the longitude
// error and not a zone error.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtmForwardRefusal,
    ::testing::Values(StageCase{"Zone61", 61, 40, 100, kErrorBadUtmZone},
                      StageCase{"ZoneMinus1", -1, 40, 100, kErrorBadUtmZone},
                      StageCase{"Zone99", 99, 40, 100, kErrorBadUtmZone},
                      StageCase{"Zone60", 60, 40, -177, 1}, StageCase{"Zone1", 1, 40, 177, 1},
                      StageCase{"ZoneOfTheLongitude", 0, 40, 100, 1},
                      StageCase{"Latitude95", 0, 95, 100, kErrorBadLatitude},
                      StageCase{"LatitudeMinus90Point5", 14, -90.5, 100, kErrorBadLatitude},
                      StageCase{"LatitudeNaN", 14, kNaN, 100, kErrorBadLatitude},
                      StageCase{"LatitudeInfinite", 14, kInf, 100, kErrorBadLatitude},
                      StageCase{"LongitudeNaN", 0, 40, kNaN, kErrorBadLongitude},
                      StageCase{"LongitudeInfinite", 14, 40, -kInf, kErrorBadLongitude}),
    CaseName);

TEST_P(UtmInverseRefusal, BothDatumsRefuseAndLeaveTheOutputs)
{
    const StageCase& c = GetParam();
    for (UtmInverse stage : {&Utm83ToGeographic, &Utm27ToGeographic}) {
        UtmStageState state;
        double lat = 1, lon = 2, g = 3, k = 4;
        // Latitude and longitude are outputs in this direction and stand before the grid values,
        // the reverse of the forward stages' roles.
        EXPECT_EQ(stage(state, c.zone, kUnitMetre, &lat, &lon, &c.a, &c.b, &g, &k), c.expected);
        if (c.expected == 1) {
            EXPECT_TRUE(std::fabs(lat) <= 90 && std::isfinite(lon));
        } else {
            EXPECT_EQ(lat, 1);
            EXPECT_EQ(lon, 2);
            EXPECT_EQ(g, 3);
            EXPECT_EQ(k, 4);
        }
    }
}

// Zone 0 is an error going back, although the forward stages accept it: a northing and easting
// repeat in every zone, so no longitude is there to choose one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtmInverseRefusal,
    ::testing::Values(StageCase{"Zone0", 0, 4400000, 500000, kErrorBadUtmZone},
                      StageCase{"Zone61", 61, 4400000, 500000, kErrorBadUtmZone},
                      StageCase{"ZoneMinus1", -1, 4400000, 500000, kErrorBadUtmZone},
                      StageCase{"Zone99", 99, 4400000, 500000, kErrorBadUtmZone},
                      StageCase{"Zone60", 60, 4400000, 500000, 1},
                      StageCase{"NorthingNaN", 14, kNaN, 500000, kErrorBadGridValue},
                      StageCase{"EastingInfinite", 14, 4400000, kInf, kErrorBadGridValue}),
    CaseName);

TEST(ImpossibleInput, ErrorTextsNameTheFault)
{
    // The full text carries the numeric code at its end, which fixes the value of this constant as
    // well as its wording.
    EXPECT_EQ(DatumErrorText(kErrorBadLatitude),
              "Latitude beyond 90 degrees or not a number (-220).");
    EXPECT_EQ(std::string(DatumErrorMessage(kErrorBadUtmZone)), "Bad UTM Zone (1 to 60)");
    // "Other Error" is the text these codes must not fall back to. The STRNE form compares the
    // characters, where a plain comparison would compare pointers.
    EXPECT_STRNE(DatumErrorMessage(kErrorBadLongitude), "Other Error");
    EXPECT_STRNE(DatumErrorMessage(kErrorBadGridValue), "Other Error");
}

TEST(ImpossibleInput, DatumContextRefusesPositionsOffTheMap)
{
    struct Case {
        const char* what;
        int outSystem, outZone;
        double x, y;  // longitude (positive west) and latitude
        int expected;
    };
    // The state plane rows use one Lambert and one transverse Mercator zone, so both kinds of
    // projection have to refuse. In the geographic row input and output are the same system, and
    // the missing latitude must be caught although nothing is projected.
    const Case cases[] = {
        {"Lambert zone at 95 degrees", kSystemStatePlane, 3301, 100, 95, kErrorBadLatitude},
        {"transverse Mercator zone at -91", kSystemStatePlane, 101, 86, -91, kErrorBadLatitude},
        {"state plane of no latitude", kSystemStatePlane, 3301, 100, kNaN, kErrorBadLatitude},
        {"state plane of no longitude", kSystemStatePlane, 3301, kNaN, 47, kErrorBadLongitude},
        {"UTM at 95 degrees", kSystemUtm, 14, 100, 95, kErrorBadLatitude},
        {"UTM zone 61", kSystemUtm, 61, 100, 47, kErrorBadUtmZone},
        {"geographic of no latitude", kSystemGeographic, 0, 100, kNaN, kErrorBadLatitude},
        {"a good one", kSystemStatePlane, 3301, 100, 47.5, 1},
    };
    for (const Case& c : cases) {
        CDatumContext ctx;
        ctx.DatumReset();
        ctx.DatumSetInSystem(kSystemGeographic);
        ctx.DatumSetOutSystem(c.outSystem);
        ctx.DatumSetInDatum(1983);
        ctx.DatumSetOutDatum(1983);
        ctx.DatumSetOutUnits(kUnitMetre);
        ctx.DatumSetOutZone(c.outZone);
        // Systems, datums, units and zone are set before this call, the position after it. A bad
        // zone may be refused here or only by the conversion; both pass as long as the code is the
        // expected one. For the good row a refusal here is a failure, since it expects 1.
        const int init = ctx.DatumInitialise();
        if (init != 1) {
            EXPECT_EQ(init, c.expected) << c.what;  // a zone the setup already refuses
            continue;
        }
        ctx.DatumSetInX(c.x);
        ctx.DatumSetInY(c.y);
        ctx.DatumSetInZ(0);
        EXPECT_EQ(ctx.DatumConvert(), c.expected) << c.what;
        if (c.expected != 1) {
            // Unlike the UTM stages, which leave the caller's variables alone, a refused context
            // answers with 0 for both coordinates.
            EXPECT_EQ(ctx.DatumGetOutX(), 0) << c.what;
            EXPECT_EQ(ctx.DatumGetOutY(), 0) << c.what;
        }
    }
}

namespace {
// Puts settings held in memory in place of the current ones and stores a North Dakota state plane
// zone in them. The prompt member is created before SetUp and lives until after TearDown, so
// messages shown in between can be read back through it.
class ImpossibleInputServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane",
                                              "3301  North Dakota, North");
    }
    // The current settings are shared by the whole process, so they are taken out again before
    // another test can see them.
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
    platform::ScopedPrompt m_prompt;
};
}  // namespace

TEST_F(ImpossibleInputServices, RefuseWithTheMessageAndHandNothingBack)
{
    struct Case {
        const char* what;
        double lat, lon;
        int code;
    };
    // Longitudes are positive to the east in these services, so -100 is the meridian that the
    // datum context above takes as 100.
    const Case cases[] = {
        {"95 degrees north", 95, -100, kErrorBadLatitude},
        {"no latitude", kNaN, -100, kErrorBadLatitude},
        {"no longitude", 47, kNaN, kErrorBadLongitude},
        {"infinite longitude", 47, kInf, kErrorBadLongitude},
    };
    for (const Case& c : cases) {
        // Cleared before each call because neighbouring checks expect the same text. A message
        // left from the previous call would otherwise pass for one that was never shown.
        m_prompt->Clear();
        double n = 11, e = 22, h = 33, g = 44;
        EXPECT_FALSE(LatLongToStatePlane(0, c.lat, c.lon, 5, n, e, h)) << c.what;
        EXPECT_EQ(m_prompt->LastText(), DatumErrorText(c.code)) << c.what;
        m_prompt->Clear();
        EXPECT_FALSE(StatePlaneConvergence(0, c.lat, c.lon, g)) << c.what;
        EXPECT_EQ(m_prompt->LastText(), DatumErrorText(c.code)) << c.what;
        EXPECT_EQ(n, 11);
        EXPECT_EQ(e, 22);
        EXPECT_EQ(h, 33);
        EXPECT_EQ(g, 44);
    }
    // A grid position of no number gives no latitude (this service reports by its result).
    double lat = 1, lon = 2, h = 3;
    EXPECT_FALSE(StatePlaneToLatLong(0, kNaN, 600000, 5, lat, lon, h));
    EXPECT_EQ(lat, 1);
    // A height of no number is refused with a message too.
    m_prompt->Clear();
    double n = 11, e = 22, hh = 33;
    // Latitude and longitude are good here, so only the height can cause the refusal. It is
    // reported with the code for bad grid values.
    EXPECT_FALSE(LatLongToStatePlane(0, 47.5, -100, kNaN, n, e, hh));
    EXPECT_EQ(m_prompt->LastText(), DatumErrorText(kErrorBadGridValue));
}

}  // namespace impossible_input_test
