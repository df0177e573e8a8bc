// The GPS link's commands that no view or document carries: the plan view's
// GPS and Tillvane commands (Options, Cut/Fill, StakeOut, StakeOut Line,
// Pickup, Reset Local, the Tillvane pickup and its options), "Height,Depth"
// (32881) and the GPS Utilities dialog (32852).
#pragma once

namespace gpsui {

void RegisterGpsCommands();
// The Tillvane pickup's height-details flag ("Start Height Details").
bool IsTillvaneHeightDetails();

}  // namespace gpsui
