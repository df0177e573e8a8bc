/*
 * Runs the two point thinning commands on the open job. Each handler leaves at once without a
 * document, fills its dialog from the job's point count, runs it through RunDialog and goes on
 * only after OK. The simple handler then saves and thins by itself; the closest point handler
 * lends its dialog a save callback and afterwards rebuilds the surface. Cancelled dialogs never
 * reach the Modify call.
 */
#include "surface/ui/ThinningCommands.h"

#include <string>

#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"
#include "platform/Prompt.h"
#include "surface/MinDistThinning.h"
#include "surface/SimpleThinning.h"
#include "surface/ui/DataThinningDlg.h"
#include "surface/ui/MinDistDataThinningDlg.h"
#include "surface/ui/ModePropertySheet.h"

namespace surfaceui {

namespace {

void OnClosestPointThinning(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDocument* document = context.document;
    CBrantlowDoc& job = document->GetJob();
    CMinDistDataThinningDlg dialog(job, context.frame);
    CMinDistDataThinning& thinning = dialog.Thinning();
    thinning.m_createNewJob = 1;
    thinning.m_existingSize = thinning.m_newSize = job.m_points.GetCount();
    // The lambda holds the document pointer by value and lives in a local dialog. A save that
    // answers false leaves the document's file name untouched.
    dialog.SetSaveAs([document](CBrantlowDoc& doc, wxWindow* parent) {
        if (!CMinDistDataThinningDlg::AskAndSaveAs(doc, parent)) return false;
        // The framework names the job by its new file from now on.
        document->SetFilename(wxString::FromUTF8(doc.GetPathName()), true);
        return true;
    });
    dialog.TransferDataToWindow();
    const int result = surfaceui::RunDialog(dialog);
    if (result != wxID_OK) return;
    CMinDistDataThinning::RebuildNaturalSurface(job);
    document->Modify(true);
}

// "Simple" thinning: the new size asked in "Data Thinning", the job saved
// under a new name first when "Create New Job (recommended)" stays ticked.
// Abandoning that Save As thins nothing.
void OnSimpleThinning(const kit::Context& context)
{
    if (!context.document) return;
    CBrantlowDocument* document = context.document;
    CBrantlowDoc& job = document->GetJob();
    CDataThinning dialog(&job, context.frame);
    dialog.m_createNewJob = 1;
    dialog.m_existingSize = dialog.m_newSize = job.m_points.GetCount();
    dialog.TransferDataToWindow();
    if (surfaceui::RunDialog(dialog) != wxID_OK) return;
    if (dialog.m_newSize <= 0) {
        platform::CurrentPrompt().Message(surface::kFillInReducedSizeId);
        return;
    }
    // The save must precede the thinning, which changes the points of this same job. With the box
    // unticked the save is not run.
    if (dialog.m_createNewJob && !SaveJobUnderNewName(*document)) {
        platform::CurrentPrompt().Message(CMinDistDataThinningDlg::kNotSaved);
        return;
    }
    if (surface::SimpleThinning(job, dialog.m_newSize) < 0) return;
    document->Modify(true);
    document->UpdateAllViews();
}

}  // namespace

}  // namespace surfaceui

bool surfaceui::SaveJobUnderNewName(CBrantlowDocument& document)
{
    // Copied before the command runs, for comparison afterwards. Saving again under the same path
    // therefore answers false, just like a cancelled Save As.
    const std::string before = document.GetJob().GetPathName();
    wxCommandEvent saveAs(wxEVT_MENU, kCommandSaveAs);
    document.ProcessEvent(saveAs);
    return document.GetJob().GetPathName() != before;
}

void surfaceui::RegisterThinningCommands()
{
    kit::Register(
        surfaceui::kCommandSimpleThinning,
        [](const kit::Context& context, int) { surfaceui::OnSimpleThinning(context); }, {},
        kit::Needs::Job);
    kit::Register(
        surfaceui::kCommandClosestPointThinning,
        [](const kit::Context& context, int) { surfaceui::OnClosestPointThinning(context); }, {},
        kit::Needs::Job);
}
