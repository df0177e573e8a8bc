/*
 * Builds the Tillvane text file from the job in memory and writes it in one go, so that a failed
 * conversion leaves no partial file. Export calls Build, which adds the sections in a fixed order:
 * header, grids, field sections, strings, benchmarks, descriptions, points and surface triangles.
 * Build sets m_geoidType first, because ToTillvaneCoordinates chooses its conversion by it, and
 * Complete prepares the values of each point line. With options.jobUnits set, coordinates and
 * heights go out as the job holds them; otherwise they are converted to metres. FillDesignHeights
 * is separate and changes the job's points.
 */
#include "export/TillvaneJobFile.h"

#include <cmath>
#include <ctime>

#include "coords/GeoidSettings.h"
#include "coords/MasterBench.h"
#include "coords/StatePlane.h"
#include "core/Arcs.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "export/ExportFormats.h"

using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;
using core::kUnitMetres;
using core::LowerAscii;
using surface::kSurfaceNatural;

namespace exportfmt {

namespace {

// A height beyond this size, in either direction, counts as missing. Build's helpers and
// FillDesignHeights rely on the same limit.
constexpr double kMissing = 1e10;
constexpr double kNorthOffset = 10000000.0;

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

std::string Clock()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

// The number of the job's first natural surface; 1 when the list has none.
int NaturalSurface(CBrantlowDoc& doc)
{
    // The list is searched in its own order, so with several natural surfaces the one listed first
    // decides, not the one with the lowest number.
    if (CSurfaceParamsList* list = surface::GetSurfaceList(doc))
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->PeekAt(i) && list->PeekAt(i)->GetKind() == kSurfaceNatural)
                return list->PeekAt(i)->GetNumber();
    return 1;
}

FormTri* Load(CBrantlowDoc& doc, int number)
{
    // The working model belongs to the document and is shared. It is read again only when it holds
    // another number, so calling this for each point costs one load; the previous surface is then
    // no longer in it. The answer is null when there is no working model.
    FormTri* model = surface::GetWorkingModel(doc);
    if (model && model->GetModelNumber() != number) {
        model->Clear();
        model->SetModelNumber(number);
        model->ReadModel(false);
    }
    return model;
}

}  // namespace

std::string CTillvaneJobFile::PointLine(std::int32_t index, std::int32_t number, double east,
                                        double north, double height, double design,
                                        const std::string& text)
{
    // Missing values are written as the word null. Anything closer to 0 than 0.001 is written as
    // 0.001, so a height of 0 and one of -0.0004 both come out as 0.001, and a plain 0.000 does
    // not appear in a height column.
    auto value = [](double v) {
        if (std::fabs(v) > kMissing) return std::string("null");
        if (std::fabs(v) < 0.001) v = 0.001;
        return Format("%8.3f", v);
    };
    // The first column is the point's zero-based place in the database, not its point number. The
    // triangles refer to points by this index, so it must stay the same in each section.
    return Format("  %5d,%5d,%8.3f,%8.3f,", index, number, east, north) + value(height) + "," +
           value(design) + ", " + text + "\r\n";
}

bool CTillvaneJobFile::ToTillvaneCoordinates(double x, double y, double& east, double& north)
{
    const int unit = m_doc.m_nLengthUnit;
    auto metres = [unit](double& v) { ConvertUnits(unit, kUnitMetres, &v); };
    platform::Storage* root = m_doc.GetJobStorage();
    // Each case brings its result to metres before kNorthOffset is added; the other way round, the
    // offset would be scaled along with a northing in feet.
    switch (m_geoidType) {
    case kGeoidUtmWgs84: {
        east = x;
        north = y;
        metres(east);
        metres(north);
        int zone = 0, northern = 0;
        if (GetGeoidUtmZone(root, &zone, &northern) && northern) north += kNorthOffset;
        return true;
    }
    case 1: {
        double h = 0;
        // The zones come from Build, which sets them from the job. A negative state plane zone or
        // a UTM zone outside 1 to 60 fails here, before any conversion is tried. The height passed
        // in is 0 and the one returned is dropped, since only the position is wanted.
        if (m_context.m_StatePlaneZone < 0 || m_context.m_UtmZone < 1 || m_context.m_UtmZone > 60 ||
            !StatePlaneToUtm(unit, m_context.m_StatePlaneZone, m_context.m_UtmZone, x, y, 0, east,
                             north, h))
            return false;
        metres(east);
        metres(north);
        north += kNorthOffset;
        return true;
    }
    case kGeoidTrimbleFl2: {
        // The conversion works on copies, so east and north keep their former values when it
        // fails.
        double e = x, n = y;
        if (!LocalToUtmPoint(unit, m_context.m_North, m_context.m_UtmZone, m_context.m_MasterBenchX,
                             m_context.m_MasterBenchY, &e, &n))
            return false;
        east = e;
        north = n;
        metres(east);
        metres(north);
        int zone = 0, northern = 0;
        if (GetGeoidTrimbleZone(root, &zone, &northern) && northern) north += kNorthOffset;
        return true;
    }
    default:
        // No georeference: the job's own grid, in metres like the heights.
        east = x;
        north = y;
        metres(east);
        metres(north);
        return true;
    }
}

