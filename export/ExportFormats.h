// The exports, each declared once in its writer's own file by a static
// DeclareExportFormat: the command that runs it, its label, what carries it
// out (a dialog of its own or the job document's operation), whether its
// writer is built, and the extension of the file it writes. The table of the
// job document's export commands is read from those declarations; the
// commands' windows register themselves from their own files
// (kit/ui/FormatWindows.h).
#pragma once

#include <vector>

namespace exportfmt {

enum class ExportAction {
    Dialog,    // runs an export dialog, which writes its files
    Document,  // carried out by the document (file dialog, then the writer)
};

struct ExportFormat {
    int command = 0;
    const char* label = "";
    const char* runs = "";  // the dialog class or the document's operation
    ExportAction action = ExportAction::Dialog;
    bool built = true;  // false: the command shows disabled until its writer exists
    // One of the job document's export commands (the rest belong to the plan
    // view or to other dialogs).
    bool documentCommand = true;
    const char* extension = "";  // of the file it writes ("txt"), without the dot
};

// Declares an export; a static object of this type in the writer's own .cpp.
class DeclareExportFormat {
public:
    explicit DeclareExportFormat(ExportFormat format);
};

// Every declared export, by command number.
const std::vector<ExportFormat>& ExportFormats();

// The job document's export commands, by command number.
using ExportCommandInfo = ExportFormat;
const std::vector<ExportCommandInfo>& ExportCommandTable();
const ExportCommandInfo* FindExportCommand(int id);

}  // namespace exportfmt
