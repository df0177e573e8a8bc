/*
 * Converts single points between state plane, geographic and UTM coordinates on the 1983 datum,
 * and turns the zone text kept in the settings into a number. State plane to latitude and
 * longitude goes straight to the 1983 stage; the other conversions go through RunConversion and
 * the thread's datum context. Both routes work in local variables and write the caller's outputs
 * only after the last check has passed. The conversion modules count west longitudes as positive,
 * so signs are changed where values enter and leave. The convergence and the UTM zone are derived
 * from these conversions, while the point rotation is plain geometry.
 */
#include "coords/StatePlane.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

#include "coords/Datum.h"
#include "coords/StatePlane83.h"
#include "core/Geometry.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SettingsRevision.h"

namespace {

constexpr const char* kZoneProblem = "State Plane Set - Problem getting zone number";

// Only the leading digits decide the zone: "0101  Alabama, East" is read by LeadingNumber as 101.
// The text behind them, tabs included, is there for display, so a new entry has to start with its
// number.
const char* const kZoneTexts[] = {
    "0101  Alabama, East",
    "0102  Alabama, West",
    "5001  Alaska, Zone 1",
    "5002  Alaska, Zone 2",
    "5003  Alaska, Zone 3",
    "5004  Alaska, Zone 4",
    "5005  Alaska, Zone 5",
    "5006  Alaska, Zone 6",
    "5007  Alaska, Zone 7",
    "5008  Alaska, Zone 8",
    "5009  Alaska, Zone 9",
    "5010  Alaska, Zone 10",
    "0201  Arizona, East",
    "0202  Arizona, Central",
    "0203  Arizona, West",
    "0301  Arkansas, North",
    "0302  Arkansas, South",
    "0401  California, Zone I",
    "0402  California, Zone II",
    "0403  California, Zone III",
    "0404  California, Zone IV",
    "0405  California, Zone V",
    "0406  California, Zone VI",
    "0407  California, Zone VII\tNAD27",
    "0501  Colorado, North",
    "0502  Colorado, Central",
    "0503  Colorado, South",
    "0600  Connecticut\tCT",
    "0700  Delaware\tDE",
    "0903  Florida, North",
    "0901  Florida, East",
    "0902  Florida, West",
    "1001  Georgia, East",
    "1002  Georgia, West",
    "5101  Hawaiian Islands, Zone 1",
    "5102  Hawaiian Islands, Zone 2",
    "5103  Hawaiian Islands, Zone 3",
    "5104  Hawaiian Islands, Zone 4",
    "5105  Hawaiian Islands, Zone 5",
    "1101  Idaho, East",
    "1102  Idaho, Central",
    "1103  Idaho, West",
    "1201  Illinois, East",
    "1202  Illinois, West",
    "1301  Indiana, East",
    "1302  Indiana, West",
    "1401  Iowa, North",
    "1402  Iowa, South",
    "1501  Kansas, North",
    "1502  Kansas, South",
    "1601  Kentucky, North",
    "1602  Kentucky, South",
    "1701  Louisiana, North",
    "1702  Louisiana, South",
    "1703  Louisiana, Off Shore",
    "1801  Maine, East",
    "1802  Maine, West",
    "1900  Maryland\tMD",
    "2001  Massachusetts, Mainland",
    "2002  Massachusetts, Island",
    "2101  Michigan, East\tMI_E",
    "2102  Michigan, Central\tOld",
    "2103  Michigan, West\tOld",
    "2111  Michigan, North\tNew",
    "2112  Michigan, Central\tNew\t",
    "2113  Michigan, South\tNew",
    "2201  Minnesota, North",
    "2202  Minnesota, Central",
    "2203  Minnesota, South\t",
    "2301  Mississippi, East",
    "2302  Mississippi, West",
    "2401  Missouri, East",
    "2402  Missouri, Central",
    "2403  Missouri, West",
    "2501  Montana, North\tNAD27",
    "2502  Montana, Central\tNAD27",
    "2503  Montana, South\tNAD27",
    "2500  Montana\tMT\tNAD83",
    "2601  Nebraska, North\tNAD27",
    "2602  Nebraska, South\tNAD27",
    "2600  Nebraska\tNE\tNAD83",
    "2701  Nevada, East",
    "2702  Nevada, Central",
    "2703  Nevada, West",
    "2800  New Hampshire",
    "2900  New Jersey",
    "3001  New Mexico, East",
    "3002  New Mexico, Central",
    "3003  New Mexico, West",
    "3101  New York, East",
    "3102  New York, Central",
    "3103  New York, West",
    "3104  New York, Long Island",
    "3200  North Carolina\tNC",
    "3301  North Dakota, North",
    "3302  North Dakota, South",
    "3401  Ohio, North",
    "3402  Ohio, South",
    "3501  Oklahoma, North",
    "3502  Oklahoma, South",
    "3601  Oregon, North",
    "3602  Oregon, South",
    "3701  Pennsylvania, North",
    "3702  Pennsylvania, South",
    "3800  Rhode Island\tRI",
    "3901  South Carolina, North NAD27",
    "3902  South Carolina, South NAD27",
    "3900  South Carolina\tNAD83",
    "4001  South Dakota, North",
    "4002  South Dakota, South",
    "4100  Tennessee",
    "4201  Texas, North",
    "4202  Texas, North Central",
    "4203  Texas, Central",
    "4204  Texas, South Central",
    "4205  Texas, South",
    "4301  Utah, North",
    "4302  Utah, Central",
    "4303  Utah, South",
    "4400  Vermont",
    "4501  Virginia, North",
    "4502  Virginia, South",
    "4601  Washington, North",
    "4602  Washington, South",
    "4701  West Virginia, North",
    "4702  West Virginia, South",
    "4801  Wisconsin, North",
    "4802  Wisconsin, Central",
    "4803  Wisconsin, South",
    "4901  Wyoming, Zone I, East",
    "4902  Wyoming, Zone II, East Central",
    "4903  Wyoming, Zone III, West Central",
    "4904  Wyoming, Zone IV, West",
    "5201  Puerto Rico Zone\tNAD27",
    "5202  St. Croix Zone\tNAD27",
    "5200  Puerto Rico & St. Croix\tNAD83",
    "5300  American Samoa",
    "5400  Guam Island",
};

// The whole number formed by the leading digits of a text (blanks and a sign
// before them allowed); 0 when there are none.
long LeadingNumber(const std::string& text)
{
    // The cast matters because isspace is undefined for negative values, which a non-ASCII byte
    // gives where char is signed.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value reaches 100000000 further digits are passed over, so the result stays at
        // or below 999999999 and fits a 32-bit long. An overlong number still ends far above 9999
        // and is refused by the range checks.
        if (value < 100000000) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The zone number of the settings, read again only once they have changed:
// the exports convert point by point.
long ProfileZone()
{
    // Each thread keeps its own copy, so no lock is needed here. The separate flag covers the
    // first call, when a real revision of 0 would otherwise look like one already read.
    thread_local std::uint64_t revision = 0;
    thread_local long zone = 0;
    thread_local bool known = false;
    // The revision is taken before the text. If the settings change between the two reads, the new
    // text is stored under the old revision and the next call simply reads again; the other way
    // round, an old zone could be kept under the new revision.
    const std::uint64_t now = platform::SettingsRevision();
    if (!known || revision != now) {
        zone = LeadingNumber(platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane", ""));
        revision = now;
        known = true;
    }
    return zone;
}

// The zone of the settings, or 0 after telling the user it cannot be used.
int ZoneForConversion()
{
    // Accepted zones start at 1, which leaves 0 free to mean failure. Only the range is tested
    // here: a number inside it that names no zone gets through and is left for the conversion to
    // refuse.
    const long zone = ProfileZone();
    if (zone < 1 || zone > 9999) {
        platform::CurrentPrompt().Message(kZoneProblem);
        return 0;
    }
    return static_cast<int>(zone);
}

// There is no error result: every code other than 0 and 1, negative ones included, becomes the US
// survey foot.
int ModuleUnits(int units)
{
    if (units == 0) return coords::kUnitMetre;
    if (units == 1) return coords::kUnitFoot;
    return coords::kUnitUsFoot;
}

void ShowDatumError(int code)
{
    platform::CurrentPrompt().Message(coords::DatumErrorText(code));
}

bool Finite(double a, double b, double c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// Runs one conversion on the thread's context. The sides are set up by
// `setup`; a failed initialisation is always shown, a failed conversion only
// when `showConvertError`. On success the three outputs are handed back.
template <typename Setup>
bool RunConversion(Setup setup, double x, double y, double z, bool showConvertError, double& outX,
                   double& outY, double& outZ)
{
    // The context is the thread's and outlives this call, so it is reset before the sides are set
    // up; settings of an earlier conversion could otherwise carry over. Initialisation has to
    // follow the setup, and the point is handed in after that.
    coords::CDatumContext& c = coords::DatumDefaultContext();
    c.DatumReset();
    setup(c);
    const int init = c.DatumInitialise();
    // The two steps report differently: initialisation fails with a negative code, while
    // conversion succeeds with exactly 1.
    if (init < 0) {
        platform::CurrentPrompt().Message(c.DatumFailureText(init));
        return false;
    }
    c.DatumSetInX(x);
    c.DatumSetInY(y);
    c.DatumSetInZ(z);
    const int rc = c.DatumConvert();
    if (rc != 1) {
        if (showConvertError) ShowDatumError(rc);
        return false;
    }
    // A result of 1 is not taken as enough. The values are read into locals and tested first, so a
    // NaN or infinity counts as a failure and the caller's outputs keep their old values.
    const double ox = c.DatumGetOutX(), oy = c.DatumGetOutY(), oz = c.DatumGetOutZ();
    if (!Finite(ox, oy, oz)) {
        if (showConvertError) ShowDatumError(coords::kErrorBadGridValue);
        return false;
    }
    outX = ox;
    outY = oy;
    outZ = oz;
    return true;
}

}  // namespace

// Applies the same range as ZoneForConversion but shows no message, for callers that only ask
// which zone is set.
int GetStatePlaneZone()
{
    const long zone = ProfileZone();
    if (zone < 1 || zone > 9999) return -1;
    return static_cast<int>(zone);
}

bool StatePlaneZoneToLatLong(int zone, int units, double northing, double easting, double& latitude,
                             double& longitude)
{
    // These sides (state plane on 1983 in, latitude and longitude on 1983
    // out) bind no datum shift, grid, height change or USNG text: the
    // conversion context takes them through its input stage and the checks
    // of positions alone. So does this, on the thread's own stage, without
    // the context around it (the exports convert point by point).
    thread_local coords::StatePlane83StageState stage;
    double lat = 0, lon = 0;
    // The position check runs only after a successful conversion, and on the west-positive
    // longitude the stage delivers.
    if (coords::StatePlane83PointToLatLong(stage, zone, ModuleUnits(units), northing, easting, lat,
                                           lon) != 1 ||
        coords::CheckGeographic(lat, lon) != 1)
        return false;
    latitude = lat;
    // Turns west-positive into east-positive: 100.5 from the stage is handed back as -100.5.
    longitude = -lon;
    return true;
}

// The height takes no part in the conversion, yet a NaN or infinite one fails the whole call. An
// unusable zone setting is shown to the user by ZoneForConversion; a failure after that is silent.
bool StatePlaneToLatLong(int units, double northing, double easting, double height,
                         double& latitude, double& longitude, double& heightOut)
{
    const int zone = ZoneForConversion();
    if (zone == 0) return false;
    double lat = 0, lon = 0;
    if (!StatePlaneZoneToLatLong(zone, units, northing, easting, lat, lon) ||
        !std::isfinite(height))
        return false;
    latitude = lat;
    longitude = lon;
    heightOut = height;
    return true;
}

// In the context x is the longitude or easting and y the latitude or northing, hence the swapped
// order on the way in and out. The signs are dropped first, so longitudes -100.5 and 100.5 give
// the same point.
bool LatLongToStatePlane(int units, double latitude, double longitude, double height,
                         double& northing, double& easting, double& heightOut)
{
    const int zone = ZoneForConversion();
    if (zone == 0) return false;
    const int u = ModuleUnits(units);
    double x = 0, y = 0, z = 0;
    const bool ok = RunConversion(
        [&](coords::CDatumContext& c) {
            c.DatumSetInSystem(coords::kSystemGeographic);
            c.DatumSetOutSystem(coords::kSystemStatePlane);
            c.DatumSetInDatum(1983);
            c.DatumSetOutDatum(1983);
            c.DatumSetOutUnits(u);
            c.DatumSetOutZone(zone);
        },
        std::fabs(longitude), std::fabs(latitude), height, true, x, y, z);
    if (!ok) return false;
    northing = y;
    easting = x;
    heightOut = z;
    return true;
}

// Projects the point and a second one 0.01 degree further north, and takes the grid bearing from
// the first to the second as the direction of true north. The setup is shared but runs twice,
// because RunConversion resets the context on each call.
bool StatePlaneConvergence(int units, double latitude, double longitude, double& convergence)
{
    const int zone = ZoneForConversion();
    if (zone == 0) return false;
    const int u = ModuleUnits(units);
    auto setup = [&](coords::CDatumContext& c) {
        c.DatumSetInSystem(coords::kSystemGeographic);
        c.DatumSetOutSystem(coords::kSystemStatePlane);
        c.DatumSetInDatum(1983);
        c.DatumSetOutDatum(1983);
        c.DatumSetOutUnits(u);
        c.DatumSetOutZone(zone);
    };
    const double lon = std::fabs(longitude), lat = std::fabs(latitude);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, z = 0;
    if (!RunConversion(setup, lon, lat, 0, true, x1, y1, z)) return false;
    if (!RunConversion(setup, lon, lat + 0.01, 0, true, x2, y2, z)) return false;
    const double bearing = PointBearing(x1, y1, x2, y2);
    // A negative bearing is taken as a failure, and the output is left alone.
    if (bearing < 0) return false;
    double degrees = bearing * coords::kDegreesPerRadian;
    // Folds the bearing to the short side of grid north: 359.2 degrees becomes -0.8.
    if (degrees > 180) degrees -= 360;
    convergence = degrees;
    return true;
}

namespace {

// Takes the point as bearing and distance from the centre, adds the angle and converts back, so
// the distance is kept. x and y are both input and output. A point on the centre has no bearing
// and is left where it is.
void RotatePoint(double angleRadians, double cx, double cy, double& x, double& y)
{
    const double d = PointDistance(cx, cy, x, y);
    if (d == 0) return;
    const double b = PointBearing(cx, cy, x, y) + angleRadians;
    double dx = 0, dy = 0;
    PolarOffset(b, d, &dx, &dy);
    x = cx + dx;
    y = cy + dy;
}

}  // namespace

// Bearings grow clockwise, so an anticlockwise turn is a negative angle for RotatePoint.
void RotatePointAnticlockwise(double angleDegrees, double cx, double cy, double& x, double& y)
{
    RotatePoint(-angleDegrees * 3.141592653589793 / 180, cx, cy, x, y);
}

void RotatePointClockwise(double angleDegrees, double cx, double cy, double& x, double& y)
{
    RotatePoint(angleDegrees * 3.141592653589793 / 180, cx, cy, x, y);
}

void FillStatePlaneZones(std::vector<std::string>& zones)
{
    zones.assign(std::begin(kZoneTexts), std::end(kZoneTexts));
}

// Takes easting before northing, the reverse of StatePlaneToLatLong, so the two are swapped in the
// call.
int StatePlaneUtmZone(int units, int /*zone*/, double easting, double northing)
{
    double lat = 0, lon = 0, h = 0;
    if (!StatePlaneToLatLong(units, northing, easting, 0, lat, lon, h)) return -1;
    // UTM zones are 6 degrees wide and counted eastward from 180 west, which needs the
    // east-positive longitude: -100.5 gives 79.5 / 6 = 13.25, rounded down to 13, plus 1 is zone
    // 14.
    return static_cast<int>(std::floor((lon + 180) / 6)) + 1;
}

// Uses the zone handed in and does not read the settings. The UTM zone is checked here before the
// context is touched; the state plane zone goes to the context as it is.
bool StatePlaneToUtm(int units, int statePlaneZone, int utmZone, double easting, double northing,
                     double height, double& eastingOut, double& northingOut, double& heightOut)
{
    if (utmZone < 1 || utmZone > 60) {
        ShowDatumError(-73);
        return false;
    }
    const int u = ModuleUnits(units);
    double x = 0, y = 0, z = 0;
    const bool ok = RunConversion(
        [&](coords::CDatumContext& c) {
            c.DatumSetInSystem(coords::kSystemStatePlane);
            c.DatumSetOutSystem(coords::kSystemUtm);
            c.DatumSetInDatum(1983);
            c.DatumSetOutDatum(1983);
            c.DatumSetInUnits(u);
            c.DatumSetOutUnits(u);
            c.DatumSetInZone(statePlaneZone);
            c.DatumSetOutZone(utmZone);
        },
        easting, northing, height, true, x, y, z);
    if (!ok) return false;
    eastingOut = x;
    northingOut = y;
    heightOut = z;
    return true;
}
