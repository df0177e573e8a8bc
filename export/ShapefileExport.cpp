/*
 * Writes ESRI shapefiles by two routes. RunEsriShapeExport drives CEsriShapeExport, which makes a
 * separate set of files for each ticked kind: points, 3D strings, triangles and contours in job
 * coordinates, and 2D strings in longitude and latitude through GridToLatLong. The other route
 * makes a single set under the chosen name: WriteLineShapefile for callers that add their own
 * records, WriteGridShapefile for cut and fill cells. Both routes open a CShapefileWriter, add
 * records and call Finish, whose result decides success; a refused Add merely ends the loop.
 */
#include "export/ShapefileExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <shapefil.h>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "export/ShapefileWriter.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/Contours.h"
#include "surface/SurfaceChooser.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "export/ExportFormats.h"

using coords::EstablishMasterBenchReference;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using core::kUnitMetres;
using core::LowerAscii;

namespace exportfmt {

namespace {

// A height of greater magnitude than this stands for no height.
constexpr double kMissing = 1e10;

// Both tests are needed: NaN is not greater than anything, so only the finite test catches it.
// Zero replaces the null because the file's Z values and ELEVATION column should hold plain
// numbers.
double OrZero(double v)
{
    return std::fabs(v) > kMissing || !std::isfinite(v) ? 0.0 : v;
}

// The six-field table of points, strings, triangles and contours.
std::vector<DbfField> SixFields()
{
    // SixValues pads its texts to these widths and follows this order, so the two must be changed
    // together.
    return {{"ID", 'N', 10, 0},    {"LAYER", 'C', 32, 0}, {"COLOR", 'N', 4, 0},
            {"LTYPE", 'C', 32, 0}, {"LWIDTH", 'N', 8, 4}, {"ELEVATION", 'N', 12, 6}};
}
// ELEVATION holds the record's height: a point's own, a contour's level, the
// mean of a line's vertices (a triangle's centre); 0 without one.
std::vector<std::string> SixValues(long long id, const std::string& layer, double elevation)
{
    // COLOR, LTYPE and LWIDTH are the same for all records. An elevation of 101.5 becomes "
    // 101.500000", twelve characters wide.
    return {Format("%10lld", id), Format("%-32s", layer.c_str()),
            Format("%4d", 7),     Format("%-32s", "Continuous"),
            Format("%8.4f", 0.0), Format("%12.6f", elevation)};
}

// The mean height of a line's vertices, a closed line's repeated first
// vertex counted once.
double MeanHeight(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z)
{
    // The shortest list sets the count, so lists of unequal length are not read past their end.
    std::size_t count = std::min({x.size(), y.size(), z.size()});
    // A triangle stored with heights 10, 20, 30, 10 gives 20; counting the repeated corner would
    // give 17.5. The test is exact equality of X and Y, so a closing vertex has to be a true copy
    // of the first.
    if (count > 1 && x[0] == x[count - 1] && y[0] == y[count - 1]) --count;
    double sum = 0;
    int n = 0;
    for (std::size_t k = 0; k < count; ++k)
        if (std::fabs(z[k]) <= kMissing && std::isfinite(z[k])) {
            // Missing heights stay out of both the sum and the count: 10, missing, 30 gives 20.
            sum += z[k];
            ++n;
        }
    return n > 0 ? sum / n : 0.0;
}

// Record indexes of the live points coded "mb" (without case).
std::vector<std::int32_t> MasterBenches(const CPointDatabase& points)
{
    // The result holds all matches, so that callers can insist on exactly one.
    std::vector<std::int32_t> found;
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) > 0 && LowerAscii(points.GetCode(i)) == "mb")
            found.push_back(i);
    return found;
}

}  // namespace

// The suffixes keep the kinds apart, so one run can write all of them from a single file name.
const char* SuffixOf(EsriKind kind)
{
    switch (kind) {
    case EsriKind::Points:
        return "_ptz";
    case EsriKind::Strings3d:
        return "_line3d";
    case EsriKind::Triangles:
        return "_tri";
    case EsriKind::Contours:
        return "_cont";
    case EsriKind::Strings2d:
        return "_line2d";
    }
    return "";
}

