/*
 * Runs a field grading on the plan view's job and brings the screen up to date after it, with
 * modal dialogs doing the design solves. Both commands go through RunOnView, which picks a solver,
 * builds a CFieldGradingRun with the hooks from ViewHooks and calls the grading method it was
 * handed. During the run the solver opens the design dialogs and turns their return codes into a
 * DesignEnd, while the hooks ask for options and update surface, contours and pane. Refresh then
 * fits the view, the document's modified flag and the surface box to the way the run ended.
 */
#include "hydrology/ui/FieldGradingRunCommands.h"

#include <wx/docview.h>
#include <wx/utils.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/GradingReport.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "hydrology/ui/OutletGradingDialog.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceForming.h"

using kit::PlanViewOf;

namespace hydrologyui {

namespace {

using hydrology::DesignEnd;

// Returned by reference so that SetDesignSolverFactory can assign to it. An empty function tests
// false, and SolverFor then takes the real dialogs.
DesignSolverFactory& SolverFactory()
{
    static DesignSolverFactory factory;
    return factory;
}

// Cancel and the section dialog's kNothingDone are the two special codes; whatever else ShowModal
// returns counts as graded.
DesignEnd EndOf(int code)
{
    if (code == wxID_CANCEL) return DesignEnd::Cancelled;
    if (code == gridlpui::CGradeConstrainedSection::kNothingDone) return DesignEnd::NotGraded;
    return DesignEnd::Graded;
}

// The design dialogs of the plan view, each modal in turn.
class DialogSolver : public hydrology::IFieldDesignSolver {
public:
    DialogSolver(CBrantlowDoc& doc, wxWindow* parent) : m_doc(doc), m_parent(parent) {}

    // The field type picks one of three ways: kPlane opens the plane dialog with the design's
    // solution number, kVariable the constrained section dialog with the design's tolerance, and
    // other types that same dialog after SetAllWay. The plane dialog is always told to close when
    // done, the section dialog only if the design says so.
    DesignEnd GradeSection(Basetri& model, const hydrology::SectionDesign& d) override
    {
        if (d.type == CField::kPlane) {
            gridlpui::CGradeAPlane dialog(m_parent);
            dialog.Init(m_doc, model);
            dialog.SetSolution(d.solution);
            dialog.m_section = d.section;
            dialog.m_closeWhenDone = true;
            return EndOf(dialog.ShowModal());
        }
        gridlpui::CGradeConstrainedSection dialog(m_parent);
        dialog.SetTitle(wxString::FromUTF8(d.caption));
        dialog.m_closeWhenDone = d.closeWhenDone;
        dialog.Init(m_doc, model);
        if (d.type == CField::kVariable)
            dialog.m_tolerance = d.tolerance;
        else
            dialog.SetAllWay();
        dialog.m_section = d.section;
        return EndOf(dialog.ShowModal());
    }

    DesignEnd GradeHingedPlanes(Basetri& model, const std::vector<int>& sections,
                                const std::vector<int>& links) override
    {
        gridlpui::CGradeAPlane dialog(m_parent);
        dialog.Init(m_doc, model);
        dialog.SetSolution(2);
        dialog.m_closeWhenDone = true;
        dialog.m_hinged = true;
        dialog.m_hingedSections = sections;
        dialog.m_hingeLinks = links;
        // The first section listed becomes the dialog's current one; with an empty list the dialog
        // keeps the section it has after Init.
        if (!sections.empty()) dialog.m_section = sections.front();
        return EndOf(dialog.ShowModal());
    }

    DesignEnd GradeHingedSections(Basetri& model, const std::vector<int>& sections,
                                  double tolerance, hydrology::HingedOutcome& outcome) override
    {
        gridlpui::CGradeConstrainedSection dialog(m_parent);
        dialog.m_tolerance = tolerance;
        dialog.Init(m_doc, model);
        dialog.m_closeWhenDone = true;
        dialog.m_hinged = true;
        dialog.m_hingedSections = sections;
        if (!sections.empty()) dialog.m_section = sections.front();
        // The end is held back until the fine-tune and warning results are copied out, because the
        // dialog is destroyed when this method returns. They are copied after a cancel too.
        const DesignEnd end = EndOf(dialog.ShowModal());
        outcome.fineTune = dialog.m_fineTune;
        outcome.warnings = dialog.m_warnings;
        return end;
    }

