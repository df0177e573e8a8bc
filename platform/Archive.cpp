/*
 * Turns numbers, texts and counts into little-endian bytes and back. The writer appends to one
 * growing vector. The reader moves m_pos through its bytes, and its fixed-size reads go through
 * Take, which checks the remaining length before it advances. Texts and counts use prefixes of
 * growing width whose top values act as markers, so the limits in the write methods and in
 * ReadLength and ReadCount must stay in step. A failed read leaves the position where the item
 * began.
 */
#include "platform/Archive.h"

#include "platform/Cp1252.h"

#include <bit>
#include <cstring>

namespace platform {
namespace {

std::string WithOffset(const std::string& message, std::size_t offset)
{
    return message + " at offset " + std::to_string(offset);
}

std::uint64_t LoadLE(const std::uint8_t* p, int size)
{
    // Starts at the highest byte and shifts down to the lowest, so the result doesn't depend on
    // the host's byte order: 34 12 gives 0x1234.
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

ArchiveError::ArchiveError(const std::string& message, std::size_t offset)
    : std::runtime_error(WithOffset(message, offset)), m_offset(offset)
{
}

// ---------------------------------------------------------------- writer

namespace {

void StoreLE(std::vector<std::uint8_t>& out, std::uint64_t v, int size)
{
    // Mirror of LoadLE: the lowest byte goes out first, and bits above size bytes are dropped.
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        v >>= 8;
    }
}

}  // namespace

void ArchiveWriter::WriteByte(std::uint8_t value)
{
    m_data.push_back(value);
}

void ArchiveWriter::WriteInt16(std::int16_t value)
{
    // The bit pattern is stored as it is: -2 becomes 0xFFFE and is written as FE FF.
    StoreLE(m_data, static_cast<std::uint16_t>(value), 2);
}

void ArchiveWriter::WriteUInt16(std::uint16_t value)
{
    StoreLE(m_data, value, 2);
}

void ArchiveWriter::WriteInt32(std::int32_t value)
{
    StoreLE(m_data, static_cast<std::uint32_t>(value), 4);
}

void ArchiveWriter::WriteUInt32(std::uint32_t value)
{
    StoreLE(m_data, value, 4);
}

void ArchiveWriter::WriteFloat(float value)
{
    StoreLE(m_data, std::bit_cast<std::uint32_t>(value), 4);
}

void ArchiveWriter::WriteDouble(double value)
{
    StoreLE(m_data, std::bit_cast<std::uint64_t>(value), 8);
}

void ArchiveWriter::WriteBytes(const void* data, std::size_t size)
{
    // An empty block may come with a null pointer, so it returns before any pointer arithmetic.
    if (size == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_data.insert(m_data.end(), p, p + size);
}

void ArchiveWriter::WriteBytes(std::span<const std::uint8_t> bytes)
{
    WriteBytes(bytes.data(), bytes.size());
}

void ArchiveWriter::WriteString(std::string_view utf8)
{
    // The prefix counts the converted bytes, not the UTF-8 ones: an e with an acute accent is two
    // bytes in memory but one on disk.
    const std::string text = Utf8ToCp1252(utf8);
    const std::uint64_t n = text.size();
    // 254 is written as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The middle form
    // stops below 0xFFFE because ReadLength takes that value as the mark of wide text and 0xFFFF
    // as the mark of a 32-bit length.
    if (n < 0xFF) {
        WriteByte(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(n));
    } else if (n < 0xFFFFFFFFull) {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(n));
    } else {
        // Thrown before the prefix is written, so the data collected so far stays unchanged.
        throw ArchiveError("text of " + std::to_string(n) + " bytes is too long to store",
                           m_data.size());
    }
    WriteBytes(text.data(), text.size());
}

void ArchiveWriter::WriteCount(std::uint64_t count)
{
    // Unlike a text length, a count of 0xFFFE has no special meaning and fits the short form.
    // 65535 is the first to need the long one: FF FF FF FF 00 00.
    if (count < 0xFFFF) {
        WriteUInt16(static_cast<std::uint16_t>(count));
    } else if (count < 0xFFFFFFFFull) {
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(count));
    } else {
        throw ArchiveError("element count " + std::to_string(count) + " is too large to store",
                           m_data.size());
    }
}

// ---------------------------------------------------------------- reader

ArchiveReader::ArchiveReader(std::vector<std::uint8_t> data)
    : m_owned(std::move(data)), m_owning(true)
{
}

ArchiveReader ArchiveReader::View(std::span<const std::uint8_t> data)
{
    // Bytes() picks the owned vector or the view on each call, so m_owning must agree with the
    // member that was filled.
    ArchiveReader reader;
    reader.m_view = data;
    reader.m_owning = false;
    return reader;
}

const std::uint8_t* ArchiveReader::Take(std::size_t size, const char* what)
{
    // Compares with what is left instead of adding size to m_pos, so a huge size can't wrap around
    // and pass.
    if (size > Remaining()) {
        throw ArchiveError(std::string("end of data reading ") + what + " (" +
                               std::to_string(size) + " bytes needed, " +
                               std::to_string(Remaining()) + " left)",
                           m_pos);
    }
    // The pointer leads into the reader's own bytes, so callers copy or decode from it at once.
    const std::uint8_t* p = Bytes().data() + m_pos;
    m_pos += size;
    return p;
}

std::uint8_t ArchiveReader::ReadByte()
{
    return *Take(1, "byte");
}

std::int16_t ArchiveReader::ReadInt16()
{
    // The cast restores the sign: FE FF loads as 65534 and becomes -2.
    return static_cast<std::int16_t>(LoadLE(Take(2, "int16"), 2));
}

std::uint16_t ArchiveReader::ReadUInt16()
{
    return static_cast<std::uint16_t>(LoadLE(Take(2, "uint16"), 2));
}

std::int32_t ArchiveReader::ReadInt32()
{
    return static_cast<std::int32_t>(LoadLE(Take(4, "int32"), 4));
}

std::uint32_t ArchiveReader::ReadUInt32()
{
    return static_cast<std::uint32_t>(LoadLE(Take(4, "uint32"), 4));
}

float ArchiveReader::ReadFloat()
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(LoadLE(Take(4, "float"), 4)));
}

