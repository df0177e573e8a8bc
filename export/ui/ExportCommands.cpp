#include "export/ui/ExportCommands.h"

#include "document/ui/BrantlowDocument.h"
#include "export/DocumentExports.h"
#include "export/ExportFormats.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportContourBanks.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/SharedDialogs.h"
#include "platform/Prompt.h"

using kit::IDOK_RESULT;

namespace {

using exportfmt::kCommandExportDitchAssist;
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

// The document's own exports, and the AGD dialog's two forms (the AGD file
// and the Ditch Assist text file).
void RunDocumentExport(const kit::Context& context, int id)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    const exportui::KeepShownSurface keep(context);
    switch (id) {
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

}  // namespace

void exportui::RegisterExportCommands()
{
    // The export dialogs register the commands they answer from their own files.
    kit::InstallFormatWindows(kit::FormatKind::Export);
    for (int id :
         {kCommandExportDitchAssist, exportfmt::kCommandExportAgd, kCommandExportStringsDrw})
        kit::Register(id, RunDocumentExport, {}, kit::Needs::Job);
    // An export whose writer is not built yet shows disabled.
    for (const auto& info : exportfmt::ExportCommandTable())
        if (!info.built)
            kit::Register(
                info.command, RunDocumentExport, [](const kit::Context&, int) { return false; },
                kit::Needs::Job);
    // The contour banks export registers its command here until it declares itself.
    exportui::RegisterDrainShapeExportCommand();
}
