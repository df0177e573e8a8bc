// The one list of every subsystem's plan-layer painters.
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/SurfaceShading.h"
#include "surface/ContourDrawing.h"

namespace planview {

void RegisterStandardLayers() {
    RegisterPlanViewLayers();
    RegisterShadingLayers();
    ::RegisterContourLayers();
}

}  // namespace planview
