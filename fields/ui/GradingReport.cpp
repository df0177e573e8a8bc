/*
 * Keeps one replaceable callback and passes a run's figures to it, doing nothing while none is
 * set.
 */
#include "fields/ui/GradingReport.h"

#include "core/HookList.h"

namespace fieldsui {

namespace {

// The static inside the function is built on first use, so static initialisers in other source
// files can call it.
GradingReportHook& ReportHook()
{
    static GradingReportHook hook;
    return hook;
}

const core::ListedHook kReportListing("grading: the design report dialog (reports)",
                                      [] { return static_cast<bool>(ReportHook()); });

}  // namespace

void SetGradingReportHook(GradingReportHook hook)
{
    ReportHook() = std::move(hook);
}

void ShowGradingReport(CBrantlowDoc& doc, wxWindow* parent, double gridSize, bool smoothing,
                       double distance1, double distance2)
{
    if (ReportHook()) ReportHook()(doc, parent, gridSize, smoothing, distance1, distance2);
}

}  // namespace fieldsui
