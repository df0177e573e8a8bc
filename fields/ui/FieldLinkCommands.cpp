/*
 * Connects the plan view's link and section commands to the functions that do the work on the
 * field. Handlers that need a field first fill a FenceTarget from the command's context and do
 * nothing when there is no document or field. After the change they refresh what it affects: the
 * plan view, all views of the document, or the Field pane. RegisterFieldLinkCommands ties the
 * command ids to the handlers and also sets up the field's layer.
 */
#include "fields/ui/FieldLinkCommands.h"

#include <wx/window.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldCommands.h"
#include "fields/FieldDrawing.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldDefaultsDialog.h"
#include "fields/ui/FieldGradingCommands.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/ShellIds.h"

namespace fieldsui {

namespace {

// What one command works on, as borrowed pointers that are looked up afresh for each call. The
// view may stay null even when the target is good.
struct FenceTarget {
    CBrantlowDoc* job = nullptr;
    CField* field = nullptr;
    kit::IPlanView* view = nullptr;
};

bool FenceTargetOf(const kit::Context& context, FenceTarget& target)
{
    if (!context.document) return false;
    target.job = &context.document->GetJob();
    target.field = fields::GetField(*target.job);
    target.view = dynamic_cast<kit::IPlanView*>(context.view);
    // A command that did not come from a plan view falls back to the document's first view, if
    // that one is a plan view. Only a missing field makes the lookup fail, so Redraw has to test
    // the view.
    if (!target.view) target.view = dynamic_cast<kit::IPlanView*>(context.document->GetFirstView());
    return target.field != nullptr;
}

void Redraw(const FenceTarget& target)
{
    if (target.view) target.view->InvalidateScene();
}

void UpdateFieldPane(const kit::Context& context, CField* field)
{
    // The pane is searched for by id below the frame. With no frame, no such window or one of
    // another class, the cast gives null and nothing is updated.
    wxWindow* pane =
        context.frame ? wxWindow::FindWindowById(kit::kFieldPane, context.frame) : nullptr;
    if (auto* fieldPane = dynamic_cast<kit::IFieldPane*>(pane))
        fieldPane->SetField(field, field ? field->GetCurrentSection() : 0);
}

void OnToggleFenceLinks(const kit::Context& context, int)
{
    FenceTarget t;
    if (FenceTargetOf(context, t)) fields::ToggleFenceLinks(*t.field);
}

void OnSelectAllLinks(const kit::Context& context, int)
{
    FenceTarget t;
    if (!FenceTargetOf(context, t)) return;
    fields::SelectAllLinks(*t.field);
    Redraw(t);
}

void OnRemoveSectionsAndLinks(const kit::Context& context, int)
{
    FenceTarget t;
    if (!FenceTargetOf(context, t)) return;
    // A false answer ends the command here, with neither pane nor view touched.
    if (!fields::RemoveSectionsAndLinks(*t.field, nullptr)) return;
    UpdateFieldPane(context, t.field);
    Redraw(t);
}

void OnSectionsToStrings(const kit::Context& context, int)
{
    FenceTarget t;
    if (!FenceTargetOf(context, t)) return;
    fields::SectionsToStrings(*t.job, *t.field);
    // All views of the document are updated here, where the commands that change only links redraw
    // the plan view.
    context.document->UpdateAllViews();
}

void OnStringsToLinks(const kit::Context& context, int)
{
    FenceTarget t;
    if (!FenceTargetOf(context, t)) return;
    fields::StringsToLinks(*t.job, *t.field);
    Redraw(t);
}

void OnRedefineSectionBoundary(const kit::Context& context, int)
{
    FenceTarget t;
    if (!FenceTargetOf(context, t)) return;
    if (!fields::RedefineSectionBoundary(*t.field)) return;
    // The view gets its Escape handling before the pane and the scene are refreshed, so both are
    // updated after it has run.
    if (t.view) t.view->HandleEscape();
    UpdateFieldPane(context, t.field);
    Redraw(t);
}

void OnFieldDefaults(const kit::Context& context, int)
{
    CFieldsSaveDefaults dialog(context.frame);
    // The answer is not needed, because the dialog writes the settings itself on OK.
    dialog.ShowModal();
}

}  // namespace

void RegisterFieldLinkCommands()
{
    fields::RegisterFieldLayer();
    // The field layer gets the grade strings through this callback. GradeStringsOf looks them up
    // at each call, and gives null for a job that has none.
    fields::SetGradeStringsSource([](const CBrantlowDoc& doc) { return GradeStringsOf(doc); });
    kit::Register(fields::kCmdToggleFenceLinks, OnToggleFenceLinks);
    kit::Register(fields::kCmdSelectAllLinks, OnSelectAllLinks);
    kit::Register(fields::kCmdRemoveSectionsAndLinks, OnRemoveSectionsAndLinks);
    kit::Register(fields::kCmdSectionsToStrings, OnSectionsToStrings);
    kit::Register(fields::kCmdStringsToLinks, OnStringsToLinks);
    kit::Register(fields::kCmdRedefineSectionBoundary, OnRedefineSectionBoundary);
    kit::Register(fields::kCmdFieldDefaults, OnFieldDefaults);
}

}  // namespace fieldsui
