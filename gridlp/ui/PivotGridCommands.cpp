/*
 * Carries out plan view commands that write pivot or alignment coordinates, put points on grid
 * nodes and grade the pivot field. A handler first finds its document or plan view and returns
 * silently without one, then leaves the calculation to the fields, planview or gridlp code and
 * turns the outcome into a prompt or a refresh. The coordinate commands take the job from the
 * context's document and only mark it modified. The point and grading commands take the job and
 * grid list from the plan view and finish in Changed, which also redraws what shows the job.
 */
#include "gridlp/ui/PivotGridCommands.h"

#include <wx/utils.h>

#include <cstdio>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/PivotCoordinates.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/PivotGrading.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/GridHooks.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "planview/GridMarkPoints.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using kit::PlanViewOf;

namespace gridlpui {

namespace {

// The pane is looked up by window id under the main frame on every call, so no pointer to it is
// kept. A missing pane and a window of another type both make the cast null, and the call then
// does nothing.
void UpdateFieldPane(CBrantlowDoc& job)
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    wxWindow* top = frame ? frame->GetFrameWindow() : nullptr;
    CField* field = fields::GetField(job);
    if (!top || !field) return;
    if (auto* pane = dynamic_cast<kit::IFieldPane*>(wxWindow::FindWindowById(kit::kFieldPane, top)))
        pane->SetField(field, field->GetCurrentSection());
}

// Everything hangs on the context's document: without one the points pane and the scene are not
// refreshed either.
void Changed(const kit::Context& context)
{
    if (!context.document) return;
    context.document->Modify(true);
    context.document->UpdateAllViews();
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->RefreshPointsPane();
    if (kit::IPlanView* view = PlanViewOf(context)) view->InvalidateScene();
}

void OnGridAlongPivot(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    // The field goes in as a pointer, null included, so a false result is the one place where
    // failure is reported. The document is then left unmodified.
    if (!fields::WritePivotCoordinates(job.m_points, job.m_attributes, fields::GetField(job))) {
        platform::CurrentPrompt().Message(fields::kNoPivotText);
        return;
    }
    context.document->Modify(true);
}

void OnSectionAlignmentCoordinates(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    CField* field = fields::GetField(job);
    // The next call takes the field by reference, so a job without one must leave here, and it
    // does so without a message.
    if (!field) return;
    if (!fields::WriteAlignmentCoordinates(job.m_points, job.m_attributes, *field)) {
        platform::CurrentPrompt().Message(fields::kNoAlignmentText);
        return;
    }
    context.document->Modify(true);
}

void OnRemoveAlignmentCoordinates(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    // The column count before and after tells whether anything was removed: 7 columns going to 5
    // mark the document modified, 7 staying 7 leave it as it was.
    const int before = job.m_attributes.GetColumnCount();
    fields::RemoveAlignmentCoordinates(job.m_attributes);
    if (job.m_attributes.GetColumnCount() != before) context.document->Modify(true);
}

void OnStoreGridPoints(const kit::Context& context, int)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !view->GetJob()) return;
    CBrantlowDoc& job = *view->GetJob();
    FormTri* model = surface::GetWorkingModel(job);
    // Both height functions hold the model pointer itself and answer 1e15 for every position when
    // the job has no working model, so the null pointer is never followed.
    const planview::HeightAt natural = [model](double x, double y) {
        return model ? model->HeightAt(x, y) : 1e15;
    };
    const planview::HeightAt design = [model](double x, double y) {
        return model ? model->DesignHeightAt(x, y) : 1e15;
    };
    const planview::GridPointsOutcome out =
        planview::StoreGridPoints(job, view->GetGridList(), natural, design);
    // Leaving before Changed keeps the document unmodified when no point was stored.
    if (out.added == 0) {
        platform::CurrentPrompt().Message(planview::kNoGridPointsAddedText);
        return;
    }
    char text[128];
    // The arguments must match the format constant in order and type, the count first and then the
    // first number. Text beyond 127 characters is cut.
    std::snprintf(text, sizeof text, planview::kGridPointsAddedFormat, out.added, out.firstNumber);
    platform::CurrentPrompt().Message(text);
    Changed(context);
}

