// The windows of file formats set themselves up from their own files: an
// import's own dialog registers the format's command or installs itself as
// the format's reader, an export's dialog registers the command it answers.
// A static DeclareFormatWindow in the window's .cpp names what to do; the
// import and export subsystems run the declarations of their kind when they
// register their commands (importui::RegisterImportCommands,
// exportui::RegisterExportCommands), so no list names a format's window.
#pragma once

#include <functional>

namespace kit {

enum class FormatKind { Import, Export };

class DeclareFormatWindow {
public:
    DeclareFormatWindow(FormatKind kind, std::function<void()> install);
};

// Runs the install of every declared window of the kind (again on every call).
void InstallFormatWindows(FormatKind kind);

}  // namespace kit
