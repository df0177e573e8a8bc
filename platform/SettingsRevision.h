// A number that moves whenever a value is set or removed in any settings
// store, and whenever another store is made current: a reader that keeps what
// it worked out from a setting works it out again once this has moved.
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t SettingsRevision();
// Moves SettingsRevision(); every store calls it after it changed a value.
void NoteSettingsChanged();

}  // namespace platform
