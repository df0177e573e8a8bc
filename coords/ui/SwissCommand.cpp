#include "coords/ui/SwissCommand.h"

#include <wx/event.h>
#include <wx/window.h>

#include "coords/SwissGrid.h"
#include "document/CalcMsg.h"
#include "import/ImportCommands.h"
#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "shell/ui/kit/CommandRegistry.h"

namespace {

void RunSwissToUtm(const commands::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!swissgrid::ConvertSwissToUtm(job, prompt).converted) return;
    calcmsg::NotifyViewsImported(job);
    importcmd::TailServices services;
    CBrantlowDocument* document = context.document;
    wxWindow* frame = context.frame;
    services.autoSurfaces = [frame, document] {
        wxView* view = document->GetFirstView();
        if (!view) return false;
        commands::Context viewContext{frame, document, view};
        commands::Run(importcmd::kCommandAutocreateSurfaces, viewContext);
        if (frame) {
            wxCommandEvent zoom(wxEVT_MENU, importcmd::kCommandZoomExtents);
            wxPostEvent(frame, zoom);
        }
        return true;
    };
    importcmd::OfferAutoSurfaces(prompt, services);
}

}  // namespace

void RegisterSwissCommand()
{
    commands::Register(
        swissgrid::kCommandSwissToUtm, RunSwissToUtm,
        [](const commands::Context& context, int) {
            return context.document && context.document->GetJob().HasJobStorage();
        },
        commands::Needs::Job);
}
