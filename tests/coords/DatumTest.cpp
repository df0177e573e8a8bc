// The datum conversion context, its error texts and units, and the UTM
// stages (checked against PROJ).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "coords/Datum.h"
#include "coords/Projections.h"
#include "platform/Settings.h"

namespace datum_test {

using namespace coords;

namespace {

// The shell's exit status gives the answer; the output is discarded to keep the test log short.
bool HaveCs2cs()
{
    return std::system("command -v cs2cs >/dev/null 2>&1") == 0;
}

// Runs cs2cs on the lines of `input` and returns its output.
std::string RunCs2cs(const std::string& args, const std::string& input)
{
    // An empty TMPDIR counts as unset, since it would put the file in the root folder.
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brantlow-dtXXXXXX";
    // mkstemp overwrites the six X characters in place, so it needs a writable buffer, and the
    // terminating null has to be added by hand.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return {};
    // A short write counts as a failure. cs2cs is then not run, and the empty result fails the
    // caller's size check instead of yielding fewer points unnoticed.
    const bool written =
        write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string out;
    if (written) {
        // Six decimals keep the rounding of metre output far below the 0.001 m tolerance used in
        // UtmAgreesWithProj.
        const std::string cmd = "cs2cs -f %.6f " + args + " < " + name.data();
        if (FILE* pipe = popen(cmd.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
    }
    // Reached whether or not the write or the pipe worked, so the temporary file does not stay
    // behind.
    std::remove(name.data());
    return out;
}

// Keeps the first two numbers of each line and ignores what follows, such as the height cs2cs
// prints third. A line that does not start with two numbers is dropped, which shifts the later
// pairs, so callers must compare the sizes before they index.
std::vector<std::pair<double, double>> ParsePairs(const std::string& text)
{
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        double a = 0, b = 0;
        if (l >> a >> b) out.emplace_back(a, b);
    }
    return out;
}

}  // namespace

// The code is appended to its text in brackets. Codes without an entry share "Other Error": 0, 2,
// the gap at -42, and -215 just past the last USNG code.
TEST(DatumErrorText, FormatAndTable)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {1, "Success (1)."},
        {-1, "Bad grids83 Option (-1)."},
        {-2, "Bad state plane 83 Zone (-2)."},
        {-14, "Unit function is NULL (-14)."},
        {-69, "Convergence iterations exceeded in Nadcon (-69)."},
        {-70, "Bad input system specified (-70)."},
        {-75, "Bad output units specified (-75)."},
        {-142, "Cannot calculate combined factor (-142)."},
        {-200, "USNG input string is null (-200)."},
        {-214, "Bad USNG latitude in output (-214)."},
        {0, "Other Error (0)."},
        {2, "Other Error (2)."},
        {-42, "Other Error (-42)."},
        {-215, "Other Error (-215)."},
    };
    for (const Case& c : cases) EXPECT_EQ(DatumErrorText(c.code), c.text);
    // Eight bytes hold seven characters and the null, so "Bad input system specified (-70)." is
    // cut to "Bad inp". Cutting still counts as success.
    char small[8];
    EXPECT_EQ(DatumErrorText(-70, small, sizeof small), 1);
    EXPECT_STREQ(small, "Bad inp");
}

