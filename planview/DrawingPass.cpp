/*
 * Carries out one drawing of the plan view and reports what was drawn. RunDrawingPass first
 * settles the duties of the first drawing, then claims the document through a guard and corrects
 * the current surface. From there the drag mode decides: an overlay pass copies the cached scene
 * to the window and paints a few layers over it, while any other mode paints the scene itself,
 * whole or only in the regions a pan uncovered. The layer functions choose what is painted, and
 * the surface helpers keep contours and the document in step with the surface shown.
 */
#include "planview/DrawingPass.h"

#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "planview/SurfaceShading.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

namespace planview {

// OverlayLayers has to know the same modes: one accepted only here would copy the scene and paint
// nothing over it.
bool IsOverlayMode(int mode)
{
    switch (mode) {
    case kRedrawDrains:
    case kRedrawPipes:
    case kRedrawBanks:
    case kRedrawStops:
    case kRedrawField:
    case kRedrawGrids:
    case kRedrawRubberBand:
    case kRedrawOnce:
        return true;
    default:
        return false;  // 0, 5 (outlets) and unknown modes redraw everything
    }
}

// An empty list is a valid answer: with the grids hidden, the grids mode just shows the copied
// scene again.
std::vector<PlanLayer> OverlayLayers(int mode, bool gridsShown)
{
    switch (mode) {
    case kRedrawDrains:
        return {PlanLayer::Drains};
    case kRedrawPipes:
        return {PlanLayer::Pipes};
    case kRedrawBanks:
        return {PlanLayer::Banks};
    case kRedrawStops:
        return {PlanLayer::Stops};
    case kRedrawField:
        return {PlanLayer::Fields};
    case kRedrawGrids:
        if (gridsShown) return {PlanLayer::Grids};
        return {};
    case kRedrawRubberBand:
    case kRedrawOnce:
        return {PlanLayer::MeasureOverlays, PlanLayer::TempLines};
    default:
        return {};
    }
}

TributarySurfaces TributariesForKind(int modelKind)
{
    TributarySurfaces t;
    switch (modelKind) {
    case 0:  // natural
    case 5:  // ponding: drawn as for a natural surface
        t.draw = true;
        t.onNatural = true;
        break;
    case 1:  // design
        t.draw = true;
        t.onDesign = true;
        break;
    default:
        break;
    }
    return t;
}

// A layer without a case here counts as enabled, so a new layer with a switch of its own needs a
// case or must check the switch while painting.
bool SceneLayerEnabled(PlanLayer layer, const PlanDisplayFlags& flags, int modelKind)
{
    switch (layer) {
    case PlanLayer::BackgroundImages:
        return flags.showImages;
    case PlanLayer::Catchments:
        return flags.showCatchments;
    case PlanLayer::Triangles:
        return flags.showTriangles;
    case PlanLayer::Strings:
        return flags.showStrings;
    case PlanLayer::Contours:
        return flags.showContours;
    case PlanLayer::Grids:
        return flags.showGrids;
    case PlanLayer::Tributaries:
        return flags.showTributaries && TributariesForKind(modelKind).draw;
    // The points, shading and pipes check their own switches.
    default:
        return true;
    }
}

// Layers are painted in the order of their numbers, so the numbering of PlanLayer decides what
// lies on top. The answer lists the layers handed to PaintLayer, whether or not they put anything
// on the canvas.
std::vector<PlanLayer> DrawScene(PlanLayerContext& context, int modelKind, bool withOverlays)
{
    std::vector<PlanLayer> drawn;
    for (int i = 1; i <= kPlanLayerCount; ++i) {
        const auto layer = static_cast<PlanLayer>(i);
        if (!SceneLayerEnabled(layer, context.flags, modelKind)) continue;
        // Left out when a window follows, because the pass paints these two there instead.
        if (!withOverlays && (layer == PlanLayer::MeasureOverlays || layer == PlanLayer::TempLines))
            continue;
        drawn.push_back(layer);
        PaintLayer(layer, context);
    }
    return drawn;
}

std::vector<PlanLayer> DrawOverlay(PlanLayerContext& context, int mode)
{
    std::vector<PlanLayer> layers = OverlayLayers(mode, context.flags.showGrids);
    for (PlanLayer layer : layers) PaintLayer(layer, context);
    return layers;
}

// Without a working model the kind is 0, so tributaries are drawn as for a natural surface.
int CurrentModelKind(const CBrantlowDoc& doc)
{
    const FormTri* model = surface::GetWorkingModel(doc);
    return model ? model->GetSurfaceKind() : 0;
}

// The contours hold one surface at a time, so a change of surface invalidates them before the new
// number is set. True is answered only on such a change; with the same surface they are kept.
bool PrepareContoursFor(CBrantlowDoc& doc, int currentSurface)
{
    CContours* contours = surface::GetContours(doc);
    if (!contours || contours->GetSurfaceNumber() == currentSurface) return false;
    contours->Invalidate();
    contours->SetSurfaceNumber(currentSurface);
    return true;
}

// Keeps the surface if the list has it, else falls back to the first in the list: with surfaces 3
// and 7, a request for 5 becomes 3. Only the fallback writes to the document, while the list's
// current number is set either way. An empty list changes nothing.
int FixCurrentSurface(CBrantlowDoc& doc, int currentSurface)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    if (!list || list->GetCount() < 1) return currentSurface;
    if (list->SurfaceByNumber(currentSurface)) {
        list->SetCurrentNumber(static_cast<std::int16_t>(currentSurface));
        return currentSurface;
    }
    const CSurfaceParams* first = list->PeekAt(0);
    const int number = first ? first->GetNumber() : currentSurface;
    list->SetCurrentNumber(static_cast<std::int16_t>(number));
    doc.m_nCurrentSurface = static_cast<std::int16_t>(number);
    return number;
}

