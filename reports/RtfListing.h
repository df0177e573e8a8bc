// Plain text listings (the coordinate conversions' and the KML export's) as
// RTF documents written by the report writer (reports/ReportFile.h): one
// paragraph per line in Courier New 9 point, so that columns formatted with
// printf widths stay aligned in a word processor. Texts are UTF-8 in memory
// and Windows-1252 in the file; backslashes and braces are escaped and every
// byte above 0x7F is written as \'hh. The listing's lines carry no mark-up:
// a "$tab$" in them stays text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reports {

// The RTF document of the lines. A tab inside a line becomes \tab, a line
// feed inside a line a line break (\line); carriage returns and other
// control characters are dropped.
std::string RtfListingText(const std::vector<std::string>& lines, bool landscape = false);

// One line's text, escaped for RTF (CP1252).
std::string RtfEscape(std::string_view utf8);

// Writes the document to a new file at path (an existing file is replaced).
// False, with the reason in *error when given, when the file cannot be
// written completely. Shows no message: the caller tells the user.
bool WriteRtfListing(const std::vector<std::string>& lines, const std::string& path,
                     bool landscape = false, std::string* error = nullptr);

}  // namespace reports
