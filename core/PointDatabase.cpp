/*
 * Keeps a job's points as fixed-size records in a storage stream, with their count, extents and
 * layout in a header block that other processes can share. Open attaches the header, then Load
 * either keeps a joined header's values or sets them up from the stream. Field access goes by
 * record index through ReadAt and WriteAt. Four columns inside the records map a position in an
 * order to a record; setters that change a key re-place its entry only when asked. Deleting just
 * negates the number, and Save later drops such records and rebuilds the columns.
 */
#include "core/PointDatabase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointRecordBytes.h"
#include "core/Units.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/SharedMem.h"
#include "platform/Storage.h"

static_assert(std::endian::native == std::endian::little,
              "point records are read and written in the machine's byte order");

namespace {

// Every point header's shared-memory name ends so ("<folder>.<job>dbdata$").
constexpr const char* kMappingSuffix = "dbdata$";

using core::kBlockRecords;
using core::kRecordSize;
using core::NanAsZero;
using core::Peek;
using core::Poke;

// The Windows-1252 bytes of a text, cut to the field.
std::string FieldText(std::string_view utf8)
{
    // Converted before cutting, because the limit counts stored bytes: an é is two bytes in UTF-8
    // but one here.
    std::string bytes = platform::Utf8ToCp1252(utf8);
    if (bytes.size() > PointRecord::kTextSize) bytes.resize(PointRecord::kTextSize);
    return bytes;
}

// The same into a zero-filled field of a record; a text of ASCII alone is
// its own Windows-1252 bytes.
void PutFieldText(std::uint8_t* field, std::string_view utf8)
{
    // The ASCII path copies straight from the view and spares a conversion. Neither path writes a
    // terminator: a shorter text ends at the caller's zeros, and one that fills the field ends
    // with the field.
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::memcpy(field, utf8.data(), std::min(utf8.size(), PointRecord::kTextSize));
        return;
    }
    const std::string bytes = FieldText(utf8);
    std::memcpy(field, bytes.data(), bytes.size());
}

std::string RawText(const char* field)
{
    // strnlen stops at the field's end, since a text of full length has no terminator behind it.
    return std::string(field, strnlen(field, PointRecord::kTextSize));
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t max)
{
    if (text.size() <= max) return text;
    // text[n] is the first byte to go. While it is a continuation byte (10xxxxxx) the cut moves
    // back. For "aé", the bytes 61 C3 A9, and max 2, n starts on A9, steps to C3 and stops, so "a"
    // is kept.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

const char* const kPointZeroMessage = "point zero is not a valid point number";
const char* const kWriteProblemMessage = "Problem writing database";

}  // namespace

// ---------------------------------------------------------------------------
// PointRecord

void PointRecord::ToBytes(std::uint8_t* out) const
{
    // The fields go out one by one to fixed offsets instead of copying the struct, so padding
    // between its members never reaches the stream. Code and description go as whole fields, zeros
    // included.
    Poke(out + kLayerOffset, layer);
    Poke(out + kNumberIndexOffset, numberIndex);
    Poke(out + kChainageIndexOffset, chainageIndex);
    Poke(out + kXIndexOffset, xIndex);
    Poke(out + kYIndexOffset, yIndex);
    Poke(out + kNumberOffset, number);
    Poke(out + kXOffset, x);
    Poke(out + kYOffset, y);
    Poke(out + kHeightOffset, height);
    std::memcpy(out + kCodeOffset, code, kTextSize);
    std::memcpy(out + kDescriptionOffset, description, kTextSize);
    Poke(out + kTagOffset, tag);
    Poke(out + kChainageOffset, chainage);
    Poke(out + kOffsetOffset, offset);
    Poke(out + kDesignHeightOffset, designHeight);
    Poke(out + kFlagsOffset, flags);
}

PointRecord PointRecord::FromBytes(const std::uint8_t* in)
{
    // The counterpart of ToBytes: both must name the same offset and type for a field, or a record
    // would not survive the way out and back. The two texts may come back without a terminator.
    PointRecord r;
    r.layer = Peek<std::int32_t>(in + kLayerOffset);
    r.numberIndex = Peek<std::int32_t>(in + kNumberIndexOffset);
    r.chainageIndex = Peek<std::int32_t>(in + kChainageIndexOffset);
    r.xIndex = Peek<std::int32_t>(in + kXIndexOffset);
    r.yIndex = Peek<std::int32_t>(in + kYIndexOffset);
    r.number = Peek<std::int32_t>(in + kNumberOffset);
    r.x = Peek<double>(in + kXOffset);
    r.y = Peek<double>(in + kYOffset);
    r.height = Peek<float>(in + kHeightOffset);
    std::memcpy(r.code, in + kCodeOffset, kTextSize);
    std::memcpy(r.description, in + kDescriptionOffset, kTextSize);
    r.tag = Peek<std::uint16_t>(in + kTagOffset);
    r.chainage = Peek<float>(in + kChainageOffset);
    r.offset = Peek<float>(in + kOffsetOffset);
    r.designHeight = Peek<float>(in + kDesignHeightOffset);
    r.flags = Peek<std::uint8_t>(in + kFlagsOffset);
    return r;
}

// ---------------------------------------------------------------------------
// PointDatabaseHeader
//
// Another process may change the block at any time. The 32-bit words sit at
// 4-byte aligned offsets of a page-aligned block and are read and written
// whole (relaxed atomics), so nobody ever sees half a word; the doubles are
// copied in and out.

std::int32_t PointDatabaseHeader::LoadInt(std::size_t offset) const
{
    return __atomic_load_n(reinterpret_cast<const std::int32_t*>(m_base + offset),
                           __ATOMIC_RELAXED);
}

void PointDatabaseHeader::StoreInt(std::size_t offset, std::int32_t value)
{
    __atomic_store_n(reinterpret_cast<std::int32_t*>(m_base + offset), value, __ATOMIC_RELAXED);
}

std::uint32_t PointDatabaseHeader::GetProcessId() const
{
    return static_cast<std::uint32_t>(LoadInt(kProcessIdOffset));
}
void PointDatabaseHeader::SetProcessId(std::uint32_t pid)
{
    StoreInt(kProcessIdOffset, static_cast<std::int32_t>(pid));
}
std::int32_t PointDatabaseHeader::GetAttachCount() const
{
    return LoadInt(kAttachCountOffset);
}
void PointDatabaseHeader::SetAttachCount(std::int32_t count)
{
    StoreInt(kAttachCountOffset, count);
}
bool PointDatabaseHeader::GetExtentsDirty() const
{
    return LoadInt(kExtentsDirtyOffset) != 0;
}
void PointDatabaseHeader::SetExtentsDirty(bool dirty)
{
    StoreInt(kExtentsDirtyOffset, dirty ? 1 : 0);
}

double PointDatabaseHeader::GetExtent(Extent which) const
{
    // The extents are doubles in a row and the enum value is the slot, so slot 3 lies 24 bytes in.
    return Peek<double>(m_base + kExtentsOffset + 8 * static_cast<std::size_t>(which));
}
void PointDatabaseHeader::SetExtent(Extent which, double value)
{
    Poke(m_base + kExtentsOffset + 8 * static_cast<std::size_t>(which), value);
}

std::int32_t PointDatabaseHeader::GetRecordSize() const
{
    return LoadInt(kRecordSizeOffset);
}
void PointDatabaseHeader::SetRecordSize(std::int32_t size)
{
    StoreInt(kRecordSizeOffset, size);
}
std::int32_t PointDatabaseHeader::GetCount() const
{
    return LoadInt(kCountOffset);
}
void PointDatabaseHeader::SetCount(std::int32_t count)
{
    StoreInt(kCountOffset, count);
}
std::int32_t PointDatabaseHeader::GetModified() const
{
    return LoadInt(kModifiedOffset);
}
void PointDatabaseHeader::SetModified(std::int32_t modified)
{
    StoreInt(kModifiedOffset, modified);
}
std::int32_t PointDatabaseHeader::GetSaved() const
{
    return LoadInt(kSavedOffset);
}
void PointDatabaseHeader::SetSaved(std::int32_t saved)
{
    StoreInt(kSavedOffset, saved);
}
std::uint16_t PointDatabaseHeader::GetFieldMask() const
{
    return Peek<std::uint16_t>(m_base + kFieldMaskOffset);
}
void PointDatabaseHeader::SetFieldMask(std::uint16_t mask)
{
    Poke(m_base + kFieldMaskOffset, mask);
}
std::int32_t PointDatabaseHeader::GetReserved() const
{
    return LoadInt(kReservedOffset);
}
void PointDatabaseHeader::SetReserved(std::int32_t value)
{
    StoreInt(kReservedOffset, value);
}

