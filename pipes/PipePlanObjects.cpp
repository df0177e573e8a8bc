/*
 * Connects a job's pipe network to the plan view in both directions. A painter draws the pipes
 * layer, and an object made for a plan tool controller passes mouse, tool and deletion calls to
 * the network. The same object is the view through which the network asks for redraws, the drag
 * mode and the current surface, answering from the controller or from hooks set from outside.
 * Registration installs the painter and the factory of these objects.
 */
#include "pipes/PipePlanObjects.h"

#include "core/HookList.h"
#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanLayers.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Canvas.h"

namespace pipes {

namespace {

// A static inside the function is built on first use, so the hooks exist even when start-up code
// of another file reaches them first.
PipeViewHooks& Hooks()
{
    static PipeViewHooks hooks;
    return hooks;
}

// The pipe pane is not in the program yet: only the surface half is asked for.
const core::ListedHook kViewHooksListing("pipes: the plan view's current surface (pipes' windows)",
                                         [] {
                                             return Hooks().currentSurface && Hooks().selectSurface;
                                         });

// Printed pens are given in device pixels of a 96 dots per inch device;
// paper is in points.
constexpr double kPrintedPenScale = 72.0 / 96.0;

void PaintPipes(planview::PlanLayerContext& c)
{
    CPipes* network = GetPipes(c.doc);
    if (!network) return;
    if (c.printing) {
        // The scale is 0.75, so a 4 pixel pen comes to 3 points. The font is sized at 72 dots per
        // inch, which makes one point of text height one unit of paper.
        network->DrawGdi(c.canvas, c.conversion.transform, kPrintedPenScale,
                         platform::Font::FromPoints("Arial", c.textHeight, 72.0));
        return;
    }
    network->Draw(c.canvas, c.conversion.transform, c.doc.m_nLengthUnit2 != 0);
    // The diameters' legend stays at the window's corner.
    if (network->showDiameters) c.drewFixedToWindow = true;
}

// The plan tools and the view behind them, as the network and the tools
// reach each other.
class PipePlanObjects : public planview::IPlanObjects, public IPipePlanView {
public:
    PipePlanObjects(CBrantlowDoc& doc, planview::CPlanToolController& tools)
        : m_doc(doc), m_tools(tools)
    {
    }
    ~PipePlanObjects() override
    {
        // Another plan of the job may have taken the network over since, so the view is cleared
        // only while it is still this object; left in place, it would point at a destroyed one.
        if (CPipes* network = GetPipes(m_doc); network && network->GetView() == this)
            network->SetView(nullptr);
    }

    // ---- the plan's mouse tools
    bool OnLButtonDown(int x, int y, bool add) override
    {
        CPipes* network = Network();
        if (!network) return false;
        // A press on a node of a selected pipe marks it or starts its drag;
        // elsewhere it selects the pipes under it.
        if (network->PickNode(x, y)) return true;
        return network->SelectAt(x, y, add);
    }
    void OnLButtonUp(int x, int y) override
    {
        if (CPipes* network = Network()) network->OnLButtonUp(x, y);
    }
    void OnMouseMove(int x, int y) override
    {
        if (CPipes* network = Network()) network->OnMouseMove(x, y);
    }
    void DeleteSelected() override
    {
        CPipes* network = Network();
        if (!network) return;
        network->DeleteSelectedNodes();
        network->DeleteSelected();
    }
    void ClearSelection() override
    {
        if (CPipes* network = Network()) network->ClearSelection();
    }
    void AddFromPoints(const std::vector<double>& X, const std::vector<double>& Y) override
    {
        CPipes* network = Network();
        if (!network || X.size() < 2 || Y.size() < 2) return;
        // The count before and after tells whether AddPipe added anything: from 3 to 4 marks the
        // job modified, while 3 and still 3 leaves the flag as it was.
        const int before = network->GetPipeCount();
        network->AddPipe(X, Y, m_tools.m_pipeKind, false);
        if (network->GetPipeCount() > before) m_doc.SetModifiedFlag(true);
    }
    void OnToolLine(int command, const std::vector<double>& X,
                    const std::vector<double>& Y) override
    {
        CPipes* network = Network();
        if (!network) return;
        switch (command) {
        case planview::cmd::kSelectPipe:
            network->SelectAlongLine(X, Y);
            break;
        case planview::cmd::kTrimPipe:
            network->TrimExtend(X, Y);
            break;
        case planview::cmd::kCopyLateral:
            network->CopyLateral(X, Y);
            break;
        default:
            break;
        }
        Redraw();
    }
    bool IsShown() const override
    {
        // Asks the document directly instead of through Network(), so a query about visibility
        // does not change which view the network speaks to.
        const CPipes* network = GetPipes(m_doc);
        return network && network->IsShown();
    }
    void SetShown(bool shown) override
    {
        if (CPipes* network = GetPipes(m_doc)) network->SetShown(shown);
    }

