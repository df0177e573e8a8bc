// Trimble survey files into the job: .svl and .svd containers of named
// blocks (line work "TRMLINES" blocks and surface "TRMSRFCE" blocks), and
// .ttm triangulated terrain models.
//
// Each file is read whole and decoded before anything is added, every
// count, offset and index checked against the bytes the file holds. A file
// whose block table cannot be read is refused with a message; blocks decoded
// before a damaged one are imported and the user is told where the file
// broke off. Triangles that name edges or vertices the file does not hold
// are left out and counted in one message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "surface/SurfaceKind.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace import {

inline constexpr const char* kTrimbleCannotOpen = "File %s could not be opened";
inline constexpr const char* kTrimbleSurfaceQuestion = "Enter Surface type Natural / Design ?";
inline constexpr const char* kTrimbleErrorAtLines = "error at TRMLINES";
inline constexpr const char* kTrimbleErrorAtSurface = "error at TRMSRFCE";
inline constexpr const char* kTrimbleErrorInTri = "error in tri";

// The surface-kind question: Yes (the default) design, No natural.
surface::SurfaceKind AskTrimbleSurfaceKind(platform::Prompt& prompt);

// The colour of a line work colour index (0x00BBGGRR).
std::uint32_t LineworkColour(int index);

// ---- decoded .svl / .svd contents -----------------------------------------------------------

struct TrimbleTableEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One line work record that makes something: a point (type 5), a line (0),
// a polyline (1) or an arc (4). Coordinates in metres.
struct TrimbleLineworkRecord {
    int type = 0;
    int colourIndex = 0;
    std::vector<double> x, y;  // as stored in the file (an arc: P0, P1, P2)
};

struct TrimbleSurfaceBlock {
    std::vector<double> x, y, height;              // metres
    std::vector<std::int32_t> edgeStart, edgeEnd;  // indexes into the points, as stored
    std::vector<std::int32_t> triangleEdges;       // three per triangle, as stored
};

struct TrimbleBlock {
    enum class Kind { Linework, Surface } kind = Kind::Linework;
    std::string name;
    std::vector<TrimbleLineworkRecord> records;  // line work
    TrimbleSurfaceBlock surface;                 // surface
};

struct TrimbleContainer {
    std::vector<TrimbleTableEntry> table;
    std::vector<TrimbleBlock> blocks;  // in table order, the blocks read
    // A tag that was not the block's (the message to show); reading stopped there.
    std::string tagError;
    // Empty when every block was read to its end; otherwise where the file broke off.
    std::string problem;
    // False when not even the block table could be read.
    bool usable = false;
};

// Decodes the container: with `surfaces` the .svd reading (surface blocks
// and line work blocks), without it the .svl reading (line work only).
TrimbleContainer DecodeTrimbleContainer(std::span<const std::uint8_t> bytes, bool surfaces);

// The corners of a triangle given by its three edges' end points (six point
// numbers): the distinct numbers in the order first met. False unless
// exactly three remain.
bool TriangleCornersFromEdges(const std::int32_t ends[6], std::int32_t corners[3]);

// What an import added.
struct TrimbleResult {
    std::int64_t points = 0;
    std::int64_t strings = 0;
    std::int64_t lineworkBlocks = 0;
    std::int64_t surfaceBlocks = 0;
    std::int64_t triangles = 0;
    std::int64_t droppedTriangles = 0;
};

ImportSummary ImportTrimbleContainerBytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                                          const std::string& path, bool svd,
                                          surface::SurfaceKind kind, platform::Prompt& prompt,
                                          platform::Progress& progress,
                                          TrimbleResult* result = nullptr);

// ---- .ttm ---------------------------------------------------------------------------------------

struct TtmModel {
    double originX = 0, originY = 0;
    std::vector<double> x, y, height;   // offsets from the origin added, metres
    std::vector<std::int64_t> corners;  // three vertex numbers per triangle, from 1, as stored
    std::string problem;                // empty when the model was read whole
    bool usable = false;
};
TtmModel DecodeTtm(std::span<const std::uint8_t> bytes);

ImportSummary ImportTtmBytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, surface::SurfaceKind kind,
                             platform::Prompt& prompt, platform::Progress& progress,
                             TrimbleResult* result = nullptr);

// The readers of the flag table (m_bSVL, m_bSVD, m_bTTM).
ImportSummary ButtonSVL(ImportContext& context);
ImportSummary ButtonSVD(ImportContext& context);
ImportSummary ButtonTTM(ImportContext& context);

}  // namespace import
