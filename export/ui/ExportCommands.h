// The job document's export commands on the ribbon (export/DocumentExports.h
// holds their table): the dialogs of the Multiplane, AMW and Ditch Assist
// exports and the strings DRW file. A command whose writer is not built yet
// (the Geologic pipes DRW waits for the pipe network) shows disabled.
#pragma once

namespace exportui {

void RegisterExportCommands();

}  // namespace exportui
