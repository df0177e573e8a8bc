// The main frame's rules that need no window: the plan text heights, the
// tiling geometry and the Message pane's line splitting. The display modes
// are the kit's (kit/DisplayModes.h), the port and receiver settings the GPS
// link's (gps/GpsSettings.h).
#pragma once

#include <string>
#include <vector>

namespace shell {

// Plan text heights ("MODES"/"TEXTHEIGHT") of the text-size commands.
inline constexpr int kTextHeightSmall = 12;
inline constexpr int kTextHeightMedium = 15;
inline constexpr int kTextHeightLarge = 24;

struct TileRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TileRect&) const = default;
};

// Tile Vertical for n views in an area w x h: n side-by-side columns for 2
// or 3 views; nothing (empty) for 1 or less; empty for 4 or more too (the
// caller then tiles all windows evenly).
std::vector<TileRect> TileVerticalColumns(int n, int w, int h);
// Tile Horizontal for a plan view with one profile or pipe view: the plan in
// the lower 60 percent, the other view in the upper 40 percent.
void TilePlanAndProfile(int w, int h, TileRect& plan, TileRect& other);

// The Message pane's items for one text: one item per line-feed separated
// part; a text ending in a line feed adds no empty item after it.
std::vector<std::string> SplitMessageLines(const std::string& text);

}  // namespace shell
