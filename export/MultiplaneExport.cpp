/*
 * Ties a job's local coordinates to the globe through its bench point. WriteMultiplaneFile finds
 * the bench, gets its latitude and longitude by UTM, state plane or typed values, collects the
 * chosen surface's points as offsets from it, and builds the whole text in memory before the
 * output file is touched. MultiplaneConvergence goes through the same bench search and zone checks
 * to fill a display field. For state plane both must store the chosen zone in the settings first,
 * because the conversion calls take no zone argument.
 */
#include "export/MultiplaneExport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Geometry.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "export/ExportFile.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "export/ExportFormats.h"

using core::kNullLimit;
using core::kUnitMetres;
using core::LowerAscii;

namespace exportfmt {

namespace {

// Start height of a Bench; it has to lie beyond kNullLimit for HasValue to report it as missing.
constexpr double kNoValue = 1e15;

// Nulls of either sign count as missing, and so does NaN, because a comparison with NaN is false.
bool HasValue(double v)
{
    return std::fabs(v) <= kNullLimit;
}

// The record is an index into the point database and stays -1 when no bench was found, so callers
// test it before they use the other members. Position and height are in job units.
struct Bench {
    std::int32_t record = -1;
    std::int32_t number = 0;
    double x = 0, y = 0, height = kNoValue;
};

// The last live point coded "mb" (any case) in record order.
Bench FindBench(const CPointDatabase& points, int heightSource)
{
    Bench bench;
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) <= 0) continue;
        if (LowerAscii(points.GetCode(i)) != "mb") continue;
        bench.record = i;
    }
    if (bench.record < 0) return bench;
    bench.number = points.GetPointNumber(bench.record);
    bench.x = points.GetX(bench.record);
    bench.y = points.GetY(bench.record);
    const double natural = points.GetHeight(bench.record);
    const double design = points.GetDesignHeight(bench.record);
    const double chosen = heightSource == 1 ? design : natural;
    const double other = heightSource == 1 ? natural : design;
    // The height source is a preference for the bench: with design chosen, no design height and a
    // natural height of 101.5, the bench gets 101.5. It stays without a height only when both are
    // missing.
    bench.height = HasValue(chosen) ? chosen : other;
    return bench;
}

// Leading spaces are skipped and at most six digits are read, which keeps the int from
// overflowing. An entry such as "Alabama" has no digit and gives -1.
int ZoneNumberOfEntry(const std::string& entry)
{
    std::size_t i = 0;
    while (i < entry.size() && entry[i] == ' ') ++i;
    int n = 0;
    std::size_t digits = 0;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && digits < 6)
        n = n * 10 + (entry[i++] - '0'), ++digits;
    return digits ? n : -1;
}

// The State Plane choice checked and stored for the conversions; false with
// the message shown.
bool UseStateZone(const MultiplaneOptions& o, std::string& message)
{
    if (o.statePlaneZone.empty()) {
        message = resources::LoadString(kNoStateZone);
        return false;
    }
    const int zone = ZoneNumberOfEntry(o.statePlaneZone);
    // This also refuses the -1 of an entry without digits.
    if (zone < 1 || zone > 9999) {
        message = resources::LoadString(kBadStateZone);
        return false;
    }
    // The whole entry text is stored, not the number parsed from it.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", o.statePlaneZone);
    return true;
}

// Changes ASCII letters alone, so other bytes of a code pass through whatever the locale is.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Unlike FindBench this does not fall back to the other height; the caller leaves out a point that
// lacks the chosen one.
double HeightOf(const CPointDatabase& points, std::int32_t i, int source)
{
    return source == 1 ? points.GetDesignHeight(i) : points.GetHeight(i);
}

}  // namespace

std::string MultiplaneDms(double degrees)
{
    // Thousandths of a second, so that rounding carries into minutes and degrees.
    const long long total = std::llround(std::fabs(degrees) * 3600.0 * 1000.0);
    // Example: 27.5043056 degrees gives a total of 99015500, which splits into 27 degrees, 30
    // minutes and 15500 thousandths, written 27:30:15.500. The sign is already gone, so the caller
    // has to write the hemisphere letter.
    const long long d = total / 3600000;
    const long long m = (total / 60000) % 60;
    const double s = static_cast<double>(total % 60000) / 1000.0;
    return Format("%02lld:%02lld:%.3f", d, m, s);
}

