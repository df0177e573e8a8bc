#include "export/ui/ExportCommands.h"

#include "document/ui/BrantlowDocument.h"
#include "export/ExportAG3.h"
#include "export/ui/ExportAG3Dialog.h"
#include "shell/ui/CommandRegistry.h"

namespace {

// The AG3 export (no ribbon, menu or accelerator entry; its result is not used).
void RunExportAG3(const commands::Context& context, int) {
    if (!context.document) return;
    CExportAG3Dialog dialog(&context.document->GetJob(), context.frame);
    dialog.DoModal();
}

}  // namespace

void RegisterExportCommands() {
    commands::Register(exportag3::kCommandExportAG3, RunExportAG3, {}, commands::Needs::Job);
}
