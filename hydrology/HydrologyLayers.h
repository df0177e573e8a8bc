// The plan layers of the outlets and stops: each list drawn over the job in
// the pass's fixed order, outlets with their names at their first node.
#pragma once

namespace hydrology {

// Registers the painters of the Stops and Outlets layers (once, at start-up).
void RegisterHydrologyLayers();

}  // namespace hydrology
