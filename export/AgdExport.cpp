/*
 * Builds a text of latitude and longitude lines from the job and writes it to one file.
 * BuildAgdText fills the shared `lists` from a surface's points or from grid nodes, then writes
 * group after group: bench, perimeter, sections, breaklines, drains, contours. Entries written as
 * bench or breakline, or matched by a perimeter vertex, leave the lists, and what remains is
 * written last under its own code. The order of the groups therefore decides which code a point
 * gets. Surfaces are read into the job's one working model, so each step depends on what the step
 * before left in it.
 */
#include "export/AgdExport.h"

#include <cmath>
#include <memory>

#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "export/ExportFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceServices.h"
#include "export/ExportFormats.h"

using core::kUnitMetres;
using surface::GetDocumentPlanViews;
using surface::kSurfaceNatural;

namespace exportfmt {

namespace {

// NaN, infinities and anything beyond 1e10 either way count as missing, which covers kAgdMissing
// (1e15).
bool Present(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e10;
}

std::string Trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through whole.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The whole trimmed code must match: " mb " is a master bench, "MB1" is not.
bool IsMasterBench(const std::string& code)
{
    return Upper(Trim(code)) == "MB";
}

// Codes and comments go out in the code page the receivers read.
std::string Text(const std::string& utf8)
{
    return platform::Utf8ToCp1252(utf8);
}

}  // namespace

// Adds to all the lists at once, because one index must mean the same position in each of them.
// Longitude comes first here, while Position takes latitude first.
void AgdLists::Append(double lon, double lat, double e, double p, const std::string& c,
                      const std::string& text, std::int32_t n)
{
    longitude.push_back(lon);
    latitude.push_back(lat);
    existing.push_back(e);
    proposed.push_back(p);
    code.push_back(c);
    comment.push_back(text);
    number.push_back(n);
}

// Later entries move down by one, so a loop over the lists must stop or adjust its index after a
// removal. An index past the end is ignored.
void AgdLists::Remove(std::size_t at)
{
    if (at >= Size()) return;
    const auto i = static_cast<std::ptrdiff_t>(at);
    longitude.erase(longitude.begin() + i);
    latitude.erase(latitude.begin() + i);
    existing.erase(existing.begin() + i);
    proposed.erase(proposed.begin() + i);
    code.erase(code.begin() + i);
    comment.erase(comment.begin() + i);
    number.erase(number.begin() + i);
}

void AgdLists::Clear()
{
    *this = AgdLists{};
}

// Gives three fields, each closed by a comma, whatever is missing, so the code stays in its
// column. For 10 and 12.5 the result is " 10.000, 12.500, 2.500,"; with only the proposed height
// it is ", 12.500,,".
std::string AgdElevationFields(double e, double p)
{
    const bool haveE = Present(e), haveP = Present(p);
    if (haveE && haveP) return Format(" %.3f, %.3f, %.3f,", e, p, p - e);
    if (haveE) return Format(" %.3f,,,", e);
    if (haveP) return Format(", %.3f,,", p);
    return ",,,";
}

void AgdExport::GetPointExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    // Starting values turned inside out: if no point qualifies, the minimum stays above the
    // maximum, and the callers recognise that.
    minX = minY = 1e15;
    maxX = maxY = -1e15;
    const CPointDatabase& points = m_doc.m_points;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        if (points.GetPointNumber(r) < 0 || !Present(points.GetDesignHeight(r))) continue;
        const double x = points.GetX(r), y = points.GetY(r);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
}

std::int64_t AgdExport::EstimatedGridPoints(double d) const
{
    // Written as a negated comparison so that NaN is raised to the minimum too.
    if (!(d >= kAgdEstimateMinimum)) d = kAgdEstimateMinimum;
    double minX, minY, maxX, maxY;
    GetPointExtents(minX, minY, maxX, maxY);
    if (minX > maxX || minY > maxY) return 0;
    // For an extent of 100 by 50 and a distance of 10 this is (10 + 2) x (5 + 2) = 84, above the
    // 10 by 5 nodes the grid can visit. The product is taken in double because it could overflow
    // an integer.
    const double n = (std::floor((maxX - minX) / d) + 2) * (std::floor((maxY - minY) / d) + 2);
    // A count too large for 64 bits is returned as 0, the same as no extents.
    return n < 9e18 ? static_cast<std::int64_t>(n) : 0;
}

