#include "surface/ui/ThinningCommands.h"

#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/MinDistThinning.h"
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

}  // namespace

}  // namespace surfaceui

void surfaceui::RegisterThinningCommands()
{
    kit::Register(
        surfaceui::kCommandClosestPointThinning,
        [](const kit::Context& context, int) { surfaceui::OnClosestPointThinning(context); }, {},
        kit::Needs::Job);
}
