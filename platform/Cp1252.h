#pragma once

// Conversion between the Windows-1252 code page the job files store their
// texts in and the UTF-8 the program uses in memory.

#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one character. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value so that any byte sequence survives a round trip.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters with no Windows-1252 byte become '?'; so does every byte that is
// not part of a well-formed UTF-8 sequence.
std::string Utf8ToCp1252(std::string_view utf8);

// Appends the UTF-8 form of one code point (a surrogate or a value above
// U+10FFFF is written as '?').
void AppendUtf8(std::string& out, char32_t codePoint);

// True when the text is well-formed UTF-8 throughout (no overlong forms,
// surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace platform
