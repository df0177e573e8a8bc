// The stream "model<n>" of a triangle model in the job's "surface" storage.
//
// Little-endian, packed. A 256-byte header (int16 version 2, int32 slot count
// including deleted slots, int16 surface kind, 248 zero bytes), then one
// 36-byte record per live slot in slot order: three int32 point numbers,
// three int32 record indexes (-1 when the point was not found), the flag word,
// the colour word and a spare word written as 0.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/Basetri.h"
#include "surface/LargeArray.h"

namespace {

// All size checks below are built from these two sizes: a stream of three live triangles has 256 +
// 3 * 36 = 364 bytes. Changing either breaks the reading of streams already written, since records
// are taken at fixed offsets.
constexpr std::size_t kHeaderSize = 256;
constexpr std::size_t kRecordSize = 36;
constexpr std::int16_t kVersion = 2;

// The shifts run on the unsigned value, byte by byte, so the layout does not depend on the
// machine's byte order and negative values keep their bit pattern: -1 becomes FF FF.
void PutInt16(std::uint8_t* p, std::int16_t v)
{
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

void PutInt32(std::uint8_t* p, std::uint32_t u)
{
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

std::int16_t GetInt16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::uint32_t GetUInt32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t GetInt32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(GetUInt32(p));
}

std::string ModelStreamName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "model%1d", number);
    return name;
}

}  // namespace

// Counts the live slots first, then packs them, so the exact stream size is known before the
// storage is touched. Deleted slots leave no record, which moves later triangles to lower
// positions: with slot 1 of 0, 1, 2 deleted, slot 2 becomes the second record. Returns 0, or -1
// after telling the user; a corner array shorter than m_count throws instead.
int Basetri::WriteModel(bool indexesCurrent)
{
    std::string name = ModelStreamName(GetModelNumber());
    const std::size_t count = static_cast<std::size_t>(std::max(0, m_count));
    auto corner = [this](int k, std::size_t s) {
        if (s >= m_p[k].size()) throw std::invalid_argument("triangle slot out of range");
        return m_p[k][s];
    };
    auto word = [](const std::vector<std::uint32_t>& v, std::size_t s) {
        return s < v.size() ? v[s] : 0u;
    };

    std::size_t live = 0;
    for (std::size_t s = 0; s < count; ++s)
        if (corner(0, s) != -1 && corner(1, s) != -1 && corner(2, s) != -1) ++live;
    const std::uint64_t total = kHeaderSize + kRecordSize * static_cast<std::uint64_t>(live);

    // The point number of every record, read once when the corners are many
    // beside the records: a corner's cached index holds while its record
    // carries the corner's number; any other is resolved again (and kept) as
    // GetIndex does it, which is also how a few corners are checked.
    std::vector<std::int32_t> numbers;
    // The full scan is taken when 48 times the live triangles reach the point count: 100 triangles
    // justify it up to 4800 points, 10 only up to 480. Below that, numbers stays empty and each
    // corner goes through GetIndex0, GetIndex1 or GetIndex2.
    if (m_pPoints && !indexesCurrent &&
        live * 3 * 16 >= static_cast<std::size_t>(std::max(0, m_pPoints->GetCount()))) {
        numbers.reserve(static_cast<std::size_t>(std::max(0, m_pPoints->GetCount())));
        m_pPoints->VisitRecords([&numbers](std::int32_t, const std::uint8_t* b) {
            std::int32_t number;
            std::memcpy(&number, b + PointRecord::kNumberOffset, sizeof number);
            // The list is later looked up by record index, so this relies on the visit handing
            // over the records in order from 0 without gaps.
            numbers.push_back(number);
        });
    }
    auto index = [&](std::size_t s, int k) -> std::int32_t {
        if (s >= m_i[k].size()) return -1;
        const std::int32_t cached = m_i[k][s];
        if (indexesCurrent) return cached;
        if (m_pPoints && cached >= 0 && static_cast<std::size_t>(cached) < numbers.size() &&
            numbers[static_cast<std::size_t>(cached)] == m_p[k][s])
            return cached;
        const int slot = static_cast<int>(s);
        return k == 0 ? GetIndex0(slot) : k == 1 ? GetIndex1(slot) : GetIndex2(slot);
    };

    // The whole stream is built in memory and handed to the stream, which
    // takes the bytes as they are: they are written once, never zeroed first
    // nor copied again. The records go through a small block that stays in
    // the cache.
    std::vector<std::uint8_t> bytes;
    try {
        // Both a failed allocation and a length the vector cannot hold end here, before
        // CreateStream has replaced the old model, so the earlier stream stays as it was.
        bytes.reserve(static_cast<std::size_t>(total));
    } catch (const std::exception&) {
        platform::CurrentPrompt().Message("Unable to save DTM into the output file");
        return -1;
    }
    AdviseLargeArray(bytes);
    {
        std::uint8_t header[kHeaderSize] = {};
        PutInt16(&header[0], kVersion);
        // The header keeps m_count, deleted slots included, so it can be larger than the number of
        // records: five slots with two deleted give 5 here and three records. A reader must take
        // the record count from the stream's size.
        PutInt32(&header[2], static_cast<std::uint32_t>(m_count));
        PutInt16(&header[6], static_cast<std::int16_t>(m_kind));
        bytes.insert(bytes.end(), header, header + kHeaderSize);
    }
    constexpr std::size_t kBlockRecords = 1024;
    std::uint8_t block[kRecordSize * kBlockRecords];
    std::size_t used = 0;
    for (std::size_t s = 0; s < count; ++s) {
        const std::int32_t p0 = corner(0, s), p1 = corner(1, s), p2 = corner(2, s);
        if (p0 == -1 || p1 == -1 || p2 == -1) continue;
        std::uint8_t* record = block + used;
        PutInt32(record + 0, static_cast<std::uint32_t>(p0));
        PutInt32(record + 4, static_cast<std::uint32_t>(p1));
        PutInt32(record + 8, static_cast<std::uint32_t>(p2));
        PutInt32(record + 12, static_cast<std::uint32_t>(index(s, 0)));
        PutInt32(record + 16, static_cast<std::uint32_t>(index(s, 1)));
        PutInt32(record + 20, static_cast<std::uint32_t>(index(s, 2)));
        PutInt32(record + 24, word(m_flags, s));
        PutInt32(record + 28, word(m_colour, s));
        PutInt32(record + 32, 0);
        used += kRecordSize;
        if (used == sizeof block) {
            bytes.insert(bytes.end(), block, block + used);
            used = 0;
        }
    }
    bytes.insert(bytes.end(), block, block + used);

    bool written = false;
    if (m_pStorage) {
        auto created = m_pStorage->CreateStream(name, platform::CreateMode::Replace);
        if (created) {
            // The bytes are moved away here, so the stream's size is compared with total, worked
            // out beforehand, and not with bytes.size().
            written = created->Assign(std::move(bytes)) == platform::StorageError::None &&
                      created->Size() == total;
            // A stream cut to 0 bytes is shorter than a header, so ReadModelStream marks it as
            // damaged and loads no triangle from it.
            if (!written) created->SetSize(0);  // no half-written model
        }
    }
    if (!written) {
        platform::CurrentPrompt().Message("Unable to save DTM into the output file");
        return -1;
    }
    return 0;
}

