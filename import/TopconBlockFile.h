// Topcon block files (.ag3, .pt3): what their reader and their writer share.
//
// After a header of its own, such a file is a sequence of blocks. A block is
// an 18-byte header (record kind, header size, capacity, records used, record
// size, offsets of the next and the previous block of the same kind, -2 at
// either end) followed by its records. The records of one kind form one list
// in file order; a record refers to an entry of another list by a pair
// (block b, index i), which addresses entry b * 128 + i.
//
// Reading walks the blocks one after the other from the first block and
// decodes the record kinds below into the lists of TopconRecords. Two
// dialects differ in a few records (.ag3 carries line layers, control-point
// latitudes and longitudes and triangle sets; .pt3 does not).
//
// Every read is checked: a block whose records run past the end of the data,
// or whose records are too short for their fields, ends the walk with a
// message; the records decoded before it stay. Following a chain of blocks by
// their next offsets stops at an offset outside the data and at a loop.
//
// The writer side is a growable little-endian buffer with the block header
// and (block, index) helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/BinaryReader.h"

namespace import {

// Why a Topcon file is refused, as the imports tell it.
inline constexpr const char* kNumbersPastLargest =
    "the point numbers it needs would pass the largest point number";
inline constexpr const char* kDirectoryIncomplete = "its directory is incomplete (";
inline constexpr const char* kBlockPastEnd =
    "the block of kind %llu at offset %llu runs past the end of the file";

inline constexpr std::size_t kBlockHeaderSize = 18;
inline constexpr int kRecordsPerBlock = 128;
inline constexpr std::int32_t kNoBlock = -2;
// A second-text reference in this block points nowhere.
inline constexpr std::uint16_t kNoReferenceBlock = 65534;

// The record kinds.
enum RecordKind : std::uint16_t {
    kPointObject = 1,
    kCoordinates = 2,
    kNameLinks = 5,
    kText6 = 6,
    kText7 = 7,
    kText8 = 8,
    kLayer = 11,
    kLine = 12,
    kVertexLinks = 13,
    kTriangle = 14,
    kControlPoint = 15,
    kReserved = 16,
    kTriangleSet = 17,
    kSettings = 20,
    kVertexData = 27,
};

struct BlockHeader {
    std::uint16_t kind = 0;
    std::uint16_t headerSize = 18;
    std::uint16_t capacity = 128;
    std::uint16_t count = 0;
    std::uint16_t recordSize = 0;
    std::int32_t next = kNoBlock;
    std::int32_t previous = kNoBlock;
};

// Reads the 18 bytes at the reader's position (throws import::BinaryError).
BlockHeader ReadBlockHeader(import::BinaryReader& data);

// The list entry a (block, index) pair addresses.
inline std::int64_t EntryOf(std::uint16_t block, std::uint16_t index)
{
    return static_cast<std::int64_t>(block) * kRecordsPerBlock + index;
}
// Whether the entry of (block, index) lies within a list of `size` entries.
inline bool InList(std::uint16_t block, std::uint16_t index, std::size_t size)
{
    return EntryOf(block, index) < static_cast<std::int64_t>(size);
}

enum class Dialect { AG3, PT3 };

// The decoded records, named after the kinds (hex).
struct Block_01 {  // point object
    std::uint16_t w[13] = {};
};
struct Block_02 {  // coordinates
    double x = 0, y = 0, z = 0;
};
struct Block_05 {  // text references of a point: name (0-2), second text (3-5)
    std::uint16_t w[6] = {};
};
struct Block_Text {  // kinds 6, 7, 8
    std::string text;
};
using Block_06 = Block_Text;
using Block_07 = Block_Text;
using Block_08 = Block_Text;
struct Block_0B {  // layer
    std::string name;
    double offsetEast = 0, offsetNorth = 0;
};
struct Block_0C {  // line
    std::uint16_t w[6] = {};
    std::int32_t vertices = 0;
    std::int16_t layer = 0;
};
struct Block_0E {  // triangle: corners in the vertex list of its set
    std::int32_t c[3] = {};
};
struct Block_0F {  // control point
    std::string name;
    double latitude = 0, longitude = 0;  // degrees
    double easting = 0, northing = 0, height = 0;
};
struct Block_11 {  // triangle set
    std::int32_t vertices = 0;
    std::uint16_t triangles = 0;
    double offsetEast = 0, offsetNorth = 0;
};

struct TopconRecords {
    std::vector<Block_01> m_Block01;
    std::vector<Block_02> m_Block02;
    std::vector<Block_05> m_Block05;
    std::vector<Block_06> m_Block06;
    std::vector<Block_07> m_Block07;
    std::vector<Block_08> m_Block08;
    std::vector<Block_0B> m_Block0B;
    std::vector<Block_0C> m_Block0C;
    std::vector<Block_0E> m_Block0E;
    std::vector<Block_0F> m_Block0F;
    std::vector<Block_11> m_Block11;

