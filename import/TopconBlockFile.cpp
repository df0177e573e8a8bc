/*
 * Decodes the numbered blocks of a file into the typed lists of TopconRecords, and writes blocks
 * of the same layout. WalkBlocks alternates ReadBlockHeader and ParseBlock over one reader until
 * fewer bytes than a header remain, and turns a thrown BinaryError into the problem text of its
 * result. Records refer to each other by list position, so ParseBlock appends one entry for each
 * record of a kind it decodes, even when a text is unreadable. FollowChain reads headers alone and
 * goes by their next offsets. For writing, BlockBuffer places the blocks first and LinkChain fills
 * in their links afterwards.
 */
#include "import/TopconBlockFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace import {

using import::BinaryError;
using import::BinaryReader;

namespace {

// 180 divided by pi: control points hold their angles in radians, the decoded records hold
// degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The bytes of a record that the decoder of a kind reads; records shorter
// than that cannot be decoded. 0 for kinds that are skipped.
std::size_t FieldExtent(Dialect dialect, std::uint16_t kind)
{
    // Each number is the end of the last field ParseBlock reads: a control point's height starts
    // at 236 and takes 8 bytes, which gives 244. A field added further back in a record must raise
    // its number here, or short records pass the length check.
    switch (kind) {
    case kPointObject:
        return 26;
    case kNameLinks:
        return 12;
    case kText6:
    case kText7:
    case kText8:
        // One unit is enough, because the text length is taken from the record size and not from a
        // fixed field.
        return 2;
    case kLayer:
        return 154;
    case kLine:
        // The AG3 layer number at offset 20 ends at 22; without it the last field is the vertex
        // count, 12 + 4 = 16.
        return dialect == Dialect::AG3 ? 22 : 16;
    case kTriangle:
        return 12;
    case kControlPoint:
        return 244;
    case kTriangleSet:
        return dialect == Dialect::AG3 ? 176 : 0;
    default:
        return 0;
    }
}

// The arguments travel as unsigned long long, so each placeholder in a format must be %llu.
// Arguments the format does not use are ignored, and texts are cut at 255 characters.
std::string Message(const char* format, unsigned long long a, unsigned long long b = 0,
                    unsigned long long c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A field that does not decode gives an empty text instead of an error, so one bad name costs
// neither its block nor the list positions of the names after it.
std::string TextOfField(const BinaryReader& record, std::size_t offset, std::size_t units)
{
    bool ok = true;
    std::string text = record.Utf16FieldAt(offset, units, &ok);
    return ok ? text : std::string();
}

}  // namespace

BlockHeader ReadBlockHeader(BinaryReader& data)
{
    // Five 16-bit and two 32-bit fields make the 18 bytes. The links lie at offsets 10 and 14,
    // where SetNext and SetPrevious write them.
    data.Require(kBlockHeaderSize, "block header");
    BlockHeader h;
    h.kind = data.U16LE();
    h.headerSize = data.U16LE();
    h.capacity = data.U16LE();
    h.count = data.U16LE();
    h.recordSize = data.U16LE();
    h.next = data.I32LE();
    h.previous = data.I32LE();
    return h;
}

const std::vector<Block_Text>* TopconRecords::TextList(std::uint16_t kind) const
{
    switch (kind) {
    case kText6:
        return &m_Block06;
    case kText7:
        return &m_Block07;
    case kText8:
        return &m_Block08;
    default:
        return nullptr;
    }
}

bool TopconRecords::LookUpText(std::uint16_t kind, std::uint16_t block, std::uint16_t index,
                               std::string& text) const
{
    const std::vector<Block_Text>* list = TextList(kind);
    // Both parts are unsigned, so the entry is never negative and the upper bound is the only one
    // to test: (1, 5) is entry 133 and needs a list of at least 134. On failure `text` is left as
    // it was.
    if (!list || !InList(block, index, list->size())) return false;
    text = (*list)[static_cast<std::size_t>(EntryOf(block, index))].text;
    return true;
}

void ParseBlock(Dialect dialect, BinaryReader& data, std::uint16_t kind, std::uint16_t count,
                std::uint16_t recordSize, TopconRecords& records)
{
    // Coordinates are 24 bytes a record whatever the header says.
    const std::uint64_t stride = kind == kCoordinates ? 24 : recordSize;
    // Both factors are at most 65535, so the 64-bit product cannot overflow.
    const std::uint64_t total = stride * count;
    // Tested before the first record is appended, so a block that is cut short adds nothing. The
    // offset told to the user is that of the block's header, which assumes the caller has just
    // read those 18 bytes.
    if (!data.Has(total))
        throw BinaryError(Message(
            "the block of %llu records of kind %llu at offset %llu runs past the end of the file",
            count, kind, data.Base() + data.Position() - kBlockHeaderSize));
    const std::size_t extent = FieldExtent(dialect, kind);
    // Coordinates are exempt because their stride is fixed, and empty blocks because no record of
    // theirs is read.
    if (count > 0 && kind != kCoordinates && extent > 0 && recordSize < extent)
        throw BinaryError(Message(
            "the records of kind %llu at offset %llu are %llu bytes long, too short to be read",
            kind, data.Base() + data.Position() - kBlockHeaderSize, recordSize));
    // Taking all the block's bytes at once leaves `data` at the next header, however much of each
    // record is decoded.
    BinaryReader block = data.Sub(total, "block records");

    switch (kind) {
    case kPointObject:
        for (int r = 0; r < count; ++r) {
            // Each record gets a reader of its own, `stride` bytes long, so bytes behind the known
            // fields are passed over and the next record starts in the right place.
            BinaryReader rec = block.Sub(stride);
            Block_01 b;
            for (int w = 0; w < 13; ++w) b.w[w] = rec.U16LEAt(2 * w);
            records.m_Block01.push_back(b);
        }
        break;
    case kCoordinates:
        for (int r = 0; r < count; ++r) {
            Block_02 b;
            b.x = block.F64LE();
            b.y = block.F64LE();
            b.z = block.F64LE();
            records.m_Block02.push_back(b);
        }
        break;
    case kNameLinks:
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_05 b;
            for (int w = 0; w < 6; ++w) b.w[w] = rec.U16LEAt(2 * w);
            records.m_Block05.push_back(b);
        }
        break;
    case kText6:
    case kText7:
    case kText8: {
        std::vector<Block_Text>& list = kind == kText6   ? records.m_Block06
                                        : kind == kText7 ? records.m_Block07
                                                         : records.m_Block08;
        // A record of 130 bytes gives 65 units; an odd last byte is not read.
        std::size_t units = recordSize / 2;
        // The .pt3 reader counts the last unit of a kind-8 field as zero.
        if (dialect == Dialect::PT3 && kind == kText8 && units > 0) --units;
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            list.push_back(Block_Text{TextOfField(rec, 0, units)});
        }
        break;
    }
    case kLayer:
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_0B b;
            b.name = TextOfField(rec, 2, 65);
            b.offsetEast = rec.F64LEAt(138);
            b.offsetNorth = rec.F64LEAt(146);
            records.m_Block0B.push_back(b);
        }
        break;
    case kLine:
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_0C b;
            for (int w = 0; w < 6; ++w) b.w[w] = rec.U16LEAt(2 * w);
            b.vertices = rec.I32LEAt(12);
            // The other dialect's line records may end at byte 16, so offset 20 must not be
            // touched there.
            b.layer = dialect == Dialect::AG3 ? rec.I16LEAt(20) : 0;
            records.m_Block0C.push_back(b);
        }
        break;
    case kTriangle:
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_0E b;
            for (int c = 0; c < 3; ++c) b.c[c] = rec.I32LEAt(4 * c);
            records.m_Block0E.push_back(b);
        }
        break;
    case kControlPoint:
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_0F b;
            b.name = TextOfField(rec, 0, 49);
            b.northing = rec.F64LEAt(220);
            b.easting = rec.F64LEAt(228);
            b.height = rec.F64LEAt(236);
            if (dialect == Dialect::AG3) {
                double lat = rec.F64LEAt(196);
                double lon = rec.F64LEAt(204);
                // A latitude that is not a number becomes 1e15 and, once converted, about 5.7e16.
                // Readers of these fields must therefore recognise a missing angle by its size,
                // not with isnan.
                if (std::isnan(lat)) lat = 1e15;
                if (std::isnan(lon)) lon = 1e15;
                b.latitude = lat * kDegreesPerRadian;
                b.longitude = lon * kDegreesPerRadian;
            }
            records.m_Block0F.push_back(b);
        }
        break;
    case kTriangleSet:
        if (dialect != Dialect::AG3) break;
        for (int r = 0; r < count; ++r) {
            BinaryReader rec = block.Sub(stride);
            Block_11 b;
            b.vertices = rec.I32LEAt(18);
            b.triangles = rec.U16LEAt(22);
            b.offsetEast = rec.F64LEAt(160);
            b.offsetNorth = rec.F64LEAt(168);
            records.m_Block11.push_back(b);
        }
        break;
    default:
        break;  // skipped: the reader has already moved past its records
    }
}

