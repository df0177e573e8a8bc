// The imports of guidance paths and marks (".path" files of the
// field-guidance program): each accepted line becomes a point in the job's
// length unit, and the job's georeference is set to UTM WGS84 in the zone
// the northings suggest. The job document's multi-file import numbers on
// from the job's highest number; the import dialog's reader (flag
// CroplanePath) numbers each file from the next thousand above it, knows
// the survey files' partners too and files mark names as codes or
// descriptions. Both can take their files from the folder chooser, which
// lists the guidance files of a folder tree newest first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace import {
struct ImportContext;
struct ImportSummary;
}  // namespace import

namespace platform {
class Prompt;
class Progress;
}  // namespace platform

namespace import {

inline constexpr double kNoValue = 1e15;
inline constexpr double kNorthernOffset = 10000000.0;

// A path line: easting, northing and height from fields 1 to 3 when the line
// holds at least 8 fields (7 commas); otherwise all 1e15. The name is empty.
void ParsePathLine(const std::string& line, double* easting, double* northing, double* height,
                   std::string* name);
// A mark line: the same from at least 10 fields (9 commas), and the name is
// field 9 exactly as written.
void ParseMarkLine(const std::string& line, double* easting, double* northing, double* height,
                   std::string* name);

// The partner of a single chosen file: job.path <-> mark.path in the same
// folder, the file found whatever the case of its name. Empty when there is
// none or it cannot be opened.
std::string FindCompanionPath(const std::string& path);

// The partner of a single file of the import dialog's reader, by the first
// kind its name holds (ignoring case): job.path <-> mark.path, survey.path
// <-> survey_mark.path, in the same folder whatever the case of its name.
// Empty when there is none or it cannot be opened.
std::string FindPartnerPath(const std::string& path);

// Where the reader's numbering of a file starts: the next thousand above
// the job's highest number (0 and 999 give 1000, 1000 gives 2000), but 1
// stays 1. The file's first line takes the number after it.
std::int32_t NextThousand(std::int32_t highest);

// A mark name trimmed of blanks, then of double quotes: a name beginning
// with MB or BM (any case) is the point's code, any other its description.
void SplitGuidanceName(const std::string& name, std::string& code, std::string& description);

// Whether text contains what, ignoring case.
bool ContainsNoCase(const std::string& text, const std::string& what);

struct GuidanceResult {
    bool completed = false;      // every file of the list was read (or skipped)
    bool largeNorthing = false;  // a northing above 10,000,000 was met
    std::int64_t pointsAdded = 0;
    std::int64_t rejectedLines = 0;
    std::int64_t firstRejectedLine = 0;  // within its file, 1-based
    std::string firstRejectedFile;
    std::string firstRejectedWhy;  // what is wrong in it, when told
    std::int64_t duplicateNumbers = 0;
    std::int32_t firstDuplicateNumber = 0;
};

inline constexpr const char* kCannotOpen = "File %s could not be opened";
inline constexpr int kShapeSeparately = 2364;

// Steps 2 to 4 of the command: the companion of a single file, every file
// of the list read and its points added, the indexes rebuilt once (also when
// a file could not be opened: the points of the files before it stay).
GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths,
                                   platform::Prompt& prompt, platform::Progress& progress);

// Where the import dialog's reader differs from the multi-file import.
struct GuidanceRules {
    bool fourKinds = false;          // FindPartnerPath rather than FindCompanionPath
    bool nextThousand = false;       // each file numbered from NextThousand
    bool codeOrDescription = false;  // names through SplitGuidanceName, else all codes
};
GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths,
                                   platform::Prompt& prompt, platform::Progress& progress,
                                   const GuidanceRules& rules);
inline GuidanceRules ReaderRules()
{
    return {true, true, true};
}

// ---- the folder chooser ----------------------------------------------------------
// One file found under the chosen folder.
struct FoundFile {
    std::string path;
    std::int64_t modified = 0;  // seconds since 1970, UTC
    std::uint64_t size = 0;
};
// Every file under the folder (sub-folders too, links not followed) whose
// path holds ".path" or ".shp" in any case, newest first. A folder that
// cannot be listed gives none.
std::vector<FoundFile> ScanGuidanceFolder(const std::string& folder);
// The list's columns: the path after the folder (the whole path when it
// does not lie under it), the local date as "%04d:%02d:%02d", the size.
std::string FoundFileName(const std::string& folder, const std::string& path);
std::string FoundFileDate(std::int64_t modified);

inline constexpr const char* kChooserCaption = "Select Croplane Path Folder";
inline constexpr const char* kNoItemSelected = "No item selected!";
inline constexpr const char* kFolderSection = "Croplane";
inline constexpr const char* kFolderKey = "Folder";

// The chooser the readers run when no file was given: true with the chosen
// paths (in row order), false when the user cancelled. The window installs
// it; without one there is nothing to choose.
using FolderChooser = std::function<bool(std::vector<std::string>& chosen)>;
void SetFolderChooser(FolderChooser chooser);
bool ChooseGuidanceFiles(std::vector<std::string>& chosen);

// The import dialog's reader: the context's file (or the chooser's), the
// further files of the command line, the partner of a single file, every
// file read with ReaderRules, and the georeference written when points came
// in. The summary is Cancelled when the chooser was, Failed when a file
// could not be opened.
import::ImportSummary ButtonCroplanePath(import::ImportContext& context);

// Step 7: the georeference (type 0, zone 15 south-flag 1 after a large
// northing, else zone 55 south-flag 0). False when it could not be written.
bool WriteGuidanceGeoreference(CBrantlowDoc& doc, bool largeNorthing);

// The message that sums up rejected lines and repeated numbers; empty when
// there is nothing to say.
std::string GuidanceSummaryText(const GuidanceResult& result);

}  // namespace import