    // The text list of kind 6, 7 or 8; null for any other kind.
    const std::vector<Block_Text>* TextList(std::uint16_t kind) const;
    // The text a (kind, block, index) reference names; false when it names none.
    bool LookUpText(std::uint16_t kind, std::uint16_t block, std::uint16_t index,
                    std::string& text) const;
};

// How a walk ended.
struct WalkResult {
    std::size_t blocks = 0;  // blocks decoded completely
    // Empty when the walk reached the end of the data; otherwise why it
    // stopped early (the records before that point were kept).
    std::string problem;
};

// Decodes the `count` records of a block of `kind` whose records (of
// `recordSize` bytes) start at the reader's position, appending them to the
// lists; the position moves past the block's records. Throws
// import::BinaryError when the records run past the data or are too short
// for their fields (nothing of that block is kept).
void ParseBlock(Dialect dialect, import::BinaryReader& data, std::uint16_t kind,
                std::uint16_t count, std::uint16_t recordSize, TopconRecords& records);
inline void ParseAG3Block(import::BinaryReader& data, std::uint16_t kind, std::uint16_t count,
                          std::uint16_t recordSize, TopconRecords& records)
{
    ParseBlock(Dialect::AG3, data, kind, count, recordSize, records);
}
inline void ParsePT3Block(import::BinaryReader& data, std::uint16_t kind, std::uint16_t count,
                          std::uint16_t recordSize, TopconRecords& records)
{
    ParseBlock(Dialect::PT3, data, kind, count, recordSize, records);
}

// Walks the blocks from `firstBlock` to the end of the data.
WalkResult WalkBlocks(Dialect dialect, const import::BinaryReader& data, std::uint64_t firstBlock,
                      TopconRecords& records);

// The offsets of a chain of blocks from `first` by their next offsets. Stops
// (with `problem` set) at an offset outside the data, a block whose header
// does not fit, a block of another kind, or a block met a second time.
std::vector<std::uint64_t> FollowChain(const import::BinaryReader& data, std::uint64_t first,
                                       std::uint16_t kind, std::string* problem);

// ---- writing -------------------------------------------------------------------------

// A zero-filled little-endian buffer that grows as it is written.
class BlockBuffer {
public:
    std::size_t Position() const { return m_pos; }
    void SetPosition(std::size_t pos);
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    // Writes at an absolute offset (the buffer grows; the position stays).
    void PutU16(std::size_t offset, std::uint16_t v);
    void PutI32(std::size_t offset, std::int32_t v);
    void PutF64(std::size_t offset, double v);
    // `units` UTF-16LE units of the text, zero-padded (longer texts are cut).
    void PutUtf16(std::size_t offset, const std::u16string& text, std::size_t units);
    void PutBytes(std::size_t offset, const void* data, std::size_t n);
    // Makes the buffer at least `size` bytes long.
    void Reserve(std::size_t size);
    // Moves the position n bytes on (zero bytes appear).
    void Advance(std::size_t n);

    // A block header at the position; the position moves past it.
    void WriteBlockHeader(const BlockHeader& header);
    // Sets the next (previous) field of the block that starts at `block`.
    void SetNext(std::size_t block, std::int32_t next) { PutI32(block + 10, next); }
    void SetPrevious(std::size_t block, std::int32_t previous) { PutI32(block + 14, previous); }

private:
    void Grow(std::size_t end);
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// Links the blocks (their start offsets in file order) into one chain.
void LinkChain(BlockBuffer& buffer, const std::vector<std::size_t>& blocks);

}  // namespace import
