// The main frame's rules that need no window: pane and font sizes by display
// mode, the tiling geometry, the Message pane's line splitting, and the
// serial-port and receiver settings the frame keeps.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace shell {

// Display modes ("Options"/"Display").
inline constexpr int kDisplayDesktop = 0;
inline constexpr int kDisplayTablet = 1;
inline constexpr int kDisplayTabletSmall = 2;

// Width of the docking panes: 300 pixels, 400 in Tablet Small.
int DockingPaneWidth(int displayMode);
// The status bar's font height from the menu font's: times 2 in Tablet Small,
// times 3/2 (rounded toward zero) in Tablet, unchanged on the desktop.
int StatusBarFontHeight(int menuFontHeight, int displayMode);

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

// One serial port's settings: baud index, data size index, parity, stop bits,
// handshaking, connector (port n + 1).
struct SerialSettings {
    std::array<short, 6> values{4, 0, 1, 0, 0, 0};
    // The device chosen from the machine's list ("Device"); empty: the
    // on-board port of the connector number.
    std::string device;
    short& Baud() { return values[0]; }
    short& Connector() { return values[5]; }
};
// The six value names of "Comms1" and "Comms2".
extern const std::array<const char*, 6> kSerialValueNames;
SerialSettings ReadSerialSettings(const std::string& section);
void WriteSerialSettings(const std::string& section, const SerialSettings& settings);
// Baud rate of a baud index (0..11); 0 for another index.
int BaudRateOfIndex(int index);

// Receiver options of section "GPS".
struct GpsOptions {
    bool alarmIfNotRtk = false;
    bool stopRecordingIfNotRtk = false;
    bool stopRecordingOnAlarm = true;
    bool beepOnPointAdd = true;
    double alarmPlanDeviation = 3.0;
    double warningPlanDeviation = 2.0;
    bool showPrecision = false;
    double singlePrecision = 6.0;
    double differentialPrecision = 2.0;
    double rtkPrecision = 0.010;
};
GpsOptions ReadGpsOptions();

}  // namespace shell
