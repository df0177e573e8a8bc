/*
 * Runs the link point commands, each through the same path: a handler turns its context into a
 * HingeTarget, does its own checks or questions, and hands the job or field to the fields
 * functions that do the work. The two adding commands also pass through AskValues, which fills the
 * request from a dialog and has it checked before anything is added. A handler that changed points
 * ends in PointsChanged; one that was cancelled, or whose removal reports false, returns before
 * it. RegisterLinkPointCommands ties the handlers to their command numbers.
 */
#include "fields/ui/LinkPointCommands.h"

#include <string>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LinkPointRows.h"
#include "planview/CommonLinkPoints.h"
#include "kit/ui/PlanView.h"
#include "planview/ui/ExtraSectionPoints.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameServices.h"

namespace fieldsui {

namespace {

struct HingeTarget {
    CBrantlowDocument* document = nullptr;
    CBrantlowDoc* job = nullptr;
    CField* field = nullptr;
    kit::IPlanView* view = nullptr;
};

// True means that document, job and field are set, but the view may still be null, so users of the
// view must test it first. The result is false without a document or when the job has no field.
bool HingeTargetOf(const kit::Context& context, HingeTarget& t)
{
    if (!context.document) return false;
    t.document = context.document;
    t.job = &context.document->GetJob();
    t.field = fields::GetField(*t.job);
    t.view = dynamic_cast<kit::IPlanView*>(context.view);
    // When the context's view is not a plan view, the document's views are tried in order and the
    // first plan view is taken. If none is found, the last failed cast leaves the pointer null.
    if (!t.view)
        for (wxView* v : context.document->GetViewsVector())
            if ((t.view = dynamic_cast<kit::IPlanView*>(v))) break;
    return t.field != nullptr;
}

// The points changed: the views, the Points pane and the plan.
void PointsChanged(const HingeTarget& t)
{
    t.document->UpdateAllViews();
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->RefreshPointsPane();
    if (t.view) t.view->InvalidateScene();
}

// The extra-points dialog preset with the next number, 0.5 and 5; false when
// it was not left with OK or its values are refused (told).
bool AskValues(const kit::Context& context, const HingeTarget& t,
               planview::CommonLinkPointsRequest& values, bool checkOffset)
{
    values = planview::DefaultCommonLinkPointsRequest(*t.job);
    planviewui::CExtraSectionPoints dialog(context.frame);
    dialog.m_nextNumber = values.nextNumber;
    dialog.m_offset = values.offset;
    dialog.m_spacing = values.spacing;
    if (dialog.DoModal() != wxID_OK) return false;
    values.nextNumber = dialog.m_nextNumber;
    values.offset = dialog.m_offset;
    values.spacing = dialog.m_spacing;
    // The check runs on the values copied back from the dialog, and an empty text means they are
    // accepted. After a refusal the request still holds the refused values, so a caller must stop
    // on false.
    const std::string refusal = fields::CheckLinkPointValues(*t.job, values, checkOffset);
    if (refusal.empty()) return true;
    platform::CurrentPrompt().Message(refusal);
    return false;
}

void OnAddLinkPoints(const kit::Context& context, int)
{
    HingeTarget t;
    if (!HingeTargetOf(context, t)) return;
    if (t.field->m_selectedLinks.empty()) {
        platform::CurrentPrompt().Message(fields::kNoLinksSelectedText);
        return;
    }
    planview::CommonLinkPointsRequest values;
    if (!AskValues(context, t, values, true)) return;
    fields::AddLinkPointRows(*t.job, *t.field, values);
    PointsChanged(t);
}

void OnRemoveLinkPoints(const kit::Context& context, int)
{
    HingeTarget t;
    if (!HingeTargetOf(context, t)) return;
    planview::LinkPointsResult result;
    if (!fields::RemoveSelectedLinkPoints(*t.job, *t.field, result)) return;
    PointsChanged(t);
}

void OnRemoveAllLinkPoints(const kit::Context& context, int)
{
    HingeTarget t;
    if (!HingeTargetOf(context, t)) return;
    // The question comes after the target check, so the user is not asked when there is no
    // document or field.
    if (platform::CurrentPrompt().Question(fields::kRemoveAllLinkPointsQuestion) !=
        platform::Answer::Yes)
        return;
    planview::LinkPointsResult result;
    if (!fields::RemoveAllLinkPoints(*t.job, result)) return;
    PointsChanged(t);
}

void OnAddEdgeLinkPoints(const kit::Context& context, int)
{
    HingeTarget t;
    if (!HingeTargetOf(context, t)) return;
    t.job->m_bWriteBeforeArchive = 1;
    // Archiving comes before the edges are looked up and the dialog opens, so it has already been
    // done if the user then cancels. When it returns false, no points are added.
    if (!t.job->ArchiveJob(fields::kBeforeAddingLabel)) return;
    const auto edges = fields::OuterEdges(*t.field);
    if (edges.empty()) {
        platform::CurrentPrompt().Message(fields::kNoUniqueLinksText);
        return;
    }
    planview::CommonLinkPointsRequest values;
    // The offset check is switched off here, unlike for the rows beside selected links.
    if (!AskValues(context, t, values, false)) return;
    if (fields::AddEdgeLinkPoints(*t.job, edges, values) > 0) PointsChanged(t);
}

void OnDeleteEdgeLinkPoints(const kit::Context& context, int)
{
    HingeTarget t;
    if (!HingeTargetOf(context, t)) return;
    planview::LinkPointsResult result;
    if (!fields::DeleteEdgeLinkPoints(*t.job, result)) return;
    PointsChanged(t);
}

void OnToggleHingeLinks(const kit::Context& context, int)
{
    HingeTarget t;
    if (HingeTargetOf(context, t)) fields::ToggleHingeLinks(*t.field);
}

}  // namespace

void RegisterLinkPointCommands()
{
    kit::Register(kCmdAddLinkPoints, OnAddLinkPoints);
    kit::Register(kCmdRemoveLinkPoints, OnRemoveLinkPoints);
    kit::Register(kCmdRemoveAllLinkPoints, OnRemoveAllLinkPoints);
    kit::Register(kCmdAddEdgeLinkPoints, OnAddEdgeLinkPoints);
    kit::Register(kCmdDeleteEdgeLinkPoints, OnDeleteEdgeLinkPoints);
    kit::Register(kCmdToggleHingeLinks, OnToggleHingeLinks);
}

}  // namespace fieldsui
