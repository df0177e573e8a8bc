/*
 * Ties the plan view's grading grids to commands, painting and side panes. Adding or reloading
 * changes the view's grid list, then asks for a redraw and hands the first grid to the grid pane;
 * the painter walks that same list. Commands that change the job mark the document as modified and
 * update its views, and ShowGradedJob does this for the grading commands too. RegisterGridCommands
 * puts the handlers and the layer painter in place, together with three further groups of grading
 * commands.
 */
#include "gridlp/ui/GridCommands.h"

#include <memory>

#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/GridDrawing.h"
#include "gridlp/LinkSmoothing.h"
#include "gridlp/ui/BestFitCommands.h"
#include "gridlp/ui/SimplexFieldGradingCommand.h"
#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/GridCurrentFieldDlg.h"
#include "gridlp/ui/GridHooks.h"
#include "gridlp/ui/GridParamsView.h"
#include "gridlp/ui/ResultsParamsView.h"
#include "planview/PlanLayers.h"
#include "planview/PlanViewProfile.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceServices.h"
#include "surface/ui/ModePropertySheet.h"

using kit::IDOK_RESULT;
using kit::PlanViewOf;
using surface::GetDocumentPlanViews;

namespace gridlpui {

namespace {

// What the plan view hands each grid before it is drawn. The view keeps no
// Plot/View parameters of its own yet, so these are the values a new view
// starts with: "Full" values, cut in red and fill in blue, node values at the
// cell centres.
struct GridViewSettings {
    int valueDisplay = 0;
    double cutTextHeight = 2.0;
    std::string cutFont = "Arial";
    // Red sits in the low byte and blue in the high one, so 0x0000FF is red and the fill's
    // 0xFF0000 is blue.
    std::uint32_t cutColour = 0x0000FF;
    double fillTextHeight = 2.0;
    std::string fillFont = "Arial";
    std::uint32_t fillColour = 0xFF0000;
    int heightMode = gridlp::CGrid::kGridCenter;
};

// Overwrites these eight members in the grid itself and not in a copy, so what the grid held for
// them before a paint is gone afterwards.
void CopySettings(gridlp::CGrid& g, const GridViewSettings& s)
{
    g.m_valueDisplay = s.valueDisplay;
    g.m_cutTextHeight = s.cutTextHeight;
    g.m_cutFont = s.cutFont;
    g.m_cutColour = s.cutColour;
    g.m_fillTextHeight = s.fillTextHeight;
    g.m_fillFont = s.fillFont;
    g.m_fillColour = s.fillColour;
    g.m_heightMode = s.heightMode;
}

void PaintGrids(planview::PlanLayerContext& c)
{
    // The cast is unchecked, so whoever fills the layer context must store a kit::IPlanView
    // pointer there, or null.
    auto* view = static_cast<kit::IPlanView*>(c.view);
    if (!view) return;
    CPlanGridList& list = view->GetGridList();
    gridlp::GridDrawOptions options;
    options.showCellVolumes = view->ShowsGridCutFill();
    // The two displays exclude each other: with both switched on in the view, only the cell
    // volumes are shown.
    options.showNodeHeights = !options.showCellVolumes && view->ShowsGridHeights();
    options.printing = c.printing;
    const Matrix3x2D transform = c.conversion.transform;
    for (int i = 0; i < list.GetCount(); ++i) {
        // Asked before each grid, so an aborted paint stops between two grids and leaves the rest
        // undrawn.
        if (c.Aborted()) return;
        // A grid that still waits for points is passed over for this paint, and the ones after it
        // are still drawn. Without a job the question is not asked.
        if (view->GetJob() && list.WaitsForPoints(i, view->GetJob()->m_points)) continue;
        CPlanGrid& entry = list.GetAt(i);
        gridlp::CGrid& grid = gridlp::GridOf(entry);
        CopySettings(grid, GridViewSettings{});
        // DrawGrid has its points converted through this callback, so the grid needs no knowledge
        // of the layer's transform.
        gridlp::DrawGrid(c.canvas, grid, options, [&](double wx, double wy, double& x, double& y) {
            const Matrix3x2D::PointD p = transform.TransformPointD(wx, wy);
            x = p.x;
            y = p.y;
        });
        // Drawing keeps the Y axis square to the X axis: the entry too.
        gridlp::SyncPlanGrid(entry);
    }
}

bool HasPlanView(const kit::Context& context, int)
{
    return PlanViewOf(context) != nullptr;
}

void OnGridCurrentField(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CField* field = fields::GetField(job);
    if (!field) return;
    CGridCurrentFieldDlg dialog(job, *field, context.frame);
    if (surfaceui::RunDialog(dialog) != wxID_OK) return;
    // OK alone does not mean that the job changed: only a Done result marks the document and
    // updates the views.
    if (dialog.m_report.result == gridlp::GridPointsResult::Done) {
        context.document->Modify(true);
        context.document->UpdateAllViews();
    }
}

}  // namespace

// Looks the pane up by its id under the frame window at each call and keeps no pointer to it, so a
// missing frame or pane is passed over quietly. Only the first grid is shown.
void UpdateGridPane(kit::IPlanView& view)
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    wxWindow* top = frame ? frame->GetFrameWindow() : nullptr;
    if (!top || view.GetGridList().GetCount() == 0) return;
    if (auto* pane = dynamic_cast<CGridParamsView*>(wxWindow::FindWindowById(kit::kGridPane, top)))
        pane->SetGrid(&gridlp::GridOf(view.GetGridList().GetAt(0)));
}