std::int32_t PointDatabaseHeader::GetFieldOffset(int k) const
{
    // Out of range answers -1, the value InitHeader also gives a field the mask leaves out.
    if (k < 0 || k >= kFieldCount) return -1;
    return LoadInt(kFieldOffsetsOffset + 4 * static_cast<std::size_t>(k));
}
void PointDatabaseHeader::SetFieldOffset(int k, std::int32_t offset)
{
    if (k < 0 || k >= kFieldCount) return;
    StoreInt(kFieldOffsetsOffset + 4 * static_cast<std::size_t>(k), offset);
}

std::string PointDatabaseHeader::GetText(std::size_t offset, std::size_t size) const
{
    const char* p = reinterpret_cast<const char*>(m_base + offset);
    // Another process may have written the field, so the length is bounded by its size rather than
    // left to a terminator.
    return std::string(p, strnlen(p, size));
}

void PointDatabaseHeader::SetText(std::size_t offset, std::size_t size, const std::string& text)
{
    // Cut to size - 1, so that after the memset at least one zero ends the text; the memset also
    // clears what a longer earlier text left behind.
    const std::string cut = CutUtf8(text, size - 1);
    std::memset(m_base + offset, 0, size);
    std::memcpy(m_base + offset, cut.data(), cut.size());
}

std::string PointDatabaseHeader::GetDrive() const
{
    return GetText(kDriveOffset, kDriveSize);
}
std::string PointDatabaseHeader::GetFolder() const
{
    return GetText(kFolderOffset, kFolderSize);
}
std::string PointDatabaseHeader::GetName() const
{
    return GetText(kNameOffset, kNameSize);
}

void PointDatabaseHeader::SetPathParts(const std::string& drive, const std::string& folder,
                                       const std::string& name)
{
    SetText(kDriveOffset, kDriveSize, drive);
    SetText(kFolderOffset, kFolderSize, folder);
    SetText(kNameOffset, kNameSize, name);
}

// ---------------------------------------------------------------------------
// CPointDatabase: construction, stream access

const int CPointDatabase::kFieldWidths[16] = {4, 4, 4, 4, 4, 4, 8, 8, 4, 32, 32, 2, 4, 4, 4, 1};

CPointDatabase::CPointDatabase() = default;

CPointDatabase::~CPointDatabase()
{
    // Lowers the shared header's attach count; without it the count would go on including a
    // database that is gone.
    Detach();
}

bool CPointDatabase::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const
{
    // True only for a full read. The field readers below ignore the answer and start from a zeroed
    // value instead, so a failed seek reads as 0 or an empty text.
    if (!m_pStream) return false;
    if (m_pStream->Seek(static_cast<std::int64_t>(offset)) != platform::StorageError::None)
        return false;
    return m_pStream->Read(buffer, size) == size;
}

bool CPointDatabase::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) const
{
    // A write may move or renumber a point, so the radius index goes before the write is tried,
    // even if it then fails. m_writeFault, when set, sees offset and size and can refuse the write
    // before the stream is touched.
    if (m_radiusIndex) DropRadiusIndex();
    if (!m_pStream) return false;
    if (m_writeFault && m_writeFault(offset, size)) return false;
    if (m_pStream->Seek(static_cast<std::int64_t>(offset)) != platform::StorageError::None)
        return false;
    return m_pStream->Write(buffer, size) == platform::StorageError::None;
}

// Writes go only to existing records: an index read from a damaged column
// must never make the stream grow.
bool CPointDatabase::ValidIndex(std::int32_t index) const
{
    return index >= 0 && index < GetCount();
}

static std::uint64_t FieldPosition(std::int32_t index, std::size_t field)
{
    // Widened to 64 bits before the multiplication, which could wrap in 32 bits for a large index.
    // A negative index would become a huge position, so callers rule it out first.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) * kRecordSize + field;
}

std::int32_t CPointDatabase::ReadInt(std::int32_t index, std::size_t field) const
{
    std::int32_t value = 0;
    if (index >= 0) ReadAt(FieldPosition(index, field), &value, sizeof value);
    return value;
}

void CPointDatabase::WriteInt(std::int32_t index, std::size_t field, std::int32_t value) const
{
    if (ValidIndex(index)) WriteAt(FieldPosition(index, field), &value, sizeof value);
}

float CPointDatabase::ReadFloat(std::int32_t index, std::size_t field) const
{
    float value = 0;
    if (index >= 0) ReadAt(FieldPosition(index, field), &value, sizeof value);
    return value;
}

void CPointDatabase::WriteFloat(std::int32_t index, std::size_t field, float value) const
{
    if (ValidIndex(index)) WriteAt(FieldPosition(index, field), &value, sizeof value);
}

double CPointDatabase::ReadDouble(std::int32_t index, std::size_t field) const
{
    double value = 0;
    if (index >= 0) ReadAt(FieldPosition(index, field), &value, sizeof value);
    return value;
}

void CPointDatabase::WriteDouble(std::int32_t index, std::size_t field, double value) const
{
    if (ValidIndex(index)) WriteAt(FieldPosition(index, field), &value, sizeof value);
}

std::string CPointDatabase::ReadText(std::int32_t index, std::size_t field) const
{
    char buffer[PointRecord::kTextSize + 1] = {};
    if (index >= 0) ReadAt(FieldPosition(index, field), buffer, PointRecord::kTextSize);
    return platform::Cp1252ToUtf8(RawText(buffer));
}

void CPointDatabase::WriteText(std::int32_t index, std::size_t field, const std::string& text)
{
    // Cleared before the index is looked at, so the flag drops even when the write is then
    // refused.
    m_bUnchanged = 0;
    if (!ValidIndex(index)) return;
    const std::string bytes = FieldText(text);
    if (bytes.empty()) {
        // An empty text ends at once; the old bytes behind the terminator stay.
        const char zero = 0;
        WriteAt(FieldPosition(index, field), &zero, 1);
        return;
    }
    char buffer[PointRecord::kTextSize] = {};
    std::memcpy(buffer, bytes.data(), bytes.size());
    WriteAt(FieldPosition(index, field), buffer, sizeof buffer);
}

bool CPointDatabase::ReadRecords(std::int32_t first, std::int32_t n, std::uint8_t* out) const
{
    // Fetches n neighbouring records with one seek. The answer tells whether all bytes came from
    // the stream: BuildCornerFields gives up on false, while ForEachRecord goes on with the zeros.
    const std::size_t size = static_cast<std::size_t>(n) * kRecordSize;
    std::size_t got = 0;
    if (m_pStream && m_pStream->Seek(static_cast<std::int64_t>(FieldPosition(first, 0))) ==
                         platform::StorageError::None)
        got = m_pStream->Read(out, size);
    // What the stream does not hold reads as zeros.
    if (got < size) std::memset(out + got, 0, size - got);
    return got == size;
}

void CPointDatabase::ForEachRecord(
    const std::function<void(std::int32_t, const std::uint8_t*)>& fn) const
{
    // The count is taken once, so records that fn appends are not visited. fn gets a pointer into
    // a block that the next batch overwrites, and what fn writes to the stream does not show in
    // records already fetched. Load and ClearMarks gather indexes during the pass and write after
    // it.
    const std::int32_t count = GetCount();
    if (count <= 0) return;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(count, kBlockRecords)) *
                                    kRecordSize);
    for (std::int32_t first = 0; first < count; first += kBlockRecords) {
        const std::int32_t n = std::min(kBlockRecords, count - first);
        ReadRecords(first, n, block.data());
        for (std::int32_t k = 0; k < n; ++k)
            fn(first + k, block.data() + static_cast<std::size_t>(k) * kRecordSize);
    }
}

std::int32_t CPointDatabase::StreamRecordCount() const
{
    if (!m_pStream) return 0;
    const std::uint32_t low = static_cast<std::uint32_t>(m_pStream->Size() & 0xffffffffu);
    return static_cast<std::int32_t>(low / kRecordSize);
}

// ---------------------------------------------------------------------------
// Count and header

