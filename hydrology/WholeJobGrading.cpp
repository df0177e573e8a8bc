/*
 * Grades a whole job in one command, either through a solver supplied as a hook, for jobs of
 * Variable sections only, or section by section with a method chosen by type. Both gradings need a
 * plan grid and a field, open a design guard before changing anything, and make the natural
 * surface current. The guard must then be told how the attempt ended: put back, cancelled or kept.
 * After a successful grading both store the volumes, show the report if a hook is set, and mark
 * the document modified.
 */
#include "hydrology/WholeJobGrading.h"

#include <cmath>
#include <cstdio>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "gridlp/GridBasedGrading.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SectionDesignSteps.h"
#include "gridlp/SectionRasterGrading.h"
#include "hydrology/OutletCommands.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace hydrology {

namespace {

constexpr double kMissing = 1e10;

void Status(const std::string& text)
{
    platform::CurrentProgress().SetText(text);
}

// A format that uses only the first number can be passed as it is, since printf ignores surplus
// arguments. Text beyond the buffer is cut off.
std::string Format(const char* format, int a, int b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

int TypeOf(const CField& f, int s)
{
    return gridlp::support::Type(f, s);
}

bool HasGrid(const CPlanGridList* grids)
{
    if (grids && grids->GetCount() > 0) return true;
    platform::CurrentPrompt().Message(hydrology::kWholeJobNoGrid);
    return false;
}

// The natural surface made current, the view and the contours told.
void SelectNatural(CBrantlowDoc& doc, const WholeJobHooks& hooks)
{
    const FormTri* model = surface::GetWorkingModel(doc);
    if (model && model->GetSurfaceKind() == 0) return;
    CSurfaceServices services(doc);
    const int selected = services.SelectNaturalSurface(1);
    // With no natural surface selected, the view and the contours are left as they were, and the
    // caller goes on without being told.
    if (selected == -1) return;
    if (hooks.setCurrentSurface) hooks.setCurrentSurface(selected);
    if (CContours* contours = surface::GetContours(doc)) contours->SetSurfaceNumber(selected);
}

fields::GradingJob JobOf(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                         const WholeJobHooks& hooks)
{
    // Takes the document's state at the moment of the call, which is why the gradings call it
    // again after SelectNatural may have changed the current surface.
    fields::GradingJob job = fields::GradingJobOf(doc);
    job.grids = grids;
    job.nodesOnGridLines = nodesOnGridLines;
    job.updateFieldPane = hooks.updateFieldPane;
    return job;
}

// A Plane section as the least-squares plane through its natural points,
// its along and across grades fixed where its MinX and MinY are switched on.
bool GradePlaneSection(CBrantlowDoc& doc, fields::CSectionGrading& grading, int s)
{
    CPointDatabase& db = doc.m_points;
    std::vector<int> records;
    std::vector<double> x, y, h;
    for (int r = 0; r < db.GetCount(); ++r) {
        if (db.GetPointNumber(r) < 0) continue;  // deleted
        const double px = db.GetX(r), py = db.GetY(r);
        if (!grading.IsInSection(s, px, py)) continue;
        // Records every live point in the section, including those without a height, while x, y
        // and h take only points with one. Of five points with one height missing, records has
        // five entries and h four, so the two must not be indexed together.
        records.push_back(r);
        const double ph = db.GetHeight(r);
        // Written as a negated comparison so that a NaN height is left out too.
        if (!(std::fabs(ph) <= kMissing)) continue;
        x.push_back(px);
        y.push_back(py);
        h.push_back(ph);
    }
    return gridlp::FitSectionPlane(doc, s, records, x, y, h);
}

}  // namespace

double WholeJobGridSize(const CBrantlowDoc& doc)
{
    return gridlp::CGridBasedGrading::DefaultGridSize(doc);
}

WholeJobEnd GradeEntireJobLP(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                             const WholeJobHooks& hooks)
{
    // Shown before any check, so the user sees it even when the command is then refused.
    platform::CurrentPrompt().Message(hydrology::kOneContiguousArea);
    if (!HasGrid(grids)) return WholeJobEnd::Refused;
    CField* f = fields::GetField(doc);
    if (!f) return WholeJobEnd::Refused;
    const fields::GradingJob job = JobOf(doc, grids, nodesOnGridLines, hooks);
    // The refusals above happen before the guard exists and need no undoing; from here on each way
    // out must settle it.
    fields::DesignGuard guard(job, kGradeEntireJobCommand);
    SelectNatural(doc, hooks);
    f->SetSectionDefaults();
    // The types are checked only after the defaults have been set, hence the put-back on refusal.
    // Limits are swapped in a second loop, so none are touched until every section has passed.
    for (int s = 0; s < f->GetSectionCount(); ++s)
        if (TypeOf(*f, s) != CField::kVariable) {
            guard.PutBack();
            platform::CurrentPrompt().Message(hydrology::kOnlyVariable);
            return WholeJobEnd::Refused;
        }
    for (int s = 0; s < f->GetSectionCount(); ++s) gridlp::SwapReversedLimits(*f, s);
    FormTri* model = surface::GetWorkingModel(doc);
    // A missing model, an unset hook and a hook that returns false all end as a cancel. The order
    // of the tests ensures the hook is called only when it is set and there is a model to give it.
    if (!model || !hooks.gradeEntireJob || !hooks.gradeEntireJob(*model)) {
        guard.Cancelled();
        return WholeJobEnd::Cancelled;
    }
    guard.Keep();
    gridlp::StoreVolumesAndFillGrid(JobOf(doc, grids, nodesOnGridLines, hooks), *f);
    if (hooks.showReport) hooks.showReport(0, false, 0, 0);
    doc.SetModifiedFlag();
    return WholeJobEnd::Graded;
}

WholeJobEnd GradeAllSections(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                             const WholeJobHooks& hooks, std::vector<int>* unfitted)
{
    // Cleared before the first refusal, so the caller never reads sections from an earlier run.
    if (unfitted) unfitted->clear();
    if (!HasGrid(grids)) return WholeJobEnd::Refused;
    CField* f = fields::GetField(doc);
    if (!f) return WholeJobEnd::Refused;
    const fields::GradingJob job = JobOf(doc, grids, nodesOnGridLines, hooks);
    fields::DesignGuard guard(job, kGradeAllSectionsCommand);
    SelectNatural(doc, hooks);
    for (int s = 0; s < f->GetSectionCount(); ++s)
        if (TypeOf(*f, s) != CField::kAllWay) gridlp::SwapReversedLimits(*f, s);
    double cell = WholeJobGridSize(doc);
    if (hooks.askGridSize && !hooks.askGridSize(cell)) {
        guard.Cancelled();
        return WholeJobEnd::Cancelled;
    }
    // Kept before the grading starts, unlike in GradeEntireJobLP: the grid size question is the
    // last point at which this command can be cancelled.
    guard.Keep();
    const fields::GradingJob now = JobOf(doc, grids, nodesOnGridLines, hooks);
    fields::CSectionGrading(now).OnResetDrainHeights();

    const int n = f->GetSectionCount();
    {
        fields::CSectionGrading grading(now);
        for (int s = 0; s < n; ++s) {
            Status(Format(gridlp::kFieldOf, s, n));
            switch (TypeOf(*f, s)) {
            case CField::kPlane:
                // A section whose plane cannot be fitted (told by the fit)
                // keeps its design: the failed fit would put it at height 0.
                if (!GradePlaneSection(doc, grading, s)) {
                    // The list holds the index counted from 0 while the message counts from 1, so
                    // section 0 is told as 1. The loop goes on, and the command still ends as
                    // Graded; only this list tells the caller which planes failed.
                    if (unfitted) unfitted->push_back(s);
                    platform::CurrentPrompt().Message(Format(hydrology::kPlaneNotFitted, s + 1));
                }
                break;
            case CField::kVariable:
                gridlp::EnforceGradeLimits(doc, cell, s);
                break;
            // Takes every type other than Plane and Variable, all-way sections included.
            default:
                gridlp::GradeSectionBySimplex(doc, cell, s);
                break;
            }
        }
    }
    // Balancing waits until all sections are graded and applies to Plane sections alone; without a
    // working model it is left out and the rest still runs.
    if (FormTri* model = surface::GetWorkingModel(doc)) {
        fields::CSectionGrading balance(now);
        for (int s = 0; s < n; ++s)
            if (TypeOf(*f, s) == CField::kPlane) balance.BalanceSectionCutFill(s, *model);
    }
    gridlp::StoreVolumesAndFillGrid(now, *f);
    if (hooks.showReport) hooks.showReport(cell, false, 30, 50);
    doc.SetModifiedFlag();
    return WholeJobEnd::Graded;
}

int FixPondingOnDesign(CBrantlowDoc& doc)
{
    // Passes the command's result straight on; unlike the gradings above, nothing is guarded and
    // no surface is switched here.
    return FixPondingCommand(doc);
}

}  // namespace hydrology
