// Triangle edges of the current surface.
#include "planview/TriangleEdges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/PointDatabase.h"
#include "platform/SegmentShape.h"
#include "surface/Basetri.h"

namespace planview {

namespace {

// Edges drawn between two looks at the abort flag.
constexpr std::size_t kEdgesPerBatch = 1u << 15;
// A triangle's edges by its corners: 1 to 2, 2 to 3 and 1 to 3.
constexpr int kSides[3][2] = {{0, 1}, {1, 2}, {0, 2}};

}  // namespace

void CTriangleEdgeList::AddTriangle(double x0, double y0, double x1, double y1, double x2,
                                    double y2)
{
    AddEdge(x0, y0, x1, y1);
    AddEdge(x1, y1, x2, y2);
    AddEdge(x0, y0, x2, y2);
}

void CTriangleEdgeList::AddEdge(double x1, double y1, double x2, double y2)
{
    m_ends.push_back({x1, y1});
    m_ends.push_back({x2, y2});
}

bool CTriangleEdgeList::GetAt(int i, double& x1, double& y1, double& x2, double& y2) const
{
    if (i < 0 || i >= GetCount()) return false;
    const auto& a = m_ends[static_cast<std::size_t>(i) * 2];
    const auto& b = m_ends[static_cast<std::size_t>(i) * 2 + 1];
    x1 = a.x;
    y1 = a.y;
    x2 = b.x;
    y2 = b.y;
    return true;
}

bool ReloadModelFor(Basetri& model, int currentSurface)
{
    if (model.GetModelNumber() == currentSurface) return false;
    model.Clear();
    model.SetModelNumber(currentSurface);
    model.ReadModel(false);
    return true;
}

void CollectTriangleEdges(Basetri& model, CTriangleEdgeList& list)
{
    list.RemoveAll();
    const int count = model.GetTriangleCount();
    // Every edge by its two point numbers (smaller first), with the slot and
    // side it came from; equal keys are one shared edge.
    struct Edge {
        std::uint64_t key;
        std::uint32_t slot;
        std::uint32_t side;
    };
    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(std::max(count, 0)) * 3);
    for (int s = 0; s < count; ++s) {
        if (model.IsDeleted(s) || !model.ValidateTriangle(s)) continue;
        std::int32_t p[3];
        model.GetTrianglePoints(s, p);
        for (std::uint32_t k = 0; k < 3; ++k) {
            auto a = static_cast<std::uint32_t>(p[kSides[k][0]]);
            auto b = static_cast<std::uint32_t>(p[kSides[k][1]]);
            if (a > b) std::swap(a, b);
            edges.push_back(
                {(static_cast<std::uint64_t>(a) << 32) | b, static_cast<std::uint32_t>(s), k});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) {
        return l.key != r.key ? l.key < r.key : l.slot < r.slot;
    });
    list.Reserve(edges.size() / 2 + 16);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i > 0 && edges[i].key == edges[i - 1].key) continue;
        double x[3], y[3];
        model.GetTriangleCoordinates(static_cast<int>(edges[i].slot), x[0], y[0], x[1], y[1], x[2],
                                     y[2]);
        const int a = kSides[edges[i].side][0], b = kSides[edges[i].side][1];
        list.AddEdge(x[a], y[a], x[b], y[b]);
    }
}

void TriangleEdgeCache::Forget()
{
    index.Stop();
    extent = {1.0, 1.0, 0.0, 0.0};
}

void TriangleEdgeCache::DropIndex()
{
    index.Stop();
}

namespace {

void BuildEdgeIndex(const std::vector<platform::CanvasPoint>& ends, CDrawIndex& index,
                    const std::atomic<bool>& stop)
{
    index.Build(
        ends.size() / 2,
        [&ends](std::size_t i, WorldRect& b) {
            const platform::CanvasPoint &p = ends[2 * i], &q = ends[2 * i + 1];
            b = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
            return true;
        },
        16.0, &stop);
}

}  // namespace

void TriangleEdgeCache::StartIndex()
{
    index.Start([this](CDrawIndex& i, const std::atomic<bool>& stop) {
        BuildEdgeIndex(edges.EndPoints(), i, stop);
    });
}

const CDrawIndex& TriangleEdgeCache::Index()
{
    return index.Made([this](CDrawIndex& i, const std::atomic<bool>& stop) {
        BuildEdgeIndex(edges.EndPoints(), i, stop);
    });
}