TEST(DatumUnits, ConversionsAndSelection)
{
    EXPECT_DOUBLE_EQ(UsFeetToMetres(1200), 1200 * 0.3048006096012192);
    // A US survey foot is 1200/3937 m, so this length is 1000 such feet.
    EXPECT_NEAR(MetresToUsFeet(1200.0 / 3937.0 * 1000), 1000, 1e-9);
    EXPECT_DOUBLE_EQ(FeetToMetres(1), 0.3048);
    EXPECT_DOUBLE_EQ(MetresToFeet(1), 3.2808398950131235);
    // Unit codes are 1 for US survey feet, 2 for feet and 3 for metres, given as source and then
    // target.
    LengthConversion r = nullptr;
    EXPECT_EQ(SelectUnitConversion(2, 2, &r), 1);
    EXPECT_EQ(r, &SameLengthUnit);
    EXPECT_EQ(SelectUnitConversion(7, 7, &r), 1);  // equal codes are always the same unit
    EXPECT_EQ(SelectUnitConversion(3, 1, &r), 1);
    EXPECT_EQ(r, &MetresToUsFeet);
    EXPECT_EQ(SelectUnitConversion(1, 2, &r), 1);
    EXPECT_EQ(r, &UsFeetToFeet);
    EXPECT_EQ(SelectUnitConversion(2, 1, &r), 1);
    EXPECT_EQ(r, &FeetToUsFeet);
    // Cleared so that the null check below proves that the two failing calls store nothing. A bad
    // target gives -20, a bad source -19.
    r = nullptr;
    EXPECT_EQ(SelectUnitConversion(3, 4, &r), -20);
    EXPECT_EQ(SelectUnitConversion(0, 3, &r), -19);
    EXPECT_EQ(r, nullptr);
    // Whole-number pairs: 3937 US survey feet are 1200 m, and 381 m / 0.3048 is 1250 feet.
    EXPECT_DOUBLE_EQ(ConvertLength(1, 3, 3937), 1200);
    EXPECT_DOUBLE_EQ(ConvertLength(3, 2, 381), 1250);
    EXPECT_DOUBLE_EQ(ConvertLength(2, 3, 1250), 381);
    // By way of metres: 1000 feet are 304.8 m, which is about 999.998 US survey feet.
    EXPECT_NEAR(ConvertLength(2, 1, 1000), 1000 * 0.3048 * 3937 / 1200, 1e-9);
    EXPECT_DOUBLE_EQ(ConvertLength(1, 1, 5), 5);
    EXPECT_DOUBLE_EQ(DegreesMinutesToRadians(30, 30), 30.5 / 57.29577951308232);
    EXPECT_DOUBLE_EQ(OneMinusReciprocal(25000), 1 - 1 / 25000.0);
}

TEST(DatumContext, SettersCheckTheirValues)
{
    CDatumContext c;
    // A refused value returns its code and leaves the field alone, so the system is still 1 on the
    // next line.
    EXPECT_EQ(c.DatumSetInSystem(5), -70);
    EXPECT_EQ(c.InSide().system, 1);
    EXPECT_EQ(c.DatumSetOutSystem(0), -73);
    EXPECT_EQ(c.DatumSetInDatum(1984), -71);
    EXPECT_EQ(c.DatumSetOutDatum(1984), -74);
    // The values 4 and 0 lie just outside the valid unit codes 1 to 3.
    EXPECT_EQ(c.DatumSetInUnits(4), -72);
    EXPECT_EQ(c.DatumSetOutUnits(0), -75);
    // The setter takes a zone without checking it; an unknown one shows up in DatumConvert, as
    // StatePlaneToGeographicAndBack relies on.
    EXPECT_EQ(c.DatumSetInZone(-12345), 1);
    EXPECT_EQ(c.InSide().zone, -12345);
    // Reset brings back the defaults, here also clearing the zone stored above.
    EXPECT_EQ(c.DatumReset(), 1);
    EXPECT_EQ(c.InSide().datum, 1927);
    EXPECT_EQ(c.OutSide().datum, 1983);
    EXPECT_EQ(c.InSide().units, 3);
    EXPECT_EQ(c.InSide().zone, 0);
}

// Zero is neither the success code 1 nor a negative failure, and it has no error text of its own.
TEST(DatumContext, ConvertBeforeInitialiseAnswersZero)
{
    CDatumContext c;
    EXPECT_EQ(c.DatumConvert(), 0);
    EXPECT_EQ(DatumErrorText(c.DatumConvert()), "Other Error (0).");
}

TEST(DatumContext, Nad27WithoutGridsAndDatum1991AreNotAvailable)
{
    // A grid folder without grids: NAD27 needs the NADCON grids (-62, naming
    // the missing file); datum 1991 has none at all (-1).
    auto settings = std::make_shared<platform::MemorySettings>();
    platform::SetCurrentSettings(settings);
    settings->SetString(kDatumGridSection, kDatumGridFolderKey, "/nonexistent/brantlow-grids/");
    struct Case {
        int in, out, code;
    };
    // NAD27 to NAD27 fails as well: equal datums on both sides do not spare the grids.
    for (const Case& k : {Case{1927, 1983, -62}, Case{1983, 1927, -62}, Case{1927, 1927, -62},
                          Case{1991, 1983, -1}, Case{1983, 1991, -1}}) {
        CDatumContext c;
        c.DatumSetInDatum(k.in);
        c.DatumSetOutDatum(k.out);
        EXPECT_EQ(c.DatumInitialise(), k.code) << k.in << " " << k.out;
        // The problem text belongs to the missing file, so -62 fills it and -1 leaves it empty.
        EXPECT_EQ(c.DatumGridProblem().empty(), k.code == -1);
        // The shift stages bound so far fail; the registers stay as they were.
        c.DatumSetInX(100);
        c.DatumSetInY(40);
        EXPECT_LT(c.DatumConvert(), 0);
        EXPECT_EQ(c.DatumGetOutX(), 0);
        EXPECT_EQ(c.DatumGetOutY(), 0);
    }
    // The current settings are shared by the whole process, so the folder without grids must not
    // stay set for later tests.
    platform::SetCurrentSettings(nullptr);
}

