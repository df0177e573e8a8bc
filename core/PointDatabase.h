// The survey points of a job.
//
// Every point is one fixed-size PointRecord of 123 bytes in the job file's
// stream "database"; record i starts at byte i * 123. The records are read
// and written field by field, in place, through the stream: the stream is the
// only copy of the point data. Points are addressed by record index (0 to
// GetCount() - 1, in the order they were added) or by point number. Deleting a
// point negates its number; the record stays until the next Save.
//
// Beside the records the database keeps a small header (count, extents and the
// record layout) in a named block of shared memory, so that every database
// object in any process of the user that has the same job open sees one count
// and one set of extents; and four sorted index columns (by number, chainage,
// X and Y) stored inside the records themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Progress;
class SharedBlock;
class Storage;
class Stream;
}  // namespace platform

class CAttributeTable;
class CLayerTable;

// One point as it lies in the stream: 123 bytes, little-endian, no padding.
struct PointRecord {
    static constexpr std::size_t kSize = 123;

    // Byte offsets of the fields within a record.
    static constexpr std::size_t kLayerOffset = 0;
    static constexpr std::size_t kNumberIndexOffset = 4;
    static constexpr std::size_t kChainageIndexOffset = 8;
    static constexpr std::size_t kXIndexOffset = 12;
    static constexpr std::size_t kYIndexOffset = 16;
    static constexpr std::size_t kNumberOffset = 20;
    static constexpr std::size_t kXOffset = 24;
    static constexpr std::size_t kYOffset = 32;
    static constexpr std::size_t kHeightOffset = 40;
    static constexpr std::size_t kCodeOffset = 44;
    static constexpr std::size_t kDescriptionOffset = 76;
    static constexpr std::size_t kTagOffset = 108;
    static constexpr std::size_t kChainageOffset = 110;
    static constexpr std::size_t kOffsetOffset = 114;
    static constexpr std::size_t kDesignHeightOffset = 118;
    static constexpr std::size_t kFlagsOffset = 122;
    static constexpr std::size_t kTextSize = 32;

    // Bits of the flag byte.
    static constexpr std::uint8_t kFlagFixed = 0x01;
    static constexpr std::uint8_t kFlagDesignPreferred = 0x02;
    static constexpr std::uint8_t kFlagImportMark = 0x40;
    static constexpr std::uint8_t kFlagThinningMark = 0x80;

    std::int32_t layer = 0;
    std::int32_t numberIndex = 0;    // entries of the four index columns
    std::int32_t chainageIndex = 0;  // (they do not describe this record)
    std::int32_t xIndex = 0;
    std::int32_t yIndex = 0;
    std::int32_t number = 0;  // negative: deleted
    double x = 0;
    double y = 0;
    float height = 0;
    char code[kTextSize] = {};         // Windows-1252, zero-padded, no terminator
    char description[kTextSize] = {};  // when all 32 bytes are used
    std::uint16_t tag = 0;
    float chainage = 0;
    float offset = 0;
    float designHeight = 0;
    std::uint8_t flags = 0;

    void ToBytes(std::uint8_t* out) const;
    static PointRecord FromBytes(const std::uint8_t* in);
};

// The shared header: an 800-byte block laid out as below. This class reads
// and writes its fields in place; it does not own the memory.
class PointDatabaseHeader {
public:
    static constexpr std::size_t kSize = 800;

    static constexpr std::size_t kProcessIdOffset = 0;
    static constexpr std::size_t kAttachCountOffset = 4;
    static constexpr std::size_t kExtentsDirtyOffset = 8;
    static constexpr std::size_t kExtentsOffset = 12;  // 8 doubles
    static constexpr std::size_t kRecordSizeOffset = 76;
    static constexpr std::size_t kCountOffset = 80;
    static constexpr std::size_t kModifiedOffset = 84;
    static constexpr std::size_t kSavedOffset = 88;
    static constexpr std::size_t kFieldMaskOffset = 92;
    static constexpr std::size_t kDriveOffset = 94;
    static constexpr std::size_t kDriveSize = 3;
    static constexpr std::size_t kFolderOffset = 97;
    static constexpr std::size_t kFolderSize = 260;
    static constexpr std::size_t kNameOffset = 357;
    static constexpr std::size_t kNameSize = 256;
    static constexpr std::size_t kReservedOffset = 732;
    static constexpr std::size_t kFieldOffsetsOffset = 736;  // 16 int32
    static constexpr int kFieldCount = 16;

