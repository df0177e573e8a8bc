// The plan view's drawing pass, without the window: which layers a pass
// draws and in what order, the redraw modes that draw one layer over the
// cached scene, the per-job guard that lets one pass run at a time, the
// current-surface fix-up and the first pass's one-time duties.
//
// The view (planview/ui/BrantlowView) owns the window, the scene cache and
// the state; it hands them to RunDrawingPass for each paint.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "planview/PlanLayers.h"
#include "planview/SceneReuse.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;

namespace planview {

// The view's redraw mode (its m_dragMode).
enum RedrawMode : int {
    kRedrawFull = 0,        // the whole scene again
    kRedrawDrains = 1,      // a drain is being edited
    kRedrawPipes = 2,       // a pipe is being edited
    kRedrawBanks = 3,       // a bank node is being dragged
    kRedrawStops = 4,       // a stop node is being dragged
    kRedrawOutlets = 5,     // an outlet node is being dragged: a full redraw
    kRedrawField = 6,       // a field vertex or bearing arrow is being dragged
    kRedrawGrids = 7,       // a grading grid is being dragged
    kRedrawRubberBand = 8,  // an entry tool shows its rubber band
    kRedrawOnce = 9,        // one overlay after a calculation message, then 0
};

// Whether the mode draws over the cached scene (otherwise a full redraw).
bool IsOverlayMode(int mode);
// The layers the mode draws over the cached scene, in order; empty for a
// full redraw. Mode 7 draws the grids only while the grids are shown.
std::vector<PlanLayer> OverlayLayers(int mode, bool gridsShown);

// Tributaries are drawn for natural (0), design (1) and ponding (5) models;
// ponding counts as natural.
struct TributarySurfaces {
    bool draw = false;
    bool onNatural = false;
    bool onDesign = false;
};
TributarySurfaces TributariesForKind(int modelKind);

// Whether a layer of the full scene is drawn with these switches and the
// current model's kind. flags.showStrings stands for "plot parameters exist
// and show strings", flags.showGrids for the grid pane's View tick.
bool SceneLayerEnabled(PlanLayer layer, const PlanDisplayFlags& flags, int modelKind);

// Draws the full scene in the fixed order: each layer whose condition holds
// is offered to its painter. Answers the layers whose condition held, in
// order (a layer without a painter is still listed).
// Without overlays the measure overlays and temporary lines are left out
// (the screen pass draws them over the copied scene).
std::vector<PlanLayer> DrawScene(PlanLayerContext& context, int modelKind,
                                 bool withOverlays = true);
// Draws the mode's overlay layers. Answers them.
std::vector<PlanLayer> DrawOverlay(PlanLayerContext& context, int mode);

// The current model's surface kind (0 when the job has no working model).
int CurrentModelKind(const CBrantlowDoc& doc);

// When the contour set holds another surface than the one shown, it is
// marked stale and set to the shown surface so that it reloads before it is
// drawn. True when it was.
bool PrepareContoursFor(CBrantlowDoc& doc, int currentSurface);

// The current surface fix-up: when the surface list holds a surface of that
// number it becomes the list's current surface and the number is answered;
// otherwise the list's first surface becomes current for the list and the
// document, and its number is answered. Without a list (or with an empty
// one) the number is answered unchanged.
int FixCurrentSurface(CBrantlowDoc& doc, int currentSurface);

// Marks every cache that belongs to the old drawing target stale: the
// contour set's render set and every string store's batches (after a resize
// rebuilds the target).
void MarkTargetCachesStale(CBrantlowDoc& doc);

// One pass at a time per job: the guard takes the job's drawing flag when it
// is free (and clears the abort request); its end clears both again.
class DocumentDrawingGuard {
public:
    DocumentDrawingGuard(CBrantlowDoc& doc, std::atomic<int>& abortDraw);
    ~DocumentDrawingGuard();
    DocumentDrawingGuard(const DocumentDrawingGuard&) = delete;
    DocumentDrawingGuard& operator=(const DocumentDrawingGuard&) = delete;
    bool Acquired() const { return m_acquired; }

private:
    CBrantlowDoc& m_doc;
    std::atomic<int>& m_abort;
    bool m_acquired = false;
};

// What the first pass of a view does before it draws. Empty functions are
// skipped (and answer 0 / false).
struct FirstDrawServices {
    // Fewer than two views of the job: tile the job windows; else cascade.
    std::function<void(int viewCount)> arrangeWindows;
    std::function<void()> refreshSurfaceCombo;
    std::function<void()> refreshPointsPane;
    // Non-zero when an import ran.
    std::function<int()> importPendingFile;
    // The program was started with files to import on its command line.
    std::function<bool()> startedWithImports;
    // Asks string 2324 (Yes/No); true on Yes.
    std::function<bool()> askAutomaticSurfaces;
    // Command 32860 (automatic surfaces).
    std::function<void()> automaticSurfaces;
    std::function<void()> zoomExtents;
    std::function<void()> tileWindows;
    int viewCount = 1;
};

// The one-time steps; firstDraw is cleared. True when the pass ends here
// (an import ran), false when it goes on to draw.
bool RunFirstDrawDuties(bool& firstDraw, const FirstDrawServices& services);

// The view's state the pass reads and changes.
struct PassViewState {
    bool initialised = false;
    bool firstDraw = true;
    int dragMode = kRedrawFull;
    int currentSurface = 1;
    std::atomic<int>* abortDraw = nullptr;
};

// The targets of one screen pass and what every layer gets.
struct PassTargets {
    // The scene cache; null when it could not be made (nothing is drawn).
    platform::Canvas* scene = nullptr;
    // The cache's surface, for drawing parts of it (the regions below).
    platform::ImageSurface* sceneSurface = nullptr;
    // The window's canvas (overlays are drawn on it over the cached scene).
    platform::Canvas* screen = nullptr;
    // Copies the cached scene onto the screen canvas.
    std::function<void()> blitScene;
    // When set (a pan), the scene is not drawn whole: moveScene moves the
    // cached scene and only these rectangles of it are drawn again.
    const std::vector<PixelRect>* regions = nullptr;
    std::function<void()> moveScene;
    ViewConversion conversion;
    double width = 0.0, height = 0.0;  // DIPs
    PlanDisplayFlags flags;
    int textHeight = 12;
    void* view = nullptr;
};

enum class PassResult {
    NotInitialised,  // before the initial update: nothing drawn
    FirstDrawEnded,  // the first pass ran an import (and its follow-ups)
    Busy,            // another view of the job is drawing
    NoTarget,        // the scene cache is missing: nothing drawn
    Overlay,         // one layer over the cached scene
    FullScene,       // the scene drawn into the cache and copied
    SceneRegions,    // the cached scene moved and its new parts drawn
};

struct PassReport {
    PassResult result = PassResult::NotInitialised;
    std::vector<PlanLayer> layers;  // the layers drawn
    // A layer drew something fixed to the window (see PlanLayerContext).
    bool fixedToWindow = false;
};

// One screen pass. `duties` null skips the first-pass steps (the view runs
// them itself outside the paint).
PassReport RunDrawingPass(PassViewState& state, CBrantlowDoc& doc, PassTargets& targets,
                          const FirstDrawServices* duties);

}  // namespace planview
