/*
 * Grades the field's first section as a raster and writes the result to the points of the working
 * model. GradeFieldBySimplex settles the grids, the natural surface and the cell size before it
 * touches a height, then samples the model into a SectionRaster and lends its lists to a
 * CSimplexGrading, which changes them in place. A DesignGuard made before the cell size is asked
 * stands over the job: cancelled and failed exits are reported to it, and Keep accepts the new
 * heights once they are on the points. Volumes and grid nodes are worked out last, from those
 * heights.
 */
#include "gridlp/SimplexFieldGrading.h"

#include <cstdio>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "gridlp/GridBasedGrading.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SectionRaster.h"
#include "gridlp/SimplexGrading.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace gridlp {

namespace {

using support::At;

void Status(const std::string& text)
{
    platform::CurrentProgress().SetText(text);
}

bool On(const std::vector<std::uint16_t>& list, int s)
{
    return At<std::uint16_t>(list, s, 0) != 0;
}

}  // namespace

SimplexFieldEnd GradeFieldBySimplex(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                                    const SimplexFieldHooks& hooks)
{
    if (!grids || grids->GetCount() == 0) {
        platform::CurrentPrompt().Message(kNoGrid);
        return SimplexFieldEnd::Refused;
    }
    CField* f = fields::GetField(doc);
    if (!f) return SimplexFieldEnd::NoSection;

    // The natural surface is the one graded.
    const FormTri* model = surface::GetWorkingModel(doc);
    // A missing model, or one of a surface kind other than 0, leads to the selection. If that
    // gives -1 the run goes on with the model it has; only a null model stops it further down.
    if (!model || model->GetSurfaceKind() != 0) {
        CSurfaceServices services(doc);
        const int selected = services.SelectNaturalSurface(1);
        if (selected != -1) {
            if (hooks.setCurrentSurface) hooks.setCurrentSurface(selected);
            if (CContours* contours = surface::GetContours(doc))
                contours->SetSurfaceNumber(selected);
        }
    }

    fields::GradingJob job = fields::GradingJobOf(doc);
    job.grids = grids;
    job.nodesOnGridLines = nodesOnGridLines;
    job.updateFieldPane = hooks.updateFieldPane;
    // A cancelled or failed grading puts the job back as it was.
    fields::DesignGuard guard(job, kSimplexFieldCommand);

    // Stays at 10 when there is no dialog hook; otherwise the hook overwrites it through its
    // reference.
    double cell = kSimplexFieldGridSize;
    if (hooks.askGridSize && !hooks.askGridSize(cell)) {
        guard.Cancelled("the grid size");
        return SimplexFieldEnd::Cancelled;
    }

    // A field whose first section has no outline has nothing to grade; it
    // is looked at before the drain heights are reset so that nothing changes.
    std::vector<double> X, Y;
    if (f->GetSectionCount() == 0 || !f->GetSectionOutline(0, X, Y) || X.empty())
        return SimplexFieldEnd::NoSection;

    fields::CSectionGrading(job).OnResetDrainHeights();

    // Fetched again instead of reusing the pointer above, because selecting a surface may have put
    // another model in its place.
    FormTri* current = surface::GetWorkingModel(doc);
    SectionRaster raster;
    if (!current || !LayOutSectionRaster(*f, doc.m_points, 0, cell, raster)) {
        guard.Failed("the raster of section 1 could not be laid out");
        return SimplexFieldEnd::Failed;
    }
    // Nodes outside the outline keep none; limits and bearings stay none.
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.columns; ++c) {
            const auto i = static_cast<std::size_t>(r), j = static_cast<std::size_t>(c);
            const double x = raster.x[i][j], y = raster.y[i][j];
            if (!raster.Inside(x, y)) continue;
            // Both lists start from the model's design height, so the cut and fill balanced later
            // are measured against the design as it stands at this moment.
            raster.natural[i][j] = raster.design[i][j] = current->DesignHeightAt(x, y);
        }

    CSimplexGrading g;
    g.SetJob(&doc.m_points, f);
    g.m_useSolver = hooks.solveRasterByLp;
    g.m_ratio = At(f->m_cutFill, 0, 150.0);
    // A limit whose switch is off keeps 1e15. FillPonds takes the smaller of the two X limits, so
    // a single one still counts there.
    if (On(f->m_useMinX, 0)) g.m_minXSet = 1, g.m_minXGrade = At(f->m_minX, 0, 1e15);
    if (On(f->m_useMinY, 0)) g.m_minYSet = 1, g.m_minYGrade = At(f->m_minY, 0, 1e15);
    if (On(f->m_useMaxX, 0)) g.m_maxXSet = 1, g.m_maxXGrade = At(f->m_maxX, 0, 1e15);
    if (On(f->m_useMaxY, 0)) g.m_maxYSet = 1, g.m_maxYGrade = At(f->m_maxY, 0, 1e15);
    // The object keeps pointers to these lists; the raster is declared before it and so outlives
    // it.
    g.Init(raster.rows, raster.columns, &raster.x, &raster.y, &raster.natural, &raster.design,
           &raster.minX, &raster.minY, &raster.maxX, &raster.maxY, &raster.bearing);
    // Makes SetPointHeights keep to the points inside this section's outline; with -1 it would
    // take every point of the surface.
    g.m_section = 0;
    g.CopyHeights();
    g.FillPonds();
    // False means cancelled only. An LP solve that finds no optimum also returns true, and the
    // raster goes on with the heights it had.
    if (!g.Iterate(true)) {
        guard.Cancelled("the grading of section 1");
        return SimplexFieldEnd::Cancelled;
    }
    // Grading can open new ponds, so they are filled again, and before the balance: one shift of
    // the whole raster leaves all height differences alone, while filling after it would upset the
    // cut and fill.
    g.FillPonds();
    g.CorrectCutFill();
    g.SetPointHeights(*current);
    Status(gridlp::kObtainedResults);
    guard.Keep();

    fields::CSectionGrading grading(job);
    const int n = f->GetSectionCount();
    for (int i = 0; i < n; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, fields::kCalculatingVolumesOf, i, n);
        Status(text);
        grading.StoreSectionVolumes(i);
    }
    if (job.updateFieldPane) job.updateFieldPane(*f, f->GetCurrentSection());
    Status(fields::kFillingGrid);
    grading.FillGridNodes();
    Status(gridlp::kFinished);
    doc.SetModifiedFlag();
    return SimplexFieldEnd::Graded;
}

}  // namespace gridlp