std::int32_t CPointDatabase::GetCount() const
{
    if (!m_pHeader) return 0;
    const std::int32_t n = m_header.GetCount();
    // m_nKnownCount is the last count this object set or checked, so the stream's size is asked
    // only when the header shows another. If the header says 120 and the stream holds 100 records,
    // the answer is 100 and nothing is remembered, so the next call checks again.
    if (n == m_nKnownCount) return n;
    // A count we did not set ourselves (another database object, perhaps in
    // another process, wrote it): never trust it beyond our own stream.
    if (n <= 0) return 0;
    const std::int32_t records = StreamRecordCount();
    if (n > records) return records;
    m_nKnownCount = n;
    return n;
}

void CPointDatabase::SetHeaderCount(std::int32_t count)
{
    // Both are set together: a count written to the header alone would be checked against the
    // stream by GetCount. Counts are to be changed through here.
    m_nKnownCount = count;
    if (m_pHeader) m_header.SetCount(count);
}

std::string CPointDatabase::GetMappingName() const
{
    return m_strMappingBase + "$";  // ends in kMappingSuffix
}

namespace {

// The folder a job lies in as the system resolves it: absolute, without
// links, "." or "..", with a trailing '/'. A folder that cannot be resolved
// (it does not exist) is made absolute as it stands.
std::string RealFolder(const std::string& folder)
{
    const std::string asked = folder.empty() ? std::string(".") : folder;
    if (char* real = ::realpath(asked.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        if (resolved.empty() || resolved.back() != '/') resolved += '/';
        return resolved;
    }
    if (!folder.empty() && folder.front() == '/') return folder;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return folder;
    // With /work as the current folder, a missing "new/" becomes "/work/new/".
    std::string absolute = cwd;
    if (absolute.back() != '/') absolute += '/';
    return absolute + folder;
}

// The path parts as the header keeps them (each cut to its field).
bool HeaderHoldsPath(const PointDatabaseHeader& header, const std::string& drive,
                     const std::string& folder, const std::string& name)
{
    // The asked parts go through SetPathParts on a scratch header, so they are cut just as the
    // stored ones were. Compared uncut, a job with an overlong folder would not know its own
    // header again.
    std::uint8_t scratch[PointDatabaseHeader::kSize] = {};
    PointDatabaseHeader expected(scratch);
    expected.SetPathParts(drive, folder, name);
    return header.GetDrive() == expected.GetDrive() && header.GetFolder() == expected.GetFolder() &&
           header.GetName() == expected.GetName();
}

}  // namespace

void CPointDatabase::AttachHeader()
{
    if (m_pHeader) Detach();
    m_bJoinedExisting = 0;
    m_nKnownCount = -1;
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    m_nProcessId = pid;
    bool joined = false;
    std::string error;
    // Headers of jobs whose processes were killed would stay in memory until
    // their job is opened again; every open clears them away.
    platform::RemoveStaleSharedBlocks(kMappingSuffix);
    // A header is joined only when it is this job's: one whose stored path
    // differs (another job whose name maps to the same object) is left alone.
    bool foreign = false;
    // The callback fills a new block or joins a present one. A new header starts with an attach
    // count of 1, the next to join makes it 2, and Detach takes its one away again. A foreign
    // block is left before anything is written to it.
    m_block = platform::SharedBlock::Open(
        GetMappingName(), PointDatabaseHeader::kSize,
        [&](void* data, bool created) {
            PointDatabaseHeader header(data);
            if (!created &&
                !HeaderHoldsPath(header, m_strDrivePart, m_strFolderPart, m_strNamePart)) {
                foreign = true;
                return;
            }
            joined = !created;
            header.SetProcessId(pid);
            header.SetAttachCount(created ? 1 : header.GetAttachCount() + 1);
            if (created) header.SetPathParts(m_strDrivePart, m_strFolderPart, m_strNamePart);
        },
        &error);
    if (foreign) {
        // Closing leaves the other job's header as it was.
        platform::SharedBlock::Close(std::move(m_block), [](void*) {});
        // The job goes on with a zeroed header in its own memory. m_bJoinedExisting stays 0, so
        // Open and Load set it up like a new shared one.
        m_privateHeader = std::make_unique<std::uint8_t[]>(PointDatabaseHeader::kSize);
        m_pHeader = m_privateHeader.get();
        PointDatabaseHeader header(m_pHeader);
        header.SetProcessId(pid);
        header.SetAttachCount(1);
        header.SetPathParts(m_strDrivePart, m_strFolderPart, m_strNamePart);
    } else if (m_block) {
        m_pHeader = m_block->Data();
        m_bJoinedExisting = joined ? 1 : 0;
    } else {
        // The job still works, only without sharing its header.
        m_privateHeader = std::make_unique<std::uint8_t[]>(PointDatabaseHeader::kSize);
        m_pHeader = m_privateHeader.get();
        PointDatabaseHeader header(m_pHeader);
        header.SetProcessId(pid);
        header.SetAttachCount(1);
        platform::CurrentPrompt().Message(
            "The points of this job cannot be shared with other programs (" + error + ").");
    }
    // m_header is a view on m_pHeader and has to be set again whenever that pointer changes; the
    // accessors go through it.
    m_header = PointDatabaseHeader(m_pHeader);
}

void CPointDatabase::Detach()
{
    // Done even without a header, since the radius index belongs to this object. A second Detach
    // ends at the next line, so the shared count falls once per attach.
    DropRadiusIndex();
    if (!m_pHeader) return;
    if (m_block) {
        platform::SharedBlock::Close(std::move(m_block), [](void* data) {
            PointDatabaseHeader header(data);
            header.SetAttachCount(header.GetAttachCount() - 1);
        });
    }
    m_privateHeader.reset();
    m_pHeader = nullptr;
    m_header = PointDatabaseHeader(nullptr);
    m_nKnownCount = -1;
}

void CPointDatabase::InitHeader(std::uint16_t fieldMask)
{
    if (!m_pHeader) return;
    m_header.SetFieldMask(fieldMask);
    m_header.SetReserved(0);
    for (int k = 0; k < PointDatabaseHeader::kFieldCount; ++k) m_header.SetFieldOffset(k, -1);
    m_header.SetModified(0);
    SetHeaderCount(0);
    m_header.SetSaved(0);
    std::int32_t size = 0;
    // Offsets are handed out to the fields in the mask in order, each after the last. With only
    // bits 6, 7 and 8 set (widths 8, 8 and 4) they get 0, 8 and 16 and size ends at 20; the others
    // keep -1.
    for (int k = 0; k < PointDatabaseHeader::kFieldCount; ++k) {
        if (fieldMask & (1u << k)) {
            m_header.SetFieldOffset(k, size);
            size += kFieldWidths[k];
        }
    }
    // The size is rounded up to the next power of two, from 4 to 128: 20 gives 32, and all sixteen
    // widths, 123 together, give 128. It goes into the header only; positions in the stream are
    // reckoned with kRecordSize whatever the mask.
    std::int32_t rounded = 4;
    if (size > 64)
        rounded = 128;
    else if (size > 32)
        rounded = 64;
    else if (size > 16)
        rounded = 32;
    else if (size > 8)
        rounded = 16;
    else if (size > 4)
        rounded = 8;
    m_header.SetRecordSize(rounded);
    using E = PointDatabaseHeader::Extent;
    // Minimum and maximum start the wrong way round, so the first real value replaces both.
    for (E min : {E::MinX, E::MinY, E::MinHeight, E::MinDesignHeight})
        m_header.SetExtent(min, kNoValue);
    for (E max : {E::MaxX, E::MaxY, E::MaxHeight, E::MaxDesignHeight})
        m_header.SetExtent(max, -kNoValue);
    m_header.SetExtentsDirty(false);
}

// ---------------------------------------------------------------------------
// Lifecycle

bool CPointDatabase::Open(platform::Storage* job, platform::Stream* stream, CLayerTable* layers,
                          const std::string& drive, const std::string& folder,
                          const std::string& name, std::int32_t fieldMask)
{
    if (m_pHeader) Detach();
    m_pJob = job;
    m_pStream = stream;
    m_pLayers = layers;
    m_strPath = drive + folder + name + ".dbdata";
    // The header is named after the job's real folder: two jobs never share
    // one because their folders are spelt alike or were given relative.
    m_strDrivePart = drive;
    // With a drive the folder is taken as given; only without one is it resolved on this system.
    m_strFolderPart = drive.empty() ? RealFolder(folder) : folder;
    m_strNamePart = name;
    // With GetMappingName's "$" the name ends in "dbdata$", the ending by which AttachHeader
    // clears stale blocks; change one and the other has to follow.
    m_strMappingBase = drive + m_strFolderPart + "." + name + "dbdata";
    AttachHeader();
    // A joined header is in use with its creator's values, so only a fresh one is emptied.
    if (!m_bJoinedExisting) {
        m_header.SetModified(0);
        SetHeaderCount(0);
        m_header.SetPathParts(m_strDrivePart, m_strFolderPart, m_strNamePart);
    }
    return Load(m_strPath, fieldMask);
}

bool CPointDatabase::Load(const std::string& path, std::int32_t fieldMask)
{
    DropRadiusIndex();
    // 0 stands for no save yet, so SavedAsTheyAre answers false until the next Save.
    m_savedRevision = 0;
    m_nImported = 0;
    m_strPath = path;
    m_bAttributeRowsDropped = false;
    if (!m_pHeader || !m_pStream) return false;
    if (m_bJoinedExisting) {
        // Count, extents and layout are those the creator of the header keeps.
        m_nKnownCount = -1;
        return true;
    }
    if (fieldMask == 0) {
        SetHeaderCount(0);
        return true;
    }
    InitHeader(static_cast<std::uint16_t>(fieldMask));
    // Comes after InitHeader, which sets the count to 0. The dirty flag leaves the extents to the
    // first call that asks for them.
    SetHeaderCount(StreamRecordCount());
    m_header.SetExtentsDirty(true);
    m_header.SetModified(0);

    // Fixed points live on the locked layer "$FIXED".
    std::vector<std::int32_t> fixed;
    ForEachRecord([&](std::int32_t i, const std::uint8_t* rec) {
        if (rec[PointRecord::kFlagsOffset] & PointRecord::kFlagFixed) fixed.push_back(i);
    });
    if (!fixed.empty() && m_pLayers) {
        const int layer = m_pLayers->FindOrAdd("$FIXED");
        m_pLayers->LockLayer(layer);
        // WriteInt leaves the header's modified flag alone, so moving points to this layer while
        // loading does not mark the job as modified.
        for (std::int32_t i : fixed) WriteInt(i, PointRecord::kLayerOffset, layer);
    }
    RebuildIndexes(nullptr);
    return true;
}

bool CPointDatabase::SavedAsTheyAre() const
{
    // The count is compared as well because it lives in the header and can change without a write
    // to the stream. A saved revision of 0 means there is nothing to compare with.
    return m_pStream && m_savedRevision != 0 && m_pStream->Revision() == m_savedRevision &&
           m_savedCount == GetCount();
}

void CPointDatabase::RemoveDeletedAttributeRows()
{
    // The flag makes the rows go once per save. If records 2 and 5 are deleted and their rows are
    // taken out here, the same marks applied again by CompactRecords would no longer match the
    // rows; it looks at m_bAttributeRowsDropped first and clears it for the next save.
    if (!m_pAttributes || m_bAttributeRowsDropped || !m_pHeader) return;
    // Records compacted by the last save and not changed since hold no
    // deleted point.
    if (SavedAsTheyAre()) return;
    std::vector<bool> dropped(static_cast<std::size_t>(std::max(0, GetCount())));
    // The compaction drops records numbered 0 as well as the deleted ones.
    ForEachRecord([&](std::int32_t i, const std::uint8_t* rec) {
        dropped[static_cast<std::size_t>(i)] =
            Peek<std::int32_t>(rec + PointRecord::kNumberOffset) <= 0;
    });
    m_pAttributes->RemoveDeletedRows(dropped);
    m_bAttributeRowsDropped = true;
}

bool CPointDatabase::CompactRecords()
{
    const std::int32_t count = GetCount();
    const std::uint16_t mask = m_header.GetFieldMask();
    if (mask == 0xffff) {
        // Records of every field, none deleted: the compaction would write
        // them back as they are.
        bool anyDropped = false;
        ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
            anyDropped = anyDropped || Peek<std::int32_t>(rec + PointRecord::kNumberOffset) <= 0;
        });
        if (!anyDropped) {
            // Whatever lies beyond the records goes, as the compaction's
            // write would leave it.
            const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kRecordSize;
            if (m_pStream->Size() != bytes &&
                m_pStream->SetSize(bytes) != platform::StorageError::None)
                platform::CurrentPrompt().Message(kWriteProblemMessage);
            SetHeaderCount(count);
            m_header.SetExtentsDirty(true);
            m_bAttributeRowsDropped = false;
            return true;
        }
    }
    std::vector<std::uint8_t> live;
    std::vector<bool> dropped;
    try {
        // live is reserved in full, so a lack of memory shows here, while the stream is still
        // untouched, and not in the middle of the pass.
        live.reserve(static_cast<std::size_t>(count) * kRecordSize);
        dropped.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        platform::CurrentPrompt().Message(kWriteProblemMessage);
        return false;
    }
    std::uint8_t buffer[kRecordSize];
    // Numbers 5, -7, 0 and 9 leave the records of 5 and 9 in live, in that order, and dropped as
    // false, true, true, false; kept becomes 2.
    ForEachRecord([&](std::int32_t i, const std::uint8_t* rec) {
        const std::int32_t number = Peek<std::int32_t>(rec + PointRecord::kNumberOffset);
        if (number <= 0) {
            dropped[static_cast<std::size_t>(i)] = true;
            return;
        }
        if (mask == 0xffff) {
            live.insert(live.end(), rec, rec + kRecordSize);
            return;
        }
        // A field outside the mask is blanked but keeps its place, as offset moves on by the width
        // either way. With only bit 6 set, bytes 24 to 31 are copied and the rest is zero.
        std::memset(buffer, 0, sizeof buffer);
        std::size_t offset = 0;
        for (int k = 0; k < 16; ++k) {
            const std::size_t width = static_cast<std::size_t>(kFieldWidths[k]);
            if (mask & (1u << k)) std::memcpy(buffer + offset, rec + offset, width);
            offset += width;
        }
        live.insert(live.end(), buffer, buffer + kRecordSize);
    });
    // All live records go to the stream in one write, so a failed write leaves
    // every record where it was.
    if (!live.empty() && !WriteAt(0, live.data(), live.size())) {
        platform::CurrentPrompt().Message(kWriteProblemMessage);
        return false;
    }
    const std::int32_t kept = static_cast<std::int32_t>(live.size() / kRecordSize);
    // Cut only after the write, so the live records are in front before the old tail goes.
    if (m_pStream->SetSize(live.size()) != platform::StorageError::None) {
        platform::CurrentPrompt().Message(kWriteProblemMessage);
    }
    SetHeaderCount(kept);
    m_header.SetExtentsDirty(true);
    if (m_pAttributes && !m_bAttributeRowsDropped) m_pAttributes->RemoveDeletedRows(dropped);
    m_bAttributeRowsDropped = false;
    return true;
}