void OnAddPointsOnGrid(const kit::Context& context, int)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !view->GetJob()) return;
    const planview::GridPointsOutcome out =
        planview::AddPointsOnGrid(*view->GetJob(), view->GetGridList());
    if (out.noGrid) {
        platform::CurrentPrompt().Message(planview::kNoGridText);
        return;
    }
    // This message appears even when no point was added; only the refresh depends on the count.
    platform::CurrentPrompt().Message(planview::kPointsAlongGridText);
    if (out.added > 0) Changed(context);
}

// Grades through a set of hooks, so that the grading code can save, ask, open dialogs and update
// panes without knowing the windows. The hooks hold the view pointer and a reference to its job,
// so they must not be kept beyond this call.
void OnGradePivot(const kit::Context& context, int)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !view->GetJob()) return;
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* parent = context.frame ? context.frame : view->GetWindow();
    CPlanGridList& grids = view->GetGridList();
    const bool onLines = NodesOnGridLines(*view);

    gridlp::PivotGradingHooks h;
    h.saveJob = [view, &job] {
        if (CBrantlowDocument* doc = view->GetDocument())
            doc->Save();
        else
            job.OnFileSave();
    };
    // The two choices are written only after OK. On any other result the caller's variables stay
    // untouched.
    h.askOptions = [parent](bool& leastSquares, bool& linearProgram) {
        CPreGradeByTriangle dialog(parent);
        if (dialog.ShowModal() != wxID_OK) return false;
        leastSquares = dialog.m_leastSquares != 0;
        linearProgram = dialog.m_linearProgram != 0;
        return true;
    };
    // A new dialog is made for each section, so no setting carries over from the one before. The
    // given tolerance replaces the dialog's default of 0.005, and the unnamed integer is not used.
    h.gradeSection = [&job, parent](Tria& model, int section, int, double tolerance) {
        CGradeConstrainedSection dialog(parent);
        dialog.Init(job, model);
        dialog.m_section = section;
        dialog.m_closeWhenDone = true;
        dialog.m_tolerance = tolerance;
        return dialog.ShowModal() != wxID_CANCEL;
    };
    h.updateFieldPane = [&job] { UpdateFieldPane(job); };
    h.showReport = [view, parent] { DialogHooks(*view, parent).showReport(0, false, 0, 0); };
    h.setCurrentSurface = [view](int surface) { view->SetCurrentSurface(surface); };
    // The result is declared outside the block because the busy cursor must end with it, before
    // the views are refreshed below.
    gridlp::PivotGradingEnd end;
    {
        wxBusyCursor busy;
        end = gridlp::GradePivotField(job, grids, onLines, h);
    }
    // Only a refusal skips the refresh; every other end is treated as a change to the job.
    if (end == gridlp::PivotGradingEnd::Refused) return;
    Changed(context);
    UpdateGridPane(*view);
}

}  // namespace

// The handlers are local to this file, so these bindings are how the commands reach them. They
// share one signature, whose integer none of them uses.
void RegisterPivotGridCommands()
{
    kit::Register(kCmdGridAlongPivot, OnGridAlongPivot);
    kit::Register(kCmdGradePivot, OnGradePivot);
    kit::Register(kCmdSectionAlignmentCoordinates, OnSectionAlignmentCoordinates);
    kit::Register(kCmdRemoveAlignmentCoordinates, OnRemoveAlignmentCoordinates);
    kit::Register(kCmdStoreGridPoints, OnStoreGridPoints);
    kit::Register(kCmdAddPointsOnGrid, OnAddPointsOnGrid);
}

}  // namespace gridlpui