WalkResult WalkBlocks(Dialect dialect, const BinaryReader& data, std::uint64_t firstBlock,
                      TopconRecords& records)
{
    WalkResult result;
    // An offset equal to the file size passes: the loop below then finds no header, and the result
    // has no blocks and no problem.
    if (firstBlock > data.Size()) {
        result.problem = Message(
            "the first block is said to lie at offset %llu, beyond the end of the file (%llu "
            "bytes)",
            firstBlock, data.Size());
        return result;
    }
    // Walks on a copy, so the caller's reader keeps its position.
    BinaryReader walk = data;
    walk.Seek(firstBlock);
    // Every step moves at least the 18 bytes of a header on, so the walk ends.
    while (walk.Has(kBlockHeaderSize)) {
        try {
            // Blocks are taken to lie end to end: the next offset and the header size are not used
            // to find the following one.
            const BlockHeader h = ReadBlockHeader(walk);
            ParseBlock(dialect, walk, h.kind, h.count, h.recordSize, records);
            // Counted only after ParseBlock has returned, so zero blocks together with a problem
            // means that nothing was decoded.
            ++result.blocks;
        } catch (const BinaryError& e) {
            result.problem = e.what();
            break;
        }
    }
    return result;
}

std::vector<std::uint64_t> FollowChain(const BinaryReader& data, std::uint64_t first,
                                       std::uint16_t kind, std::string* problem)
{
    std::vector<std::uint64_t> chain;
    std::set<std::uint64_t> seen;
    // Signed and 64 bits wide, so that it holds both large offsets and the -2 that ends a chain.
    std::int64_t offset = static_cast<std::int64_t>(first);
    // Returns the blocks found up to the fault, so a caller that needs the complete chain must
    // look at `problem` as well.
    auto fail = [&](const std::string& text) {
        if (problem) *problem = text;
        return chain;
    };
    while (offset != kNoBlock) {
        if (offset < 0 || !data.HasAt(static_cast<std::uint64_t>(offset), kBlockHeaderSize))
            return fail(
                Message("a block of kind %llu is said to lie at offset %llu, outside the file",
                        kind, static_cast<unsigned long long>(offset)));
        const std::uint64_t at = static_cast<std::uint64_t>(offset);
        // Blocks at 100 and 300 that point at each other give the chain 100, 300 and then a
        // problem that names 100. Without the set the loop would not end.
        if (!seen.insert(at).second)
            return fail(Message("the chain of blocks of kind %llu returns to offset %llu (a loop)",
                                kind, at));
        BinaryReader header = data.SubAt(at, kBlockHeaderSize);
        const BlockHeader h = ReadBlockHeader(header);
        // Checked before the offset is stored, so the chain holds only blocks of the kind asked
        // for.
        if (h.kind != kind)
            return fail(
                Message("the block at offset %llu is of kind %llu, not %llu", at, h.kind, kind));
        chain.push_back(at);
        offset = h.next;
    }
    if (problem) problem->clear();
    return chain;
}

