#include "gps/ui/GpsCommands.h"

#include <wx/docview.h>

#include "gps/ui/GpsUtilities.h"
#include "gps/ui/JohnDeereElev.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"

namespace gpsui {

void RegisterGpsCommands()
{
    // Only plan views take the receiver's fixes, so only they have a readout.
    kit::Register(
        kHeightDepthCommand,
        [](const kit::Context& c, int) { ToggleHeightDepth(c.frame, c.document, c.view); },
        [](const kit::Context& c, int) {
            return dynamic_cast<kit::IGpsInputView*>(c.view) != nullptr;
        },
        kit::Needs::Job);
    InstallGpsUtilities();
}

}  // namespace gpsui
