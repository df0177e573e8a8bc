// The multi-file import of guidance paths and marks (".path" files of the
// field-guidance program): each accepted line becomes a point numbered on
// from the job's highest number, in the job's length unit, and the job's
// georeference is set to UTM WGS84 in the zone the northings suggest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace platform {
class Prompt;
class Progress;
}  // namespace platform

namespace guidance {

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

// Whether text contains what, ignoring case.
bool ContainsNoCase(const std::string& text, const std::string& what);

struct GuidanceResult {
    bool completed = false;     // every file of the list was read (or skipped)
    bool largeNorthing = false;  // a northing above 10,000,000 was met
    std::int64_t pointsAdded = 0;
    std::int64_t rejectedLines = 0;
    std::int64_t firstRejectedLine = 0;  // within its file, 1-based
    std::string firstRejectedFile;
    std::int64_t duplicateNumbers = 0;
    std::int32_t firstDuplicateNumber = 0;
};

inline constexpr const char* kCannotOpen = "File %s could not be opened";
inline constexpr int kShapeSeparately = 2364;

// Steps 2 to 4 of the command: the companion of a single file, every file
// of the list read and its points added, the indexes rebuilt once (also when
// a file could not be opened: the points of the files before it stay).
GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths, platform::Prompt& prompt,
                                   platform::Progress& progress);

// Step 7: the georeference (type 0, zone 15 south-flag 1 after a large
// northing, else zone 55 south-flag 0). False when it could not be written.
bool WriteGuidanceGeoreference(CBrantlowDoc& doc, bool largeNorthing);

// The message that sums up rejected lines and repeated numbers; empty when
// there is nothing to say.
std::string GuidanceSummaryText(const GuidanceResult& result);

}  // namespace guidance
