// A saved wizard layout kept in a file beside the survey it describes.
//
// The wizard keeps the layout of the last import in the settings; a survey
// handed on to someone else can carry its layout along in "<name>.format"
// next to it (the bundled sample does). The file holds the same values as
// the settings, one "Name=value" a line ("#" starts a comment):
//
//   DataType=0        0 delimited, 1 fixed width
//   Delimiter=2       0 Tab, 1 Semicolon, 2 Comma, 3 Space, 4 Other
//   Other=,           the other delimiter character
//   Fields=5          fields per record (1 to 19)
//   Roles=12345       one role code per field (the reader's codes)
//   Columns=1,11,21   start column of each field and the finish column
//   LatLong=0         1: easting and northing are longitude and latitude
//   StartRow=1        the first row to import (1 to 500)
#pragma once

#include <string>

#include "import/VariableAscii.h"

namespace import {

// "<folder>/<name>.format" for "<folder>/<name>.<ext>".
std::string FormatFileBeside(const std::string& dataPath);

// Reads a layout file into the settings. False, with the settings left as
// they were and a reason in `error`, when the file cannot be read, holds an
// unknown name or a value out of range, or gives no easting or northing.
bool LoadFormatFile(const std::string& path, VariableAsciiSettings& settings,
                    std::string* error = nullptr);
// The same from the file's text.
bool ParseFormatText(const std::string& text, VariableAsciiSettings& settings,
                     std::string* error = nullptr);

}  // namespace import
