// The GPS link's commands that no view or document carries: "Height,Depth"
// (32881) for the active plan view and the GPS Utilities dialog (32852).
#pragma once

namespace gpsui {

void RegisterGpsCommands();

}  // namespace gpsui