std::int32_t CPointDatabase::Save(std::int32_t)
{
    // Answers -1 when saved and 0 when there was nothing to save or the compaction failed; an
    // empty database counts as nothing to save.
    if (!m_pHeader || !m_pStream || GetCount() == 0) return 0;
    if (SavedAsTheyAre()) {
        // Compacted and sorted by the last save and not changed since.
        m_bAttributeRowsDropped = false;
    } else {
        if (!CompactRecords()) return 0;
        // The compaction moved records, so the entries in the columns name old places until they
        // are rebuilt.
        RebuildIndexes(nullptr);
    }
    m_header.SetSaved(-1);
    m_header.SetModified(0);
    // Taken last: the compaction and the rebuild write to the stream themselves, and an earlier
    // revision would not match again.
    m_savedRevision = m_pStream->Revision();
    m_savedCount = GetCount();
    return -1;
}

void CPointDatabase::Reload()
{
    if (!m_pHeader) return;
    // Saves, lets the header go and attaches it again under the name the last Open built. If the
    // block is still held elsewhere it is joined and Load keeps its values; otherwise a fresh
    // header is set up from the stream just saved.
    Save(1);
    Detach();
    AttachHeader();
    if (!m_bJoinedExisting) {
        m_header.SetModified(0);
        SetHeaderCount(0);
        m_header.SetPathParts(m_strDrivePart, m_strFolderPart, m_strNamePart);
    }
    Load(m_strPath, kAllFields);
}