    // The eight extents, in the order they are stored.
    enum Extent { MinX, MaxX, MinY, MaxY, MinHeight, MaxHeight, MinDesignHeight, MaxDesignHeight };

    explicit PointDatabaseHeader(void* base) : m_base(static_cast<std::uint8_t*>(base)) {}

    std::uint8_t* Base() const { return m_base; }

    std::uint32_t GetProcessId() const;
    void SetProcessId(std::uint32_t pid);
    std::int32_t GetAttachCount() const;
    void SetAttachCount(std::int32_t count);
    bool GetExtentsDirty() const;
    void SetExtentsDirty(bool dirty);
    double GetExtent(Extent which) const;
    void SetExtent(Extent which, double value);
    std::int32_t GetRecordSize() const;
    void SetRecordSize(std::int32_t size);
    std::int32_t GetCount() const;
    void SetCount(std::int32_t count);
    std::int32_t GetModified() const;
    void SetModified(std::int32_t modified);
    std::int32_t GetSaved() const;
    void SetSaved(std::int32_t saved);
    std::uint16_t GetFieldMask() const;
    void SetFieldMask(std::uint16_t mask);
    std::int32_t GetReserved() const;
    void SetReserved(std::int32_t value);
    // Offset of field k (bit 1 << k of the mask) within a record; -1 when absent.
    std::int32_t GetFieldOffset(int k) const;
    void SetFieldOffset(int k, std::int32_t offset);

    // The path parts of the job, each cut to fit its field (with terminator).
    std::string GetDrive() const;
    std::string GetFolder() const;
    std::string GetName() const;
    void SetPathParts(const std::string& drive, const std::string& folder, const std::string& name);

private:
    std::int32_t LoadInt(std::size_t offset) const;
    void StoreInt(std::size_t offset, std::int32_t value);
    std::string GetText(std::size_t offset, std::size_t size) const;
    void SetText(std::size_t offset, std::size_t size, const std::string& text);

    std::uint8_t* m_base;
};

// A position in a column of n eastings sorted upwards (xAt(p) the easting at
// p) next to where x stands: the search stops at the first easting within a
// millimetre of x. Any x below the smallest gives 0, so that the walks of the
// nearest-point and radius searches start at the low end instead of finding
// nothing; an empty column gives -1.
template <class XAt>
std::int32_t SearchSortedEastings(std::int32_t n, double x, XAt xAt)
{
    if (n < 1) return -1;
    if (x < xAt(0)) return 0;
    std::int32_t lo = 0, hi = n - 1, mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        const double v = xAt(mid);
        if (x - v < 0.001 && v - x < 0.001) break;
        if (x < v) {
            hi = mid - 1;
            mid = hi;
            if (hi < 0) return 0;
        } else {
            lo = mid + 1;
            mid = lo;
        }
    }
    return mid < 0 ? 0 : (mid > n - 1 ? n - 1 : mid);
}

class CPointDatabase {
public:
    // Widths of the sixteen fields, by mask bit (bit 0x0001 first).
    static const int kFieldWidths[16];
    static constexpr std::int32_t kAllFields = 0xffff;
    // A real value whose magnitude is above this means "no value"; kNoValue is
    // what the database writes for it.
    static constexpr double kNoValueLimit = 1e10;
    static constexpr double kNoValue = 1e15;
    // A point's position beyond the no-value limit either way is no position:
    // the point stands at 0, 0.
    static void KeepOnGrid(double& x, double& y)
    {
        if (x > kNoValueLimit || x < -kNoValueLimit || y > kNoValueLimit || y < -kNoValueLimit)
            x = y = 0;
    }
    // The layer of a point added without a layer name.
    static constexpr const char* kDefaultLayerName = "0";

    CPointDatabase();
    ~CPointDatabase();
    CPointDatabase(const CPointDatabase&) = delete;
    CPointDatabase& operator=(const CPointDatabase&) = delete;

