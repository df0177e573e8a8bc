/*
 * Gathers a machine design from the job document and writes it as a file. WriteDesignFile drives
 * the export: it fills the local coordinate columns, then builds header, bench marks, linework and
 * grids into m_input, which AssembleMachineDesign turns into bytes. Points travel from job
 * coordinates through ToLocal to the local frame, and from there to offsets from the master bench,
 * turned by the field rotation and in file units; grid points take the reverse path so that the
 * surfaces can be sampled at job coordinates. The remaining functions set up the folders and
 * supply texts, convergence and point counts.
 */
#include "export/TrimbleMachineExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "document/MachineFileHelpers.h"
#include "export/ExportFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"

using core::kUnitFeet;
using core::kUnitMetres;
using surface::GetDocumentPlanViews;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace exportfmt {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Infinities, NaN and huge markers such as kMachineMissing (1e15) all count as no height.
bool Present(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e10;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool BeginsWith(const std::string& s, const char* p)
{
    return s.rfind(p, 0) == 0;
}

bool IsMetric(int unit)
{
    return unit == kUnitMetres;
}

}  // namespace

const std::vector<std::string>& AgGpsFolderNames()
{
    static const std::vector<std::string> names = {
        "AB Lines",           "Autopilot",     "Data Dictionary", "Designs",   "Diagnostics",
        "Multiplane Designs", "Prescriptions", "Productivity",    "Summaries", "VRC"};
    return names;
}

// Creates the folder tree and returns one text for the user: failures first, then folders that
// were already there, or the plain success text when there were neither. An existing folder is not
// a failure, so the call can be repeated. AgGPS heads the list because create_directory makes a
// single level and the others lie inside it.
std::string CreateAgGpsFolders(const std::string& rootIn)
{
    std::string root = rootIn;
    if (!root.empty() && root.back() != '/' && root.back() != '\\' && root.back() != ':')
        root += '/';
    std::vector<std::string> folders = {root + "AgGPS"};
    for (const std::string& name : AgGpsFolderNames()) folders.push_back(root + "AgGPS/" + name);
    std::string existed, failed;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) {
            existed += Format("Folder %s already exists\r\n", folder.c_str());
            continue;
        }
        if (!std::filesystem::create_directory(folder, ec) || ec)
            failed += Format("Folder %s could not be created (%s)\r\n", folder.c_str(),
                             ec.message().c_str());
    }
    if (!failed.empty()) return failed + (existed.empty() ? "" : "\r\n" + existed);
    if (existed.empty()) return kGpsFoldersSetUp;
    return existed +
           "\r\nOne or more folders already exist\r\nPut .gps file into the 'Multiplane Designs' "
           "folder";
}

std::string GpsCreatedText(const std::string& path, bool rzt)
{
    std::string text = rzt ? "RZT specific file\r\n" : "";
    text += Format("File %s has been created", path.c_str());
    const std::string viewer =
        platform::CurrentSettings().GetString("TrimbleGPS", kGpsViewerSetting, "");
    if (!viewer.empty())
        text +=
            "\r\nWe suggest that you check the position\r\nof the file with google maps\r\nusing "
            "our online viewer "
            "at\r\n" +
            viewer;
    return text;
}

std::vector<std::int32_t> CExportGPS::MasterBenchCandidates() const
{
    const CPointDatabase& p = m_doc.m_points;
    std::vector<std::int32_t> found;
    // The outer loop runs over the prefixes, so "mb" points come before "bm" points whatever their
    // record order. Records with a negative point number are passed over.
    for (const char* prefix : {"mb", "bm"})
        for (std::int32_t i = 0; i < p.GetCount(); ++i)
            if (p.GetPointNumber(i) >= 0 && BeginsWith(Lower(p.GetCode(i)), prefix))
                found.push_back(i);
    return found;
}

// Picks the origin of the file. A chosen point number wins if it can still be found; otherwise the
// only point whose code begins with "mb" is taken. Two such points give -1 instead of a guess, and
// a "bm" point serves only when chosen explicitly.
std::int32_t CExportGPS::MasterBenchRecord() const
{
    const CPointDatabase& p = m_doc.m_points;
    if (m_options.masterBench > 0) {
        const std::int32_t r = p.FindPoint(m_options.masterBench, false);
        if (r >= 0 && p.GetPointNumber(r) >= 0) return r;
    }
    std::int32_t only = -1;
    for (std::int32_t i : MasterBenchCandidates()) {
        if (!BeginsWith(Lower(p.GetCode(i)), "mb")) continue;
        if (only >= 0) return -1;
        only = i;
    }
    return only;
}

