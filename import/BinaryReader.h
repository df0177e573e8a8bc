// Checked reading of binary files held in memory.
//
// Every binary reader (Topcon block files, Trimble files, LAS clouds) walks
// its bytes through a BinaryReader: a view of a byte range with a read
// position. Each read checks that the bytes it needs are there and throws a
// BinaryError saying what was wanted, where, and how much the data holds;
// nothing ever reads outside the range. Seeking outside it is an error too.
//
// Integers and floats come little-endian ("LE") or big-endian ("BE"). Texts
// come as fixed fields of 8-bit bytes (cut at the first zero byte) or of
// UTF-16LE units (cut at the first zero unit) and are handed out as UTF-8.
//
// The reader does not own the bytes; they must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace import {

class BinaryError : public std::runtime_error {
public:
    explicit BinaryError(const std::string& what) : std::runtime_error(what) {}
};

// A file read whole into memory. Fails (with a message) when it cannot be
// opened or read, is no regular file (then never opened) or is larger than
// the limit.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when the file was read
    bool opened = false;
    bool notAFile = false;  // a folder, a pipe, a device: `error` says which
};
FileBytes ReadWholeFile(const std::string& path, std::uint64_t limit = 1ull << 31);

// UTF-16 units (as read) to UTF-8. Returns false, with out empty, when the
// units hold an unpaired surrogate.
bool Utf16ToUtf8(const std::u16string& units, std::string& out);
// UTF-8 to UTF-16 units; ill-formed bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

class BinaryReader {
public:
    BinaryReader() = default;
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    BinaryReader(const std::uint8_t* data, std::size_t size) : m_bytes(data, size) {}
    // Where this reader's first byte lies in the file (messages give file offsets).
    std::uint64_t Base() const { return m_base; }

    // ---- position ------------------------------------------------------------
    std::size_t Size() const { return m_bytes.size(); }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    // Whether n more bytes can be read from the position (or from offset).
    bool Has(std::uint64_t n) const { return n <= Remaining(); }
    bool HasAt(std::uint64_t offset, std::uint64_t n) const;
    // Moves to an offset from the start; the end itself is allowed.
    void Seek(std::uint64_t offset);
    void Skip(std::uint64_t n);
    // Throws unless n more bytes can be read; `what` names them in the message.
    void Require(std::uint64_t n, const char* what = nullptr) const;

    // A reader over n bytes from the position (or from an offset), with its
    // own position at 0; the position of this reader moves past them (Sub) or
    // stays (SubAt).
    BinaryReader Sub(std::uint64_t n, const char* what = nullptr);
    BinaryReader SubAt(std::uint64_t offset, std::uint64_t n, const char* what = nullptr) const;

    // ---- numbers at the position ----------------------------------------------
    std::uint8_t U8();
    std::int8_t I8();
    std::uint16_t U16LE();
    std::int16_t I16LE();
    std::uint32_t U32LE();
    std::int32_t I32LE();
    std::uint64_t U64LE();
    std::int64_t I64LE();
    float F32LE();
    double F64LE();
    std::uint16_t U16BE();
    std::int16_t I16BE();
    std::uint32_t U32BE();
    std::int32_t I32BE();
    std::uint64_t U64BE();
    std::int64_t I64BE();
    float F32BE();
    double F64BE();

    // ---- numbers at an offset (the position does not move) ------------------------
    std::uint16_t U16LEAt(std::uint64_t offset) const;
    std::int16_t I16LEAt(std::uint64_t offset) const;
    std::uint32_t U32LEAt(std::uint64_t offset) const;
    std::int32_t I32LEAt(std::uint64_t offset) const;
    double F64LEAt(std::uint64_t offset) const;
    float F32LEAt(std::uint64_t offset) const;

    // ---- bytes and texts ------------------------------------------------------------
    std::vector<std::uint8_t> Bytes(std::uint64_t n);
    // A field of n bytes; the text ends at the first zero byte. The bytes are
    // taken as they are (the caller knows their code page).
    std::string FixedString(std::uint64_t n);
    // A field of `units` UTF-16LE units; the text ends at the first zero unit.
    // `ok` (when given) is false when the units cannot be turned into UTF-8
    // (an unpaired surrogate); the text is then empty.
    std::string Utf16Field(std::uint64_t units, bool* ok = nullptr);
    std::string Utf16FieldAt(std::uint64_t offset, std::uint64_t units, bool* ok = nullptr) const;
    // The raw units of such a field, up to (not including) the first zero.
    std::u16string Utf16Units(std::uint64_t units);

    const std::uint8_t* Data() const { return m_bytes.data(); }

private:
    [[noreturn]] void Fail(std::uint64_t offset, std::uint64_t n, const char* what) const;
    const std::uint8_t* Take(std::uint64_t n, const char* what);
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t n, const char* what) const;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    std::uint64_t m_base = 0;
};

}  // namespace import