// The document part is optional, and the scene is invalidated outside it, so a view without a
// document is redrawn too. The field pane is set to the field's current section, and only when
// fieldPane is true.
void ShowGradedJob(kit::IPlanView& view, bool fieldPane)
{
    if (CBrantlowDocument* doc = view.GetDocument()) {
        doc->Modify(true);
        doc->UpdateAllViews();
    }
    view.InvalidateScene();
    if (fieldPane)
        if (CBrantlowDoc* job = view.GetJob())
            if (CField* field = fields::GetField(*job))
                kit::ShowFieldInPane(*field, field->GetCurrentSection());
    UpdateGridPane(view);
}

void AddGrid(kit::IPlanView& view)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return;
    CPlanGridList& list = view.GetGridList();
    CPlanGrid entry = CPlanGridList::DefaultGrid(job->m_points);
    // Only the first grid can come from the job's storage: with an empty list, saved grid 0 takes
    // the place of the default one if it loads. With one grid already listed, or when Load fails,
    // the default entry is added as it is.
    if (list.GetCount() == 0 && job->GetJobStorage()) {
        auto grid = std::make_shared<gridlp::CGrid>();
        if (grid->Load(0, *job->GetJobStorage())) {
            entry.object = grid;
            // The entry has to match the loaded grid before Add puts it into the list.
            gridlp::SyncPlanGrid(entry);
        }
    }
    list.Add(entry);
    view.InvalidateScene();
    UpdateGridPane(view);
}

// The list is cleared before the view fills it again, so a grid that was added to the view but is
// not among those loaded is lost.
void ReloadGrids(kit::IPlanView& view)
{
    view.GetGridList().Clear();
    view.LoadGridList();
    view.InvalidateScene();
    UpdateGridPane(view);
}

wxWindow* MakeGridPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    // The wxWidgets parent owns the pane and deletes it. UpdateGridPane searches for
    // kit::kGridPane, so the pane has to be created with that id to be kept up to date.
    return new CGridParamsView(parent, id, size);
}

wxWindow* MakeResultsPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    // Owned and deleted by its parent window, as the grid pane is.
    return new CResultsParamsView(parent, id, size);
}

namespace {

// The questions of link smoothing in the program's one-answer dialog.
bool AskInDialog(const std::string& question, std::string& answer)
{
    // The dialog hangs on the application's top window, or has no parent when there is no
    // application object.
    CAskQuestion dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    dialog.m_strQuestion = question;
    dialog.m_strQuestion2.clear();
    dialog.m_strAnswer.clear();
    // The answer is written only after OK, so a cancel leaves the caller's text as it was.
    if (dialog.DoModal() != IDOK_RESULT) return false;
    answer = dialog.m_strAnswer;
    return true;
}

void OnLinkSmoothing(const kit::Context& c)
{
    if (!c.document) return;
    CBrantlowDoc& job = c.document->GetJob();
    const int changed = gridlp::LinkSmoothingCommand(job, AskInDialog, [&job] {
        // Stays null when there are no plan views to search, and the contours are calculated all
        // the same.
        CSurfaceFormingView* view = nullptr;
        if (CDocumentPlanViews* views = GetDocumentPlanViews())
            view = views->FindFirstPlanView(job);
        CSurfaceForming(job, view).OnCalculateContours();
    });
    // The document is marked only when the count of changes is above zero, but its views are
    // updated in either case.
    if (changed > 0) c.document->Modify(true);
    c.document->UpdateAllViews();
}

}  // namespace

void RegisterGridCommands()
{
    RegisterGridBasedGradingCommand();
    RegisterBestFitCommands();
    RegisterSimplexFieldGradingCommand();
    planview::RegisterLayerPainter(planview::PlanLayer::Grids, PaintGrids);
    kit::Register(
        kCmdAddGrid,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) AddGrid(*view);
        },
        HasPlanView);
    kit::Register(
        kCmdReloadGrids,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) ReloadGrids(*view);
        },
        HasPlanView);
    kit::Register(
        kCmdGridCurrentField, [](const kit::Context& c, int) { OnGridCurrentField(c); },
        [](const kit::Context& c, int) {
            // Asks for a field and not for a plan view, because the handler works on the
            // document's job alone.
            return c.document && fields::GetField(c.document->GetJob()) != nullptr;
        });
    kit::Register(
        gridlp::kCommandLinkSmoothing, [](const kit::Context& c, int) { OnLinkSmoothing(c); },
        [](const kit::Context& c, int) {
            return c.document && fields::GetField(c.document->GetJob()) != nullptr;
        });
}

bool NodesOnGridLines(kit::IPlanView& view)
{
    CPlanGridList& grids = view.GetGridList();
    // The count is tested first because an empty list has no entry to read; the answer is then
    // false.
    return grids.GetCount() > 0 &&
           gridlp::GridOf(grids.GetAt(0)).m_heightMode == gridlp::CGrid::kGridEdges;
}

}  // namespace gridlpui
