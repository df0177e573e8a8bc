/*
 * Grades the job section by section in one run. Run checks the input, sets a guard on the design,
 * copies the working model, and grades hinged groups first and then the remaining sections by
 * type. It then balances, smooths and balances again before keeping the design and storing the
 * results. m_done marks sections covered by a hinged group, and the main loop and the later
 * balancing both skip them. Dialogs and raster grading come in as hooks, and an unset hook leaves
 * its step out. A cancel goes through the guard until Keep is called.
 */
#include "gridlp/GridBasedGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SectionDesignSteps.h"
#include "planview/PlanViewProfile.h"
#include "planview/PlanServices.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/Tria.h"

namespace gridlp {

using support::At;
using support::Put;

namespace {

// Heights beyond this size are treated as missing.
constexpr double kMissing = 1e10;
constexpr double kNone = 1e15;
constexpr const char* kTempSmooth = "TempSmooth";
constexpr const char* kFixedHeight = "fixed dht";

std::string Format(const char* format, int a)
{
    char text[512];
    // A text longer than 511 characters is cut off to fit the buffer.
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a, int b)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

int TypeOf(const CField& f, int s)
{
    return support::Type(f, s);
}

}  // namespace

CGridBasedGrading::CGridBasedGrading(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                                     GridGradingHooks hooks)
    : m_doc(doc), m_grids(grids), m_nodesOnGridLines(nodesOnGridLines), m_hooks(std::move(hooks))
{
}

double CGridBasedGrading::DefaultGridSize(const CBrantlowDoc& doc)
{
    return fields::DefaultGridSize(doc.m_nLengthUnit2);
}

void CGridBasedGrading::Status(const std::string& text) const
{
    platform::CurrentProgress().SetText(text);
}

bool CGridBasedGrading::CheckGrid() const
{
    if (m_grids && m_grids->GetCount() > 0) return true;
    platform::CurrentPrompt().Message(gridlp::kNoGrid);
    return false;
}

bool CGridBasedGrading::CheckMaxCut() const
{
    const CField* f = fields::GetField(m_doc);
    if (!f) return true;
    // The switch list may be shorter than the section count, so the loop stops at the shorter of
    // the two. The first section found ends the check, and its number is shown counting from 1.
    const int n = std::min(f->GetSectionCount(), static_cast<int>(f->m_useMaxCut.size()));
    for (int i = 0; i < n; ++i)
        if (f->m_useMaxCut[static_cast<std::size_t>(i)] != 0) {
            platform::CurrentPrompt().Message(Format(gridlp::kMaxCut, i + 1));
            return false;
        }
    return true;
}

bool CGridBasedGrading::CheckConstrainedPoints() const
{
    const CPointDatabase& db = m_doc.m_points;
    for (int r = 0; r < db.GetCount(); ++r) {
        if (db.GetPointNumber(r) < 0) continue;  // deleted
        if ((db.GetFlags(r) & 1) == 0) continue;
        // The point blocks the run only if it has the flag and a fixed height below 1e10 in size.
        // A NaN fails the comparison and does not block.
        if (std::fabs(m_doc.m_attributes.GetDoubleByName(kFixedHeight, r)) < kMissing) {
            platform::CurrentPrompt().Message(gridlp::kConstrainedPoints);
            return false;
        }
    }
    return true;
}

bool CGridBasedGrading::CheckSections() const
{
    const CField* f = fields::GetField(m_doc);
    if (!f) return true;
    // Problems are gathered into one text, so the user sees them together and not one per attempt.
    // With a single section the closed test is not made.
    std::string text;
    const int n = f->GetSectionCount();
    if (n > 1)
        for (int i = 0; i < n; ++i)
            if (!f->IsSectionClosed(i)) text += Format(fields::kNotClosed, i + 1);
    for (int i = 0; i < n; ++i) {
        if (TypeOf(*f, i) != CField::kAllWay) continue;
        const double minX = At(f->m_minX, i, 0.0), maxX = At(f->m_maxX, i, 0.0);
        if (minX < 0) text += Format(gridlp::kAllWayNegative, i + 1);
        // Reversed limits are refused only here, for All Way sections: a minimum of 2 with a
        // maximum of 1 stops the run. For the other types SwapLimits exchanges them later.
        if (minX > maxX) text += Format(gridlp::kAllWayOrder, i + 1);
    }
    if (text.empty()) return true;
    platform::CurrentPrompt().Message(text);
    return false;
}

bool CGridBasedGrading::SelectSurface()
{
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!list || list->GetCount() == 0) return false;
    bool design = false;
    for (int i = 0; i < list->GetCount(); ++i)
        if (const CSurfaceParams* s = list->PeekAt(i); s && s->GetKind() == 1) design = true;
    const FormTri* model = surface::GetWorkingModel(m_doc);
    // No model gives -1, which matches neither kind, so a surface is then selected in either case.
    const int kind = model ? model->GetSurfaceKind() : -1;
    CSurfaceServices services(m_doc);
    int selected = -1;
    // With a design surface in the list the run works on a design model, otherwise on the natural
    // one. If the current model is already of that kind, selected stays -1 and nothing is
    // switched. A failed selection also returns true; Run finds out by asking for the working
    // model afterwards.
    if (design && kind != 1)
        selected = services.SelectDesignSurface(1);
    else if (!design && kind != 0)
        selected = services.SelectNaturalSurface(1);
    if (selected != -1) {
        if (m_hooks.setCurrentSurface) m_hooks.setCurrentSurface(selected);
        if (CContours* contours = surface::GetContours(m_doc)) contours->SetSurfaceNumber(selected);
    }
    return true;
}

