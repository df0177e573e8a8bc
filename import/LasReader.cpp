/*
 * Reads LAS point clouds in two steps and adds the chosen points to a job. ReadHeader checks the
 * header of a file or memory block behind a LasSource and keeps that source only if the checks
 * pass. ReadPoints then walks the records in file order, thins them by a skip count, applies the
 * window and appends what remains to the caller's vector. It shares atomic run and progress state
 * with whoever watches or stops it, while ProgressText reports how far it has come. AddLasPoints
 * is separate from the reader and turns a range of kept points into numbered job points.
 */
#include "import/LasReader.h"

#include "import/ImportReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "platform/LargeBuffer.h"

namespace import {

namespace {

// The header sizes of the versions: 1.0 to 1.2 end after the extents, 1.3
// adds the waveform record start, 1.4 the extended counts.
std::uint16_t MinimumHeaderSize(std::uint8_t minor)
{
    if (minor >= 4) return 375;
    if (minor == 3) return 235;
    return 227;
}

// Owns the descriptor it is given and closes it on destruction, so nobody else may close it.
class FileSource : public LasSource {
public:
    FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileSource() override { ::close(m_fd); }
    std::uint64_t Size() const override { return m_size; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override
    {
        // pread may deliver fewer bytes than asked for, so the loop goes on until n bytes are in.
        // An interrupted call is repeated; end of file or another error ends the loop, and the
        // caller sees only a short count.
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got =
                ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

// Holds a view and no copy: the bytes must outlive this source, and therefore any reader that
// keeps it.
class MemorySource : public LasSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override
    {
        // This test comes first because the unsigned subtraction below would wrap for an offset
        // beyond the end.
        if (offset >= m_bytes.size()) return 0;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, m_bytes.size() - offset));
        std::memcpy(out, m_bytes.data() + offset, count);
        return count;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// These helpers assemble little-endian values byte by byte, so neither the byte order of the
// machine nor the alignment of p matters. For example, the bytes 34 12 give 0x1234.
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(U32(p));
}
std::uint64_t U64(const std::uint8_t* p)
{
    return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}
double F64(const std::uint8_t* p)
{
    // The bits are copied rather than the pointer cast, since a cast would break the aliasing and
    // alignment rules.
    const std::uint64_t bits = U64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // snprintf cuts a longer message at 319 characters and still ends it with a zero. Arguments
    // pass through C varargs, so a std::string cannot be handed in directly.
    char text[320];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

std::uint16_t LasMinimumRecordLength(std::uint8_t pointFormat)
{
    // Indexed by point format: format 3 needs at least 34 bytes. Formats above 10 give 0, which
    // callers must not take for a usable length.
    static constexpr std::uint16_t kLengths[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    return pointFormat <= 10 ? kLengths[pointFormat] : 0;
}

std::unique_ptr<LasSource> OpenLasFile(const std::string& path)
{
    const int fd = OpenSourceDescriptor(path);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Until FileSource exists nothing else owns the descriptor, so this exit has to close it
    // itself.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<LasSource> LasBytes(std::span<const std::uint8_t> bytes)
{
    return std::make_unique<MemorySource>(bytes);
}

bool CLasReader::ReadHeader(const std::string& path)
{
    std::unique_ptr<LasSource> source = OpenLasFile(path);
    if (!source) {
        m_strError = kLasErrorOpening;
        // The reason is looked up only after opening has failed, and is appended when there is
        // one.
        const std::string why = NotARegularFile(path);
        if (!why.empty()) m_strError += ": " + why + ".";
        return false;
    }
    return ReadHeader(std::move(source));
}

bool CLasReader::ReadHeader(std::unique_ptr<LasSource> source)
{
    // The old source goes first and the new one is stored only at the very end, so after a failed
    // check m_source is null and ReadPoints reads no records. Other members may already hold
    // values of the refused header.
    m_source.reset();
    m_strError.clear();
    if (!source) {
        m_strError = kLasErrorOpening;
        return false;
    }
    // Room for the longest header, that of 1.4. Shorter files leave zeros at the end, which is why
    // the number of bytes actually read is checked before fields are used.
    std::uint8_t h[375] = {};
    const std::uint64_t fileSize = source->Size();
    const std::size_t got = source->ReadAt(0, h, sizeof h);
    if (got < 4 || std::memcmp(h, "LASF", 4) != 0) {
        m_strError = kLasNoSignature;
        return false;
    }
    if (got < 227) {
        m_strError = Format("The LAS file ends within its header (%llu bytes).",
                            static_cast<unsigned long long>(fileSize));
        return false;
    }
    m_nVersionMajor = h[24];
    m_nVersionMinor = h[25];
    if (m_nVersionMajor != 1 || m_nVersionMinor > 4) {
        m_strError = Format("LAS version %u.%u cannot be read (versions 1.0 to 1.4 can).",
                            unsigned(m_nVersionMajor), unsigned(m_nVersionMinor));
        return false;
    }
    m_strSoftware.clear();
    // The field has 32 bytes and need not end in a zero, so the count bounds the loop as well.
    // Bytes outside printable ASCII become '?', which keeps the text displayable.
    for (int i = 0; i < 32 && h[58 + i] != 0; ++i) {
        const std::uint8_t c = h[58 + i];
        m_strSoftware.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    m_nHeaderSize = U16(h + 94);
    m_nPointDataOffset = U32(h + 96);
    m_nPointFormat = h[104];
    m_nPointRecordLength = U16(h + 105);
    const std::uint16_t needed = MinimumHeaderSize(m_nVersionMinor);
    // The 64-bit count of a 1.4 header lies beyond the 227 bytes checked so far, so the full
    // header must have arrived before it is read.
    if (m_nHeaderSize < needed || m_nHeaderSize > fileSize || got < needed) {
        m_strError = Format(
            "The LAS %u.%u header is %u bytes long where the version needs %u, in a file of "
            "%llu bytes.",
            unsigned(m_nVersionMajor), unsigned(m_nVersionMinor), unsigned(m_nHeaderSize),
            unsigned(needed), static_cast<unsigned long long>(fileSize));
        return false;
    }
    // The top two bits mark compression and must be tested before the range check. A format byte
    // of 0x83 would otherwise be reported as unknown format 131.
    if (m_nPointFormat & 0xC0) {
        m_strError =
            "The point records of this LAS file are compressed (LAZ); they cannot be read.";
        return false;
    }
    if (m_nPointFormat > 10) {
        m_strError = Format("Point format %u is not a LAS point format (0 to 10).",
                            unsigned(m_nPointFormat));
        return false;
    }
    const std::uint16_t minimum = LasMinimumRecordLength(m_nPointFormat);
    // Passing this test also guarantees a record length of at least 20, so the divisions by it
    // here and in ReadPoints cannot be by zero. Longer records are accepted; their extra bytes are
    // stepped over.
    if (m_nPointRecordLength < minimum) {
        m_strError = Format(
            "The point records of this LAS file are %u bytes long, shorter than point format %u "
            "needs (%u bytes).",
            unsigned(m_nPointRecordLength), unsigned(m_nPointFormat), unsigned(minimum));
        return false;
    }
    m_nTotalPoints = m_nVersionMinor >= 4 ? U64(h + 247) : U32(h + 107);
    m_dScaleX = F64(h + 131);
    m_dScaleY = F64(h + 139);
    m_dScaleZ = F64(h + 147);
    m_dOffsetX = F64(h + 155);
    m_dOffsetY = F64(h + 163);
    m_dOffsetZ = F64(h + 171);
    // The header stores the maximum before the minimum on each axis.
    m_dMaxX = F64(h + 179);
    m_dMinX = F64(h + 187);
    m_dMaxY = F64(h + 195);
    m_dMinY = F64(h + 203);
    m_dMaxZ = F64(h + 211);
    m_dMinZ = F64(h + 219);
    // An offset beyond the end would make the subtraction below wrap to a huge room.
    if (m_nPointDataOffset < m_nHeaderSize || m_nPointDataOffset > fileSize) {
        m_strError = Format("The point records of this LAS file would begin at byte %u, %s.",
                            unsigned(m_nPointDataOffset),
                            m_nPointDataOffset > fileSize ? "past its end" : "within its header");
        return false;
    }
    // Whole records only: 1000 bytes after the offset hold 29 records of 34 bytes, so a header
    // that counts 30 is refused.
    const std::uint64_t room = (fileSize - m_nPointDataOffset) / m_nPointRecordLength;
    if (m_nTotalPoints > room) {
        m_strError = Format(
            "The LAS header counts %llu point records of %u bytes, but the file holds only %llu "
            "(it is %llu bytes long).",
            static_cast<unsigned long long>(m_nTotalPoints), unsigned(m_nPointRecordLength),
            static_cast<unsigned long long>(room), static_cast<unsigned long long>(fileSize));
        return false;
    }
    // The window starts as the full extents of the header. A caller's own window must be set after
    // this call, which overwrites it.
    m_nPointCount = m_nTotalPoints;
    m_dWindowMinX = m_dMinX;
    m_dWindowMinY = m_dMinY;
    m_dWindowMaxX = m_dMaxX;
    m_dWindowMaxY = m_dMaxY;
    m_source = std::move(source);
    return true;
}

std::uint64_t CLasReader::EstimatePoints() const
{
    const double minX = std::max(m_dWindowMinX, m_dMinX), maxX = std::min(m_dWindowMaxX, m_dMaxX);
    const double minY = std::max(m_dWindowMinY, m_dMinY), maxY = std::min(m_dWindowMaxY, m_dMaxY);
    // NaN anywhere fails these tests too.
    if (!(minX <= maxX) || !(minY <= maxY)) return 0;
    // Assumes points spread evenly over the extents and ignores the sampling. With 1000 points
    // over 100 by 100, a window covering 50 by 50 of it gives a share of 0.25 and an estimate of
    // 250.
    const double area = (m_dMaxX - m_dMinX) * (m_dMaxY - m_dMinY);
    if (!(area > 0)) return m_nTotalPoints;  // the window meets extents of no area
    const double share = std::min(1.0, (maxX - minX) * (maxY - minY) / area);
    const double estimate = std::floor(static_cast<double>(m_nTotalPoints) * share);
    if (!(estimate >= 0)) return 0;
    return std::min<std::uint64_t>(m_nTotalPoints, static_cast<std::uint64_t>(estimate));
}

std::uint64_t CLasReader::SkipCount() const
{
    // The fraction is dropped: 2.9 skips two records between candidates. Large values are capped
    // at the total before the cast, because converting a double that does not fit the integer is
    // undefined.
    if (!(m_dSamplingDist >= 1)) return 0;  // also NaN
    if (m_dSamplingDist >= static_cast<double>(m_nTotalPoints)) return m_nTotalPoints;
    return static_cast<std::uint64_t>(m_dSamplingDist);
}

void CLasReader::ReadPoints(std::vector<LasPoint>& kept)
{
    // m_bRunning is not set here: it must be true before the call, or the loop stops before its
    // first read.
    m_nRecordsRead = 0;
    m_bStopped = false;
    m_bFull = false;
    const std::uint64_t skip = SkipCount();
    const std::uint64_t total = m_nTotalPoints;
    const std::uint32_t length = m_nPointRecordLength;
    // Records are read in pieces of about a megabyte; each piece holds whole
    // records, so the next record starts exactly `length` bytes after the last.
    const std::size_t perPiece =
        std::max<std::size_t>(1, (1u << 20) / std::max<std::uint32_t>(length, 1));
    // With 34-byte records a piece holds 30840 of them, 1048560 bytes.
    std::vector<std::uint8_t> piece(perPiece * length);
    std::uint64_t record = 0;            // records read so far
    std::uint64_t nextCandidate = skip;  // index of the next candidate (from 0)
    const double sx = m_dScaleX, sy = m_dScaleY, sz = m_dScaleZ;
    const double ox = m_dOffsetX, oy = m_dOffsetY, oz = m_dOffsetZ;
    const double wMinX = m_dWindowMinX, wMaxX = m_dWindowMaxX, wMinY = m_dWindowMinY,
                 wMaxY = m_dWindowMaxY;
    std::uint64_t keptCount = 0;
    // Room for every candidate at once (only what is filled is ever resident).
    const std::uint64_t candidates = total > skip ? (total - skip - 1) / (skip + 1) + 1 : 0;
    // Candidates are the records at skip, 2 * skip + 1 and so on. Ten records with a skip of 2
    // give indexes 2, 5 and 8, and the formula (10 - 2 - 1) / 3 + 1 = 3. The kept limit caps the
    // reservation, and points already in the vector stay.
    kept.reserve(kept.size() +
                 static_cast<std::size_t>(std::min<std::uint64_t>(candidates, m_nMaxKept)));
    // A cloud of millions of points fills its room with huge pages where the
    // system has them, not page by page.
    if (kept.capacity() * sizeof(LasPoint) >= platform::LargeAllocator<LasPoint>::kMappedBytes)
        platform::AdviseHugePages(kept.data(), kept.capacity() * sizeof(LasPoint));
    while (m_source && record < total) {
        // Checked once per piece, so a stop takes effect after the piece under way and keeps the
        // points found until then.
        if (!m_bRunning.load(std::memory_order_relaxed)) {
            m_bStopped = true;
            break;
        }
        const std::uint64_t wanted = std::min<std::uint64_t>(perPiece, total - record);
        // Pieces that hold no candidate are still read: the file is walked in order.
        const std::size_t bytes =
            m_source->ReadAt(m_nPointDataOffset + record * length, piece.data(),
                             static_cast<std::size_t>(wanted * length));
        // A record cut off by the end of the file is dropped by the division.
        const std::uint64_t whole = bytes / length;
        if (whole == 0) break;  // the file ended
        const std::uint64_t end = record + whole;
        // nextCandidate carries over between pieces. With a large skip it may lie beyond this
        // piece, and then nothing here is examined.
        while (nextCandidate < end) {
            const std::uint8_t* p = piece.data() + (nextCandidate - record) * length;
            // Stored integers become coordinates by scale and offset: 123456 with scale 0.01 and
            // offset 1000 gives 2234.56.
            const double x = I32(p) * sx + ox;
            const double y = I32(p + 4) * sy + oy;
            // The window includes its edges; a NaN coordinate fails the test.
            if (wMinX <= x && x <= wMaxX && wMinY <= y && y <= wMaxY) {
                // Full is reported only when a further point would have been kept, so a cloud that
                // fits the limit exactly does not count as cut short.
                if (keptCount >= m_nMaxKept) {
                    m_bFull = true;
                    break;
                }
                // The record number counts from 1 in the file, not among kept points, and stays at
                // the largest 32-bit value beyond that.
                kept.push_back(
                    {x, y, static_cast<float>(I32(p + 8) * sz + oz),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(
                         nextCandidate + 1, std::numeric_limits<std::uint32_t>::max()))});
                ++keptCount;
            }
            // Advances whether or not the point lay in the window: thinning counts file records,
            // not points kept.
            nextCandidate += skip + 1;
        }
        record = end;
        m_nRecordsRead.store(std::min(record, total), std::memory_order_relaxed);
        if (m_bFull) break;
        if (whole < wanted) break;  // the file ended within the piece
    }
    // Reached however the loop ended, so finished does not mean complete; m_bStopped, m_bFull and
    // m_nRecordsRead tell the difference.
    m_bRunning = false;
    m_bFinished = true;
}

std::string CLasReader::ProgressText() const
{
    const double read = static_cast<double>(m_nRecordsRead.load(std::memory_order_relaxed));
    // A file without points shows 0.0% instead of dividing by zero.
    const double share = m_nTotalPoints ? read / static_cast<double>(m_nTotalPoints) * 100.0 : 0.0;
    return Format("%.1f%%", share);
}

std::int32_t AddLasPoints(CBrantlowDoc& doc, const std::vector<LasPoint>& kept, std::size_t first,
                          std::size_t last, std::int32_t number, ImportSummary* refused)
{
    // Adds the points from first up to but not including last and returns the next unused number,
    // so a caller can work in batches by passing that number back in.
    CPointDatabase& points = doc.m_points;
    const std::int32_t layer = points.FindOrAddLayer("0");
    const float none = static_cast<float>(CPointDatabase::kNoValue);
    // The empty code and description, made once for all the points.
    const std::string empty;
    for (std::size_t i = first; i < last && i < kept.size(); ++i) {
        const LasPoint& p = kept[i];
        double height = p.z, chainage = CPointDatabase::kNoValue, offset = chainage,
               design = chainage;
        std::string why = SurveyPointFault(number, p.x, p.y, height, chainage, offset, design);
        if (!why.empty()) {
            // The skip is noted under the record number in the file, because a refused point gets
            // no point number.
            if (refused) refused->NoteSkipped(p.record, std::move(why));
            continue;
        }
        // The number advances only when the record was appended, so points left out make no gaps
        // in the numbering.
        if (points.AppendRecord(layer, number, p.x, p.y, static_cast<float>(height), empty, empty,
                                0, none, none, none, 0, false) >= 0)
            ++number;
    }
    return number;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Being an object at namespace scope, it is constructed during program start-up, without a call
// from the code here.
const DeclareImportFormat kLasFormat{{
    .command = 32951,
    .label = "LAS",
    .initialName = kLasInitialName,
    .filter = kLasFilter,
    .tail = Tail::OwnDialog,
}};

}  // namespace
}  // namespace import