// Produces the convergence as display text. True with an empty text means there is nothing to
// show, for instance without a master bench or after a failed conversion; false is returned only
// after a message about the zone. It also refills the local columns, so member state changes here.
bool CExportGPS::Convergence(platform::Prompt& prompt, std::string& text)
{
    text.clear();
    const GpsExportOptions& o = m_options;
    if (o.georeference == GpsGeoreference::LatLonOfMb) return true;
    const CPointDatabase& p = m_doc.m_points;
    const std::int32_t mb = MasterBenchRecord();
    FillLocalColumns();
    if (o.georeference == GpsGeoreference::Utm) {
        if (mb < 0) return true;
        if (o.utmZone < 1 || o.utmZone > 60) {
            prompt.Message(kGpsBadUtmZone);
            return false;
        }
        double e = m_localE[static_cast<std::size_t>(mb)],
               n = m_localN[static_cast<std::size_t>(mb)];
        if (!IsMetric(m_doc.m_nLengthUnit)) {
            ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &e);
            ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &n);
        }
        Redfearn r;
        if (r.GridToGeo(e, n, o.utmZone, o.hemisphere == 1) != 0) return true;
        const double lat = r.latitude, lon = r.longitude;
        // The convergence is read after this second conversion, which takes the bench's latitude
        // and longitude back to its own zone. It is in radians, hence the factor: 0.0174533 shows
        // as 1.000000.
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) return true;
        text = Format("%.6f dec degs", r.convergence * 180.0 / kPi);
        return true;
    }
    if (o.zoneText.empty()) {
        prompt.Message(kGpsNoStateZone);
        return false;
    }
    // strtol stops at the first character that is not a digit, so "405 abc" counts as zone 405,
    // while text without leading digits gives 0 and is refused.
    const long zone = std::strtol(o.zoneText.c_str(), nullptr, 10);
    if (zone < 1 || zone > 9999) {
        prompt.Message(kGpsBadZoneNumber);
        return false;
    }
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", o.zoneText);
    if (mb < 0) return true;
    double lat = 0, lon = 0, h = 0, c = 0;
    if (StatePlaneToLatLong(m_doc.m_nLengthUnit, m_localN[static_cast<std::size_t>(mb)],
                            m_localE[static_cast<std::size_t>(mb)], p.GetHeight(mb), lat, lon, h) &&
        StatePlaneConvergence(m_doc.m_nLengthUnit, lat, lon, c))
        text = Format("%.6f", c);
    return true;
}

double GpsSpacing(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Spacing never drops below 1 file unit: "0.5", "abc" and empty text all give 1, whereas "2.5
    // m" gives 2.5. The grid loops and divisions rely on this.
    if (end == text.c_str() || !std::isfinite(v) || v < 1) return 1;
    return v;
}

CExportGPS::CExportGPS(CBrantlowDoc& doc) : m_doc(doc) {}

// Turns a point by taking its bearing and distance from the centre, adding the angle (degrees,
// where bearings are radians) and plotting it again. A negative bearing means that the point
// coincides with the centre and stays put.
void CExportGPS::RotateAboutPoint(double cx, double cy, double angle, double& x, double& y)
{
    const double d = PointDistance(cx, cy, x, y);
    double b = PointBearing(cx, cy, x, y);
    if (b < 0) return;  // the centre itself
    b += angle * kPi / 180;
    double dx = 0, dy = 0;
    PolarOffset(b, d, &dx, &dy);
    x = cx + dx;
    y = cy + dy;
}

