/*
 * Tools that work on finished surfaces: copying triangles between two of them, listing them as
 * choice texts, and making a line of points offset from a boundary. For the offset, a boundary
 * comes from a string in a folder or from the outer edges of a model, and both arrive as the same
 * BoundaryPolyline. ComputeBoundaryOffset turns it into positions without touching the job, and
 * AddOffsetPoints then stores them as points, numbered from a start such as ProposedOffsetNumber
 * gives. Copying goes through the document's working model and leaves the target surface loaded
 * there.
 */
#include "surface/SurfaceTools.h"

#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using core::LowerAscii;

namespace surface {

// ---- copying triangles ------------------------------------------------------------------

CopyResult CopyTriangles(CBrantlowDoc& doc, int from, int to, bool removeExisting)
{
    CSurfaceParamsList* list = GetSurfaceList(doc);
    FormTri* model = GetWorkingModel(doc);
    CSurfaceParams* source = list ? list->SurfaceByNumber(from) : nullptr;
    CSurfaceParams* target = list ? list->SurfaceByNumber(to) : nullptr;
    // A missing working model is reported as NoSource too, and a missing source is reported ahead
    // of a missing target.
    if (!source || !model) return CopyResult::NoSource;
    if (!target) return CopyResult::NoTarget;
    // The lock is tested before the same-number case, so copying a locked surface onto itself
    // gives TargetLocked and the message.
    if (target->GetLocked()) {
        platform::CurrentPrompt().Message(kTargetLockedId);
        return CopyResult::TargetLocked;
    }
    const SurfaceKind targetKind = target->GetKind();
    // A surface copied onto itself keeps its triangles (removing them first
    // would leave nothing to copy).
    if (from == to) return CopyResult::Copied;
    CopyModelTriangles(*model, from, source->GetKind(), to, targetKind, removeExisting);
    // What the stream now holds.
    ReloadSurfaceIntoModel(*model, to, targetKind);
    return CopyResult::Copied;
}

bool CopyTrianglesToSurface(CBrantlowDoc& doc, int from, int to)
{
    // Existing triangles in the target are removed, and the reasons for failure shrink to false;
    // for a locked target the prompt has still been shown.
    return CopyTriangles(doc, from, to, true) == CopyResult::Copied;
}

std::vector<std::string> SurfaceChoiceTexts(const CSurfaceParamsList& list)
{
    // One text per entry in list order. FindSurfaceByChoiceText uses the index of a text as the
    // list position, so leaving out or sorting entries here would return wrong numbers.
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CSurfaceParams* s = list.PeekAt(i);
        texts.push_back(s->GetName() + " (" + s->GetKindName() + ")");
    }
    return texts;
}

int FindSurfaceByChoiceText(const CSurfaceParamsList& list, const std::string& text)
{
    // The full text with the kind is tried over the whole list before the bare name. Where several
    // entries match, the first in the list wins.
    const std::vector<std::string> texts = SurfaceChoiceTexts(list);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return list.PeekAt(static_cast<int>(i))->GetNumber();
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.PeekAt(i)->GetName() == text) return list.PeekAt(i)->GetNumber();
    return -1;
}

// ---- boundary offset ----------------------------------------------------------------------

std::int32_t ProposedOffsetNumber(const CPointDatabase& points)
{
    // The 1 is added before dividing, so a highest number of 998 proposes 1000 but 999 already
    // proposes 2000. With no positive number the proposal is 1000.
    const std::int32_t highest = std::max<std::int32_t>(0, points.GetHighestNumber());
    return ((highest + 1) / 1000) * 1000 + 1000;
}