// Returns false when the position cannot be converted, and the callers then leave that position
// out. x and y are copies, so the unit conversion below does not reach the caller.
bool AgdExport::GridToLatLong(double x, double y, double& latitude, double& longitude)
{
    const int unit = m_doc.m_nLengthUnit;
    if (options.coordinates == 1) {
        double h = 0;
        // This call takes y before x and is given the job's own unit, so it must come before the
        // conversion to metres.
        return StatePlaneToLatLong(unit, y, x, 0, latitude, longitude, h);
    }
    ConvertLength(unit, kUnitMetres, &x);
    ConvertLength(unit, kUnitMetres, &y);
    Redfearn r;
    // The grid formulas work in metres, hence the two conversions above. A result other than 0 is
    // a failure and leaves the outputs untouched.
    if (r.GridToGeo(x, y, options.utmZone, options.hemisphere == 0) != 0) return false;
    latitude = r.latitude;
    longitude = r.longitude;
    return true;
}

void AgdExport::LoadChosenSurface()
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    // Keeps the model as it stands when no surface is chosen or when it already carries the chosen
    // number, which saves reading it again.
    if (!model || options.surface == -1 || model->GetModelNumber() == options.surface) return;
    model->Clear();
    // ReadModel is given no number, so the model must carry the chosen one before the call.
    model->SetModelNumber(options.surface);
    model->ReadModel(false);
}

// Takes each point the model uses, with both heights from the point database. Without a chosen
// surface these are the points of whatever the model holds at the time. Points that are not in the
// database or cannot be converted are passed over.
void AgdExport::CollectSurfacePoints()
{
    LoadChosenSurface();
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return;
    std::vector<std::int32_t> used;
    model->GetUsedPoints(used);
    const CPointDatabase& points = m_doc.m_points;
    for (std::int32_t n : used) {
        const std::int32_t r = points.FindPoint(n);
        if (r < 0) continue;
        double lat = 0, lon = 0;
        if (!GridToLatLong(points.GetX(r), points.GetY(r), lat, lon)) continue;
        lists.Append(lon, lat, points.GetHeight(r), points.GetDesignHeight(r), points.GetCode(r),
                     points.GetDescription(r), n);
    }
}

// Works in two passes because both surfaces go through the same working model: the first collects
// nodes with their proposed heights, the second fills in the existing heights.
void AgdExport::CollectGridPoints()
{
    double minX, minY, maxX, maxY;
    GetPointExtents(minX, minY, maxX, maxY);
    // Extents left at 1e15 mean that no point has a design height, so there is nothing to lay a
    // grid over.
    for (double v : {minX, minY, maxX, maxY})
        if (std::fabs(v) > 1e10) return;
    const double d = options.gridDistance;
    // Refuses NaN as well as small distances. A distance of 0 would never reach the maximum, and
    // the loops below would not end.
    if (!(d >= kAgdGridMinimum)) return;
    CSurfaceServices services(m_doc);
    if (options.surface != -1)
        LoadChosenSurface();
    else
        services.FormDesignSurface();
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return;
    std::vector<double> X, Y;
    // The lists may already hold entries; node k of X and Y is entry first + k.
    const std::size_t first = lists.Size();
    // Nodes by index from the minimum, so that no step error piles up.
    for (std::int64_t i = 0;; ++i) {
        const double x = minX + static_cast<double>(i) * d;
        // The maximum itself is left out: from 0 to 100 with a distance of 30 the nodes are 0, 30,
        // 60 and 90.
        if (!(x < maxX)) break;
        for (std::int64_t j = 0;; ++j) {
            const double y = minY + static_cast<double>(j) * d;
            if (!(y < maxY)) break;
            const double h = model->HeightAt(x, y);
            // A node where the surface gives no height is dropped altogether.
            if (!Present(h)) continue;
            double lat = 0, lon = 0;
            if (!GridToLatLong(x, y, lat, lon)) continue;
            // The existing height is a placeholder for the second pass. The number -1 says the
            // node is no point of the job, and its blank code keeps it from being taken for the
            // bench.
            lists.Append(lon, lat, kAgdMissing, h, "", "", -1);
            X.push_back(x);
            Y.push_back(y);
        }
    }
    // Comes only after every proposed height has been read, since it puts the model to use for
    // another surface.
    services.FormNaturalSurface();
    for (std::size_t k = 0; k < X.size(); ++k) {
        const double h = model->NaturalHeightAt(X[k], Y[k]);
        // A node without a natural height stays in the list, with its existing and cut/fill fields
        // empty.
        lists.existing[first + k] = Present(h) ? h : kAgdMissing;
    }
}

