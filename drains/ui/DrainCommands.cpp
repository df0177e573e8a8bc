/*
 * Connects the drain command ids to handlers that act on the drains of the open job.
 * RegisterDrainCommands pairs a handler with a test of whether the command is available, and the
 * tests find the drains through DrainsOf. A typical handler asks its questions through RunDialog,
 * builds a drain view with ViewFor once it has the answers, changes the drains through that view
 * and ends in Finished. Merge All, Unmerge All and the drains made in one step also form the job's
 * surfaces again before they tell the view. The dialog runner and the PDF chooser are kept between
 * calls, in function statics that tests can replace.
 */
#include "drains/ui/DrainCommands.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>

#include <memory>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainPlanObjects.h"
#include "drains/Drains.h"
#include "drains/SectionProfile.h"
#include "drains/AutoDrain.h"
#include "drains/SectionDesign.h"
#include "drains/ui/DrainDialogs.h"
#include "drains/ui/AutoDrainDialogs.h"
#include "drains/ui/DrainSectionDialog.h"
#include "drains/ui/WaterwaySpreadsheet.h"
#include "core/NumberEntry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "platform/Prompt.h"
#include "fields/FieldJobPart.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/SectionLine.h"
#include "kit/ui/SharedDialogs.h"
#include "planview/PlanTools.h"
#include "reports/DrainVolumeReport.h"
#include "surface/SurfaceForming.h"

using kit::PlanViewOf;

