#include "export/ui/ExportCommands.h"

#include "export/ExportFormats.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"

void exportui::RegisterExportCommands()
{
    // The exports register the commands they answer from their own files.
    kit::InstallFormatWindows(kit::FormatKind::Export);
    // An export whose writer is not built yet shows disabled.
    for (const auto& info : exportfmt::ExportCommandTable())
        if (!info.built)
            kit::Register(
                info.command, [](const kit::Context&, int) {},
                [](const kit::Context&, int) { return false; }, kit::Needs::Job);
}
