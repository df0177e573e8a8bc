// The Geologic pipes DRW export (33499): a job without pipes is told so
// before anything is asked; otherwise a file dialog, then the writer
// (export/DrawingExport.h), which tells how it went.
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "export/DrawingExport.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "platform/Prompt.h"

namespace {

const kit::DeclareFormatWindow kExportPipesDrwWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportPipesDrw,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            const CBrantlowDoc& job = context.document->GetJob();
            if (!exportfmt::HasPipes(job)) {
                platform::CurrentPrompt().Message(exportfmt::kNoPipes);
                return;
            }
            const std::string path = exportui::ChooseExportFile(context.frame, "drw");
            if (!path.empty()) exportfmt::ExportPipesDrw(job, path);
        },
        {}, kit::Needs::Job);
});

}  // namespace