void CGridBasedGrading::SwapLimits()
{
    CField& f = *fields::GetField(m_doc);
    // Has to come after CheckSections, which leaves these types' limits alone, and before any
    // grading reads them.
    for (int i = 0; i < f.GetSectionCount(); ++i)
        if (TypeOf(f, i) != CField::kAllWay) SwapReversedLimits(f, i);
}

// Grades sections joined by hinges as one unit. It returns false as soon as a group's dialog does,
// with m_stoppedAt naming that group for the cancel.
bool CGridBasedGrading::GradeHingedGroups(Tria& model)
{
    CField& f = *fields::GetField(m_doc);
    const int n = f.GetSectionCount();
    // Plane groups first, then the groups of Variable and All Way sections.
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < n; ++s) {
            // An earlier section of the same group may already have brought this one in.
            if (m_done[static_cast<std::size_t>(s)]) continue;
            const bool plane = TypeOf(f, s) == CField::kPlane;
            if (plane != (pass == 0)) continue;
            std::vector<int> links, group;
            // A section without links forms no group and is left to the main loop in Run.
            if (!f.CollectHingedSections(s, links, group) || links.empty()) continue;
            // Without its dialog a group is graded section by section.
            if (plane ? !m_hooks.gradeHingedPlanes : !m_hooks.gradeHingedSections) continue;
            // Only members of this pass's kind are marked. A Plane section met in a group of
            // Variable sections stays open and is still graded as a plane.
            for (int j : group)
                if (j >= 0 && j < n && (TypeOf(f, j) == CField::kPlane) == plane)
                    m_done[static_cast<std::size_t>(j)] = true;
            const bool graded = plane ? m_hooks.gradeHingedPlanes(group, links, model)
                                      : m_hooks.gradeHingedSections(group, model);
            if (!graded) {
                std::string list;
                // Sections are named from 1, so a group of 0 and 2 reads "the hinged sections 1,
                // 3".
                for (int j : group) list += (list.empty() ? "" : ", ") + std::to_string(j + 1);
                m_stoppedAt =
                    (plane ? "the hinged plane sections " : "the hinged sections ") + list;
                return false;
            }
            fields::GradingJob job = fields::GradingJobOf(m_doc);
            // Balanced as a group here, because Run's own balancing passes over sections marked
            // done.
            fields::CSectionGrading(job).BalanceHingedCutFill(group);
        }
    return true;
}

// Fits a plane through the natural heights of the surface points inside the section. Records,
// coordinates and heights are gathered in step, so the same index means the same point in all four
// lists.
void CGridBasedGrading::GradePlane(int section, const std::vector<std::int32_t>& points)
{
    CField& f = *fields::GetField(m_doc);
    CPointDatabase& db = m_doc.m_points;
    std::vector<int> records;
    std::vector<double> x, y, h;
    for (std::int32_t number : points) {
        const int r = db.FindPoint(number, false);
        if (r < 0) continue;
        const double px = db.GetX(r), py = db.GetY(r), ph = db.GetHeight(r);
        // The negated comparison drops NaN heights as well as missing ones; a single one could
        // spoil the fit.
        if (!(std::fabs(ph) <= kMissing) || !f.IsPointInSection(section, px, py)) continue;
        records.push_back(r);
        x.push_back(px);
        y.push_back(py);
        h.push_back(ph);
    }
    // A fit that fails (told by the fit) leaves the section as it was.
    if (!FitSectionPlane(m_doc, section, records, x, y, h)) {
        // The run goes on with the other sections after the message; a failed fit is not a cancel.
        m_unfitted.push_back(section);
        platform::CurrentPrompt().Message(Format(gridlp::kPlaneNotFitted, section + 1));
    }
}