// Tells whether the stream is an exact image of the slots in memory, with their indexes, flags,
// colours and spare words, so that ReadSlotsFromStream can bring corner numbers and indexes back
// from it later. One deleted slot is enough for false, because WriteModel packs the live ones and
// positions would no longer match. The revision is set only with true.
bool Basetri::StreamHoldsSlots(int number, std::uint64_t& revision) const
{
    if (!m_pStorage || m_count <= 0) return false;
    auto stream = m_pStorage->OpenStream(ModelStreamName(number));
    const std::size_t count = static_cast<std::size_t>(m_count);
    if (!stream || stream->Size() != kHeaderSize + kRecordSize * count) return false;
    for (int k = 0; k < 3; ++k)
        if (m_p[k].size() < count || m_i[k].size() < count) return false;
    auto word = [](const std::vector<std::uint32_t>& v, std::size_t s) {
        return s < v.size() ? v[s] : 0u;
    };
    std::uint8_t header[kHeaderSize];
    if (stream->Read(header, kHeaderSize) != kHeaderSize || GetInt16(&header[0]) != kVersion ||
        GetInt32(&header[2]) != m_count ||
        GetInt16(&header[6]) != static_cast<std::int16_t>(m_kind))
        return false;
    constexpr std::size_t kBlockRecords = 1024;
    std::vector<std::uint8_t> block(kRecordSize * kBlockRecords);
    for (std::size_t from = 0; from < count; from += kBlockRecords) {
        const std::size_t n = std::min(kBlockRecords, count - from);
        if (stream->Read(block.data(), n * kRecordSize) != n * kRecordSize) return false;
        for (std::size_t r = 0; r < n; ++r) {
            const std::uint8_t* rec = &block[r * kRecordSize];
            const std::size_t s = from + r;
            for (int k = 0; k < 3; ++k)
                if (GetInt32(rec + 4 * k) != m_p[k][s] || m_p[k][s] == -1 ||
                    GetInt32(rec + 12 + 4 * k) != m_i[k][s])
                    return false;
            // WriteModel stores the spare word as 0, so a slot with a nonzero m_spare does not
            // match a stream it wrote.
            if (GetUInt32(rec + 24) != word(m_flags, s) ||
                GetUInt32(rec + 28) != word(m_colour, s) || GetUInt32(rec + 32) != word(m_spare, s))
                return false;
        }
    }
    revision = stream->Revision();
    return true;
}