std::int32_t CPointDatabase::Clear()
{
    // SetSize does not pass through WriteAt, which otherwise drops the radius index, so it is
    // dropped here.
    DropRadiusIndex();
    if (m_pStream) m_pStream->SetSize(0);
    if (m_pHeader) {
        SetHeaderCount(0);
        m_header.SetExtentsDirty(true);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Adding points

std::int32_t CPointDatabase::AddPoint(const std::string& layerName, const std::int32_t& number,
                                      double x, double y, float height, const std::string& code,
                                      const std::string& description, std::int32_t tag,
                                      float chainage, float offset, float designHeight,
                                      std::uint8_t flags, bool resort, bool)
{
    // A number of 0 goes on to AppendRecord all the same, which tells the user and answers -1. An
    // empty layer name means the default layer, and without a layer table the layer stays 0.
    std::int32_t layer = 0;
    // A refused point adds no layer.
    if (number != 0) {
        KeepOnGrid(x, y);
        const std::string name = layerName.empty() ? kDefaultLayerName : layerName;
        if (m_pLayers) layer = m_pLayers->FindOrAdd(name);
    }
    const std::int32_t index = AppendRecord(layer, number, x, y, height, code, description,
                                            static_cast<std::uint16_t>(tag), chainage, offset,
                                            designHeight, flags, resort);
    if (index >= 0 && m_pHeader) m_header.SetProcessId(m_nProcessId);
    return index;
}

std::int32_t CPointDatabase::AppendRecord(std::int32_t layer, const std::int32_t& number, double x,
                                          double y, float height, const std::string& code,
                                          const std::string& description, std::uint16_t tag,
                                          float chainage, float offset, float designHeight,
                                          std::uint8_t flags, bool resort)
{
    if (number == 0) {
        platform::CurrentPrompt().Message(kPointZeroMessage);
        return -1;
    }
    if (!m_pHeader || !m_pStream) return -1;
    KeepOnGrid(x, y);
    const std::int32_t i = GetCount();
    if (i == std::numeric_limits<std::int32_t>::max()) return -1;

    std::uint8_t bytes[kRecordSize];
    EncodeNewRecord(bytes, i, layer, number, x, y, height, code, description, tag, chainage, offset,
                    designHeight, flags);
    // Written directly, since WriteInt and its like refuse an index not yet counted. The count is
    // raised only after the bytes are in, so a failed write leaves no counted record without
    // content.
    if (!WriteAt(FieldPosition(i, 0), bytes, kRecordSize)) return -1;
    SetHeaderCount(i + 1);
    m_bUnchanged = 0;

    using E = PointDatabaseHeader::Extent;
    // Without resort the new record keeps its own index as its entry in the four columns, so no
    // record is missing from them, but they may be out of order until a rebuild. Many points can
    // thus be added with one rebuild at the end.
    if (resort) ResortNumberEntry(i);
    Widen(E::MinX, E::MaxX, x, false);
    if (resort) ResortXEntry(i);
    Widen(E::MinY, E::MaxY, y, false);
    if (resort) ResortYEntry(i);
    Widen(E::MinHeight, E::MaxHeight, height, true);
    if (resort) ResortChainageEntry(i);
    Widen(E::MinDesignHeight, E::MaxDesignHeight, designHeight, true);
    m_header.SetExtentsDirty(true);
    return i;
}

void CPointDatabase::EncodeNewRecord(std::uint8_t* out, std::int32_t index, std::int32_t layer,
                                     std::int32_t number, double x, double y, float height,
                                     std::string_view code, std::string_view description,
                                     std::uint16_t tag, float chainage, float offset,
                                     float designHeight, std::uint8_t flags)
{
    // The zeros also end texts that are shorter than their field, which PutFieldText relies on.
    std::memset(out, 0, kRecordSize);
    Poke(out + PointRecord::kLayerOffset, layer);
    Poke(out + PointRecord::kNumberIndexOffset, index);
    Poke(out + PointRecord::kChainageIndexOffset, index);
    Poke(out + PointRecord::kXIndexOffset, index);
    Poke(out + PointRecord::kYIndexOffset, index);
    Poke(out + PointRecord::kNumberOffset, number);
    Poke(out + PointRecord::kXOffset, x);
    Poke(out + PointRecord::kYOffset, y);
    Poke(out + PointRecord::kHeightOffset, height);
    if (!code.empty()) PutFieldText(out + PointRecord::kCodeOffset, code);
    if (!description.empty()) PutFieldText(out + PointRecord::kDescriptionOffset, description);
    Poke(out + PointRecord::kTagOffset, tag);
    Poke(out + PointRecord::kChainageOffset, chainage);
    Poke(out + PointRecord::kOffsetOffset, offset);
    Poke(out + PointRecord::kDesignHeightOffset, designHeight);
    // A design height of 12.5 beside a height that is no value sets the flag. SetHeight does not
    // clear it, so a height filled in later leaves GetSurfaceHeight answering 12.5.
    if (std::fabs(designHeight) < kNoValueLimit && std::fabs(height) > kNoValueLimit)
        flags |= PointRecord::kFlagDesignPreferred;
    Poke(out + PointRecord::kFlagsOffset, flags);
}

bool CPointDatabase::CopyRecords(std::vector<std::uint8_t>& out, std::uint64_t& revision) const
{
    if (!m_pHeader || !m_pStream) return false;
    // Read before the bytes, so TakeNewRecords can tell by it whether the stream changed after the
    // copy began. The records are appended to what out already holds.
    revision = m_pStream->Revision();
    const std::int32_t count = GetCount();
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count) * kRecordSize);
    if (count > 0) ReadRecords(0, count, out.data() + at);
    return true;
}

