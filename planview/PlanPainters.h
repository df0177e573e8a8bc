// The plan view's own layers: mark points, points, triangle edges, strings
// and temporary lines, and the per-view state they keep between passes.
//
// A painter finds its view's state by PlanLayerContext::view (null for an
// offscreen drawing, which has a state of its own). The view sets what its
// state reads (the picked mark point, its temporary lines) and releases the
// state when it is destroyed.
#pragma once

#include <cstdint>

#include "planview/PointLayer.h"
#include "planview/TriangleEdges.h"

class CTempLines;

namespace planview {

struct ViewPaintState {
    // Point number of the picked mark point; -1 for none.
    std::int32_t pickedMark = -1;
    CMarkPointCache markPoints;
    bool markCacheValid = false;
    PointPositionCache positions;
    TriangleEdgeCache triangles;
    // The view's temporary lines (null: none drawn).
    const CTempLines* tempLines = nullptr;
};

ViewPaintState& GetViewPaintState(const void* view);
void ReleaseViewPaintState(const void* view);

// Registers the painters of PlanLayer::MarkPoints, Points, Triangles,
// Strings and TempLines.
void RegisterPlanViewLayers();

}  // namespace planview
