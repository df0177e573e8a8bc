// The one list of every subsystem's plan-layer painters.
#include "planview/PlanLayers.h"

namespace planview {

void RegisterStandardLayers() {
}

}  // namespace planview