// Takes a job coordinate to the local frame, pivoting on the bench's job position m_mbX, m_mbY.
// Without a bench, or with the matching rotation option off, the point is unchanged. The bench
// fields and, for state plane, m_convergence must be set beforehand, as FillLocalColumns does.
bool CExportGPS::ToLocal(double& x, double& y) const
{
    if (m_mbRecord < 0) return true;
    const GpsExportOptions& o = m_options;
    switch (o.georeference) {
    case GpsGeoreference::Utm:
        if (o.rotateToTrimbleLocal)
            return UtmToLocalPoint(m_doc.m_nLengthUnit, o.hemisphere == 1, o.utmZone, m_mbX, m_mbY,
                                   &x, &y);
        return true;
    case GpsGeoreference::StatePlane:
        if (o.rotateToTrimbleLocal) RotatePointAnticlockwise(m_convergence, m_mbX, m_mbY, x, y);
        return true;
    case GpsGeoreference::LatLonOfMb:
        if (o.rotateManual) RotateAboutPoint(m_mbX, m_mbY, o.manualAngle, x, y);
        return true;
    }
    return true;
}

// Undoes ToLocal, so each branch must mirror it with the opposite angle. The pivot here is the
// bench's local position m_mbE, m_mbN, which is known only once FillLocalColumns has finished.
bool CExportGPS::FromLocal(double& x, double& y) const
{
    if (m_mbRecord < 0) return true;
    const GpsExportOptions& o = m_options;
    switch (o.georeference) {
    case GpsGeoreference::Utm:
        if (o.rotateToTrimbleLocal)
            return LocalToUtmPoint(m_doc.m_nLengthUnit, o.hemisphere == 1, o.utmZone, m_mbE, m_mbN,
                                   &x, &y);
        return true;
    case GpsGeoreference::StatePlane:
        if (o.rotateToTrimbleLocal) RotatePointAnticlockwise(-m_convergence, m_mbE, m_mbN, x, y);
        return true;
    case GpsGeoreference::LatLonOfMb:
        if (o.rotateManual) RotateAboutPoint(m_mbE, m_mbN, -o.manualAngle, x, y);
        return true;
    }
    return true;
}

double CExportGPS::JobToFile(double v) const
{
    // File unit 1 is feet and any other value is metres. JobToFile and FileToJob must stay exact
    // inverses, since grid edges are found through one and sampled through the other.
    const int fileUnit = m_options.fileUnit == 1 ? kUnitFeet : kUnitMetres;
    const int job = m_doc.m_nLengthUnit;
    if ((fileUnit == kUnitMetres) == IsMetric(job)) return v;  // feet, survey feet and feet alike
    ConvertUnits(job, fileUnit, &v);
    return v;
}

double CExportGPS::FileToJob(double v) const
{
    const int fileUnit = m_options.fileUnit == 1 ? kUnitFeet : kUnitMetres;
    const int job = m_doc.m_nLengthUnit;
    if ((fileUnit == kUnitMetres) == IsMetric(job)) return v;
    ConvertUnits(fileUnit, job, &v);
    return v;
}

// Expects an offset from the master bench in job units. The field rotation is subtracted from the
// bearing: with a rotation of 30, a point on bearing 30 ends on bearing 0. A zero offset has no
// bearing and stays zero.
void CExportGPS::ToFileFrame(double dx, double dy, double& x, double& y) const
{
    x = dx;
    y = dy;
    if (m_options.useFieldRotation) {
        const double d = PointDistance(0, 0, dx, dy);
        const double b = PointBearing(0, 0, dx, dy);
        if (b >= 0) PolarOffset(b - m_options.fieldRotation * kPi / 180, d, &x, &y);
    }
    x = JobToFile(x);
    y = JobToFile(y);
}

// Computes local coordinates for every record, including those with negative point numbers, so the
// columns can be indexed by record number. The order matters: bench position and convergence come
// first because ToLocal uses them, and m_mbE, m_mbN are read back afterwards from the bench's own
// converted entry. Call it again after points or georeference options change.
void CExportGPS::FillLocalColumns()
{
    const CPointDatabase& p = m_doc.m_points;
    const std::int32_t count = p.GetCount();
    m_mbRecord = MasterBenchRecord();
    if (m_mbRecord >= 0) {
        m_mbX = p.GetX(m_mbRecord);
        m_mbY = p.GetY(m_mbRecord);
    }
    if (m_mbRecord >= 0 && m_options.georeference == GpsGeoreference::StatePlane &&
        m_options.rotateToTrimbleLocal) {
        double lat = 0, lon = 0, h = 0, c = 0;
        if (StatePlaneToLatLong(m_doc.m_nLengthUnit, m_mbY, m_mbX, 0, lat, lon, h) &&
            StatePlaneConvergence(m_doc.m_nLengthUnit, lat, lon, c))
            m_convergence = c;
    }
    m_localE.assign(static_cast<std::size_t>(count), 0);
    m_localN.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        double x = p.GetX(i), y = p.GetY(i);
        ToLocal(x, y);
        m_localE[static_cast<std::size_t>(i)] = x;
        m_localN[static_cast<std::size_t>(i)] = y;
    }
    if (m_mbRecord >= 0) {
        m_mbE = m_localE[static_cast<std::size_t>(m_mbRecord)];
        m_mbN = m_localN[static_cast<std::size_t>(m_mbRecord)];
    }
}