void CGridBasedGrading::Smooth(fields::GradingJob& job, const std::vector<std::int32_t>& points)
{
    CPointDatabase& db = m_doc.m_points;
    CAttributeTable& table = m_doc.m_attributes;
    CField& f = *fields::GetField(m_doc);
    const int count = db.GetCount();
    const int column = table.AddColumn(kTempSmooth, CAttributeTable::kDouble);
    // The design heights are copied before the loop below overwrites any, so the unsmoothed values
    // stay at hand until the column is deleted.
    for (int r = 0; r < count; ++r) table.SetDouble(r, column, db.GetDesignHeight(r));
    planview::CheckPointsForNan(db);
    fields::CSectionGrading grading(job);
    int shown = 0;
    for (std::int32_t number : points) {
        const int k = db.FindPoint(number, false);
        if (k < 0) continue;
        // Progress follows the record number, not the place in the list, so record 50 of 200 shows
        // 25. Records may come in any order, and the test below keeps the figure from running
        // backwards. The wider type keeps k * 100 from overflowing in a very large database.
        const int percent = static_cast<int>(static_cast<long long>(k) * 100 / std::max(1, count));
        if (percent > shown) {
            shown = percent;
            Status(Format(fields::kPercentProcessed, percent));
        }
        const double x = db.GetX(k), y = db.GetY(k);
        int first = -1;
        // Where sections overlap, the lowest numbered one decides. Points outside every section,
        // and those whose first section is All Way, keep their height.
        for (int s = 0; s < f.GetSectionCount() && first < 0; ++s)
            if (f.IsPointInSection(s, x, y)) first = s;
        if (first < 0 || TypeOf(f, first) == CField::kAllWay) continue;
        const double h = grading.GetSmoothedHeight(90, kNone, kNone, kNone, kNone, number, x, y);
        // A result without a value, or a point on a locked layer, leaves the design height as it
        // is.
        if (std::isnan(h) || h > kMissing || db.IsLayerLocked(k)) continue;
        db.SetDesignHeight(k, static_cast<float>(h));
    }
    // Found again by name, so that the delete does not rest on an index taken before the
    // smoothing.
    const int now = table.FindColumn(kTempSmooth);
    if (now >= 0) table.DeleteColumn(now);
}

// Runs after the last balancing, so the stored volumes and grade ranges describe the final
// heights. The job needs the plan's grids and the node setting again because it is built anew
// here.
void CGridBasedGrading::StoreResults(Tria& model)
{
    CField& f = *fields::GetField(m_doc);
    fields::GradingJob job = fields::GradingJobOf(m_doc);
    job.grids = m_grids;
    job.nodesOnGridLines = m_nodesOnGridLines;
    // The volume per area is 0 for a section without area; the grade
    // ranges are kept for all but Plane sections.
    StoreVolumesAndFillGrid(job, f, [&](fields::CSectionGrading& grading, int i) {
        double minAlong, maxAlong, minAcross, maxAcross, minSlope, maxSlope;
        grading.CalcSectionGradeRange(i, model, minAlong, maxAlong, minAcross, maxAcross, minSlope,
                                      maxSlope);
        if (TypeOf(f, i) == CField::kPlane) return;
        Put(f.m_minGradeAlong, i, minAlong);
        Put(f.m_maxGradeAlong, i, maxAlong);
        Put(f.m_minGradeAcross, i, minAcross);
        Put(f.m_maxGradeAcross, i, maxAcross);
        Put(f.m_minSlope, i, minSlope);
        Put(f.m_maxSlope, i, maxSlope);
    });
}