bool CTillvaneJobFile::Complete(std::int32_t i, double& east, double& north, double& height,
                                double& design, const TillvaneOptions& options)
{
    const CPointDatabase& points = m_doc.m_points;
    height = points.GetHeight(i);
    design = points.GetDesignHeight(i);
    // This comes before the interpolation, so the design height takes the height as stored. If
    // that is missing too, the design height stays missing and is written as null.
    if (options.nullDesign && std::fabs(design) > kMissing) design = height;
    // Only a missing height is interpolated; a stored one is kept. Surface 1 is used in job units,
    // otherwise the first natural surface.
    if (options.interpolate && std::fabs(height) > kMissing)
        if (FormTri* model = Load(m_doc, options.jobUnits ? 1 : NaturalSurface(m_doc)))
            height = model->HeightAt(points.GetX(i), points.GetY(i));
    if (options.jobUnits) {
        // As the job holds them: no conversion at all.
        east = points.GetX(i);
        north = points.GetY(i);
        return true;
    }
    if (!ToTillvaneCoordinates(points.GetX(i), points.GetY(i), east, north)) {
        m_error = Format(
            "Point %d could not be converted by the job's georeference: nothing was written.",
            points.GetPointNumber(i));
        return false;
    }
    // Missing values are left unconverted, because scaling could bring them under the limit: a
    // marker of 2e10 feet would become about 6.1e9 and be printed as a real height.
    if (std::fabs(height) <= kMissing) ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &height);
    if (std::fabs(design) <= kMissing) ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &design);
    return true;
}