// Fills in the bench's latitude, longitude and height, or shows why it cannot and returns false.
// It reads m_mbE and m_mbN, so FillLocalColumns must have run, and it sets m_mbHeight, which the
// bench mark and grid builders subtract from their heights.
bool CExportGPS::BuildHeaderBlock(platform::Prompt& prompt)
{
    const CPointDatabase& p = m_doc.m_points;
    const std::int32_t mb = MasterBenchRecord();
    if (mb < 0) {
        // The file has one origin: two points that could both be it are a
        // question only the user can settle, in the dialog's bench list.
        std::vector<std::int32_t> benches;
        // A single "mb" point would already have been accepted by MasterBenchRecord, so this list
        // holds either none or at least two.
        for (std::int32_t i : MasterBenchCandidates())
            if (BeginsWith(Lower(p.GetCode(i)), "mb")) benches.push_back(i);
        if (benches.size() > 1)
            prompt.Message(Format(kGpsChooseMasterBench, benches.size(),
                                  p.GetPointNumber(benches[0]), p.GetPointNumber(benches[1])));
        else
            prompt.Message(kGpsNoMasterBench);
        return false;
    }
    m_mbHeight = p.GetHeight(mb);
    if (!Present(m_mbHeight)) {
        prompt.Message(kGpsBenchWithoutHeight);
        return false;
    }
    const GpsExportOptions& o = m_options;
    double lat = 0, lon = 0;
    switch (o.georeference) {
    case GpsGeoreference::StatePlane: {
        if (o.zoneText.empty()) {
            prompt.Message(kGpsNoStateZone);
            return false;
        }
        const long zone = std::strtol(o.zoneText.c_str(), nullptr, 10);
        if (zone < 1 || zone > 9999) {
            prompt.Message(kGpsBadZoneNumber);
            return false;
        }
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", o.zoneText);
        double h = 0, c = 0;
        // The state plane conversion takes the northing before the easting, whereas GridToGeo
        // below takes the easting first.
        if (!StatePlaneToLatLong(m_doc.m_nLengthUnit, m_mbN, m_mbE, m_mbHeight, lat, lon, h)) {
            prompt.Message(
                "The master bench could not be converted from the state plane zone to latitude and "
                "longitude.");
            return false;
        }
        if (StatePlaneConvergence(m_doc.m_nLengthUnit, lat, lon, c)) m_convergence = c;
        break;
    }
    case GpsGeoreference::LatLonOfMb:
        lat = o.latitude;
        lon = o.longitude;
        break;
    case GpsGeoreference::Utm: {
        if (o.utmZone < 1 || o.utmZone > 60) {
            prompt.Message(kGpsBadUtmZone);
            return false;
        }
        double e = m_mbE, n = m_mbN;
        if (!IsMetric(m_doc.m_nLengthUnit)) {
            ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &e);
            ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &n);
        }
        Redfearn r;
        if (r.GridToGeo(e, n, o.utmZone, o.hemisphere == 1) != 0) {
            prompt.Message(
                "The master bench could not be converted from UTM to latitude and longitude.");
            return false;
        }
        lat = r.latitude;
        lon = r.longitude;
        break;
    }
    }
    m_input.latitude = lat;
    m_input.longitude = lon;
    m_input.benchHeight = JobToFile(m_mbHeight);
    return true;
}