bool CPointDatabase::TakeNewRecords(std::vector<std::uint8_t>&& records, std::int32_t present,
                                    std::uint64_t revision, const NewExtents& extents, bool rebuild)
{
    // The buffer holds the `present` records copied earlier and the new ones behind them. Nothing
    // new counts as success and leaves the stream alone.
    if (!m_pHeader || !m_pStream || present < 0) return false;
    const std::size_t total = records.size() / kRecordSize;
    if (total <= static_cast<std::size_t>(present)) return true;
    if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    const std::size_t presentBytes = static_cast<std::size_t>(present) * kRecordSize;
    const std::size_t newBytes = (total - static_cast<std::size_t>(present)) * kRecordSize;
    std::int32_t count = static_cast<std::int32_t>(total);
    bool written = false;
    // The stream is replaced whole only if revision, count and size still match the copy;
    // otherwise overwriting would lose what was written since. A set m_writeFault takes the other
    // branch, where WriteAt consults it.
    if (!m_writeFault && m_pStream->Revision() == revision && GetCount() == present &&
        m_pStream->Size() == presentBytes) {
        // The stream holds just the records copied: the records, their
        // columns built here, take the place of its bytes.
        DropRadiusIndex();
        if (rebuild) BuildColumns(nullptr, false, records.data(), count);
        rebuild = false;
        written = m_pStream->Assign(std::move(records)) == platform::StorageError::None ||
                  WriteAt(0, records.data(), presentBytes + newBytes);
    } else {
        // The new records go after whatever the stream now counts.
        const std::int32_t first = GetCount();
        if (static_cast<std::size_t>(first) + (total - static_cast<std::size_t>(present)) >
            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        std::uint8_t* fresh = records.data() + presentBytes;
        // The entries fit records that directly follow the copied ones. With 100 copied, 3 new and
        // 105 now in the stream, the new records become 105 to 107, their entries are set to those
        // indexes and the count becomes 108.
        if (first != present)
            for (std::size_t k = 0; k < total - static_cast<std::size_t>(present); ++k) {
                const auto index = static_cast<std::int32_t>(static_cast<std::size_t>(first) + k);
                std::uint8_t* rec = fresh + k * kRecordSize;
                Poke(rec + PointRecord::kNumberIndexOffset, index);
                Poke(rec + PointRecord::kChainageIndexOffset, index);
                Poke(rec + PointRecord::kXIndexOffset, index);
                Poke(rec + PointRecord::kYIndexOffset, index);
            }
        count = first + static_cast<std::int32_t>(total - static_cast<std::size_t>(present));
        written = WriteAt(FieldPosition(first, 0), fresh, newBytes);
    }
    if (!written) return false;
    SetHeaderCount(count);
    m_bUnchanged = 0;
    using E = PointDatabaseHeader::Extent;
    const E mins[4] = {E::MinX, E::MinY, E::MinHeight, E::MinDesignHeight};
    const E maxs[4] = {E::MaxX, E::MaxY, E::MaxHeight, E::MaxDesignHeight};
    // Element k of low and high stands for x, y, height and design height in this order. The merge
    // can only widen; the dirty flag set below brings the exact extents on the next request.
    for (int k = 0; k < 4; ++k) {
        if (extents.low[k] < m_header.GetExtent(mins[k]))
            m_header.SetExtent(mins[k], extents.low[k]);
        if (extents.high[k] > m_header.GetExtent(maxs[k]))
            m_header.SetExtent(maxs[k], extents.high[k]);
    }
    m_header.SetExtentsDirty(true);
    m_header.SetProcessId(m_nProcessId);
    if (rebuild) RebuildIndexes(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Field access

std::int32_t CPointDatabase::GetLayer(std::int32_t index) const
{
    const std::int32_t layer = ReadInt(index, PointRecord::kLayerOffset);
    // As unsigned, a negative layer becomes very large, -1 for example 4294967295, so one
    // comparison catches both ends. The record is set to layer 0 in the stream, so this read can
    // write and with that drop the radius index.
    if (m_pLayers &&
        static_cast<std::uint32_t>(layer) >= static_cast<std::uint32_t>(m_pLayers->GetCount())) {
        WriteInt(index, PointRecord::kLayerOffset, 0);
        return 0;
    }
    return layer;
}

void CPointDatabase::SetLayer(std::int32_t index, std::int32_t layer)
{
    WriteInt(index, PointRecord::kLayerOffset, layer);
}

std::int32_t CPointDatabase::GetByNumberIndex(std::int32_t position) const
{
    // A position is a place in the order, not a record. The entry lies in the record at that
    // position but may name another: if the column reads 2, 0, 1, record 2 comes first. The order
    // goes by the number without its sign, which FindFreeNumbers needs for its search.
    return ReadInt(position, PointRecord::kNumberIndexOffset);
}
void CPointDatabase::SetByNumberIndex(std::int32_t position, std::int32_t record)
{
    WriteInt(position, PointRecord::kNumberIndexOffset, record);
}
std::int32_t CPointDatabase::GetByChainageIndex(std::int32_t position) const
{
    return ReadInt(position, PointRecord::kChainageIndexOffset);
}
void CPointDatabase::SetByChainageIndex(std::int32_t position, std::int32_t record)
{
    WriteInt(position, PointRecord::kChainageIndexOffset, record);
}
std::int32_t CPointDatabase::GetByXIndex(std::int32_t position) const
{
    return ReadInt(position, PointRecord::kXIndexOffset);
}
void CPointDatabase::SetByXIndex(std::int32_t position, std::int32_t record)
{
    WriteInt(position, PointRecord::kXIndexOffset, record);
}
std::int32_t CPointDatabase::GetByYIndex(std::int32_t position) const
{
    return ReadInt(position, PointRecord::kYIndexOffset);
}
void CPointDatabase::SetByYIndex(std::int32_t position, std::int32_t record)
{
    WriteInt(position, PointRecord::kYIndexOffset, record);
}

const CPointDatabase::CornerFields* CPointDatabase::CurrentCornerFields(std::int32_t index) const
{
    // Looks in a memory copy of number, height and design height, kept for one revision of the
    // stream. Null sends the caller to the stream, so a missing copy costs time, not the answer.
    if (!m_pStream || index < 0) return nullptr;
    const std::uint64_t revision = m_pStream->Revision();
    if (revision == 0) return nullptr;
    if (revision != m_cornerFieldsRevision) {
        if (revision != m_cornerReadsRevision) {
            // The bytes changed: what was copied is of no more use.
            m_cornerReadsRevision = revision;
            m_cornerReads = 0;
            m_cornerFieldsRevision = 0;
            // Swapping with an empty vector gives the memory back, which clear would keep.
            std::vector<CornerFields>().swap(m_cornerFields);
        }
        const std::uint64_t records = m_pStream->Size() / kRecordSize;
        // The copy pays only when many reads follow, so reads of the same revision are counted
        // first: 5,000 records wait for the 5,000th read, 200 records for the 1,024th. The counter
        // then starts again, so a failed build is not retried on every read.
        if (++m_cornerReads < std::max<std::uint64_t>(records, 1024)) return nullptr;
        m_cornerReads = 0;
        if (!BuildCornerFields(revision)) return nullptr;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    return at < m_cornerFields.size() ? &m_cornerFields[at] : nullptr;
}

bool CPointDatabase::BuildCornerFields(std::uint64_t revision) const
{
    const std::uint64_t whole = m_pStream->Size() / kRecordSize;
    const std::int32_t n = static_cast<std::int32_t>(
        std::min<std::uint64_t>(whole, std::numeric_limits<std::int32_t>::max()));
    // Filled as a local vector and moved in last, so a read that fails midway leaves no partly
    // filled copy in use.
    std::vector<CornerFields> fields;
    std::vector<std::uint8_t> block;
    try {
        fields.resize(static_cast<std::size_t>(n));
        block.resize(static_cast<std::size_t>(std::min(n, kBlockRecords)) * kRecordSize);
    } catch (const std::bad_alloc&) {
        return false;  // the stream answers instead
    }
    for (std::int32_t first = 0; first < n; first += kBlockRecords) {
        const std::int32_t count = std::min(kBlockRecords, n - first);
        if (!ReadRecords(first, count, block.data())) return false;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::uint8_t* record = block.data() + static_cast<std::size_t>(k) * kRecordSize;
            CornerFields& f = fields[static_cast<std::size_t>(first + k)];
            std::memcpy(&f.number, record + PointRecord::kNumberOffset, sizeof f.number);
            std::memcpy(&f.height, record + PointRecord::kHeightOffset, sizeof f.height);
            std::memcpy(&f.designHeight, record + PointRecord::kDesignHeightOffset,
                        sizeof f.designHeight);
        }
    }
    m_cornerFields = std::move(fields);
    m_cornerFieldsRevision = revision;
    return true;
}

std::int32_t CPointDatabase::GetPointNumber(std::int32_t index) const
{
    if (const CornerFields* f = CurrentCornerFields(index)) return f->number;
    return ReadInt(index, PointRecord::kNumberOffset);
}

void CPointDatabase::SetPointNumber(std::int32_t index, std::int32_t number, bool resort)
{
    m_bUnchanged = 0;
    WriteInt(index, PointRecord::kNumberOffset, number);
    // Without resort the column keeps its old order, and a search that relies on it can miss until
    // it is put right.
    if (resort) ResortNumberEntry(index);
}

double CPointDatabase::GetX(std::int32_t index) const
{
    // RecalcExtentsNow reads coordinates the same way, so a point stored as NaN lies at 0 in both.
    return NanAsZero(ReadDouble(index, PointRecord::kXOffset));
}

void CPointDatabase::SetX(std::int32_t index, double x, bool resort)
{
    m_bUnchanged = 0;
    WriteDouble(index, PointRecord::kXOffset, x);
    Widen(PointDatabaseHeader::MinX, PointDatabaseHeader::MaxX, x, false);
    if (resort) ResortXEntry(index);
}

double CPointDatabase::GetY(std::int32_t index) const
{
    return NanAsZero(ReadDouble(index, PointRecord::kYOffset));
}

void CPointDatabase::SetY(std::int32_t index, double y, bool resort)
{
    m_bUnchanged = 0;
    WriteDouble(index, PointRecord::kYOffset, y);
    Widen(PointDatabaseHeader::MinY, PointDatabaseHeader::MaxY, y, false);
    if (resort) ResortYEntry(index);
}

double CPointDatabase::GetHeight(std::int32_t index) const
{
    if (const CornerFields* f = CurrentCornerFields(index)) return f->height;
    return ReadFloat(index, PointRecord::kHeightOffset);
}

void CPointDatabase::SetHeight(std::int32_t index, float height)
{
    m_bUnchanged = 0;
    WriteFloat(index, PointRecord::kHeightOffset, height);
    Widen(PointDatabaseHeader::MinHeight, PointDatabaseHeader::MaxHeight, height, true);
}

std::string CPointDatabase::GetCode(std::int32_t index) const
{
    return ReadText(index, PointRecord::kCodeOffset);
}
void CPointDatabase::SetCode(std::int32_t index, const std::string& code)
{
    WriteText(index, PointRecord::kCodeOffset, code);
}
std::string CPointDatabase::GetDescription(std::int32_t index) const
{
    return ReadText(index, PointRecord::kDescriptionOffset);
}
void CPointDatabase::SetDescription(std::int32_t index, const std::string& description)
{
    WriteText(index, PointRecord::kDescriptionOffset, description);
}

std::uint16_t CPointDatabase::GetTag(std::int32_t index) const
{
    std::uint16_t tag = 0;
    if (index >= 0) ReadAt(FieldPosition(index, PointRecord::kTagOffset), &tag, sizeof tag);
    return tag;
}

void CPointDatabase::SetTag(std::int32_t index, std::uint16_t tag)
{
    m_bUnchanged = 0;
    if (ValidIndex(index)) WriteAt(FieldPosition(index, PointRecord::kTagOffset), &tag, sizeof tag);
}

double CPointDatabase::GetChainage(std::int32_t index) const
{
    return ReadFloat(index, PointRecord::kChainageOffset);
}

void CPointDatabase::SetChainage(std::int32_t index, float chainage, bool resort)
{
    m_bUnchanged = 0;
    WriteFloat(index, PointRecord::kChainageOffset, chainage);
    if (resort) ResortChainageEntry(index);
}

double CPointDatabase::GetOffset(std::int32_t index) const
{
    return ReadFloat(index, PointRecord::kOffsetOffset);
}

void CPointDatabase::SetOffset(std::int32_t index, float offset, bool resort)
{
    m_bUnchanged = 0;
    WriteFloat(index, PointRecord::kOffsetOffset, offset);
    // There is no column for offsets; a changed offset re-places the record in the chainage
    // column.
    if (resort) ResortChainageEntry(index);
}

double CPointDatabase::GetDesignHeight(std::int32_t index) const
{
    if (const CornerFields* f = CurrentCornerFields(index)) return f->designHeight;
    return ReadFloat(index, PointRecord::kDesignHeightOffset);
}

void CPointDatabase::SetDesignHeight(std::int32_t index, float designHeight)
{
    m_bUnchanged = 0;
    WriteFloat(index, PointRecord::kDesignHeightOffset, designHeight);
    Widen(PointDatabaseHeader::MinDesignHeight, PointDatabaseHeader::MaxDesignHeight, designHeight,
          true);
}

std::uint8_t CPointDatabase::GetFlags(std::int32_t index) const
{
    std::uint8_t flags = 0;
    if (index >= 0) ReadAt(FieldPosition(index, PointRecord::kFlagsOffset), &flags, 1);
    return flags;
}

void CPointDatabase::SetFlags(std::int32_t index, std::uint8_t flags)
{
    m_bUnchanged = 0;
    if (ValidIndex(index)) WriteAt(FieldPosition(index, PointRecord::kFlagsOffset), &flags, 1);
}

PointRecord CPointDatabase::GetRecord(std::int32_t index) const
{
    // Zeroed first, so a negative index gives a record of zeros, whose number 0 belongs to no
    // point.
    std::uint8_t bytes[kRecordSize] = {};
    if (index >= 0) ReadAt(FieldPosition(index, 0), bytes, kRecordSize);
    return PointRecord::FromBytes(bytes);
}

// ---------------------------------------------------------------------------
// Derived values and layers

double CPointDatabase::GetSurfaceHeight(std::int32_t index) const
{
    const double height = GetHeight(index);
    const double design = GetDesignHeight(index);
    const double h = std::fabs(height);
    const double d = std::fabs(design);
    // With only one valid height that one is the surface. With both, say height 10.2 and design
    // 10.5, the flag decides: 10.5 when set, 10.2 when clear. With neither, the answer is no value
    // rather than 0, which would be a real height.
    if (h > kNoValueLimit && d > kNoValueLimit) return kNoValue;
    if (h < kNoValueLimit && d < kNoValueLimit)
        return (GetFlags(index) & PointRecord::kFlagDesignPreferred) ? design : height;
    return h < kNoValueLimit ? height : design;
}

std::int16_t CPointDatabase::IsLayerLocked(std::int32_t index) const
{
    if (!m_pLayers) return 0;
    // Reads the stored layer without GetLayer's repair, so asking about a lock does not write to
    // the stream.
    return m_pLayers->GetLockWord(static_cast<unsigned>(ReadInt(index, PointRecord::kLayerOffset)));
}

std::string CPointDatabase::GetLayerName(std::int32_t index) const
{
    // GetLayer comes first because it brings a layer outside the table back to 0 before the name
    // is looked up.
    const std::int32_t layer = GetLayer(index);
    if (!m_pLayers) return "0";
    return m_pLayers->GetLayerName(static_cast<unsigned>(layer));
}

std::int32_t CPointDatabase::FindOrAddLayer(const std::string& name)
{
    return m_pLayers ? m_pLayers->FindOrAdd(name) : 0;
}

void CPointDatabase::LockLayer(std::int32_t layer)
{
    if (m_pLayers) m_pLayers->LockLayer(layer);
}

void CPointDatabase::SetPointLayer(std::int32_t index, const std::string& layerName,
                                   std::uint32_t colour)
{
    if (m_pLayers) m_pLayers->SetPointLayer(index, layerName, colour);
}

// ---------------------------------------------------------------------------
// Point numbers

std::int32_t CPointDatabase::GetHighestNumber() const
{
    // Walks down from the end of the number order. Deleted points sit among the others by their
    // absolute number, so they have to be passed over: 3, 7, -9 answers 7. With no live point the
    // answer is 0.
    for (std::int32_t p = GetCount() - 1; p >= 0; --p) {
        const std::int32_t number = GetPointNumber(GetByNumberIndex(p));
        if (number > 0) return number;
    }
    return 0;
}

std::int32_t CPointDatabase::GetLowestNumber() const
{
    const std::int32_t count = GetCount();
    for (std::int32_t p = 0; p < count; ++p) {
        const std::int32_t number = GetPointNumber(GetByNumberIndex(p));
        if (number > 0) return number;
    }
    return 0;
}

std::int32_t CPointDatabase::FindFreeNumbers(std::int32_t start, std::int32_t count) const
{
    // Answers the first number of a free run of `count` numbers at or after start. Start 10 and
    // count 3 with live 11, 13 and 20: 11 lies in 10 to 12, so a is 11; 13 is at most 11 + 3, so a
    // becomes 13; 20 is beyond 16, so the answer is 14. Numbers of deleted points count as free.
    const std::int32_t n = GetCount();
    if (n == 0 || count <= 0) return start;
    auto absNumberAt = [&](std::int32_t p) {
        // Taken as long long, because the smallest int has no positive counterpart in an int.
        return std::llabs(static_cast<long long>(GetPointNumber(GetByNumberIndex(p))));
    };
    // First position whose absolute number is start or more.
    std::int32_t lo = 0, hi = n;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (absNumberAt(mid) < start)
            lo = mid + 1;
        else
            hi = mid;
    }
    const long long last = static_cast<long long>(start) + count - 1;
    // The lowest live number in start ... start + count - 1.
    std::int32_t p = lo;
    long long a = 0;
    for (; p < n; ++p) {
        const std::int32_t number = GetPointNumber(GetByNumberIndex(p));
        // Past the asked range without meeting a live number: start is free as it stands.
        if (std::llabs(static_cast<long long>(number)) > last) return start;
        if (number > 0) {
            a = number;
            break;
        }
    }
    if (p >= n) return start;
    // A live number at most count above a leaves a gap too small, so a moves up to it; the first
    // wider gap ends the search.
    for (++p; p < n; ++p) {
        const std::int32_t number = GetPointNumber(GetByNumberIndex(p));
        if (std::llabs(static_cast<long long>(number)) > a + count) break;
        if (number > 0 && number <= a + count) a = number;
    }
    const long long answer = a + 1;
    return answer > std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(answer);
}

std::int32_t CPointDatabase::DeletePoint(std::int32_t number, bool resort)
{
    const std::int32_t index = FindPoint(number, false);
    if (index >= 0) {
        // abs keeps a number that is already negative negative. The answer is 0 whether or not the
        // point was found.
        SetPointNumber(index, -std::abs(GetPointNumber(index)), resort);
        // The point may have been the outermost one, and Widen cannot shrink an extent, so it has
        // to be worked out again.
        MarkExtentsDirty();
        if (m_pHeader) m_header.SetModified(1);
    }
    return 0;
}

std::int32_t CPointDatabase::DeletePointAt(std::int32_t index)
{
    // The number column needs no resort here, as its order goes by the absolute number and the
    // sign does not change that.
    const std::int32_t number = GetPointNumber(index);
    // A deleted point stays deleted: negating twice would bring it back.
    if (number > 0) SetPointNumber(index, -number, false);
    MarkExtentsDirty();
    return 0;
}

// ---------------------------------------------------------------------------
// Marks

void CPointDatabase::SetImportMark(std::int32_t index, bool on)
{
    const std::uint8_t flags = GetFlags(index);
    SetFlags(index, on ? (flags | PointRecord::kFlagImportMark)
                       : static_cast<std::uint8_t>(flags & ~PointRecord::kFlagImportMark));
}

void CPointDatabase::MarkPoint(std::int32_t number)
{
    const std::int32_t index = FindPoint(number, false);
    if (index >= 0) SetFlags(index, GetFlags(index) | PointRecord::kFlagThinningMark);
}

bool CPointDatabase::IsMarked(std::int32_t index) const
{
    return (GetFlags(index) & PointRecord::kFlagThinningMark) != 0;
}

void CPointDatabase::ClearMarks()
{
    // Only records that carry the mark are written, so a job without marks leaves the stream and
    // its revision as they are.
    std::vector<std::int32_t> marked;
    ForEachRecord([&](std::int32_t i, const std::uint8_t* rec) {
        if (rec[PointRecord::kFlagsOffset] & PointRecord::kFlagThinningMark) marked.push_back(i);
    });
    for (std::int32_t i : marked)
        SetFlags(i, static_cast<std::uint8_t>(GetFlags(i) & ~PointRecord::kFlagThinningMark));
}

// ---------------------------------------------------------------------------
// Extents

void CPointDatabase::Widen(PointDatabaseHeader::Extent min, PointDatabaseHeader::Extent max,
                           double value, bool limitMax)
{
    if (!m_pHeader) return;
    // Widens and never narrows: a point moved inward leaves the old extent until the next full
    // pass. limitMax keeps values of 1e14 and more out of the maximum, not out of the minimum; the
    // negated test also turns a NaN away.
    if (value < m_header.GetExtent(min)) m_header.SetExtent(min, value);
    if (limitMax && !(static_cast<float>(value) < 1e14f)) return;
    if (value > m_header.GetExtent(max)) m_header.SetExtent(max, value);
}

void CPointDatabase::MarkExtentsDirty()
{
    if (m_pHeader) m_header.SetExtentsDirty(true);
}

void CPointDatabase::EnsureExtents() const
{
    // The extents are worked out on request: adding or deleting points only sets the dirty flag,
    // so a long row of such changes costs one pass over the records.
    if (m_pHeader && m_header.GetExtentsDirty()) RecalcExtentsNow();
}

void CPointDatabase::RecalcExtents()
{
    if (m_pHeader) RecalcExtentsNow();
}

void CPointDatabase::RecalcExtentsNow() const
{
    // A copy of the header object is a second view on the same block, which lets this const method
    // write the result.
    PointDatabaseHeader header = m_header;
    // Cleared before the pass, so a change that another process marks while the records are read
    // sets the flag again and is not lost.
    header.SetExtentsDirty(false);
    double ext[8] = {kNoValue, -kNoValue, kNoValue, -kNoValue,
                     kNoValue, -kNoValue, kNoValue, -kNoValue};
    // The slot after a minimum is its maximum, so the enum has to keep its Min and Max side by
    // side in this order.
    auto take = [&](int min, double value, bool limitMax) {
        if (value < ext[min]) ext[min] = value;
        if (limitMax && !(static_cast<float>(value) < 1e14f)) return;
        if (value > ext[min + 1]) ext[min + 1] = value;
    };
    ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
        // Deleted points do not count. When there are no others, the minimums stay at kNoValue and
        // the maximums at -kNoValue.
        if (Peek<std::int32_t>(rec + PointRecord::kNumberOffset) < 0) return;
        take(PointDatabaseHeader::MinX, NanAsZero(Peek<double>(rec + PointRecord::kXOffset)),
             false);
        take(PointDatabaseHeader::MinY, NanAsZero(Peek<double>(rec + PointRecord::kYOffset)),
             false);
        take(PointDatabaseHeader::MinHeight, Peek<float>(rec + PointRecord::kHeightOffset), true);
        take(PointDatabaseHeader::MinDesignHeight,
             Peek<float>(rec + PointRecord::kDesignHeightOffset), true);
    });
    for (int k = 0; k < 8; ++k)
        header.SetExtent(static_cast<PointDatabaseHeader::Extent>(k), ext[k]);
}

