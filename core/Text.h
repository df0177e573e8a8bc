// Small text helpers every layer may use: ASCII-only case and cut rules for
// the job's byte texts, and the "%s" filler of the program's messages.
#pragma once

#include <cstddef>
#include <initializer_list>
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

// Whether the text ends in the suffix, A-Z and a-z taken as the same.
bool EndsWithNoCase(const std::string& text, const std::string& suffix);

// A file name as the user typed it, ready to be written: the blanks around
// it trimmed, the name's case kept, and ending in `extension` (".qrvdat",
// with its dot) once: a name that ends in it already, in any case, keeps its
// name and ends in the extension as given ("JOB.QRVDAT" is "JOB.qrvdat", as
// the open dialog's filter finds it). A name ending in one of `others` (the
// other kinds the same dialog writes, ".kml") has that ending taken off
// first. Only blanks, or a folder without a name, give "".
std::string TypedFileName(const std::string& typed, const std::string& extension,
                          std::initializer_list<const char*> others = {});
// The path without `extension` at its end (in any case); unchanged without it.
std::string WithoutExtension(const std::string& path, const std::string& extension);

// Replaces the first "%s" of the text by the argument (and the second by the
// second argument, when given).
std::string Format(const char* text, const std::string& arg);
std::string Format(const char* text, const std::string& arg1, const std::string& arg2);
}  // namespace core