MultiplaneResult WriteMultiplaneFile(CBrantlowDoc& doc, const MultiplaneOptions& o)
{
    MultiplaneResult result;
    platform::Prompt& prompt = platform::CurrentPrompt();
    // Every early exit goes through here, so the caller's result carries the same message the user
    // saw, with written still false.
    auto stop = [&](std::string message) {
        result.message = std::move(message);
        prompt.Message(result.message);
        return result;
    };
    CPointDatabase& points = doc.m_points;
    const Bench bench = FindBench(points, o.heightSource);
    // The record is tested before the height, since a missing bench has no height either and would
    // otherwise get the wrong message.
    if (bench.record < 0) return stop(resources::LoadString(kNoMasterBench));
    if (!HasValue(bench.height)) return stop(resources::LoadString(kNoValidHeight));

    // The bench's latitude and longitude.
    double latitude = 0, longitude = 0;
    char latLetter = 'S';
    std::string message;
    double convergence = 0;  // degrees, State Plane with rotation
    switch (o.georeference) {
    case 0: {
        if (o.utmZone < 1 || o.utmZone > 60) return stop(resources::LoadString(kUtmZoneRange));
        // ConvertLength works in place, so copies go to metres and the bench itself stays in job
        // units for the offsets below.
        double e = bench.x, n = bench.y;
        ConvertLength(doc.m_nLengthUnit, kUnitMetres, &e);
        ConvertLength(doc.m_nLengthUnit, kUnitMetres, &n);
        Redfearn r;
        // Hemisphere 1 is north here, the reverse of LatLongOptions, where 0 is north. A return of
        // 0 means success.
        if (r.GridToGeo(e, n, o.utmZone, o.hemisphere == 1) != 0)
            return stop(
                "The master bench's position cannot be converted to latitude and longitude.");
        latitude = r.latitude;
        longitude = r.longitude;
        latLetter = o.hemisphere == 1 ? 'N' : 'S';
        break;
    }
    case 1: {
        // Must come before the conversion below, which relies on the zone stored here. That
        // conversion takes the northing before the easting, and the job's unit instead of metres.
        if (!UseStateZone(o, message)) return stop(message);
        double h = 0;
        if (!StatePlaneToLatLong(doc.m_nLengthUnit, bench.y, bench.x, bench.height, latitude,
                                 longitude, h))
            return stop(
                "The master bench's position cannot be converted to latitude and longitude.");
        latLetter = 'N';
        if (o.rotate) {
            double lat0 = 0, lon0 = 0, h0 = 0;
            if (StatePlaneToLatLong(doc.m_nLengthUnit, bench.y, bench.x, 0, lat0, lon0, h0))
                StatePlaneConvergence(doc.m_nLengthUnit, lat0, lon0, convergence);
        }
        break;
    }
    // The typed position is used as it stands. The rotate choice has no effect here, because the
    // offsets are turned for UTM and state plane alone.
    default:
        latitude = o.latitude;
        longitude = o.longitude;
        latLetter = o.latitude > 0 ? 'N' : 'S';
        break;
    }
    // Brings 200 to -160, written as W160:00:0.000. The letter is chosen after this step, since
    // MultiplaneDms drops the sign.
    if (longitude > 180) longitude -= 360;
    const char lonLetter = longitude < 0 ? 'W' : 'E';

    std::string text = Format("%04d\t%.3f\t%.3f\t%.3f\tMB ", bench.number, 0.0, 0.0, bench.height);
    text += latLetter;
    text += MultiplaneDms(latitude) + " / ";
    text += lonLetter;
    text += MultiplaneDms(longitude) + "\t0.000\r\n";

    // The offset of a point from the bench, in the job's unit (turned to the
    // Trimble local frame when asked).
    auto local = [&](std::int32_t i, double& dx, double& dy) {
        double x = points.GetX(i), y = points.GetY(i);
        if (o.rotate && o.georeference == 0)
            UtmToLocalPoint(doc.m_nLengthUnit, o.hemisphere == 1, o.utmZone, bench.x, bench.y, &x,
                            &y);
        else if (o.rotate && o.georeference == 1)
            RotatePointAnticlockwise(convergence, bench.x, bench.y, x, y);
        // The turning is about the bench, so subtracting its position afterwards still puts the
        // bench at zero. Unturned, a point at 1010, 494.75 with the bench at 1000, 500 gives 10
        // and -5.25.
        dx = x - bench.x;
        dy = y - bench.y;
    };

    // The points of the chosen surface's triangles, or every point when it has none.
    CSurfaceServices services(doc);
    // The surface has to be selected before GetWorkingModel is asked for its model.
    const int surface =
        o.heightSource == 1 ? services.SelectDesignSurface(1) : services.SelectNaturalSurface(1);
    std::vector<std::int32_t> used;
    if (surface > 0)
        if (FormTri* model = surface::GetWorkingModel(doc)) model->GetUsedPoints(used);
    std::vector<std::int32_t> records;
    if (used.empty()) {
        for (std::int32_t i = 0; i < points.GetCount(); ++i)
            if (points.GetPointNumber(i) > 0) records.push_back(i);
    } else {
        // The model lists point numbers, not record indexes, so each is looked up; a number that
        // is not found is dropped.
        for (std::int32_t number : used) {
            const std::int32_t i = points.FindPoint(number);
            if (i >= 0) records.push_back(i);
        }
    }
    for (std::int32_t i : records) {
        // Leaves out all points coded "mb", not just the one serving as the bench.
        if (LowerAscii(points.GetCode(i)) == "mb") continue;
        const double h = HeightOf(points, i, o.heightSource);
        if (!HasValue(h)) continue;
        double dx = 0, dy = 0;
        local(i, dx, dy);
        text += Format("%1d\t%.3f\t%.3f\t%.3f\t", points.GetPointNumber(i), dx, dy, h);
        text += Upper(points.GetCode(i)) + "\r\n";
        ++result.pointLines;
    }

    std::string reason;
    // On failure pointLines keeps its count, so callers must go by written.
    if (!WriteWholeFile(o.path, text, &reason)) return stop(CannotCreateText(o.path, reason));
    result.written = true;
    return result;
}

