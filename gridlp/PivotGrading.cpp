/*
 * Takes a pivot field from its checks to finished surfaces in one pass. The checks come first and
 * end the run before the job is touched; then the coordinates are written and the job saved, and a
 * guard covers the stretch in which the user can still cancel. Once the guard is told to keep the
 * result, smoothing, balancing, volumes and grid nodes follow in that order, since each works on
 * the heights left by the step before. Hooks are tested before they are called, so an empty one
 * just drops its step.
 */
#include "gridlp/PivotGrading.h"

#include <cstdio>
#include <string>
#include <utility>

#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/PivotCoordinates.h"
#include "fields/SectionGrading.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace gridlp {

namespace {

void Status(const std::string& text)
{
    platform::CurrentProgress().SetText(text);
}

// A section past the end of the list counts as switched off, so short lists need no padding first.
template <class T>
bool On(const std::vector<T>& list, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() &&
           list[static_cast<std::size_t>(i)] != 0;
}

// Reversed limits of a pair that is switched on both ways are put the right
// way round.
void OrderLimits(int s, const std::vector<std::uint16_t>& useMin, std::vector<double>& min,
                 const std::vector<std::uint16_t>& useMax, std::vector<double>& max)
{
    const auto i = static_cast<std::size_t>(s);
    // With only one of the two limits in use their order means nothing, so both switches must be
    // on. A minimum of 0.4 with a maximum of 0.1 becomes 0.1 and 0.4.
    if (!On(useMin, s) || !On(useMax, s) || i >= min.size() || i >= max.size()) return;
    if (min[i] > max[i]) std::swap(min[i], max[i]);
}

}  // namespace

PivotGradingEnd GradePivotField(CBrantlowDoc& doc, CPlanGridList& grids, bool nodesOnGridLines,
                                const PivotGradingHooks& hooks)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    CField* field = fields::GetField(doc);
    if (grids.GetCount() == 0) {
        prompt.Message(kNoGridDefinedText);
        return PivotGradingEnd::Refused;
    }
    if (fields::FindPivotPoint(doc.m_points) < 0) {
        prompt.Message(fields::kNoPivotText);
        return PivotGradingEnd::Refused;
    }
    if (!field) return PivotGradingEnd::Refused;
    CField& f = *field;
    const int sections = f.GetSectionCount();
    // Refuse before anything changes: sections without a type are Variable.
    for (int j = 0; j < sections; ++j) {
        std::uint16_t type = CField::kVariable;
        if (static_cast<std::size_t>(j) < f.m_type.size())
            type = f.m_type[static_cast<std::size_t>(j)];
        if (type == CField::kPlane) {
            prompt.Message(kPivotNoPlanesText);
            return PivotGradingEnd::Refused;
        }
        if (type == CField::kAllWay) {
            prompt.Message(kPivotNoAllWayText);
            return PivotGradingEnd::Refused;
        }
    }
    // Padding waits until the loop above has passed, so a refusal leaves the type list as it was.
    // Two stored types for five sections gain three Variable entries.
    while (f.m_type.size() < static_cast<std::size_t>(sections))
        f.m_type.push_back(CField::kVariable);

    // Must come before the save, so that the saved job already holds the pivot coordinates.
    fields::WritePivotCoordinates(doc.m_points, doc.m_attributes, &f);
    if (hooks.saveJob) hooks.saveJob();
    // The job as saved: a cancel puts the sections graded before it back.
    fields::DesignGuard guard(doc, kPivotGradingCommand);

    CSurfaceServices services(doc);
    Tria* model = surface::GetWorkingModel(doc);
    if (!model || model->GetSurfaceKind() != 0) {
        const int natural = services.SelectNaturalSurface(1);
        if (natural != -1) {
            if (hooks.setCurrentSurface) hooks.setCurrentSurface(natural);
            if (CContours* contours = surface::GetContours(doc))
                contours->SetSurfaceNumber(natural);
        }
        // Read again because selecting the natural surface can change the working model; the
        // earlier pointer may be null or of another kind.
        model = surface::GetWorkingModel(doc);
    }
    if (!model || model->GetTriangleCount() == 0) return PivotGradingEnd::NoSurface;

    bool leastSquares = false, linearProgram = false;
    if (hooks.askOptions && !hooks.askOptions(leastSquares, linearProgram)) {
        guard.Cancelled("the grading options");
        return PivotGradingEnd::Cancelled;
    }
    // Least squares wins when both options are ticked and is also the choice when neither is; only
    // the LP tick alone gives 2.
    const int planeMethod = leastSquares ? 1 : linearProgram ? 2 : 1;

    for (int k = 0; k < sections; ++k) {
        // Done before the section is graded, so the hook finds its limits already in order.
        OrderLimits(k, f.m_useMinX, f.m_minX, f.m_useMaxX, f.m_maxX);
        OrderLimits(k, f.m_useMinY, f.m_minY, f.m_useMaxY, f.m_maxY);
        if (hooks.gradeSection && !hooks.gradeSection(*model, k, planeMethod, 0.005)) {
            guard.Cancelled("the design of section " + std::to_string(k + 1));
            return PivotGradingEnd::Cancelled;
        }
    }
    // No cancel is possible after this point. It has to follow the whole loop: kept any earlier, a
    // cancel at section 3 could not undo sections 1 and 2.
    guard.Keep();

    fields::GradingJob job = fields::GradingJobOf(doc);
    job.grids = &grids;
    job.nodesOnGridLines = nodesOnGridLines;
    job.model = surface::GetWorkingModel(doc);
    fields::CSectionGrading grading(job);
    if (job.model) {
        grading.SmoothSections(*job.model);
        for (int k = 0; k < sections; ++k) grading.BalanceSectionCutFill(k, *job.model);
    }

    // Volumes are stored only after all sections are smoothed and balanced, because both steps can
    // still move the design heights.
    Status(fields::kCalculatingVolumes);
    for (int c = 0; c < sections; ++c) {
        char text[128];
        std::snprintf(text, sizeof text, fields::kCalculatingVolumesOf, c, sections);
        Status(text);
        grading.StoreSectionVolumes(c);
    }
    if (hooks.updateFieldPane) hooks.updateFieldPane();

    Status(fields::kFillingGrid);
    grading.FillGridNodes();

    Status(fields::kFinishedSmoothing);
    if (hooks.showReport) hooks.showReport();

    services.FormDesignSurface();
    services.FormDifferenceSurface();
    const int design = services.SelectDesignSurface(1);
    // A negative number means no design surface was selected, and the view then keeps the one it
    // has.
    if (design >= 0 && hooks.setCurrentSurface) hooks.setCurrentSurface(design);
    doc.SetModifiedFlag(true);
    return PivotGradingEnd::Graded;
}

}  // namespace gridlp
