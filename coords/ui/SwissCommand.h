// The transform command "Swiss to UTM" (33448): every point of the job from
// the Swiss grid to UTM (coords/SwissGrid.h), then the views zoom to the new
// extents and automatic surfaces are offered.
#pragma once

namespace coordsui {

void RegisterSwissCommand();

}  // namespace coordsui
