#include "import/PendingImport.h"

#include <algorithm>

using import::ImportKind;

namespace {

struct KindLiteral {
    ImportKind kind;
    const char* literal;
    bool foreign;  // opening a file of this kind raises its import
};

// Every kind once: the .csv test first, then the chain in the order it is
// tried; the kind no file raises last.
constexpr KindLiteral kKinds[] = {
    {ImportKind::Csv, ".csv", true},   {ImportKind::Shp, ".shp", true},
    {ImportKind::Path, ".path", true}, {ImportKind::Gps, ".gps", true},
    {ImportKind::Agd, ".agd", true},   {ImportKind::Ags, ".ags", true},
    {ImportKind::Txt, ".txt", true},   {ImportKind::Nez, ".nez", true},
    {ImportKind::Xml, ".xml", true},   {ImportKind::Sbg, ".sbg", false},
};

}  // namespace

namespace import {

const char* ImportKindExtension(ImportKind kind)
{
    for (const KindLiteral& k : kKinds)
        if (k.kind == kind) return k.literal;
    return "";
}

int ForeignKindOfExtension(const std::string& lowerExtension)
{
    for (const KindLiteral& k : kKinds)
        if (k.foreign && lowerExtension.rfind(k.literal, 0) == 0) return static_cast<int>(k.kind);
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
