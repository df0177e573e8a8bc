// The plan commands of the outlets and of ponding: Grid (33418), UnGrid
// (33481), Grid All (33482), Insert Node / Parameters (33419), Select Drain
// Triangles (33413), Fix Ponding (32876) and Calculate Ponding (32896). The
// outlet and stop layers of the plan are registered with them.
#pragma once

void RegisterHydrologyCommands();
