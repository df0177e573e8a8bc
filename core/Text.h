// Small text helpers every layer may use: ASCII-only case and cut rules for
// the job's byte texts, and the "%s" filler of the program's messages.
#pragma once

#include <cstddef>
#include <string>

// Ends the text at the first byte with the high bit set, looking at most at
// `length` bytes and stopping at the terminating zero.
void CutAtHighAscii(char* text, int length);
void CutAtHighAscii(std::string& text, std::size_t length);
// The text itself when it ends with the suffix (case-sensitive), else text + suffix.
std::string AddSuffixIfMissing(const std::string& text, const std::string& suffix);

namespace core {

// The text with A-Z lower-cased (other bytes, UTF-8 included, kept).
std::string LowerAscii(std::string text);

// Replaces the first "%s" of the text by the argument (and the second by the
// second argument, when given).
std::string Format(const char* text, const std::string& arg);
std::string Format(const char* text, const std::string& arg1, const std::string& arg2);
}  // namespace core
