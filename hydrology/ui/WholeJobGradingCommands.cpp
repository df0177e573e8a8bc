/*
 * Connects two whole-job grading operations to the plan view and registers a menu command for
 * each. Both handlers pass the job and the view's grid list to the hydrology code, along with
 * callbacks through which it opens dialogs and updates the view and panes. The view is asked to
 * show the graded job only when the operation ends as Graded.
 */
#include "hydrology/ui/WholeJobGradingCommands.h"

#include <wx/utils.h>

#include "fields/ui/GradingReport.h"
#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "surface/Basetri.h"

using kit::PlanViewOf;

namespace hydrologyui {

// The callbacks keep references to the view and its job and the bare parent pointer, so they may
// be used only while all of these exist. The job is dereferenced at once, so the view must have
// one.
hydrology::WholeJobHooks WholeJobDialogHooks(kit::IPlanView& view, wxWindow* parent)
{
    CBrantlowDoc& job = *view.GetJob();
    hydrology::WholeJobHooks h;
    h.gradeEntireJob = [&job, parent](Basetri& model) {
        gridlpui::CGradeConstrainedSection dialog(parent);
        dialog.m_closeWhenDone = false;
        dialog.m_allSections = true;
        dialog.Init(job, model);
        // Any way of closing the dialog other than Cancel counts as success.
        return dialog.ShowModal() != wxID_CANCEL;
    };
    h.askGridSize = [parent](double& size) { return gridlpui::AskRasterGridSize(parent, size); };
    h.setCurrentSurface = [&view](int surface) { view.SetCurrentSurface(surface); };
    h.updateFieldPane = kit::ShowFieldInPane;
    h.showReport = [&job, parent](double size, bool smoothing, double d1, double d2) {
        fieldsui::ShowGradingReport(job, parent, size, smoothing, d1, d2);
    };
    return h;
}

hydrology::WholeJobEnd OnGradeEntireJobLP(kit::IPlanView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    // This must come before WholeJobDialogHooks, which does not check for a missing job.
    if (!job) return hydrology::WholeJobEnd::Refused;
    const hydrology::WholeJobEnd end = hydrology::GradeEntireJobLP(
        *job, &view.GetGridList(), false, WholeJobDialogHooks(view, parent));
    if (end == hydrology::WholeJobEnd::Graded) gridlpui::ShowGradedJob(view);
    return end;
}

hydrology::WholeJobEnd OnGradeAllSections(kit::IPlanView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return hydrology::WholeJobEnd::Refused;
    const hydrology::WholeJobEnd end = hydrology::GradeAllSections(
        *job, &view.GetGridList(), false, WholeJobDialogHooks(view, parent));
    if (end == hydrology::WholeJobEnd::Graded) gridlpui::ShowGradedJob(view);
    return end;
}

void RegisterWholeJobGradingCommands()
{
    auto hasView = [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; };
    kit::Register(
        kCmdGradeEntireJobLP,
        [](const kit::Context& c, int) {
            // The view is looked up again here, and nothing happens if there is none.
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradeEntireJobLP(*view, c.frame);
        },
        hasView);
    kit::Register(
        kCmdGradeAllSections,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradeAllSections(*view, c.frame);
        },
        hasView);
}

}  // namespace hydrologyui