// A caller converting point by point sets the same sides up before every
// point; whatever was initialised in between (other sides, a set-up that failed
// for want of a grid), the same sides convert as they did the first time.
TEST(DatumContext, TheSameSidesAgainConvertAsTheFirstTime)
{
    auto settings = std::make_shared<platform::MemorySettings>();
    platform::SetCurrentSettings(settings);
    settings->SetString(kDatumGridSection, kDatumGridFolderKey, "/nonexistent/brantlow-grids/");
    CDatumContext c;
    // Works on the one shared context, which is the point of the test. The reset comes first, so a
    // field not set here has its default and not a value from the previous sides.
    auto setUp = [&c](int inSystem, int outSystem, int inDatum, int zone, int units) {
        c.DatumReset();
        c.DatumSetInSystem(inSystem);
        c.DatumSetOutSystem(outSystem);
        c.DatumSetInDatum(inDatum);
        c.DatumSetOutDatum(1983);
        c.DatumSetInZone(zone);
        c.DatumSetInUnits(units);
        return c.DatumInitialise();
    };
    // Packs the status and the three outputs into a tuple, so that one comparison covers them
    // exactly, without a tolerance.
    auto convert = [&c](double x, double y) {
        c.DatumSetInX(x);
        c.DatumSetInY(y);
        c.DatumSetInZ(2);
        const int rc = c.DatumConvert();
        return std::make_tuple(rc, c.DatumGetOutX(), c.DatumGetOutY(), c.DatumGetOutZ());
    };
    // State plane to geographic in feet. The easting 1968500 is 599998.8 m, close to the 600000 m
    // of the zone's central meridian.
    ASSERT_EQ(setUp(2, 1, 1983, 3301, 2), 1);
    const auto first = convert(1968500, 328000);
    ASSERT_EQ(std::get<0>(first), 1);
    ASSERT_EQ(setUp(2, 1, 1983, 3301, 2), 1);
    EXPECT_EQ(convert(1968500, 328000), first);
    // The USNG side's units are forced to metres again on the way back.
    ASSERT_EQ(setUp(4, 1, 1983, 0, 2), 1);
    EXPECT_EQ(c.InSide().units, kUnitMetre);
    // Feet must be back after the USNG set-up forced metres; reading 1968500 as metres would give
    // another point.
    ASSERT_EQ(setUp(2, 1, 1983, 3301, 2), 1);
    EXPECT_EQ(c.InSide().units, 2);
    EXPECT_EQ(convert(1968500, 328000), first);
    // The same USNG sides are set up twice running. The caller passes feet both times, so metres
    // must be forced again even though the sides have not changed.
    ASSERT_EQ(setUp(4, 1, 1983, 0, 2), 1);
    EXPECT_EQ(c.InSide().units, kUnitMetre);
    ASSERT_EQ(setUp(4, 1, 1983, 0, 2), 1);
    EXPECT_EQ(c.InSide().units, kUnitMetre);
    // A set-up that fails for want of a grid leaves nothing the next one uses.
    EXPECT_EQ(setUp(2, 1, 1927, 3301, 2), -62);
    EXPECT_FALSE(c.DatumGridProblem().empty());
    EXPECT_LT(std::get<0>(convert(1968500, 328000)), 0);
    ASSERT_EQ(setUp(2, 1, 1983, 3301, 2), 1);
    // A successful set-up also clears the problem text the failed one left.
    EXPECT_TRUE(c.DatumGridProblem().empty());
    EXPECT_EQ(convert(1968500, 328000), first);
    // Another zone on the same context.
    ASSERT_EQ(setUp(2, 1, 1983, 3302, 2), 1);
    // Shows that the comparisons with the first result can fail: the same input in another zone
    // gives another position.
    EXPECT_NE(convert(1968500, 328000), first);
    platform::SetCurrentSettings(nullptr);
}