CEsriShapeExport::CEsriShapeExport(CBrantlowDoc& doc, platform::Prompt& prompt,
                                   std::string fileName)
    : m_doc(doc), m_prompt(prompt), m_FileName(std::move(fileName))
{
}

std::string CEsriShapeExport::StemOf(EsriKind kind) const
{
    // "field.shp" names field_ptz.shp, not field.shp_ptz.shp.
    return SmartLevelStem(m_FileName) + SuffixOf(kind);
}

// Gives a projection text only when the job is set to UTM on WGS-84 and its zone can be read;
// otherwise it is empty. The unit goes along because the coordinates are written in job units, not
// converted to metres.
std::string CEsriShapeExport::Projection() const
{
    int type = -1, zone = 0, northern = 1;
    if (!GetGeoidType(m_doc.GetJobStorage(), &type) || type != kGeoidUtmWgs84) return "";
    if (!GetGeoidUtmZone(m_doc.GetJobStorage(), &zone, &northern)) return "";
    return UtmProjectionText(zone, northern != 0, m_doc.m_nLengthUnit);
}

// Returns false so that a caller can show the message and leave in one statement.
bool CEsriShapeExport::FailWith(const std::string& message)
{
    m_prompt.Message(message);
    return false;
}

bool CEsriShapeExport::WritePoints()
{
    const CPointDatabase& points = m_doc.m_points;
    CShapefileWriter writer(StemOf(EsriKind::Points), SHPT_POINTZ, SixFields());
    if (!writer.Open()) return FailWith(writer.Error());
    for (std::int32_t k = 0; k < points.GetCount(); ++k) {
        // The loop counter runs through the number index and the result is the record it refers
        // to, so points go out in that index's order. An index out of range or a point number of
        // zero or less is skipped.
        const std::int32_t i = points.GetByNumberIndex(k);
        if (i < 0 || i >= points.GetCount() || points.GetPointNumber(i) <= 0) continue;
        if (!writer.Add({points.GetX(i)}, {points.GetY(i)}, {OrZero(points.GetHeight(i))},
                        SixValues(points.GetPointNumber(i), m_doc.m_layers.GetPointLayerName(i),
                                  OrZero(points.GetHeight(i)))))
            break;
    }
    if (!writer.Finish(Projection())) return FailWith(writer.Error());
    return true;
}