// ---- writing ---------------------------------------------------------------------------

void BlockBuffer::Grow(std::size_t end)
{
    // The buffer never shrinks, and the bytes it gains are zero.
    if (end > m_bytes.size()) m_bytes.resize(end, 0);
}

void BlockBuffer::SetPosition(std::size_t pos)
{
    Grow(pos);
    m_pos = pos;
}

void BlockBuffer::Reserve(std::size_t size)
{
    // Unlike a vector's reserve, this changes what Size() returns.
    Grow(size);
}

void BlockBuffer::Advance(std::size_t n)
{
    SetPosition(m_pos + n);
}

void BlockBuffer::PutBytes(std::size_t offset, const void* data, std::size_t n)
{
    // Growing may move the bytes, so `data` must not point into this buffer.
    Grow(offset + n);
    if (n) std::memcpy(m_bytes.data() + offset, data, n);
}

void BlockBuffer::PutU16(std::size_t offset, std::uint16_t v)
{
    // Shifts put the low byte first whatever the machine's own byte order: 0x1234 is stored as 34
    // 12.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    PutBytes(offset, b, 2);
}

void BlockBuffer::PutI32(std::size_t offset, std::int32_t v)
{
    // The unsigned copy keeps the bit pattern, so -2 is written as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16),
                               static_cast<std::uint8_t>(u >> 24)};
    PutBytes(offset, b, 4);
}

void BlockBuffer::PutF64(std::size_t offset, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    PutBytes(offset, b, 8);
}

void BlockBuffer::PutUtf16(std::size_t offset, const std::u16string& text, std::size_t units)
{
    Grow(offset + 2 * units);
    // Exactly `units` units are written. A text of that length or longer fills the field and
    // leaves no closing zero.
    for (std::size_t i = 0; i < units; ++i) PutU16(offset + 2 * i, i < text.size() ? text[i] : 0);
}

void BlockBuffer::WriteBlockHeader(const BlockHeader& h)
{
    PutU16(m_pos + 0, h.kind);
    PutU16(m_pos + 2, h.headerSize);
    PutU16(m_pos + 4, h.capacity);
    PutU16(m_pos + 6, h.count);
    PutU16(m_pos + 8, h.recordSize);
    PutI32(m_pos + 10, h.next);
    PutI32(m_pos + 14, h.previous);
    // The position moves last, because the offsets above count from the start of the block.
    Advance(kBlockHeaderSize);
}

void LinkChain(BlockBuffer& buffer, const std::vector<std::size_t>& blocks)
{
    // For blocks at 100, 500 and 900 the previous links become -2, 100, 500 and the next links
    // 500, 900, -2. Call this after the headers are written, since WriteBlockHeader would
    // overwrite the links; offsets must fit in 32 signed bits.
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        buffer.SetPrevious(blocks[k], k > 0 ? static_cast<std::int32_t>(blocks[k - 1]) : kNoBlock);
        buffer.SetNext(blocks[k],
                       k + 1 < blocks.size() ? static_cast<std::int32_t>(blocks[k + 1]) : kNoBlock);
    }
}

}  // namespace import
