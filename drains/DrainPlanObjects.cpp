/*
 * Connects the drains to the plan view: mouse and edit calls go to the document's CDrains, and a
 * layer painter draws them. DrainPlanObjects looks the collection up at each call and does nothing
 * when the document has none. CToolDrainView is the view the drains see; it turns their requests
 * for redraws, pane texts and dialogs into calls on the tool controller's host. Its conversion has
 * to be refreshed before screen positions are used.
 */
#include "drains/DrainPlanObjects.h"

#include <algorithm>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "planview/DrawingPass.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"

namespace drains {

namespace {

constexpr int kZoomExtentsCommand = 32801;

// The width of the corridor of a drain drawn on the plan.
constexpr double kDrawnCorridor = 40.0;

class DrainPlanObjects : public planview::IPlanObjects {
public:
    DrainPlanObjects(CBrantlowDoc& doc, planview::CPlanToolController& tools)
        : m_doc(doc), m_view(doc, tools), m_tools(tools)
    {
    }

    bool OnLButtonDown(int x, int y, bool add) override
    {
        // Looked up at each event rather than kept, so a document without the drains part is
        // simply ignored.
        CDrains* drains = GetDrains(m_doc);
        if (!drains) return false;
        m_view.Refresh();
        // Both calls are made before the results are joined: a click that picks a node must still
        // update the selection, which a direct || would skip.
        const bool picked = drains->PickNode(m_view, x, y);
        const bool selected = drains->SelectAt(m_view, x, y, add);
        return picked || selected;
    }

    void OnLButtonUp(int x, int y) override
    {
        CDrains* drains = GetDrains(m_doc);
        if (!drains || !drains->HasCurrent()) return;
        m_view.Refresh();
        // Read before the release is handled, so the answer does not depend on what OnLButtonUp
        // does to these fields.
        const bool changes = drains->m_InsertNode || drains->GetCurrent()->m_PickedNode >= 0;
        drains->OnLButtonUp(m_view, x, y);
        if (changes) m_doc.SetModifiedFlag(true);
    }

    void OnMouseMove(int x, int y) override
    {
        CDrains* drains = GetDrains(m_doc);
        if (!drains) return;
        m_view.Refresh();
        drains->OnMouseMove(m_view, x, y);
    }

    void DeleteSelected() override
    {
        CDrains* drains = GetDrains(m_doc);
        if (!drains || !drains->HasCurrent()) return;
        m_view.Refresh();
        CDrain& current = *drains->GetCurrent();
        // Selected nodes go first: the drain itself is deleted only when none of its nodes is
        // selected.
        const bool nodes = std::find(current.m_NodeSelected.begin(), current.m_NodeSelected.end(),
                                     1) != current.m_NodeSelected.end();
        if (nodes) {
            const std::size_t before = current.m_NodeX.size();
            drains->DeleteSelectedNodes(m_view);
            // The count shows whether anything was removed: with 5 nodes before and 5 after, the
            // job is not marked as modified.
            if (current.m_NodeX.size() != before) m_doc.SetModifiedFlag(true);
        } else if (drains->IsCurrentSelected() && m_doc.GetJobStorage()) {
            // The current reference must not be used after this call, which may destroy the drain.
            if (drains->DeleteCurrent(*m_doc.GetJobStorage(), true)) {
                m_doc.SetModifiedFlag(true);
                m_tools.GetHost().Redraw(true);
            }
        }
    }

    void ClearSelection() override
    {
        if (CDrains* drains = GetDrains(m_doc)) drains->ClearSelection();
    }

    void AddFromPoints(const std::vector<double>& X, const std::vector<double>& Y) override
    {
        CDrains* drains = GetDrains(m_doc);
        // A drain needs at least two points to have a direction; fewer leave the job untouched.
        if (!drains || X.size() < 2 || Y.size() < 2) return;
        m_view.Refresh();
        drains->AddDrainFromPoints(m_view, X, Y, kDrawnCorridor);
        m_doc.SetModifiedFlag(true);
        m_tools.GetHost().Redraw(true);
    }

    bool EditNodeAt(int x, int y) override
    {
        CDrains* drains = GetDrains(m_doc);
        if (!drains) return false;
        m_view.Refresh();
        const bool changed = drains->EditNodeAt(m_view, x, y);
        if (changed) m_doc.SetModifiedFlag(true);
        return changed;
    }

private:
    CBrantlowDoc& m_doc;
    // Declared before m_tools and so constructed first; it therefore has to be built from the
    // constructor's parameter, not from that member.
    CToolDrainView m_view;
    planview::CPlanToolController& m_tools;
};

// Draws with the transform of the context it is given, not with the tool controller's conversion,
// so it needs no Refresh.
void PaintDrains(planview::PlanLayerContext& c)
{
    if (const CDrains* drains = GetDrains(c.doc))
        drains->Draw(c.canvas, c.conversion.transform, c.printing);
}

}  // namespace

CToolDrainView::CToolDrainView(CBrantlowDoc& doc, planview::CPlanToolController& tools)
    : CDrainView(&doc), m_tools(tools)
{
}

// Takes the controller's present conversion. A zoom or pan between two events changes it, and a
// stale one would place the mouse at the wrong spot in the job.
void CToolDrainView::Refresh()
{
    SetConversion(m_tools.GetConversion());
}

void CToolDrainView::Invalidate(bool erase)
{
    m_tools.GetHost().Redraw(erase);
}

void CToolDrainView::SetDragMode(int mode)
{
    // Any nonzero mode limits redrawing to the drains and redraws that overlay at once; 0 only
    // goes back to full redraws, without drawing anything itself.
    m_tools.m_dragMode = mode ? planview::kRedrawDrains : planview::kRedrawFull;
    if (mode) m_tools.GetHost().RedrawOverlay(planview::kRedrawDrains);
}

void CToolDrainView::SetStatusPane(int pane, const std::string& text)
{
    m_tools.GetHost().SetPaneText(pane, text);
}

void CToolDrainView::SetCurrentDrainStation(int station)
{
    // Stored before the other views are updated, so that they find the new station when they
    // redraw.
    if (CDrains* drains = GetDrains(*GetDocument())) drains->m_CurrentStation = station;
    m_tools.GetHost().UpdateOtherViews();
}

bool CToolDrainView::EditCoordinates(double& x, double& y)
{
    return m_tools.GetHost().EditCoordinates(x, y);
}

void CToolDrainView::SurfacesChanged()
{
    m_tools.GetHost().Redraw(true);
    // As the surfaces formed by hand end: the plan zoomed to the extents.
    m_tools.GetHost().RunCommand(kZoomExtentsCommand);
}

std::unique_ptr<planview::IPlanObjects> MakeDrainPlanObjects(CBrantlowDoc& doc,
                                                             planview::CPlanToolController& tools)
{
    return std::make_unique<DrainPlanObjects>(doc, tools);
}

// Both hooks are given the document when called, so registering needs no open job.
void RegisterDrainPlan()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Drains, PaintDrains);
    planview::RegisterPlanObjects(planview::CPlanToolController::ObjectKind::Drains,
                                  MakeDrainPlanObjects);
}

}  // namespace drains
