// printf-style formatting for report lines.
#pragma once

#include <string>

namespace reports {

// The text printf would write; any length.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to);

// Trims blanks, tabs and line ends at both ends.
std::string Trimmed(const std::string& text);

}  // namespace reports