    // ---- the view as the network sees it
    CBrantlowDoc* GetJob() const override { return &m_doc; }
    planview::ViewConversion GetConversion() const override { return m_tools.GetConversion(); }
    void Redraw() override
    {
        // SetDrawMode writes this same controller field, so from the moment it holds kDragMode a
        // redraw repaints just the pipe overlay; in any other mode the plan is redrawn.
        if (m_tools.m_dragMode == CPipes::kDragMode)
            m_tools.GetHost().RedrawOverlay(planview::kRedrawPipes);
        else
            m_tools.GetHost().Redraw(true);
    }
    int GetDrawMode() const override { return m_tools.m_dragMode; }
    void SetDrawMode(int mode) override { m_tools.m_dragMode = mode; }
    // The plan itself redraws after every release.
    void UpdateAllViews() override { m_tools.GetHost().UpdateOtherViews(); }
    void ShowPipePane() override
    {
        if (Hooks().showPipePane) Hooks().showPipePane(m_doc);
    }
    int GetCurrentSurface() const override
    {
        // Without the hook the answer is surface 1, and SelectSurface without its hook changes
        // nothing.
        return Hooks().currentSurface ? Hooks().currentSurface(m_doc) : 1;
    }
    void SelectSurface(int number) override
    {
        if (Hooks().selectSurface) Hooks().selectSurface(m_doc, number);
    }
    // The guide state is the controller's own lateral copy flag, not a separate one, so setting it
    // here also changes what the tools see.
    bool IsDrawingGuides() const override { return m_tools.m_toolLateralCopy; }
    void SetDrawingGuides(bool on) override { m_tools.m_toolLateralCopy = on; }
    void ResetToolPoints() override { m_tools.ResetToolPoints(); }
    void SetStatusText(const std::string& text) override { m_tools.GetHost().SetStatusText(text); }

private:
    // The job's network, speaking to this view from now on.
    CPipes* Network()
    {
        // Taken over at each call, so with several plans on one job the network answers to the one
        // last used. Null when the job has no pipe part; callers test for it.
        CPipes* network = GetPipes(m_doc);
        if (network) network->SetView(this);
        return network;
    }

    // Both are held by reference and must outlive this object, whose destructor still asks the
    // document for the network.
    CBrantlowDoc& m_doc;
    planview::CPlanToolController& m_tools;
};

}  // namespace

void SetPipeViewHooks(PipeViewHooks hooks)
{
    // Replaces the whole set, so a hook left empty in the new one is off even if it was set
    // before.
    Hooks() = std::move(hooks);
}

std::unique_ptr<planview::IPlanObjects> MakePipePlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools)
{
    return std::make_unique<PipePlanObjects>(doc, tools);
}

void RegisterPipePlanObjects()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Pipes, PaintPipes);
    planview::RegisterPlanObjects(planview::CPlanToolController::ObjectKind::Pipes,
                                  MakePipePlanObjects);
}

void UnregisterPipePlanObjects()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Pipes, {});
    planview::RegisterPlanObjects(planview::CPlanToolController::ObjectKind::Pipes, {});
}

}  // namespace pipes
