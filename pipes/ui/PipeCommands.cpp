/*
 * Connects the pipe commands of the menus and the plan view to the pipe network of the current
 * job. RegisterPipeCommands puts handlers into the command registry, most of them with a test for
 * when the command is available, and installs callbacks through which the pipe and drain code
 * reaches dialogs, the current pipe and the plan view. A handler looks its network up from the
 * context at each call and keeps none between calls; a handler that alters the job usually ends in
 * Changed, which marks the document and refreshes its views. The one state kept here is the
 * chooser of the CSV path.
 */
#include "pipes/ui/PipeCommands.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/filedlg.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/ui/DrainProfilePane.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobCommands.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/Pipes.h"
#include "pipes/ui/LateralPipeCopy.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "pipes/ui/PipeDefaultsDlg.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeJobDialogs.h"
#include "pipes/ui/PipeReportDialog.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanTools.h"
#include "kit/ui/PlanView.h"
#include "planview/ui/TrimExtend.h"
#include "kit/ui/CommandRegistry.h"
#include "platform/Prompt.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "kit/ui/FrameServices.h"
#include "surface/SurfaceServices.h"

using kit::PlanViewOf;
using Groups = pipes::CPipes::DefaultGroups;

namespace pipesui {

namespace {

using Kind = planview::CPlanToolController::ObjectKind;

// Gives null without a document, so a handler that has tested the network for null may use
// context.document without a test of its own.
pipes::CPipes* NetworkOf(const kit::Context& context)
{
    return context.document ? pipes::GetPipes(context.document->GetJob()) : nullptr;
}

// The job's network speaking to the plan view of the command, when there
// is one (its pipes on the plan are the view the network redraws).
pipes::CPipes* NetworkWithView(const kit::Context& context)
{
    pipes::CPipes* network = NetworkOf(context);
    if (!network) return nullptr;
    // Without a plan view the network is still returned, with the view it had before. A caller
    // that can't work without one has to test for it, as the kCommandStringsToPipes handler does
    // with GetView.
    if (kit::IPlanView* view = PlanViewOf(context)) {
        view->PrepareTools();
        if (planview::CPlanToolController* tools = view->GetTools())
            if (auto* pipes = dynamic_cast<pipes::IPipePlanView*>(tools->GetObjects(Kind::Pipes)))
                network->SetView(pipes);
    }
    return network;
}

// The availability test for commands that work on the plan itself; HasNetwork is the weaker one,
// for commands that can run with no plan view open.
bool HasPlanPipes(const kit::Context& context, int)
{
    return NetworkOf(context) && PlanViewOf(context);
}

// Arms one of the plan view's pipe tools with empty picks.
void ArmTool(const kit::Context& context, int command)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view || !NetworkOf(context)) return;
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    if (!tools) return;
    // One pipe tool at a time; the selection stays (Trim works on it).
    tools->m_toolInsertPipe = tools->m_toolTrimPipes = tools->m_toolSelectPipes = false;
    // Picks left by a tool that was given up half way would otherwise count as the first points of
    // the new one.
    tools->ResetToolPoints();
    // The three tool flags are already off here, so a command without a case of its own leaves no
    // pipe tool armed.
    switch (command) {
    case planview::cmd::kInsertMainPipe:
    case planview::cmd::kInsertSubmainPipe:
    case planview::cmd::kInsertLateralPipe:
        tools->m_toolInsertPipe = true;
        // The kind is the distance of the command from kInsertMainPipe: 0 for a main, and for
        // submain and lateral whatever separates their ids from it. Renumbering these commands
        // changes the kinds.
        tools->m_pipeKind = command - planview::cmd::kInsertMainPipe;
        break;
    case planview::cmd::kTrimPipe:
        tools->m_toolTrimPipes = true;
        break;
    case planview::cmd::kSelectPipe:
        tools->m_toolSelectPipes = true;
        break;
    default:
        break;
    }
}

// The edited pipes: the job is changed and every view follows.
void Changed(const kit::Context& context)
{
    if (!context.document) return;
    // The flag is set before the views are told, so a view that asks during its update already
    // finds the document modified.
    context.document->Modify(true);
    context.document->UpdateAllViews();
}

// The commands on many pipes show the pipe pane with the current pipe
// afterwards, also when they found nothing to change.
void ShowPipePane()
{
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->ShowPipeProfile(1);
}