GridGradingEnd CGridBasedGrading::Run()
{
    CField* field = fields::GetField(m_doc);
    if (!field) return GridGradingEnd::Refused;
    // These checks come before the save and the guard, so a refusal here leaves the job untouched.
    if (!CheckGrid() || !CheckMaxCut() || !CheckConstrainedPoints()) return GridGradingEnd::Refused;
    if (m_hooks.saveJob) m_hooks.saveJob();
    // From here a run that does not finish leaves the design as it was.
    fields::DesignGuard guard(m_doc, kGridBasedCommand);
    // The defaults go in first, so that CheckSections and SwapLimits work on complete section
    // settings.
    field->SetSectionDefaults();
    if (!CheckSections()) return GridGradingEnd::Refused;
    if (!SelectSurface()) return GridGradingEnd::NoSurface;
    SwapLimits();

    FormTri* current = surface::GetWorkingModel(m_doc);
    if (!current) return GridGradingEnd::NoSurface;
    Tria working;
    // Trimming affects only this copy, but its points are the document's own. Heights graded
    // through it therefore land in the document, which is why the guard has to be in place by now.
    working.CopyFrom(*current);
    working.SetPointDatabase(&m_doc.m_points);
    if (m_hooks.trimWorkingModel) m_hooks.trimWorkingModel(working);
    fields::GradingJob job = fields::GradingJobOf(m_doc);
    job.grids = m_grids;
    job.nodesOnGridLines = m_nodesOnGridLines;
    fields::CSectionGrading(job).ResetDrainHeights(working);
    std::vector<std::int32_t> points;
    // Taken after the trim, so points that the hook removed from the copy are neither fitted nor
    // smoothed.
    working.GetSurfacePoints(points);
    const int n = field->GetSectionCount();
    // Has to be sized before GradeHingedGroups, which indexes it by section.
    m_done.assign(static_cast<std::size_t>(n), false);
    m_unfitted.clear();

    // A cancel puts back the hinged groups graded before it too.
    auto cancelled = [&guard](const std::string& step) {
        guard.Cancelled(step);
        return GridGradingEnd::Cancelled;
    };
    if (!GradeHingedGroups(working)) return cancelled(m_stoppedAt);
    // The default goes in first as the value the dialog starts from, and it stands if there is no
    // dialog. Since the hinged groups are already graded, refusing the size undoes them too.
    m_gridSize = DefaultGridSize(m_doc);
    if (m_hooks.askGridSize && !m_hooks.askGridSize(m_gridSize)) return cancelled("the grid size");

    for (int D = 0; D < n; ++D) {
        if (m_done[static_cast<std::size_t>(D)]) continue;
        // Escape in a section's raster grading stops the run.
        if (platform::CurrentProgress().IsCancelled())
            return cancelled("section " + std::to_string(D));
        Status(Format(gridlp::kFieldOf, D, n));
        // Planes are fitted here from the points, while the raster types go to their hooks with
        // the common grid size. Other types are left ungraded.
        switch (TypeOf(*field, D)) {
        case CField::kPlane:
            GradePlane(D, points);
            break;
        case CField::kVariable:
            if (m_hooks.gradeVariable) m_hooks.gradeVariable(working, m_gridSize, D);
            break;
        case CField::kAllWay:
            if (m_hooks.gradeAllWay)
                m_hooks.gradeAllWay(working, m_gridSize, D,
                                    At<std::uint16_t>(field->m_useSmooth, D, 0) != 0);
            break;
        default:
            break;
        }
    }
    // Hinged sections are left out because they were balanced with their group; balancing one
    // alone would shift it against its neighbours.
    auto balance = [&] {
        fields::CSectionGrading grading(job);
        for (int D = 0; D < n; ++D)
            if (!m_done[static_cast<std::size_t>(D)]) grading.BalanceSectionCutFill(D, working);
    };
    // The loop looks for a cancel only before a section, so one made during the last section is
    // caught here.
    if (platform::CurrentProgress().IsCancelled()) return cancelled("the last section");
    // Smoothing starts from balanced heights but changes cut and fill itself, hence the second
    // balancing after it.
    balance();
    Smooth(job, points);
    balance();
    // From here on nothing can cancel, so the heights are final before their volumes are stored.
    guard.Keep();
    StoreResults(working);
    // The smoothing pass ran (each section by its own Smooth switch).
    if (m_hooks.showReport) m_hooks.showReport(m_gridSize, true, 0, 0);
    CSurfaceServices services(m_doc);
    services.FormDesignSurface();
    services.FormDifferenceSurface();
    // The plan shows the design (the difference was formed last and would
    // stay on it under the design's name).
    const int design = services.SelectDesignSurface(1);
    // Skipped when no design surface could be selected, so the view is not handed -1 as a surface.
    if (design != -1 && m_hooks.setCurrentSurface) m_hooks.setCurrentSurface(design);
    m_doc.SetModifiedFlag();
    return GridGradingEnd::Graded;
}

}  // namespace gridlp