TEST(DatumContext, UsngSidesForceMetres)
{
    CDatumContext c;
    c.DatumSetInDatum(1983);
    // The units are set after the system on both sides, so metres must win over a later call to
    // the units setter.
    c.DatumSetInSystem(4);
    c.DatumSetInUnits(1);
    c.DatumSetOutSystem(4);
    c.DatumSetOutUnits(2);
    EXPECT_EQ(c.DatumInitialise(), 1);
    EXPECT_EQ(c.InSide().units, 3);
    EXPECT_EQ(c.OutSide().units, 3);
    // There is no way to give an input reference, so reading one fails.
    EXPECT_EQ(c.DatumConvert(), -201);
}

TEST(DatumContext, StatePlaneToGeographicAndBack)
{
    CDatumContext c;
    c.DatumReset();
    c.DatumSetInSystem(1);
    c.DatumSetOutSystem(2);
    c.DatumSetInDatum(1983);
    c.DatumSetOutDatum(1983);
    // Only the output side needs a zone and units here; the geographic input is in degrees.
    c.DatumSetOutZone(3301);
    c.DatumSetOutUnits(1);
    ASSERT_EQ(c.DatumInitialise(), 1);
    c.DatumSetInX(100.75);  // west-positive
    c.DatumSetInY(47.9);
    c.DatumSetInZ(123.25);
    ASSERT_EQ(c.DatumConvert(), 1);
    const double e = c.DatumGetOutX(), n = c.DatumGetOutY();
    EXPECT_EQ(c.DatumGetOutZ(), 123.25);
    // West-positive longitudes grow westward while eastings shrink. The limit is 600000 m in US
    // survey feet, 1968500.
    EXPECT_LT(e, 600000 * 3937.0 / 1200);  // west of the central meridian

    c.DatumReset();
    c.DatumSetInSystem(2);
    c.DatumSetOutSystem(1);
    // Needed again because the reset put the input datum back to 1927, which would ask for the
    // NADCON grids.
    c.DatumSetInDatum(1983);
    c.DatumSetOutDatum(1983);
    c.DatumSetInZone(3301);
    c.DatumSetInUnits(1);
    ASSERT_EQ(c.DatumInitialise(), 1);
    c.DatumSetInX(e);
    c.DatumSetInY(n);
    // Differs from the first height, so a value left over from the earlier conversion would be
    // noticed.
    c.DatumSetInZ(5);
    ASSERT_EQ(c.DatumConvert(), 1);
    EXPECT_NEAR(c.DatumGetOutX(), 100.75, 1e-10);
    EXPECT_NEAR(c.DatumGetOutY(), 47.9, 1e-10);
    EXPECT_EQ(c.DatumGetOutZ(), 5);

    // An unknown zone fails in the projection stage and leaves the registers.
    c.DatumSetInZone(2501);
    // Initialising does not look the zone up, so it succeeds here and the -2 comes from
    // DatumConvert.
    ASSERT_EQ(c.DatumInitialise(), 1);
    EXPECT_EQ(c.DatumConvert(), -2);
    EXPECT_EQ(c.LastStatus(), -2);
    EXPECT_NEAR(c.DatumGetOutX(), 100.75, 1e-10);
}

// ---------------------------------------------------------------------------
// Transverse Mercator and UTM.

TEST(DatumProjections, TmOnTheCentralMeridian)
{
    TmConstants c;
    c.a = kGrs80A;
    c.f = kGrs80F;
    c.E0 = 500000;
    c.k0 = 0.9996;
    // The central meridian is stored in radians, while TmForward and TmInverse take and return
    // degrees. West is positive in both.
    c.lambda0 = 123 / kDegreesPerRadian;
    // The derived constants must be filled in before the projection calls below. The origin is on
    // the equator, so S0 and omega0 are exactly 0.
    ASSERT_EQ(TmDerivedConstants(&c), 1);
    EXPECT_EQ(c.S0, 0);
    EXPECT_EQ(c.omega0, 0);
    EXPECT_EQ(TmDerivedConstants(nullptr), -17);
    // The convergence starts at 1, so finding 0 afterwards proves that TmForward wrote it.
    double lat = 45, lon = 123, n = 0, e = 0, g = 1, k = 0;
    ASSERT_EQ(TmForward(&c, lat, lon, n, e, g, k), 1);
    EXPECT_EQ(g, 0);
    EXPECT_DOUBLE_EQ(k, 0.9996);
    EXPECT_DOUBLE_EQ(e, 500000);
    lat = 0;
    ASSERT_EQ(TmForward(&c, lat, lon, n, e, g, k), 1);
    EXPECT_EQ(n, 0);
    double la = 0, lo = 0;
    n = 4984944.378;  // about 45 N
    e = 500000;
    ASSERT_EQ(TmInverse(&c, la, lo, n, e, g, k), 1);
    EXPECT_EQ(g, 0);
    EXPECT_DOUBLE_EQ(k, 0.9996);
    EXPECT_DOUBLE_EQ(lo, 123);
    EXPECT_EQ(TmForward(static_cast<const TmConstants*>(nullptr), lat, lon, n, e, g, k), -15);
}

