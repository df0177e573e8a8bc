/*
 * Reads numbers and texts out of a byte range in memory, loads whole files and converts between
 * UTF-8 and UTF-16. Reads at the position go through Take, which checks by Require and then moves
 * m_pos; reads at an offset go through At and leave m_pos alone. Both end in Fail when bytes are
 * short, so LoadLE, LoadBE and UnitsOf, which check nothing themselves, must get their pointers
 * from these two. m_pos never passes the end of m_bytes, which keeps Remaining from wrapping below
 * zero.
 */
#include "import/BinaryReader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "import/SourceFile.h"
#include "platform/Cp1252.h"

namespace import {

namespace {

// Starts at the last byte, so that p[0] ends up lowest: the bytes 34 12 give 0x1234. n may be at
// most 8, or the first bytes taken would be shifted out.
std::uint64_t LoadLE(const std::uint8_t* p, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t LoadBE(const std::uint8_t* p, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Copies the bit pattern by memcpy, since reading the integer through a float pointer would break
// the aliasing rules.
float FloatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double DoubleOf(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The caller must have checked that 2 * units bytes can be read from p. Units are put together
// from single bytes, so p needs no alignment and the machine's byte order does not matter.
std::u16string UnitsOf(const std::uint8_t* p, std::uint64_t units)
{
    std::u16string out;
    for (std::uint64_t i = 0; i < units; ++i) {
        const char16_t u = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (u == 0) break;
        out.push_back(u);
    }
    return out;
}

// ok may be null. A failed conversion gives an empty text, as does a field that starts with a zero
// unit; ok tells the two apart.
std::string TextOf(const std::u16string& units, bool* ok)
{
    std::string text;
    const bool converted = Utf16ToUtf8(units, text);
    if (ok) *ok = converted;
    return text;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path, std::uint64_t limit)
{
    FileBytes result;
    std::string why;
    std::FILE* f = OpenSourceFile(path, &why);
    if (!f) {
        // A reason from OpenSourceFile means that the path is no regular file; a null handle
        // without a reason is a plain failure to open.
        result.notAFile = !why.empty();
        result.error = why.empty() ? "the file could not be opened" : why;
        return result;
    }
    result.opened = true;
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || st.st_size < 0) {
        std::fclose(f);
        result.error = "the file could not be read";
        return result;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Checked before the buffer is sized, so that a huge file costs no memory. A file of exactly
    // limit bytes is still read.
    if (size > limit) {
        std::fclose(f);
        result.error = "the file is too large to be read";
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    // A short read, as when the file shrinks after fstat, drops the part already read, while
    // opened stays true. An empty file skips fread and is a success with no bytes.
    if (size > 0 && std::fread(result.bytes.data(), 1, result.bytes.size(), f) != size) {
        result.bytes.clear();
        result.error = "the file could not be read";
    }
    std::fclose(f);
    return result;
}

bool Utf16ToUtf8(const std::u16string& units, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right behind it. The length is tested first, so
            // units[i + 1] is not read past the end.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                out.clear();
                return false;
            }
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra ++i then steps over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            out.clear();
            return false;
        }
        platform::AppendUtf8(out, c);
    }
    return true;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        // U+FFFD and a length of 1 stand unless a branch below matches, so a stray or cut-off
        // sequence costs one byte and decoding goes on at the next. This also keeps the loop
        // moving on bad input.
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            c = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                   (p[i + 2] & 0xC0) == 0x80) {
            c = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            len = 3;
            // Overlong forms and encoded surrogates become a single U+FFFD for all three bytes,
            // since len is already 3.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && (p[i + 1] & 0xC0) == 0x80 &&
                   (p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80) {
            c = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                (p[i + 3] & 0x3Fu);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            // Splits the 20 bits left after the subtraction: 0x1F600 leaves 0xF600, which gives
            // D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

// ---- position ------------------------------------------------------------------

bool BinaryReader::HasAt(std::uint64_t offset, std::uint64_t n) const
{
    // Subtracts instead of adding offset and n, whose sum could wrap around for huge values from a
    // damaged file. The first test keeps the subtraction from going below zero.
    return offset <= m_bytes.size() && n <= m_bytes.size() - offset;
}

// Adds m_base to both places, so that a nested reader reports offsets of the outermost data. A
// long `what` is cut at the buffer's size by snprintf.
void BinaryReader::Fail(std::uint64_t offset, std::uint64_t n, const char* what) const
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s%s%llu bytes needed at offset %llu, but the data ends at %llu",
                  what ? what : "", what ? ": " : "", static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>(m_base + offset),
                  static_cast<unsigned long long>(m_base + m_bytes.size()));
    throw BinaryError(text);
}

// When it throws, the position stays where it was.
void BinaryReader::Seek(std::uint64_t offset)
{
    if (offset > m_bytes.size()) {
        char text[200];
        std::snprintf(text, sizeof text, "offset %llu lies outside the data (which ends at %llu)",
                      static_cast<unsigned long long>(m_base + offset),
                      static_cast<unsigned long long>(m_base + m_bytes.size()));
        throw BinaryError(text);
    }
    m_pos = static_cast<std::size_t>(offset);
}

void BinaryReader::Skip(std::uint64_t n)
{
    Require(n, "skipping");
    m_pos += static_cast<std::size_t>(n);
}

void BinaryReader::Require(std::uint64_t n, const char* what) const
{
    if (!Has(n)) Fail(m_pos, n, what);
}

// The check comes before the move, so a failed read leaves the position unchanged. The pointer
// leads into the viewed bytes and is not a copy.
const std::uint8_t* BinaryReader::Take(std::uint64_t n, const char* what)
{
    Require(n, what);
    const std::uint8_t* p = m_bytes.data() + m_pos;
    m_pos += static_cast<std::size_t>(n);
    return p;
}

const std::uint8_t* BinaryReader::At(std::uint64_t offset, std::uint64_t n, const char* what) const
{
    if (!HasAt(offset, n)) Fail(offset, n, what);
    return m_bytes.data() + offset;
}

// SubAt throws before m_pos is moved, so a failed Sub changes nothing.
BinaryReader BinaryReader::Sub(std::uint64_t n, const char* what)
{
    BinaryReader sub = SubAt(m_pos, n, what);
    m_pos += static_cast<std::size_t>(n);
    return sub;
}

BinaryReader BinaryReader::SubAt(std::uint64_t offset, std::uint64_t n, const char* what) const
{
    const std::uint8_t* p = At(offset, n, what);
    BinaryReader sub(p, static_cast<std::size_t>(n));
    // Bases add up through nesting: a part at offset 20 of a reader with base 100 gets base 120.
    sub.m_base = m_base + offset;
    return sub;
}

// ---- numbers ---------------------------------------------------------------------

std::uint8_t BinaryReader::U8()
{
    return *Take(1, nullptr);
}
std::int8_t BinaryReader::I8()
{
    // The signed readers reinterpret the unsigned value in two's complement: the byte 0xFE gives
    // -2.
    return static_cast<std::int8_t>(U8());
}
std::uint16_t BinaryReader::U16LE()
{
    return static_cast<std::uint16_t>(LoadLE(Take(2, nullptr), 2));
}
std::int16_t BinaryReader::I16LE()
{
    return static_cast<std::int16_t>(U16LE());
}
std::uint32_t BinaryReader::U32LE()
{
    return static_cast<std::uint32_t>(LoadLE(Take(4, nullptr), 4));
}
std::int32_t BinaryReader::I32LE()
{
    return static_cast<std::int32_t>(U32LE());
}
std::uint64_t BinaryReader::U64LE()
{
    return LoadLE(Take(8, nullptr), 8);
}
std::int64_t BinaryReader::I64LE()
{
    return static_cast<std::int64_t>(U64LE());
}
float BinaryReader::F32LE()
{
    return FloatOf(U32LE());
}
double BinaryReader::F64LE()
{
    return DoubleOf(U64LE());
}
std::uint16_t BinaryReader::U16BE()
{
    return static_cast<std::uint16_t>(LoadBE(Take(2, nullptr), 2));
}
std::int16_t BinaryReader::I16BE()
{
    return static_cast<std::int16_t>(U16BE());
}
std::uint32_t BinaryReader::U32BE()
{
    return static_cast<std::uint32_t>(LoadBE(Take(4, nullptr), 4));
}
std::int32_t BinaryReader::I32BE()
{
    return static_cast<std::int32_t>(U32BE());
}
std::uint64_t BinaryReader::U64BE()
{
    return LoadBE(Take(8, nullptr), 8);
}
std::int64_t BinaryReader::I64BE()
{
    return static_cast<std::int64_t>(U64BE());
}
float BinaryReader::F32BE()
{
    return FloatOf(U32BE());
}
double BinaryReader::F64BE()
{
    return DoubleOf(U64BE());
}

std::uint16_t BinaryReader::U16LEAt(std::uint64_t offset) const
{
    return static_cast<std::uint16_t>(LoadLE(At(offset, 2, nullptr), 2));
}
std::int16_t BinaryReader::I16LEAt(std::uint64_t offset) const
{
    return static_cast<std::int16_t>(U16LEAt(offset));
}
std::uint32_t BinaryReader::U32LEAt(std::uint64_t offset) const
{
    return static_cast<std::uint32_t>(LoadLE(At(offset, 4, nullptr), 4));
}
std::int32_t BinaryReader::I32LEAt(std::uint64_t offset) const
{
    return static_cast<std::int32_t>(U32LEAt(offset));
}
double BinaryReader::F64LEAt(std::uint64_t offset) const
{
    return DoubleOf(LoadLE(At(offset, 8, nullptr), 8));
}
float BinaryReader::F32LEAt(std::uint64_t offset) const
{
    return FloatOf(static_cast<std::uint32_t>(LoadLE(At(offset, 4, nullptr), 4)));
}

// ---- bytes and texts ------------------------------------------------------------------

std::vector<std::uint8_t> BinaryReader::Bytes(std::uint64_t n)
{
    const std::uint8_t* p = Take(n, "bytes");
    return std::vector<std::uint8_t>(p, p + n);
}

// The position moves past all n bytes even when the text ends earlier, so the next field is read
// from its right place. Without a zero byte the text is n bytes long.
std::string BinaryReader::FixedString(std::uint64_t n)
{
    const std::uint8_t* p = Take(n, "text field");
    std::size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

std::u16string BinaryReader::Utf16Units(std::uint64_t units)
{
    // Compares by dividing, because units * 2 could wrap around to a small number and pass the
    // check in Take. With 5 bytes left, 2 units fit and 3 do not.
    if (units > Remaining() / 2) Fail(m_pos, units * 2, "text field");
    return UnitsOf(Take(units * 2, "text field"), units);
}

std::string BinaryReader::Utf16Field(std::uint64_t units, bool* ok)
{
    return TextOf(Utf16Units(units), ok);
}

std::string BinaryReader::Utf16FieldAt(std::uint64_t offset, std::uint64_t units, bool* ok) const
{
    // Guards the doubling as in Utf16Units, but against the whole size; At then checks the range
    // from offset.
    if (units > m_bytes.size() / 2) Fail(offset, units * 2, "text field");
    return TextOf(UnitsOf(At(offset, units * 2, "text field"), units), ok);
}

}  // namespace import
