#include "drains/ui/DrainCommands.h"

#include <wx/dialog.h>

#include <memory>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainPlanObjects.h"
#include "drains/Drains.h"
#include "drains/ui/DrainDialogs.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/SectionLine.h"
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
    bool merged = true;
    if (all) {
        merged = false;
        const int current = drains->m_Current;
        for (int i = 0; i < drains->GetCount(); ++i) {
            drains->m_Current = i;
            merged = drains->GetDrain(i).MergeIntoJob(*view, design, true) || merged;
        }
        drains->m_Current = current;
    } else {
        drains->MergeSelected(*view, design, false);
    }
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

// "Volumes": the Drainage Volume dialog; the field report and the summary
// when either box is ticked.
void OnVolumes(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains) return;
    CDrainageVolume dialog(context.frame);
    dialog.m_summary = 1;
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return;
    dialog.TransferDataFromWindow();
    if (dialog.m_csv || dialog.m_summary) drains->ShowVolumes(*ViewFor(context));
}

void OnProperties(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains) return;
    const bool ok = RunDrainProperties(context.document->GetJob(), context.frame);
    if (ok) drains->RecalculateSelected(*ViewFor(context));
    Finished(context, ok);
}

// The current drain's edges become links of the field, the left edge first.
void OnEdgesToLinks(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    CField* field = fields::GetField(context.document->GetJob());
    if (!drains || !field || !drains->HasCurrent()) return;
    std::vector<double> lx, ly, rx, ry;
    drains->GetEdges(lx, ly, rx, ry);
    for (auto [x, y] : {std::pair{&lx, &ly}, std::pair{&rx, &ry}}) {
        int last = -1;
        for (std::size_t i = 0; i < x->size() && i < y->size(); ++i) {
            const int vertex = field->AddVertex((*x)[i], (*y)[i]);
            if (last >= 0) field->AddLink(last, vertex);
            last = vertex;
        }
    }
    Finished(context, !lx.empty() || !rx.empty());
}

// The section line across the current drain at its current station.
void OnSectionFromDrain(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains || !drains->HasCurrent()) return;
    double x1, y1, x2, y2, offset;
    if (!drains->GetSectionLine(drains->m_CurrentStation, x1, y1, x2, y2, offset)) return;
    planview::SectionLine& line = kit::GetSectionLine();
    line.Clear();
    line.X = {x1, x2};
    line.Y = {y1, y2};
    Finished(context, false);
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
        kCommandVolumes, [](const kit::Context& c, int) { OnVolumes(c); }, HasCurrent);
    kit::Register(
        kCommandProperties, [](const kit::Context& c, int) { OnProperties(c); },
        [](const kit::Context& c, int) { return DrainsOf(c) != nullptr; });
    kit::Register(
        kCommandShowDrains,
        [](const kit::Context& c, int) {
            if (drains::CDrains* d = DrainsOf(c)) {
                d->SetDisplayedAll(!d->IsDisplayed());
                Finished(c, false);
            }
        },
        [](const kit::Context& c, int) { return DrainsOf(c) != nullptr; });
    kit::Register(
        kCommandEdgesToLinks, [](const kit::Context& c, int) { OnEdgesToLinks(c); }, HasCurrent);
    kit::Register(
        kCommandSectionFromDrain, [](const kit::Context& c, int) { OnSectionFromDrain(c); },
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