// Collects the strings of all folders for both the 3D and the 2D export. Arcs are replaced by
// points along them, so the writers deal with straight segments alone.
std::vector<CEsriShapeExport::Polyline> CEsriShapeExport::StringLines()
{
    std::vector<Polyline> lines;
    // The step for points along an arc: 1 in a metric job and 3 in other units, which keeps it
    // near a metre when the unit is feet.
    const double step = m_doc.m_nLengthUnit == kUnitMetres ? 1.0 : 3.0;
    for (const auto& folder : m_doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            const int V = store->GetVertexCount(i);
            Polyline line;
            line.name = store->GetStringName(i);
            int j = 0;
            double x = 0, y = 0, z = 0;
            while (j < V && !store->GetVertexCoordinates(i, j, &x, &y, &z, 0)) ++j;
            // The scan above looks for the first vertex with coordinates, which the line needs as
            // its start. A string that has none is left out.
            if (j >= V) continue;
            line.x.push_back(x);
            line.y.push_back(y);
            line.z.push_back(z);
            for (++j; j < V; ++j) {
                if (!store->GetVertexCoordinates(i, j, &x, &y, &z, 0)) continue;
                // Zero marks an ordinary point. Any other value marks the vertex as an arc's
                // centre, and its sign gives the direction passed to AddArcPoints.
                const int type = store->GetVertexTypeByte(i, j);
                if (type == 0) {
                    line.x.push_back(x);
                    line.y.push_back(y);
                    line.z.push_back(z);
                    continue;
                }
                // An arc about this centre from the last point to the next vertex with a point.
                int e = j + 1;
                double ex = 0, ey = 0, ez = 0;
                while (e < V && !store->GetVertexCoordinates(i, e, &ex, &ey, &ez, 0)) ++e;
                // A centre with no end vertex after it cannot form an arc, so the string stops
                // here and keeps the points gathered so far.
                if (e >= V) break;
                AddArcPoints(line.x, line.y, line.z, line.x.back(), line.y.back(), line.z.back(), x,
                             y, z, ex, ey, ez, type < 0 ? -1 : 1, step);
                // The end vertex was handed over with the arc, so the loop's own increment goes on
                // after it: start 0, centre 1 and end 2 continue at vertex 3.
                j = e;
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

bool CEsriShapeExport::WriteLines(EsriKind kind, const std::vector<Polyline>& lines)
{
    CShapefileWriter writer(StemOf(kind), SHPT_ARCZ, SixFields());
    if (!writer.Open()) return FailWith(writer.Error());
    // The ID is a running number within this file, not a string or triangle number from the job.
    long long id = 1;
    for (const Polyline& l : lines) {
        std::vector<double> z(l.z.size());
        std::transform(l.z.begin(), l.z.end(), z.begin(), OrZero);
        // The geometry gets zeros for missing heights, but the mean is taken from the original
        // list. With 10, missing, 30 the ELEVATION is 20, where the zeroed copy would give 13.33.
        if (!writer.Add(l.x, l.y, z, SixValues(id++, "0", MeanHeight(l.x, l.y, l.z)))) break;
    }
    if (!writer.Finish(Projection())) return FailWith(writer.Error());
    return true;
}

bool CEsriShapeExport::WriteStrings3d()
{
    return WriteLines(EsriKind::Strings3d, StringLines());
}

bool CEsriShapeExport::WriteTriangles()
{
    std::vector<Polyline> lines;
    // Without a surface model the list stays empty and a shapefile without records is written.
    if (FormTri* model = surface::CurrentSurfaceModel(m_doc)) {
        for (int s = 0; s < model->GetTriangleCount(); ++s) {
            if (!model->ValidateTriangle(s)) continue;
            Polyline l;
            // The first corner is repeated to close the outline, and as an exact copy it is also
            // what MeanHeight recognises as a closed line.
            l.x = {model->GetX0(s), model->GetX1(s), model->GetX2(s), model->GetX0(s)};
            l.y = {model->GetY0(s), model->GetY1(s), model->GetY2(s), model->GetY0(s)};
            const double h0 = model->GetVertexHeight0(s);
            l.z = {h0, model->GetVertexHeight1(s), model->GetVertexHeight2(s), h0};
            lines.push_back(std::move(l));
        }
    }
    return WriteLines(EsriKind::Triangles, lines);
}

bool CEsriShapeExport::WriteContours()
{
    std::vector<Polyline> lines;
    CContours* contours = surface::GetContours(m_doc);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    if (contours && contours->OpenContourStream(m_doc.m_nCurrentSurface, stream, position) == 1) {
        std::int16_t major = 0, count = 0;
        double level = 0;
        Polyline l;
        // Each read delivers one contour, and any return other than 1 ends the loop.
        while (contours->ReadContour(stream, position, major, level, count, l.x, l.y) == 1) {
            // A contour has a single level, so each of its vertices gets it as height.
            l.z.assign(l.x.size(), OrZero(level));
            if (!l.x.empty()) lines.push_back(l);
            // Starts the next read with empty lists, so nothing of this contour can be left in the
            // next.
            l = Polyline{};
        }
        // Asked after the loop, since the loop itself does not tell the end of the stream from
        // damage. The contours read up to then are still written below.
        if (contours->WasStreamDamaged())
            m_prompt.Message(
                "The contour stream of the surface is damaged: the contours after the damage were "
                "not exported.");
    }
    return WriteLines(EsriKind::Contours, lines);
}

// Converts a job position by the georeference stored in the job. The northing comes first here,
// while the GridToGeo calls inside take the easting first. Both are passed by value, so the change
// to metres does not reach the caller. False means the settings do not allow a conversion or an
// inner step failed.
bool CEsriShapeExport::GridToLatLong(double northing, double easting, double& latitude,
                                     double& longitude)
{
    platform::Storage* root = m_doc.GetJobStorage();
    int type = 4, zone = 0, northern = 0, flZone = 0, flNorthern = 0;
    std::string stateZone;
    double benchLat = 0, benchLon = 0, rotation = 0;
    if (!ReadGeoidSettings(root, &type, &zone, &northern, &stateZone, &flZone, &flNorthern,
                           &benchLat, &benchLon, &rotation)) {
        // Settings that cannot be read leave type 0 and zone 0, and the UTM branch refuses a zone
        // of 0.
        type = 0;
        zone = 0;
    }
    const int unit = m_doc.m_nLengthUnit;
    auto toMetres = [unit](double& v) {
        if (unit != kUnitMetres) ConvertUnits(unit, kUnitMetres, &v);
    };
    switch (type) {
    case kGeoidUtmWgs84: {
        toMetres(northing);
        toMetres(easting);
        // Cleared before the checks, so a failure in this branch leaves zeros instead of an
        // earlier point's values.
        latitude = longitude = 0;
        if (zone < 1 || zone > 60) return false;
        Redfearn r;
        if (r.GridToGeo(easting, northing, zone, northern != 0) != 0) return false;
        latitude = r.latitude;
        longitude = r.longitude;
        return true;
    }
    case 1: {
        // StatePlaneToLatLong has no zone argument, so the job's zone is stored in the settings
        // before each call. It is given the job's unit, which is why this branch does not change
        // to metres.
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", stateZone);
        double h = 0;
        return StatePlaneToLatLong(unit, northing, easting, 0, latitude, longitude, h);
    }
    case kGeoidTrimbleFl2: {
        toMetres(northing);
        toMetres(easting);
        // Exactly one live master bench: with two, which one ties the grid is a guess.
        const auto benches = MasterBenches(m_doc.m_points);
        if (benches.size() != 1) return false;
        double bx = m_doc.m_points.GetX(benches[0]), by = m_doc.m_points.GetY(benches[0]);
        toMetres(bx);
        toMetres(by);
        Redfearn r;
        // The bench is converted by the full UTM formulas first; its latitude and longitude then
        // become the origin of the local transform that converts the point.
        if (r.GridToGeo(bx, by, flZone, flNorthern != 0) != 0) return false;
        const double bLat = r.latitude, bLon = r.longitude;
        gisTransform t(bLat, bLon, bx, by);
        if (t.GridToGeo(bx, by, flNorthern != 0) != 0) return false;
        // The transform may not return exactly the bench's own latitude, and the difference is
        // taken off the result. If the bench lies at -27.5 and comes back as -27.499999, the error
        // of 0.000001 is subtracted. It must be worked out before the next call, which overwrites
        // t.latitude.
        const double error = t.latitude - bLat;
        if (t.GridToGeo(easting, northing, flNorthern != 0) != 0) return false;
        longitude = t.longitude;
        latitude = t.latitude - error;
        return true;
    }
    case 3: {
        // The reference is kept in the object, so the search for the single bench is done once and
        // later vertices reuse it.
        if (!m_bench.IsEstablished()) {
            if (MasterBenches(m_doc.m_points).size() != 1) return false;
            if (!EstablishMasterBenchReference(m_bench, m_doc.m_points, unit, benchLat, benchLon))
                return false;
        }
        toMetres(northing);
        toMetres(easting);
        return GeoidLocalToLatLong(root, m_bench, easting, northing, &latitude, &longitude);
    }
    default:
        return false;
    }
}

bool CEsriShapeExport::WriteStrings2d()
{
    double lat = 0, lon = 0;
    // A trial position is converted before any file is opened, so a job without a usable
    // georeference gets one clear message. The resulting latitude and longitude are not used.
    if (!GridToLatLong(5000000, 500000, lat, lon)) return FailWith(kNeedGeoid);
    const std::vector<Polyline> lines = StringLines();
    const std::vector<DbfField> fields = {
        {"Date", 'D', 8, 0},  {"Time", 'C', 10, 0}, {"Version", 'C', 8, 0},
        {"Id", 'N', 4, 0},    {"Name", 'C', 48, 0}, {"Length", 'N', 9, 3},
        {"Dist1", 'N', 9, 3}, {"Dist2", 'N', 9, 3}, {"UniqueID", 'C', 16, 0}};
    CShapefileWriter writer(StemOf(EsriKind::Strings2d), SHPT_ARC, fields);
    if (!writer.Open()) return FailWith(writer.Error());
    int id = 1;
    for (const Polyline& l : lines) {
        std::vector<double> X, Y;
        double length = 0;
        for (std::size_t k = 0; k < l.x.size(); ++k) {
            // A single vertex that fails gives up the whole export, because this returns before
            // Finish is reached.
            if (!GridToLatLong(l.y[k], l.x[k], lat, lon)) {
                return FailWith(Format(
                    "The string %s could not be converted to latitude and longitude: nothing "
                    "was written.",
                    l.name.c_str()));
            }
            // Longitude is X and latitude is Y, the usual axis order of geographic shapefiles.
            X.push_back(lon);
            Y.push_back(lat);
            // Lengths are summed from the job coordinates, since distances between degrees would
            // mean nothing. Points at 0,0 then 3,4 then 3,10 give 5 + 6 = 11. An arc counts as the
            // sum of its chords.
            if (k > 0) length += PointDistance(l.x[k - 1], l.y[k - 1], l.x[k], l.y[k]);
        }
        // Left-justified to the four characters of the Id column, so 7 becomes "7" and three
        // spaces.
        const std::string idText = Format("%-4d", id++).substr(0, 4);
        if (!writer.Add(
                X, Y, {},
                {"20220620", "12:21:08pm", "9.25    ", idText, l.name, Format("%9.3f", length),
                 Format("%9.3f", 0.0), Format("%9.3f", 0.0), "589332141CCCB   "}))
            break;
    }
    // The vertices are in degrees, so this file takes the geographic text and not the job's UTM
    // projection.
    if (!writer.Finish(GeographicProjectionText())) return FailWith(writer.Error());
    m_prompt.Message(Format("Files created:\r\n%s\r\n%s\r\n%s", writer.ShpPath().c_str(),
                            writer.ShxPath().c_str(), writer.DbfPath().c_str()));
    return true;
}

std::vector<EsriKind> RunEsriShapeExport(CBrantlowDoc& doc, const EsriShapeOptions& options,
                                         platform::Prompt& prompt)
{
    // The plan's surface, not one an earlier command left loaded.
    if (options.surface > 0) surface::MakeCurrent(doc, options.surface);
    CEsriShapeExport e(doc, prompt, options.fileName);
    std::vector<EsriKind> written, failed;
    // An unticked kind enters neither list. A kind that fails does not stop those after it; it is
    // named in the closing message.
    auto run = [&](bool ticked, EsriKind kind, bool (CEsriShapeExport::*write)()) {
        if (!ticked) return;
        ((e.*write)() ? written : failed).push_back(kind);
    };
    run(options.points, EsriKind::Points, &CEsriShapeExport::WritePoints);
    run(options.strings, EsriKind::Strings3d, &CEsriShapeExport::WriteStrings3d);
    run(options.triangles, EsriKind::Triangles, &CEsriShapeExport::WriteTriangles);
    run(options.contours, EsriKind::Contours, &CEsriShapeExport::WriteContours);
    run(options.strings2d, EsriKind::Strings2d, &CEsriShapeExport::WriteStrings2d);
    if (written.empty() && failed.empty()) return written;  // nothing asked, nothing to tell
    std::string text = kFilesCreatedHeading;
    for (EsriKind k : written) {
        // StemOf also names the files for the writers, so the list shown matches what they
        // created.
        const std::string stem = e.StemOf(k);
        text += Format("%s.shp\n%s.shx\n%s.dbf\n\n", stem.c_str(), stem.c_str(), stem.c_str());
    }
    if (!failed.empty()) {
        text += "Not written:\n";
        for (EsriKind k : failed) text += e.StemOf(k) + ".shp\n";
    }
    prompt.Message(text);
    return written;
}

namespace {
std::vector<std::string> ExistingOf(const std::string& stem)
{
    std::vector<std::string> found;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        // With an error code, exists does not throw; a path that cannot be examined counts as
        // absent.
        std::error_code ec;
        if (std::filesystem::exists(stem + ext, ec)) found.push_back(stem + ext);
    }
    return found;
}
}  // namespace

std::vector<std::string> EsriFilesThatExist(CBrantlowDoc& doc, const EsriShapeOptions& options)
{
    // The export object is built here just for StemOf, so the names checked are those a later run
    // would write. It needs a prompt, and this one keeps the check from using the caller's.
    platform::ScriptedPrompt silent;
    CEsriShapeExport e(doc, silent, options.fileName);
    std::vector<std::string> found;
    const std::pair<bool, EsriKind> kinds[] = {{options.points, EsriKind::Points},
                                               {options.strings, EsriKind::Strings3d},
                                               {options.triangles, EsriKind::Triangles},
                                               {options.contours, EsriKind::Contours},
                                               {options.strings2d, EsriKind::Strings2d}};
    for (const auto& [ticked, kind] : kinds) {
        if (!ticked) continue;
        for (auto& f : ExistingOf(e.StemOf(kind))) found.push_back(f);
    }
    return found;
}

std::string ReplaceQuestion(const std::vector<std::string>& files)
{
    std::string text =
        files.size() == 1 ? "This file exists already:\n" : "These files exist already:\n";
    // Keeps the question to a readable size: 20 files list 15 names and then "and 5 more".
    const std::size_t shown = std::min<std::size_t>(files.size(), 15);
    for (std::size_t i = 0; i < shown; ++i) text += files[i] + "\n";
    if (files.size() > shown) text += Format("and %zu more\n", files.size() - shown);
    return text + "\nReplace them?";
}

// ---- Smart Level ------------------------------------------------------------------------------

std::string SmartLevelStem(const std::string& fileName)
{
    // The writers and the checks for existing files both take their names from here, so a change
    // affects them together.
    return core::WithoutExtension(fileName, ".shp");
}

std::vector<std::string> SmartLevelFilesThatExist(const std::string& fileName)
{
    return ExistingOf(SmartLevelStem(fileName));
}

// The callback runs between Open and Finish and must not keep the writer, which is local to this
// call. The paths in the result are filled in only after Finish succeeds.
bool WriteLineShapefile(const std::string& fileName, const std::vector<DbfField>& fields,
                        platform::Prompt& prompt,
                        const std::function<void(CShapefileWriter&)>& addLines, LineShapeFiles& out)
{
    // The same shape type that WriteLines passes as SHPT_ARCZ.
    constexpr int kShapePolyLineZ = 13;
    CShapefileWriter writer(SmartLevelStem(fileName), kShapePolyLineZ, fields);
    if (!writer.Open()) {
        prompt.Message(kUnableToOpenOutput);
        return false;
    }
    addLines(writer);
    // Set before Finish, so after a failure the count can be above zero while written is still as
    // the caller had it.
    out.records = writer.Records();
    if (!writer.Finish()) {
        prompt.Message(writer.Error().empty() ? std::string(kUnableToOpenOutput) : writer.Error());
        return false;
    }
    out.written = true;
    out.shp = writer.ShpPath();
    out.shx = writer.ShxPath();
    out.dbf = writer.DbfPath();
    return true;
}

// Lays square cells over the extent of the valid triangles and writes one polygon for each cell
// whose centre has a design height. The extent is found first, then the cell count is checked, and
// only then are files opened, so a grid that is too large leaves none behind.
SmartLevelResult WriteGridShapefile(CBrantlowDoc& doc, const std::string& fileName, double gridSize,
                                    platform::Prompt& prompt)
{
    SmartLevelResult result;
    FormTri* model = surface::CurrentSurfaceModel(doc);
    // The limits start inside out, so the first corner replaces them. With no valid triangle the
    // maximum stays below the minimum, which the tests below take as nothing to cover.
    double minX = 1e15, minY = 1e15, maxX = -1e15, maxY = -1e15;
    if (model)
        for (int s = 0; s < model->GetTriangleCount(); ++s) {
            if (!model->ValidateTriangle(s)) continue;
            for (double x : {model->GetX0(s), model->GetX1(s), model->GetX2(s)}) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
            for (double y : {model->GetY0(s), model->GetY1(s), model->GetY2(s)}) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    // A size of zero would never advance the loops below, so small sizes are raised to
    // kSmallestCell. A size that is not finite is replaced by it as well.
    const double side = std::isfinite(gridSize) ? std::max(gridSize, kSmallestCell) : kSmallestCell;
    if (maxX > minX && maxY > minY) {
        // The 0.001 matches the loop limits below and avoids a sliver column: a width of 100.0005
        // with side 10 gives 10 columns, not 11.
        const double columns = std::ceil((maxX - minX - 0.001) / side);
        const double rows = std::ceil((maxY - minY - 0.001) / side);
        // The product is formed in double, so a huge grid cannot overflow an integer before it is
        // refused.
        if (columns * rows > static_cast<double>(kMostCells)) {
            prompt.Message(Format(
                "A grid of %.0f by %.0f cells of side %g is too large to export (at most %lld "
                "cells).\nChoose a larger grid size.",
                columns, rows, side, static_cast<long long>(kMostCells)));
            return result;
        }
    }
    const std::string stem = SmartLevelStem(fileName);
    CShapefileWriter writer(
        stem, SHPT_POLYGONZ,
        {{"CUT-FILL", 'N', 20, 4}, {"ELEVATION", 'N', 20, 4}, {"DSN ELEV", 'N', 20, 4}});
    if (!writer.Open()) {
        prompt.Message(writer.Error());
        return result;
    }
    bool ok = true;
    if (model && maxX > minX && maxY > minY) {
        // The last column and row may reach past the extent: a width of 25 with side 10 gives
        // cells from 0, 10 and 20, ending at 30. The flag is in both conditions so that a refused
        // record ends both loops.
        for (double x = minX; ok && x < maxX - 0.001; x += side)
            for (double y = minY; ok && y < maxY - 0.001; y += side) {
                const double cx = x + side / 2, cy = y + side / 2;
                const double d = model->DesignHeightAt(cx, cy);
                // Written as a negated comparison so that NaN is skipped too.
                if (!(std::fabs(d) < 1e10)) continue;
                double n = model->NaturalHeightAt(cx, cy);
                // A cell without a natural height stays in with 0 for it, so its CUT-FILL equals
                // the design height.
                if (!(std::fabs(n) <= 1e10)) n = 0;
                // The ring runs up, right, down and back to its start, which is clockwise, as
                // shapefiles expect of an outer ring. CUT-FILL is design minus natural: 102 over
                // 100.5 gives 1.5, and a positive value means fill.
                ok =
                    writer.Add({x, x, x + side, x + side, x}, {y, y + side, y + side, y, y}, {},
                               {Format("%20.4f", d - n), Format("%20.4f", n), Format("%20.4f", d)});
                if (ok) ++result.cells;
            }
    }
    int type = -1, zone = 0, northern = 1;
    std::string projection;
    // The same rule as CEsriShapeExport::Projection, repeated because this route has no such
    // object.
    if (GetGeoidType(doc.GetJobStorage(), &type) && type == kGeoidUtmWgs84 &&
        GetGeoidUtmZone(doc.GetJobStorage(), &zone, &northern))
        projection = UtmProjectionText(zone, northern != 0, doc.m_nLengthUnit);
    if (!writer.Finish(projection)) {
        prompt.Message(writer.Error());
        // The cells were counted as they were added, so the count is taken back when the files
        // could not be completed.
        result.cells = 0;
        return result;
    }
    result.written = true;
    result.shp = writer.ShpPath();
    result.shx = writer.ShxPath();
    result.dbf = writer.DbfPath();
    prompt.Message(
        Format("Following files have been created.\r\n   %s\r\n   %s\r\n   %s\r\n   number valid "
               "grids %lld",
               result.shp.c_str(), result.shx.c_str(), result.dbf.c_str(),
               static_cast<long long>(result.cells)));
    return result;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

const DeclareExportFormat kSmartLevelExport{{
    .command = exportfmt::kCommandExportShapeSmartLevel,
    .label = "Shape File (Smart Level)",
    .runs = "CExportShapeSmartLevel",
    .extension = "shp",
}};

const DeclareExportFormat kEsriShapeExport{{
    .command = exportfmt::kCommandExportEsriShape,
    .label = "2D ESRI Shape",
    .runs = "CExportEsriShp",
    .extension = "shp",
}};

}  // namespace
}  // namespace exportfmt
