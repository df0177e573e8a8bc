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
#include "planview/ui/BrantlowView.h"
#include "shell/ui/kit/CommandRegistry.h"
#include "shell/ui/kit/FrameInterfaces.h"
#include "shell/ui/kit/ShellIds.h"

namespace fieldsui {

namespace {

struct Target {
    CBrantlowDoc* job = nullptr;
    CField* field = nullptr;
    CBrantlowView* view = nullptr;
};

bool TargetOf(const commands::Context& context, Target& target)
{
    if (!context.document) return false;
    target.job = &context.document->GetJob();
    target.field = fields::GetField(*target.job);
    target.view = dynamic_cast<CBrantlowView*>(context.view);
    if (!target.view) target.view = dynamic_cast<CBrantlowView*>(context.document->GetFirstView());
    return target.field != nullptr;
}

void Redraw(const Target& target)
{
    if (target.view) target.view->InvalidateScene();
}

void UpdateFieldPane(const commands::Context& context, CField* field)
{
    wxWindow* pane =
        context.frame ? wxWindow::FindWindowById(shellid::kFieldPane, context.frame) : nullptr;
    if (auto* fieldPane = dynamic_cast<shellpanes::IFieldPane*>(pane))
        fieldPane->SetField(field, field ? field->GetCurrentSection() : 0);
}

void OnToggleFenceLinks(const commands::Context& context, int)
{
    Target t;
    if (TargetOf(context, t)) fields::ToggleFenceLinks(*t.field);
}

void OnSelectAllLinks(const commands::Context& context, int)
{
    Target t;
    if (!TargetOf(context, t)) return;
    fields::SelectAllLinks(*t.field);
    Redraw(t);
}

void OnRemoveSectionsAndLinks(const commands::Context& context, int)
{
    Target t;
    if (!TargetOf(context, t)) return;
    if (!fields::RemoveSectionsAndLinks(*t.field, nullptr)) return;
    UpdateFieldPane(context, t.field);
    Redraw(t);
}

void OnSectionsToStrings(const commands::Context& context, int)
{
    Target t;
    if (!TargetOf(context, t)) return;
    fields::SectionsToStrings(*t.job, *t.field);
    context.document->UpdateAllViews();
}

void OnStringsToLinks(const commands::Context& context, int)
{
    Target t;
    if (!TargetOf(context, t)) return;
    fields::StringsToLinks(*t.job, *t.field);
    Redraw(t);
}

void OnRedefineSectionBoundary(const commands::Context& context, int)
{
    Target t;
    if (!TargetOf(context, t)) return;
    if (!fields::RedefineSectionBoundary(*t.field)) return;
    if (t.view) t.view->HandleEscape();
    UpdateFieldPane(context, t.field);
    Redraw(t);
}

void OnFieldDefaults(const commands::Context& context, int)
{
    CFieldsSaveDefaults dialog(context.frame);
    dialog.ShowModal();
}

}  // namespace

void RegisterFieldLinkCommands()
{
    fields::RegisterFieldLayer();
    fields::SetGradeStringsSource([](const CBrantlowDoc& doc) { return GradeStringsOf(doc); });
    commands::Register(fields::kCmdToggleFenceLinks, OnToggleFenceLinks);
    commands::Register(fields::kCmdSelectAllLinks, OnSelectAllLinks);
    commands::Register(fields::kCmdRemoveSectionsAndLinks, OnRemoveSectionsAndLinks);
    commands::Register(fields::kCmdSectionsToStrings, OnSectionsToStrings);
    commands::Register(fields::kCmdStringsToLinks, OnStringsToLinks);
    commands::Register(fields::kCmdRedefineSectionBoundary, OnRedefineSectionBoundary);
    commands::Register(fields::kCmdFieldDefaults, OnFieldDefaults);
}

}  // namespace fieldsui
