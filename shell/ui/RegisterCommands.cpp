// The one place that lists every subsystem's command registration, called
// once when the program starts (a registration hidden in a static object
// would be dropped by the linker from the static UI library).
#include "kit/ui/CommandRegistry.h"

#include <memory>

#include "coords/ui/CoordCommands.h"
#include "coords/ui/SwissCommand.h"
#include "drains/ui/DrainCommands.h"
#include "export/ui/ExportCommands.h"
#include "fields/SectionGrading.h"
#include "fields/ui/FieldGradingCommands.h"
#include "fields/ui/FieldLinkCommands.h"
#include "fields/ui/FieldParamsView.h"
#include "fields/ui/GradingReport.h"
#include "fields/ui/SectionLayoutCommands.h"
#include "fields/ui/LinkPointCommands.h"
#include "fields/ui/NaturalToDesignCommand.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridHooks.h"
#include "planview/PlanViewProfile.h"
#include "gridlp/ui/BaysCommands.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/PivotGridCommands.h"
#include "gps/ui/GpsCommands.h"
#include "hydrology/ui/FieldGradingRunCommands.h"
#include "hydrology/ui/HydrologyCommands.h"
#include "hydrology/ui/OutletSectionCommand.h"
#include "import/ui/ImportAMWNEZ.h"
#include "import/ui/ImportGPSDialog.h"
#include "import/ui/ImportCommands.h"
#include "planview/ui/AerialImageryDlg.h"
#include "planview/ui/PlanPrintout.h"
#include "planview/ui/PlanViewBinding.h"
#include "pipes/ui/PipeCommands.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportOutput.h"
#include "surface/ui/SurfaceCommands.h"
#include "surface/ui/SurfaceDialogCommands.h"
#include "surface/ui/ThinningCommands.h"

namespace {

// The grading commands fill the nodes of the plan view's first grading grid.
class GridNodes : public fields::GridNodeStore {
public:
    // Keeps a reference and no copy: the values go straight into the plan view's grid, which must
    // outlive this object.
    explicit GridNodes(gridlp::CGrid& grid) : m_grid(grid) {}
    void Reset() override { m_grid.ResetNodeValues(); }
    void Set(int c, int r, double natural, double design) override
    {
        m_grid.SetNodeValues(c, r, natural, design);
    }

private:
    gridlp::CGrid& m_grid;
};

// Hands the grading code a way to reach the grid nodes through the GridNodeStore interface. Each
// call of the factory makes a new store that belongs to the caller; the grid itself stays with its
// list.
void InstallGradingGridNodes()
{
    fields::SetGridNodeStoreFactory(
        [](CPlanGridList& grids, int index) -> std::unique_ptr<fields::GridNodeStore> {
            // An index outside the list gives no store, so the caller has to expect a null
            // pointer. With two grids, 0 and 1 are valid and 2 is not.
            if (index < 0 || index >= grids.GetCount()) return nullptr;
            return std::make_unique<GridNodes>(gridlp::GridOf(grids.GetAt(index)));
        });
}

}  // namespace

namespace kit {

// A subsystem's commands exist for the program only after its function has run here, so a new
// subsystem needs a line of its own in this list.
void RegisterAll()
{
    static bool done = false;
    if (done) return;
    // The flag is set before the first registration, so a second call, even one made from inside a
    // registration, returns at once and nothing is registered twice.
    done = true;
    coordsui::RegisterCoordCommands();
    importui::RegisterImportCommands();
    exportui::RegisterExportCommands();
    surfaceui::RegisterSurfaceCommands();
    planviewui::InstallPlanViewBinding();
    surfaceui::RegisterSurfaceDialogCommands();
    surfaceui::RegisterThinningCommands();
    fieldsui::RegisterFieldGradingCommands();
    fieldsui::RegisterFieldLinkCommands();
    fieldsui::RegisterSectionLayoutCommands();
    fieldsui::RegisterLinkPointCommands();
    fieldsui::RegisterNaturalToDesignCommand();
    fieldsui::InstallFieldSectionHooks();
    gridlpui::RegisterPivotGridCommands();
    // The Install functions and the hook below add no command here; they supply functions that
    // other parts call later.
    InstallGradingGridNodes();
    coordsui::RegisterSwissCommand();
    gridlpui::RegisterGridCommands();
    gridlpui::RegisterBaysCommand();
    // The grading code gets the report window as a function pointer, which joins the two
    // subsystems here and not inside either of them.
    fieldsui::SetGradingReportHook(reportsui::ShowGradingReport);
    drainsui::RegisterDrainCommands();
    hydrologyui::RegisterHydrologyCommands();
    hydrologyui::RegisterFieldGradingRunCommands();
    hydrologyui::RegisterOutletSectionCommand();
    pipesui::RegisterPipeCommands();
    reportsui::RegisterReportCommands();
    planviewui::RegisterBackgroundImageryCommand();
    planviewui::RegisterPlanPrintCommands();
    gpsui::RegisterGpsCommands();
}

}  // namespace kit
