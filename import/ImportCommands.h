// The job document's import commands, as engine services: the per-format
// command table (read from the formats' declarations, import/ImportReader.h),
// the common tail that follows a reader (the boundary-string
// offer, "CalcMsg" 25 to the views, the automatic-surface offer), and the
// runner of the import the application leaves pending when a foreign file is
// opened. The windows (file dialogs, the import dialog, the views) are
// reached through the callbacks the UI passes in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;
struct CPendingImport;

namespace platform {
class Prompt;
}

namespace import {

struct ImportCommandInfo {
    int id;
    const char* label;
    const char* initialName;  // "*.csv"
    const char* filter;       // "ascii files (*.csv) | *.csv||"
    int readerFlag;           // import::ReaderFlag, -1 for a reader dialog of its own
    Tail tail;
};

inline constexpr int kCommandImport = 32824;
inline constexpr int kCommandCroplaneMulti = 33399;
inline constexpr int kCommandLandXml = 32856;
inline constexpr int kCommandAutocreateSurfaces = 32860;
inline constexpr int kCommandZoomExtents = 32801;

// Every per-format command, those of formats with dialogs of their own last.
const std::vector<ImportCommandInfo>& ImportCommandTable();
const ImportCommandInfo* FindImportCommand(int id);

// A wxWidgets-style filter from the table's MFC-style one:
// "ascii files (*.csv) | *.csv||" -> "ascii files (*.csv)|*.csv".
std::string WxFilter(const char* mfcFilter);

inline constexpr const char* kBoundaryQuestion =
    "Do you want a boundary string created using code: %s";
inline constexpr int kAutoSurfacesQuestion = 2324;
inline constexpr int kNoViewAvailable = 2035;
inline constexpr const char* kNotBuiltYet =
    "Files of this kind (%s) cannot be imported by this version of the program.";

// Drops, in place, every code that trimmed and upper-cased is empty or begins
// with "BM"; the kept codes stay as they were.
void FilterBoundaryCodes(std::vector<std::string>& codes);

// The boundary-string offer over the code list (filtered in place). On Yes a
// closed string "o1" of the live points of the first code, in record order,
// goes into the folder "bound" and the strings stream is written. Returns
// whether a string was added.
bool OfferBoundaryString(CBrantlowDoc& doc, std::vector<std::string>& codes,
                         platform::Prompt& prompt);

// What the tails need of the windows.
struct TailServices {
    // Sends "CalcMsg" 25 to the job's views (default: document::NotifyViewsImported).
    std::function<void()> notifyViews;
    // Runs the automatic surface creation and the zoom to the extents on the
    // job's first plan view; false when the job has no plan view.
    std::function<bool()> autoSurfaces;
    // Tail D: every surface takes its extents and height range from the points.
    std::function<void()> initSurfaceRanges;
};

// Asks 2324; on Yes runs the automatic surfaces. Returns whether they ran.
bool OfferAutoSurfaces(platform::Prompt& prompt, const TailServices& services);

// Runs a tail after a reader ended with OK.
void RunTail(Tail tail, CBrantlowDoc& doc, std::vector<std::string>& codes,
             platform::Prompt& prompt, const TailServices& services);

// The general Import command's tail (whatever the dialog returned): the
// boundary offer, then 2324; Yes with no plan view shows 2035.
void RunGeneralImportTail(CBrantlowDoc& doc, std::vector<std::string>& codes,
                          platform::Prompt& prompt, const TailServices& services);

// What the pending-import runner needs of the windows.
struct PendingServices {
    // Runs the import dialog in flag mode with one reader flag on the path;
    // true when it ended with OK (something was imported).
    std::function<bool(int readerFlag, const std::string& path)> runFlagged;
    // Whether a reader is built for the flag.
    std::function<bool(int readerFlag)> hasReader;
    // Runs the command of a format with a window of its own (LandXML) in
    // full (it takes the pending path itself); false when the program has no
    // such import.
    std::function<bool(int command)> runCommand;
};

// The pending-import runner: handles the first raised kind only (in the
// order of the formats' places: .csv, .shp, .path, .gps, .agd, .ags, .txt,
// .nez, .sbg, .xml), clears its flag first, shows the kind's notice and runs
// the reader. 1 when an import
// ran (the caller then builds the surfaces), else 0.
int ImportPendingFile(CPendingImport& pending, bool startedWithImports, platform::Prompt& prompt,
                      const PendingServices& services);

}  // namespace import
