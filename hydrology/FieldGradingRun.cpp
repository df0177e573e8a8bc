/*
 * Grades a job's field to design heights, either the current section alone or the whole field over
 * a copy of the working surface's triangles. Both commands check their input first, hand the
 * numerical design to the solver they were given, and tell a design guard how they ended. The
 * whole-field run grades outlets, then hinged groups, then the remaining sections, and only
 * afterwards smooths, fixes ponding, balances, stores volumes and renews the surfaces. A stop
 * travels up as a FieldGradingEnd, with the text of the step in m_failedStep. The hooks towards
 * the user interface are optional, and an unset one is skipped.
 */
#include "hydrology/FieldGradingRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "gridlp/LinkSmoothing.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SectionDesignSteps.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/Ponding.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/Tria.h"

namespace hydrology {

using gridlp::support::At;
using gridlp::support::Put;

namespace {

// The format must hold exactly one integer placeholder. Text beyond 511 characters is cut off by
// snprintf, not written past the buffer.
std::string Format(const char* format, int a)
{
    char line[512];
    std::snprintf(line, sizeof line, format, a);
    return line;
}

std::string Format(const char* format, int a, int b)
{
    char line[512];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

int TypeOf(const CField& f, int s)
{
    return gridlp::support::Type(f, s);
}

// Turns section indexes into the numbers the user sees: indexes 0 and 2 give "1, 3", and an empty
// list gives an empty string.
std::string SectionList(const std::vector<int>& sections)
{
    std::string list;
    for (int s : sections) list += (list.empty() ? "" : ", ") + std::to_string(s + 1);
    return list;
}

}  // namespace

CFieldGradingRun::CFieldGradingRun(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                                   IFieldDesignSolver& solver, FieldGradingHooks hooks)
    : m_doc(doc),
      m_grids(grids),
      m_nodesOnGridLines(nodesOnGridLines),
      m_solver(solver),
      m_hooks(std::move(hooks))
{
}

CFieldGradingRun::~CFieldGradingRun() = default;

void CFieldGradingRun::Status(const std::string& line) const
{
    platform::CurrentProgress().SetText(line);
}

// A null grid list and an empty one are refused alike, with the same message.
bool CFieldGradingRun::CheckGrid() const
{
    if (m_grids && m_grids->GetCount() > 0) return true;
    platform::CurrentPrompt().Message(kNoGrid);
    return false;
}

// Gathers the complaints of all sections before showing them, so the user gets one message and not
// a series. An empty message is the sign that the sections passed.
bool CFieldGradingRun::CheckSections() const
{
    const CField& f = *fields::GetField(m_doc);
    std::string message;
    const int n = f.GetSectionCount();
    // A field with a single section is not tested for being closed here; only the All Way limits
    // below are checked for it.
    if (n > 1)
        for (int i = 0; i < n; ++i)
            if (!f.IsSectionClosed(i)) message += Format(kSectionNotClosed, i + 1);
    for (int i = 0; i < n; ++i) {
        if (TypeOf(f, i) != CField::kAllWay) continue;
        // The two tests are independent, so one section can give both complaints: a minimum of
        // -0.2 with a maximum of -0.5 is negative and also out of order.
        const double minX = At(f.m_minX, i, 0.0), maxX = At(f.m_maxX, i, 0.0);
        if (minX < 0) message += Format(kAllWayNegative, i + 1);
        if (minX > maxX) message += Format(kAllWayOrder, i + 1);
    }
    if (message.empty()) return true;
    platform::CurrentPrompt().Message(message);
    return false;
}

// Kind 1 asks for the design surface, any other value for the natural one. When the working model
// is already of that kind nothing is selected again and the hook is not called.
void CFieldGradingRun::SelectGuideSurface(int kind)
{
    const FormTri* model = surface::GetWorkingModel(m_doc);
    if (model && model->GetSurfaceKind() == kind) return;
    CSurfaceServices services(m_doc);
    const int selected =
        kind == 1 ? services.SelectDesignSurface(1) : services.SelectNaturalSurface(1);
    // No surface of the kind could be selected: the view and the contours keep their present
    // surface number, and the callers test the working model themselves.
    if (selected == -1) return;
    if (m_hooks.setCurrentSurface) m_hooks.setCurrentSurface(selected);
    if (CContours* contours = surface::GetContours(m_doc)) contours->SetSurfaceNumber(selected);
}

// All Way sections are left out: in the whole-field run CheckSections has already refused those
// with a minimum above the maximum.
void CFieldGradingRun::SwapLimits(int s)
{
    CField& f = *fields::GetField(m_doc);
    if (TypeOf(f, s) != CField::kAllWay) gridlp::SwapReversedLimits(f, s);
}

// Records the step and hands the end back, so a single return statement does both.
// GradeByTriangles later passes the text to the guard.
FieldGradingEnd CFieldGradingRun::Stop(FieldGradingEnd end, const std::string& step)
{
    m_failedStep = step;
    return end;
}

void CFieldGradingRun::StoreVolumes(int s, double cutArea, double fillArea, double cutVolume,
                                    double fillVolume, double matchArea, double haul)
{
    CField& f = *fields::GetField(m_doc);
    Put(f.m_cutArea, s, cutArea);
    Put(f.m_fillArea, s, fillArea);
    Put(f.m_cutVol, s, cutVolume);
    Put(f.m_fillVol, s, fillVolume);
    Put(f.m_matchArea, s, matchArea);
    Put(f.m_haul, s, haul);
    // A section without area has no cut per hectare (not 0 / 0).
    const double area = cutArea + fillArea + matchArea;
    // The factor 10000 turns cut per unit of area into cut per hectare, without its sign: a cut
    // volume of -500 over 12000 cut, 6000 fill and 2000 matching area gives 250.
    Put(f.m_cutPerHa, s, area > 0 ? std::fabs(cutVolume / area * 10000) : 0.0);
}

// The job built from the document is given this run's grid list and node setting before the nodes
// are filled.
void CFieldGradingRun::FillGrid()
{
    fields::GradingJob job = fields::GradingJobOf(m_doc);
    job.grids = m_grids;
    job.nodesOnGridLines = m_nodesOnGridLines;
    fields::CSectionGrading(job).FillGridNodes();
}

// ---- one section, the outlets ----------------------------------------------------------------

DesignEnd CFieldGradingRun::GradeSection(Basetri& model, int section, bool closeWhenDone,
                                         int solution, double tolerance)
{
    const CField& f = *fields::GetField(m_doc);
    SectionDesign d;
    d.section = section;
    d.type = TypeOf(f, section);
    d.closeWhenDone = closeWhenDone;
    d.solution = solution;
    d.tolerance = tolerance;
    // Plane sections get no caption. The second branch takes every type other than Plane and
    // Variable, and there the caller's tolerance is replaced by a fixed one.
    if (d.type == CField::kVariable) {
        d.caption = Format(kFieldOf, section + 1, f.GetSectionCount());
    } else if (d.type != CField::kPlane) {
        d.caption = Format(kFieldOfAllWay, section + 1, f.GetSectionCount());
        d.tolerance = 0.005;  // the All Way dialog keeps its own
    }
    return m_solver.GradeSection(model, d);
}

// Drops the empty outlets, updates the junctions and then grades each outlet in list order,
// stopping at the first that is not graded. A document without an outlet list counts as graded, so
// the field run goes on.
DesignEnd CFieldGradingRun::GradeAllOutlets()
{
    CAllwayOutletList* outlets = GetOutlets(m_doc);
    if (!outlets) return DesignEnd::Graded;
    // The loop header has no increment: after a deletion the next outlet has moved into position
    // i, and stepping on would skip it.
    for (int i = 0; i < outlets->GetCount();) {
        if (!outlets->IsOutletEmpty(i)) {
            ++i;
            continue;
        }
        // DeleteCurrent works on the current outlet, so the user's selection is remembered and put
        // back, shifted for the removed entry. Deleting index 1 turns selection 3 into 2, leaves 0
        // as it is, and turns 1 into -1, meaning none.
        const int current = outlets->GetCurrentIndex();
        outlets->SetCurrent(i);
        if (outlets->DeleteCurrent(m_doc)) {
            // The walk goes on at the same position.
            outlets->SetCurrent(current > i ? current - 1 : current == i ? -1 : current);
            continue;
        }
        // The outlet could not be deleted. Stepping past it is what lets the loop end, since it
        // would otherwise be tried again without end.
        outlets->SetCurrent(current);
        ++i;
    }
    // The callback reports false only for a cancelled outlet; one that was merely not graded still
    // counts as true here. The loop below grades every outlet again and tells the two cases apart.
    outlets->UpdateJunctions(
        m_doc, [this](int k) { return m_solver.GradeOutlet(k) != DesignEnd::Cancelled; });
    for (int i = 0; i < outlets->GetCount(); ++i) {
        const DesignEnd end = m_solver.GradeOutlet(i);
        if (end != DesignEnd::Graded) return end;
    }
    return DesignEnd::Graded;
}

// ---- command 32865 -------------------------------------------------------------------------

FieldGradingEnd CFieldGradingRun::GradeCurrentField()
{
    m_failedStep.clear();
    CField* field = fields::GetField(m_doc);
    if (!CheckGrid()) return FieldGradingEnd::Refused;
    SelectGuideSurface(0);
    // A missing field gives -1 and so ends in the same message as an open section. The order of
    // the tests matters: IsSectionClosed is asked only once the index is known to be in range.
    const int section = field ? field->GetCurrentSection() : -1;
    if (!field || section < 0 || section >= field->GetSectionCount() ||
        !field->IsSectionClosed(section)) {
        platform::CurrentPrompt().Message(kNotClosed);
        return FieldGradingEnd::Refused;
    }
    // Taken after SelectGuideSurface, because selecting the natural surface can change which model
    // is the working one.
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model || model->GetTriangleCount() == 0) {
        platform::CurrentPrompt().Message(kNoNaturalSurface);
        return FieldGradingEnd::Refused;
    }

