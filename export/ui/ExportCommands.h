// The export commands of the job document.
#pragma once

// Registers them with the command registry (called once at start-up).
void RegisterExportCommands();
