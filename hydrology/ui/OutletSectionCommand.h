// Measure "Outlet" (33475): the section line across the current all-way
// outlet, shown in the profile window.
#pragma once

namespace hydrologyui {

inline constexpr int kCommandSectionFromOutlet = 33475;

void RegisterOutletSectionCommand();

}  // namespace hydrologyui
