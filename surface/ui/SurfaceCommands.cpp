/*
 * Connects the surface menu commands to the job's surface code and answers the document's lookup
 * of its plan views. The forming commands run through one wrapper, which checks that the job has
 * its surface parts, builds a view adaptor and a forming object, runs the action and then
 * refreshes the frame's surface chooser. The triangle edits and the circular grid call the job's
 * functions directly and mark the document modified only when the result says something changed.
 * The document's view lookups depend on a shared plan view binding: until one is set, they answer
 * null.
 */
#include "surface/ui/SurfaceCommands.h"

#include <wx/app.h>
#include <wx/docview.h>

#include <map>
#include <memory>

#include "core/HookList.h"
#include "surface/SurfaceServices.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/StatusProgress.h"
#include "surface/CircularGrid.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/TriangleEditing.h"
#include "surface/ui/BoundaryOffsetDlg.h"
#include "surface/ui/CopyTriToSurfaceDlg.h"
#include "surface/ui/SurfaceViewAdaptor.h"
#include "surface/ui/ThinningCommands.h"

using surface::SetDocumentPlanViews;

namespace surfaceui {

namespace {

// Kept inside a function so that the pointer is constructed at its first use, whatever order the
// static objects of other source files are initialised in. It is empty until SetPlanViewBinding
// fills it.
std::shared_ptr<PlanViewBinding>& Binding()
{
    static std::shared_ptr<PlanViewBinding> binding;
    return binding;
}

// The lambda looks at the binding each time it is called, so the answer follows a binding that is
// set later than this object is built.
const core::ListedHook kBindingListing(
    "surface commands: the plan view's surface and drawing (plan view's windows)",
    [] { return static_cast<bool>(Binding()); });

// The document's views as the document's surface services look for them.
class ProgramPlanViews : public CDocumentPlanViews {
public:
    // Tries the front view alone: when that one is no plan view the answer is null, even if a
    // later view is one. FindFirstPlanView is the call that goes on through the rest.
    CSurfaceFormingView* GetPlanView(CBrantlowDoc& doc) override
    {
        wxDocument* document = Find(doc);
        if (!document || document->GetViews().empty()) return nullptr;
        return Adaptor(doc, static_cast<wxView*>(document->GetViews().front()));
    }
    // Walks the views in the document's own order and stops at the first one the binding accepts.
    // An adaptor is created for that view only, since Adaptor returns early for the others.
    CSurfaceFormingView* FindFirstPlanView(CBrantlowDoc& doc) override
    {
        wxDocument* document = Find(doc);
        if (!document) return nullptr;
        for (auto* object : document->GetViews())
            if (CSurfaceFormingView* view = Adaptor(doc, static_cast<wxView*>(object))) return view;
        return nullptr;
    }
    // The frame's surface chooser shows the surface when the job is the
    // frame's active one.
    void SelectSurface(CBrantlowDoc& doc, int position) override
    {
        // The jobs are compared by address, so a job working in the background cannot move the
        // chooser that belongs to the active one.
        kit::IFrameServices* frame = kit::GetFrameServices();
        if (!frame || !frame->GetActiveJob() || &frame->GetActiveJob()->GetJob() != &doc) return;
        frame->SetSurfaceComboSel(position);
    }

private:
    // Goes from a job back to the wxDocument that holds it. The dynamic_cast skips open documents
    // of another class, and null comes back when there is no document manager or no open document
    // holds this very job object.
    static wxDocument* Find(CBrantlowDoc& doc)
    {
        wxDocManager* manager = wxDocManager::GetDocumentManager();
        if (!manager) return nullptr;
        for (auto* object : manager->GetDocuments()) {
            auto* document = dynamic_cast<CBrantlowDocument*>(static_cast<wxDocument*>(object));
            if (document && &document->GetJob() == &doc) return document;
        }
        return nullptr;
    }
    // Returns a borrowed pointer: the adaptor belongs to m_adaptors. Each successful call builds a
    // new adaptor and replaces the one stored for the same view, which destroys the earlier one,
    // so a caller must not keep the pointer across another lookup of that view.
    CSurfaceFormingView* Adaptor(CBrantlowDoc& doc, wxView* view)
    {
        PlanViewBinding* binding = GetPlanViewBinding();
        if (!view || !binding || !binding->IsPlanView(view)) return nullptr;
        auto adaptor = std::make_unique<CSurfaceViewAdaptor>(doc, view, wxTheApp->GetTopWindow());
        CSurfaceFormingView* result = adaptor.get();
        m_adaptors[view] = std::move(adaptor);
        return result;
    }

