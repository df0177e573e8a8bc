// Steps of a job's life that the job's own subsystems carry out for the
// framework: each subsystem installs its step at start-up; an uninstalled
// step does nothing.
#pragma once

#include <functional>

class wxWindow;
class CBrantlowDocument;

namespace documentui {

// Runs the import left pending for the job (the first draw of its first
// view). Non-zero when an import ran.
using ImportPendingFileHook = std::function<int(wxWindow* parent, CBrantlowDocument& doc)>;
void SetImportPendingFile(ImportPendingFileHook hook);
int ImportPendingFile(wxWindow* parent, CBrantlowDocument& doc);

}  // namespace documentui