bool CTillvaneJobFile::Build(const TillvaneOptions& options, std::string& t)
{
    // The results of an earlier run are cleared, since Export reads m_bench and m_triangles after
    // this call to choose its messages.
    m_error.clear();
    m_bench = false;
    m_triangles = 0;
    CPointDatabase& points = m_doc.m_points;
    if (points.GetCount() == 0 && !options.jobUnits) {
        m_error = "The job has no points: nothing was written.";
        return false;
    }
    const bool asStored = options.jobUnits;
    // A job without a stored georeference type gets -1, which takes the default branch of
    // ToTillvaneCoordinates: the job's own grid in metres.
    if (!GetGeoidType(m_doc.GetJobStorage(), &m_geoidType)) m_geoidType = -1;
    const int unit = m_doc.m_nLengthUnit;
    auto metres = [unit, asStored](double v) {
        if (!asStored) ConvertUnits(unit, kUnitMetres, &v);
        return v;
    };
    t.clear();
    t += "#Version 2.1.2\r\n";
    t += "#File " + (asStored ? m_doc.GetPathName() : options.path) + "\r\n";
    t += "#Date " + FormatToday('/') + "\r\n";
    t += "#Time " + Clock() + "\r\n";
    // The UTM zone is found once, from the first point in the database, and used for the whole
    // file. All positions therefore lie in one grid, even where the job reaches over a zone
    // boundary.
    if (m_geoidType == 1 && !asStored && points.GetCount() > 0) {
        m_context.m_StatePlaneZone = GetStatePlaneZone();
        m_context.m_UtmZone =
            StatePlaneUtmZone(unit, m_context.m_StatePlaneZone, points.GetX(0), points.GetY(0));
    }
    // Grid lengths change only their unit, so a spacing of 100 feet is written as 30.480000, and
    // the bearing goes out as given. Grids are numbered from 1, unlike the unnamed field sections
    // below, which start at field0.
    for (std::size_t n = 0; n < options.grids.size(); ++n) {
        const TillvaneGrid& g = options.grids[n];
        t += Format("#Grid%1d\r\n", static_cast<int>(n + 1));
        t += Format("  Origin %f,%f\r\n", metres(g.originX), metres(g.originY));
        t += Format("  Bearing %f\r\n", g.bearing);
        t += Format("  DistanceX %f\r\n", metres(g.distanceX));
        t += Format("  DistanceY %f\r\n", metres(g.distanceY));
        t += Format("  GridX %f\r\n", metres(g.gridX));
        t += Format("  GridY %f\r\n", metres(g.gridY));
    }
    if (CField* field = fields::GetField(m_doc)) {
        for (int r = 0; r < field->GetSectionCount(); ++r) {
            const std::size_t at_r = static_cast<std::size_t>(r);
            if (at_r < field->m_name.size() && !field->m_name[at_r].empty())
                t += "#Field " + field->m_name[at_r] + "\r\n";
            else
                t += Format("#Field field%1d\r\n", r);
            // The parameter lists may be shorter than the number of sections; an absent entry
            // reads as 0.
            const auto at = [r](const std::vector<double>& v) {
                return static_cast<std::size_t>(r) < v.size() ? v[static_cast<std::size_t>(r)]
                                                              : 0.0;
            };
            // A section counts as having a plane when one of these five values reaches 1e-6 in
            // size. m_hc is not among them, so a section with nothing but m_hc gets the line of
            // zeros.
            const bool plane =
                static_cast<std::size_t>(r) < field->m_aa.size() &&
                (std::fabs(at(field->m_aa)) >= 1e-6 || std::fabs(at(field->m_bb)) >= 1e-6 ||
                 std::fabs(at(field->m_cc)) >= 1e-6 || std::fabs(at(field->m_me)) >= 1e-6 ||
                 std::fabs(at(field->m_mn)) >= 1e-6);
            if (plane) {
                t += "  // dh = m_aa[i] + m_hc[i] + m_bb[i]*(e-m_me[i]) + m_cc[i]*(n-m_mn[i])\r\n";
                t += "  // parameter order   aa,bb,cc,me,mn,hc\r\n";
                t += Format("  %16.8f,%16.8f,%16.8f,%16.8f,%16.8f,%16.8f\r\n", at(field->m_aa),
                            at(field->m_bb), at(field->m_cc), at(field->m_me), at(field->m_mn),
                            at(field->m_hc));
            } else {
                t += "  // older versions tillvane still need parameters, even if not used\r\n";
                t += "  0.0, 0.0, 0.0, 0.0, 0.0, 0.0\r\n";
            }
            std::vector<double> X, Y;
            if (field->GetSectionOutline(r, X, Y))
                for (std::size_t k = 0; k < X.size(); ++k) {
                    // e and n start as the stored position, which is what goes out when the job's
                    // own units are asked for.
                    double e = X[k], n = Y[k];
                    if (!asStored && !ToTillvaneCoordinates(X[k], Y[k], e, n)) {
                        m_error =
                            "A section outline could not be converted by the job's georeference: "
                            "nothing was "
                            "written.";
                        return false;
                    }
                    t += Format("  %8.3f,%8.3f\r\n", e, n);
                }
        }
    }
    // In job units only the strings of stores named "brantlow", in any case of letters, are
    // written, vertex by vertex without expanding arcs. The feature number is the string's index
    // within its store.
    if (options.strings && asStored) {
        for (const auto& folder : m_doc.m_folders) {
            CStringStore* store = folder ? folder->GetStore() : nullptr;
            if (!store || LowerAscii(store->GetName()) != "brantlow") continue;
            for (int c = 0; c < store->GetStringCount(); ++c) {
                const int V = store->GetVertexCount(c);
                if (V <= 1) continue;
                t += Format("#Feature string%d\r\n", c);
                for (int v = 0; v < V; ++v) {
                    double x = 0, y = 0, z = 0;
                    if (store->GetVertexCoordinates(c, v, &x, &y, &z, 0))
                        t += Format("%8.3f,%8.3f\r\n", x, y);
                }
            }
        }
    } else if (options.strings) {
        int running = 1;
        // The breaklines of the chosen surface are in the store named after it, "discon3" for
        // surface 3. Their strings are written even when hidden, while those of other stores must
        // be visible.
        const std::string breaklines = Format("discon%d", options.surface);
        // The step for arcs is in the job's unit, as the vertices are still unconverted when the
        // arc is expanded: 5 for metres, 15 for any other unit.
        const double step = unit == kUnitMetres ? 5.0 : 15.0;
        for (const auto& folder : m_doc.m_folders) {
            CStringStore* store = folder ? folder->GetStore() : nullptr;
            if (!store) continue;
            const bool discon = LowerAscii(store->GetName()) == breaklines;
            for (int i = 0; i < store->GetStringCount(); ++i) {
                const int V = store->GetVertexCount(i);
                if (!discon && (!store->IsStringVisible(i) || V < 1)) continue;
                // The number is taken before strings of fewer than two vertices are dropped, so
                // gaps are normal: visible strings of 3, 1 and 4 vertices give string1 and
                // string3.
                const int number = running++;
                if (V <= 1) continue;
                std::string block = Format("#Feature string%d\r\n", number);
                auto put = [&](double x, double y) {
                    double e = x, n = y;
                    if (!ToTillvaneCoordinates(x, y, e, n)) return false;
                    block += Format("%8.3f,%8.3f\r\n", e, n);
                    return true;
                };
                for (int v = 0; v < V; ++v) {
                    // A vertex followed by an arc vertex is not written by itself, because it is
                    // handed to AddArcPoints as the arc's start on the next turn. With types 0, 0,
                    // 1, 0 the first vertex is written, the second is skipped, the third expands
                    // the arc from the second to the fourth, and the fourth is written.
                    if (v + 1 < V && store->GetVertexTypeByte(i, v + 1) != 0) continue;
                    const int type = store->GetVertexTypeByte(i, v);
                    double x = 0, y = 0, z = 0;
                    bool ok = true;
                    if (type != 0) {
                        double sx, sy, sz, ex, ey, ez;
                        // An arc vertex needs a neighbour on both sides. One at either end of the
                        // string, or with a neighbour that cannot be read, adds nothing and is not
                        // treated as a failure.
                        if (v >= 1 && v + 1 < V &&
                            store->GetVertexCoordinates(i, v - 1, &sx, &sy, &sz, 0) &&
                            store->GetVertexCoordinates(i, v, &x, &y, &z, 0) &&
                            store->GetVertexCoordinates(i, v + 1, &ex, &ey, &ez, 0)) {
                            std::vector<double> AX, AY, AZ;
                            // The sign of the type byte gives the arc's direction, and its points
                            // go through the same conversion as plain vertices.
                            AddArcPoints(AX, AY, AZ, sx, sy, sz, x, y, z, ex, ey, ez,
                                         type < 0 ? -1 : 1, step);
                            for (std::size_t k = 0; ok && k < AX.size(); ++k)
                                ok = put(AX[k], AY[k]);
                        }
                    } else if (store->GetVertexCoordinates(i, v, &x, &y, &z, 0)) {
                        ok = put(x, y);
                    }
                    if (!ok) {
                        m_error =
                            "A string could not be converted by the job's georeference: nothing "
                            "was written.";
                        return false;
                    }
                }
                t += block;
            }
        }
    }
    t += "#Code\r\n  //  only codes MB, BM1 etc are put here\r\n";
    const std::int32_t count = points.GetCount();
    double east = 0, north = 0, height = 0, design = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) <= 0 || points.GetCode(i).empty()) continue;
        // The code is compared without outer blanks or regard to case, so " bm1 " is taken and
        // written as "BM1". MB has to match in full, while BM need only be the beginning.
        const std::string code = Upper(Trim(points.GetCode(i)));
        if (code != "MB" && !StartsWith(code, "BM")) continue;
        if (!Complete(i, east, north, height, design, options)) return false;
        t += PointLine(i, points.GetPointNumber(i), east, north, height, design, code);
        // Export warns when no such point was found, except in job units.
        m_bench = true;
    }
    t += "#Description\r\n";
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) <= 0) continue;
        // In job units the description is written unchanged, and the phrases that exclude a point
        // are matched exactly as spelled, anywhere in the text.
        if (asStored) {
            const std::string d = points.GetDescription(i);
            if (Trim(d).empty() || d.find("link points") != std::string::npos ||
                d.find("poly line point") != std::string::npos)
                continue;
            if (!Complete(i, east, north, height, design, options)) return false;
            t += PointLine(i, points.GetPointNumber(i), east, north, height, design, d);
            continue;
        }
        // Here the description is trimmed and put in lower case first, so the tests ignore case
        // and " Gate Post " is written as "gate post". Most phrases exclude a point only at the
        // beginning, but _right and _left do so anywhere.
        const std::string d = LowerAscii(Trim(points.GetDescription(i)));
        if (d.empty() || StartsWith(d, "link points") || StartsWith(d, "poly line point") ||
            StartsWith(d, "$link") || StartsWith(d, "gps point") ||
            d.find("_right") != std::string::npos || d.find("_left") != std::string::npos)
            continue;
        if (!Complete(i, east, north, height, design, options)) return false;
        t += PointLine(i, points.GetPointNumber(i), east, north, height, design, d);
    }
    t += asStored ? "#Points\r\n  // index, point,   east, north, height, dsn ht, code\r\n"
                  : "#Points\r\n  // index,  point, east, north, height, dsn_height, code\r\n";
    // Benchmarks and described points appear here again, under the same index. Points numbered 0
    // or below are left out, so the indices in this list can have gaps.
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) <= 0) continue;
        if (!Complete(i, east, north, height, design, options)) return false;
        t += PointLine(i, points.GetPointNumber(i), east, north, height, design, points.GetCode(i));
    }
    t += "#Surface\r\n" + Format("  // id %d\r\n", options.surface);
    // Only a surface asked for gives triangles (never whatever the model happens to hold).
    if (options.surface != -1) {
        if (FormTri* model = Load(m_doc, options.surface)) {
            for (int s = 0; s < model->GetTriangleCount(); ++s) {
                if (!model->ValidateTriangle(s)) continue;
                const std::int32_t a = model->GetIndex0(s), b = model->GetIndex1(s),
                                   c = model->GetIndex2(s);
                // Corners must be live points listed above.
                if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
                // The corners are database indices, matching the first column of the point lines
                // and not the point numbers.
                t += Format("  %5d,%5d,%5d\r\n", a, b, c);
                ++m_triangles;
            }
        }
    }
    return true;
}

