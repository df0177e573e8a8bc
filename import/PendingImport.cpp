/*
 * Answers which extension belongs to which import kind by searching the declared formats, and
 * keeps the flags and path of the one import that is waiting.
 */
#include "import/PendingImport.h"

#include <algorithm>

#include "import/ImportReader.h"

using import::ImportKind;

namespace import {

const char* ImportKindExtension(ImportKind kind)
{
    for (const ImportFormat* format : ForeignFormats())
        if (format->opening->kind == kind) return format->opening->extension;
    return "";
}

int ForeignKindOfExtension(const std::string& lowerExtension)
{
    for (const ImportFormat* format : ForeignFormats()) {
        const ForeignOpening& opening = *format->opening;
        // This is a prefix test: ".txtold" matches a format declared with ".txt", and the first
        // matching format wins.
        if (opening.opensAsJob && lowerExtension.rfind(opening.extension, 0) == 0)
            return static_cast<int>(opening.kind);
    }
    return -1;
}

}  // namespace import

void CPendingImport::Raise(ImportKind kind, const std::string& filePath)
{
    flags.fill(0);
    flags[static_cast<int>(kind)] = 1;
    path = filePath;
}

void CPendingImport::Clear()
{
    flags.fill(0);
    path.clear();
}

bool CPendingImport::Any() const
{
    return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
}
