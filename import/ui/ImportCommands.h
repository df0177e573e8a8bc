// The job document's import commands on the ribbon, and the import left
// pending when a foreign file was opened (run on the plan view's first draw).
#pragma once

#include <string>

#include "import/ImportCommands.h"

class wxWindow;
class CBrantlowDocument;

namespace importui {

// Registers the per-format import commands whose readers are built, the
// general Import command, the multi-file guidance import, and installs the
// pending-import runner.
void RegisterImportCommands();

// The pending-import runner the plan view's first draw calls (installed as
// the document hook). Non-zero when an import ran.
int ImportPendingFile(wxWindow* parent, CBrantlowDocument& doc);
// Runs a per-format command as the ribbon does.
void RunFormatCommand(int id, wxWindow* frame, CBrantlowDocument& doc);
// What the commands' tails need of the windows (the automatic surfaces on
// the job's first view, then the zoom to the extents).
import::TailServices TailServicesFor(wxWindow* frame, CBrantlowDocument& doc);
// The file a per-format import reads: the pending foreign file when there is
// one (taken and cleared), else the one chosen in an Open dialog with the
// table's initial name and MFC-style filter. False when the dialog is cancelled.
bool ChooseImportPath(wxWindow* frame, const char* initialName, const char* filter,
                      std::string& path);
}  // namespace importui