// Fills m_p and m_i again from a stream that StreamHoldsSlots accepted. The revision must be the
// one it gave and m_count must be unchanged; these checks come before the arrays are cleared, so a
// false leaves the slots as they were. Flags, colours, spare words and coordinates are not
// touched.
bool Basetri::ReadSlotsFromStream(int number, std::uint64_t revision)
{
    if (!m_pStorage) return false;
    auto stream = m_pStorage->OpenStream(ModelStreamName(number));
    const std::size_t count = static_cast<std::size_t>(std::max(0, m_count));
    if (!stream || stream->Revision() != revision ||
        stream->Size() != kHeaderSize + kRecordSize * count ||
        stream->Seek(static_cast<std::int64_t>(kHeaderSize)) != platform::StorageError::None)
        return false;
    for (int k = 0; k < 3; ++k) {
        m_p[k].clear();
        m_i[k].clear();
        m_p[k].reserve(count);
        m_i[k].reserve(count);
    }
    constexpr std::size_t kBlockRecords = 1024;
    std::vector<std::uint8_t> block(kRecordSize * kBlockRecords);
    for (std::size_t from = 0; from < count; from += kBlockRecords) {
        const std::size_t n = std::min(kBlockRecords, count - from);
        stream->Read(block.data(), n * kRecordSize);
        for (std::size_t r = 0; r < n; ++r) {
            const std::uint8_t* rec = &block[r * kRecordSize];
            for (int k = 0; k < 3; ++k) {
                m_p[k].push_back(GetInt32(rec + 4 * k));
                m_i[k].push_back(GetInt32(rec + 12 + 4 * k));
            }
        }
    }
    return true;
}

// Leaves the stream in the storage with no bytes; an absent one is not created, and one already
// empty is not assigned again. A later ReadModelStream marks it as damaged.
void Basetri::EmptyModelStream(int number)
{
    if (!m_pStorage) return;
    if (auto stream = m_pStorage->OpenStream(ModelStreamName(number)); stream && stream->Size() > 0)
        stream->Assign({});
}

int Basetri::ReadModel(bool showError)
{
    if (m_modelNumber < 1 || m_modelNumber > 99) return 0;
    return ReadModelStream(ModelStreamName(m_modelNumber), showError);
}