void CExportGPS::BuildBenchMarkBlock()
{
    const CPointDatabase& p = m_doc.m_points;
    m_input.benches.clear();
    for (std::int32_t i = 0; i < p.GetCount(); ++i) {
        if (p.GetPointNumber(i) < 0) continue;
        const std::string code = p.GetCode(i);
        // Here "bm" may stand anywhere in the code, so "TBM1" is written as a bench mark although
        // it is no candidate for the master bench, which needs the prefix. A bench mark without a
        // height is kept and marked missing.
        if (Lower(code).find("bm") == std::string::npos) continue;
        MachineDesignBench b;
        b.code = code;
        ToFileFrame(m_localE[static_cast<std::size_t>(i)] - m_mbE,
                    m_localN[static_cast<std::size_t>(i)] - m_mbN, b.x, b.y);
        const double h = p.GetHeight(i);
        b.dh = Present(h) ? JobToFile(h - m_mbHeight) : kMachineMissing;
        m_input.benches.push_back(std::move(b));
    }
}

bool CExportGPS::SectionAllowed() const
{
    CDocumentPlanViews* views = GetDocumentPlanViews();
    return views && views->GetPlanView(m_doc);
}

void CExportGPS::BuildLineworkBlock()
{
    m_input.lines.clear();
    auto toFrame = [&](double x, double y, std::vector<std::pair<double, double>>& line) {
        // Section outlines and strings come in job coordinates, so each vertex passes through the
        // same two conversions as the points before it is stored.
        ToLocal(x, y);
        double fx = 0, fy = 0;
        ToFileFrame(x - m_mbE, y - m_mbN, fx, fy);
        line.emplace_back(fx, fy);
    };
    if (m_options.sectionLines && SectionAllowed()) {
        if (CField* field = fields::GetField(m_doc)) {
            for (int s = 0; s < field->GetSectionCount(); ++s) {
                std::vector<double> X, Y;
                field->GetSectionOutline(s, X, Y);
                std::vector<std::pair<double, double>> line;
                for (std::size_t v = 0; v < X.size() && v < Y.size(); ++v)
                    toFrame(X[v], Y[v], line);
                m_input.lines.push_back(std::move(line));
            }
        }
    }
    if (m_options.visibleStrings) {
        // Arcs become short chords, because the linework records hold plain vertices; the step is
        // given in job units.
        const double step = IsMetric(m_doc.m_nLengthUnit) ? 5.0 : 15.0;
        for (const auto& folder : m_doc.m_folders) {
            CStringStore* store = folder ? folder->GetStore() : nullptr;
            if (!store) continue;
            for (int i = 0; i < store->GetStringCount(); ++i) {
                const int V = store->GetVertexCount(i);
                if (!store->IsStringVisible(i) || V < 2) continue;
                std::vector<std::pair<double, double>> line;
                for (int v = 0; v < V; ++v) {
                    // A non-zero type byte marks the middle vertex of an arc running from the
                    // vertex before it to the one after. The vertex before it is left to the arc's
                    // points. With types 0, 0, 1, 0, vertex 0 is added directly, vertex 1 is
                    // skipped, vertex 2 adds the arc from 1 to 3, and vertex 3 is added directly.
                    if (v + 1 < V && store->GetVertexTypeByte(i, v + 1) != 0) continue;
                    const int type = store->GetVertexTypeByte(i, v);
                    double x = 0, y = 0, z = 0;
                    if (type == 0) {
                        if (store->GetVertexCoordinates(i, v, &x, &y, &z, 0)) toFrame(x, y, line);
                        continue;
                    }
                    double sx, sy, sz, ex, ey, ez;
                    if (v >= 1 && v + 1 < V &&
                        store->GetVertexCoordinates(i, v - 1, &sx, &sy, &sz, 0) &&
                        store->GetVertexCoordinates(i, v, &x, &y, &z, 0) &&
                        store->GetVertexCoordinates(i, v + 1, &ex, &ey, &ez, 0)) {
                        std::vector<double> AX, AY, AZ;
                        AddArcPoints(AX, AY, AZ, sx, sy, sz, x, y, z, ex, ey, ez, type < 0 ? -1 : 1,
                                     step);
                        for (std::size_t k = 0; k < AX.size(); ++k) toFrame(AX[k], AY[k], line);
                    }
                }
                if (!line.empty()) m_input.lines.push_back(std::move(line));
            }
        }
    }
}

