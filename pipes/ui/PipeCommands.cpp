#include "pipes/ui/PipeCommands.h"

#include "pipes/ui/PipeDefaultsDlg.h"
#include "kit/ui/CommandRegistry.h"

namespace pipesui {

void RegisterPipeCommands()
{
    kit::Register(kCommandPipeDefaults, [](const kit::Context& c, int) {
        CPipeDefaults dialog(c.frame);
        dialog.ShowModal();
    });
}

}  // namespace pipesui
