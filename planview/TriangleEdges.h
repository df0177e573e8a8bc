// The edges of the current surface's triangles on the plan, in the colour
// (128, 128, 0), drawn from a cached list of world coordinates so that a pan
// or zoom only transforms and draws. An edge shared by two triangles is kept
// and drawn once.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "planview/DrawIndex.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class Basetri;
class CPointDatabase;

namespace planview {

inline constexpr platform::Colour kTriangleEdgeColour = platform::MakeColour(128, 128, 0);

class CTriangleEdgeList {
public:
    // The three edges of a triangle: corner 1 to 2, 2 to 3 and 1 to 3.
    void AddTriangle(double x0, double y0, double x1, double y1, double x2, double y2);
    void AddEdge(double x1, double y1, double x2, double y2);
    // False outside the list.
    bool GetAt(int i, double& x1, double& y1, double& x2, double& y2) const;
    void RemoveAll() { m_ends.clear(); }
    int GetCount() const { return static_cast<int>(m_ends.size() / 2); }
    // Both ends of every edge in order (2 points per edge).
    const std::vector<platform::CanvasPoint>& EndPoints() const { return m_ends; }
    void Reserve(std::size_t edges) { m_ends.reserve(edges * 2); }

private:
    std::vector<platform::CanvasPoint> m_ends;
};

// The view's edge list and what it was built from.
struct TriangleEdgeCache {
    CTriangleEdgeList edges;
    bool built = false;
    const Basetri* model = nullptr;
    int modelNumber = -1;
    int triangleCount = -1;
    // The edges by where they lie, made (on a thread of its own) when only
    // a part of the plan is first drawn; dropped with the list.
    CIndexMaker index;
    // The box of the edges (x0 above x1 while not known).
    WorldRect extent{1.0, 1.0, 0.0, 0.0};

    // Forgets the index and the box (call before the list changes).
    void Forget();
    // Forgets the index only.
    void DropIndex();
    // Starts making the index unless it is made or being made.
    void StartIndex();
    // The index, made now when it is not made.
    const CDrawIndex& Index();
    const WorldRect& Extent();
};

// Reads the current surface into the model when it holds another surface
// (quietly). True when it was read.
bool ReloadModelFor(Basetri& model, int currentSurface);

// Refills the list from the model's live, valid triangles, each edge shared
// by two triangles once.
void CollectTriangleEdges(Basetri& model, CTriangleEdgeList& list);

struct TriangleDrawResult {
    int edges = 0;         // edges handed to the canvas
    bool rebuilt = false;  // the list was collected again
    bool stopped = false;  // the abort flag stopped the drawing (and was cleared)
};

// The triangle layer: reloads the model for the current surface, rebuilds
// the edge list when the model's m_edgeCacheValid is clear, a point changed
// since the last complete pass or the list belongs to another model, then
// draws the edges 1 unit wide (`dip`: canvas units per DIP).
TriangleDrawResult DrawTriangles(platform::Canvas& canvas, Basetri& model,
                                 const CPointDatabase* points, TriangleEdgeCache& cache,
                                 int currentSurface, const Matrix3x2D& transform,
                                 std::atomic<int>* abort, double dip = 1.0);

// One world line drawn at once (the triangulation shows its progress with
// it); clipped to the target however far its ends lie.
void DrawWorldLine(platform::Canvas& canvas, const Matrix3x2D& transform, double x1, double y1,
                   double x2, double y2, platform::Colour colour);

}  // namespace planview
