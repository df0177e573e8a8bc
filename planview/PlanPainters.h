// The plan view's own layers: mark points, points, triangle edges, strings
// and temporary lines, and the per-view state they keep between passes.
//
// A painter finds its view's state by PlanLayerContext::view (null for an
// offscreen drawing, which has a state of its own). The view sets what its
// state reads (the picked mark point, its temporary lines) and releases the
// state when it is destroyed.
//
// The caches built from the job's data (mark points, point positions,
// triangle edges) belong to the job, so that every view of a job sees a
// change that one of them has already drawn: they are rebuilt in the first
// pass after a change, whichever view draws it.
#pragma once

#include <cstdint>
#include <string>

#include "planview/PointLayer.h"
#include "planview/TriangleEdges.h"

class CBrantlowDoc;
class CTempLines;

namespace planview {

class CPlanToolController;

struct ViewPaintState {
    // Point number of the picked mark point; -1 for none.
    std::int32_t pickedMark = -1;
    // The view's temporary lines (null: none drawn).
    const CTempLines* tempLines = nullptr;
    // The view's mouse tools (null: no measure overlays).
    const CPlanToolController* tools = nullptr;
};

ViewPaintState& GetViewPaintState(const void* view);
void ReleaseViewPaintState(const void* view);

struct DocPaintCaches {
    CMarkPointCache markPoints;
    bool markCacheValid = false;
    PointPositionCache positions;
    TriangleEdgeCache triangles;
    // The job file the caches were built for.
    std::string path;
};

// The job's caches (made empty when none are kept for it, or when those
// kept were built for another job file).
DocPaintCaches& GetDocPaintCaches(const CBrantlowDoc& doc);
// Forgets a job's caches (call when it closes); nullptr forgets all.
void ReleaseDocPaintCaches(const CBrantlowDoc* doc);

// Registers the painters of PlanLayer::MarkPoints, Points, Triangles,
// Strings, MeasureOverlays and TempLines.
void RegisterPlanViewLayers();

}  // namespace planview
