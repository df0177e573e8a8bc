/*
 * Grades one outlet through a linear programme: the dialog starts itself once it opens, Begin
 * writes the model and hands it to the run, and Ended either reports why there is no result to use
 * or applies the solution and closes.
 */
#include "hydrology/ui/OutletGradingDialog.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstdio>

#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace hydrologyui {

using core::LpRunEnd;

CGradeOutlet::CGradeOutlet(CBrantlowDoc& doc, int outlet, wxWindow* parent)
    : CLpDesignDialog(parent, hydrology::COutletGrading::kRunClass, hydrology::kCaption),
      m_doc(doc),
      m_outlet(outlet),
      m_grading(doc, outlet)
{
    BuildControls(nullptr, "Start");
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        // CallAfter puts the start off until the opening event has been handled, so the solve does
        // not begin inside it.
        if (m_autoStart) CallAfter([this] { OnStart(); });
    });
}

void CGradeOutlet::Begin()
{
    // One model per dialog: Start does not come back.
    m_start->Disable();
    std::string text;
    if (!m_grading.WriteModel(text)) return;  // told; the dialog stays idle
    StartRun(m_doc.GetJobName(), text, hydrology::COutletGrading::kModelSuffix);
}

void CGradeOutlet::Ended(LpRunEnd end)
{
    auto& prompt = platform::CurrentPrompt();
    if (end == LpRunEnd::Stopped) {
        prompt.Message(core::kMsgStopped);
        return;
    }
    if (end == LpRunEnd::LowAccuracy) {
        prompt.Message(core::kMsgLowAccuracy);
        return;
    }
    if (end != LpRunEnd::Solved) {
        prompt.Message(core::kMsgNoFeasible);
        return;
    }
    // Must come before ClearColumns, since the levels are taken from the run's columns.
    m_grading.ApplySolution(m_run.ColumnNames(), m_run.ColumnValues());
    m_run.ClearColumns();
    MarkGraded();
    if (m_closeWhenDone) CloseWith(wxID_OK);
}

bool GradeOutlet(CBrantlowDoc& doc, int outlet, wxWindow* parent)
{
    CGradeOutlet dialog(doc, outlet, parent);
    // Any code other than Cancel counts as graded.
    return dialog.ShowModal() != wxID_CANCEL;
}

}  // namespace hydrologyui
