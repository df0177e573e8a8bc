/*
 * Registers the plan commands for outlets, stops, tributaries and ponding, and installs the layer
 * painters, setup dialog runner and question asker that other modules call back. A typical handler
 * takes the document and view from the kit context, returns quietly when something it needs is
 * absent, lets a hydrology function do the work, then marks the document modified and redraws its
 * views. Outlet gridding goes through WithOutlets, which lends the outlet list a way to re-form
 * surfaces for the length of one call. Inserting a stop or outlet merely arms a tool of the plan
 * view; the picks come later.
 */
#include "hydrology/ui/HydrologyCommands.h"

#include <wx/app.h>
#include <wx/docview.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/HydrologyLayers.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/Tributaries.h"
#include "hydrology/ui/BankCommands.h"
#include "hydrology/ui/OutletParameters.h"
#include "hydrology/ui/TributarySetup.h"
#include "planview/PlanLayers.h"
#include "hydrology/ui/WholeJobGradingCommands.h"
#include "kit/ui/PlanView.h"
#include "planview/DrawingPass.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using kit::PlanViewOf;

namespace {

// Must equal the id under which the surface forming command is registered, since WithOutlets runs
// it by number through kit::Run.
constexpr int kCommandAutocreateSurfaces = 32860;

// Null without a document or when the job gives no outlet list. A non-null result therefore proves
// that context.document is set, and the callers use it without a second check.
CAllwayOutletList* OutletsOf(const kit::Context& context)
{
    return context.document ? hydrology::GetOutlets(context.document->GetJob()) : nullptr;
}

// Runs an outlet command with the surfaces re-formed through the program's
// own command (so the plan view shows the forming), then redraws.
template <typename Work>
void WithOutlets(const kit::Context& context, Work work)
{
    CAllwayOutletList* outlets = OutletsOf(context);
    if (!outlets) return;
    outlets->reformSurfaces = [context](CBrantlowDoc&) {
        kit::Run(kCommandAutocreateSurfaces, context);
    };
    work(context.document->GetJob(), *outlets);
    // The callback holds a copy of this command's context, whose document and view may be gone
    // later, so it must not stay behind in the list.
    outlets->reformSurfaces = nullptr;
    context.document->Modify(true);
    context.document->UpdateAllViews();
}

// Enables the grid commands; an empty list counts the same as none.
bool HasOutlets(const kit::Context& context, int)
{
    const CAllwayOutletList* outlets = OutletsOf(context);
    return outlets && outlets->GetCount() > 0;
}

// The view's re-form flag of the outlet gridding: set again after each Grid.
bool& ReformFlag()
{
    // One value for the whole process, shared by all views and jobs, and true for the first Grid.
    static bool reform = true;
    return reform;
}

void OnOutletParameters(const kit::Context& context)
{
    CAllwayOutletList* outlets = OutletsOf(context);
    if (!outlets) return;
    std::vector<std::string> names;
    outlets->GetNames(names);
    // Has to come before the dialog is built, because the constructor already puts the current
    // outlet's joinsTo into its box.
    outlets->SetJoinsToNames();
    COutletParameters dialog(*outlets, names, context.frame);
    if (hydrologyui::RunDialog(dialog) == wxID_OK) context.document->Modify(true);
}

void OnSelectDrainTriangles(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    FormTri* model = surface::GetWorkingModel(job);
    // Checked before the selection is cleared, so without a working model the old selection stays.
    // Otherwise the drain triangles replace the selection and are not added to it.
    if (!model) return;
    job.m_selectedTriangles.clear();
    for (int s : hydrology::DrainTriangles(job, *model)) job.m_selectedTriangles.insert(s);
    context.document->UpdateAllViews();
}

// "Insert" of the Stop and Outlet panels: the plan view's tool is armed with
// empty picks; the presses and Enter lay the stop or outlet out.
void ArmInsertTool(const kit::Context& context, bool outlet)
{
    // The outlet argument picks the flag to set: true arms m_toolInsertOutlet, false
    // m_toolInsertStop.
    kit::IPlanView* view = PlanViewOf(context);
    if (!view) return;
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    if (!tools) return;
    (outlet ? tools->m_toolInsertOutlet : tools->m_toolInsertStop) = true;
    tools->ResetToolPoints();
}

// Also gates the selected tributary command, which asks with outlet true because it makes outlets
// and so needs the outlet list.
bool CanInsert(const kit::Context& context, bool outlet)
{
    if (!context.document || !PlanViewOf(context)) return false;
    CBrantlowDoc& job = context.document->GetJob();
    return outlet ? hydrology::GetOutlets(job) != nullptr : hydrology::GetStops(job) != nullptr;
}

// "Selected Tributary": an outlet along each tributary picked on the plan
// view's drainage lines; nothing without a plan view or a selection.
void OnSelectedTributaryOutlets(const kit::Context& context)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !context.document) return;
    hydrology::CDrainageLines& lines = view->GetDrainageLines();
    // A result of 0 means no outlet was made, so the document is neither marked modified nor
    // redrawn. OnTributaryDrains follows the same rule.
    if (lines.tributaries.CreateAllwayOutlets(context.document->GetJob()) == 0) return;
    context.document->Modify(true);
    context.document->UpdateAllViews();
}