// Only marks the contours and each folder's batches as out of date; nothing is built again here.
void MarkTargetCachesStale(CBrantlowDoc& doc)
{
    if (CContours* contours = surface::GetContours(doc)) contours->Invalidate();
    for (const auto& folder : doc.m_folders)
        if (folder && folder->GetStore()) folder->GetStore()->SetBatchesBuilt(false);
}

DocumentDrawingGuard::DocumentDrawingGuard(CBrantlowDoc& doc, std::atomic<int>& abortDraw)
    : m_doc(doc), m_abort(abortDraw)
{
    // Leaves before touching the abort counter, so a drawing begun inside another does not wipe
    // out an abort request meant for the outer one.
    if (m_doc.m_bDrawing) return;
    m_doc.m_bDrawing = 1;
    m_abort.store(0);
    m_acquired = true;
}

DocumentDrawingGuard::~DocumentDrawingGuard()
{
    // Only the guard that set the drawing flag may clear it; a refused one would otherwise release
    // the document under the pass still running.
    if (!m_acquired) return;
    m_abort.store(0);
    m_doc.m_bDrawing = 0;
}

bool RunFirstDrawDuties(bool& firstDraw, const FirstDrawServices& s)
{
    if (!firstDraw) return false;
    if (s.arrangeWindows) s.arrangeWindows(s.viewCount);
    if (s.refreshSurfaceCombo) s.refreshSurfaceCombo();
    if (s.refreshPointsPane) s.refreshPointsPane();
    // Cleared before the import and its question, so a drawing they set off does not run these
    // duties again.
    firstDraw = false;
    const int imported = s.importPendingFile ? s.importPendingFile() : 0;
    if (!imported) return false;
    // A start with imports forms the surfaces unasked and also tiles the windows. Otherwise the
    // user's consent is needed, and a refusal still ends the pass, since a file was imported.
    if (s.startedWithImports && s.startedWithImports()) {
        if (s.automaticSurfaces) s.automaticSurfaces();
        if (s.zoomExtents) s.zoomExtents();
        if (s.tileWindows) s.tileWindows();
    } else if (s.askAutomaticSurfaces && s.askAutomaticSurfaces()) {
        if (s.automaticSurfaces) s.automaticSurfaces();
        if (s.zoomExtents) s.zoomExtents();
    }
    return true;
}

namespace {

// The values are given by position, so their order must follow PlanLayerContext. The surface
// number is taken as it stands now, so it has to be corrected before a context is made.
PlanLayerContext MakeContext(platform::Canvas& canvas, CBrantlowDoc& doc, const PassTargets& t,
                             const PassViewState& state)
{
    return PlanLayerContext{
        canvas,  doc,   t.conversion,    t.width,      t.height, state.currentSurface,
        t.flags, false, state.abortDraw, t.textHeight, t.view};
}

}  // namespace

