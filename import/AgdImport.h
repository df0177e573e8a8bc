// Optisurface .agd and AMW .ags files: survey points as comma-separated
// latitude, longitude (decimal degrees) and heights, with a code.
//
//  .agd  a header line, then "latitude,longitude,height,design height,
//        number,code" lines; heights as they stand.
//  .ags  "latitude,longitude,height,code" lines, heights in metres; lines
//        beginning with "*" are comments.
//
// Every point is projected to UTM on WGS84 (Redfearn) in one zone for the
// whole file (the job's UTM zone when its georeference is UTM, else the
// zone of the file's first point) and added with numbers after the job's
// highest. Codes are cleaned (.agd: every leading digit goes; .ags: quotes
// and one leading digit go) and mapped (PER... -> "B", GRD... and
// SPACING... -> ""). Then the live points coded "B" make the closed string
// "o1" of folder "bound", and every code beginning with "s" a string of that
// name in folder "lots".
//
// A line whose latitude or longitude is not a number is skipped and counted;
// the last line counts even without a line break after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

inline constexpr const char* kAgdBoundFolder = "bound";
inline constexpr const char* kAgdLotsFolder = "lots";

// The fields of one line; numbers 1e15 unless read, the code empty unless
// the line has its field. Each returns whether the latitude and the
// longitude were numbers.
bool ParseAGDLine(const std::string& line, double* latitude, double* longitude, double* height,
                  double* designHeight, double* fifth, std::string* code);
bool ParseAGSLine(const std::string& line, double* latitude, double* longitude, double* height,
                  std::string* code);

// The code of a line, cleaned and mapped.
std::string CleanAGDCode(const std::string& code);
std::string CleanAGSCode(const std::string& code);

// The lines of a text as the readers see them: read up to the first byte
// 0x00 or 0xFF, line breaks CR LF, LF CR, LF and CR alike.
std::vector<std::string> AgdTextLines(const std::string& bytes);

enum class AgdFormat { AGD, AGS };

// Imports the text (the file's bytes) into the job.
ImportSummary ImportAgdText(CBrantlowDoc& doc, AgdFormat format, const std::string& bytes,
                            const std::string& path, platform::Prompt& prompt,
                            platform::Progress& progress);

// The readers of the flag table (m_bAGD, m_bAGS).
ImportSummary ButtonAGD(ImportContext& context);
ImportSummary ButtonAGS(ImportContext& context);

}  // namespace import