    // ---- lifecycle and storage ------------------------------------------
    // Binds the database to the job's "database" stream and layer table,
    // attaches the shared header and loads. The texts are the drive (empty on
    // this system), the folder (with a trailing separator) and the job name
    // without extension.
    bool Open(platform::Storage* job, platform::Stream* stream, CLayerTable* layers,
              const std::string& drive, const std::string& folder, const std::string& name,
              std::int32_t fieldMask);
    bool Load(const std::string& path, std::int32_t fieldMask);
    // Drops the attribute rows of deleted points, compacts the records and
    // rebuilds the index columns. Returns -1 after a save, 0 when there was
    // nothing to save (no header, or no records) or the records could not be
    // written.
    std::int32_t Save(std::int32_t unused = 0);
    // Saves, leaves the header, attaches again and loads.
    void Reload();
    // Empties the stream.
    std::int32_t Clear();
    // Number of records, deleted ones included; 0 without a header.
    std::int32_t GetCount() const;

    // The attribute table whose row i belongs to record i. Whatever compacts
    // the records drops the rows of deleted points first.
    void SetAttributeTable(CAttributeTable* attributes) { m_pAttributes = attributes; }
    CAttributeTable* GetAttributeTable() const { return m_pAttributes; }
    // Drops the attribute rows of the deleted records (and of records
    // numbered 0, which the compaction drops too), once per compaction: a
    // second call before the records are compacted does nothing (the rows
    // then no longer line up with the records, so dropping again would
    // remove the rows of live points). Save and Reload drop the rows
    // themselves; the job writer may call this first to save the attributes
    // before the points, but must not call CAttributeTable::RemoveDeletedRows
    // directly on a table bound here, or the rows would be dropped twice.
    void RemoveDeletedAttributeRows();

    // ---- adding points --------------------------------------------------
    // Returns the new record's index, or -1 when the number is 0.
    std::int32_t AddPoint(const std::string& layerName, const std::int32_t& number, double x,
                          double y, float height, const std::string& code,
                          const std::string& description, std::int32_t tag, float chainage,
                          float offset, float designHeight, std::uint8_t flags, bool resort,
                          bool unused = false);
    std::int32_t AppendRecord(std::int32_t layer, const std::int32_t& number, double x, double y,
                              float height, const std::string& code, const std::string& description,
                              std::uint16_t tag, float chainage, float offset, float designHeight,
                              std::uint8_t flags, bool resort);

    // ---- adding many points at once (the imports' batches) -----------------
    // The bytes AppendRecord writes for a new record at `index` (its four
    // index entries `index`, the design-preferred flag as AppendRecord sets
    // it), into out (PointRecord::kSize bytes), nothing written; the caller
    // has put positions beyond 1e10 to 0 as AddPoint does.
    static void EncodeNewRecord(std::uint8_t* out, std::int32_t index, std::int32_t layer,
                                std::int32_t number, double x, double y, float height,
                                std::string_view code, std::string_view description,
                                std::uint16_t tag, float chainage, float offset, float designHeight,
                                std::uint8_t flags);
    // How far new records widen the extents: for easting, northing, height
    // and design height the lowest value and the highest that may enter a
    // maximum (heights of 1e14 or more never do), as AppendRecord widens them.
    struct NewExtents {
        double low[4] = {kNoLow, kNoLow, kNoLow, kNoLow};
        double high[4] = {-kNoLow, -kNoLow, -kNoLow, -kNoLow};
        void Take(double x, double y, float height, float designHeight)
        {
            Widen(0, x, false);
            Widen(1, y, false);
            Widen(2, height, true);
            Widen(3, designHeight, true);
        }

    private:
        static constexpr double kNoLow = std::numeric_limits<double>::infinity();
        void Widen(int k, double v, bool limitMax)
        {
            if (v < low[k]) low[k] = v;
            if (limitMax && !(static_cast<float>(v) < 1e14f)) return;
            if (v > high[k]) high[k] = v;
        }
    };
    // Appends the bytes of the records to out as the stream holds them, for
    // a loader that builds the job's records in memory; revision receives
    // the stream's revision. False without a stream or header.
    bool CopyRecords(std::vector<std::uint8_t>& out, std::uint64_t& revision) const;
    // Takes the records such a loader built: `records` holds the `present`
    // records CopyRecords gave at `revision`, then new records as
    // EncodeNewRecord makes them. The stream, the count and the extents end
    // as AppendRecord of each new record would leave them, and then, when
    // `rebuild`, the index columns as RebuildIndexes leaves them (built in
    // memory, before the records reach the stream, when nothing changed the
    // stream since the copy). False when they could not be written: then
    // none of the new records was added.
    bool TakeNewRecords(std::vector<std::uint8_t>&& records, std::int32_t present,
                        std::uint64_t revision, const NewExtents& extents, bool rebuild);