bool CTillvaneJobFile::Export(const TillvaneOptions& options, platform::Prompt& prompt)
{
    m_text.clear();
    std::string text;
    if (!Build(options, text)) {
        // A job without points fails without a message, though m_error still holds the reason. Any
        // other failure of Build is shown.
        if (m_doc.m_points.GetCount() > 0) prompt.Message(m_error);
        return false;
    }
    // A missing benchmark is only a warning, and the file is written all the same.
    if (!m_bench && !options.jobUnits) prompt.Message(kTillvaneNoBench);
    std::string reason;
    if (!WriteWholeFile(options.path, text, &reason)) {
        prompt.Message(Format(kTillvaneCannotWrite, options.path.c_str()) + "\n" + reason);
        return false;
    }
    // The text is kept only once it is on disk, so after a failure m_text is empty.
    m_text = text;
    std::string done = Format("File %s created", options.path.c_str());
    if (options.surface != -1 && m_triangles == 0)
        done += "\nThe surface has no triangles: the file lists none.";
    prompt.Message(done);
    return true;
}

std::int64_t FillDesignHeights(CBrantlowDoc& doc, const std::vector<int>& surfaces)
{
    CPointDatabase& points = doc.m_points;
    std::int64_t filled = 0;
    // The order of the surfaces is their priority, as a point filled from one is no longer missing
    // for the next. With surfaces 3 and 5, a point both cover gets its height from 3, and 5 fills
    // only what is left.
    for (int number : surfaces) {
        FormTri* model = surface::GetWorkingModel(doc);
        if (!model) break;
        CSurfaceParamsList* list = surface::GetSurfaceList(doc);
        const CSurfaceParams* params = list ? list->FindByNumber(number) : nullptr;
        // A number that is not in the job's list is passed over and the remaining surfaces are
        // still used.
        if (!params) continue;
        surface::ReloadSurfaceIntoModel(*model, number, params->GetKind());
        for (std::int32_t i = 0; i < points.GetCount(); ++i) {
            if (points.GetPointNumber(i) <= 0 || points.GetDesignHeight(i) < kMissing) continue;
            const double h = model->HeightAtByScan(points.GetX(i), points.GetY(i));
            // Where the surface gives no usable height the point stays missing and is open to the
            // next surface.
            if (std::fabs(h) < kMissing) {
                points.SetDesignHeight(i, static_cast<float>(h));
                ++filled;
            }
        }
    }
    // The job is marked as changed only if at least one point received a height.
    if (filled > 0) doc.SetModifiedFlag(true);
    return filled;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// This format and the next share the extension "brantlow", so it is the command that tells them
// apart, not the file name.
const DeclareExportFormat kTillvaneExport{{
    .command = exportfmt::kCommandExportTillvane,
    .label = "Tillvane",
    .runs = "CExportTillvane",
    .documentCommand = false,
    .extension = "brantlow",
}};

const DeclareExportFormat kTillvaneMultiSurfaceExport{{
    .command = exportfmt::kCommandExportTillvaneMultiSurface,
    .label = "Tillvane (several surfaces)",
    .runs = "CExportTillvaneMultiSurface",
    .documentCommand = false,
    .extension = "brantlow",
}};

}  // namespace
}  // namespace exportfmt