// Registers one constraint command. Both settings are captured by value, because the handler runs
// long after this call has returned. For example, 33501 is registered with only minGrade and all =
// true, so it ends in ApplyDefaultsToAll with that one group.
void RegisterDefaults(int id, Groups groups, bool all)
{
    kit::Register(
        id,
        [groups, all](const kit::Context& c, int id) {
            pipes::CPipes* network = NetworkOf(c);
            if (!network) return;
            if (all) {
                network->ApplyDefaultsToAll(groups);
            } else {
                // "Set Selected Constraints" also works without a current
                // pipe; its menu's commands need one.
                if (id != 33464 && !network->HasCurrent()) return ShowPipePane();
                // Reached without a current pipe only by 33464. Another command, say 33510, then
                // just opens the pane and leaves the job unmarked.
                network->ApplyDefaultsToSelected(groups);
            }
            Changed(c);
            ShowPipePane();
        },
        [](const kit::Context& c, int) { return NetworkOf(c) != nullptr; });
}

// The same pattern as RegisterDefaults, but with no exception among the ids: each command for the
// selected pipes needs a current pipe.
void RegisterLock(int id, bool lock, bool all)
{
    kit::Register(
        id,
        [lock, all](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkOf(c);
            if (!network) return;
            if (all) {
                network->SetLockAll(lock);
            } else {
                if (!network->HasCurrent()) return ShowPipePane();
                network->SetLockSelected(lock);
            }
            Changed(c);
            ShowPipePane();
        },
        [](const kit::Context& c, int) { return NetworkOf(c) != nullptr; });
}

// Takes a pointer to member, so one helper serves each group. That the other groups stay out rests
// on a default Groups having its flags false.
Groups Only(bool Groups::*member)
{
    Groups g;
    g.*member = true;
    return g;
}

// The plan view of a job (the first of its document's views).
kit::IPlanView* PlanViewOfJob(CBrantlowDoc& doc)
{
    // The hooks below are handed a bare job, while plan views are found through a document, so
    // this searches the open documents for the one that owns the job.
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager) return nullptr;
    for (auto* object : manager->GetDocuments()) {
        // The manager's list holds documents of whatever kind; the dynamic_cast gives null for
        // those that aren't pipe jobs, and they are skipped.
        auto* document = dynamic_cast<CBrantlowDocument*>(static_cast<wxDocument*>(object));
        // Compared by address: two jobs with equal contents are still different jobs. The context
        // built for the lookup carries the document alone.
        if (document && &document->GetJob() == &doc)
            return PlanViewOf({nullptr, document, nullptr});
    }
    return nullptr;
}

// Goes straight to ShowModal. The dialogs started with RunPipeDialog can instead be answered by a
// runner set through SetPipeDialogRunnerForTesting.
int RunDialog(wxDialog& dialog)
{
    return dialog.ShowModal();
}

// For the dialogs opened from hooks, which get no command context and so no frame. A null result
// is a valid parent for a wxDialog.
wxWindow* DialogParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// A static inside the function is built at first use, so the chooser can be set at any point of
// start-up. The reference lets the setter and ChooseCsvPath share it.
CsvPathChooser& Chooser()
{
    static CsvPathChooser chooser;
    return chooser;
}