std::vector<BoundaryChoice> BoundaryStringChoices(CBrantlowDoc& doc)
{
    std::vector<BoundaryChoice> choices;
    for (std::size_t f = 0; f < doc.m_folders.size(); ++f) {
        CStringFolder* folder = doc.m_folders[f].get();
        if (!folder || !folder->GetStore()) continue;
        const std::string name = LowerAscii(folder->GetName());
        // Matches anywhere in the lower-cased name, so "Boundary" and "Site bounds" both qualify.
        // The choice text shows the lower-cased name as well.
        if (name.find("bound") == std::string::npos) continue;
        CStringStore* store = folder->GetStore();
        for (int i = 0; i < store->GetStringCount(); ++i) {
            if (store->GetVertexCount(i) < 1) continue;
            choices.push_back(
                {"folder: " + name + " id: " + store->GetStringName(i), static_cast<int>(f), i});
        }
    }
    // Sorting is harmless to the lookup because each choice carries its own folder and string
    // index. Those are positions, so choices should be rebuilt after folders or strings change.
    std::sort(choices.begin(), choices.end(),
              [](const BoundaryChoice& a, const BoundaryChoice& b) { return a.text < b.text; });
    return choices;
}

bool BoundaryFromString(CBrantlowDoc& doc, const BoundaryChoice& choice, BoundaryPolyline& out)
{
    out = BoundaryPolyline{};
    if (choice.folder < 0 || static_cast<std::size_t>(choice.folder) >= doc.m_folders.size())
        return false;
    CStringFolder* folder = doc.m_folders[static_cast<std::size_t>(choice.folder)].get();
    CStringStore* store = folder ? folder->GetStore() : nullptr;
    if (!store || choice.string < 0 || choice.string >= store->GetStringCount()) return false;
    for (int j = 0; j < store->GetVertexCount(choice.string); ++j) {
        double x, y, z;
        // Vertices without coordinates are left out, so the polyline can be shorter than the
        // string, and neighbours in it need not be neighbours there.
        if (!store->GetVertexCoordinates(choice.string, j, &x, &y, &z, 0)) continue;
        out.x.push_back(x);
        out.y.push_back(y);
        out.z.push_back(z);
    }
    return out.Size() > 0;
}

bool BoundaryFromModel(FormTri& model, const CPointDatabase& points, BoundaryPolyline& out)
{
    out = BoundaryPolyline{};
    // Edges must be built and chained before they are read, and both ways out of the reading free
    // them again.
    model.BuildBoundaryEdges();
    model.ChainBoundaryEdges();
    std::int32_t a = 0, b = 0;
    if (!model.GetFirstBoundaryEdge(a, b)) {
        model.FreeBoundaryEdges();
        return false;
    }
    // The first edge gives both its ends and later ones just their far end, as chained edges share
    // a point. Edges 1-2, 2-3, 3-1 give 1, 2, 3, 1, and that repeated first point is how
    // ComputeBoundaryOffset recognises a closed line.
    std::vector<std::int32_t> numbers{a, b};
    while (model.GetNextBoundaryEdge(a, b)) numbers.push_back(b);
    model.FreeBoundaryEdges();
    for (std::int32_t number : numbers) {
        const std::int32_t r = points.FindPoint(number, false);
        if (r < 0) continue;
        out.x.push_back(points.GetX(r));
        out.y.push_back(points.GetY(r));
        out.z.push_back(points.GetSurfaceHeight(r));
    }
    return out.Size() > 0;
}

namespace {

// Unit normal to the right of travel along (dx, dy); false for no length.
bool RightNormal(double dx, double dy, double& nx, double& ny)
{
    const double length = std::hypot(dx, dy);
    // Written as a negated comparison so that a length that is not a number is refused too. Travel
    // along (1, 0) gives the normal (0, -1).
    if (!(length > 1e-9)) return false;
    nx = dy / length;
    ny = -dx / length;
    return true;
}

}  // namespace

