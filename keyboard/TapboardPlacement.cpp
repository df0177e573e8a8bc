/*
 * Picks the window's top-left corner by trying candidate places in order of preference and
 * returning the first that passes. A place has to fit the screen entirely and overlap no rectangle
 * to keep clear; a second pass over the same list drops all but the first rectangle. The order of
 * the list is therefore the policy, and the order of keepClear matters too, as its front entry
 * shapes the candidates.
 */
#include "keyboard/TapboardPlacement.h"

#include <algorithm>

namespace tapboard {

using platform::ScreenRect;

ScreenPoint PlaceKeyboard(const ScreenRect& screen, ClientSize size,
                          const std::vector<ScreenRect>& keepClear,
                          const std::optional<ScreenPoint>& current)
{
    const int w = size.width, h = size.height;
    auto clampX = [&](int x) {
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow; a window wider than the screen then starts at its left edge.
        return std::clamp(x, screen.x, std::max(screen.x, screen.Right() - w));
    };
    auto clampY = [&](int y) {
        return std::clamp(y, screen.y, std::max(screen.y, screen.Bottom() - h));
    };
    auto onScreen = [&](ScreenPoint p) {
        return p.x >= screen.x && p.y >= screen.y && p.x + w <= screen.Right() &&
               p.y + h <= screen.Bottom();
    };
    auto covers = [&](ScreenPoint p, const ScreenRect& r) {
        return ScreenRect{p.x, p.y, w, h}.Overlaps(r);
    };
    auto clear = [&](ScreenPoint p) {
        return std::none_of(keepClear.begin(), keepClear.end(),
                            [&](const ScreenRect& r) { return covers(p, r); });
    };

    // Tested before all candidates so that the window does not jump while its place is still good.
    if (current && onScreen(*current) && clear(*current)) return *current;

    const ScreenPoint bottomCentre{clampX(screen.x + (screen.width - w) / 2),
                                   clampY(screen.Bottom() - h)};
    std::vector<ScreenPoint> places{bottomCentre};
    if (!keepClear.empty()) {
        const ScreenRect& r = keepClear.front();
        // Only the coordinate along the rectangle's side is clamped; the other stays as computed,
        // so a side without enough room fails onScreen instead of being pushed back over the
        // rectangle. On a screen starting at 0, a 640 wide window under a 600 wide rectangle at x
        // = 0 would start at -20 and is moved to 0.
        const int centreX = clampX(r.x + (r.width - w) / 2);
        places.push_back({centreX, r.Bottom()});
        places.push_back({centreX, r.y - h});
        places.push_back({r.Right(), clampY(r.Bottom() - h)});
        places.push_back({r.x - w, clampY(r.Bottom() - h)});
    }
    places.push_back({screen.x, screen.Bottom() - h});
    places.push_back({screen.Right() - w, screen.Bottom() - h});
    places.push_back({screen.x, screen.y});
    places.push_back({screen.Right() - w, screen.y});
    for (const ScreenPoint& p : places)
        if (onScreen(p) && clear(p)) return p;
    // Nothing is clear of all: clear of the window typed into at least.
    if (!keepClear.empty())
        for (const ScreenPoint& p : places)
            if (onScreen(p) && !covers(p, keepClear.front())) return p;
    // Also reached when the window is larger than the screen, since no candidate can then pass
    // onScreen.
    return bottomCentre;
}

}  // namespace tapboard
