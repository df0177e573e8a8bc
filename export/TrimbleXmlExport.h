// The pipe network as a Trimble "field_level" XML file for field-levelling
// equipment: the origin (the master bench as latitude, longitude and
// altitude), the job's bench marks and survey points as metre offsets from
// the master bench, one section line per pipe (points along the pipe with
// their ground heights) and one autoslope design per pipe (depth and slope
// limits and the pipe's kind). Everything but the origin is in metres
// relative to the master bench; the coordinate choice (export/LatLongExport.h)
// only decides how the origin's latitude and longitude are found.
//
// The file: UTF-8, CR LF line ends, an empty line after "<field_level>".
// Names and codes are escaped. Depths are written in metres and the minimum
// slope as a fraction, as the field-level reader (import/TrimbleXmlImport.h)
// takes them; the outlet depth is the ground at the outlet less the pipe's
// outlet height.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/LatLongExport.h"

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportPipesTrimbleXml = 33470;
inline constexpr const char* kTrimbleXmlNoMasterBench = "No Master Bench found - aborting";
inline constexpr const char* kTrimbleXmlBenchWithoutHeight =
    "The master bench (point %s) has no height - aborting";
inline constexpr const char* kTrimbleXmlNoOrigin =
    "The master bench's latitude and longitude could not be found with the coordinates chosen - "
    "nothing was written";
inline constexpr const char* kTrimbleXmlBenchMarksLeftOut =
    "%s bench marks have no height and were left out.";

struct TrimbleXmlCounts {
    int benchMarks = 0;
    int benchMarksWithoutHeight = 0;
    int surveyPoints = 0;
    int pipes = 0;
};

// The file's lines (without line ends). False, with the reason shown, when
// the choice is refused (a state plane zone missing or unreadable), the job
// has no live point coded "mb" or it has no height, or the origin cannot be
// converted. `options.trimble` with the state plane choice is told and
// cleared. The state plane zone chosen is kept in the settings
// ("TrimbleGPS", "StatePlane") for the conversion.
bool BuildTrimbleXml(CBrantlowDoc& doc, LatLongOptions& options, std::vector<std::string>& lines,
                     TrimbleXmlCounts* counts = nullptr);

// Builds and writes the file at options.path as entered ("file %s created",
// with what was left out); a file whose name ends in ".xml" is then opened
// with the desktop's application. True when written.
bool WriteTrimbleXml(CBrantlowDoc& doc, LatLongOptions& options,
                     TrimbleXmlCounts* counts = nullptr);

// Opens a written file; tests replace it.
using TrimbleXmlOpener = std::function<void(const std::string& path)>;
void SetTrimbleXmlOpenerForTesting(TrimbleXmlOpener opener);

}  // namespace exportfmt
