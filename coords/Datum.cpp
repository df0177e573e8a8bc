/*
 * Converts positions and heights between datums, grid systems and length units through a row of
 * stage routines held as function pointers in a CDatumContext. BindStages reads the input and
 * output sides, puts a routine in each slot and opens the grids they need; it has to succeed
 * before a conversion runs. ConvertStaged then carries one point through NAD83 and a middle height
 * in metres to the output side, and ConvertPlain is the short way when the stages between the two
 * projections have no work. Nearly every routine returns 1 for success and a negative code
 * otherwise, which the error table turns into text.
 */
#include "coords/Datum.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "coords/Usng.h"

namespace coords {

// ---------------------------------------------------------------------------
// Length units and small routines.

double UsFeetToMetres(double x)
{
    // The US survey foot is 1200/3937 metre, two parts in a million longer than the foot of 0.3048
    // metre used by FeetToMetres.
    return x * 0.3048006096012192;
}
double UsFeetToFeet(double x)
{
    // Goes through metres. The two feet differ little, but on large grid coordinates it shows:
    // 1,000,000 US survey feet are about 1,000,002 feet.
    return x * 0.3048006096012192 * 3.2808398950131235;
}
double FeetToMetres(double x)
{
    return x * 0.3048;
}
double FeetToUsFeet(double x)
{
    return x * 0.3048 * 3.2808333333333333;
}
double MetresToUsFeet(double x)
{
    return x * 3.2808333333333333;
}
double MetresToFeet(double x)
{
    return x * 3.2808398950131235;
}
double SameLengthUnit(double x)
{
    return x;
}

// Picks the routine for a pair of unit codes instead of converting, so the choice is made once and
// not for each point. Returns 1, -19 for an unknown input unit or -20 for an unknown output unit;
// on failure the caller's pointer is left as it was.
int SelectUnitConversion(int from, int to, LengthConversion* routine)
{
    LengthConversion r = nullptr;
    // Equal codes are accepted before either is checked, so two equal unknown codes also give the
    // routine that changes nothing.
    if (from == to) {
        r = &SameLengthUnit;
    } else if (from == kUnitMetre) {
        if (to == kUnitUsFoot)
            r = &MetresToUsFeet;
        else if (to == kUnitFoot)
            r = &MetresToFeet;
        else
            return -20;
    } else if (from == kUnitUsFoot) {
        if (to == kUnitMetre)
            r = &UsFeetToMetres;
        else if (to == kUnitFoot)
            r = &UsFeetToFeet;
        else
            return -20;
    } else if (from == kUnitFoot) {
        if (to == kUnitMetre)
            r = &FeetToMetres;
        else if (to == kUnitUsFoot)
            r = &FeetToUsFeet;
        else
            return -20;
    } else {
        return -19;
    }
    // A null pointer is allowed and makes the call a mere check of the two codes.
    if (routine != nullptr) *routine = r;
    return 1;
}

// Converts at once with the exact ratios (1200/3937 and 381/1250 metre to the foot) and reports no
// errors, unlike SelectUnitConversion. An unknown input unit gives x back unchanged. An unknown
// output unit gives metres when the input is in either foot, and feet when it is in metres.
double ConvertLength(int from, int to, double x)
{
    if (from == to) return x;
    if (from == kUnitUsFoot) {
        // The value is in metres after this step, and goes on to feet only if asked: 3937 US
        // survey feet become 1200 metres, then 3937.0079 feet.
        x = x * 1200 / 3937;
        if (to == kUnitFoot) x = x * 1250 / 381;
        return x;
    }
    if (from == kUnitFoot) {
        x = x * 381 / 1250;
        if (to == kUnitUsFoot) x = x * 3937 / 1200;
        return x;
    }
    if (from == kUnitMetre) {
        if (to == kUnitUsFoot) return x * 3937 / 1200;
        return x * 1250 / 381;
    }
    return x;
}

double DegreesMinutesToRadians(double degrees, double minutes)
{
    // The minutes are added with their own sign, so a negative angle needs both parts negative:
    // -35 and -30 give -35.5 degrees, while -35 and 30 give -34.5.
    return (minutes / 60 + degrees) / kDegreesPerRadian;
}

double OneMinusReciprocal(double x)
{
    // For x = 4 this gives 0.75. With the inverse flattening of an ellipsoid it gives the ratio of
    // the minor to the major axis. x must not be zero.
    return 1 - 1 / x;
}

// ---------------------------------------------------------------------------
// Error texts.

namespace {

// One status code with its text. The texts are string literals, so a pointer to one stays valid
// for the whole run.
struct ErrorText {
    int code;
    const char* text;
};

// The codes have gaps (nothing between -41 and -50, for instance), so the table is searched by
// code and cannot be indexed. A stage that returns a new code needs a row here, or its failure
// reads "Other Error".
constexpr ErrorText kErrorTexts[] = {
    {1, "Success"},
    {-1, "Bad grids83 Option"},
    {-2, "Bad state plane 83 Zone"},
    {-3, "Output latitude is NULL"},
    {-4, "Input latitude is NULL"},
    {-5, "Output longitude is NULL"},
    {-6, "Input longitude is NULL"},
    {-7, "Output northing is NULL"},
    {-8, "Input northing is NULL"},
    {-9, "Output easting is NULL"},
    {-10, "Input easting is NULL"},
    {-11, "Scale Factor is NULL"},
    {-12, "Convergence is NULL"},
    {-13, "Grids83 function is NULL"},
    {-14, "Unit function is NULL"},
    {-15, "Grids83 constant structure is NULL"},
    {-16, "Lambert 83 constant structure is NULL"},
    {-17, "Transverse Mercator 83 constant structure is NULL"},
    {-18, "Oblique Mercator 83 constant structure is NULL"},
    {-19, "Bad input unit specified"},
    {-20, "Bad output unit specified"},
    {-21, "Bad grids27 Option"},
    {-22, "Bad state plane 27 Zone"},
    {-23, "State plane 27 Constant Structure is NULL"},
    {-24, "Grids27 function is NULL"},
    {-25, "Vertcon area count is NULL"},
    {-26, "Vertcon area count is <= 0"},
    {-27, "Cannot open area list file"},
    {-28, "Vertcon VHT NULL"},
    {-29, "Point out-of-bounds in Vertcon"},
    {-30, "Geoid area count is NULL"},
    {-31, "Geoid area count is <= 0"},
    {-32, "Geoid GHT NULL"},
    {-33, "Point out-of-bounds in Geoid90/93/96"},
    {-34, "Geoid data struct is NULL"},
    {-35, "Geoid data struct file pointer is BAD"},
    {-36, "Geoid99 area count is NULL"},
    {-37, "Geoid99 area count is <= 0"},
    {-38, "Geoid99 GHT NULL"},
    {-39, "Point out-of-bounds in Geoid99/03"},
    {-40, "Geoid99 data struct is NULL"},
    {-41, "Geoid99 data struct file pointer is BAD"},
    {-50, "Nadcon area count is NULL"},
    {-51, "Nadcon area count is <= 0"},
    {-52, "LAS file pointer is NULL"},
    {-53, "LOS file pointer is NULL"},
    {-54, "Point out-of-bounds in Nadcon"},
    {-55, "Nadcon data struct is NULL"},
    {-56, "Nadcon XPT1 is NULL"},
    {-57, "Nadcon YPT1 is NULL"},
    {-58, "Nadcon XPT2 is NULL"},
    {-59, "Nadcon YPT2 is NULL"},
    {-60, "Nadcon DLAS is NULL"},
    {-61, "Nadcon DLOS is NULL"},
    {-62, "Cannot open Nadcon LAS/LOS files"},
    {-63, "NC unequal in LAS/LOS headers"},
    {-64, "NR unequal in LAS/LOS headers"},
    {-65, "XO unequal in LAS/LOS headers"},
    {-66, "DX unequal in LAS/LOS headers"},
    {-67, "YO unequal in LAS/LOS headers"},
    {-68, "DY unequal in LAS/LOS headers"},
    {-69, "Convergence iterations exceeded in Nadcon"},
    {-70, "Bad input system specified"},
    {-71, "Bad input datum specified"},
    {-72, "Bad input units specified"},
    {-73, "Bad output system specified"},
    {-74, "Bad output datum specified"},
    {-75, "Bad output units specified"},
    {-80, "Bad Geoid code base specified"},
    {-81, "Bad input vertical datum specified"},
    {-82, "Bad input vertical units specified"},
    {-83, "Bad output vertical datum specified"},
    {-84, "Bad output vertical units specified"},
    {-90, "Field delimiter is NULL"},
    {-91, "Bad Lon/Easting/X input parse field specified"},
    {-92, "Bad Lat/Northing/Y input parse field specified"},
    {-93, "Bad Elevation/Z input parse field specified"},
    {-94, "Bad USNG input parse field specified"},
    {-95, "Bad Lon/Easting/X input field width specified"},
    {-96, "Bad Lat/Northing/Y input field width specified"},
    {-97, "Bad Lon/Easting/X output field width specified"},
    {-98, "Bad Lat/Northing/Y output field width specified"},
    {-99, "Bad point name input parse field specified"},
    {-100, "Bad value code specified"},
    {-110, "Input line is NULL"},
    {-111, "Input line not parsed"},
    {-112, "Lon/Easting/X input field could not be parsed"},
    {-113, "Lat/Northing/Y input field could not be parsed"},
    {-114, "Elevation/Z input field could not be parsed"},
    {-115, "Point name input field could not be parsed"},
    {-117, "Output line format string is NULL"},
    {-118, "Output line format string is bad"},
    {-130, "Bad field specified"},
    {-131, "Key not found"},
    {-132, "Cannot open config script file"},
    {-140, "No Geoid function specified"},
    {-141, "No Vertcon function specified"},
    {-142, "Cannot calculate combined factor"},
    {-200, "USNG input string is null"},
    {-201, "USNG input string length is invalid"},
    {-202, "USNG input string has bad GZD column"},
    {-203, "USNG input string has bad GZD row"},
    {-204, "USNG input string has bad SID column"},
    {-205, "USNG input string has bad SID row"},
    {-206, "USNG input string has bad easting"},
    {-207, "USNG input string has bad northing"},
    {-208, "Cannot calculate north min from USNG input string"},
    {-209, "Cannot convert USNG to geo83"},
    {-210, "Cannot convert USNG to geo27"},
    {-211, "Cannot convert geo83 to USNG"},
    {-212, "Cannot convert geo27 to USNG"},
    {-213, "Bad USNG digits specified in output"},
    {-214, "Bad USNG latitude in output"},
    {-220, "Latitude beyond 90 degrees or not a number"},
    {-221, "Longitude is not a number"},
    {-222, "Bad UTM Zone (1 to 60)"},
    {-223, "Northing or easting is not a number"},
};

}  // namespace

// Searches from the top and returns the first match. Zero, which ConvertStaged returns when no
// stages are bound, has no row and gives "Other Error".
const char* DatumErrorMessage(int code)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return "Other Error";
}