double ArchiveReader::ReadDouble()
{
    return std::bit_cast<double>(LoadLE(Take(8, "double"), 8));
}

void ArchiveReader::ReadBytes(void* out, std::size_t size)
{
    const std::uint8_t* p = Take(size, "bytes");
    if (size != 0) std::memcpy(out, p, size);
}

std::vector<std::uint8_t> ArchiveReader::ReadBytes(std::size_t size)
{
    const std::uint8_t* p = Take(size, "bytes");
    return std::vector<std::uint8_t>(p, p + size);
}

std::size_t ArchiveReader::ReadAvailable(void* out, std::size_t size)
{
    // The one read that accepts a short supply: with 3 bytes left and 10 asked for, it copies 3,
    // moves to the end and returns 3.
    const std::size_t n = size < Remaining() ? size : Remaining();
    if (n != 0) std::memcpy(out, Bytes().data() + m_pos, n);
    m_pos += n;
    return n;
}

void ArchiveReader::Skip(std::size_t size)
{
    // Skipping past the end throws like a read, and the position stays.
    Take(size, "skipped bytes");
}

std::uint32_t ArchiveReader::ReadLength(bool& wide)
{
    wide = false;
    std::uint8_t b = *Take(1, "text length");
    if (b < 0xFF) return b;
    std::uint16_t w = static_cast<std::uint16_t>(LoadLE(Take(2, "text length"), 2));
    // After this marker a second prefix follows, in the same layout but counting 16-bit units: FF
    // FE FF 03 means three wide characters, or six bytes.
    if (w == 0xFFFE) {
        wide = true;
        b = *Take(1, "wide text length");
        if (b < 0xFF) return b;
        w = static_cast<std::uint16_t>(LoadLE(Take(2, "wide text length"), 2));
    }
    if (w < 0xFFFF) return w;
    return static_cast<std::uint32_t>(LoadLE(Take(4, "text length"), 4));
}

std::string ArchiveReader::ReadString()
{
    // The prefix and the text are taken in separate steps, so the start is kept to undo both if
    // the second one fails.
    const std::size_t start = m_pos;
    try {
        bool wide = false;
        const std::uint64_t length = ReadLength(wide);
        // 64-bit arithmetic, because doubling a 32-bit length could overflow 32 bits. The size is
        // then checked before anything is allocated.
        const std::uint64_t bytes = wide ? length * 2 : length;
        if (bytes > Remaining()) {
            throw ArchiveError("text of " + std::to_string(length) +
                                   (wide ? " wide characters" : " characters") + " needs " +
                                   std::to_string(bytes) + " bytes but only " +
                                   std::to_string(Remaining()) + " are left",
                               start);
        }
        const std::uint8_t* p = Take(static_cast<std::size_t>(bytes), "text");
        if (!wide)
            return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p),
                                                 static_cast<std::size_t>(bytes)));
        std::string out;
        out.reserve(static_cast<std::size_t>(length));
        for (std::uint64_t i = 0; i < length; ++i) {
            const char16_t u = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The test on i + 1 keeps a high half at the very end from reading
            // past the text.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length) {
                const char16_t v = static_cast<char16_t>(p[2 * i + 2] | (p[2 * i + 3] << 8));
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    AppendUtf8(out,
                               0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
                    ++i;
                    continue;
                }
            }
            AppendUtf8(out, u);  // an unpaired surrogate becomes '?'
        }
        return out;
    } catch (const ArchiveError&) {
        m_pos = start;
        throw;
    }
}

std::uint32_t ArchiveReader::ReadCount(std::size_t minBytesPerElement)
{
    const std::size_t start = m_pos;
    try {
        std::uint32_t count = static_cast<std::uint16_t>(LoadLE(Take(2, "element count"), 2));
        if (count == 0xFFFF) {
            count = static_cast<std::uint32_t>(LoadLE(Take(4, "element count"), 4));
            if (count == 0xFFFFFFFFu) throw ArchiveError("element count too large", start);
        }
        // Dividing avoids an overflowing product. With 7999 bytes left and 8 per element at most
        // 999 fit, so a count of 1000 throws before the caller sizes an array by it.
        if (minBytesPerElement != 0 &&
            static_cast<std::uint64_t>(count) > Remaining() / minBytesPerElement) {
            throw ArchiveError("element count " + std::to_string(count) + " needs at least " +
                                   std::to_string(std::uint64_t(count) * minBytesPerElement) +
                                   " bytes but only " + std::to_string(Remaining()) + " are left",
                               start);
        }
        return count;
    } catch (const ArchiveError&) {
        m_pos = start;
        throw;
    }
}

}  // namespace platform
