// The plan commands of the outlets and of ponding: Grid (33418), UnGrid
// (33481), Grid All (33482), Insert Node / Parameters (33419), Select Drain
// Triangles (33413), Selected Tributary (33525), the Drain tab's tributary Select (33524), Fix
// Ponding (32876), Calculate Ponding (32896), Fill Ponds (33445) and the Insert buttons of the Stop
// (33416) and Outlet (33417) panels, which arm the plan view's tools. The outlet and stop layers of
// the plan, their mouse handling on the plan and the width question of the Insert tools are
// installed with them.
#pragma once

namespace hydrologyui {

void RegisterHydrologyCommands();

}  // namespace hydrologyui