const WorldRect& TriangleEdgeCache::Extent()
{
    if (extent.x0 > extent.x1) {
        WorldRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const platform::CanvasPoint& p : edges.EndPoints()) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            box.x0 = std::min(box.x0, p.x);
            box.y0 = std::min(box.y0, p.y);
            box.x1 = std::max(box.x1, p.x);
            box.y1 = std::max(box.y1, p.y);
        }
        // An empty list keeps x0 above x1 (asked again, and cheap then).
        if (box.x0 <= box.x1) extent = box;
    }
    return extent;
}

TriangleDrawResult DrawTriangles(platform::Canvas& canvas, Basetri& model,
                                 const CPointDatabase* points, TriangleEdgeCache& cache,
                                 int currentSurface, const Matrix3x2D& transform,
                                 std::atomic<int>* abort, double dip)
{
    TriangleDrawResult result;
    if (ReloadModelFor(model, currentSurface)) model.m_edgeCacheValid = false;
    const bool pointsChanged = points && !points->IsUnchanged();
    const bool otherModel = !cache.built || cache.model != &model ||
                            cache.modelNumber != model.GetModelNumber() ||
                            cache.triangleCount != model.GetTriangleCount();
    if (!model.m_edgeCacheValid || pointsChanged || otherModel) {
        // (The index may be being made from the list.)
        cache.Forget();
        CollectTriangleEdges(model, cache.edges);
        // The box now, while the list is fresh in memory: a pan that follows
        // then has it at hand.
        cache.Extent();
        cache.built = true;
        cache.model = &model;
        cache.modelNumber = model.GetModelNumber();
        cache.triangleCount = model.GetTriangleCount();
        model.m_edgeCacheValid = true;
        result.rebuilt = true;
    }
    if (model.GetTriangleCount() == 0) return result;

    const double width = 1.0 * (dip > 0.0 ? dip : 1.0);
    const platform::Pen pen(kTriangleEdgeColour, width);
    const std::vector<platform::CanvasPoint>* ends = &cache.edges.EndPoints();
    // When only a part of the target is drawn (the strips of a pan, or a
    // view of a corner of the model) the edges near it are found by the
    // index; the others could put nothing there.
    // Until the index is made (on a thread of its own, started by the
    // first such part) the edges near the part are found by a look at each.
    std::vector<platform::CanvasPoint> near;
    WorldRect visible;
    const CDrawIndex* index = nullptr;
    if (VisibleWorldRect(canvas, transform, width + 2.0, visible) &&
        ((index = cache.index.Ready()) ? index->Share(visible) <= 0.5
                                       : WorthAnIndex(visible, cache.Extent()))) {
        const std::vector<platform::CanvasPoint>& all = *ends;
        if (index) {
            index->ForEach(visible, [&](std::size_t i) {
                near.push_back(all[2 * i]);
                near.push_back(all[2 * i + 1]);
            });
        } else {
            cache.StartIndex();
            const platform::CanvasPoint* e = all.data();
            const std::size_t n = all.size() & ~std::size_t{1};
            for (std::size_t i = 0; i < n; i += 2) {
                const platform::CanvasPoint p = e[i], q = e[i + 1];
                if ((p.x < visible.x0 && q.x < visible.x0) ||
                    (p.x > visible.x1 && q.x > visible.x1) ||
                    (p.y < visible.y0 && q.y < visible.y0) ||
                    (p.y > visible.y1 && q.y > visible.y1))
                    continue;
                near.push_back(p);
                near.push_back(q);
            }
        }
        ends = &near;
    }
    canvas.Save();
    canvas.SetTransform(transform.ToCanvas());
    // All the edges as one shape: where they meet they are coloured once.
    platform::SegmentShape shape(canvas, pen);
    for (std::size_t i = 0; i < ends->size(); i += 2 * kEdgesPerBatch) {
        if (abort && abort->exchange(0) != 0) {
            result.stopped = true;
            break;
        }
        const std::size_t n = std::min(ends->size() - i, 2 * kEdgesPerBatch);
        shape.Add(ends->data() + i, n);
        result.edges += static_cast<int>(n / 2);
    }
    shape.Finish();
    canvas.Restore();
    return result;
}

void DrawWorldLine(platform::Canvas& canvas, const Matrix3x2D& transform, double x1, double y1,
                   double x2, double y2, platform::Colour colour)
{
    canvas.Save();
    canvas.SetTransform(transform.ToCanvas());
    canvas.DrawLine(x1, y1, x2, y2, platform::Pen(colour, 1.0));
    canvas.Restore();
}

}  // namespace planview
