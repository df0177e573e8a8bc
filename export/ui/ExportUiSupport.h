// What the export dialogs share: the file chooser of their Browse buttons
// (replaceable by the tests).
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace exportui {

// A save dialog with the default extension ("txt", "fbg", "drw") that asks
// before replacing a file; the path chosen, empty on Cancel.
std::string ChooseExportFile(wxWindow* parent, const std::string& defaultExtension,
                             const std::string& initialName = "");

using ExportFileChooser = std::function<std::string(
    wxWindow* parent, const std::string& defaultExtension, const std::string& initialName)>;
void SetExportFileChooserForTesting(ExportFileChooser chooser);

}  // namespace exportui