// Finds the box, in the turned file frame, around the points that have a design height. Bench
// points are left out, as one standing far off would stretch the grid. An unusable section choice
// returns the untouched extents, which callers test with Empty(). The local columns must match the
// current points, since they are indexed by record.
GpsGridExtents CExportGPS::GetGridExtents() const
{
    GpsGridExtents e;
    const CPointDatabase& p = m_doc.m_points;
    CField* field = m_options.oneSectionOnly ? fields::GetField(m_doc) : nullptr;
    if (m_options.oneSectionOnly &&
        (!field || m_options.section < 0 || m_options.section >= field->GetSectionCount() ||
         !SectionAllowed()))
        return e;
    // 90 stands for a frame that is not turned; a field rotation of 30 gives 120. BuildGridBlocks
    // must use the same bearing to get back to the job.
    const double bearing = 90 + (m_options.useFieldRotation ? m_options.fieldRotation : 0);
    for (std::int32_t i = 0; i < p.GetCount(); ++i) {
        if (p.GetPointNumber(i) < 0) continue;
        // The section test takes job coordinates, unlike the extents, which use the local columns.
        if (field && !field->IsPointInSection(m_options.section, p.GetX(i), p.GetY(i))) continue;
        if (!Present(p.GetDesignHeight(i))) continue;
        const std::string code = Lower(p.GetCode(i));
        if (BeginsWith(code, "mb") || BeginsWith(code, "bm")) continue;
        double x = m_localE[static_cast<std::size_t>(i)], y = m_localN[static_cast<std::size_t>(i)];
        ToRotatedFrame(m_mbE, m_mbN, bearing, &x, &y);
        x = JobToFile(x);
        y = JobToFile(y);
        e.xmin = std::min(e.xmin, x);
        e.xmax = std::max(e.xmax, x);
        e.ymin = std::min(e.ymin, y);
        e.ymax = std::max(e.ymax, y);
    }
    return e;
}

void CExportGPS::SnapGridExtents(double s, double m, bool allowRectangular, bool feet,
                                 GpsGridExtents& e)
{
    if (!(s >= 1)) s = 1;
    if (!std::isfinite(m)) m = 0;
    // The margin counts only in whole spacings, and one further spacing is added on each side.
    // With s = 10 and m = 25, widen is 20, so x from 3 to 47 becomes 0 - 10 - 20 = -30 to 50 + 10
    // + 20 = 80.
    const double widen = std::floor(m / s) * s;
    // Extents on a multiple of the spacing stay there whatever the rounding of the frame's turn.
    constexpr double kSlack = 1e-9;
    e.xmin = std::floor(e.xmin / s + kSlack) * s - s - widen;
    e.xmax = std::ceil(e.xmax / s - kSlack) * s + s + widen;
    e.ymin = std::floor(e.ymin / s + kSlack) * s - s - widen;
    e.ymax = std::ceil(e.ymax / s - kSlack) * s + s + widen;
    if (allowRectangular) return;
    const double wx = e.xmax - e.xmin, wy = e.ymax - e.ymin;
    // The shorter side grows about its middle to make a square. With x from -30 to 80 and y from
    // -20 to 70, the width 110 beats 90, and y becomes 25 - 55 = -30 to 80.
    if (wx > wy) {
        const double mid = (e.ymin + e.ymax) / 2;
        e.ymin = mid - wx / 2;
        e.ymax = mid + wx / 2;
    } else {
        const double mid = (e.xmin + e.xmax) / 2;
        e.xmin = mid - wy / 2;
        e.xmax = mid + wy / 2;
    }
    if (feet) {
        // Centring can leave edges on half feet, while feet positions are stored as whole numbers.
        // Both ends move by the same fraction, so -27.5 becomes -28 and the width, and with it the
        // point count, is kept.
        const double dx = e.xmin - std::floor(e.xmin), dy = e.ymin - std::floor(e.ymin);
        e.xmin -= dx;
        e.xmax -= dx;
        e.ymin -= dy;
        e.ymax -= dy;
    }
}

