// Drawing (.drw) import: lines of coordinates with a pen code, interleaved
// with colour lines. Every coordinate line becomes a survey point on the
// layer "drw"; a pen code of 1 starts a new polyline that the following
// coordinate lines continue, and each polyline becomes a string "drw1",
// "drw2", ... of the job's string folder "drw".
//
// A coordinate line is northing, easting, height and the pen code separated
// by spaces, as the program's drawing exports write it
// (export/DrawingExport.h: "%13.3f%15.3f%15.3f%3d  "). A line that holds
// "color" in any case is a colour line and is skipped; the strings take no
// colour from it. Line ends may be CR LF, LF CR, CR or LF; a last line
// without one is read too. Reading stops at the first byte 0x00 or 0xFF. A
// line that cannot be read is skipped and counted, the rest of the file is
// still read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

inline constexpr int kCommandDrawing = 33488;
inline constexpr const char* kDrawingCannotOpen = "File %s could not be opened";

struct DrawingPoint {
    double northing = 0, easting = 0, height = 0;
    bool starts = false;  // pen code 1
    std::int64_t line = 0;
};

struct DrawingFile {
    std::vector<DrawingPoint> points;
    std::int64_t lines = 0;
    std::int64_t colourLines = 0;
    std::int64_t unreadLines = 0;      // blank lines are not counted
    std::int64_t firstUnreadLine = 0;  // 1-based, 0 when none
};

// Splits a coordinate line: blanks trimmed, runs of spaces taken as one; at
// least four fields, the pen code the integer the fourth begins with. False
// when the line has fewer fields or a field is not a number.
bool ParseDrawingLine(std::string_view line, double& first, double& second, double& third,
                      int& pen);

DrawingFile ReadDrawingText(std::string_view bytes);

struct DrawingAddResult {
    std::int64_t points = 0;
    int strings = 0;
    ImportSummary refused;  // the points the job could not keep, by line
};
DrawingAddResult AddDrawingToJob(CBrantlowDoc& doc, const DrawingFile& file);

// Reader 19 of the import dialog.
ImportSummary ButtonDRW(ImportContext& context);

}  // namespace import
