// The design report that a grading command shows when it has finished (the
// reports' "Report Output" dialog). The reports sit above the grading
// subsystems, so the program installs the dialog here; without it no report
// is shown. Every grading command of the plan view shows its report through
// ShowGradingReport.
#pragma once

#include <functional>

class CBrantlowDoc;
class wxWindow;

namespace fieldsui {

using GradingReportHook = std::function<void(CBrantlowDoc& doc, wxWindow* parent, double gridSize,
                                             bool smoothing, double distance1, double distance2)>;
void SetGradingReportHook(GradingReportHook hook);
// The report of the run on `doc`: its grid size (0: none), whether the design
// was smoothed and the two smoothing distances.
void ShowGradingReport(CBrantlowDoc& doc, wxWindow* parent, double gridSize, bool smoothing,
                       double distance1, double distance2);

}  // namespace fieldsui