    // ---- field access (index = record index) -----------------------------
    std::int32_t GetLayer(std::int32_t index) const;
    void SetLayer(std::int32_t index, std::int32_t layer);
    // The four index columns: argument 1 is a position in the column.
    std::int32_t GetByNumberIndex(std::int32_t position) const;
    void SetByNumberIndex(std::int32_t position, std::int32_t record);
    std::int32_t GetByChainageIndex(std::int32_t position) const;
    void SetByChainageIndex(std::int32_t position, std::int32_t record);
    std::int32_t GetByXIndex(std::int32_t position) const;
    void SetByXIndex(std::int32_t position, std::int32_t record);
    std::int32_t GetByYIndex(std::int32_t position) const;
    void SetByYIndex(std::int32_t position, std::int32_t record);

    std::int32_t GetPointNumber(std::int32_t index) const;
    void SetPointNumber(std::int32_t index, std::int32_t number, bool resort);
    double GetX(std::int32_t index) const;
    void SetX(std::int32_t index, double x, bool resort);
    double GetY(std::int32_t index) const;
    void SetY(std::int32_t index, double y, bool resort);
    double GetHeight(std::int32_t index) const;
    void SetHeight(std::int32_t index, float height);
    // Texts are UTF-8 here and Windows-1252 in the record, at most 32 bytes.
    std::string GetCode(std::int32_t index) const;
    void SetCode(std::int32_t index, const std::string& code);
    std::string GetDescription(std::int32_t index) const;
    void SetDescription(std::int32_t index, const std::string& description);
    std::uint16_t GetTag(std::int32_t index) const;
    void SetTag(std::int32_t index, std::uint16_t tag);
    double GetChainage(std::int32_t index) const;
    void SetChainage(std::int32_t index, float chainage, bool resort);
    double GetOffset(std::int32_t index) const;
    void SetOffset(std::int32_t index, float offset, bool resort);
    double GetDesignHeight(std::int32_t index) const;
    void SetDesignHeight(std::int32_t index, float designHeight);
    std::uint8_t GetFlags(std::int32_t index) const;
    void SetFlags(std::int32_t index, std::uint8_t flags);

    // The whole record in one read (for loops over many fields of a point).
    PointRecord GetRecord(std::int32_t index) const;
    // Calls fn(index, bytes) for every record in index order, the stream read
    // in blocks of whole records (bytes as PointRecord::FromBytes reads them):
    // for commands that gather a field of every point at once.
    void VisitRecords(const std::function<void(std::int32_t, const std::uint8_t*)>& fn) const
    {
        ForEachRecord(fn);
    }

    // ---- derived values and layers ---------------------------------------
    double GetSurfaceHeight(std::int32_t index) const;
    std::int16_t IsLayerLocked(std::int32_t index) const;
    std::string GetLayerName(std::int32_t index) const;
    std::int32_t FindOrAddLayer(const std::string& name);
    void LockLayer(std::int32_t layer);
    void SetPointLayer(std::int32_t index, const std::string& layerName, std::uint32_t colour);

    // ---- point numbers --------------------------------------------------
    std::int32_t FindPoint(std::int32_t number, bool includeDeleted = false) const;
    std::int32_t GetHighestNumber() const;
    std::int32_t GetLowestNumber() const;
    std::int32_t FindFreeNumbers(std::int32_t start, std::int32_t count) const;
    std::int32_t DeletePoint(std::int32_t number, bool resort);
    std::int32_t DeletePointAt(std::int32_t index);

    // ---- marks ------------------------------------------------------------
    void SetImportMark(std::int32_t index, bool on);
    void MarkPoint(std::int32_t number);
    bool IsMarked(std::int32_t index) const;
    void ClearMarks();

    // ---- extents ----------------------------------------------------------
    double GetMinX() const;
    double GetMaxX() const;
    double GetMinY() const;
    double GetMaxY() const;
    // kind 1: design heights; 2: both; 4: design height minus height; else heights.
    double GetMinHeight(std::int32_t kind = 0) const;
    double GetMaxHeight(std::int32_t kind = 0) const;
    void RecalcExtents();

