/*
 * Runs the Swiss grid to UTM conversion as a registered command. When the job was converted, the
 * views are notified and automatic surfaces are offered through a callback, which creates them in
 * the document's first view and then zooms the frame.
 */
#include "coords/ui/SwissCommand.h"

#include <wx/event.h>
#include <wx/window.h>

#include "coords/SwissGrid.h"
#include "document/CalcMsg.h"
#include "import/ImportCommands.h"
#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"

namespace {

void RunSwissToUtm(const kit::Context& context, int)
{
    if (!context.document) return;
    CBrantlowDoc& job = context.document->GetJob();
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!coords::ConvertSwissToUtm(job, prompt).converted) return;
    document::NotifyViewsImported(job);
    import::TailServices services;
    CBrantlowDocument* document = context.document;
    wxWindow* frame = context.frame;
    // Captures the two pointers by value, so the callback does not hold on to the context
    // reference.
    services.autoSurfaces = [frame, document] {
        wxView* view = document->GetFirstView();
        if (!view) return false;
        kit::Context viewContext{frame, document, view};
        kit::Run(import::kCommandAutocreateSurfaces, viewContext);
        if (frame) {
            // Posted rather than sent, so the zoom is handled from the event queue after the
            // current handler returns.
            wxCommandEvent zoom(wxEVT_MENU, import::kCommandZoomExtents);
            wxPostEvent(frame, zoom);
        }
        return true;
    };
    import::OfferAutoSurfaces(prompt, services);
}

}  // namespace

void coordsui::RegisterSwissCommand()
{
    kit::Register(
        coords::kCommandSwissToUtm, RunSwissToUtm,
        [](const kit::Context& context, int) {
            return context.document && context.document->GetJob().HasJobStorage();
        },
        kit::Needs::Job);
}
