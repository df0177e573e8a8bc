// The strings DRW export (33489): a save dialog for the file, then the
// writer (export/DrawingExport.h), which tells how it went.
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "export/DrawingExport.h"
#include "export/ui/ExportUiSupport.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"

namespace {

const kit::DeclareFormatWindow kExportStringsDrwWindow(kit::FormatKind::Export, [] {
    kit::Register(
        exportfmt::kCommandExportStringsDrw,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            const exportui::KeepShownSurface keep(context);
            const std::string path = exportui::ChooseExportFile(context.frame, "drw");
            if (!path.empty()) exportfmt::ExportStringsDrw(context.document->GetJob(), path);
        },
        {}, kit::Needs::Job);
});

}  // namespace