std::string AgdExport::Position(double latitude, double longitude) const
{
    return Format("%.8f, %.8f,", latitude, longitude);
}

std::string AgdExport::BuildAgdText(bool* noMasterBench)
{
    if (noMasterBench) *noMasterBench = false;
    // The state plane conversion takes its zone from the setting: make it the
    // zone chosen here, not whatever an earlier export left there.
    if (options.coordinates == 1 && !options.statePlaneZone.empty())
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", options.statePlaneZone);

    const std::string eol = "\r\n";
    // Only the heading depends on the unit; the heights below go out in the job's unit without
    // conversion.
    std::string out =
        m_doc.m_nLengthUnit == kUnitMetres
            ? "Latitude (deg), Longitude (deg), Elevation Existing(m), Elevation Proposed(m), "
              "CutFill(m), Code, Comments"
            : "Latitude (deg), Longitude (deg), Elevation Existing(f), Elevation Proposed(f), "
              "CutFill(f), Code, Comments";
    out += eol;

    // Drops what an earlier run left, so the text can be built more than once from one object.
    lists.Clear();
    if (options.useGrid)
        CollectGridPoints();
    else
        CollectSurfacePoints();
    const CPointDatabase& points = m_doc.m_points;

    // The master bench: among the positions, else from the point database.
    auto findBench = [this]() -> std::ptrdiff_t {
        // Finds the first match only. Other "MB" entries stay in the lists for the later groups.
        for (std::size_t k = 0; k < lists.Size(); ++k)
            if (IsMasterBench(lists.code[k])) return static_cast<std::ptrdiff_t>(k);
        return -1;
    };
    std::ptrdiff_t bench = findBench();
    if (bench < 0) {
        // Grid nodes have blank codes, so with a grid the bench comes from here. Every master
        // bench that converts is appended: the first becomes the "0MB" line, the others are
        // treated like the remaining positions.
        for (std::int32_t r = 0; r < points.GetCount(); ++r) {
            if (points.GetPointNumber(r) < 0 || !IsMasterBench(points.GetCode(r))) continue;
            double lat = 0, lon = 0;
            if (!GridToLatLong(points.GetX(r), points.GetY(r), lat, lon)) continue;
            lists.Append(lon, lat, points.GetHeight(r), points.GetDesignHeight(r),
                         points.GetCode(r), points.GetDescription(r), points.GetPointNumber(r));
        }
        bench = findBench();
    }
    if (bench < 0) {
        if (noMasterBench) *noMasterBench = true;
    } else {
        const auto k = static_cast<std::size_t>(bench);
        out += Position(lists.latitude[k], lists.longitude[k]) +
               AgdElevationFields(lists.existing[k], lists.proposed[k]) + "0MB," +
               Text(lists.comment[k]) + eol;
        // Taken out so that no later group writes the bench again from the lists.
        lists.Remove(k);
    }

    // Removes the first entry with this number and returns at once, because the indexes have
    // shifted.
    auto removeNumber = [this](std::int32_t n) {
        for (std::size_t k = 0; k < lists.Size(); ++k)
            if (lists.number[k] == n) {
                lists.Remove(k);
                return;
            }
    };

    // The perimeter, from the point database whether collected or not.
    for (const auto& folder : m_doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        // Any name containing "bound" in either case counts, for example "Boundary".
        if (!store || Lower(store->GetName()).find("bound") == std::string::npos) continue;
        for (int i = 0; i < store->GetStringCount(); ++i)
            for (int j = 0; j < store->GetVertexCount(i); ++j) {
                const std::int32_t n = store->GetVertexPoint(i, j);
                const std::int32_t r = points.FindPoint(n);
                if (r < 0) continue;
                double lat = 0, lon = 0;
                if (!GridToLatLong(points.GetX(r), points.GetY(r), lat, lon)) continue;
                out += Position(lat, lon) +
                       AgdElevationFields(points.GetHeight(r), points.GetDesignHeight(r)) +
                       "2PER," + eol;
                // Keeps the vertex from appearing again as a breakline or remaining position. The
                // perimeter line itself does not need the list entry, so a vertex that occurs
                // twice in a string is written twice.
                removeNumber(n);
            }
    }

    // The field's section outlines, at the heights of the natural surface.
    int strings = 0;
    CField* field = fields::GetField(m_doc);
    CDocumentPlanViews* views = GetDocumentPlanViews();
    CSurfaceFormingView* plan = views ? views->FindFirstPlanView(m_doc) : nullptr;
    // Without a plan view or sections this group is left out and `strings` stays 0.
    if (plan && field && field->GetSectionCount() > 0) {
        FormTri* model = surface::GetWorkingModel(m_doc);
        if (model && model->GetSurfaceKind() != kSurfaceNatural) {
            CSurfaceServices services(m_doc);
            const int number =
                services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
            // -1 means no surface was selected; the plan view and the contours then keep the
            // number they have.
            if (number != -1) {
                plan->SetCurrentSurface(number);
                if (CContours* contours = surface::GetContours(m_doc))
                    contours->SetSurfaceNumber(number);
            }
        }
        for (int s = 0; s < field->GetSectionCount(); ++s) {
            std::vector<double> X, Y;
            field->GetSectionOutline(s, X, Y);
            for (std::size_t v = 0; v < X.size() && v < Y.size(); ++v) {
                double lat = 0, lon = 0;
                if (!GridToLatLong(X[v], Y[v], lat, lon)) continue;
                // The height goes into the existing column, and the proposed and cut/fill fields
                // stay empty.
                const double h = model ? model->HeightAt(X[v], Y[v]) : kAgdMissing;
                out += Position(lat, lon) +
                       (Present(h) ? Format("%.3f,,,", h) : std::string(",,,")) +
                       Format("2BAL%d,", s + 1) + eol;
            }
        }
        // Sections are coded from 1 but strings go on from the count: after 2BAL1 to 2BAL3 the
        // first string examined is number 3, coded 2S3.
        strings = field->GetSectionCount();
    }

    // Breakline strings: the discontinuity folders and the strings of the
    // three surfaces; every string examined takes a number.
    for (const auto& folder : m_doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        const bool discon = store->GetName().find("discon") != std::string::npos;
        // `strings` advances in the loop header so that strings skipped by `continue` use up a
        // number too.
        for (int i = 0; i < store->GetStringCount(); ++i, ++strings) {
            if (!discon && !store->IsStringInSurface(i, 1) && !store->IsStringInSurface(i, 2) &&
                !store->IsStringInSurface(i, 3))
                continue;
            for (int j = 0; j < store->GetVertexCount(i); ++j) {
                const std::int32_t n = store->GetVertexPoint(i, j);
                // Only vertices still in the lists are written. One already used as bench,
                // perimeter or part of an earlier string is left out, so a point shared by two
                // strings belongs to the first.
                for (std::size_t k = 0; k < lists.Size(); ++k) {
                    if (lists.number[k] != n) continue;
                    out += Position(lists.latitude[k], lists.longitude[k]) +
                           AgdElevationFields(lists.existing[k], lists.proposed[k]) +
                           Format("2S%d,", strings) + Text(lists.comment[k]) + eol;
                    lists.Remove(k);
                    break;
                }
            }
        }
    }

    // Pipes and outlets come with the pipe network and the outlets, which
    // this export does not take yet: their boxes add nothing.

    // Each drain's stations, at the design grade height there.
    if (options.drains)
        if (const drains::CDrains* drains = drains::GetDrains(m_doc))
            for (int i = 0; i < drains->GetCount(); ++i) {
                const drains::CDrain& d = drains->GetDrain(i);
                for (int s = 0; s < d.GetStationCount(); ++s) {
                    double lat = 0, lon = 0;
                    if (!GridToLatLong(d.m_CentreX[s], d.m_CentreY[s], lat, lon)) continue;
                    const auto k = static_cast<std::size_t>(s);
                    // The list of grade heights can be shorter than the stations. A station beyond
                    // its end is still written, with empty height fields.
                    const double h = k < d.m_StationGradeHeights.size() ? d.m_StationGradeHeights[k]
                                                                        : kAgdMissing;
                    out += Position(lat, lon) +
                           (Present(h) ? Format(",%.3f,,", h) : std::string(",,,")) +
                           Format("2DRAIN%d,", i + 1) + eol;
                }
            }

    if (options.contours) {
        CContours* contours = surface::GetContours(m_doc);
        std::shared_ptr<platform::Stream> stream;
        std::int64_t position = 0;
        // Reads the contours of the job's current surface, not of the surface chosen in the
        // options.
        if (contours &&
            contours->OpenContourStream(m_doc.m_nCurrentSurface, stream, position) == 1) {
            int n = 1;
            std::int16_t major = 0, count = 0;
            double level = 0;
            std::vector<double> X, Y;
            // The comma expression empties X and Y before every read, so no vertices carry over
            // from one contour to the next. Any result other than 1 ends the loop.
            while (X.clear(), Y.clear(),
                   contours->ReadContour(stream, position, major, level, count, X, Y) == 1) {
                // Numbers the contours as they are read, so two lines at the same level get
                // different codes.
                const std::string code = Format("contour%1d", n++);
                for (std::size_t v = 0; v < X.size() && v < Y.size(); ++v) {
                    double lat = 0, lon = 0;
                    if (!GridToLatLong(X[v], Y[v], lat, lon)) continue;
                    out += Position(lat, lon) + Format(",%.3f,,", level) + code + "," + eol;
                }
            }
        }
    }

    // Every position left, with its own code.
    for (std::size_t k = 0; k < lists.Size(); ++k) {
        std::string code = lists.code[k];
        // With default codes off, the code goes out untrimmed and a blank one stays blank. With
        // them on, grid nodes, which have no code, become "3GRD".
        if (options.defaultCodes) {
            code = Trim(code);
            if (code.empty()) code = "3GRD";
        }
        out += Position(lists.latitude[k], lists.longitude[k]) +
               AgdElevationFields(lists.existing[k], lists.proposed[k]) + Text(code) + "," +
               Text(lists.comment[k]) + eol;
    }
    return out;
}

bool AgdExport::WriteAgdFile()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    bool noBench = false;
    const std::string text = BuildAgdText(&noBench);
    // A missing bench is only reported; the file is written all the same.
    if (noBench) prompt.Message(kAgdNoMasterBench);
    std::string reason;
    if (!WriteWholeFile(options.path, text, &reason)) {
        prompt.Message(CannotCreateText(options.path, reason));
        return false;
    }
    prompt.Message(Format("File %s created", options.path.c_str()));
    return true;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// Nothing here refers to this object by name. It is constructed when the program starts and hands
// the format's details to DeclareExportFormat.
const DeclareExportFormat kAgdExport{{
    .command = exportfmt::kCommandExportAgd,
    .label = "AGD",
    .runs = "CExportAGD",
    .extension = "agd",
}};

}  // namespace
}  // namespace exportfmt
