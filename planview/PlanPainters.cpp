// The plan view's own layer painters.
#include "planview/PlanPainters.h"

#include <map>
#include <memory>

#include "document/BrantlowDoc.h"
#include "planview/MeasureOverlays.h"
#include "planview/PlanLayers.h"
#include "planview/StringLayer.h"
#include "planview/TempLines.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace planview {

namespace {

// Never destroyed, so that a view or job released while the program ends
// finds them still there.
std::map<const void*, std::unique_ptr<ViewPaintState>>& States()
{
    static auto* states = new std::map<const void*, std::unique_ptr<ViewPaintState>>();
    return *states;
}

std::map<const CBrantlowDoc*, std::unique_ptr<DocPaintCaches>>& Caches()
{
    static auto* caches = new std::map<const CBrantlowDoc*, std::unique_ptr<DocPaintCaches>>();
    return *caches;
}

void PaintMarkPoints(PlanLayerContext& c)
{
    DocPaintCaches& d = GetDocPaintCaches(c.doc);
    const ViewPaintState& s = GetViewPaintState(c.view);
    DrawMarkPoints(c.canvas, c.doc.m_points, d.markPoints, d.markCacheValid, s.pickedMark,
                   c.conversion.transform, c.width, c.height);
}

void PaintPoints(PlanLayerContext& c)
{
    DocPaintCaches& d = GetDocPaintCaches(c.doc);
    PointDrawOptions options;
    options.showPoints = c.flags.showPoints;
    options.labelMode = c.flags.labelMode;
    options.textHeight = c.textHeight;
    options.abort = c.abortDraw;
    DrawPoints(c.canvas, c.doc.m_points, d.positions, c.conversion.transform, c.width, c.height,
               options);
}

void PaintTriangles(PlanLayerContext& c)
{
    FormTri* model = surface::GetWorkingModel(c.doc);
    // A job without a working model draws no triangles, and its caches are not touched on this
    // path.
    if (!model) return;
    DocPaintCaches& d = GetDocPaintCaches(c.doc);
    DrawTriangles(c.canvas, *model, &c.doc.m_points, d.triangles, c.currentSurface,
                  c.conversion.transform, c.abortDraw);
}

void PaintStrings(PlanLayerContext& c)
{
    DrawStrings(c.canvas, c.doc, c.conversion.transform, c.width, c.height, c.printing,
                c.abortDraw);
}

void PaintMeasureOverlays(PlanLayerContext& c)
{
    if (c.printing) return;
    const ViewPaintState& s = GetViewPaintState(c.view);
    DrawMeasureOverlays(c.canvas, c.conversion.transform, s.tools, &c.doc.m_points,
                        c.doc.m_nLengthUnit2);
}

void PaintTempLines(PlanLayerContext& c)
{
    const ViewPaintState& s = GetViewPaintState(c.view);
    // The state only borrows this pointer, so the view must keep the lines alive or set it back to
    // null before they go.
    if (s.tempLines) DrawTempLines(c.canvas, *s.tempLines, c.conversion.transform);
}

}  // namespace

ViewPaintState& GetViewPaintState(const void* view)
{
    // Indexing the map adds an empty slot for an unknown view, null included, which is then
    // filled. The state lives on the heap, so the reference stays valid while other views come and
    // go, until this view is released.
    auto& slot = States()[view];
    if (!slot) slot = std::make_unique<ViewPaintState>();
    return *slot;
}

void ReleaseViewPaintState(const void* view)
{
    // The key is only an address. A state left behind would be handed, with its old pointers, to a
    // later view created at the same address.
    States().erase(view);
}

DocPaintCaches& GetDocPaintCaches(const CBrantlowDoc& doc)
{
    auto& slot = Caches()[&doc];
    // The path is compared as well as the address, because the same document object can come to
    // hold another file. Replacing the caches destroys the old ones, so a reference from an
    // earlier call must not be kept across a change of path.
    if (!slot || slot->path != doc.GetPathName()) {
        slot = std::make_unique<DocPaintCaches>();
        slot->path = doc.GetPathName();
    }
    return *slot;
}

void ReleaseDocPaintCaches(const CBrantlowDoc* doc)
{
    if (doc)
        Caches().erase(doc);
    else
        Caches().clear();
}

void RegisterPlanViewLayers()
{
    // Registering replaces what a slot holds, so running this again leaves the same six painters,
    // and the other layers keep theirs.
    RegisterLayerPainter(PlanLayer::MarkPoints, PaintMarkPoints);
    RegisterLayerPainter(PlanLayer::Points, PaintPoints);
    RegisterLayerPainter(PlanLayer::Triangles, PaintTriangles);
    RegisterLayerPainter(PlanLayer::Strings, PaintStrings);
    RegisterLayerPainter(PlanLayer::MeasureOverlays, PaintMeasureOverlays);
    RegisterLayerPainter(PlanLayer::TempLines, PaintTempLines);
}

}  // namespace planview