// Loads the triangles whose three corners can still be found among the points. Every path returns
// 0, so a caller learns the outcome from m_count, m_streamDamaged and m_pointsMissing. Without a
// storage m_count stays as it was; after that check it starts again from 0.
int Basetri::ReadModelStream(const std::string& streamName, bool showError)
{
    m_streamDamaged = false;
    m_gridDirty = true;
    if (!m_pStorage) return 0;
    if (!m_pPoints || m_pPoints->GetCount() <= 0) {
        m_count = 0;
        m_pointsMissing = 1;
        return 0;
    }
    m_pointsMissing = 0;
    m_count = 0;

    auto stream = m_pStorage->OpenStream(streamName);
    if (!stream) {
        if (showError) {
            char text[300];
            std::snprintf(text, sizeof text, "can't read tri file '%s'", streamName.c_str());
            platform::CurrentPrompt().Message(text);
        }
        return 0;
    }
    // A stream without its whole header, or of a version no writer writes,
    // gives no triangles and is never written over.
    std::uint64_t size = stream->Size();
    if (size < kHeaderSize) {
        m_streamDamaged = true;
        return 0;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = stream->Read(bytes.data(), bytes.size());
    bytes.resize(got);
    const std::int16_t version = got >= 2 ? GetInt16(&bytes[0]) : std::int16_t(0);
    if (got < kHeaderSize || version < 1 || version > kVersion) {
        m_streamDamaged = true;
        return 0;
    }

    m_kind = GetInt16(&bytes[6]);
    std::int32_t headerCount = GetInt32(&bytes[2]);
    if (headerCount < 0) m_streamDamaged = true;
    // The records are counted from the size and not from the header: 621 bytes leave 365 after the
    // header, which is 10 records and 5 bytes over. The 10 are loaded and the stream is marked
    // damaged.
    std::size_t records = (got - kHeaderSize) / kRecordSize;
    if ((got - kHeaderSize) % kRecordSize != 0) m_streamDamaged = true;
    // The header's count only reserves room; never more than the records the
    // stream can hold.
    const std::size_t room =
        headerCount >= 0 ? std::min<std::size_t>(static_cast<std::size_t>(headerCount), records)
                         : 0;
    for (int k = 0; k < 3; ++k) {
        m_p[k].reserve(room);
        m_i[k].reserve(room);
    }
    // Each record's position is held once, however many corners are at it.
    m_places.Release();
    m_places.Reserve(room);
    // No more places can be needed than there are points, nor more than three per triangle: 10
    // triangles among 500 points reserve 30.
    m_places.ReservePlaces(
        std::min(static_cast<std::size_t>(std::max(0, m_pPoints->GetCount())), 3 * room));
    constexpr std::uint32_t kNoPlace = 0xffffffffu;
    std::vector<std::uint32_t> placeOf;

    const std::int32_t dbCount = m_pPoints->GetCount();
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* rec = &bytes[kHeaderSize + r * kRecordSize];
        std::int32_t p[3], idx[3];
        bool gone = false;
        for (int k = 0; k < 3 && !gone; ++k) {
            p[k] = GetInt32(rec + 4 * k);
            idx[k] = GetInt32(rec + 12 + 4 * k);
            // A stored index is taken only when it lies in the database and the record there still
            // has the corner's number; otherwise the point is looked up by number. A record whose
            // number was made negative by thinning fails this comparison.
            if (idx[k] == -1 || idx[k] >= dbCount || idx[k] < 0 ||
                m_pPoints->GetPointNumber(idx[k]) != p[k]) {
                idx[k] = m_pPoints->FindPoint(p[k], false);
                if (idx[k] < 0) gone = true;
            }
        }
        // One unresolved corner drops the whole triangle. The loop above stopped at it, so later
        // entries of p and idx may be unset and must not be used. No slot is taken, so the slots
        // stay dense.
        if (gone) continue;
        int s = m_count;
        for (int k = 0; k < 3; ++k) {
            if (placeOf.empty()) placeOf.assign(static_cast<std::size_t>(dbCount), kNoPlace);
            std::uint32_t& place = placeOf[static_cast<std::size_t>(idx[k])];
            if (place == kNoPlace)
                place = m_places.AddPlace(m_pPoints->GetX(idx[k]), m_pPoints->GetY(idx[k]));
            StoreCornerPlace(s, k, p[k], idx[k], place);
        }
        SetTriangleFlags(s, GetUInt32(rec + 24));
        SetTriangleColour(s, GetUInt32(rec + 28));
        SetTriangleSpare(s, GetUInt32(rec + 32));
        ++m_count;
    }
    // Words of slots beyond the model, from a model read before, would come
    // back on triangles appended later.
    for (auto* words : {&m_flags, &m_colour, &m_spare})
        if (words->size() > static_cast<std::size_t>(m_count))
            words->resize(static_cast<std::size_t>(m_count));
    if (m_streamDamaged && showError) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "The triangle model '%s' is damaged: its last record is incomplete and was "
                      "left out.",
                      streamName.c_str());
        platform::CurrentPrompt().Message(text);
    }
    m_places.Settle();
    m_gridDirty = true;
    return 0;
}

namespace {

// The file of that name in the folder, also when its name differs in case.
std::filesystem::path FindFileWithoutCase(const std::filesystem::path& folder,
                                          const std::string& name)
{
    std::error_code ec;
    std::filesystem::path exact = folder / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string want = lower(name);
    // An empty folder means the current directory, since an empty path cannot be opened. Errors go
    // to ec, so a folder that cannot be read yields an empty path instead of an exception.
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (lower(it->path().filename().string()) == want && it->is_regular_file(ec))
            return it->path();
    }
    return {};
}

}  // namespace

int Basetri::CopyLegacyModelFiles(platform::Storage* surfaceStorage, const std::string& drive,
                                  const std::string& folder, const std::string& jobName)
{
    if (!surfaceStorage) return 0;
    int copied = 0;
    // The two strings are joined as they are, so any separator between them must already be in
    // drive or folder.
    std::filesystem::path dir = drive + folder;
    for (int d = 0; d <= 9; ++d) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".m0%1d", d);
        std::filesystem::path file = FindFileWithoutCase(dir, jobName + suffix);
        if (file.empty()) continue;
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        auto stream =
            surfaceStorage->CreateStream(ModelStreamName(d), platform::CreateMode::Replace);
        if (!stream || stream->Write(bytes.data(), bytes.size()) != platform::StorageError::None)
            return -1;
        ++copied;
    }
    return copied;
}
