// Window and command numbers of the application shell. Commands keep the
// numbers the ribbon, the menus and the panes send.
#pragma once

namespace kit {

// Docking panes.
inline constexpr int kFieldPane = 1367;
inline constexpr int kGridPane = 1368;
inline constexpr int kGpsPane = 1369;
inline constexpr int kDrainProfilePane = 1370;
inline constexpr int kResultsPane = 1371;
inline constexpr int kMessagePane = 1372;
inline constexpr int kGpsSignalPane = 1373;
inline constexpr int kRainfallPane = 1374;
inline constexpr int kPipeProfilePane = 1375;
inline constexpr int kPointsPane = 1376;

// Controls.
inline constexpr int kMessageList = 33451;
inline constexpr int kStatusBar = 59393;
inline constexpr int kAboutVersion = 1041;

// Application commands.
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kRecentFirst = 57616;
inline constexpr int kRecentLast = 57631;
// Menu items stop below 0x7fff: the recent-files menu carries the same
// entries under these numbers.
inline constexpr int kRecentMenuFirst = kRecentFirst - 30000;
inline constexpr int kRecentMenuLast = kRecentLast - 30000;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kArchiveContents = 33356;

// Frame commands.
inline constexpr int kWindowsDialog = 131;
inline constexpr int kGpsStartStop = 132;
inline constexpr int kDeleteSection = 1000;
inline constexpr int kResetGrid = 1011;
inline constexpr int kGpsSerialPort = 32805;
inline constexpr int kOutputSerialPort = 33442;
inline constexpr int kGpsUtilities = 32852;
inline constexpr int kDisplaySection = 33234;
inline constexpr int kHelp = 32911;
inline constexpr int kDrainProfile = 32916;
inline constexpr int kPipeProfile = 33462;
inline constexpr int kTextSmall = 32946;
inline constexpr int kTextMedium = 32947;
inline constexpr int kTextLarge = 32948;
inline constexpr int kSurfaceCombo = 33364;
inline constexpr int kSurfaceComboLabel = 33358;
inline constexpr int kTileVertical = 33365;
inline constexpr int kTileHorizontal = 33474;
// The Window tab's own window commands: every job window back into one
// stack, and every job window side by side.
inline constexpr int kWindowCascade = 57650;
inline constexpr int kWindowTileVertical = 57652;
inline constexpr int kDisplayDesktop = 33376;
inline constexpr int kDisplayTablet = 33377;
inline constexpr int kDisplayTabletSmall = 33378;
inline constexpr int kCloseJob = 33381;
inline constexpr int kProfileCommand = 33389;
inline constexpr int kShowResults = 33400;
inline constexpr int kMessageCommand = 33452;
inline constexpr int kPointsTable = 33407;
inline constexpr int kLayoutReset = 33421;
inline constexpr int kLayoutSave = 33427;
inline constexpr int kFullScreen = 33438;
inline constexpr int kRainfallStart = 2373;
inline constexpr int kRainfallStop = 2374;
inline constexpr int kKeyboardOption = 33401;
inline constexpr int kOpenInQrv = 32874;
inline constexpr int kKeyFirst = 36000;
inline constexpr int kKeyLast = 36015;
inline constexpr int kLookFirst = 205;
inline constexpr int kLookLast = 219;

// Status bar panes.
inline constexpr int kStatusMessage = 33366;

// Timers.
inline constexpr int kPollTimer = 1105;
inline constexpr int kCloseTimer = 1106;
inline constexpr int kPickupTimer = 1110;

}  // namespace kit
