/*
 * Finds the plan view a command runs on and holds two program-wide callbacks. Each callback lives
 * in a function-local static, built on first use and empty until its setter runs, so callers test
 * it first: calling an empty std::function throws.
 */
#include "kit/ui/PlanView.h"

#include <utility>

#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"

namespace kit {

namespace {

SectionRegrader& Regrader()
{
    static SectionRegrader regrader;
    return regrader;
}

}  // namespace

IPlanView* PlanViewOf(const Context& context)
{
    // A null view casts to null, so a context without a view falls through to its document.
    if (auto* view = dynamic_cast<IPlanView*>(context.view)) return view;
    if (!context.document) return nullptr;
    for (wxView* v : context.document->GetViewsVector())
        if (auto* plan = dynamic_cast<IPlanView*>(v)) return plan;
    return nullptr;
}

void SetSectionRegrader(SectionRegrader regrader)
{
    Regrader() = std::move(regrader);
}

const SectionRegrader& GetSectionRegrader()
{
    return Regrader();
}

}  // namespace kit

namespace kit {

namespace {

TributarySetupRunner& SetupRunner()
{
    static TributarySetupRunner runner;
    return runner;
}

}  // namespace

void SetTributarySetupRunner(TributarySetupRunner runner)
{
    SetupRunner() = std::move(runner);
}

const TributarySetupRunner& GetTributarySetupRunner()
{
    return SetupRunner();
}

}  // namespace kit
