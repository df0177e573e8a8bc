#pragma once

// The serialising encodings of the job file's streams: little-endian numbers,
// counted texts (Windows-1252 on disk, UTF-8 in memory) and element counts.
//
// A writer collects bytes in a vector that the caller then writes to a
// stream; a reader works over the bytes the caller read from a stream.
// Short or damaged input throws ArchiveError and never reads out of bounds
// or allocates beyond what the input can hold.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(const std::string& message, std::size_t offset);
    // Byte offset in the data at which the failing item began.
    std::size_t Offset() const noexcept { return m_offset; }

private:
    std::size_t m_offset;
};

class ArchiveWriter {
public:
    void WriteByte(std::uint8_t value);
    void WriteInt16(std::int16_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBytes(const void* data, std::size_t size);
    void WriteBytes(std::span<const std::uint8_t> bytes);

    // Counted text: the length prefix (one byte below 255; else 0xFF and a
    // uint16 below 0xFFFE; else 0xFF, 0xFFFF and a uint32), then the
    // Windows-1252 bytes of the text without terminator.
    void WriteString(std::string_view utf8);

    // Element count of an array: a uint16 below 0xFFFF, else 0xFFFF and a
    // uint32. A count above 0xFFFFFFFF throws ArchiveError.
    void WriteCount(std::uint64_t count);

    const std::vector<std::uint8_t>& Data() const noexcept { return m_data; }
    std::vector<std::uint8_t> TakeData() noexcept { return std::move(m_data); }
    std::size_t Size() const noexcept { return m_data.size(); }

private:
    std::vector<std::uint8_t> m_data;
};

class ArchiveReader {
public:
    // Reads from its own copy of the bytes.
    explicit ArchiveReader(std::vector<std::uint8_t> data);
    // Reads from bytes the caller keeps alive for the reader's lifetime.
    static ArchiveReader View(std::span<const std::uint8_t> data);

    std::uint8_t ReadByte();
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    float ReadFloat();
    double ReadDouble();

    // Exactly size bytes, or ArchiveError.
    void ReadBytes(void* out, std::size_t size);
    std::vector<std::uint8_t> ReadBytes(std::size_t size);

    // Up to size bytes, as many as there are; returns the number copied.
    // For the readers that take "whatever is there" at the end of a stream.
    std::size_t ReadAvailable(void* out, std::size_t size);

    // Counted text in the form WriteString writes, or the wide form
    // (0xFF, uint16 0xFFFE, then a length prefix counting UTF-16LE units);
    // returned as UTF-8.
    std::string ReadString();

    // Element count as WriteCount writes it. A count that would need more
    // than the remaining bytes at minBytesPerElement each is damage and
    // throws; pass 0 to accept any count.
    std::uint32_t ReadCount(std::size_t minBytesPerElement = 1);

    void Skip(std::size_t size);

    std::size_t Position() const noexcept { return m_pos; }
    std::size_t Size() const noexcept { return Bytes().size(); }
    std::size_t Remaining() const noexcept { return Size() - m_pos; }
    bool AtEnd() const noexcept { return m_pos >= Size(); }

private:
    ArchiveReader() = default;
    std::span<const std::uint8_t> Bytes() const noexcept
    {
        return m_owning ? std::span<const std::uint8_t>(m_owned) : m_view;
    }
    const std::uint8_t* Take(std::size_t size, const char* what);
    std::uint32_t ReadLength(bool& wide);

    std::vector<std::uint8_t> m_owned;
    std::span<const std::uint8_t> m_view;
    bool m_owning = false;
    std::size_t m_pos = 0;
};

}  // namespace platform
