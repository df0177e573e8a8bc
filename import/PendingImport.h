// The import a foreign survey file leaves pending when it is opened as a job:
// its kind (one of the ten pending-import kinds, each with its extension) and
// its path, taken by the import commands at the job's first draw.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace import {

// The ten pending-import kinds, by their flag index.
enum class ImportKind : int {
    Csv = 0,  // variable ASCII
    Gps = 1,  // machine file
    Agd = 2,
    Ags = 3,
    Txt = 4,   // Multiplane text
    Path = 5,  // guidance path
    Nez = 6,
    Sbg = 7,  // never raised by opening a file
    Xml = 8,  // LandXML
    Shp = 9,  // ESRI shape
};
inline constexpr int kPendingImportKinds = 10;

// The extension literal of a kind (".csv", ...), as the format that opens
// files of the kind declares it (import/ImportReader.h); empty for a kind no
// format declares.
const char* ImportKindExtension(ImportKind kind);

// The kind of a lower-cased extension that begins with the literal of a
// format that opens its files as jobs, tried in the formats' order; -1 for
// any other extension.
int ForeignKindOfExtension(const std::string& lowerExtension);

}  // namespace import

// The import waiting for the job's first draw. Only one import is pending at
// a time: raising a kind clears every other flag, so a second foreign file
// opened before the first import ran never has the first file's reader run
// on it.
struct CPendingImport {
    std::array<std::uint8_t, import::kPendingImportKinds> flags{};
    std::string path;

    void Raise(import::ImportKind kind, const std::string& filePath);
    void Clear();
    bool Any() const;
    bool IsRaised(import::ImportKind kind) const { return flags[static_cast<int>(kind)] != 0; }
};
