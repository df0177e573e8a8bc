// Writing an export file whole: the text goes to a temporary file in the
// target's folder, which replaces the target only when everything was
// written, so a failed export never leaves a half-written or empty file
// behind (and never truncates the file it was to replace).
#pragma once

#include <string>

#include "core/Text.h"

namespace exportfmt {

// False, with a short reason, when the file cannot be created or written.
bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    std::string* reason = nullptr);

// The Topcon exports' message when a file cannot be opened or created.
inline constexpr const char* kCannotCreate = "File %s could not be opened or created";

// "File %s could not be created (reason)."
std::string CannotCreateText(const std::string& path, const std::string& reason);

// Writes an export's text whole to the path and shows the created message
// ("File %s created", "DRW file %s created"); a file that cannot be written
// is reported and nothing is left behind. True when written.
bool WriteDocumentExport(const std::string& path, const std::string& text,
                         const char* createdFormat);

// snprintf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the text ends in the extension (".fbg"), without regard to case.
using core::EndsWithNoCase;

}  // namespace exportfmt