    DesignEnd GradeOutlet(int outlet) override
    {
        return hydrologyui::GradeOutlet(m_doc, outlet, m_parent) ? DesignEnd::Graded
                                                                 : DesignEnd::Cancelled;
    }

private:
    CBrantlowDoc& m_doc;
    wxWindow* m_parent;
};

void UpdateFieldPane(CBrantlowDoc& job, int section)
{
    if (CField* field = fields::GetField(job)) kit::ShowFieldInPane(*field, section);
}

// After a run, graded or put back: the view, its panes and the surface box.
void Refresh(kit::IPlanView& view, hydrology::FieldGradingEnd end)
{
    CBrantlowDoc* job = view.GetJob();
    if (end != hydrology::FieldGradingEnd::Graded) {
        // A job read back from its archive copy is current at its own surface.
        if (end != hydrology::FieldGradingEnd::Refused && job)
            view.SetCurrentSurface(job->m_nCurrentSurface);
    }
    if (CBrantlowDocument* doc = view.GetDocument()) {
        // The flag is copied from the job instead of simply being set, so a run that leaves the
        // job unmodified does not mark the document. A refused run keeps the flag as it was,
        // though the views are still redrawn.
        if (end != hydrology::FieldGradingEnd::Refused) doc->Modify(job && job->IsModified());
        doc->UpdateAllViews();
    }
    view.InvalidateScene();
    if (job)
        if (CField* field = fields::GetField(*job))
            UpdateFieldPane(*job, field->GetCurrentSection());
    gridlpui::UpdateGridPane(view);
    if (kit::IFrameServices* frame = kit::GetFrameServices()) {
        frame->RefreshSurfaceCombo(view.GetCurrentSurface());
        // Surface numbers start at 1 and box positions at 0, so surface 3 selects position 2; with
        // no current surface the selection is left alone. The entries are refreshed first because
        // the position refers to them.
        if (view.GetCurrentSurface() > 0) frame->SetSurfaceComboSel(view.GetCurrentSurface() - 1);
    }
}

std::unique_ptr<hydrology::IFieldDesignSolver> SolverFor(CBrantlowDoc& job, wxWindow* parent)
{
    if (SolverFactory()) return SolverFactory()(job, parent);
    return MakeDialogSolver(job, parent);
}

// One run of the view's job with the dialogs (or the solver installed for
// tests), the view brought up to date after it whatever its end.
hydrology::FieldGradingEnd RunOnView(
    kit::IPlanView& view, wxWindow* parent,
    hydrology::FieldGradingEnd (hydrology::CFieldGradingRun::*grade)())
{
    CBrantlowDoc* job = view.GetJob();
    // Without a job there is nothing to run or bring up to date, so Refresh is left out as well.
    if (!job) return hydrology::FieldGradingEnd::Refused;
    // Declared outside the block below because the run works on it by reference and must be
    // destroyed before it.
    std::unique_ptr<hydrology::IFieldDesignSolver> solver = SolverFor(*job, parent);
    hydrology::FieldGradingEnd end;
    {
        hydrology::CFieldGradingRun run(*job, &view.GetGridList(), gridlpui::NodesOnGridLines(view),
                                        *solver, ViewHooks(view, parent));
        end = (run.*grade)();
    }
    Refresh(view, end);
    return end;
}

}  // namespace

std::unique_ptr<hydrology::IFieldDesignSolver> MakeDialogSolver(CBrantlowDoc& doc, wxWindow* parent)
{
    return std::make_unique<DialogSolver>(doc, parent);
}

void SetDesignSolverFactory(DesignSolverFactory factory)
{
    SolverFactory() = std::move(factory);
}

hydrology::FieldGradingHooks ViewHooks(kit::IPlanView& view, wxWindow* parent)
{
    // The view must have a job, which RunOnView checks beforehand. The hooks hold references to
    // the job and the view and a plain parent pointer, so they must not be kept longer than those
    // live.
    CBrantlowDoc& job = *view.GetJob();
    hydrology::FieldGradingHooks h;
    h.askOptions = [parent](hydrology::TriangleGradingOptions& o) {
        gridlpui::CPreGradeByTriangle dialog(parent);
        dialog.m_leastSquares = o.leastSquares ? 1 : 0;
        dialog.m_linearProgram = o.linearProgram ? 1 : 0;
        // The wish for a guide goes in through m_designGuideWanted but the answer comes back
        // through m_guide. designExists is passed in and not read back.
        dialog.m_designGuideWanted = o.guide;
        dialog.m_designAvailable = o.designExists;
        dialog.m_smoothing = o.smoothBetween ? 1 : 0;
        dialog.m_smoothDistance = o.smoothDistance;
        dialog.m_exactMatch = o.exactMatch ? 1 : 0;
        dialog.m_zeroTolerance = o.zeroTolerance;
        // Cancel leaves the options as they came in, because the dialog works on copies.
        if (dialog.ShowModal() != wxID_OK) return false;
        o.leastSquares = dialog.m_leastSquares != 0;
        o.linearProgram = dialog.m_linearProgram != 0;
        o.guide = dialog.m_guide;
        o.smoothBetween = dialog.m_smoothing != 0;
        o.smoothDistance = dialog.m_smoothDistance;
        o.exactMatch = dialog.m_exactMatch != 0;
        o.zeroTolerance = dialog.m_zeroTolerance;
        return true;
    };
    h.showReport = [&job, parent](double size, bool smoothing, double d1, double d2) {
        fieldsui::ShowGradingReport(job, parent, size, smoothing, d1, d2);
    };
    h.setCurrentSurface = [&view](int surface) { view.SetCurrentSurface(surface); };
    h.formContours = [&job, &view] {
        CSurfaceForming forming(job);
        forming.FormContours();
        view.InvalidateScene();
    };
    h.updateFieldPane = [&job](int section) { UpdateFieldPane(job, section); };
    return h;
}

hydrology::FieldGradingEnd OnGradeCurrentField(kit::IPlanView& view, wxWindow* parent)
{
    return RunOnView(view, parent, &hydrology::CFieldGradingRun::GradeCurrentField);
}

hydrology::FieldGradingEnd OnGradingTriangleBased(kit::IPlanView& view, wxWindow* parent)
{
    return RunOnView(view, parent, &hydrology::CFieldGradingRun::GradeByTriangles);
}

void RegisterFieldGradingRunCommands()
{
    // One test serves both commands. It asks for a plan view but not for a job; without one
    // RunOnView answers Refused.
    auto enabled = [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; };
    kit::Register(
        kCmdGradeCurrentField,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradeCurrentField(*view, c.frame);
        },
        enabled);
    kit::Register(
        kCmdGradeByTriangles,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnGradingTriangleBased(*view, c.frame);
        },
        enabled);
}

}  // namespace hydrologyui
