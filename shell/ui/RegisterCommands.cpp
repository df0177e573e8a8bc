// The one place that lists every subsystem's command registration, called
// once when the program starts (a registration hidden in a static object
// would be dropped by the linker from the static UI library).
#include "shell/ui/kit/CommandRegistry.h"

#include "coords/ui/CoordCommands.h"
#include "coords/ui/SwissCommand.h"
#include "export/ui/ExportCommands.h"
#include "hydrology/ui/HydrologyCommands.h"
#include "import/ui/ImportAMWNEZ.h"
#include "import/ui/ImportCommands.h"
#include "planview/ui/PlanViewBinding.h"
#include "surface/ui/SurfaceCommands.h"
#include "surface/ui/SurfaceDialogCommands.h"
#include "surface/ui/ThinningCommands.h"

namespace commands {

void RegisterAll() {
    static bool done = false;
    if (done) return;
    done = true;
    ::RegisterCoordCommands();
    ::RegisterImportCommands();
    ::RegisterExportCommands();
    ::RegisterSurfaceCommands();
    ::InstallPlanViewBinding();
    ::RegisterSurfaceDialogCommands();
    ::RegisterThinningCommands();
    ::RegisterSwissCommand();
    importui::InstallAmwNezDialog();
    ::RegisterHydrologyCommands();
}

}  // namespace commands
