// Where the keyboard window stands on the screen: clear of what the main
// program asks it to leave clear (the window typed into, its menu bar and
// ribbon), and where a tablet's keyboard is looked for first, at the bottom
// of the screen.
#pragma once

#include <optional>
#include <vector>

#include "keyboard/TapboardState.h"
#include "platform/KeepClear.h"

namespace tapboard {

struct ScreenPoint {
    int x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The top-left corner for a window of outer size `size` on the work area
// `screen`. Where it stands (`current`) is kept when it lies on the screen
// and covers none of `keepClear`. Otherwise the first place that does: the
// bottom centre of the screen, then below, above, right of and left of the
// first rectangle (the window typed into), then the screen's bottom and top
// corners. When none does, the bottom centre (the window typed into is what
// is kept clear of before the rest, when a place clears it alone).
ScreenPoint PlaceKeyboard(const platform::ScreenRect& screen, ClientSize size,
                          const std::vector<platform::ScreenRect>& keepClear,
                          const std::optional<ScreenPoint>& current = std::nullopt);

}  // namespace tapboard
