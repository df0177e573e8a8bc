/*
 * Runs best-fit grading on the job of a plan view, for the current section, for the whole field or
 * for a given list of sections, and builds the view's design contours from the field's planes.
 * Each grading function sets up a short-lived run with the job and the view's first grid, then
 * refreshes the views through ShowGradedJob. Regrading a list also rebuilds the contours before
 * the window draws again. The contours are stored in the view, and the accessor reads them from
 * there.
 */
#include "gridlp/ui/BestFitCommands.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "document/ui/BrantlowDocument.h"
#include "fields/FieldJobPart.h"
#include "gridlp/BestFitGrading.h"
#include "gridlp/ui/GridCommands.h"
#include "kit/ui/PlanView.h"
#include "gridlp/GridToolAdapter.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "surface/Contours.h"
#include "surface/SurfaceJobParts.h"

using kit::PlanViewOf;

namespace gridlpui {

namespace {

// Points at the grid behind the list's first entry, or is null for an empty list; the callers pass
// that null on to the run as it is.
gridlp::CGrid* FirstGrid(kit::IPlanView& view)
{
    CPlanGridList& grids = view.GetGridList();
    if (grids.GetCount() == 0) return nullptr;
    return &gridlp::CGridToolAdapter::GridOf(grids.GetAt(0));
}

}  // namespace

void OnGradeCurrentSectionBestFit(kit::IPlanView& view)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return;
    {
        wxBusyCursor busy;
        gridlp::CBestFitGrading run(*job, FirstGrid(view));
        run.OnGradeCurrentSectionBestFit();
    }
    // The inner block has ended, so the busy cursor and the run are gone before the views refresh.
    // This refresh does not depend on a result, unlike in the two functions below.
    ShowGradedJob(view);
}

bool OnGradeAllFieldsBestFit(kit::IPlanView& view)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return false;
    bool graded;
    {
        wxBusyCursor busy;
        gridlp::CBestFitGrading run(*job, FirstGrid(view));
        run.m_updateFieldPane = kit::ShowFieldInPane;
        graded = run.OnGradeAllFieldsBestFit();
    }
    if (graded) ShowGradedJob(view);
    return graded;
}

bool RegradeSectionsBestFit(kit::IPlanView& view, const std::vector<std::uint16_t>& sections)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return false;
    wxWindow* window = view.GetWindow();
    // The window stays as it was until the new planes and contours are in.
    if (window) window->Freeze();
    bool graded;
    {
        wxBusyCursor busy;
        gridlp::CBestFitGrading run(*job, FirstGrid(view));
        run.m_showGradeReport = false;
        run.m_updateFieldPane = kit::ShowFieldInPane;
        graded = run.GradeFieldsBestFit(sections);
        // Built from the new planes while the window is still frozen, so old contours do not
        // appear together with new planes.
        if (graded) ComputeViewDesignContours(view);
    }
    // Matches the Freeze above, on the failed path too; a return added between the two would leave
    // the window frozen.
    if (window) window->Thaw();
    if (graded) ShowGradedJob(view);
    return graded;
}

const gridlp::DesignContours& ViewDesignContours(const kit::IPlanView& view)
{
    return view.GetDesignContours();
}

void ComputeViewDesignContours(kit::IPlanView& view)
{
    CBrantlowDoc* job = view.GetJob();
    const CField* field = job ? fields::GetField(*job) : nullptr;
    if (!field) {
        // Without a job or a field the stored segments are emptied, so none stay behind from an
        // earlier field.
        view.GetDesignContours() = {};
        return;
    }
    // Fallback intervals, each replaced only by a positive one from the job: a minor interval of
    // 0.25 with a major one of 0 gives 0.25 and 1.0.
    double dz = 0.1, dzi = 1.0;
    if (CContours* contours = surface::GetContours(*job)) {
        contours->SetLevels();
        if (contours->GetMinorInterval() > 0) dz = contours->GetMinorInterval();
        if (contours->GetMajorInterval() > 0) dzi = contours->GetMajorInterval();
    }
    // The planes are kept in world coordinates: no change of axes.
    view.GetDesignContours() = gridlp::ComputeDesignContours(*field, dz, dzi);
}

void RegisterBestFitCommands()
{
    auto hasView = [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; };
    kit::Register(
        kCmdGradeCurrentSectionBestFit,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradeCurrentSectionBestFit(*view);
        },
        hasView);
    kit::Register(
        kCmdGradeAllFieldsBestFit,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradeAllFieldsBestFit(*view);
        },
        hasView);
    kit::Register(
        kCmdComputeDesignContours,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) {
                ComputeViewDesignContours(*view);
                // ComputeViewDesignContours only stores the segments, so the redraw is asked for
                // here.
                view->InvalidateScene();
            }
        },
        hasView);
    // The hook has no result to give back, so the outcome of the regrading is dropped here.
    kit::SetSectionRegrader([](kit::IPlanView& view, const std::vector<std::uint16_t>& sections) {
        RegradeSectionsBestFit(view, sections);
    });
}

}  // namespace gridlpui
