// The plan drawing pass draws the job in a fixed order of layers. Each layer
// belongs to its own subsystem: the subsystem registers a painter for its
// layer, and the pass calls the painters in order with what they need.
// Layers without a painter are skipped. Painters draw through the canvas
// only, so the same painter draws the screen, the scene cache, a printed
// page and a report image.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;

namespace planview {

// The pass's fixed order (the order of the enumerators).
enum class PlanLayer : int {
    BackgroundImages = 1,
    Shading,  // surface shading and its legend
    Catchments,
    MarkPoints,
    Points,     // survey points and their labels
    Triangles,  // triangle mesh of the current surface
    Strings,    // linework strings of every string folder
    Contours,
    Fields,  // grading fields and sections
    Drains,
    Pipes,
    Banks,
    Stops,
    Outlets,
    Grids,
    Tributaries,
    MeasureOverlays,
    TempLines,
};
constexpr int kPlanLayerCount = 18;

// The view's display switches the layers' conditions read.
struct PlanDisplayFlags {
    bool showImages = true;
    bool showCatchments = false;
    bool showPoints = true;
    bool showTriangles = true;
    bool showStrings = true;
    bool showContours = true;
    bool showFieldEdgeHeights = false;
    bool showTributaries = false;
    bool showGrids = false;
    int labelMode = 0;  // the view's label radio choice
};

// What a painter gets. The view fills it for each pass; it lives for one
// pass only.
struct PlanLayerContext {
    platform::Canvas& canvas;
    CBrantlowDoc& doc;
    // World to DIPs (screen) or to page units (paper).
    ViewConversion conversion;
    // Target size in DIPs (screen) or page units (paper).
    double width = 0.0;
    double height = 0.0;
    // The surface the view shows (a stored surface number, not a position).
    int currentSurface = 1;
    PlanDisplayFlags flags;
    // Drawing a printed page (or a report image) rather than the screen.
    bool printing = false;
    // Set by input waiting or Esc: long loops stop early when it is set.
    std::atomic<int>* abortDraw = nullptr;
    // The view's text height setting in points ("MODES/TEXTHEIGHT").
    int textHeight = 12;
    // The view object for painters of the UI side: a plan view as the UI
    // kit's kit::IPlanView (null offscreen).
    void* view = nullptr;

    // Set by a painter that drew something fixed to the window rather than
    // to the world (a legend): such a scene cannot be moved for a pan.
    bool drewFixedToWindow = false;

    bool Aborted() const { return abortDraw && abortDraw->load(std::memory_order_relaxed) != 0; }
};

using LayerPainter = std::function<void(PlanLayerContext&)>;

// Registers (or replaces) the painter of a layer; an empty painter removes it.
void RegisterLayerPainter(PlanLayer layer, LayerPainter painter);
bool HasLayerPainter(PlanLayer layer);
// Calls the layer's painter when there is one; false when there is none.
bool PaintLayer(PlanLayer layer, PlanLayerContext& context);

// Registers the painters of every subsystem that has one (called once by the
// program and by tests that draw whole scenes).
void RegisterStandardLayers();

}  // namespace planview