// Offsets every vertex to both sides and returns the side that reaches the smaller x, which for a
// closed outline is the outer one whichever way it runs. A square from 0 to 10 at distance 1 has
// its corner (0, 0) moved to about (-0.707, -0.707) on one side and (0.707, 0.707) on the other;
// the first is chosen. An empty or cancelled run returns false with the output empty.
bool ComputeBoundaryOffset(const BoundaryPolyline& b, double distance,
                           std::vector<OffsetPoint>& out, const std::function<void(int)>& progress,
                           const std::function<bool()>& cancelled)
{
    out.clear();
    const std::size_t n = b.Size();
    if (n == 0) return false;
    const bool closed =
        n > 2 && std::fabs(b.x[0] - b.x[n - 1]) <= 0.005 && std::fabs(b.y[0] - b.y[n - 1]) <= 0.005;
    std::vector<OffsetPoint> minus, plus;
    minus.reserve(n);
    plus.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (cancelled && cancelled()) return false;
        // Reports at every 50th vertex: 200 vertices give 0, 25, 50 and 75. The value 100 is not
        // sent, so the caller has to finish its own display.
        if (i % 50 == 0 && progress) progress(static_cast<int>(100.0 * double(i) / double(n)));
        // The neighbours that lie apart from the vertex.
        auto step = [&](std::size_t from, int dir, std::size_t& at) {
            std::size_t k = from;
            // The limit on tries ends the search in a closed line whose vertices all share one
            // spot, which would otherwise go round forever.
            for (std::size_t tries = 0; tries < n; ++tries) {
                if (dir < 0) {
                    if (k == 0) {
                        if (!closed) return false;
                        // In a closed line the last vertex repeats the first, so the wrap has to
                        // step past it: with 5 vertices, going back from 0 lands on 3, and going
                        // forward from 4 lands on 1.
                        k = n - 1;
                    }
                    --k;
                } else {
                    ++k;
                    if (k >= n) {
                        if (!closed) return false;
                        k = 1;
                    }
                }
                // Repeated vertices are passed over because a segment without length has no
                // direction to take a normal from.
                if (std::hypot(b.x[k] - b.x[i], b.y[k] - b.y[i]) > 1e-9) {
                    at = k;
                    return true;
                }
            }
            return false;
        };
        std::size_t prev = 0, next = 0;
        const bool hasPrev = step(i, -1, prev);
        const bool hasNext = step(i, +1, next);
        double nx = 0, ny = 0, ax = 0, ay = 0, bx = 0, by = 0;
        const bool okA = hasPrev && RightNormal(b.x[i] - b.x[prev], b.y[i] - b.y[prev], ax, ay);
        const bool okB = hasNext && RightNormal(b.x[next] - b.x[i], b.y[next] - b.y[i], bx, by);
        if (okA && okB) {
            // Along the bisector; a line that turns back on itself keeps
            // the first segment's normal.
            const double len = std::hypot(ax + bx, ay + by);
            nx = len > 1e-9 ? (ax + bx) / len : ax;
            ny = len > 1e-9 ? (ay + by) / len : ay;
        } else if (okA) {
            nx = ax;
            ny = ay;
        } else if (okB) {
            nx = bx;
            ny = by;
        }
        // A vertex with no usable neighbour keeps a zero normal and stays in place, so both sides
        // hold one point per vertex. Heights are carried over unchanged.
        minus.push_back({b.x[i] - distance * nx, b.y[i] - distance * ny, b.z[i]});
        plus.push_back({b.x[i] + distance * nx, b.y[i] + distance * ny, b.z[i]});
    }
    double minMinus = 1e15, minPlus = 1e15;
    for (const auto& p : minus) minMinus = std::min(minMinus, p.x);
    for (const auto& p : plus) minPlus = std::min(minPlus, p.x);
    out = minPlus > minMinus ? std::move(minus) : std::move(plus);
    return true;
}

std::int32_t AddOffsetPoints(CBrantlowDoc& doc, const std::vector<OffsetPoint>& points,
                             std::int32_t firstNumber)
{
    // Returns the number after the last one used, or firstNumber for an empty list, so a further
    // batch can carry on from it. The numbers are not checked against existing points here, so the
    // caller chooses a free range.
    std::int32_t number = firstNumber;
    for (const OffsetPoint& p : points) {
        doc.AddPoint("", number, p.x, p.y, static_cast<float>(p.height), kOffsetCode, "", 0, 1e15f,
                     1e15f, 1e15f, 0, 0, false);
        ++number;
    }
    doc.m_points.RebuildIndexes(nullptr);
    return number;
}

}  // namespace surface
