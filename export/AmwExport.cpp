/*
 * Writes a surface as triangles or points to an .fbg file, with optional linework (.drw) and
 * benchmark (.ctl) files beside it. WriteAmwFiles runs the whole export: the other functions build
 * texts and paths, and it alone writes files and tells the user. AmwSurfaceFile reads the chosen
 * surface into the job's working model and leaves it there. Positions are written with Y before X
 * in all three files.
 */
#include "export/AmwExport.h"

#include <algorithm>
#include <cmath>

#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "export/ExportFormats.h"

using core::kNullLimit;
using core::kUnitMetres;
using core::LowerAscii;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace exportfmt {

namespace {

// False for NaN as well, since a comparison with NaN fails.
bool HasValue(double v)
{
    return std::fabs(v) <= kNullLimit;
}

// The two leading spaces separate the kind from the surface name it is appended to.
std::string KindText(int kind)
{
    switch (kind) {
    case 0:
        return "  Natural Surface";
    case 1:
        return "  Design Surface";
    default:
        return "  different Surface";
    }
}

// The corners of the model's triangles that can be written: not deleted,
// valid, every corner in the point database.
bool UsableTriangle(FormTri& model, const CPointDatabase& points, int s, std::int32_t records[3])
{
    if (model.IsDeleted(s) || !model.ValidateTriangle(s)) return false;
    std::int32_t corners[3] = {0, 0, 0};
    model.GetTrianglePoints(s, corners);
    for (int k = 0; k < 3; ++k) {
        if (corners[k] <= 0) return false;
        records[k] = points.FindPoint(corners[k]);
        // A false return can leave `records` partly filled, so callers use it only after true.
        if (records[k] < 0) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> AmwSurfaceEntries(CBrantlowDoc& doc)
{
    std::vector<std::string> entries;
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    if (!list) return entries;
    for (int i = 0; i < list->GetCount(); ++i)
        if (const CSurfaceParams* s = list->PeekAt(i))
            entries.push_back(s->GetName() + KindText(s->GetKind()));
    return entries;
}

std::string AmwBasePath(const std::string& path)
{
    // "job" becomes "job.fbg", while "JOB.FBG" is kept as typed.
    return EndsWithNoCase(path, ".fbg") ? path : path + ".fbg";
}

// Cuts the last four characters, so the path must already end in its extension, as AmwBasePath
// ensures: "job.fbg" with ".drw" gives "job.drw".
std::string AmwPartnerPath(const std::string& basePath, const char* extension)
{
    return basePath.substr(0, basePath.size() - 4) + extension;
}

// Returns false only when the surface list, the working model or the chosen entry is missing. A
// surface without triangles returns true with `slots` at 0, which the caller tests separately.
bool AmwSurfaceFile(CBrantlowDoc& doc, int position, bool triangles, AmwSurfaceText& out)
{
    out = AmwSurfaceText{};
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    FormTri* model = surface::GetWorkingModel(doc);
    if (!list || !model) return false;
    const CSurfaceParams* chosen = list->PeekAt(position);
    if (!chosen) return false;
    out.kind = chosen->GetKind();
    model->Clear();
    // The number and kind are set after Clear and before ReadModel, which is not told which
    // surface to read.
    model->SetModelNumber(chosen->GetNumber());
    model->SetSurfaceKind(chosen->GetKind());
    model->ReadModel(false);

    const CPointDatabase& points = doc.m_points;
    // Only a design surface takes design heights; every other kind uses the points' ordinary
    // height.
    auto height = [&](std::int32_t record) {
        return out.kind == kSurfaceDesign ? points.GetDesignHeight(record)
                                          : points.GetHeight(record);
    };
    const int slots = model->GetTriangleCount();
    // Counts all triangle slots, including deleted ones, whereas `count` is the number of
    // triangles or points written.
    out.slots = slots;
    if (triangles) {
        for (int s = 0; s < slots; ++s) {
            std::int32_t r[3];
            if (!UsableTriangle(*model, points, s, r)) continue;
            const double h[3] = {height(r[0]), height(r[1]), height(r[2])};
            // One missing height drops the whole triangle, as its three lines belong together. The
            // point list below keeps such a point and writes -999.
            if (!HasValue(h[0]) || !HasValue(h[1]) || !HasValue(h[2])) continue;
            for (int k = 0; k < 3; ++k)
                out.text += Format("tri%d  %-20.3f%-20.3f%.3f\r\n", k + 1, points.GetY(r[k]),
                                   points.GetX(r[k]), h[k]);
            ++out.count;
        }
        return true;
    }
    std::vector<std::int32_t> used;
    for (int s = 0; s < slots; ++s) {
        std::int32_t r[3];
        if (!UsableTriangle(*model, points, s, r)) continue;
        for (std::int32_t record : r) used.push_back(points.GetPointNumber(record));
    }
    // Neighbouring triangles share corners, so numbers repeat. std::unique removes only adjacent
    // repeats and therefore needs the sort, which also puts the points in number order.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (std::size_t k = 0; k < used.size(); ++k) {
        const std::int32_t record = points.FindPoint(used[k]);
        if (record < 0) continue;
        const double h = height(record);
        // The first column is a running number, not the point's own: points 5, 9 and 12 are
        // written as 1, 2 and 3.
        out.text += Format("%-15d%-20.3f%-20.3f%-15.3f\n", static_cast<int>(k + 1),
                           points.GetY(record), points.GetX(record), HasValue(h) ? h : -999.0);
        ++out.count;
    }
    return true;
}

std::string AmwLineworkFile(CBrantlowDoc& doc)
{
    std::string text;
    // The step handed to AddArcPoints, in the job's own unit: 5 for metres, 15 otherwise.
    const double step = doc.m_nLengthUnit == kUnitMetres ? 5.0 : 15.0;
    for (const auto& folder : doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            const int V = store->GetVertexCount(i);
            // A single vertex makes no line, so the string gets no colour line either.
            if (V <= 1) continue;
            const auto colour = static_cast<std::uint32_t>(store->GetStringColour(i));
            // Red is the lowest byte and blue the third: 0x0000FF gives rgb(255,0,0).
            text += Format("color : rgb(%d,%d,%d)\r\n", static_cast<int>(colour & 0xFF),
                           static_cast<int>((colour >> 8) & 0xFF),
                           static_cast<int>((colour >> 16) & 0xFF));
            std::vector<double> X, Y, Z;
            for (int n = 0; n < V; ++n) {
                // A vertex before an arc centre starts the arc.
                if (n + 1 < V && store->GetVertexTypeByte(i, n + 1) != 0) continue;
                const int type = store->GetVertexTypeByte(i, n);
                if (type != 0) {
                    double sx, sy, sz, cx, cy, cz, ex, ey, ez;
                    // An arc needs the vertices on both sides of its centre. For A, centre C and
                    // B, A is skipped, C produces the arc from A to B, and B is then added as an
                    // ordinary vertex. A centre at either end of the string adds nothing.
                    if (n >= 1 && n + 1 < V &&
                        store->GetVertexCoordinates(i, n - 1, &sx, &sy, &sz, 0) &&
                        store->GetVertexCoordinates(i, n, &cx, &cy, &cz, 0) &&
                        store->GetVertexCoordinates(i, n + 1, &ex, &ey, &ez, 0))
                        AddArcPoints(X, Y, Z, sx, sy, sz, cx, cy, cz, ex, ey, ez,
                                     type == 1 ? 1 : -1, step);
                    continue;
                }
                double x, y, z;
                if (!store->GetVertexCoordinates(i, n, &x, &y, &z, 0)) continue;
                X.push_back(x);
                Y.push_back(y);
                Z.push_back(z);
            }
            // The last column is 1 on the first vertex of a string and 0 on the rest, which shows
            // where a new line starts.
            for (std::size_t k = 0; k < X.size(); ++k)
                text += Format("%13.3f%15.3f%15.3f%3d  \r\n", Y[k], X[k], Z[k], k == 0 ? 1 : 0);
        }
    }
    return text;
}

std::string AmwControlFile(CBrantlowDoc& doc)
{
    const CPointDatabase& points = doc.m_points;
    // Looks only at the first two letters, in either case: "MB2" gives 1 and "BM7" gives 2.
    // Records whose point number is 0 or less give 0.
    auto benchKind = [&](std::int32_t i) {
        if (points.GetPointNumber(i) <= 0) return 0;
        const std::string code = LowerAscii(points.GetCode(i));
        if (code.rfind("mb", 0) == 0) return 1;
        if (code.rfind("bm", 0) == 0) return 2;
        return 0;
    };
    // Looks for a benchmark before the heading is written, because an empty text tells
    // WriteAmwFiles to make no file.
    bool any = false;
    for (std::int32_t i = 0; i < points.GetCount() && !any; ++i) any = benchKind(i) != 0;
    if (!any) return "";
    std::string text = "*NAME     Northing        Easting         Elevation    Description\r\n";
    int counter = 1;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        const int kind = benchKind(i);
        if (!kind) continue;
        // Master benches all get the plain name "mb". The others are numbered in database order,
        // bm1, bm2 and so on, and the counter advances only for them.
        const std::string name = kind == 1 ? std::string("mb") : "bm" + std::to_string(counter++);
        const double h = points.GetHeight(i);
        // A missing height is written as 0.000 here, unlike the -999 of the point list. The last
        // column is the point's code in lower case.
        text +=
            Format("%-9s%13.3f%13.3f%10.3f%9s\r\n", name.c_str(), points.GetY(i), points.GetX(i),
                   HasValue(h) ? h : 0.0, LowerAscii(points.GetCode(i)).c_str());
    }
    return text;
}

// The files are independent of each other: a surface that cannot be written is reported, and
// linework and control still follow. The result holds the messages shown and the paths actually
// written.
AmwResult WriteAmwFiles(CBrantlowDoc& doc, const AmwOptions& o)
{
    AmwResult result;
    platform::Prompt& prompt = platform::CurrentPrompt();
    auto say = [&](const std::string& text) {
        result.messages.push_back(text);
        prompt.Message(text);
    };
    // Tells the user of a failure itself, so callers add a message only on success.
    auto write = [&](const std::string& path, const std::string& text) {
        std::string reason;
        if (!WriteWholeFile(path, text, &reason)) {
            say(CannotCreateText(path, reason));
            return false;
        }
        result.written.push_back(path);
        return true;
    };
    const std::string base = AmwBasePath(o.path);

    AmwSurfaceText surface;
    if (!AmwSurfaceFile(doc, o.surface, o.triangles, surface)) {
        say(resources::LoadString(2249));
    } else if (surface.slots == 0) {
        // Nothing to write: no file rather than an empty one.
        say(resources::LoadString(2148));
    } else if (write(base, surface.text)) {
        static const char* const kTriangles[] = {
            "%lld natural surface triangles exported to job %s",
            "%lld design surface triangles exported to job %s",
            "%lld surface triangles exported to job %s"};
        static const char* const kPoints[] = {"%lld natural surface points exported to job %s",
                                              "%lld design surface points exported to job %s",
                                              "%lld points exported to job %s"};
        // Picks the wording: 0 natural, 1 design, 2 any other kind. Both arrays above must keep
        // this order.
        const int k = surface.kind == kSurfaceNatural ? 0 : surface.kind == kSurfaceDesign ? 1 : 2;
        say(Format(o.triangles ? kTriangles[k] : kPoints[k], static_cast<long long>(surface.count),
                   base.c_str()));
    }

    if (o.linework) {
        const std::string path = AmwPartnerPath(base, ".drw");
        if (write(path, AmwLineworkFile(doc))) say(Format("File %s created", path.c_str()));
    }
    if (o.control) {
        const std::string text = AmwControlFile(doc);
        // No benchmarks means no .ctl file and no message.
        if (!text.empty()) {
            const std::string path = AmwPartnerPath(base, ".ctl");
            if (write(path, text)) say(Format("File %s created", path.c_str()));
        }
    }
    return result;
}

}  // namespace exportfmt

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// Constructed when the program starts, this object passes the command, label and extension to
// DeclareExportFormat; no other line here uses it.
const DeclareExportFormat kFbgExport{{
    .command = exportfmt::kCommandExportAmw,
    .label = "FBG",
    .runs = "CExportAmwFeb",
    .extension = "fbg",
}};

}  // namespace
}  // namespace exportfmt
