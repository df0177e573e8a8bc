/*
 * Converts job positions to WGS-84 latitude and longitude and writes them as a KML document, an
 * RTF listing or a CSV file. WriteExport drives a run: BuildExport checks the options and fills
 * the lines, OutputPath settles the name, and the finished file is handed to an opener. Every
 * position goes through Convert, which picks the plain or the Trimble conversion from members that
 * BuildExport sets first, so no conversion may run before those checks. KML lines come from
 * KmlExport, which calls back into Convert; the other two kinds come from PointLines.
 */
#include "export/LatLongExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "export/KmlExport.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "reports/ReportFile.h"
#include "reports/RtfListing.h"
#include "export/ExportFormats.h"

using coords::EstablishMasterBenchReference;
using coords::FindMasterBench;
using coords::LocalToLatLongThroughBench;
using core::kUnitMetres;

namespace exportfmt {

namespace {

constexpr double kT = 0.001;

// A function-local static, built on first use. It stays empty until SetOpenerForTesting fills it,
// and WriteExport takes an empty one to mean the platform's default application.
LatLongExport::Opener& OpenerSlot()
{
    static LatLongExport::Opener opener;
    return opener;
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through untouched.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// Goes by the first two letters in either case: "mb12" and "BM-A" are control codes, "TMB" is not.
bool IsControlCode(const std::string& code)
{
    const std::string u = Upper(code);
    return u.rfind("MB", 0) == 0 || u.rfind("BM", 0) == 0;
}

// Works in one pass over the source text, so the ampersands it puts in are not escaped a second
// time.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be
            // negative and turn into spaces. CR and LF become spaces too, which keeps a job text
            // on one line of the document.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// ---- conversions ---------------------------------------------------------------------

bool LatLongExport::LocalToLatLong(double x, double y, double& latitude, double& longitude)
{
    const int unit = m_doc.m_nLengthUnit;
    switch (options.choice) {
    case kLatLongUtm: {
        ConvertLength(unit, kUnitMetres, &x);
        ConvertLength(unit, kUnitMetres, &y);
        Redfearn r;
        if (r.GridToGeo(x, y, options.utmZone, options.hemisphere == 0) != 0) return false;
        latitude = r.latitude;
        longitude = r.longitude;
        return true;
    }
    case kLatLongStatePlane: {
        // Takes northing before easting, in job units, unlike the other choices, which convert to
        // metres first. No zone is passed; BuildExport puts the chosen one in the settings before
        // any position is converted.
        double h = 0;
        return StatePlaneToLatLong(unit, y, x, 0, latitude, longitude, h);
    }
    case kLatLongMasterBench: {
        // The bench reference is set up on the first position and reused for the rest. When that
        // fails, the message appears only if the job has no master bench at all.
        if (!m_bench.IsEstablished() &&
            !EstablishMasterBenchReference(m_bench, m_doc.m_points, unit, options.benchLatitude,
                                           options.benchLongitude)) {
            if (FindMasterBench(m_doc.m_points) < 0)
                platform::CurrentPrompt().Message(kLatLongNoMasterBench);
            return false;
        }
        ConvertLength(unit, kUnitMetres, &x);
        ConvertLength(unit, kUnitMetres, &y);
        return LocalToLatLongThroughBench(m_bench, options.benchLatitude, options.benchLongitude,
                                          options.rotation, x, y, &latitude, &longitude);
    }
    default:
        return false;
    }
}

// Converts through a gisTransform centred on the bench, then shifts latitudes so that the bench
// lands where the plain conversion puts it. If the transform gives the bench 45.00001 and the
// plain conversion 45.00000, dLat is 0.00001 and is taken off each latitude. Longitudes are not
// shifted.
bool LatLongExport::TrimbleToLatLong(double benchX, double benchY, double x, double y,
                                     double& latitude, double& longitude)
{
    const int unit = m_doc.m_nLengthUnit;
    double bLat = 0, bLon = 0;
    // Must come before the bench is converted to metres below, since LocalToLatLong expects job
    // units.
    if (!LocalToLatLong(benchX, benchY, bLat, bLon)) return false;
    if (options.choice == kLatLongUtm) {
        const bool northern = options.hemisphere == 0;
        ConvertLength(unit, kUnitMetres, &benchX);
        ConvertLength(unit, kUnitMetres, &benchY);
        gisTransform g(bLat, bLon, benchX, benchY);
        if (g.GridToGeo(benchX, benchY, northern) != 0) return false;
        const double dLat = g.latitude - bLat;
        ConvertLength(unit, kUnitMetres, &x);
        ConvertLength(unit, kUnitMetres, &y);
        if (g.GridToGeo(x, y, northern) != 0) return false;
        latitude = g.latitude - dLat;
        longitude = g.longitude;
        return true;
    }
    if (options.choice == kLatLongMasterBench) {
        Redfearn r;
        // Master bench positions have no projected grid of their own, so the bench, and later the
        // point, is taken to latitude and longitude first and from there to a grid position the
        // transform can read.
        if (r.GeoToGrid(bLat, bLon, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0)
            return false;
        const double be = r.easting, bn = r.northing;
        gisTransform g(bLat, bLon, be, bn);
        if (g.GridToGeo(be, bn, true) != 0) return false;
        const double dLat = g.latitude - bLat;
        double lat = 0, lon = 0;
        if (!LocalToLatLong(x, y, lat, lon)) return false;
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) return false;
        if (g.GridToGeo(r.easting, r.northing, true) != 0) return false;
        latitude = g.latitude - dLat;
        longitude = g.longitude;
        return true;
    }
    return LocalToLatLong(x, y, latitude, longitude);
}

bool LatLongExport::Convert(double x, double y, double& latitude, double& longitude)
{
    if (m_useTrimble) return TrimbleToLatLong(m_trimbleX, m_trimbleY, x, y, latitude, longitude);
    return LocalToLatLong(x, y, latitude, longitude);
}

// Writes a heading, then up to two blocks: control points, then all points. With both options on,
// a point coded "MB1" is therefore listed twice. The first position that cannot be converted ends
// the listing with false.
bool LatLongExport::PointLines(int kind, std::vector<std::string>& l)
{
    l.push_back(
        kind == kLatLongRtf
            ? "       Point         East           North             Latitude            Longitude"
            : "Point,East,North,Latitude,Longitude");
    const char* format = "%10d%17.3f%17.3f%20.9f%20.9f";
    const CPointDatabase& points = m_doc.m_points;
    for (int block = 0; block < 2; ++block) {
        if (block == 0 ? !options.controlPoints : !options.points) continue;
        for (std::int32_t p = 0; p < points.GetCount(); ++p) {
            const std::int32_t rec = points.GetByNumberIndex(p);
            // A negative record means there is no point at this index; points numbered zero or
            // below are left out.
            if (rec < 0 || points.GetPointNumber(rec) <= 0) continue;
            if (block == 0 && !IsControlCode(points.GetCode(rec))) continue;
            double lat = 0, lon = 0;
            const double x = points.GetX(rec), y = points.GetY(rec);
            if (!Convert(x, y, lat, lon)) return false;
            if (kind == kLatLongRtf)
                l.push_back(Format(format, points.GetPointNumber(rec), x, y, lat, lon));
            else
                l.push_back(reports::CsvLine({Format("%10d", points.GetPointNumber(rec)),
                                              Format("%17.3f", x), Format("%17.3f", y),
                                              Format("%20.9f", lat), Format("%20.9f", lon)}));
        }
    }
    return true;
}

bool LatLongExport::BuildExport(int kind, std::vector<std::string>& lines)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    // A copy, so that dropping the Trimble method for this run leaves the user's option as it was.
    m_useTrimble = options.trimble;
    if (options.choice == kLatLongUtm && (options.utmZone < 1 || options.utmZone > 60)) {
        prompt.Message(kLatLongBadUtmZone);
        return false;
    }
    if (options.choice == kLatLongStatePlane) {
        if (options.statePlaneZone.empty()) {
            prompt.Message(kLatLongNoStateZone);
            return false;
        }
        // The entry starts with the zone number; a result of -1, for an entry without one, fails
        // the range test too.
        const int zone = ZoneNumberOfEntry(options.statePlaneZone);
        if (zone < 1 || zone > 9999) {
            prompt.Message(kLatLongBadStateZone);
            return false;
        }
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", options.statePlaneZone);
        if (m_useTrimble) {
            prompt.Message(kLatLongTrimbleStatePlane);
            m_useTrimble = false;
        }
    }
    LatLongOptions& o = options;
    // Kept because points may be switched on below for this run only. There must be no return
    // between that change and the line that restores it.
    const bool saved = o.points;
    if (!o.controlPoints && !o.points && !o.cutFills && !o.strings && !o.background &&
        !o.contours && !o.pipes && !o.triangles && !o.sectionLines && !o.tributaries) {
        prompt.Message(kLatLongNoEntities);
        o.points = true;
    }
    if (m_useTrimble) {
        // The same bench as the Lat/Lon of MB conversion: the first live point coded "mb".
        const std::int32_t rec = FindMasterBench(m_doc.m_points);
        if (rec < 0) {
            prompt.Message(kLatLongNoTrimbleBench);
            m_useTrimble = false;
        } else {
            // Kept in job units, as TrimbleToLatLong expects.
            m_trimbleX = m_doc.m_points.GetX(rec);
            m_trimbleY = m_doc.m_points.GetY(rec);
        }
    }
    std::vector<std::string> built;
    bool ok = false;
    if (kind == kLatLongKml) {
        // The writer holds references to the options and the style counter, so it sees points
        // switched on above, and the counter carries on from one run to the next.
        KmlExport kml(
            m_doc, options,
            [this](double x, double y, double& latitude, double& longitude) {
                return Convert(x, y, latitude, longitude);
            },
            m_styleCounter);
        kml.grids = grids;
        kml.drainageLines = drainageLines;
        ok = kml.Lines(built);
    } else {
        ok = PointLines(kind, built);
    }
    o.points = saved;
    // The caller's lines are replaced only on success; a failed run leaves them alone.
    if (ok) lines = std::move(built);
    return ok;
}

std::string LatLongExport::OutputPath(int kind) const
{
    // The name as typed with the kind's extension once: "pts.csv" stays, and
    // the job's "field.kml" written as CSV is "field.csv".
    const char* extension = kind == kLatLongRtf ? ".rtf" : kind == kLatLongCsv ? ".csv" : ".kml";
    return core::TypedFileName(options.path, extension, {".kml", ".rtf", ".csv"});
}

// Reads the number after any leading spaces and ignores what follows: "  401 North" gives 401, and
// an entry with no digits there gives -1. Stopping at six digits keeps the int from overflowing,
// and "1234567" still gives 123456, which BuildExport refuses as above 9999.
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

void LatLongExport::SetOpenerForTesting(Opener opener)
{
    OpenerSlot() = std::move(opener);
}

// Returns the path written, or an empty string when building or writing fails. The file is opened
// only after it has been written and the user has answered the message.
std::string LatLongExport::WriteExport(int kind)
{
    std::vector<std::string> lines;
    if (!BuildExport(kind, lines)) return {};
    const std::string path = OutputPath(kind);
    platform::Prompt& prompt = platform::CurrentPrompt();
    std::string reason;
    bool written = false;
    if (kind == kLatLongRtf) {
        written = reports::WriteRtfListing(lines, path, false, &reason);
    } else {
        std::string text;
        // Every line, the last included, ends in CR LF; the RTF writer is given the bare lines
        // instead.
        for (const std::string& line : lines) text += line + "\r\n";
        written = WriteWholeFile(path, text, &reason);
    }
    if (!written) {
        prompt.Message(CannotCreateText(path, reason));
        return {};
    }
    // Only the export's own kinds go to the desktop's opener.
    const bool openable = EndsWithNoCase(path, ".kml") || EndsWithNoCase(path, ".rtf") ||
                          EndsWithNoCase(path, ".csv");
    if (kind == kLatLongKml && openable)
        prompt.Message(Format("file %s created\nHit OK to display", path.c_str()));
    else
        prompt.Message(Format("file %s created", path.c_str()));
    if (openable) {
        if (OpenerSlot())
            OpenerSlot()(path);
        else
            platform::OpenWithDefaultApp(path);
    }
    return path;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kLatLongExport{{
    .command = exportfmt::kCommandExportLatLong,
    .label = "Google Earth",
    .runs = "CExportLatLong",
    .documentCommand = false,
    .extension = "kml",
}};

}  // namespace
}  // namespace exportfmt
