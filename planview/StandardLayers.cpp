// The one list of every subsystem's plan-layer painters.
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"

namespace planview {

void RegisterStandardLayers() {
    RegisterPlanViewLayers();
}

}  // namespace planview
