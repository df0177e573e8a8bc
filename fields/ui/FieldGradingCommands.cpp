#include "fields/ui/FieldGradingCommands.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "fields/DesignGuard.h"
#include "fields/NaturalGradeRanges.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/Field.h"
#include "fields/SectionGrading.h"
#include "fields/ui/GradingDialogs.h"
#include "fields/ui/GradingReport.h"
#include "kit/ui/PlanView.h"
#include "platform/Progress.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/UPDialog.h"
#include "kit/ui/FrameServices.h"
#include "surface/FormTri.h"

namespace fieldsui {

namespace {

// The grade strings of each job's plan view, from one build to the next.
std::map<const CBrantlowDoc*, fields::GradeStrings>& StringsOfJobs()
{
    static std::map<const CBrantlowDoc*, fields::GradeStrings> strings;
    return strings;
}

fields::GradeStrings& StringsOf(const CBrantlowDoc& doc)
{
    static bool observing = false;
    if (!observing) {
        observing = true;
        CBrantlowDocument::AddCloseObserver(
            [](CBrantlowDocument& closing) { StringsOfJobs().erase(&closing.GetJob()); });
    }
    return StringsOfJobs()[&doc];
}

// The engine's progress inside the progress dialog's worker: texts and
// percentages go to the dialog (at most ten a second, the last one kept), and
// the dialog's Cancel becomes the engine's cancel.
class WorkerProgress : public platform::Progress {
public:
    explicit WorkerProgress(ProgressWorkerContext* context) : m_context(context) {}
    void SetText(const std::string& text) override
    {
        Poll();
        m_text = text;
        Deliver(false);
    }
    void SetPercent(int percent) override
    {
        Poll();
        m_percent = percent;
        Deliver(false);
    }
    void SetRange(int) override {}
    void Step() override { Poll(); }
    void Flush() { Deliver(true); }

private:
    void Poll()
    {
        if (m_context->IsTerminateRequested()) Token().Cancel();
    }
    void Deliver(bool always)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - m_last < std::chrono::milliseconds(100)) return;
        m_last = now;
        m_context->SetTextAndPos(m_text, m_percent);
    }

    ProgressWorkerContext* m_context;
    std::string m_text;
    int m_percent = 0;
    std::chrono::steady_clock::time_point m_last{};
};

struct Work {
    std::function<bool()> run;
    bool result = false;
};

bool RunWork(ProgressWorkerContext* context)
{
    auto* work = static_cast<Work*>(context->pUserArg);
    auto progress = std::make_shared<WorkerProgress>(context);
    platform::SetCurrentProgress(progress);
    work->result = work->run();
    progress->Flush();
    platform::SetCurrentProgress(nullptr);
    return work->result;
}

struct Target {
    CBrantlowDoc* job = nullptr;
    kit::IPlanView* view = nullptr;
    fields::GradingJob grading;
};

// The active job with its field, and the plan view's grids when the command
// came from one.
bool TargetOf(const kit::Context& context, Target& target)
{
    if (!context.document) return false;
    target.job = &context.document->GetJob();
    target.view = dynamic_cast<kit::IPlanView*>(context.view);
    target.grading = fields::GradingJobOf(*target.job);
    if (!target.grading.field) return false;
    // What a command finds shows in the Field pane at once.
    target.grading.updateFieldPane = [](CField& field, int section) {
        kit::ShowFieldInPane(field, section);
    };
    if (target.view) target.grading.grids = &target.view->GetGridList();
    return true;
}

void Finished(Target& target)
{
    target.job->SetModifiedFlag();
    if (target.view) target.view->InvalidateScene();
    if (CField* field = target.grading.field)
        kit::ShowFieldInPane(*field, field->GetCurrentSection());
}

// Runs a long command on a worker under the progress dialog. The engine puts
// the job back when it is cancelled; the answer is whether it ran through.
bool RunLong(const kit::Context& context, Target& target, const std::string& title,
             std::function<bool(fields::CSectionGrading&)> command)
{
    // The model's bucket grid is built here, before the worker reads it.
    if (target.grading.model && target.grading.model->GetTriangleCount() > 0)
        target.grading.model->FindTriangle(0, 0);
    // The worker touches no window: the Field pane is shown again after it.
    fields::GradingJob job = target.grading;
    job.updateFieldPane = nullptr;
    auto grading = std::make_shared<fields::CSectionGrading>(job);
    Work work;
    work.run = [grading, command]() { return command(*grading); };
    CUPDialog progress(context.frame, RunWork, &work, title, true);
    progress.DoModal();
    // A run that ended before Cancel was seen keeps its outcome; one that saw
    // it has put the job back itself.
    const bool ran = work.result;
    if (ran)
        Finished(target);
    else if (target.view)
        target.view->InvalidateScene();
    return ran;
}