// An empty result means that nothing was chosen, and the caller then writes no report. A chooser
// that has been set replaces the file dialog entirely and must keep to the same meaning.
std::string ChooseCsvPath(wxWindow* parent)
{
    if (Chooser()) return Chooser()(parent);
    wxFileDialog dialog(parent, "Save As", "", "*.csv", pipes::kCsvFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return "";
    return dialog.GetPath().utf8_string();
}

bool HasNetwork(const kit::Context& c, int)
{
    return NetworkOf(c) != nullptr;
}

// The commands on the whole network.
void RegisterNetworkCommands()
{
    kit::Register(
        kCommandParams,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkOf(c);
            if (!network) return;
            CPipeViewParams dialog(c.frame);
            // The dialog works on copies, which go back to the network only after OK, so Cancel
            // needs no undoing.
            dialog.m_displayNames = network->displayNames;
            dialog.m_centreLateralNames = network->centreLateralNames;
            dialog.m_showDiameters = network->showDiameters;
            if (RunDialog(dialog) != wxID_OK) return;
            network->displayNames = dialog.m_displayNames != 0;
            network->centreLateralNames = dialog.m_centreLateralNames != 0;
            network->showDiameters = dialog.m_showDiameters != 0;
            Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandStringsToPipes,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkWithView(c);
            if (!network || !network->GetView()) return;
            // The document stays unmodified when no string was turned into a pipe.
            if (pipes::StringsToPipes(c.document->GetJob(), *network) > 0) Changed(c);
        },
        HasPlanPipes);
    kit::Register(
        kCommandRecalculateAll,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkWithView(c);
            if (!network || !c.document) return;
            pipes::CPipeGradeDesign& design = PipeDesignOf(*c.document);
            // One Recalculate All at a time: a second click while it works
            // changes nothing.
            if (IsPipeDesignBusy(*c.document)) return;
            // This handler doesn't call Changed itself; marking the job is left to the design or
            // to what drives it.
            design.RecalculateAll();
            DrivePipeDesign(*c.document);
        },
        HasNetwork);
    kit::Register(
        kCommandCatchment,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkOf(c);
            if (!network) return;
            // The command is available without a plan view, so the user gets a message here rather
            // than a disabled menu item.
            if (!PlanViewOf(c)) {
                platform::CurrentPrompt().Message(pipes::kNoPlanView);
                return;
            }
            if (pipes::AssignPointCatchment(c.document->GetJob(), *network)) Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandCalcDiameter,
        [](const kit::Context& c, int) {
            // Called for its side effect too: the network has its plan view before the dialog
            // starts to work on the job.
            if (!NetworkWithView(c)) return;
            CCalculatePipeDiameter dialog(c.document->GetJob(), c.frame);
            RunDialog(dialog);
            // Runs however the dialog was closed, so anything it did to the job before that is
            // marked and shown.
            Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandDepthSurface,
        [](const kit::Context& c, int) {
            if (!NetworkOf(c)) return;
            CPipesDesignSurface dialog(c.frame);
            if (RunDialog(dialog) != wxID_OK) return;
            CBrantlowDoc& job = c.document->GetJob();
            CDocumentPlanViews* views = surface::GetDocumentPlanViews();
            // Null when no plan view service is installed; the surface is then made without a
            // view.
            CSurfaceFormingView* view = views ? views->FindFirstPlanView(job) : nullptr;
            pipes::MakePipeDepthSurface(job, view);
            if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->UpdateSurfaceCombo();
            Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandCsvReport,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkOf(c);
            if (!network) return;
            const std::string chosen = ChooseCsvPath(c.frame);
            if (chosen.empty()) return;
            // Writing and opening both use this derived path, not the one chosen, so the file
            // opened is the one just written.
            const std::string path = pipes::CsvReportPath(chosen);
            reports::CReportFile writer;
            writer.WriteCsv(pipes::PipeCsvLines(*network), path);
            // A list that could not be written has been told, and is not opened.
            if (!writer.m_bError) reports::OpenReport(path);
        },
        HasNetwork);
    kit::Register(
        kCommandPipeSizes,
        [](const kit::Context& c, int) {
            if (!NetworkOf(c)) return;
            // m_mode stays 0, so the table shows the sizes of the job and not the library.
            CPipesBOMPipes dialog(c.document->GetJob(), c.frame);
            if (RunPipeDialog(dialog) == wxID_OK) Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandFittings,
        [](const kit::Context& c, int) {
            if (!NetworkOf(c)) return;
            CPipesBOMFittings dialog(c.document->GetJob(), c.frame);
            if (RunPipeDialog(dialog) == wxID_OK) Changed(c);
        },
        HasNetwork);
    kit::Register(
        kCommandPipeReport,
        [](const kit::Context& c, int) {
            if (!NetworkWithView(c)) return;
            CPipeReport dialog(c.document->GetJob(), PlanViewOf(c), c.frame);
            RunPipeDialog(dialog);
            // The catchments and sizes may have been worked out on the way.
            Changed(c);
        },
        HasPlanPipes);
}

}  // namespace

// Passing an empty function brings the file dialog back, since ChooseCsvPath tests the chooser
// before calling it.
void SetCsvPathChooser(CsvPathChooser chooser)
{
    Chooser() = std::move(chooser);
}