double CPointDatabase::GetMinX() const
{
    if (!m_pHeader) return 0;
    EnsureExtents();
    return m_header.GetExtent(PointDatabaseHeader::MinX);
}

double CPointDatabase::GetMaxX() const
{
    if (!m_pHeader) return 9999;
    EnsureExtents();
    return m_header.GetExtent(PointDatabaseHeader::MaxX);
}

double CPointDatabase::GetMinY() const
{
    if (!m_pHeader) return 0;
    EnsureExtents();
    return m_header.GetExtent(PointDatabaseHeader::MinY);
}

double CPointDatabase::GetMaxY() const
{
    if (!m_pHeader) return 9999;
    EnsureExtents();
    return m_header.GetExtent(PointDatabaseHeader::MaxY);
}

double CPointDatabase::GetMinHeight(std::int32_t kind) const
{
    if (!m_pHeader) return -9999;
    EnsureExtents();
    // Kind 1 is the design height, 2 the lower of both, 4 the smallest design height minus height,
    // and the rest the height.
    switch (static_cast<std::int16_t>(kind)) {
    case 1:
        return m_header.GetExtent(PointDatabaseHeader::MinDesignHeight);
    case 2:
        return std::min(m_header.GetExtent(PointDatabaseHeader::MinHeight),
                        m_header.GetExtent(PointDatabaseHeader::MinDesignHeight));
    case 4: {
        bool any = false;
        double best = 0;
        // Not kept in the header, so each call goes through the records. Only points with both
        // heights count: heights 10 and 12 with designs 10.5 and 11.2 give 0.5 and -0.8, so the
        // minimum is -0.8 and GetMaxHeight's maximum 0.5.
        ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
            const double h = Peek<float>(rec + PointRecord::kHeightOffset);
            const double d = Peek<float>(rec + PointRecord::kDesignHeightOffset);
            if (std::fabs(h) < kNoValueLimit && std::fabs(d) < kNoValueLimit) {
                if (!any || d - h < best) best = d - h;
                any = true;
            }
        });
        return (any && best < kNoValueLimit) ? best : 0;
    }
    default:
        return m_header.GetExtent(PointDatabaseHeader::MinHeight);
    }
}