// Repeats the spacing, extents and snapping steps of BuildGridBlocks, so the two must be changed
// together or the preview will disagree with the file. It relies on the local columns already
// being filled and returns a default Preview when no point qualifies.
CExportGPS::Preview CExportGPS::UpdatePointCounts()
{
    Preview p;
    const double s = GpsSpacing(m_options.spacingText);
    GpsGridExtents e = GetGridExtents();
    if (e.Empty()) return p;
    SnapGridExtents(s, std::strtod(m_options.marginText.c_str(), nullptr),
                    m_options.allowRectangular, m_options.fileUnit == 1, e);
    p.nx = MachineGridCount(e.xmin, e.xmax, s);
    p.ny = MachineGridCount(e.ymin, e.ymax, s);
    p.originX = e.xmin;
    p.originY = e.ymin;
    return p;
}

// Samples the design surface over the whole grid, then the natural surface at the same points.
// Written means only that the grids are ready for assembly; nothing reaches the disk here. A
// missing design surface or design height stops the export, while a missing natural surface merely
// leaves the cut/fill values empty.
GpsExportOutcome CExportGPS::BuildGridBlocks(platform::Prompt& prompt, platform::Progress& progress,
                                             const std::atomic<bool>* running)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    FormTri* model = surface::GetWorkingModel(m_doc);
    int designAt = -1;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (s->GetKind() == kSurfaceDesign && s->GetName() == m_options.designSurface) {
            designAt = i;
            break;
        }
    }
    if (designAt < 0 || !model) {
        prompt.Message(kGpsNoDesignSurface);
        return GpsExportOutcome::GridFailed;
    }
    surface::ReloadSurfaceIntoModel(*model, list->PeekAt(designAt)->GetNumber(), kSurfaceDesign);
    if (CDocumentPlanViews* views = GetDocumentPlanViews()) views->SelectSurface(m_doc, designAt);

    const double s = GpsSpacing(m_options.spacingText);
    GpsGridExtents e = GetGridExtents();
    if (e.Empty()) {
        prompt.Message(kGpsNoDesignHeights);
        return GpsExportOutcome::GridFailed;
    }
    SnapGridExtents(s, std::strtod(m_options.marginText.c_str(), nullptr),
                    m_options.allowRectangular, m_options.fileUnit == 1, e);
    m_input.xmin = e.xmin;
    m_input.ymin = e.ymin;
    m_input.xmax = e.xmax;
    m_input.ymax = e.ymax;
    m_input.spacing = s;
    const std::int64_t nx = MachineGridCount(e.xmin, e.xmax, s),
                       ny = MachineGridCount(e.ymin, e.ymax, s);
    // More points than the fixed size can hold would only be refused after sampling them.
    if (!m_options.rzt && 48 + 2 * nx * ny > static_cast<std::int64_t>(kMachineDesignSize)) {
        // Only the design grid is counted: 720 x 720 points need 48 + 1036800 bytes, more than the
        // 1034240 allowed. A design grid that passes may still be refused by AssembleMachineDesign
        // once linework and cut/fill are added.
        prompt.Message(
            Format(kMachineDoesNotFit, static_cast<int>(kMachineDesignSize),
                   static_cast<int>(std::min<std::int64_t>(36000 + 48 + 2 * nx * ny, 0x7fffffff))));
        return GpsExportOutcome::AssemblyFailed;
    }
    const double bearing = 90 + (m_options.useFieldRotation ? m_options.fieldRotation : 0);
    std::vector<double> X, Y;
    X.reserve(static_cast<std::size_t>(nx * ny));
    Y.reserve(static_cast<std::size_t>(nx * ny));
    m_input.design.clear();
    m_input.design.reserve(static_cast<std::size_t>(nx * ny));
    // One step per grid row for each of the two surfaces, capped to fit an int.
    progress.SetRange(static_cast<int>(std::min<std::int64_t>(2 * ny, 1 << 30)));
    bool anyDesign = false;
    for (std::int64_t r = 0; r < ny; ++r) {
        progress.Step();
        const double gy = e.ymin + static_cast<double>(r) * s;
        for (std::int64_t c = 0; c < nx; ++c) {
            if (running && !running->load()) return GpsExportOutcome::Cancelled;
            // Reverses the path of GetGridExtents: back to job units, out of the turned frame,
            // then out of the local frame. The resulting job coordinates are kept in X and Y for
            // the natural surface pass.
            double x = FileToJob(e.xmin + static_cast<double>(c) * s), y = FileToJob(gy);
            FromRotatedFrame(m_mbE, m_mbN, bearing, &x, &y);
            FromLocal(x, y);
            X.push_back(x);
            Y.push_back(y);
            const double h = model->DesignHeightAt(x, y);
            if (Present(h)) {
                anyDesign = true;
                m_input.design.push_back(JobToFile(h - m_mbHeight));
            } else {
                // A point off the surface still takes its place, because a value's position in the
                // list is what tells its row and column.
                m_input.design.push_back(kMachineMissing);
            }
        }
    }
    if (!anyDesign) {
        prompt.Message(kGpsNoDesignHeights);
        return GpsExportOutcome::GridFailed;
    }
    m_input.cutfill.clear();
    if (m_options.designOnly) return GpsExportOutcome::Written;

    // Starting with every value missing gives the list the full grid length, which
    // AssembleMachineDesign requires, even if no natural surface is found.
    m_input.cutfill.assign(m_input.design.size(), kMachineMissing);
    int naturalAt = -1;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CSurfaceParams* sp = list->PeekAt(i);
        if (sp->GetKind() == kSurfaceNatural && sp->GetName() == m_options.naturalSurface) {
            naturalAt = i;
            break;
        }
    }
    if (naturalAt < 0) {
        prompt.Message(kGpsNoNaturalSurface);
        return GpsExportOutcome::Written;  // every cut/fill value missing
    }
    // This loads the natural surface into the same model the design was sampled from, so all
    // design heights must have been taken by now.
    surface::ReloadSurfaceIntoModel(*model, list->PeekAt(naturalAt)->GetNumber(), kSurfaceNatural);
    CSurfaceServices(m_doc).SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    bool anyNatural = false;
    for (std::size_t i = 0; i < X.size(); ++i) {
        if (i % static_cast<std::size_t>(std::max<std::int64_t>(nx, 1)) == 0) progress.Step();
        if (running && !running->load()) return GpsExportOutcome::Cancelled;
        const double h = model->HeightAt(X[i], Y[i]);
        if (!Present(h)) continue;
        anyNatural = true;
        const double d = m_input.design[i];
        // Natural minus design, so a positive value is cut. The design value is relative to the
        // bench, whose height is added back: natural 105, design 103 and bench 100 give 105 - (3 +
        // 100) = 2.
        if (Present(d)) m_input.cutfill[i] = JobToFile(h) - (d + JobToFile(m_mbHeight));
    }
    if (!anyNatural) prompt.Message(kGpsNoNaturalHeights);
    return GpsExportOutcome::Written;
}

