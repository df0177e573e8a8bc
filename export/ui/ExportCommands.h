// The export commands on the ribbon: every export registers the command it
// answers from its own file (kit/ui/FormatWindows.h), which
// RegisterExportCommands runs. A command whose writer is not built yet (the
// Geologic pipes DRW waits for the pipe network) shows disabled.
#pragma once

namespace exportui {

void RegisterExportCommands();

}  // namespace exportui