void OnGetSectionGrades(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    wxBusyCursor busy;
    // What the command finds is what the pane shows from now on.
    fields::TakeGradeRangesToFill(*target.job);
    fields::CSectionGrading(target.grading).OnGetSectionGrades();
    Finished(target);
}

void OnSectionVolumesByTriangulation(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    wxBusyCursor busy;
    if (fields::CSectionGrading(target.grading).OnSectionVolumesByTriangulation()) Finished(target);
}

void OnResetDrainHeights(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    wxBusyCursor busy;
    if (fields::CSectionGrading(target.grading).OnResetDrainHeights()) Finished(target);
}

void OnSmoothEntireJob(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    // The grid size it asks for is not used by this command.
    CMovingLeastSquares dialog(context.frame, fields::DefaultGridSize(target.job->m_nLengthUnit2));
    if (dialog.ShowModal() != wxID_OK) {
        fields::DesignGuard::TellCancelled(fields::kSmoothEntireJobCommand);
        return;
    }
    if (RunLong(context, target, fields::kSmoothEntireJobCommand,
                [](fields::CSectionGrading& g) { return g.OnSmoothEntireJob(); }))
        ShowGradingReport(*target.job, context.frame, 0, false, 30, 50);
}

void OnBuildGradeStrings(const kit::Context& context, int id)
{
    Target target;
    if (!TargetOf(context, target)) return;
    fields::GradeStrings& strings = StringsOf(*target.job);
    fields::CSectionGrading(target.grading)
        .BuildGradeStrings(strings, id == kCmdBuildGradeStringsAlong, 10);
    if (target.view) target.view->InvalidateScene();
}

void OnSmoothGradeStrings(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    fields::GradeStrings* strings = &StringsOf(*target.job);
    RunLong(context, target, fields::kSmoothGradeStringsCommand,
            [strings](fields::CSectionGrading& g) { return g.OnSmoothGradeStrings(*strings); });
}

void OnStringGrading(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    CTileSize dialog(context.frame, 10.0);
    if (dialog.ShowModal() != wxID_OK) {
        fields::DesignGuard::TellCancelled(fields::kStringGradingCommand);
        return;
    }
    const double tile = dialog.GetTileSize();
    fields::GradeStrings* strings = &StringsOf(*target.job);
    RunLong(
        context, target, fields::kStringGradingCommand,
        [strings, tile](fields::CSectionGrading& g) { return g.OnStringGrading(*strings, tile); });
}

void OnGradeByPlanesAndStrings(const kit::Context& context, int)
{
    Target target;
    if (!TargetOf(context, target)) return;
    // Cancel here grades nothing (the balancing and volumes do not run either).
    CMovingLeastSquares dialog(context.frame, fields::DefaultGridSize(target.job->m_nLengthUnit2));
    if (dialog.ShowModal() != wxID_OK) {
        fields::DesignGuard::TellCancelled(fields::kPlanesAndStringsCommand);
        return;
    }
    fields::GradeStrings* strings = &StringsOf(*target.job);
    RunLong(
        context, target, fields::kPlanesAndStringsCommand,
        [strings](fields::CSectionGrading& g) { return g.OnGradeByPlanesAndStrings(*strings); });
}

}  // namespace

int GradeStringCount(const CBrantlowDoc& doc)
{
    auto it = StringsOfJobs().find(&doc);
    return it == StringsOfJobs().end() ? 0 : static_cast<int>(it->second.strings.size());
}

const fields::GradeStrings* GradeStringsOf(const CBrantlowDoc& doc)
{
    auto it = StringsOfJobs().find(&doc);
    return it == StringsOfJobs().end() ? nullptr : &it->second;
}

void RegisterFieldGradingCommands()
{
    kit::Register(kCmdGetSectionGrades, OnGetSectionGrades);
    kit::Register(kCmdSectionVolumesByTriangulation, OnSectionVolumesByTriangulation);
    kit::Register(kCmdResetDrainHeights, OnResetDrainHeights);
    kit::Register(kCmdSmoothEntireJob, OnSmoothEntireJob);
    kit::Register(kCmdBuildGradeStringsAlong, OnBuildGradeStrings);
    kit::Register(kCmdBuildGradeStringsAcross, OnBuildGradeStrings);
    kit::Register(kCmdSmoothGradeStrings, OnSmoothGradeStrings);
    kit::Register(kCmdStringGrading, OnStringGrading);
    kit::Register(kCmdGradeByPlanesAndStrings, OnGradeByPlanesAndStrings);
}

}  // namespace fieldsui