// Formats through the buffer version so both give the same wording; code -54 reads "Point
// out-of-bounds in Nadcon (-54)."
std::string DatumErrorText(int code)
{
    char buffer[1024];
    DatumErrorText(code, buffer, sizeof buffer);
    return buffer;
}

int DatumErrorText(int code, char* buffer, std::size_t size)
{
    // With no room to write, nothing is written, yet the result is still 1; the return value does
    // not tell whether there is a text. A buffer that is too short gets a cut but terminated text.
    if (buffer == nullptr || size == 0) return 1;
    std::snprintf(buffer, size, "%s (%d).", DatumErrorMessage(code), code);
    return 1;
}

// ---------------------------------------------------------------------------
// Stage routines bound into the context's slots.

namespace {

// Projection stages.

int GeographicInput(CDatumContext&, int, int, double* lat, double* lon, const double* northing,
                    const double* easting, double*, double*)
{
    *lon = *easting;
    *lat = *northing;
    // Convergence and scale are not touched, so they keep the zeros the conversion put there. For
    // a USNG input this stage stays bound too, and the USNG reader that follows gets the same
    // latitude and longitude to fill.
    return 1;
}

// Also stays bound for a USNG output. The writer stage then receives the latitude under the name
// northing and the longitude under the name easting.
int GeographicOutput(CDatumContext&, int, int, const double* lat, const double* lon,
                     double* northing, double* easting, double*, double*)
{
    *northing = *lat;
    *easting = *lon;
    return 1;
}

// The projection stages from here on only adapt the library routines to the common slot signature.
// Input and output each hand over their own state from the context, so a conversion between two
// zones of one system does not mix them.
int StatePlane83In(CDatumContext& c, int zone, int units, double* lat, double* lon,
                   const double* northing, const double* easting, double* g, double* k)
{
    return StatePlane83ToGeographic(c.statePlane83In, zone, units, lat, lon, northing, easting, g,
                                    k);
}

int StatePlane83Out(CDatumContext& c, int zone, int units, const double* lat, const double* lon,
                    double* northing, double* easting, double* g, double* k)
{
    return GeographicToStatePlane83(c.statePlane83Out, zone, units, lat, lon, northing, easting, g,
                                    k);
}

int Utm83In(CDatumContext& c, int zone, int units, double* lat, double* lon, const double* northing,
            const double* easting, double* g, double* k)
{
    return Utm83ToGeographic(c.utm83In, zone, units, lat, lon, northing, easting, g, k);
}

int Utm83Out(CDatumContext& c, int zone, int units, const double* lat, const double* lon,
             double* northing, double* easting, double* g, double* k)
{
    return GeographicToUtm83(c.utm83Out, zone, units, lat, lon, northing, easting, g, k);
}

int Utm27In(CDatumContext& c, int zone, int units, double* lat, double* lon, const double* northing,
            const double* easting, double* g, double* k)
{
    return Utm27ToGeographic(c.utm27In, zone, units, lat, lon, northing, easting, g, k);
}

int Utm27Out(CDatumContext& c, int zone, int units, const double* lat, const double* lon,
             double* northing, double* easting, double* g, double* k)
{
    return GeographicToUtm27(c.utm27Out, zone, units, lat, lon, northing, easting, g, k);
}

// The 1927 state plane stages.
int StatePlane27Out(CDatumContext& c, int zone, int units, const double* lat, const double* lon,
                    double* northing, double* easting, double* g, double* k)
{
    return GeographicToStatePlane27(c.statePlane27Out, zone, units, lat, lon, northing, easting, g,
                                    k);
}

int StatePlane27In(CDatumContext& c, int zone, int units, double* lat, double* lon,
                   const double* northing, const double* easting, double* g, double* k)
{
    return StatePlane27ToGeographic(c.statePlane27In, zone, units, lat, lon, northing, easting, g,
                                    k);
}

// USNG stages.

int NoUsngInput(CDatumContext&, double*, double*, double*, double*, std::string*)
{
    // Leaves the position, convergence and scale from the projection stage as they are.
    return 1;
}

// The text of a side that is no USNG reference.
constexpr std::string_view kNoUsngText = "0ZZZ0000000000";

// Writes a fixed filler text so the USNG output is never left over from an earlier point.
int NoUsngOutput(CDatumContext&, double, double, int, std::string* text, double*, double*)
{
    text->assign(kNoUsngText);
    return 1;
}

// Works on the UTM state of the same datum and direction, which the UTM stage uses as well. One
// side is either UTM or USNG, so the two do not meet within a binding.
int Usng83In(CDatumContext& c, double* lat, double* lon, double* g, double* k, std::string* text)
{
    return Usng83ToGeographic(c.utm83In, lat, lon, g, k, text);
}

int Usng27In(CDatumContext& c, double* lat, double* lon, double* g, double* k, std::string* text)
{
    return Usng27ToGeographic(c.utm27In, lat, lon, g, k, text);
}

// The arguments named northing and easting hold latitude and longitude here, because a USNG side
// keeps GeographicOutput as its projection.
int Usng83Out(CDatumContext& c, double northing, double easting, int digits, std::string* text,
              double* g, double* k)
{
    return GeographicToUsng83(c.utm83Out, northing, easting, digits, *text, g, k);
}

int Usng27Out(CDatumContext& c, double northing, double easting, int digits, std::string* text,
              double* g, double* k)
{
    return GeographicToUsng27(c.utm27Out, northing, easting, digits, *text, g, k);
}

// Datum shifts. The NADCON grids are not available: the NAD27 shifts find no
// area and the 1991 shifts have no grid files.

int NoDatumShift(CDatumContext&, const double* lon, const double* lat, double* outLon,
                 double* outLat, double* latShift, double* lonShift, double* northShift,
                 double* eastShift)
{
    *outLon = *lon;
    *outLat = *lat;
    *latShift = *lonShift = *northShift = *eastShift = 0;
    // The shifts are set to zero rather than left alone, so the auxiliary values are defined
    // whichever shift stage runs.
    return 1;
}

// NADCON shifts between NAD27 and NAD83, with the metre shifts.
int ShiftNad27ToNad83(CDatumContext& c, const double* lon, const double* lat, double* outLon,
                      double* outLat, double* latShift, double* lonShift, double* northShift,
                      double* eastShift)
{
    // Longitude comes before latitude in the shift stages, and is positive to the east, as the
    // pipeline has turned its sign by now. A point in no area ends the conversion with -54.
    const NadconArea* area = c.grids.FindNadconArea(*lon, *lat);
    if (area == nullptr) return -54;
    const int rc = NadconForwardShift(area, lon, lat, outLon, outLat, latShift, lonShift);
    if (rc != 1) return rc;
    // Compares the old and the new position, so it can only run once the shift has filled the
    // output latitude and longitude.
    return ShiftInMetres(*lat, *lon, *outLat, *outLon, northShift, eastShift);
}

// The way back from NAD83, used by the output side. The area is looked up with the NAD83 position,
// and the inverse shift finds the NAD27 one.
int ShiftNad83ToNad27(CDatumContext& c, const double* lon, const double* lat, double* outLon,
                      double* outLat, double* latShift, double* lonShift, double* northShift,
                      double* eastShift)
{
    const NadconArea* area = c.grids.FindNadconArea(*lon, *lat);
    if (area == nullptr) return -54;
    const int rc = NadconInverseShift(area, lon, lat, outLon, outLat, latShift, lonShift);
    if (rc != 1) return rc;
    return ShiftInMetres(*lat, *lon, *outLat, *outLon, northShift, eastShift);
}

// Datum 1991 has no grids.
int No1991Grids(CDatumContext&, const double*, const double*, double*, double*, double*, double*,
                double*, double*)
{
    // Binding stops with -1 for datum 1991 but leaves this stage in its slot, so a conversion run
    // all the same ends here with -52.
    return -52;
}

// Geoid and VERTCON values.

int NoGeoidModel(CDatumContext&, double, double, double* value)
{
    *value = -999;
    // The code does not end the conversion by itself. ConvertStaged hands it to the factor and
    // height stages, and only those that need a geoid height act on it.
    return -140;
}

int NoVertconModel(CDatumContext&, double, double, double* value)
{
    *value = -999;
    // As with the geoid, this code counts only for a stage that needs the shift, here the two for
    // 1929 heights.
    return -141;
}

int GeoidHeightGeo(CDatumContext& c, double lon, double lat, double* value)
{
    return c.grids.GeoidHeightGeo(lon, lat, value);
}

int GeoidHeightBin(CDatumContext& c, double lon, double lat, double* value)
{
    return c.grids.GeoidHeightBin(lon, lat, value);
}

int VertconShift(CDatumContext& c, double lon, double lat, double* value)
{
    return c.grids.VertconShift(lon, lat, value);
}

// Combined factors: grid scale times the elevation factor.
constexpr double kMeanRadius = 6371000.0;

// The value -999 marks a factor that was not worked out; the result is 1 so the conversion goes
// on.
int NoCombinedFactor(double* factor, double, double, double, int)
{
    *factor = -999;
    return 1;
}

// Takes the height as given, without a geoid height. At 1000 m and a grid scale of 0.9996 the
// factor is 0.9996 * 6371000 / 6372000, about 0.999443. The height must be in metres, like the
// radius.
int CombinedFactor27(double* factor, double height, double scale, double, int)
{
    *factor = scale * kMeanRadius / (kMeanRadius + height);
    return 1;
}

int CombinedFactor83(double* factor, double height, double scale, double geoidHeight, int geoidCode)
{
    // A missing geoid height spoils only the factor, not the position, so the factor becomes -999
    // and the conversion still succeeds.
    if (geoidCode != 1) {
        *factor = -999;
        return 1;
    }
    *factor = scale * kMeanRadius / (kMeanRadius + height + geoidHeight);
    return 1;
}

// Vertical datums.

int VerticalUnchanged(double h, double* out, double, double, int, int)
{
    *out = h;
    // The geoid and VERTCON codes are ignored, so heights that need neither pass even when both
    // values are missing.
    return 1;
}

// Brings a 1929 height to the middle datum, 1988: a height of 10.0 with a shift of 0.5 becomes
// 10.5. Without a shift the height would be wrong, so here the VERTCON code does end the
// conversion.
int VerticalFrom1929(double h, double* out, double, double shift, int, int vertconCode)
{
    if (vertconCode != 1) return vertconCode;
    *out = h + shift;
    return 1;
}

// Undoes VerticalFrom1929 with the same shift, so a conversion from 1929 to 1929 gives the height
// back.
int VerticalTo1929(double h, double* out, double, double shift, int, int vertconCode)
{
    if (vertconCode != 1) return vertconCode;
    *out = h - shift;
    return 1;
}

// An ellipsoid height of 100 m where the geoid lies at -30 m gives a middle height of 130 m. A
// failed geoid lookup is returned as the failure of the conversion.
int VerticalFromEllipsoid(double h, double* out, double geoid, double, int geoidCode, int)
{
    if (geoidCode != 1) return geoidCode;
    *out = h - geoid;
    return 1;
}

// The reverse of VerticalFromEllipsoid: a middle height of 130 m and a geoid height of -30 m give
// 100 m.
int VerticalToEllipsoid(double h, double* out, double geoid, double, int geoidCode, int)
{
    if (geoidCode != 1) return geoidCode;
    *out = h + geoid;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The context.

CDatumContext::CDatumContext()
{
    DatumReset();
}

// Fills each slot with a routine that does no work, then replaces those the two sides call for.
// Returns 1, or the negative code of the first problem found, so the order of the steps decides
// which one is reported. It also changes the sides themselves: vertical datums may be cleared, and
// USNG sides are set to metres.
int CDatumContext::BindStages()
{
    // Both marks are cleared first and set again only at the end, so a binding that fails halfway
    // leaves neither a record to reuse nor the short way open.
    m_boundSides.valid = false;
    m_plain = false;
    // Copied before the steps below change the sides; the record made at the end holds them both
    // as set and as bound.
    const Side setIn = m_in, setOut = m_out;
    // 1. Defaults.
    m_inputProjection = &GeographicInput;
    m_usngReader = &NoUsngInput;
    m_inputShift = &NoDatumShift;
    m_outputShift = &NoDatumShift;
    m_geoid = &NoGeoidModel;
    m_vertcon = &NoVertconModel;
    m_inputFactor = &NoCombinedFactor;
    m_outputFactor = &NoCombinedFactor;
    m_inputVertical = &VerticalUnchanged;
    m_outputVertical = &VerticalUnchanged;
    m_outputProjection = &GeographicOutput;
    m_usngWriter = &NoUsngOutput;
    m_inputVerticalUnits = &SameLengthUnit;
    m_outputVerticalUnits = &SameLengthUnit;
    m_horizontalUnits = &SameLengthUnit;
    m_bound = true;

    // 2. Heights change datum only when both sides name one.
    if (m_in.verticalDatum == 0 || m_out.verticalDatum == 0) {
        // A 1929 input with no output datum thus becomes 0 and 0: no VERTCON grid is opened, the
        // height passes unchanged, and step 6 binds no combined factor.
        m_in.verticalDatum = 0;
        m_out.verticalDatum = 0;
    }

    // 3. Input datum and projection.
    if (m_in.datum == 1927)
        m_inputShift = &ShiftNad27ToNad83;
    else if (m_in.datum == 1983)
        m_inputShift = &NoDatumShift;
    else if (m_in.datum == 1991)
        m_inputShift = &No1991Grids;
    else
        return -71;
    const bool in27 = m_in.datum == 1927;
    // A geographic side keeps the default stage. A USNG side keeps it as well and replaces only
    // the reader, since its position comes from the text.
    if (m_in.system == kSystemStatePlane)
        m_inputProjection = in27 ? &StatePlane27In : &StatePlane83In;
    else if (m_in.system == kSystemUtm)
        m_inputProjection = in27 ? &Utm27In : &Utm83In;
    else if (m_in.system == kSystemUsng)
        m_usngReader = in27 ? &Usng27In : &Usng83In;

    // 4. Output datum and projection.
    if (m_out.datum == 1927)
        m_outputShift = &ShiftNad83ToNad27;
    else if (m_out.datum == 1983)
        m_outputShift = &NoDatumShift;
    else if (m_out.datum == 1991)
        m_outputShift = &No1991Grids;
    else
        return -74;
    const bool out27 = m_out.datum == 1927;
    if (m_out.system == kSystemStatePlane)
        m_outputProjection = out27 ? &StatePlane27Out : &StatePlane83Out;
    else if (m_out.system == kSystemUtm)
        m_outputProjection = out27 ? &Utm27Out : &Utm83Out;
    else if (m_out.system == kSystemUsng)
        m_usngWriter = out27 ? &Usng27Out : &Usng83Out;

    // 5. Input system.
    if (m_in.system < 1 || m_in.system > 4) return -70;
    // Has to come before step 14, which chooses the horizontal conversion from these units.
    if (m_in.system == kSystemUsng) m_in.units = kUnitMetre;

    // 6. Combined factors.
    if (m_in.verticalDatum != 0 && m_in.system != kSystemGeographic)
        m_inputFactor = in27 ? &CombinedFactor27 : &CombinedFactor83;
    if (m_out.system < 1 || m_out.system > 4) return -73;
    if (m_out.verticalDatum != 0 && m_out.system != kSystemGeographic)
        m_outputFactor = out27 ? &CombinedFactor27 : &CombinedFactor83;

    // 7. Output system.
    if (m_out.system == kSystemUsng) m_out.units = kUnitMetre;

    // 8. Datum 1991 has no grids.
    if (m_in.datum == 1991 || m_out.datum == 1991) return -1;

    // 9. NADCON for a NAD27 side; the grids come from the grid folder, which
    // is looked up only when a grid is needed (finding it reads the settings
    // and the file system, far more than a conversion without grids costs).
    std::string gridFolderCache;
    // Set as soon as a step asks for the folder. It decides at the end whether the binding may be
    // recorded, as a binding with grids also depends on the files.
    bool gridNeeded = false;
    auto gridFolder = [&gridFolderCache, &gridNeeded]() -> const std::string& {
        gridNeeded = true;
        if (gridFolderCache.empty()) gridFolderCache = DatumGridFolder();
        return gridFolderCache;
    };
    // Keeps the grid reader's own account of the problem, which DatumFailureText adds to the text
    // of the code.
    auto gridFailure = [this](int rc) {
        m_gridProblem = grids.Problem();
        return rc;
    };
    // A conversion from 1927 to 1927 needs the grids too, because the input shift goes to NAD83
    // and the output shift comes back from it.
    if (!(m_in.datum == 1983 && m_out.datum == 1983)) {
        const int rc = grids.OpenNadconGrids(gridFolder());
        if (rc < 0) return gridFailure(rc);
    }

    // 10. VERTCON for NGVD 1929 heights.
    if (m_in.verticalDatum == 1929 || m_out.verticalDatum == 1929) {
        const int rc = grids.OpenVertconGrids(gridFolder());
        if (rc < 0) return gridFailure(rc);
        m_vertcon = &VertconShift;
    }

    // 11. Geoid model.
    const bool gridSide = (m_in.system != kSystemGeographic && m_in.datum != 1927) ||
                          (m_out.system != kSystemGeographic && m_out.datum != 1927);
    // The geoid height serves ellipsoid heights (1980) and the combined factor of a projected side
    // that is not on NAD27. When neither applies, the model code is not looked at, so an unknown
    // one passes.
    if (m_in.verticalDatum == 1980 || m_out.verticalDatum == 1980 || gridSide) {
        switch (m_geoidCode) {
        // No model chosen is no error here. An ellipsoid height will then fail with -140 when a
        // point is converted, while a combined factor only becomes -999.
        case 0:
            break;
        case 1990:
        case 1993:
        case 1996: {
            m_geoid = &GeoidHeightGeo;
            const int rc = grids.OpenGeoidGrids(m_geoidCode, gridFolder());
            if (rc < 0) return gridFailure(rc);
            break;
        }
        case 1999:
        case 2003: {
            m_geoid = &GeoidHeightBin;
            const int rc = grids.OpenGeoidGrids(m_geoidCode, gridFolder());
            if (rc < 0) return gridFailure(rc);
            break;
        }
        default:
            return -80;
        }
    }

    // 12. Vertical datums.
    switch (m_in.verticalDatum) {
    // The middle height is on the 1988 datum, so 1988 needs no change, and neither does 0, which
    // means no change of datum.
    case 0:
    case 1988:
        m_inputVertical = &VerticalUnchanged;
        break;
    case 1929:
        m_inputVertical = &VerticalFrom1929;
        break;
    case 1980:
        m_inputVertical = &VerticalFromEllipsoid;
        break;
    default:
        return -81;
    }
    // Mirrors the input switch, from the middle height outwards. With 1929 in and 1980 out a
    // height gets the VERTCON shift added and then the geoid height.
    switch (m_out.verticalDatum) {
    case 0:
    case 1988:
        m_outputVertical = &VerticalUnchanged;
        break;
    case 1929:
        m_outputVertical = &VerticalTo1929;
        break;
    case 1980:
        m_outputVertical = &VerticalToEllipsoid;
        break;
    default:
        return -83;
    }

    // 13. Vertical units.
    switch (m_in.verticalUnits) {
    case 1:
        m_inputVerticalUnits = &UsFeetToMetres;
        break;
    case 2:
        m_inputVerticalUnits = &FeetToMetres;
        break;
    // 0 and 3 both count as metres, the unit of all heights between the two unit stages.
    case 0:
    case 3:
        m_inputVerticalUnits = &SameLengthUnit;
        break;
    default:
        return -82;
    }
    // Unit stages are chosen even without vertical datums: 1000 US survey feet in, with feet out,
    // become 304.8006 m and then 1000.002 feet.
    switch (m_out.verticalUnits) {
    case 1:
        m_outputVerticalUnits = &MetresToUsFeet;
        break;
    case 2:
        m_outputVerticalUnits = &MetresToFeet;
        break;
    case 0:
    case 3:
        m_outputVerticalUnits = &SameLengthUnit;
        break;
    default:
        return -84;
    }

    // 14. Horizontal units.
    LengthConversion h = &SameLengthUnit;
    // An unsupported pair of units does not fail the binding; the routine that changes nothing
    // stays. The projection stages get the unit codes separately.
    if (SelectUnitConversion(m_in.units, m_out.units, &h) == 1) m_horizontalUnits = h;
    // Stages bound without a grid depend on nothing but the sides.
    if (!gridNeeded) m_boundSides = {true, setIn, setOut, m_geoidCode, m_in, m_out};
    // Compares the bound routines rather than the codes, so the test follows whatever the steps
    // above chose. NAD83 state plane to NAD83 UTM without vertical datums, geoid model or vertical
    // units is plain; vertical units of 1 on both sides are not, as the height then goes to metres
    // and back. A new slot that can do work must be added here.
    m_plain = m_usngReader == &NoUsngInput && m_inputShift == &NoDatumShift &&
              m_geoid == &NoGeoidModel && m_vertcon == &NoVertconModel &&
              m_inputFactor == &NoCombinedFactor && m_outputFactor == &NoCombinedFactor &&
              m_inputVertical == &VerticalUnchanged && m_outputVertical == &VerticalUnchanged &&
              m_outputShift == &NoDatumShift && m_usngWriter == &NoUsngOutput &&
              m_inputVerticalUnits == &SameLengthUnit && m_outputVerticalUnits == &SameLengthUnit;
    return 1;
}

// Valid only while m_plain is set, which it does not check itself. It must leave the same results,
// auxiliary values and status as ConvertStaged would, so a change to one of the two needs its
// match in the other.
int CDatumContext::ConvertPlain()
{
    // What the whole pipeline does with these stages: the shifts hand the
    // position on as it is (the longitude's sign turned there and back), the
    // height passes unchanged, and the auxiliary values are those the
    // stages without work give.
    // (Field by field: clearing the whole record at once compiles to a
    // string instruction that costs more than the rest of this.)
    m_aux.inConvergence = m_aux.inScale = m_aux.outConvergence = m_aux.outScale = 0;
    m_aux.inFactor = m_aux.outFactor = m_aux.geoidHeight = m_aux.vertconShift = 0;
    m_aux.latShift = m_aux.lonShift = m_aux.northShift = m_aux.eastShift = 0;
    double lat = 0, lon = 0;
    // The sign of the longitude is not turned here, because no shift or grid lookup that expects
    // east-positive values follows.
    int rc = m_inputProjection(*this, m_in.zone, m_in.units, &lat, &lon, &m_inY, &m_inX,
                               &m_aux.inConvergence, &m_aux.inScale);
    if (rc == 1) rc = CheckGeographic(lat, lon);
    if (rc != 1) {
        m_lastStatus = rc;
        return rc;
    }
    // These are the marks of the stages without a model or factor. They are set only once the
    // input position has passed, so a failure before this point leaves zeros, as in the staged
    // run.
    m_aux.geoidHeight = m_aux.vertconShift = m_aux.inFactor = -999;
    // For a geographic output these starting values are already the result, and the projection
    // call is left out.
    double northing = lat, easting = lon;
    if (m_outputProjection != &GeographicOutput)
        rc = m_outputProjection(*this, m_out.zone, m_out.units, &lat, &lon, &northing, &easting,
                                &m_aux.outConvergence, &m_aux.outScale);
    if (rc == 1) {
        m_aux.outFactor = -999;
        if (CheckGeographic(lat, lon) != 1 || CheckGrid(northing, easting) != 1)
            rc = kErrorBadGridValue;
    }
    if (rc != 1) {
        m_lastStatus = rc;
        return rc;
    }
    // The flag tells that the filler text is already in place, which saves assigning the same
    // string for each point. Code that stores another text must clear it, as ConvertStaged does.
    if (!m_usngOutputNone) {
        m_usngOutput = kNoUsngText;
        m_usngOutputNone = true;
    }
    // Stored only after the checks, so a failed conversion leaves the position of the last good
    // one here. The returned status has to be looked at first.
    m_outX = easting;
    m_outY = northing;
    m_outZ = m_inZ;
    m_lastStatus = 1;
    return 1;
}

// Runs one point through the bound stages in a fixed order and stops at the first that does not
// return 1, keeping its code as the last status. Output position, height and USNG text are written
// only at the end, so a failure leaves the earlier ones in place.
int CDatumContext::ConvertStaged()
{
    if (!m_bound) {
        m_lastStatus = 0;
        return 0;
    }
    auto fail = [this](int rc) {
        m_lastStatus = rc;
        return rc;
    };
    // Cleared before the first stage, since stages without work leave convergence and scale alone
    // and would otherwise show those of the point before.
    m_aux = Auxiliary{};
    int rc = 0;

    // Heights go to metres first because the earth radius in the factors is in metres and the
    // shifts are added to them directly.
    const double heightIn = m_inputVerticalUnits(m_inZ);
    double lat = 0, lon = 0;
    rc = m_inputProjection(*this, m_in.zone, m_in.units, &lat, &lon, &m_inY, &m_inX,
                           &m_aux.inConvergence, &m_aux.inScale);
    if (rc != 1) return fail(rc);
    // Runs after the projection so that, for a USNG input, the position read from the text is the
    // one that counts.
    rc = m_usngReader(*this, &lat, &lon, &m_aux.inConvergence, &m_aux.inScale, &m_usngInput);
    if (rc != 1) return fail(rc);
    // Whatever the input system, no stage gets a position that is on no map.
    rc = CheckGeographic(lat, lon);
    if (rc != 1) return fail(rc);

    // East-positive from here to the output datum shift.
    lon = -lon;
    double lat83 = 0, lon83 = 0;
    // Gives the NAD83 position on which the geoid and VERTCON values are looked up, whatever the
    // two datums of the sides are.
    rc = m_inputShift(*this, &lon, &lat, &lon83, &lat83, &m_aux.latShift, &m_aux.lonShift,
                      &m_aux.northShift, &m_aux.eastShift);
    if (rc != 1) return fail(rc);

    // The code is kept and not tested here: a point outside the geoid grid must not fail if no
    // later stage needs its geoid height.
    const int geoidCode = m_geoid(*this, lon83, lat83, &m_aux.geoidHeight);
    // Uses the height before any change of datum, with the scale of the input grid; the output
    // factor further down uses the output height and scale.
    rc = m_inputFactor(&m_aux.inFactor, heightIn, m_aux.inScale, m_aux.geoidHeight, geoidCode);
    if (rc != 1) return fail(rc);
    const int vertconCode = m_vertcon(*this, lon83, lat83, &m_aux.vertconShift);

    double heightMid = 0, heightOut = 0;
    // Two steps through the middle height let each vertical datum know only its way to and from
    // 1988, instead of one routine for each pair.
    rc = m_inputVertical(heightIn, &heightMid, m_aux.geoidHeight, m_aux.vertconShift, geoidCode,
                         vertconCode);
    if (rc != 1) return fail(rc);
    rc = m_outputVertical(heightMid, &heightOut, m_aux.geoidHeight, m_aux.vertconShift, geoidCode,
                          vertconCode);
    if (rc != 1) return fail(rc);

    double latOut = 0, lonOut = 0;
    rc = m_outputShift(*this, &lon83, &lat83, &lonOut, &latOut, &m_aux.latShift, &m_aux.lonShift,
                       &m_aux.northShift, &m_aux.eastShift);
    if (rc != 1) return fail(rc);
    lonOut = -lonOut;

    double northing = 0, easting = 0;
    rc = m_outputProjection(*this, m_out.zone, m_out.units, &latOut, &lonOut, &northing, &easting,
                            &m_aux.outConvergence, &m_aux.outScale);
    if (rc != 1) return fail(rc);
    std::string usng;
    // Must come before the output factor, because for a USNG output it is this stage that is
    // handed the scale the factor multiplies.
    rc = m_usngWriter(*this, northing, easting, m_usngDigits, &usng, &m_aux.outConvergence,
                      &m_aux.outScale);
    if (rc != 1) return fail(rc);
    rc = m_outputFactor(&m_aux.outFactor, heightOut, m_aux.outScale, m_aux.geoidHeight, geoidCode);
    if (rc != 1) return fail(rc);
    if (CheckGeographic(latOut, lonOut) != 1 || CheckGrid(northing, easting) != 1)
        return fail(kErrorBadGridValue);

    m_usngOutput = usng;
    // Makes the next plain conversion write its filler text again instead of leaving this point's
    // reference standing.
    m_usngOutputNone = false;
    m_outX = easting;
    m_outY = northing;
    m_outZ = m_outputVerticalUnits(heightOut);
    m_lastStatus = 1;
    return 1;
}

// Adds the kept grid problem, if there is one, whatever the code is.
std::string CDatumContext::DatumFailureText(int code) const
{
    std::string text = DatumErrorText(code);
    if (!m_gridProblem.empty()) text += " " + m_gridProblem;
    return text;
}

CDatumContext& DatumDefaultContext()
{
    // A conversion keeps its input, stages and results in the context, so each thread gets its
    // own, made at its first call. The reference must not be used after that thread has ended.
    thread_local CDatumContext context;
    return context;
}

}  // namespace coords
