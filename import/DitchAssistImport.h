// Ditch Assist .xyz files: survey points as latitude, longitude (decimal
// degrees, south and west negative) and height in metres, separated by
// blanks or tabs, one point a line. Every point is projected to UTM on WGS84
// (Redfearn) and added with numbers after the job's highest; the job's
// georeference is left as it is.
//
// All points of one file go into one UTM zone: the job's own UTM zone when
// its georeference is UTM, else the zone of the file's first point, so that
// a survey across a zone edge stays in one grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "import/TextFormatLines.h"

namespace import {

// Splits a line into latitude, longitude and height; each 1e15 unless read
// (the height is the rest of the line after the second value).
void ParseXyzLine(const std::string& line, double* latitude, double* longitude, double* height);

struct XyzPoint {
    double latitude = 0, longitude = 0;
    double height = 1e15;  // metres
    std::int64_t line = 0;
};

struct XyzFile {
    std::vector<XyzPoint> points;
    std::int64_t linesRead = 0;
    // The lines that are no point (blank lines not counted), and why.
    ImportSummary skipped;
    std::int64_t stoppedAtLine = 0;
};

enum class XyzRead { Ok, CannotOpen, Binary };

XyzRead ReadXyzFile(const std::string& path, XyzFile& file);

// Heights outside this window (in the job's unit) are no value.
inline constexpr double kXyzLowestHeight = -1000.0;
inline constexpr double kXyzHighestHeight = 15000.0;

// The import dialog's reader (flag m_bXYZ).
ImportSummary ButtonXYZ(ImportContext& context);

}  // namespace import
