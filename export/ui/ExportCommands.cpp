#include "export/ui/ExportCommands.h"

#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"

void exportui::RegisterExportCommands()
{
    // The exports register the commands they answer from their own files.
    kit::InstallFormatWindows(kit::FormatKind::Export);
}