bool MultiplaneConvergence(CBrantlowDoc& doc, const MultiplaneOptions& o, std::string& text)
{
    text.clear();
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (o.georeference == 2) return true;
    const Bench bench = FindBench(doc.m_points, o.heightSource);
    if (o.georeference == 0) {
        if (o.utmZone < 1 || o.utmZone > 60) {
            prompt.Message(kUtmZoneRange);
            return false;
        }
        // The zone was checked first, so a bad zone is reported even in a job without a bench.
        // From here on, a failure leaves the text empty but still returns true.
        if (bench.record < 0) return true;
        double e = bench.x, n = bench.y;
        ConvertLength(doc.m_nLengthUnit, kUnitMetres, &e);
        ConvertLength(doc.m_nLengthUnit, kUnitMetres, &n);
        Redfearn r;
        if (r.GridToGeo(e, n, o.utmZone, o.hemisphere == 1) != 0) return true;
        // Copies are taken because the same object is used again for the way back to the grid,
        // after which its convergence is read.
        const double lat = r.latitude, lon = r.longitude;
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) return true;
        // The UTM convergence is in radians: 0.01 is shown as 0.572958 dec degs. The state plane
        // value below is printed without such a conversion.
        text = Format("%.6f dec degs", r.convergence * 180.0 / M_PI);
        return true;
    }
    std::string message;
    if (!UseStateZone(o, message)) {
        prompt.Message(message);
        return false;
    }
    if (bench.record < 0) return true;
    double lat = 0, lon = 0, h = 0, c = 0;
    if (StatePlaneToLatLong(doc.m_nLengthUnit, bench.y, bench.x, bench.height, lat, lon, h) &&
        StatePlaneConvergence(doc.m_nLengthUnit, lat, lon, c))
        text = Format("%.6f", c);
    return true;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kMultiplaneExport{{
    .command = exportfmt::kCommandExportMultiplane,
    .label = "Trimble Multiplane",
    .runs = "CExportMultiplane",
    .extension = "txt",
}};

}  // namespace
}  // namespace exportfmt