// Runs the steps in the order their shared members need: columns, header, bench marks, linework,
// grids. Each failure returns before WriteWholeFile is called, so a cancelled or refused export
// does not touch the target. An empty path returns CannotCreate without a message.
GpsExportOutcome CExportGPS::WriteDesignFile(platform::Prompt& prompt, platform::Progress& progress,
                                             const std::atomic<bool>* running)
{
    // A fresh input keeps bench marks, lines and grid values of an earlier export out of this one.
    m_input = MachineDesignInput();
    m_input.cardHeader = m_options.cardHeader;
    m_input.fieldHeader = m_options.fieldHeader;
    m_input.feet = m_options.fileUnit == 1;
    m_input.withCutfill = !m_options.designOnly;
    m_input.rzt = m_options.rzt;
    m_input.useRotation = m_options.useFieldRotation;
    m_input.rotation = m_options.fieldRotation;
    if (m_options.path.empty()) return GpsExportOutcome::CannotCreate;
    FillLocalColumns();
    progress.SetText("Export GPS");
    if (!BuildHeaderBlock(prompt)) return GpsExportOutcome::HeaderFailed;
    BuildBenchMarkBlock();
    BuildLineworkBlock();
    const GpsExportOutcome grids = BuildGridBlocks(prompt, progress, running);
    if (grids != GpsExportOutcome::Written) return grids;
    const MachineDesignBytes file = AssembleMachineDesign(m_input);
    if (!file.ok) {
        prompt.Message(file.error);
        return GpsExportOutcome::AssemblyFailed;
    }
    std::string reason;
    if (!WriteWholeFile(m_options.path, std::string(file.bytes.begin(), file.bytes.end()),
                        &reason)) {
        prompt.Message(CannotCreateText(m_options.path, reason));
        return GpsExportOutcome::CannotCreate;
    }
    return GpsExportOutcome::Written;
}

}  // namespace exportfmt
