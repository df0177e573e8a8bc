/*
 * Keeps one grade design per open document, each wrapped in a timer that calls its Tick until no
 * work is left. The map owns the runners, and a close observer, added on first use, erases the one
 * whose document closes. Making a runner does not start its timer; DrivePipeDesign does.
 */
#include "pipes/ui/PipeDesignRunner.h"

#include <map>
#include <memory>

#include <wx/timer.h>

#include "document/ui/BrantlowDocument.h"
#include "pipes/PipeGradeDesign.h"

namespace pipesui {

namespace {

class CRunner : public wxTimer {
public:
    explicit CRunner(CBrantlowDocument& document)
        : m_document(&document), m_design(document.GetJob())
    {
        m_design.SetHooks({[this] { m_document->UpdateAllViews(); }, {}, {}});
    }
    ~CRunner() override { Stop(); }
    pipes::CPipeGradeDesign& Design() { return m_design; }
    // A batch counts as work even while no single run is going, so the timer lasts until the whole
    // batch ends.
    bool Busy() const { return m_design.IsRunning() || !m_design.IsIdle() || m_design.IsBatch(); }
    void Notify() override
    {
        m_design.Tick();
        if (Busy()) return;
        Stop();
        m_document->Modify(true);
        m_document->UpdateAllViews();
    }

private:
    CBrantlowDocument* m_document;
    pipes::CPipeGradeDesign m_design;
};

std::map<const CBrantlowDocument*, std::unique_ptr<CRunner>>& Runners()
{
    static std::map<const CBrantlowDocument*, std::unique_ptr<CRunner>> runners;
    return runners;
}

CRunner& RunnerOf(CBrantlowDocument& document)
{
    // A job that closes takes its design along (a run in work is stopped).
    static const int observer = CBrantlowDocument::AddCloseObserver(
        [](CBrantlowDocument& closing) { Runners().erase(&closing); });
    (void)observer;
    auto& runner = Runners()[&document];
    if (!runner) runner = std::make_unique<CRunner>(document);
    return *runner;
}

}  // namespace

pipes::CPipeGradeDesign& PipeDesignOf(CBrantlowDocument& document)
{
    return RunnerOf(document).Design();
}

void DrivePipeDesign(CBrantlowDocument& document)
{
    CRunner& runner = RunnerOf(document);
    // A timer already beating is left alone; starting it again would restart its interval.
    if (!runner.IsRunning()) runner.Start(kDesignBeatMs);
}

bool IsPipeDesignBusy(CBrantlowDocument& document)
{
    return RunnerOf(document).Busy();
}

}  // namespace pipesui
