#include "coords/Datum.h"

#include <cstdio>
#include <cstring>

#include "coords/Usng.h"

namespace coords {

// ---------------------------------------------------------------------------
// Length units and small routines.

double UsFeetToMetres(double x)
{
    return x * 0.3048006096012192;
}
double UsFeetToFeet(double x)
{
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

int SelectUnitConversion(int from, int to, LengthConversion* routine)
{
    LengthConversion r = nullptr;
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
    if (routine != nullptr) *routine = r;
    return 1;
}

double ConvertLength(int from, int to, double x)
{
    if (from == to) return x;
    if (from == kUnitUsFoot) {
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
    return (minutes / 60 + degrees) / kDegreesPerRadian;
}

double OneMinusReciprocal(double x)
{
    return 1 - 1 / x;
}

// ---------------------------------------------------------------------------
// Error texts.

namespace {

struct ErrorText {
    int code;
    const char* text;
};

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

const char* DatumErrorMessage(int code)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return "Other Error";
}

std::string DatumErrorText(int code)
{
    char buffer[1024];
    DatumErrorText(code, buffer, sizeof buffer);
    return buffer;
}

int DatumErrorText(int code, char* buffer, std::size_t size)
{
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
    return 1;
}

int GeographicOutput(CDatumContext&, int, int, const double* lat, const double* lon,
                     double* northing, double* easting, double*, double*)
{
    *northing = *lat;
    *easting = *lon;
    return 1;
}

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
    return 1;
}

int NoUsngOutput(CDatumContext&, double, double, int, std::string* text, double*, double*)
{
    *text = "0ZZZ0000000000";
    return 1;
}

int Usng83In(CDatumContext& c, double* lat, double* lon, double* g, double* k, std::string* text)
{
    return Usng83ToGeographic(c.utm83In, lat, lon, g, k, text);
}

int Usng27In(CDatumContext& c, double* lat, double* lon, double* g, double* k, std::string* text)
{
    return Usng27ToGeographic(c.utm27In, lat, lon, g, k, text);
}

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
    return 1;
}

// NADCON shifts between NAD27 and NAD83, with the metre shifts.
int ShiftNad27ToNad83(CDatumContext& c, const double* lon, const double* lat, double* outLon,
                      double* outLat, double* latShift, double* lonShift, double* northShift,
                      double* eastShift)
{
    const NadconArea* area = c.grids.FindNadconArea(*lon, *lat);
    if (area == nullptr) return -54;
    const int rc = NadconForwardShift(area, lon, lat, outLon, outLat, latShift, lonShift);
    if (rc != 1) return rc;
    return ShiftInMetres(*lat, *lon, *outLat, *outLon, northShift, eastShift);
}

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
    return -52;
}

// Geoid and VERTCON values.

int NoGeoidModel(CDatumContext&, double, double, double* value)
{
    *value = -999;
    return -140;
}

