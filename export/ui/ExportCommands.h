// The export commands on the ribbon: every export dialog registers the
// command it answers from its own file (kit/ui/FormatWindows.h), which
// RegisterExportCommands runs; the document's own exports (the strings DRW
// file) and the AGD dialog's two forms (AGD, Ditch Assist text) are answered
// here. A command whose writer is not built yet (the Geologic pipes DRW waits
// for the pipe network) shows disabled.
#pragma once

namespace exportui {

void RegisterExportCommands();

}  // namespace exportui
