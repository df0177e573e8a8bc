#include "export/ui/ExportCommands.h"

#include "document/ui/BrantlowDocument.h"
#include "export/DocumentExports.h"
#include "export/ExportAG3.h"
#include "export/ui/ExportAG3Dialog.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportAmwFeb.h"
#include "export/ui/ExportContourBanks.h"
#include "export/ui/ExportEsriShp.h"
#include "export/ui/ExportGPSDialog.h"
#include "export/ui/ExportTillvane.h"
#include "export/ui/ExportLatLong.h"
#include "export/ui/ExportMultiplane.h"
#include "export/ui/ExportTopconCivilDialog.h"
#include "export/ui/ExportUiSupport.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "shell/ui/kit/CommandRegistry.h"
#include "shell/ui/kit/SharedDialogs.h"

using exportui::LatLongDefaultFileName;
using exportui::RegisterShapefileExportCommands;
using exportui::RegisterTillvaneExportCommand;
using kit::IDOK_RESULT;

namespace {

using exportfmt::kCommandExportDitchAssist;
using exportfmt::kCommandExportFbg;
using exportfmt::kCommandExportMultiplaneTxt;
using exportfmt::kCommandExportPipesDrw;
using exportfmt::kCommandExportStringsDrw;

// What the Ditch Assist variant of "Export AGD" hands back, as the text
// export takes it.
exportfmt::DitchAssistOptions DitchAssistOptionsOf(const CExportAGD& dialog)
{
    exportfmt::DitchAssistOptions options;
    options.path = dialog.m_options.path;
    options.utmZone = dialog.m_options.utmZone;
    options.southern = dialog.m_options.hemisphere == 1;
    options.surface = dialog.m_nSurface;
    return options;
}

void RunExport(const kit::Context& context, int id)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    const exportui::KeepShownSurface keep(context);
    switch (id) {
    case kCommandExportMultiplaneTxt: {
        CExportMultiplane dialog(&job, context.frame);
        dialog.DoModal();
        break;
    }
    case kCommandExportFbg: {
        CExportAmwFeb dialog(&job, context.frame);
        dialog.DoModal();
        break;
    }
    case kCommandExportDitchAssist: {
        CExportAGD dialog(&job, context.frame, CExportAGD::Mode::DitchAssist);
        if (dialog.DoModal() == IDOK_RESULT)
            exportfmt::ExportDitchAssistText(job, DitchAssistOptionsOf(dialog));
        break;
    }
    case exportfmt::kCommandExportAgd: {
        CExportAGD dialog(&job, context.frame);
        dialog.DoModal();
        break;
    }
    case exportfmt::kCommandExportTrimbleMachine: {
        CExportGPSDialog dialog(&job, context.frame);
        dialog.DoModal();
        break;
    }
    case exportfmt::kCommandExportCivil: {
        CExportTopconCivilDialog dialog(&job, context.frame);
        dialog.DoModal();
        break;
    }
    case kCommandExportStringsDrw: {
        const std::string path = exportui::ChooseExportFile(context.frame, "drw");
        if (!path.empty()) exportfmt::ExportStringsDrw(job, path);
        break;
    }
    case kCommandExportPipesDrw:
        platform::CurrentPrompt().Message(exportfmt::kNoPipes);
        break;
    default:
        break;
    }
}

// The AG3 export (no ribbon, menu or accelerator entry; its result is not used).
void RunExportAG3(const kit::Context& context, int)
{
    if (!context.document) return;
    const exportui::KeepShownSurface keep(context);
    CExportAG3Dialog dialog(&context.document->GetJob(), context.frame);
    dialog.DoModal();
}

// "Export to Google Earth": the lat/long dialog with the job's KML name.
void RunExportLatLong(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    const exportui::KeepShownSurface keep(context);
    CExportLatLong dialog(&job, LatLongDefaultFileName(job.GetPathName()), context.frame);
    CBrantlowView* plan = dynamic_cast<CBrantlowView*>(context.view);
    for (wxView* v : context.document->GetViewsVector())
        if (!plan) plan = dynamic_cast<CBrantlowView*>(v);
    dialog.UsePlanView(plan);
    dialog.DoModal();
}

}  // namespace

void exportui::RegisterExportCommands()
{
    kit::Register(exportfmt::kCommandExportLatLong, RunExportLatLong, {}, kit::Needs::Job);
    kit::Register(exportag3::kCommandExportAG3, RunExportAG3, {}, kit::Needs::Job);
    for (const auto& info : exportfmt::ExportCommandTable()) {
        if (info.built) {
            kit::Register(info.id, RunExport, {}, kit::Needs::Job);
        } else if (info.id == kCommandExportPipesDrw) {
            // Completed with the pipe network; until then there is nothing to export.
            kit::Register(
                info.id, RunExport, [](const kit::Context&, int) { return false; },
                kit::Needs::Job);
        }
    }
    // The shapefile dialogs answer their own commands of the table.
    RegisterShapefileExportCommands();
    exportui::RegisterDrainShapeExportCommand();
    RegisterTillvaneExportCommand();
}