PassReport RunDrawingPass(PassViewState& state, CBrantlowDoc& doc, PassTargets& targets,
                          const FirstDrawServices* duties)
{
    PassReport report;
    if (!state.initialised) return report;
    // Runs before the document is claimed, so the duties may themselves lead to a drawing without
    // finding it busy.
    if (state.firstDraw && duties && RunFirstDrawDuties(state.firstDraw, *duties)) {
        report.result = PassResult::FirstDrawEnded;
        return report;
    }
    state.firstDraw = false;

    // Declared before the guard so that it outlives it: the guard's destructor still writes to the
    // counter.
    std::atomic<int> localAbort{0};
    DocumentDrawingGuard guard(doc, state.abortDraw ? *state.abortDraw : localAbort);
    if (!guard.Acquired()) {
        report.result = PassResult::Busy;
        return report;
    }

    state.currentSurface = FixCurrentSurface(doc, state.currentSurface);

    if (IsOverlayMode(state.dragMode)) {
        if (!targets.screen) {
            report.result = PassResult::NoTarget;
            return report;
        }
        targets.screen->Clear(0xFFFFFF);
        if (targets.blitScene) targets.blitScene();
        PlanLayerContext context = MakeContext(*targets.screen, doc, targets, state);
        report.layers = DrawOverlay(context, state.dragMode);
        report.result = PassResult::Overlay;
        // The single overlay is used up once drawn, and the next pass redraws the whole scene.
        // Without a window the mode is left as it was.
        if (state.dragMode == kRedrawOnce) state.dragMode = kRedrawFull;
        return report;
    }

    if (!targets.scene) {
        report.result = PassResult::NoTarget;
        return report;
    }
    // Has to come before any layer is painted, or the contours of the previous surface would be
    // drawn.
    if (targets.flags.showContours) PrepareContoursFor(doc, state.currentSurface);
    const int kind = CurrentModelKind(doc);
    PlanLayerContext context = MakeContext(*targets.scene, doc, targets, state);
    if (targets.regions) {
        // A pan: the cache moves, and what came into view is drawn, each
        // rectangle on its own with the layers clipped to it.
        if (targets.moveScene) targets.moveScene();
        // Each rectangle gets a context of its own, so the flag is gathered over all of them and
        // handed to the outer context afterwards.
        bool fixed = false;
        for (const PixelRect& r : *targets.regions) {
            if (r.Empty() || !targets.sceneSurface) continue;
            platform::DrawSurfacePart(
                *targets.sceneSurface, r.x0, r.y0, r.x1, r.y1, [&](platform::Canvas& part) {
                    PlanLayerContext c = MakeContext(part, doc, targets, state);
                    // The list is replaced for each rectangle rather than added to, so a layer is
                    // not reported once per strip.
                    report.layers = DrawScene(c, kind, !targets.screen);
                    fixed = fixed || c.drewFixedToWindow;
                });
        }
        context.drewFixedToWindow = fixed;
    } else {
        targets.scene->Clear(0xFFFFFF);
        report.layers = DrawScene(context, kind, !targets.screen);
    }
    // Read before the window's overlays are painted, so it speaks for the cached scene alone.
    report.fixedToWindow = context.drewFixedToWindow;
    if (targets.screen) {
        // The tools' overlays go on the window over the copied scene, never
        // into the cache: the overlay passes that follow draw them afresh.
        targets.screen->Clear(0xFFFFFF);
        if (targets.blitScene) targets.blitScene();
        PlanLayerContext screen = MakeContext(*targets.screen, doc, targets, state);
        for (PlanLayer layer : {PlanLayer::MeasureOverlays, PlanLayer::TempLines}) {
            report.layers.push_back(layer);
            PaintLayer(layer, screen);
        }
    }
    // Reached only after a scene pass; overlay passes return earlier and leave the points' changed
    // state for the next scene drawing.
    doc.m_points.SetUnchanged(true);
    report.result = targets.regions ? PassResult::SceneRegions : PassResult::FullScene;
    return report;
}

}  // namespace planview
