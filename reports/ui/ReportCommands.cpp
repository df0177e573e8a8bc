/*
 * Connects the plan view's report commands to the writers in gradingreports. Registration pairs
 * each id with a handler and a condition: a field for some, a field and a grid for others.
 * RunGradingReport serves several commands and picks the writer by id, while RunPlanarReport fills
 * a job of its own and asks for a file name. Both hold a KeepShownSurface guard for the length of
 * the run, since a report may read other surfaces than the one on the plan.
 */
#include "reports/ui/ReportCommands.h"

#include <wx/filedlg.h>
#include <wx/utils.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/ui/ExportUiSupport.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/GridHeightsAndVolumes.h"
#include "gridlp/ui/GridHooks.h"
#include "planview/PlanViewProfile.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "gradingreports/GradingReports.h"
#include "gradingreports/PlanarReport.h"
#include "kit/ui/CommandRegistry.h"
#include "reports/ui/CombinedReportDlg.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using kit::PlanViewOf;

namespace reportsui {

namespace {

// Reports here use the first grid of the view's list; the result is null when the list is empty,
// so code that needs a grid must test it.
gridlp::CGrid* FirstGrid(kit::IPlanView& view)
{
    CPlanGridList& list = view.GetGridList();
    return list.GetCount() > 0 ? &gridlp::GridOf(list.GetAt(0)) : nullptr;
}

bool HasField(const kit::Context& c, int)
{
    kit::IPlanView* view = PlanViewOf(c);
    return view && view->GetJob() && fields::GetField(*view->GetJob());
}

bool HasFieldAndGrid(const kit::Context& c, int id)
{
    kit::IPlanView* view = PlanViewOf(c);
    // HasField runs first and is false for a null view, so the right-hand side can use view
    // without a test of its own.
    return HasField(c, id) && view->GetGridList().GetCount() > 0;
}

void RunGradingReport(const kit::Context& c, int id)
{
    kit::IPlanView* view = PlanViewOf(c);
    if (!view || !view->GetJob()) return;
    wxBusyCursor wait;
    // A report reads the surfaces it needs; the plan keeps the one it shows.
    const exportui::KeepShownSurface keep(c);
    // The grid passed here may be null for the point reports and the edge list, whose commands
    // require only a field.
    const gradingreports::GradingReportJob job =
        gradingreports::ForJob(*view->GetJob(), FirstGrid(*view));
    if (!job.field) return;
    platform::Prompt& prompt = platform::CurrentPrompt();
    switch (id) {
    case kCmdPointReport:
    case kCmdPointReportCsv:
        // Comparing the id yields the CSV flag, so both forms of a report share one case.
        gradingreports::RunPointReport(job, id == kCmdPointReportCsv);
        break;
    case kCmdElevationReport:
    case kCmdElevationReportCsv:
        gradingreports::RunElevationReport(job, prompt, id == kCmdElevationReportCsv);
        break;
    case kCmdCutFillReport:
    case kCmdCutFillReportCsv:
        // The grading fills the grid's nodes only: its cells are worked out
        // here from the design as it is now, not left empty or from an
        // earlier design.
        if (FormTri* model = surface::GetWorkingModel(*view->GetJob()))
            if (gridlp::CGrid* grid = FirstGrid(*view)) gridlp::SetGridCellVolumes(*grid, *model);
        gradingreports::RunCutFillReport(job, prompt, id == kCmdCutFillReportCsv);
        break;
    case kCmdFieldEdgeList:
        gradingreports::RunFieldEdgeList(*job.field, job.folder);
        break;
    default:
        break;
    }
}

void RunPlanarReport(const kit::Context& c)
{
    kit::IPlanView* view = PlanViewOf(c);
    if (!view || !view->GetJob()) return;
    CBrantlowDoc& doc = *view->GetJob();
    const exportui::KeepShownSurface keep(c);
    gradingreports::PlanarReportJob job;
    job.field = fields::GetField(doc);
    job.points = &doc.m_points;
    job.grid = FirstGrid(*view);
    job.unit = doc.m_nLengthUnit2;
    job.drive = doc.GetDrive();
    job.directory = doc.GetDirectory();
    job.jobName = doc.GetJobName();
    // The height lookups stay unset without a current surface model. They capture the bare
    // pointer, so the model must live until the report is written.
    if (FormTri* model = surface::CurrentSurfaceModel(doc)) {
        job.existingAt = [model](double x, double y) { return model->NaturalHeightAt(x, y); };
        job.designAt = [model](double x, double y) { return model->DesignHeightAt(x, y); };
    }
    // Checked before the save dialog, so that nobody chooses a name for a report that cannot be
    // made.
    if (!gradingreports::CanWritePlanarReport(job, platform::CurrentPrompt())) return;
    // A save dialog, so that a new name can be typed; an older report of the
    // name is replaced, as every report is.
    wxFileDialog chooser(c.frame, "Planar Report", wxString::FromUTF8(job.directory), "*.pdf",
                         "pdf files (*.pdf)|*.pdf", wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK) return;
    wxBusyCursor wait;
    gradingreports::WritePlanarReport(
        job, gradingreports::PlanarReportPath(chooser.GetPath().utf8_string()));
    view->InvalidateScene();
}

}  // namespace

void RegisterReportCommands()
{
    for (int id : {kCmdPointReport, kCmdPointReportCsv, kCmdFieldEdgeList})
        kit::Register(id, RunGradingReport, HasField);
    for (int id :
         {kCmdElevationReport, kCmdElevationReportCsv, kCmdCutFillReport, kCmdCutFillReportCsv})
        kit::Register(id, RunGradingReport, HasFieldAndGrid);
    // The lambda drops the id, as RunPlanarReport serves a single command.
    kit::Register(
        kCmdPlanarReport, [](const kit::Context& c, int) { RunPlanarReport(c); }, HasField);
    RegisterCombinedReportCommands();
}

}  // namespace reportsui
