/*
 * Registers the command that lays the section line across the job's current outlet and then has
 * the main frame open the profile display. The enabling test and the handler each look the
 * document up in the context they are given.
 */
#include "hydrology/ui/OutletSectionCommand.h"

#include <wx/event.h>
#include <wx/window.h>

#include "document/ui/BrantlowDocument.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletSection.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SectionLine.h"
#include "kit/ui/ShellIds.h"

namespace hydrologyui {

namespace {

bool HasCurrentOutlet(const kit::Context& context, int)
{
    const CAllwayOutletList* outlets =
        context.document ? hydrology::GetOutlets(context.document->GetJob()) : nullptr;
    return outlets && outlets->IsCurrentValid();
}

void OnSectionFromOutlet(const kit::Context& context)
{
    if (!context.document) return;
    // When no line can be defined, the views and the profile window stay as they are.
    if (!hydrology::DefineSectionFromOutlet(context.document->GetJob(), 0, kit::GetSectionLine()))
        return;
    context.document->UpdateAllViews();
    // The profile window shows the ground along the new line.
    if (context.frame) {
        // ProcessEvent handles the command before it returns, so this comes after the views have
        // been told of the new line.
        wxCommandEvent open(wxEVT_MENU, kit::kDisplaySection);
        open.SetEventObject(context.frame);
        context.frame->GetEventHandler()->ProcessEvent(open);
    }
}

}  // namespace

void RegisterOutletSectionCommand()
{
    kit::Register(
        kCommandSectionFromOutlet, [](const kit::Context& c, int) { OnSectionFromOutlet(c); },
        HasCurrentOutlet);
}

}  // namespace hydrologyui