    // The dialog writes the section's plane and its points' design heights:
    // they are put back when it does not finish.
    fields::DesignGuard guard(m_doc, kGradingCommand);
    SwapLimits(section);
    const DesignEnd end = GradeSection(*model, section, false, 0, 0.005);
    // Both endings leave before volumes, grid and report are touched. The guard is told which of
    // the two it was, and the same text stays in m_failedStep.
    if (end != DesignEnd::Graded) {
        const std::string step = "the design of section " + std::to_string(section + 1);
        m_failedStep = step;
        if (end == DesignEnd::Cancelled) {
            guard.Cancelled(step);
            return FieldGradingEnd::Cancelled;
        }
        guard.Failed(step + " found nothing to grade");
        return FieldGradingEnd::Failed;
    }

    const int n = field->GetSectionCount();
    Status(fields::kCalculatingVolumes);
    Status(Format(fields::kCalculatingVolumesOf, section, n));
    {
        fields::GradingJob job = fields::GradingJobOf(m_doc);
        fields::CSectionGrading(job).StoreSectionVolumes(section);
    }
    if (m_hooks.updateFieldPane) m_hooks.updateFieldPane(section);
    Status(fields::kFillingGrid);
    FillGrid();
    Status(kFinishedGrading);
    // Reached only when the design was graded and its volumes and grid are done; from here the new
    // heights stand.
    guard.Keep();
    m_doc.SetModifiedFlag();
    if (m_hooks.showReport) m_hooks.showReport(0, false, 0, 0);
    return FieldGradingEnd::Graded;
}

// ---- command 32875 -------------------------------------------------------------------------

FieldGradingEnd CFieldGradingRun::GradeByTriangles()
{
    m_failedStep.clear();
    m_note.clear();
    m_balanced = false;
    if (!CheckGrid()) return FieldGradingEnd::Refused;
    if (!fields::GetField(m_doc)) return FieldGradingEnd::Refused;

    // The job as it is now goes to the archive: a run that stops is put back
    // from there (its outlets too).
    fields::DesignGuard guard(m_doc, kGradingCommand);
    if (!guard.ArchiveFirst(kArchiveLabel)) {
        guard.Keep();  // nothing was changed
        platform::CurrentPrompt().Message(kNotSaved);
        return FieldGradingEnd::Refused;
    }

    // The steps run inside a lambda so that each early return lands in the switch below, the one
    // place where the guard learns how the run ended. A return straight out of the method would
    // bypass it.
    const FieldGradingEnd end = [&] {
        CField& f = *fields::GetField(m_doc);
        f.SetSectionDefaults();
        if (!CheckSections()) return FieldGradingEnd::Refused;

        CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
        if (!list || list->GetCount() == 0) return FieldGradingEnd::Refused;
        // Starts from fresh options, so choices from an earlier run do not carry over; the surface
        // flags are then found by walking the list.
        m_options = TriangleGradingOptions{};
        for (int i = 0; i < list->GetCount(); ++i)
            if (const CSurfaceParams* s = list->PeekAt(i)) {
                if (s->GetKind() == 0) m_options.naturalExists = true;
                if (s->GetKind() == 1) m_options.designExists = true;
            }
        if (!m_options.naturalExists) {
            platform::CurrentPrompt().Message(kNoNaturalSurface);
            return FieldGradingEnd::Refused;
        }
        const CAllwayOutletList* outlets = GetOutlets(m_doc);
        const CBankAlignmentList* banks = GetBanks(m_doc);
        m_options.outletsOrBanks =
            (outlets && outlets->GetCount() > 0) || (banks && banks->GetCount() > 0);
        // Proposes the design surface as guide only when there are outlets or banks and a design
        // surface exists; otherwise the natural one.
        m_options.guide = m_options.outletsOrBanks && m_options.designExists ? 1 : 0;
        m_options.smoothBetween = f.m_smoothBetween != 0;
        m_options.smoothDistance = f.m_smoothBetweenDist;
        // The hook may change the options in place. Without a hook the run continues with the
        // proposed values.
        if (m_hooks.askOptions && !m_hooks.askOptions(m_options))
            return Stop(FieldGradingEnd::Cancelled, "the grading options");
        // The answer may name the design surface although there is none, so the guide is checked
        // again before it is used.
        if (m_options.guide == 1 && !m_options.designExists) m_options.guide = 0;
        f.m_smoothBetween = m_options.smoothBetween ? 1 : 0;
        f.m_smoothBetweenDist = m_options.smoothDistance;

        SelectGuideSurface(m_options.guide == 1 ? 1 : 0);
        // Starts as the user's wish for an exact match; RunTriangles withdraws it when a hinged
        // design does not allow fine tuning.
        m_balanced = m_options.exactMatch;

        const DesignEnd outletsEnd = GradeAllOutlets();
        if (outletsEnd == DesignEnd::Cancelled)
            return Stop(FieldGradingEnd::Cancelled, "the outlet grading");
        if (outletsEnd == DesignEnd::NotGraded)
            return Stop(FieldGradingEnd::Failed, "an outlet could not be graded");

        FormTri* current = surface::GetWorkingModel(m_doc);
        if (!current || current->GetTriangleCount() == 0) {
            platform::CurrentPrompt().Message(kNoNaturalSurface);
            return Stop(FieldGradingEnd::Failed, "the surface to grade has no triangles");
        }
        // The run removes triangles, so it works on a copy and leaves the working model its own.
        // The copy is tied to the document's points.
        Tria copy;
        copy.CopyFrom(*current);
        copy.SetPointDatabase(&m_doc.m_points);
        return RunTriangles(copy);
    }();
    switch (end) {
    case FieldGradingEnd::Graded:
    case FieldGradingEnd::Refused:  // a check failed before anything was changed
        guard.Keep();
        break;
    case FieldGradingEnd::Cancelled:
        guard.Cancelled(m_failedStep);
        break;
    case FieldGradingEnd::Failed:
        guard.Failed(m_failedStep);
        break;
    }
    return end;
}

// Does the whole-field design on the copied triangles. Three passes share the done flags, so that
// each section is designed once, by the first pass that suits it; the later steps then work on the
// result.
FieldGradingEnd CFieldGradingRun::RunTriangles(Basetri& copy)
{
    CField& f = *fields::GetField(m_doc);
    const int n = f.GetSectionCount();
    std::string messages;
    RemoveGradingDrainTriangles(m_doc, copy);
    RemoveAllGradingOutletTriangles(m_doc, copy);

    std::vector<bool> done(static_cast<std::size_t>(n), false);
    auto isDone = [&done](int s) { return done[static_cast<std::size_t>(s)]; };
    // Group members outside 0 to n - 1 are ignored, which keeps the flag vector from being written
    // out of range.
    auto mark = [&done, n](int s) {
        if (s >= 0 && s < n) done[static_cast<std::size_t>(s)] = true;
    };

    // Hinged groups of Plane sections: one plane design for the group.
    for (int s = 0; s < n; ++s) {
        if (isDone(s) || TypeOf(f, s) != CField::kPlane) continue;
        std::vector<int> links, group;
        // A plane without hinge links is left unmarked and falls to the last pass, which grades
        // sections singly.
        if (!f.CollectHingedSections(s, links, group) || links.empty()) continue;
        bool allPlanes = true;
        for (int j : group) {
            if (j >= 0 && j < n && TypeOf(f, j) == CField::kPlane)
                mark(j);
            else
                allPlanes = false;
        }
        // A mixed group is left to the next pass. With section 1 Plane and section 2 Variable
        // hinged together, this pass marks only 1; the next one starts from 2, collects both and
        // designs them as one group.
        if (!allPlanes) continue;
        const DesignEnd end = m_solver.GradeHingedPlanes(copy, group, links);
        if (end == DesignEnd::Cancelled)
            return Stop(FieldGradingEnd::Cancelled,
                        "the hinged plane sections " + SectionList(group));
        if (end == DesignEnd::NotGraded)
            return Stop(FieldGradingEnd::Failed,
                        "the hinged plane sections " + SectionList(group) + " could not be graded");
    }

    // Hinged groups with Variable or All Way members: one constrained design.
    for (int s = 0; s < n; ++s) {
        if (isDone(s) || TypeOf(f, s) == CField::kPlane) continue;
        std::vector<int> links, group;
        if (!f.CollectHingedSections(s, links, group) || links.empty()) continue;
        for (int j : group) mark(j);
        HingedOutcome outcome;
        const DesignEnd end =
            m_solver.GradeHingedSections(copy, group, m_options.zeroTolerance, outcome);
        if (end == DesignEnd::Cancelled)
            return Stop(FieldGradingEnd::Cancelled, "the hinged sections " + SectionList(group));
        if (end == DesignEnd::NotGraded)
            return Stop(FieldGradingEnd::Failed,
                        "the hinged sections " + SectionList(group) + " could not be graded");
        // One group without fine tuning switches off the balancing of the entire field, not just
        // of that group.
        if (!outcome.fineTune) m_balanced = false;
        if (!outcome.warnings.empty()) messages += outcome.warnings;
    }

    // Every other section by itself.
    const int solution = m_options.leastSquares ? 1 : m_options.linearProgram ? 2 : 1;
    // The solution number is 1 for least squares and 2 for the linear program. Least squares wins
    // if both are set, and it is also the choice if neither is.
    for (int s = 0; s < n; ++s) {
        if (isDone(s)) continue;
        SwapLimits(s);
        // The zero tolerance does not reach All Way sections, for which GradeSection sets its own.
        const DesignEnd end = GradeSection(copy, s, true, solution, m_options.zeroTolerance);
        if (end == DesignEnd::Cancelled)
            return Stop(FieldGradingEnd::Cancelled,
                        "the design of section " + std::to_string(s + 1));
        if (end == DesignEnd::NotGraded)
            return Stop(FieldGradingEnd::Failed,
                        "section " + std::to_string(s + 1) + " could not be graded");
    }

    fields::GradingJob job = fields::GradingJobOf(m_doc);
    job.grids = m_grids;
    job.nodesOnGridLines = m_nodesOnGridLines;
    // The hook is wrapped only when it is set: the wrapper itself would count as set, and calling
    // an empty std::function throws.
    if (m_hooks.updateFieldPane)
        job.updateFieldPane = [this](CField&, int section) { m_hooks.updateFieldPane(section); };
    {
        fields::CSectionGrading grading(job);
        if (!grading.SmoothSections(copy))
            return Stop(FieldGradingEnd::Cancelled, "the smoothing between sections");
    }

    // All Way sections drain to their edges.
    bool anyAllWay = false;
    for (int s = 0; s < n; ++s) anyAllWay = anyAllWay || TypeOf(f, s) == CField::kAllWay;
    if (anyAllWay) {
        RemoveGradingDrainTriangles(m_doc, copy);
        RemoveAllGradingOutletTriangles(m_doc, copy);
        CPondingContext context = PondingContextFor(m_doc);
        for (int s = 0; s < n; ++s) {
            if (TypeOf(f, s) != CField::kAllWay) continue;
            // KeepSectionTriangles cuts the model down to one section, so every section starts
            // from a new copy. That copy is dropped at the end of the pass, along with any change
            // to its triangles.
            Tria section;
            section.CopyFrom(copy);
            section.SetPointDatabase(&m_doc.m_points);
            KeepSectionTriangles(m_doc, s, section);
            CPonding().FixPonding(&section, context, true, false, false);
        }
    }

    // The ratios each section was graded at and achieved.
    f.m_ratioUsed.resize(static_cast<std::size_t>(n), 0.0);
    f.m_ratioSpare.resize(static_cast<std::size_t>(n), 0.0);
    f.m_ratioAchieved.resize(static_cast<std::size_t>(n), 0.0);
    {
        fields::CSectionGrading grading(job);
        for (int s = 0; s < n; ++s) {
            fields::SectionVolumes v;
            // Measured before the balancing and the smoothing along links, so the achieved ratio
            // is that of the design itself.
            grading.CalcSectionVolumes(s, v);
            const auto k = static_cast<std::size_t>(s);
            f.m_ratioUsed[k] = At(f.m_cutFill, s, 100.0);
            // Cut over fill in percent, without sign: a cut of 1200 against a fill of -1000 gives
            // 120. With a fill of 0.001 or less the ratio is set to 100, which avoids dividing by
            // almost nothing.
            f.m_ratioAchieved[k] =
                std::fabs(v.fillVolume) > 0.001 ? std::fabs(v.cutVolume / v.fillVolume * 100) : 100;
        }
    }

    if (m_balanced) {
        fields::CSectionGrading grading(job);
        // The flags served the design passes and are cleared for reuse. Here they make sure a
        // hinged group is balanced once, as a whole, and not again for each member.
        std::fill(done.begin(), done.end(), false);
        for (int s = 0; s < n; ++s) {
            Status(Format(kFixingSection, s, n));
            if (isDone(s)) continue;
            std::vector<int> links, group;
            if (f.CollectHingedSections(s, links, group) && !links.empty()) {
                for (int j : group) mark(j);
                grading.BalanceHingedCutFill(group);
            } else {
                grading.BalanceSectionCutFill(s, copy);
            }
        }
    }

    // The links are selected only for this smoothing, and the selection is emptied afterwards so
    // that it does not outlast the run.
    if (m_options.smoothBetween && f.SelectLinksBetweenTwoSections()) {
        gridlp::SmoothAlongLinks(m_doc, m_options.smoothDistance);
        f.m_selectedLinks.clear();
    }

    {
        // The stored volumes are taken from the copied triangles after balancing and smoothing,
        // the last steps before this that adjust the design. Moving this block up would store
        // figures of an earlier state.
        fields::CSectionGrading grading(job);
        Status(fields::kCalculatingVolumes);
        for (int s = 0; s < n; ++s) {
            Status(Format(fields::kCalculatingVolumesOf, s, n));
            fields::SectionVolumes v;
            grading.CalcModelSectionVolumes(s, copy, v);
            StoreVolumes(s, v.cutArea, v.fillArea, v.cutVolume, v.fillVolume, v.matchArea, v.haul);
        }
    }
    if (m_hooks.updateFieldPane) m_hooks.updateFieldPane(f.GetCurrentSection());
    FillGrid();
    Status(fields::kFinishedSmoothing);

    // The warnings of all hinged groups are shown together once the grid is filled, and kept in
    // m_note after the run.
    m_note = messages;
    if (!messages.empty()) platform::CurrentPrompt().Message(messages);
    if (m_hooks.showReport) m_hooks.showReport(0, true, 0, 0);

    // The design and difference surfaces from the graded heights.
    CSurfaceServices services(m_doc);
    int design = -1;
    // Both branches select the design surface last, so that it is the one left selected. Guided by
    // the design surface, the run forms contours for the difference surface too; otherwise it
    // updates both surfaces first and forms contours for the design only.
    if (m_options.guide == 1) {
        if (services.SelectDifferenceSurface(1) != -1 && m_hooks.formContours)
            m_hooks.formContours();
        design = services.SelectDesignSurface(1);
        if (design != -1 && m_hooks.formContours) m_hooks.formContours();
    } else {
        services.UpdateDesignSurface();
        services.UpdateDifferenceSurface();
        design = services.SelectDesignSurface(1);
        if (design != -1 && m_hooks.formContours) m_hooks.formContours();
    }
    // Selecting again after forming gives the new surface's number. If it is still -1, the hook
    // below is not called, yet the run counts as graded.
    if (design == -1) {
        // No design surface yet: form the two from the graded heights.
        services.FormDesignSurface();
        services.FormDifferenceSurface();
        design = services.SelectDesignSurface(1);
    }
    if (design != -1 && m_hooks.setCurrentSurface) m_hooks.setCurrentSurface(design);
    m_doc.SetModifiedFlag();
    return FieldGradingEnd::Graded;
}

}  // namespace hydrology
