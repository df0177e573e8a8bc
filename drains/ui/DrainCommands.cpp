#include "drains/ui/DrainCommands.h"

#include <wx/dialog.h>

#include <memory>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainPlanObjects.h"
#include "drains/Drains.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/SharedDialogs.h"
#include "planview/PlanTools.h"
#include "surface/SurfaceForming.h"

using kit::PlanViewOf;

namespace drainsui {

namespace {

DialogRunner& Runner()
{
    static DialogRunner runner;
    return runner;
}

drains::CDrains* DrainsOf(const kit::Context& context)
{
    return context.document ? drains::GetDrains(context.document->GetJob()) : nullptr;
}

// A drain view for a command: the plan view's when there is one.
std::unique_ptr<drains::CDrainView> ViewFor(const kit::Context& context)
{
    CBrantlowDoc& job = context.document->GetJob();
    if (kit::IPlanView* view = PlanViewOf(context)) {
        view->PrepareTools();
        if (planview::CPlanToolController* tools = view->GetTools()) {
            auto v = std::make_unique<drains::CToolDrainView>(job, *tools);
            v->Refresh();
            return v;
        }
    }
    return std::make_unique<drains::CDrainView>(&job);
}

bool HasDrains(const kit::Context& context, int)
{
    const drains::CDrains* drains = DrainsOf(context);
    return drains && drains->GetCount() > 0;
}

bool HasCurrent(const kit::Context& context, int)
{
    const drains::CDrains* drains = DrainsOf(context);
    return drains && drains->HasCurrent();
}

bool CanDraw(const kit::Context& context, int)
{
    return DrainsOf(context) && PlanViewOf(context);
}

void Finished(const kit::Context& context, bool modified)
{
    if (modified) context.document->Modify(true);
    context.document->UpdateAllViews();
}

void OnInsertDrain(const kit::Context& context)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view) return;
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    if (!tools) return;
    tools->m_toolInsertDrain = true;
    tools->ResetToolPoints();
}

void OnInsertNode(const kit::Context& context)
{
    if (drains::CDrains* drains = DrainsOf(context)) drains->m_InsertNode = 1;
}

// Merging asks which surface: the answer holding "nat" (any case) is the
// natural surface, anything else the design surface; Cancel merges nothing.
bool AskDesign(const kit::Context& context, bool& design)
{
    CAskQuestion dialog(context.frame);
    dialog.m_strQuestion = kMergeQuestion;
    dialog.m_strQuestion2.clear();
    dialog.m_strAnswer.clear();
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return false;
    dialog.TransferDataFromWindow();
    design = core::LowerAscii(dialog.m_strAnswer).find("nat") == std::string::npos;
    return true;
}

void OnMerge(const kit::Context& context, bool all)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains || (!all && !drains->HasCurrent())) return;
    bool design = true;
    if (!AskDesign(context, design)) return;
    auto view = ViewFor(context);
    bool merged = false;
    const int current = drains->m_Current;
    for (int i = 0; i < drains->GetCount(); ++i) {
        drains::CDrain& d = drains->GetDrain(i);
        if (!all && i != current && !d.m_Selected) continue;
        drains->m_Current = i;
        merged = d.MergeIntoJob(*view, design, all) || merged;
    }
    drains->m_Current = current;
    if (all && merged) {
        CSurfaceForming(context.document->GetJob()).OnAutocreateSurfaces();
        view->SurfacesChanged();
    }
    Finished(context, merged);
}

void OnUnmerge(const kit::Context& context, bool all)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains) return;
    auto view = ViewFor(context);
    if (all) {
        for (int i = 0; i < drains->GetCount(); ++i) drains->GetDrain(i).Unmerge(*view, true);
        CSurfaceForming forming(context.document->GetJob());
        forming.CreateNaturalSurface();
        forming.FormDesignModel();
        forming.FormDifferenceModel();
        view->SurfacesChanged();
    } else if (drains::CDrain* d = drains->GetCurrent()) {
        d->Unmerge(*view, false);
    }
    Finished(context, true);
}

}  // namespace

int RunDialog(wxDialog& dialog)
{
    if (Runner()) return Runner()(dialog);
    return dialog.ShowModal();
}

void SetDialogRunnerForTesting(DialogRunner runner)
{
    Runner() = std::move(runner);
}

void RegisterDrainCommands()
{
    drains::RegisterDrainPlan();
    kit::Register(
        kCommandInsertDrain, [](const kit::Context& c, int) { OnInsertDrain(c); }, CanDraw);
    kit::Register(
        kCommandInsertNode, [](const kit::Context& c, int) { OnInsertNode(c); }, HasCurrent);
    kit::Register(
        kCommandRecalculate,
        [](const kit::Context& c, int) {
            if (drains::CDrains* d = DrainsOf(c)) {
                d->RecalculateSelected(*ViewFor(c));
                Finished(c, false);
            }
        },
        HasDrains);
    kit::Register(
        kCommandRecalculateAll,
        [](const kit::Context& c, int) {
            if (drains::CDrains* d = DrainsOf(c)) {
                d->RecalculateAll(*ViewFor(c));
                Finished(c, false);
            }
        },
        HasDrains);
    kit::Register(
        kCommandVolumes,
        [](const kit::Context& c, int) {
            if (drains::CDrain* d = DrainsOf(c) ? DrainsOf(c)->GetCurrent() : nullptr)
                d->ShowVolumes(*ViewFor(c));
        },
        HasCurrent);
    kit::Register(
        kCommandMerge, [](const kit::Context& c, int) { OnMerge(c, false); }, HasCurrent);
    kit::Register(
        kCommandMergeAll, [](const kit::Context& c, int) { OnMerge(c, true); }, HasDrains);
    kit::Register(
        kCommandUnmerge, [](const kit::Context& c, int) { OnUnmerge(c, false); }, HasCurrent);
    kit::Register(
        kCommandUnmergeAll, [](const kit::Context& c, int) { OnUnmerge(c, true); }, HasDrains);
}

}  // namespace drainsui
