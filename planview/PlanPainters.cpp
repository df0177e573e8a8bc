// The plan view's own layer painters.
#include "planview/PlanPainters.h"

#include <map>
#include <memory>

#include "document/BrantlowDoc.h"
#include "planview/PlanLayers.h"
#include "planview/StringLayer.h"
#include "planview/TempLines.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace planview {

namespace {

std::map<const void*, std::unique_ptr<ViewPaintState>>& States() {
    static std::map<const void*, std::unique_ptr<ViewPaintState>> states;
    return states;
}

void PaintMarkPoints(PlanLayerContext& c) {
    ViewPaintState& s = GetViewPaintState(c.view);
    DrawMarkPoints(c.canvas, c.doc.m_points, s.markPoints, s.markCacheValid, s.pickedMark,
                   c.conversion.transform, c.width, c.height);
}

void PaintPoints(PlanLayerContext& c) {
    ViewPaintState& s = GetViewPaintState(c.view);
    PointDrawOptions options;
    options.showPoints = c.flags.showPoints;
    options.labelMode = c.flags.labelMode;
    options.textHeight = c.textHeight;
    options.abort = c.abortDraw;
    DrawPoints(c.canvas, c.doc.m_points, s.positions, c.conversion.transform, c.width, c.height,
               options);
}

void PaintTriangles(PlanLayerContext& c) {
    FormTri* model = surface::GetWorkingModel(c.doc);
    if (!model) return;
    ViewPaintState& s = GetViewPaintState(c.view);
    DrawTriangles(c.canvas, *model, &c.doc.m_points, s.triangles, c.currentSurface,
                  c.conversion.transform, c.abortDraw);
}

void PaintStrings(PlanLayerContext& c) {
    DrawStrings(c.canvas, c.doc, c.conversion.transform, c.width, c.height, c.printing,
                c.abortDraw);
}

void PaintTempLines(PlanLayerContext& c) {
    const ViewPaintState& s = GetViewPaintState(c.view);
    if (s.tempLines) DrawTempLines(c.canvas, *s.tempLines, c.conversion.transform);
}

}  // namespace

ViewPaintState& GetViewPaintState(const void* view) {
    auto& slot = States()[view];
    if (!slot) slot = std::make_unique<ViewPaintState>();
    return *slot;
}

void ReleaseViewPaintState(const void* view) { States().erase(view); }

void RegisterPlanViewLayers() {
    RegisterLayerPainter(PlanLayer::MarkPoints, PaintMarkPoints);
    RegisterLayerPainter(PlanLayer::Points, PaintPoints);
    RegisterLayerPainter(PlanLayer::Triangles, PaintTriangles);
    RegisterLayerPainter(PlanLayer::Strings, PaintStrings);
    RegisterLayerPainter(PlanLayer::TempLines, PaintTempLines);
}

}  // namespace planview