    // ---- codes ------------------------------------------------------------
    std::string GetFirstCode() const;
    std::string GetLastCode() const;

    // ---- header -----------------------------------------------------------
    void AttachHeader();
    void Detach();
    void InitHeader(std::uint16_t fieldMask);
    // Null while no header is attached.
    PointDatabaseHeader* GetHeader() { return m_pHeader ? &m_header : nullptr; }
    const PointDatabaseHeader* GetHeader() const { return m_pHeader ? &m_header : nullptr; }
    bool HasJoinedExistingHeader() const { return m_bJoinedExisting != 0; }

    // ---- index columns and searches (PointIndex.cpp) ------------------------
    // Rebuilds all four columns; progress (optional) receives the phase texts.
    std::int32_t RebuildIndexes(platform::Progress* progress = nullptr);
    void RebuildNumberIndex(platform::Progress* progress = nullptr);
    void ResortNumberEntry(std::int32_t index);
    void ResortXEntry(std::int32_t index);
    void ResortYEntry(std::int32_t index);
    void ResortChainageEntry(std::int32_t index);
    // Position in the number column, or -1. A live point is preferred to
    // deleted ones of the same number.
    std::int32_t SearchNumber(std::int32_t number, bool includeDeleted) const;
    // Position in the X column next to where x stands, or -1 when empty.
    std::int32_t SearchX(double x) const;
    // Record index of the nearest live point, or -1 when there is none.
    std::int32_t FindNearest(double x, double y) const;
    // Appends the live points within radius to the list, nearest first.
    void FindWithin(double x, double y, double radius, std::vector<std::int32_t>& list) const;
    bool IsNumberIndexValid() const;
    // Bytes held by the copy of numbers and heights beside the records.
    std::size_t GetCornerFieldsBytes() const
    {
        return m_cornerFields.capacity() * sizeof(CornerFields);
    }
    // A hint that the number and heights of this record are about to be
    // read; does nothing else.
    void PrefetchCornerFields(std::int32_t index) const
    {
        if (index >= 0 && static_cast<std::size_t>(index) < m_cornerFields.size())
            __builtin_prefetch(m_cornerFields.data() + index);
    }

    // ---- state read by the views and commands -------------------------------
    bool IsUnchanged() const { return m_bUnchanged != 0; }
    void SetUnchanged(bool unchanged) { m_bUnchanged = unchanged ? 1 : 0; }
    std::int32_t GetImported() const { return m_nImported; }
    void SetImported(std::int32_t imported) { m_nImported = imported; }
    const std::string& GetDatabasePath() const { return m_strPath; }
    const std::string& GetMappingBaseName() const { return m_strMappingBase; }
    // The mapping name of the header: base name + "$" (the base is made of
    // the job's real folder and its name).
    std::string GetMappingName() const;
    platform::Storage* GetJobStorage() const { return m_pJob; }
    platform::Stream* GetStream() const { return m_pStream; }
    CLayerTable* GetLayerTable() const { return m_pLayers; }
    // Scratch arrays a plan command fills and frees itself.
    std::vector<std::uint8_t>& ScratchBytes() { return m_scratchBytes; }
    std::vector<std::int32_t>& ScratchInts() { return m_scratchInts; }

    // For tests: called before every write to the stream with its offset and
    // size; returning true makes that write fail without touching the stream.
    using WriteFaultHook = std::function<bool(std::uint64_t offset, std::size_t size)>;
    void SetWriteFaultHookForTesting(WriteFaultHook hook) { m_writeFault = std::move(hook); }

private:
    enum class Column { Number, Chainage, X, Y };