TEST(DatumProjections, UtmZoneRules)
{
    struct Case {
        double lon;  // west-positive
        int zone;
    };
    // Zones count eastward from 180 W in steps of 6 degrees: 123.5 W is 56.5 degrees along, in
    // zone 10. A meridian on a boundary belongs to the zone on its west, so 0 gives 30 and a hair
    // further east gives 31.
    for (const Case& c : {Case{123.5, 10}, Case{-3, 31}, Case{190, 59}, Case{3, 30},
                          Case{-179.5, 60}, Case{179.5, 1}, Case{0, 30}, Case{-0.0001, 31}}) {
        EXPECT_EQ(UtmZoneOfLongitude(c.lon), c.zone) << c.lon;
    }
    // Zone 0 picks the zone of the longitude: zone 10 at 123 W on its central
    // meridian; 3 E lies on zone 31's.
    UtmStageState s;
    // Half a degree west of the central meridian of zone 10, hence an easting below 500000.
    double lat = 40, lon = 123.5, n = 0, e = 0, g = 0, k = 0;
    ASSERT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_LT(e, 500000);
    lon = 123;
    ASSERT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, 500000);
    lon = -3;
    ASSERT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, 500000);
    // 190 W is 170 E: zone 59, central meridian 189 W.
    lon = 190;
    ASSERT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
    const double e190 = e;
    // The same meridian written as 170 E, this time with the zone given, must match the easting
    // found from 190 W with the zone picked.
    lon = -170;
    ASSERT_EQ(GeographicToUtm83(s, 59, 3, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_DOUBLE_EQ(e, e190);
    // Southern latitudes give negative northings: no southern false northing.
    lat = -10;
    ASSERT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_LT(n, 0);
    // An inverse result of 183 W comes back as -177.
    UtmStageState inv;
    double la = 0, lo = 0;
    n = 4000000;
    e = 500000;
    ASSERT_EQ(Utm83ToGeographic(inv, 60, 3, &la, &lo, &n, &e, &g, &k), 1);
    EXPECT_NEAR(lo, -177, 1e-9);
    EXPECT_EQ(n, 4000000);
    EXPECT_EQ(Utm83ToGeographic(inv, 60, 3, nullptr, &lo, &n, &e, &g, &k), -3);
    // A null output pointer is answered with a code of its own. A bad unit gives -20 going
    // forward, where it is the target, and -19 going back, where it is the source, as in
    // SelectUnitConversion.
    EXPECT_EQ(GeographicToUtm83(s, 0, 3, &lat, &lon, &n, &e, &g, nullptr), -11);
    EXPECT_EQ(GeographicToUtm83(s, 0, 9, &lat, &lon, &n, &e, &g, &k), -20);
    EXPECT_EQ(Utm83ToGeographic(inv, 60, 9, &la, &lo, &n, &e, &g, &k), -19);
}

// UTM on GRS80 (NAD83) and Clarke 1866 (NAD27) both ways against PROJ, in
// metres, with the forward also in US survey feet.
TEST(DatumProjections, UtmAgreesWithProj)
{
    if (!HaveCs2cs()) GTEST_SKIP() << "cs2cs not installed";
    struct Case {
        const char* ellps;
        bool clarke;
    };
    for (const Case& c : {Case{"GRS80", false}, Case{"clrk66", true}}) {
        SCOPED_TRACE(c.ellps);
        for (int zone : {10, 14, 18, 31, 59}) {
            SCOPED_TRACE(zone);
            // Zone 10 gives 123 W. Zones past 30 lie east of Greenwich and are counted on
            // westward: zone 31 gives 357 W, which is 3 E.
            const double cm = zone <= 30 ? 183.0 - 6 * zone : 543.0 - 6 * zone;  // west
            std::vector<std::pair<double, double>> pts;  // lat, west-positive lon
            // The offsets stay inside the zone's half width of 3 degrees and fall on both sides of
            // the central meridian as well as on it.
            for (double lat : {0.5, 24.0, 40.0, 63.0})
                for (double d : {-2.9, -1.0, 0.0, 1.7, 2.95}) pts.emplace_back(lat, cm + d);
            std::string input;
            char line[96];
            for (const auto& p : pts) {
                // cs2cs wants east-positive longitudes. In zone 31 the offset 1.7 makes 358.7 W,
                // so -358.7 is wrapped to 1.3.
                double east = -p.second;
                if (east < -180) east += 360;
                if (east >= 180) east -= 360;
                // Longitude goes first for cs2cs, although the pairs hold latitude first.
                std::snprintf(line, sizeof line, "%.10f %.10f\n", east, p.first);
                input += line;
            }
            const std::string args = std::string("+proj=longlat +ellps=") + c.ellps +
                                     " +to +proj=utm +zone=" + std::to_string(zone) +
                                     " +ellps=" + c.ellps;
            const auto proj = ParsePairs(RunCs2cs(args, input));
            // Must stop the test here, because the loop below indexes both lists together.
            ASSERT_EQ(proj.size(), pts.size());
            // The states live through the loop, so points after the first run on a state already
            // used for this zone. Metres and feet have separate ones.
            UtmStageState fwd, fwdFt, inv;
            for (size_t i = 0; i < pts.size(); ++i) {
                double n = 0, e = 0, g = 0, k = 0;
                const double lat = pts[i].first, lon = pts[i].second;
                // The NAD27 and NAD83 routines share a signature, so one loop body serves both
                // ellipsoids.
                const auto forward = c.clarke ? &GeographicToUtm27 : &GeographicToUtm83;
                const auto inverse = c.clarke ? &Utm27ToGeographic : &Utm83ToGeographic;
                ASSERT_EQ(forward(fwd, zone, 3, &lat, &lon, &n, &e, &g, &k), 1);
                // PROJ prints easting before northing, the reverse of the order in the routine's
                // arguments.
                EXPECT_NEAR(e, proj[i].first, 0.001) << i;
                EXPECT_NEAR(n, proj[i].second, 0.001) << i;
                ASSERT_EQ(forward(fwdFt, zone, 1, &lat, &lon, &n, &e, &g, &k), 1);
                // 0.003 feet is about 0.9 mm, nearly the tolerance used for metres.
                EXPECT_NEAR(e, proj[i].first * 3937 / 1200, 0.003) << i;
                double la = 0, lo = 0;
                // Starts from PROJ's coordinates and not from the forward result, so matching
                // errors in the two directions cannot cancel out.
                ASSERT_EQ(inverse(inv, zone, 3, &la, &lo, &proj[i].second, &proj[i].first, &g, &k),
                          1);
                // 1e-8 degree of latitude is about a millimetre on the ground.
                EXPECT_NEAR(la, lat, 1e-8) << i;
                double dl = lo - lon;
                // Takes out whole turns: 358.7 going in and -1.3 coming back differ by -360 and
                // count as equal.
                dl -= 360 * std::round(dl / 360);
                EXPECT_NEAR(dl, 0, 1e-8) << i;
            }
        }
    }
}

TEST(DatumContext, GeographicToUtmThroughTheContext)
{
    CDatumContext c;
    c.DatumSetInDatum(1983);
    // The input system is left at its default, geographic, and the output datum at 1983, so no
    // grid is needed.
    c.DatumSetOutSystem(3);
    // Zone 0 has the zone picked from the longitude: 77.0365 W is 102.9635 degrees east of 180 W,
    // in the 18th step of 6.
    c.DatumSetOutZone(0);
    ASSERT_EQ(c.DatumInitialise(), 1);
    c.DatumSetInX(77.0365);
    c.DatumSetInY(38.8895);
    ASSERT_EQ(c.DatumConvert(), 1);
    // Zone 18; the values are PROJ's (cs2cs EPSG:4269 EPSG:26918).
    EXPECT_NEAR(c.DatumGetOutX(), 323373.978, 0.001);
    EXPECT_NEAR(c.DatumGetOutY(), 4306485.565, 0.001);
}

}  // namespace datum_test
