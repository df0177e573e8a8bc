// The one list of every subsystem's plan-layer painters.
#include "planview/BackgroundImage.h"
#include "planview/LineTypes.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/SurfaceShading.h"
#include "planview/ContourDrawing.h"

namespace planview {

void RegisterStandardLayers()
{
    // The string stores of every job read after this get the linetype table.
    InstallStringLineTypes();
    RegisterPlanViewLayers();
    RegisterShadingLayers();
    planview::RegisterContourLayers();
    RegisterBackgroundImageLayer();
}

}  // namespace planview