    // One adaptor for each view looked up so far, keyed by the view's address. The map is what
    // keeps the returned pointers alive after the lookup ends.
    std::map<wxView*, std::unique_ptr<CSurfaceViewAdaptor>> m_adaptors;
};

// Runs one action with everything a forming command needs. The action receives references to
// objects on this stack frame, so it must finish its work before it returns and keep none of them.
template <typename Action>
void WithForming(const kit::Context& context, Action action)
{
    CBrantlowDoc* job = CSurfaceViewAdaptor::JobOf(context);
    // A job without its surface parts (not read yet) has nothing to form.
    if (!job || !surface::GetWorkingModel(*job) || !surface::GetContours(*job) ||
        !surface::GetSurfaceList(*job))
        return;
    // Declared before the forming object, which is given its address; being destroyed in reverse
    // order, the forming object goes first and never outlives its view.
    CSurfaceViewAdaptor view(*job, context.view, context.frame);
    CSurfaceForming forming(*job, &view);
    {
        // Forming a large surface takes a while: the status line follows it.
        auto* frame = dynamic_cast<kit::IFrameServices*>(context.frame);
        // The inner block ends the progress display before the chooser is refreshed. A frame that
        // does not offer the frame services gives a null status bar here.
        kit::ScopedStatusProgress progress(frame ? &frame->GetStatusBar() : nullptr);
        action(forming, view, *job);
    }
    // Surfaces may have been added or made current.
    if (auto* frame = dynamic_cast<kit::IFrameServices*>(context.frame))
        frame->UpdateSurfaceCombo();
}

void OnFormModel(const kit::Context& context, int)
{
    WithForming(context, [](CSurfaceForming& forming, CSurfaceViewAdaptor&, CBrantlowDoc&) {
        forming.OnFormModel();
    });
}

void OnCalculateContours(const kit::Context& context, int)
{
    WithForming(context, [](CSurfaceForming& forming, CSurfaceViewAdaptor&, CBrantlowDoc&) {
        forming.OnCalculateContours();
    });
}

void OnAutocreateSurfaces(const kit::Context& context, int)
{
    WithForming(context, [](CSurfaceForming& forming, CSurfaceViewAdaptor&, CBrantlowDoc& job) {
        forming.OnAutocreateSurfaces();
        // Set after the call without looking at a result, so running this command marks the job as
        // modified in each case.
        job.SetModifiedFlag();
    });
}

void OnCopyTriangles(const kit::Context& context, int)
{
    WithForming(context, [&](CSurfaceForming&, CSurfaceViewAdaptor& view, CBrantlowDoc& job) {
        CCopyTriToSurface dialog(&job, context.frame);
        // Any answer but OK leaves the modified flag and the screen as they were.
        if (dialog.DoModal() == wxID_OK) {
            job.SetModifiedFlag();
            view.Redraw();
        }
    });
}

// The order after OK matters: the dialog has worked on the job by then, the surfaces are formed
// next from the job as it now stands, and the zoom comes last so that it covers the outcome.
void OnBoundaryOffset(const kit::Context& context, int)
{
    WithForming(context,
                [&](CSurfaceForming& forming, CSurfaceViewAdaptor& view, CBrantlowDoc& job) {
                    CBoundaryOffset dialog(&job, context.frame);
                    if (dialog.DoModal() == wxID_OK) {
                        job.SetModifiedFlag();
                        forming.OnAutocreateSurfaces();
                        // The offset points widen the job: show all of it.
                        view.ZoomExtents();
                    }
                });
}

// The job's triangles or points changed: the job is modified and every view
// of it shows the change.
void Changed(const kit::Context& context, CBrantlowDoc& job)
{
    // Callers come here only after JobOf gave them a job. The document is marked first, then its
    // views are told, and a short-lived adaptor repaints the view the command was started from.
    context.document->Modify(true);
    context.document->UpdateAllViews();
    CSurfaceViewAdaptor(job, context.view, context.frame).Redraw();
}

void OnSwapTriangleSides(const kit::Context& context, int)
{
    CBrantlowDoc* job = CSurfaceViewAdaptor::JobOf(context);
    if (!job) return;
    // Results other than Swapped leave the document unmodified and cause no repaint.
    if (surface::SwapTriangleSides(*job) == surface::SwapResult::Swapped) Changed(context, *job);
}

// Enable test for the swap command: with two triangles selected it answers true, with one, three
// or no job it answers false.
bool TwoTrianglesSelected(const kit::Context& context, int)
{
    CBrantlowDoc* job = CSurfaceViewAdaptor::JobOf(context);
    return job && job->m_selectedTriangles.size() == 2;
}

void OnCullEdgeTriangles(const kit::Context& context, int)
{
    CBrantlowDoc* job = CSurfaceViewAdaptor::JobOf(context);
    if (!job) return;
    // The function returns how many triangles it removed; with 0 the document is not marked as
    // changed.
    if (surface::CullEdgeTriangles(*job) > 0) Changed(context, *job);
}

void OnCircularGrid(const kit::Context& context, int)
{
    CBrantlowDoc* job = CSurfaceViewAdaptor::JobOf(context);
    if (!job || !surface::GetWorkingModel(*job)) return;
    CBrantlowDocument* document = context.document;
    // The save is handed over as a callback, so InterpolatePivot decides when it happens. The
    // lambda holds a plain document pointer, which stays usable because the call completes within
    // this function.
    const auto result =
        surface::InterpolatePivot(*job, [document] { return SaveJobUnderNewName(*document); });
    // Any status but Done ends the command here, with no modified mark, repaint or chooser update.
    if (result.status != surface::CircularGridResult::Status::Done) return;
    Changed(context, *job);
    if (auto* frame = dynamic_cast<kit::IFrameServices*>(context.frame))
        frame->UpdateSurfaceCombo();
}

}  // namespace

// Replaces the shared binding; a null pointer removes it. If this was the last owner the old
// binding is destroyed, which ends the life of pointers obtained earlier from GetPlanViewBinding.
void SetPlanViewBinding(std::shared_ptr<PlanViewBinding> binding)
{
    Binding() = std::move(binding);
}

// Lends the binding without sharing ownership. Null means that none has been set, and callers have
// to test for it.
PlanViewBinding* GetPlanViewBinding()
{
    return Binding().get();
}

}  // namespace surfaceui

void surfaceui::RegisterSurfaceCommands()
{
    using namespace surfaceui;
    kit::Register(kCmdFormModel, OnFormModel);
    kit::Register(kCmdCalculateContours, OnCalculateContours);
    kit::Register(kCmdAutocreateSurfaces, OnAutocreateSurfaces);
    kit::Register(kCmdCopyTriangles, OnCopyTriangles);
    kit::Register(kCmdBoundaryOffset, OnBoundaryOffset);
    // The only command here with an enable test of its own; the other handlers check their job
    // when they run and return quietly if it is not there.
    kit::Register(kCmdSwapTriangleSides, OnSwapTriangleSides, TwoTrianglesSelected);
    kit::Register(kCmdCullEdgeTriangles, OnCullEdgeTriangles);
    kit::Register(kCmdCircularGrid, OnCircularGrid);
    // Installs the lookup object through which the document's surface services reach the views;
    // the shared pointer hands its ownership over.
    SetDocumentPlanViews(std::make_shared<ProgramPlanViews>());
}
