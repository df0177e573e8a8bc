/*
 * Connects the grid-based grading engine to the plan view. DialogHooks packs callbacks through
 * which the engine can save the job, trim its model, open dialogs, grade sections and switch
 * surfaces. OnGradingGridBased builds a run from the job, the view's grid list and those hooks,
 * then refreshes the view unless the run was refused or found no surface. Several hooks hold
 * references to the view or the job, so both must outlive them.
 */
#include "gridlp/ui/GridBasedGradingCommand.h"

#include <wx/utils.h>

#include "document/ui/BrantlowDocument.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/GradingDialogs.h"
#include "fields/ui/GradingReport.h"
#include "gridlp/SectionRasterGrading.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "hydrology/GradingModel.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceChooser.h"
#include "surface/Tria.h"

using kit::PlanViewOf;

namespace gridlpui {

// The dialog opens with the incoming size, and a cancel leaves that value untouched.
bool AskRasterGridSize(wxWindow* parent, double& size)
{
    fieldsui::CMovingLeastSquares dialog(parent, size);
    if (dialog.ShowModal() != wxID_OK) return false;
    size = dialog.GetGridSize();
    return true;
}

gridlp::GridGradingHooks DialogHooks(kit::IPlanView& view, wxWindow* parent)
{
    // The job is dereferenced at once, so the view must have one; OnGradingGridBased checks this
    // before it asks for the hooks.
    CBrantlowDoc& job = *view.GetJob();
    gridlp::GridGradingHooks h;
    // Saving goes through the document when the view has one, and straight to the job otherwise.
    h.saveJob = [&view, &job] {
        if (CBrantlowDocument* doc = view.GetDocument())
            doc->Save();
        else
            job.OnFileSave();
    };
    h.trimWorkingModel = [&job](Tria& model) {
        hydrology::RemoveDrainAndOutletTriangles(job, model);
    };
    h.gradeHingedPlanes = [&job, parent](const std::vector<int>& sections,
                                         const std::vector<int>& links, Tria& model) {
        CGradeAPlane dialog(parent);
        dialog.Init(job, model);
        dialog.SetSolution(2);
        dialog.m_closeWhenDone = true;
        dialog.m_hinged = true;
        dialog.m_hingedSections = sections;
        dialog.m_hingeLinks = links;
        // Only wxID_CANCEL is passed to the engine as false; another closing code counts as done.
        // The hook for hinged sections below follows the same rule.
        return dialog.ShowModal() != wxID_CANCEL;
    };
    h.gradeHingedSections = [&job, parent](const std::vector<int>& sections, Tria& model) {
        CGradeConstrainedSection dialog(parent);
        dialog.Init(job, model);
        dialog.m_closeWhenDone = true;
        dialog.m_hinged = true;
        dialog.m_hingedSections = sections;
        dialog.m_tolerance = 0.01;
        return dialog.ShowModal() != wxID_CANCEL;
    };
    h.askGridSize = [parent](double& size) { return AskRasterGridSize(parent, size); };
    h.gradeVariable = [&job](Tria& model, double cell, int section) {
        gridlp::GradeVariableSectionOnGrid(job, model, cell, section);
    };
    h.gradeAllWay = [&job](Tria& model, double cell, int section, bool smooth) {
        gridlp::GradeAllWaySectionOnGrid(job, model, cell, section, smooth);
    };
    h.showReport = [&job, parent](double size, bool smoothing, double d1, double d2) {
        fieldsui::ShowGradingReport(job, parent, size, smoothing, d1, d2);
    };
    // As the surface chooser does: the view, the job and its contours on it.
    h.setCurrentSurface = [&view, &job](int surface) {
        view.SetCurrentSurfaceNumber(surface);
        surface::MakeCurrent(job, surface);
    };
    return h;
}

gridlp::GridGradingEnd OnGradingGridBased(kit::IPlanView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return gridlp::GridGradingEnd::Refused;
    gridlp::GridGradingEnd end;
    {
        // The busy cursor lasts as long as the run and is gone before the plan is refreshed; the
        // end code is declared outside the block to survive both.
        wxBusyCursor busy;
        // The view's grids place their node heights at the cell centres.
        gridlp::CGridBasedGrading run(*job, &view.GetGridList(), false, DialogHooks(view, parent));
        end = run.Run();
    }
    // These two ends leave before ShowGradedJob, which would mark the document as modified.
    if (end == gridlp::GridGradingEnd::Refused || end == gridlp::GridGradingEnd::NoSurface)
        return end;
    // A cancelled run has put the design back: the plan shows it as it is.
    ShowGradedJob(view, true);
    return end;
}

void RegisterGridBasedGradingCommand()
{
    kit::Register(
        kCmdGridBasedGrading,
        [](const kit::Context& c, int) {
            // The end code is meant for direct callers; the command itself does nothing further
            // with it.
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradingGridBased(*view, c.frame);
        },
        [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; });
}

}  // namespace gridlpui