namespace drainsui {

namespace {

// Holds the replacement for ShowModal. The static is built on first use, and the reference lets
// SetDialogRunnerForTesting assign to the same object that RunDialog reads.
DialogRunner& Runner()
{
    static DialogRunner runner;
    return runner;
}

PdfPathChooser& Chooser()
{
    static PdfPathChooser chooser;
    return chooser;
}

std::string ChoosePdfPath(wxWindow* parent)
{
    // An empty std::function tests false, so the file dialog below runs unless a chooser has been
    // set.
    if (Chooser()) return Chooser()(parent);
    wxFileDialog dialog(parent, "Drain Mass Haulage and Volumes", "", "*.pdf",
                        "pdf files (*.pdf)|*.pdf", wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return "";
    return dialog.GetPath().utf8_string();
}

drains::CDrains* DrainsOf(const kit::Context& context)
{
    return context.document ? drains::GetDrains(context.document->GetJob()) : nullptr;
}

// A drain view for a command: the plan view's when there is one.
std::unique_ptr<drains::CDrainView> ViewFor(const kit::Context& context)
{
    // The document is used untested: callers come here after they have found the job's drains.
    CBrantlowDoc& job = context.document->GetJob();
    if (kit::IPlanView* view = PlanViewOf(context)) {
        // The tools are prepared before they are asked for, and the controller may still be null.
        // In that case, as with no plan view at all, the plain view at the end is returned, so a
        // command gets a usable view either way.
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

// Ends a command. The modified flag is set when asked and left alone otherwise, so passing false
// does not clear an earlier change; the views are updated in both cases.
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
    // The tool is armed before its points are reset, so that the new drain does not start from
    // points picked for something else. The drain itself is made later, by the plan's tool.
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
    // The question, the empty second line and the empty answer are set before
    // TransferDataToWindow, which puts them in the controls. An answer left empty holds no "nat"
    // and so means design, the choice shown in brackets.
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

// Merges the current selection, or all drains when all is set. The surface is asked for before
// ViewFor runs, so Cancel leaves both the drains and the plan's tools as they were.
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
        // The loop makes each drain current while it is merged, so the user's current drain is
        // kept here and put back afterwards.
        const int current = drains->m_Current;
        for (int i = 0; i < drains->GetCount(); ++i) {
            drains->m_Current = i;
            // The merge stands to the left of || so that it runs for each drain. With the operands
            // swapped, the first success would skip the rest: results of false, true, false must
            // still mean three calls and leave merged true.
            merged = drains->GetDrain(i).MergeIntoJob(*view, design, true) || merged;
        }
        drains->m_Current = current;
    } else {
        drains->MergeSelected(*view, design, false);
    }
    // Surfaces are formed once, after the whole loop, and not at all when no drain was merged. The
    // single merge does not form them here.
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
        // All drains are unmerged before the surfaces are formed, so the forming runs once and not
        // per drain. It goes natural, design, then difference, and the view is told after the last
        // of them.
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
    // The summary box starts ticked, so OK without a change shows the volumes on screen.
    dialog.m_summary = 1;
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return;
    dialog.TransferDataFromWindow();
    auto view = ViewFor(context);
    if (dialog.m_csv || dialog.m_summary) drains->ShowVolumes(*view);
    if (dialog.m_pdf && drains->HasCurrent()) {
        std::vector<double> distances, widths, cutAreas, cutVolumes, fillAreas, fillVolumes;
        drains->GetMassHaul(*view, distances, widths, cutAreas, cutVolumes, fillAreas, fillVolumes);
        reports::CDrainVolumeReport report;
        CBrantlowDoc& job = context.document->GetJob();
        report.m_file = job.GetPathName();
        report.m_drainName = drains->GetCurrentName();
        report.m_cutFillRatio = drains->GetCutFillRatio();
        report.m_unitMode = job.m_nLengthUnit2;
        // With fewer than two rows there is no report, and the user is not asked for a path that
        // would go unused.
        if (report.SetColumns(distances, cutAreas, cutVolumes, fillAreas, fillVolumes) < 2) return;
        const std::string path = ChoosePdfPath(context.frame);
        if (path.empty()) return;
        report.WritePdf(path);
    }
}

void OnProperties(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    if (!drains) return;
    // Delete and Rename inside the dialog act at once and mark the document themselves, so the
    // views are updated below even after Cancel. The recalculation follows OK alone, when the new
    // settings are already in the drains.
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
        // Starts again at -1 for each edge, so the end of the left edge is not linked to the start
        // of the right one. Four points on each side give 3 + 3 = 6 links.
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
    if (!drains::DefineSectionFromDrain(kit::GetSectionLine(), *drains, drains->m_CurrentStation))
        return;
    // Passes false: moving the section line redraws the views but does not mark the job as
    // changed.
    Finished(context, false);
}

// "Sections": the Drainage Section dialog loaded from the current drain;
// on OK the selected drains (or the current one) take its values.
void OnSections(const kit::Context& context)
{
    drains::CDrains* drains = DrainsOf(context);
    // The selected indices must not be empty, because the fallback below takes the first of them
    // when the drains give no template of their own.
    if (!drains || drains->GetSelectedIndices().empty()) return;
    drains::DrainTemplate t;
    if (!drains->GetTemplate(t))
        drains->GetDrain(drains->GetSelectedIndices().front()).GetTemplate(t);
    CDrainageCrossSection dialog(context.document->GetJob(), context.frame);
    // The template goes into the dialog's values first; TransferDataToWindow then shows them.
    dialog.SetFromTemplate(t);
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return;
    auto view = ViewFor(context);
    drains::ApplySectionToDrains(*drains, *view, dialog.m_values);
    Finished(context, true);
}

// The node distance, surface width and range of a drain made in one step,
// then the plan of what follows; false on Cancel.
bool AskAutoDrain(const kit::Context& context, const std::string& range,
                  drains::AutoDrainParams& params)
{
    CAutoCreateDrainAlignment dialog(context.frame);
    // Starting values for the boxes. The parameters are filled only after OK and a successful read
    // of the boxes, so on a false return the caller's params are untouched and no drain should be
    // made.
    dialog.m_distance = 10;
    dialog.m_width = 30;
    dialog.m_range = range;
    dialog.TransferDataToWindow();
    if (RunDialog(dialog) != wxID_OK) return false;
    if (!dialog.TransferDataFromWindow()) return false;
    params.nodeDistance = dialog.m_distance;
    params.surfaceWidth = dialog.m_width;
    params.range = dialog.m_range;
    platform::CurrentPrompt().Message(drains::kAutoDrainPlan);
    return true;
}

// The job's surfaces formed from the new points, the plan zoomed to them.
void DrainMadeInOneStep(const kit::Context& context, drains::CDrainView& view)
{
    // The surfaces are formed before SurfacesChanged, so the view does not react to the old ones.
    // Called only after a drain has been created.
    CSurfaceForming(context.document->GetJob()).OnAutocreateSurfaces();
    view.SurfacesChanged();
    Finished(context, true);
}

void OnAutoDrain(const kit::Context& context)
{
    CBrantlowDoc& job = context.document->GetJob();
    if (!drains::GetDrains(job)) return;
    CPointDatabase& points = job.m_points;
    // A line needs two points, so the command stops here with a message before any dialog opens.
    if (points.GetCount() < 2) {
        platform::CurrentPrompt().Message(drains::kTooFewPoints);
        return;
    }
    // The indexes are rebuilt before the lowest and highest numbers are read, so the range offered
    // in the dialog covers the points as they are now.
    points.RebuildIndexes();
    const std::string range = core::Format("%s ~ %s", std::to_string(points.GetLowestNumber()),
                                           std::to_string(points.GetHighestNumber()));
    drains::AutoDrainParams params;
    if (!AskAutoDrain(context, range, params)) return;
    auto view = ViewFor(context);
    // A negative result means no drain was made: the surfaces are not formed and the document is
    // not marked.
    if (drains::CreateDrainFromAllPoints(job, *view, params) < 0) return;
    DrainMadeInOneStep(context, *view);
}

// Opens a table of plan positions, either to edit the current drain's nodes or to make a new
// drain. "Yes" is filled in beforehand, so plain OK makes a new one; an empty answer or one
// starting with another letter edits.
void OnAlignTable(const kit::Context& context)
{
    CBrantlowDoc& job = context.document->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    if (!drains) return;
    CAskQuestion ask(context.frame);
    ask.m_strQuestion = kNewDrainQuestion;
    ask.m_strQuestion2.clear();
    ask.m_strAnswer = "Yes";
    ask.TransferDataToWindow();
    if (RunDialog(ask) != wxID_OK) return;
    ask.TransferDataFromWindow();
    const bool newDrain =
        !ask.m_strAnswer.empty() && (ask.m_strAnswer[0] == 'Y' || ask.m_strAnswer[0] == 'y');
    // Turns the table's text into numbers, row by row. Text that does not parse becomes 0 and is
    // not dropped, so row i of one column still belongs to row i of the others.
    auto numbers = [](const std::vector<std::string>& texts) {
        std::vector<double> v;
        for (const std::string& t : texts) v.push_back(core::ParseNumber(t).value_or(0.0));
        return v;
    };
    if (!newDrain) {
        // The current drain's nodes edited as a table.
        drains::CDrain* d = drains->GetCurrent();
        if (!d) {
            platform::CurrentPrompt().Message(kNoActiveDrain);
            return;
        }
        std::vector<std::string> east, north;
        // The positions enter the table as text with three decimals, so 1234.5678 is shown as
        // 1234.568, and the text that comes back replaces the nodes.
        for (std::size_t i = 0; i < d->m_NodeX.size() && i < d->m_NodeY.size(); ++i) {
            east.push_back(wxString::Format("%.3f", d->m_NodeX[i]).utf8_string());
            north.push_back(wxString::Format("%.3f", d->m_NodeY[i]).utf8_string());
        }
        CProfileAlignment table(context.frame, false, east, north, {});
        if (RunDialog(table) != wxID_OK || table.m_east.size() < 2) return;
        d->m_NodeX = numbers(table.m_east);
        d->m_NodeY = numbers(table.m_north);
        // There is one selection flag per node, and rows may have been added or removed, so the
        // flags are sized anew and cleared before Recalculate uses the nodes.
        d->m_NodeSelected.assign(d->m_NodeX.size(), 0);
        auto view = ViewFor(context);
        d->Recalculate(*view);
        Finished(context, true);
        return;
    }
    CProfileAlignment table(context.frame, true, {}, {}, {});
    if (RunDialog(table) != wxID_OK) return;
    if (table.m_east.size() < 2) {
        platform::CurrentPrompt().Message(drains::kTooFewRows);
        return;
    }
    drains::AutoDrainParams params;
    // The range box opens empty because the nodes come from the table and not from a range of
    // points.
    if (!AskAutoDrain(context, std::string(), params)) return;
    auto view = ViewFor(context);
    if (drains::CreateDrainFromNodeTable(job, *view, numbers(table.m_east), numbers(table.m_north),
                                         numbers(table.m_height), params) < 0)
        return;
    DrainMadeInOneStep(context, *view);
}

void OnWaterway(const kit::Context& context)
{
    CWaterWaySpreadsheet dialog(context.document->GetJob(), context.frame);
    // When Init fails the dialog is not shown. Once it has been shown the views are updated
    // whatever button closed it, and the document is not marked here.
    if (!dialog.Init()) return;
    RunDialog(dialog);
    context.document->UpdateAllViews();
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

void SetPdfPathChooserForTesting(PdfPathChooser chooser)
{
    Chooser() = std::move(chooser);
}

void RegisterDrainCommands()
{
    // The plan layer and its tools are installed first; Insert Drain and Insert Node below only
    // set flags for them.
    drains::RegisterDrainPlan();
    kit::Register(
        kCommandInsertDrain, [](const kit::Context& c, int) { OnInsertDrain(c); }, CanDraw);
    kit::Register(
        kCommandInsertNode, [](const kit::Context& c, int) { OnInsertNode(c); }, HasCurrent);
    // Recalculating redraws but does not mark the document as modified, hence false. The same
    // holds for Recalculate All and for showing or hiding the drains.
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
                // Reads one displayed state and gives its opposite to all drains, so they end up
                // alike.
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
    // The test is the same as the guard at the top of OnSections: one selected drain is enough,
    // and the command is off without any.
    kit::Register(
        kCommandSections, [](const kit::Context& c, int) { OnSections(c); },
        [](const kit::Context& c, int) {
            const drains::CDrains* d = DrainsOf(c);
            return d && !d->GetSelectedIndices().empty();
        });
    // Needs the job's drains but not a drain among them, since this command can make the first
    // one. Align Table is enabled on the same terms.
    kit::Register(
        kCommandAutoDrain, [](const kit::Context& c, int) { OnAutoDrain(c); },
        [](const kit::Context& c, int) { return DrainsOf(c) != nullptr; });
    kit::Register(
        kCommandAlignTable, [](const kit::Context& c, int) { OnAlignTable(c); },
        [](const kit::Context& c, int) { return DrainsOf(c) != nullptr; });
    kit::Register(
        kCommandWaterway, [](const kit::Context& c, int) { OnWaterway(c); },
        [](const kit::Context& c, int) { return DrainsOf(c) != nullptr; });
    // Merge and Unmerge need a current drain, while their All forms need at least one drain in the
    // job; the flag passed to the shared handler tells them apart.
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