    // Stream access. Reads fill what the stream holds and leave the rest of
    // the buffer as it was; writes outside the records are refused.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) const;
    bool ValidIndex(std::int32_t index) const;
    std::int32_t ReadInt(std::int32_t index, std::size_t field) const;
    void WriteInt(std::int32_t index, std::size_t field, std::int32_t value) const;
    float ReadFloat(std::int32_t index, std::size_t field) const;
    void WriteFloat(std::int32_t index, std::size_t field, float value) const;
    double ReadDouble(std::int32_t index, std::size_t field) const;
    void WriteDouble(std::int32_t index, std::size_t field, double value) const;
    std::string ReadText(std::int32_t index, std::size_t field) const;
    void WriteText(std::int32_t index, std::size_t field, const std::string& text);
    // Reads records [first, first + n) into out (n * 123 bytes); false on a short read.
    bool ReadRecords(std::int32_t first, std::int32_t n, std::uint8_t* out) const;
    // Calls fn(index, bytes) for every record, reading in blocks.
    void ForEachRecord(const std::function<void(std::int32_t, const std::uint8_t*)>& fn) const;
    std::int32_t StreamRecordCount() const;
    void SetHeaderCount(std::int32_t count);
    void Widen(PointDatabaseHeader::Extent min, PointDatabaseHeader::Extent max, double value,
               bool limitMax);
    void MarkExtentsDirty();
    void EnsureExtents() const;
    void RecalcExtentsNow() const;
    bool CompactRecords();
    bool ColumnPresent(Column column) const;
    std::size_t ColumnOffset(Column column) const;
    void ResortEntry(Column column, std::int32_t index);
    void ResortEntryFrom(Column column, std::int32_t index, std::int32_t position);
    // Over the stream's records, or over `memory` (memoryCount whole records,
    // written there) when given.
    bool BuildColumns(platform::Progress* progress, bool numberOnly, std::uint8_t* memory = nullptr,
                      std::int32_t memoryCount = 0);
    // The radius search along the X column, record by record; what the cell
    // index must agree with, and what answers when there is none.
    void FindWithinByWalk(double x, double y, double radius, std::vector<std::int32_t>& list) const;
    // The cell index over the live points for the radius search, built when
    // first asked for and current while the stream's revision and the count
    // stay as they were; null when the X column does not allow one.
    struct RadiusIndex;
    const RadiusIndex* CurrentRadiusIndex() const;
    void DropRadiusIndex() const { m_radiusIndex.reset(); }
    // The number and both heights of every whole record side by side, for
    // the reads a surface makes at the corners of each triangle it is asked
    // about (otherwise scattered small stream reads). Built once the stream
    // has had as many of these reads as it has records at one revision, so
    // that a command writing between its reads never pays for it, and used
    // while that revision stays; null for a record it does not hold.
    struct CornerFields {
        std::int32_t number;
        float height;
        float designHeight;
    };
    const CornerFields* CurrentCornerFields(std::int32_t index) const;
    bool BuildCornerFields(std::uint64_t revision) const;

    platform::Storage* m_pJob = nullptr;
    platform::Stream* m_pStream = nullptr;
    std::uint8_t m_bUnchanged = 1;
    CLayerTable* m_pLayers = nullptr;
    std::int32_t m_nImported = 0;
    std::string m_strPath;
    std::string m_strMappingBase;
    // The path parts the header keeps: the folder as the system resolves it.
    std::string m_strDrivePart, m_strFolderPart, m_strNamePart;
    std::int32_t m_bJoinedExisting = 0;
    void* m_pHeader = nullptr;
    PointDatabaseHeader m_header{nullptr};
    std::unique_ptr<platform::SharedBlock> m_block;   // the shared mapping
    std::unique_ptr<std::uint8_t[]> m_privateHeader;  // when it cannot be shared
    std::vector<std::uint8_t> m_scratchBytes;
    std::vector<std::int32_t> m_scratchInts;

    CAttributeTable* m_pAttributes = nullptr;
    bool m_bAttributeRowsDropped = false;
    // The stream's revision and count when a save last left the records
    // compacted and their columns sorted (0: not since they were loaded): a
    // save of records unchanged since has nothing to do.
    std::uint64_t m_savedRevision = 0;
    std::int32_t m_savedCount = -1;
    bool SavedAsTheyAre() const;
    // The count last seen in the header and found to fit the stream.
    mutable std::int32_t m_nKnownCount = -1;
    std::uint32_t m_nProcessId = 0;  // of the process that attached
    WriteFaultHook m_writeFault;
    mutable std::shared_ptr<RadiusIndex> m_radiusIndex;
    mutable std::vector<CornerFields> m_cornerFields;
    mutable std::uint64_t m_cornerFieldsRevision = 0;  // what m_cornerFields holds; 0 nothing
    mutable std::uint64_t m_cornerReadsRevision = 0;   // where m_cornerReads were counted
    mutable std::uint64_t m_cornerReads = 0;
};
