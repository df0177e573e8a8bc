/*
 * Computes pane widths and the status bar's font height from the display mode.
 */
#include "kit/DisplayModes.h"

#include <algorithm>

namespace kit {

int DockingPaneWidth(int displayMode)
{
    return displayMode == kTabletSmallMode ? 400 : 300;
}

int TabbedPaneWidth(int displayMode, int tableWidth, int screenWidth)
{
    // On a 1920-pixel desktop, a table 800 wide gets 640; on an 800-pixel screen the 300 minimum
    // wins over 266.
    return std::max(DockingPaneWidth(displayMode), std::min(tableWidth, screenWidth / 3));
}

int StatusBarFontHeight(int menuFontHeight, int displayMode)
{
    if (displayMode == kTabletSmallMode) return menuFontHeight * 2;
    if (displayMode == kTabletMode) return menuFontHeight * 3 / 2;
    return menuFontHeight;
}

}  // namespace kit