// "Select" of the Drain tab's tributaries: a drain along each tributary
// picked on the plan view's drainage lines.
void OnTributaryDrains(const kit::Context& context)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !context.document) return;
    hydrology::CDrainageLines& lines = view->GetDrainageLines();
    if (lines.tributaries.CreateDrains(context.document->GetJob()) == 0) return;
    context.document->Modify(true);
    context.document->UpdateAllViews();
}

// The width questions of the insertion tools in the program's question dialog.
bool AskAnswerInDialog(const std::string& question, std::string& answer)
{
    CAskQuestion dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    dialog.m_strQuestion = question;
    dialog.m_strQuestion2.clear();
    dialog.m_strAnswer.clear();
    // Cancel leaves answer as the caller passed it.
    if (hydrologyui::RunDialog(dialog) != wxID_OK) return false;
    // Read explicitly after OK, so the answer does not depend on the runner behind RunDialog
    // having transferred the boxes.
    dialog.TransferDataFromWindow();
    answer = dialog.m_strAnswer;
    return true;
}

// "Calculate Ponding": the pond depths, then the ponding surface that shows
// them made current on the plan and in the surface chooser, as choosing it
// there would.
void OnCalculatePonding(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    const int number = hydrology::CalculatePondingCommand(job);
    context.document->Modify(true);
    // With 0 or less there is no surface to switch to; the document is marked modified and redrawn
    // in either case.
    if (number > 0) {
        // The view that issued the command is preferred. A failed cast gives null, and then the
        // first view of the document that can show a surface is taken.
        kit::IPlanSurfaceView* plan = dynamic_cast<kit::IPlanSurfaceView*>(context.view);
        for (wxView* v : context.document->GetViewsVector())
            if (!plan) plan = dynamic_cast<kit::IPlanSurfaceView*>(v);
        if (plan) plan->SetCurrentSurfaceNumber(number);
        surface::MakeCurrent(job, number);
        if (kit::IFrameServices* frame = kit::GetFrameServices();
            frame && frame->GetActiveJob() == context.document) {
            // The surface box follows the frame's active document, so it is touched only when that
            // is the one just calculated. It selects by list position and not by surface number,
            // hence the translation once its entries are updated.
            frame->UpdateSurfaceCombo();
            if (const CSurfaceParamsList* list = surface::GetSurfaceList(job))
                frame->SetSurfaceComboSel(surface::PositionOfNumber(*list, number));
        }
    }
    context.document->UpdateAllViews();
}

}  // namespace

namespace {

// The values go in as the dialog's starting state and are written back only after OK, so a
// cancelled dialog leaves the caller's values as they were.
bool RunTributarySetup(wxWindow* parent, kit::TributarySetupValues& values)
{
    CTributarySetup dialog(parent);
    dialog.m_gridCount = values.gridCount;
    dialog.m_threshold = values.threshold;
    dialog.m_method = values.method;
    dialog.m_lineCount = values.lineCount;
    dialog.m_showPonding = values.showPonding;
    if (hydrologyui::RunDialog(dialog) != wxID_OK) return false;
    values.gridCount = dialog.m_gridCount;
    values.threshold = dialog.m_threshold;
    values.method = dialog.m_method;
    values.lineCount = dialog.m_lineCount;
    values.showPonding = dialog.m_showPonding;
    return true;
}

// The plan view's catchments and drainage lines, drawn in their layers.
void PaintCatchments(planview::PlanLayerContext& c)
{
    // The cast is unchecked: whoever fills c.view must have put a kit::IPlanView there. Without a
    // view or catchments nothing is drawn.
    auto* view = static_cast<kit::IPlanView*>(c.view);
    if (!view) return;
    if (const hydrology::CCatchmentAreas* areas = view->GetCatchments())
        areas->Draw(c.canvas, c.conversion.transform);
}

void PaintDrainageLines(planview::PlanLayerContext& c)
{
    auto* view = static_cast<kit::IPlanView*>(c.view);
    if (!view) return;
    // The surface the plan shows: design for a design model, natural for
    // the natural and the ponding ones.
    const int kind = planview::CurrentModelKind(c.doc);
    hydrology::CDrainageLines& lines = view->GetDrainageLines();
    // Set anew at each paint, before drawing, because the plan may have switched its surface since
    // the last one. Kind 1 passes true, other kinds false.
    lines.UseSurface(kind == 1);
    lines.Draw(c.canvas, c.conversion.transform);
}

}  // namespace

