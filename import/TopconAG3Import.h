// Topcon .ag3 design files into the job: points (with their layers' offsets,
// names and second texts), line work, triangulated surfaces (the first
// triangle set is the natural ground; each later set is guessed to be a
// design or a difference surface from its heights, or classed by the user),
// control points with their latitudes and longitudes, and the master bench.
//
// The file is read whole and checked before anything is added: a damaged
// header, a block that runs past the end of the file or lines that use more
// coordinates than the file holds are told to the user. Blocks decoded
// before a damaged one are still imported, and the user is told where the
// file broke off.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "import/TopconBlockFile.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace import {

inline constexpr const char* kAG3CannotOpen = "File %s could not be opened";
inline constexpr const char* kAG3Individually = "Do you want surfaces setup individually [No]?";

// The file header and the blocks, decoded.
struct AG3File {
    std::uint64_t firstBlock = 0;
    import::TopconRecords records;
    // Empty when the whole file was read; otherwise what went wrong. With
    // `usable` false nothing can be imported from it.
    std::string problem;
    bool usable = false;
};
AG3File DecodeAG3(std::span<const std::uint8_t> bytes);

// The class of a triangle set: 0 natural, 1 design, 2 difference, 3 design
// also kept as difference, 4 difference also kept as design.
struct TriangleSetStats {
    std::int64_t negative = 0;  // heights below 0
    std::int64_t positive = 0;  // the others
    double lowest = 0, highest = 0;
};
// Classes of every set (the first is always 0).
std::vector<int> ClassifyTriangleSets(const std::vector<TriangleSetStats>& sets, bool individually);

// What an import added, for the caller's summary and the tests.
struct AG3Result {
    std::int64_t points = 0;
    std::int64_t lineVertices = 0;
    std::int64_t strings = 0;
    std::int64_t surfacePoints = 0;
    std::int64_t controlPoints = 0;
    std::vector<int> classes;
    bool georeferenced = false;
};

// Imports the file's bytes into the job.
ImportSummary ImportAG3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, AG3Result* result = nullptr);

// The reader of the flag table (m_bAG3).
ImportSummary ButtonAG3(ImportContext& context);

}  // namespace import
