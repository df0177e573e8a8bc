// The three display modes ("Options"/"Display") and what they size: the
// docking panes and the status bar's font. The panes of every subsystem and
// the frame read them.
#pragma once

namespace kit {

// Display modes ("Options"/"Display").
inline constexpr int kDesktopMode = 0;
inline constexpr int kTabletMode = 1;
inline constexpr int kTabletSmallMode = 2;

// Width of the docking panes: 300 pixels, 400 in Tablet Small.
int DockingPaneWidth(int displayMode);
// Width of the tabbed pane container: the docking pane width, or wider to
// show the Points table's columns whole (`tableWidth`), within a third of
// the screen.
int TabbedPaneWidth(int displayMode, int tableWidth, int screenWidth);

// The status bar's font height from the menu font's: times 2 in Tablet Small,
// times 3/2 (rounded toward zero) in Tablet, unchanged on the desktop.
int StatusBarFontHeight(int menuFontHeight, int displayMode);

}  // namespace kit