int NoVertconModel(CDatumContext&, double, double, double* value)
{
    *value = -999;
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

int NoCombinedFactor(double* factor, double, double, double, int)
{
    *factor = -999;
    return 1;
}

int CombinedFactor27(double* factor, double height, double scale, double, int)
{
    *factor = scale * kMeanRadius / (kMeanRadius + height);
    return 1;
}

int CombinedFactor83(double* factor, double height, double scale, double geoidHeight, int geoidCode)
{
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
    return 1;
}

int VerticalFrom1929(double h, double* out, double, double shift, int, int vertconCode)
{
    if (vertconCode != 1) return vertconCode;
    *out = h + shift;
    return 1;
}

int VerticalTo1929(double h, double* out, double, double shift, int, int vertconCode)
{
    if (vertconCode != 1) return vertconCode;
    *out = h - shift;
    return 1;
}

int VerticalFromEllipsoid(double h, double* out, double geoid, double, int geoidCode, int)
{
    if (geoidCode != 1) return geoidCode;
    *out = h - geoid;
    return 1;
}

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

int CDatumContext::DatumReset()
{
    in_ = Side{};
    out_ = Side{};
    in_.datum = 1927;
    out_.datum = 1983;
    geoidCode_ = 0;
    usngDigits_ = 5;
    return 1;
}

int CDatumContext::DatumSetInSystem(int system)
{
    if (system < 1 || system > 4) return -70;
    in_.system = system;
    return 1;
}

int CDatumContext::DatumSetOutSystem(int system)
{
    if (system < 1 || system > 4) return -73;
    out_.system = system;
    return 1;
}

int CDatumContext::DatumSetInDatum(int datum)
{
    if (datum != 1927 && datum != 1983 && datum != 1991) return -71;
    in_.datum = datum;
    return 1;
}

int CDatumContext::DatumSetOutDatum(int datum)
{
    if (datum != 1927 && datum != 1983 && datum != 1991) return -74;
    out_.datum = datum;
    return 1;
}

int CDatumContext::DatumSetInUnits(int units)
{
    if (units < 1 || units > 3) return -72;
    in_.units = units;
    return 1;
}

int CDatumContext::DatumSetOutUnits(int units)
{
    if (units < 1 || units > 3) return -75;
    out_.units = units;
    return 1;
}

int CDatumContext::DatumSetInZone(int zone)
{
    in_.zone = zone;
    return 1;
}

int CDatumContext::DatumSetOutZone(int zone)
{
    out_.zone = zone;
    return 1;
}

int CDatumContext::DatumSetInX(double x)
{
    inX_ = x;
    return 1;
}

int CDatumContext::DatumSetInY(double y)
{
    inY_ = y;
    return 1;
}

int CDatumContext::DatumSetInZ(double z)
{
    inZ_ = z;
    return 1;
}

int CDatumContext::DatumInitialise()
{
    gridProblem_.clear();
    // 1. Defaults.
    inputProjection_ = &GeographicInput;
    usngReader_ = &NoUsngInput;
    inputShift_ = &NoDatumShift;
    outputShift_ = &NoDatumShift;
    geoid_ = &NoGeoidModel;
    vertcon_ = &NoVertconModel;
    inputFactor_ = &NoCombinedFactor;
    outputFactor_ = &NoCombinedFactor;
    inputVertical_ = &VerticalUnchanged;
    outputVertical_ = &VerticalUnchanged;
    outputProjection_ = &GeographicOutput;
    usngWriter_ = &NoUsngOutput;
    inputVerticalUnits_ = &SameLengthUnit;
    outputVerticalUnits_ = &SameLengthUnit;
    horizontalUnits_ = &SameLengthUnit;
    bound_ = true;

    // 2. Heights change datum only when both sides name one.
    if (in_.verticalDatum == 0 || out_.verticalDatum == 0) {
        in_.verticalDatum = 0;
        out_.verticalDatum = 0;
    }

    // 3. Input datum and projection.
    if (in_.datum == 1927)
        inputShift_ = &ShiftNad27ToNad83;
    else if (in_.datum == 1983)
        inputShift_ = &NoDatumShift;
    else if (in_.datum == 1991)
        inputShift_ = &No1991Grids;
    else
        return -71;
    const bool in27 = in_.datum == 1927;
    if (in_.system == kSystemStatePlane)
        inputProjection_ = in27 ? &StatePlane27In : &StatePlane83In;
    else if (in_.system == kSystemUtm)
        inputProjection_ = in27 ? &Utm27In : &Utm83In;
    else if (in_.system == kSystemUsng)
        usngReader_ = in27 ? &Usng27In : &Usng83In;

    // 4. Output datum and projection.
    if (out_.datum == 1927)
        outputShift_ = &ShiftNad83ToNad27;
    else if (out_.datum == 1983)
        outputShift_ = &NoDatumShift;
    else if (out_.datum == 1991)
        outputShift_ = &No1991Grids;
    else
        return -74;
    const bool out27 = out_.datum == 1927;
    if (out_.system == kSystemStatePlane)
        outputProjection_ = out27 ? &StatePlane27Out : &StatePlane83Out;
    else if (out_.system == kSystemUtm)
        outputProjection_ = out27 ? &Utm27Out : &Utm83Out;
    else if (out_.system == kSystemUsng)
        usngWriter_ = out27 ? &Usng27Out : &Usng83Out;

    // 5. Input system.
    if (in_.system < 1 || in_.system > 4) return -70;
    if (in_.system == kSystemUsng) in_.units = kUnitMetre;

    // 6. Combined factors.
    if (in_.verticalDatum != 0 && in_.system != kSystemGeographic)
        inputFactor_ = in27 ? &CombinedFactor27 : &CombinedFactor83;
    if (out_.system < 1 || out_.system > 4) return -73;
    if (out_.verticalDatum != 0 && out_.system != kSystemGeographic)
        outputFactor_ = out27 ? &CombinedFactor27 : &CombinedFactor83;

    // 7. Output system.
    if (out_.system == kSystemUsng) out_.units = kUnitMetre;

    // 8. Datum 1991 has no grids.
    if (in_.datum == 1991 || out_.datum == 1991) return -1;

    // 9. NADCON for a NAD27 side; the grids come from the grid folder.
    const std::string gridFolder = DatumGridFolder();
    auto gridFailure = [this](int rc) {
        gridProblem_ = grids.Problem();
        return rc;
    };
    if (!(in_.datum == 1983 && out_.datum == 1983)) {
        const int rc = grids.OpenNadconGrids(gridFolder);
        if (rc < 0) return gridFailure(rc);
    }

    // 10. VERTCON for NGVD 1929 heights.
    if (in_.verticalDatum == 1929 || out_.verticalDatum == 1929) {
        const int rc = grids.OpenVertconGrids(gridFolder);
        if (rc < 0) return gridFailure(rc);
        vertcon_ = &VertconShift;
    }

    // 11. Geoid model.
    const bool gridSide = (in_.system != kSystemGeographic && in_.datum != 1927) ||
                          (out_.system != kSystemGeographic && out_.datum != 1927);
    if (in_.verticalDatum == 1980 || out_.verticalDatum == 1980 || gridSide) {
        switch (geoidCode_) {
        case 0:
            break;
        case 1990:
        case 1993:
        case 1996: {
            geoid_ = &GeoidHeightGeo;
            const int rc = grids.OpenGeoidGrids(geoidCode_, gridFolder);
            if (rc < 0) return gridFailure(rc);
            break;
        }
        case 1999:
        case 2003: {
            geoid_ = &GeoidHeightBin;
            const int rc = grids.OpenGeoidGrids(geoidCode_, gridFolder);
            if (rc < 0) return gridFailure(rc);
            break;
        }
        default:
            return -80;
        }
    }

    // 12. Vertical datums.
    switch (in_.verticalDatum) {
    case 0:
    case 1988:
        inputVertical_ = &VerticalUnchanged;
        break;
    case 1929:
        inputVertical_ = &VerticalFrom1929;
        break;
    case 1980:
        inputVertical_ = &VerticalFromEllipsoid;
        break;
    default:
        return -81;
    }
    switch (out_.verticalDatum) {
    case 0:
    case 1988:
        outputVertical_ = &VerticalUnchanged;
        break;
    case 1929:
        outputVertical_ = &VerticalTo1929;
        break;
    case 1980:
        outputVertical_ = &VerticalToEllipsoid;
        break;
    default:
        return -83;
    }

    // 13. Vertical units.
    switch (in_.verticalUnits) {
    case 1:
        inputVerticalUnits_ = &UsFeetToMetres;
        break;
    case 2:
        inputVerticalUnits_ = &FeetToMetres;
        break;
    case 0:
    case 3:
        inputVerticalUnits_ = &SameLengthUnit;
        break;
    default:
        return -82;
    }
    switch (out_.verticalUnits) {
    case 1:
        outputVerticalUnits_ = &MetresToUsFeet;
        break;
    case 2:
        outputVerticalUnits_ = &MetresToFeet;
        break;
    case 0:
    case 3:
        outputVerticalUnits_ = &SameLengthUnit;
        break;
    default:
        return -84;
    }

    // 14. Horizontal units.
    LengthConversion h = &SameLengthUnit;
    if (SelectUnitConversion(in_.units, out_.units, &h) == 1) horizontalUnits_ = h;
    return 1;
}

int CDatumContext::DatumConvert()
{
    if (!bound_) {
        lastStatus_ = 0;
        return 0;
    }
    auto fail = [this](int rc) {
        lastStatus_ = rc;
        return rc;
    };
    aux_ = Auxiliary{};
    int rc = 0;

    const double heightIn = inputVerticalUnits_(inZ_);
    double lat = 0, lon = 0;
    rc = inputProjection_(*this, in_.zone, in_.units, &lat, &lon, &inY_, &inX_, &aux_.inConvergence,
                          &aux_.inScale);
    if (rc != 1) return fail(rc);
    rc = usngReader_(*this, &lat, &lon, &aux_.inConvergence, &aux_.inScale, &usngInput_);
    if (rc != 1) return fail(rc);
    // Whatever the input system, no stage gets a position that is on no map.
    rc = CheckGeographic(lat, lon);
    if (rc != 1) return fail(rc);

    // East-positive from here to the output datum shift.
    lon = -lon;
    double lat83 = 0, lon83 = 0;
    rc = inputShift_(*this, &lon, &lat, &lon83, &lat83, &aux_.latShift, &aux_.lonShift,
                     &aux_.northShift, &aux_.eastShift);
    if (rc != 1) return fail(rc);

    const int geoidCode = geoid_(*this, lon83, lat83, &aux_.geoidHeight);
    rc = inputFactor_(&aux_.inFactor, heightIn, aux_.inScale, aux_.geoidHeight, geoidCode);
    if (rc != 1) return fail(rc);
    const int vertconCode = vertcon_(*this, lon83, lat83, &aux_.vertconShift);

    double heightMid = 0, heightOut = 0;
    rc = inputVertical_(heightIn, &heightMid, aux_.geoidHeight, aux_.vertconShift, geoidCode,
                        vertconCode);
    if (rc != 1) return fail(rc);
    rc = outputVertical_(heightMid, &heightOut, aux_.geoidHeight, aux_.vertconShift, geoidCode,
                         vertconCode);
    if (rc != 1) return fail(rc);

    double latOut = 0, lonOut = 0;
    rc = outputShift_(*this, &lon83, &lat83, &lonOut, &latOut, &aux_.latShift, &aux_.lonShift,
                      &aux_.northShift, &aux_.eastShift);
    if (rc != 1) return fail(rc);
    lonOut = -lonOut;

    double northing = 0, easting = 0;
    rc = outputProjection_(*this, out_.zone, out_.units, &latOut, &lonOut, &northing, &easting,
                           &aux_.outConvergence, &aux_.outScale);
    if (rc != 1) return fail(rc);
    std::string usng;
    rc = usngWriter_(*this, northing, easting, usngDigits_, &usng, &aux_.outConvergence,
                     &aux_.outScale);
    if (rc != 1) return fail(rc);
    rc = outputFactor_(&aux_.outFactor, heightOut, aux_.outScale, aux_.geoidHeight, geoidCode);
    if (rc != 1) return fail(rc);
    if (CheckGeographic(latOut, lonOut) != 1 || CheckGrid(northing, easting) != 1)
        return fail(kErrorBadGridValue);

    usngOutput_ = usng;
    outX_ = easting;
    outY_ = northing;
    outZ_ = outputVerticalUnits_(heightOut);
    lastStatus_ = 1;
    return 1;
}

std::string CDatumContext::DatumFailureText(int code) const
{
    std::string text = DatumErrorText(code);
    if (!gridProblem_.empty()) text += " " + gridProblem_;
    return text;
}

CDatumContext& DatumDefaultContext()
{
    thread_local CDatumContext context;
    return context;
}

}  // namespace coords