double CPointDatabase::GetMaxHeight(std::int32_t kind) const
{
    if (!m_pHeader) return 9999;
    EnsureExtents();
    switch (static_cast<std::int16_t>(kind)) {
    case 1:
        return m_header.GetExtent(PointDatabaseHeader::MaxDesignHeight);
    case 2:
        return std::max(m_header.GetExtent(PointDatabaseHeader::MaxHeight),
                        m_header.GetExtent(PointDatabaseHeader::MaxDesignHeight));
    case 4: {
        bool any = false;
        double best = 0;
        ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
            const double h = Peek<float>(rec + PointRecord::kHeightOffset);
            const double d = Peek<float>(rec + PointRecord::kDesignHeightOffset);
            if (std::fabs(h) < kNoValueLimit && std::fabs(d) < kNoValueLimit) {
                if (!any || d - h > best) best = d - h;
                any = true;
            }
        });
        // With no point that has both heights the maximum is 100 where the minimum is 0, so the
        // two still span a range.
        return (any && best > -kNoValueLimit) ? best : 100;
    }
    default:
        return m_header.GetExtent(PointDatabaseHeader::MaxHeight);
    }
}

// ---------------------------------------------------------------------------
// Codes

std::string CPointDatabase::GetFirstCode() const
{
    // Codes are compared as stored bytes and only the winner is converted. `any` marks the first
    // code seen, because an empty `best` may also be a real code. Without points the answer is
    // empty.
    bool any = false;
    std::string best;
    ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
        if (Peek<std::int32_t>(rec + PointRecord::kNumberOffset) < 0) return;
        std::string code = RawText(reinterpret_cast<const char*>(rec + PointRecord::kCodeOffset));
        if (!any || CompareNatural(0, code, best) < 0) best = std::move(code);
        any = true;
    });
    return platform::Cp1252ToUtf8(best);
}

std::string CPointDatabase::GetLastCode() const
{
    bool any = false;
    std::string best;
    ForEachRecord([&](std::int32_t, const std::uint8_t* rec) {
        if (Peek<std::int32_t>(rec + PointRecord::kNumberOffset) < 0) return;
        std::string code = RawText(reinterpret_cast<const char*>(rec + PointRecord::kCodeOffset));
        // The strict comparison keeps the earlier of two codes that compare as equal; only its
        // direction differs from GetFirstCode.
        if (!any || CompareNatural(0, code, best) > 0) best = std::move(code);
        any = true;
    });
    return platform::Cp1252ToUtf8(best);
}