void RegisterPipeCommands()
{
    RegisterNetworkCommands();
    pipes::RegisterPipePlanObjects();
    // The pipe code asks its questions through these callbacks. The trim mode is both the preset
    // and the answer: it is overwritten after OK and left alone otherwise.
    pipes::SetPipeDialogs({
        [](pipes::TrimMode& mode) {
            planviewui::CTrimExtend dialog(DialogParent());
            dialog.m_mode = static_cast<int>(mode);
            if (RunDialog(dialog) != wxID_OK) return false;
            mode = static_cast<pipes::TrimMode>(dialog.m_mode);
            return true;
        },
        [](pipes::LateralCopySettings& settings) {
            CLateralPipeCopy dialog(DialogParent(), settings);
            const pipes::LateralCopyAnswer answer = dialog.Run();
            // Copied back whatever the answer was, unlike the trim mode above, so the caller has
            // to go by the returned answer to know whether to copy.
            settings = dialog.m_settings;
            return answer;
        },
    });
    // The drain pane's Min Height row follows the current pipe's outlet.
    drainsui::SetCurrentPipeOutlet({
        [](CBrantlowDoc& doc) -> std::uint64_t {
            // A serial of 0 stands for no current pipe, also when the job has no network.
            pipes::CPipes* network = pipes::GetPipes(doc);
            const pipes::CPipe* pipe = network ? network->GetCurrent() : nullptr;
            return pipe ? pipe->serial : 0;
        },
        [](CBrantlowDoc& doc) {
            pipes::CPipes* network = pipes::GetPipes(doc);
            pipes::CPipe* pipe = network ? network->GetCurrent() : nullptr;
            // A pipe can only have come from a network, so testing the pipe covers both pointers.
            // Without one the answer is kNoValue.
            return pipe ? network->HoldOutletAtParent(*pipe) : pipes::kNoValue;
        },
    });
    pipes::SetPipeViewHooks({
        {},
        [](CBrantlowDoc& doc) {
            kit::IPlanView* view = PlanViewOfJob(doc);
            // Without a plan view surface number 1 is reported, and the setter below does nothing.
            return view ? view->GetCurrentSurfaceNumber() : 1;
        },
        [](CBrantlowDoc& doc, int number) {
            if (kit::IPlanView* view = PlanViewOfJob(doc)) view->SetCurrentSurfaceNumber(number);
        },
    });

    // Registered without an availability test, as the dialog needs neither a document nor a
    // network.
    kit::Register(kCommandPipeDefaults, [](const kit::Context& c, int) {
        CPipeDefaults dialog(c.frame);
        dialog.ShowModal();
    });
    // The five commands share one handler; ArmTool tells them apart by the id it is called with.
    for (int id :
         {planview::cmd::kInsertMainPipe, planview::cmd::kInsertSubmainPipe,
          planview::cmd::kInsertLateralPipe, planview::cmd::kTrimPipe, planview::cmd::kSelectPipe})
        kit::Register(id, ArmTool, HasPlanPipes);
    kit::Register(
        planview::cmd::kCopyLateral,
        [](const kit::Context& c, int) {
            kit::IPlanView* view = PlanViewOf(c);
            if (!view || !NetworkOf(c)) return;
            view->PrepareTools();
            planview::CPlanToolController* tools = view->GetTools();
            // Copying a lateral arms no tool and waits for no picks: the pipe objects get the
            // command at once, with empty arguments in place of a drawn line.
            if (planview::IPlanObjects* pipes = tools ? tools->GetObjects(Kind::Pipes) : nullptr)
                pipes->OnToolLine(planview::cmd::kCopyLateral, {}, {});
        },
        HasPlanPipes);
    kit::Register(
        kCommandReverse,
        [](const kit::Context& c, int) {
            pipes::CPipes* network = NetworkWithView(c);
            if (!network) return;
            // The order matters: recalculating first would leave the pipes with results for their
            // old direction.
            network->ReverseSelected();
            network->RecalculateSelected();
            Changed(c);
            ShowPipePane();
        },
        [](const kit::Context& c, int) { return NetworkOf(c) != nullptr; });

    // The constraint commands: on the selected pipes and the current one ...
    RegisterDefaults(33464, Groups::All(), false);
    // Applies the same groups as 33464, but does so only when there is a current pipe.
    RegisterDefaults(33509, Groups::All(), false);
    RegisterDefaults(33510, Only(&Groups::minGrade), false);
    RegisterDefaults(33511, Only(&Groups::maxGrade), false);
    RegisterDefaults(33513, Only(&Groups::minDepth), false);
    RegisterDefaults(33514, Only(&Groups::idealDepth), false);
    RegisterDefaults(33515, Only(&Groups::maxDepth), false);
    RegisterDefaults(33516, Only(&Groups::smooth), false);
    RegisterDefaults(33517, Only(&Groups::offset), false);
    // ... and on all pipes.
    RegisterDefaults(33500, Groups::All(), true);
    RegisterDefaults(33501, Only(&Groups::minGrade), true);
    RegisterDefaults(33502, Only(&Groups::maxGrade), true);
    RegisterDefaults(33504, Only(&Groups::minDepth), true);
    RegisterDefaults(33505, Only(&Groups::idealDepth), true);
    RegisterDefaults(33506, Only(&Groups::maxDepth), true);
    RegisterDefaults(33507, Only(&Groups::smooth), true);
    RegisterDefaults(33508, Only(&Groups::offset), true);
    // The catchment width is offered for all pipes only; no command here sets it alone on the
    // selected ones.
    RegisterDefaults(33396, Only(&Groups::catchWidth), true);
    // The first flag is lock or unlock, the second all pipes or the selected ones: 33520 unlocks
    // the selected pipes, 33521 locks all.
    RegisterLock(33519, true, false);
    RegisterLock(33520, false, false);
    RegisterLock(33521, true, true);
    RegisterLock(33522, false, true);
    // The split buttons' own clicks do nothing (their menus hold the commands).
    for (int id : {33465, 33523})
        kit::Register(
            id, [](const kit::Context&, int) {},
            [](const kit::Context& c, int) { return NetworkOf(c) != nullptr; });
}

}  // namespace pipesui