void hydrologyui::RegisterHydrologyCommands()
{
    hydrologyui::RegisterWholeJobGradingCommands();
    kit::SetTributarySetupRunner(RunTributarySetup);
    planview::RegisterLayerPainter(planview::PlanLayer::Catchments, PaintCatchments);
    planview::RegisterLayerPainter(planview::PlanLayer::Tributaries, PaintDrainageLines);
    hydrologyui::RegisterBankCommands();
    hydrology::RegisterHydrologyLayers();
    hydrology::RegisterHydrologyPlanObjects();
    hydrology::SetAnswerAsker(AskAnswerInDialog);
    kit::Register(
        hydrology::kCommandInsertStop, [](const kit::Context& c, int) { ArmInsertTool(c, false); },
        [](const kit::Context& c, int) { return CanInsert(c, false); });
    kit::Register(
        hydrology::kCommandInsertOutlet, [](const kit::Context& c, int) { ArmInsertTool(c, true); },
        [](const kit::Context& c, int) { return CanInsert(c, true); });
    kit::Register(
        hydrology::kCommandOutletGrid,
        [](const kit::Context& c, int) {
            WithOutlets(c, [](CBrantlowDoc& job, CAllwayOutletList&) {
                hydrology::OutletGrid(job, ReformFlag());
            });
        },
        HasOutlets);
    kit::Register(
        hydrology::kCommandOutletUngrid,
        [](const kit::Context& c, int) {
            WithOutlets(
                c, [](CBrantlowDoc& job, CAllwayOutletList&) { hydrology::OutletUngrid(job); });
        },
        HasOutlets);
    kit::Register(
        hydrology::kCommandOutletGridAll,
        [](const kit::Context& c, int) {
            WithOutlets(
                c, [](CBrantlowDoc& job, CAllwayOutletList&) { hydrology::OutletGridAll(job); });
        },
        HasOutlets);
    // Registered without an enabling test, so OnOutletParameters itself has to cope with a missing
    // document or list.
    kit::Register(hydrology::kCommandOutletParameters,
                  [](const kit::Context& c, int) { OnOutletParameters(c); });
    // Enabled without a look at the selection; that no tributary was picked shows only when the
    // handler gets 0 back.
    kit::Register(
        hydrology::kCommandSelectedTributary,
        [](const kit::Context& c, int) { OnSelectedTributaryOutlets(c); },
        [](const kit::Context& c, int) { return CanInsert(c, true); });
    kit::Register(
        hydrology::kCommandTributaryDrains,
        [](const kit::Context& c, int) { OnTributaryDrains(c); },
        [](const kit::Context& c, int) {
            return c.document && PlanViewOf(c) && drains::GetDrains(c.document->GetJob());
        });
    kit::Register(hydrology::kCommandSelectDrainTriangles,
                  [](const kit::Context& c, int) { OnSelectDrainTriangles(c); });
    // Fix Ponding and Fill Ponds mark the document only for a result above 0, but redraw the views
    // either way.
    kit::Register(hydrology::kCommandFixPonding, [](const kit::Context& c, int) {
        if (!c.document) return;
        if (hydrology::FixPondingCommand(c.document->GetJob()) > 0) c.document->Modify(true);
        c.document->UpdateAllViews();
    });
    kit::Register(hydrology::kCommandFillPonds, [](const kit::Context& c, int) {
        if (!c.document) return;
        if (hydrology::FillPondsCommand(c.document->GetJob()) > 0) c.document->Modify(true);
        c.document->UpdateAllViews();
    });
    kit::Register(hydrology::kCommandCalculatePonding,
                  [](const kit::Context& c, int) { OnCalculatePonding(c); });
}
