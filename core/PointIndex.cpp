// The four index columns of the point database and the searches that use
// them. Entry p of a column is the int32 at that column's offset in record p;
// it holds the record index of the point that stands p-th in the column's
// order.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/PointDatabase.h"
#include "core/PointRecordBytes.h"
#include "core/RadixSort.h"
#include "platform/LargeBuffer.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace {

using core::kBlockRecords;
using core::kRecordSize;
using core::NanAsZero;
using core::Peek;
using core::Poke;
using platform::LargeVector;

struct Keyed {
    double key;
    std::int32_t record;
};

struct KeyedLess {
    bool operator()(const Keyed& a, const Keyed& b) const
    {
        return a.key < b.key || (a.key == b.key && a.record < b.record);
    }
};

void Text(platform::Progress* progress, const char* text)
{
    if (progress) progress->SetText(text);
}

// Whether keys (in stream order) already ascend; steps the bar every 100
// positions.
template <typename Get>
bool AlreadySorted(std::int32_t n, Get key, platform::Progress* progress)
{
    for (std::int32_t k = 1; k < n; ++k) {
        if (progress && k % 100 == 0) progress->Step();
        if (key(k) < key(k - 1)) return false;
    }
    return true;
}

// The fields of one record that the searches read, in one piece (bytes 20 to 39).
struct Position {
    std::int32_t number;
    double x;
    double y;
};

// The bits of a position as an unsigned number that orders as the
// positions do (NaN counts as 0, -0 as 0, as the comparisons take them).
std::uint64_t OrderedBits(double value)
{
    const double v = std::isnan(value) || value == 0 ? 0.0 : value;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts keys upwards, equal keys keeping the order they came in, and moves
// the records (when given) along with them. The scratch arrays are as long
// as the keys; the sorted values end in keys and records.
void RadixSort(LargeVector<std::uint64_t>& keys, LargeVector<std::uint64_t>& keyScratch,
               LargeVector<std::int32_t>* records, LargeVector<std::int32_t>* recordScratch)
{
    core::StableRadixSort(
        keys, keyScratch, [](std::uint64_t k) { return k; }, records, recordScratch);
}

}  // namespace

// ---------------------------------------------------------------------------
// Full and partial rebuilds
//
// The keys come from the records in stream order (not from the old columns),
// are sorted in memory (std::sort: no recursion that a bad order could drive
// deep) and each column is written once. Equal keys stand in record order.

std::int32_t CPointDatabase::RebuildIndexes(platform::Progress* progress)
{
    BuildColumns(progress, false);
    return 0;
}

void CPointDatabase::RebuildNumberIndex(platform::Progress* progress)
{
    BuildColumns(progress, true);
}

bool CPointDatabase::BuildColumns(platform::Progress* progress, bool numberOnly,
                                  std::uint8_t* memory, std::int32_t memoryCount)
{
    const std::int32_t cap = memory ? memoryCount : GetCount();
    if (cap < 1) return true;
    const std::size_t n = static_cast<std::size_t>(cap);

    // Allocation in the order the columns are built; a failure leaves that
    // column and those after it as they were.
    // |number| << 32 | record, filled only when the numbers do not already rise.
    LargeVector<std::uint64_t> numbers;
    LargeVector<std::uint64_t> keys, keyScratch;
    LargeVector<std::int32_t> records, recordScratch;
    bool doChainage = !numberOnly, doX = !numberOnly, doY = !numberOnly;
    if (doX) {
        try {
            keys.resize(n);
            keyScratch.resize(n);
            records.resize(n);
            recordScratch.resize(n);
        } catch (const std::bad_alloc&) {
            platform::CurrentPrompt().Message("Error allocating memory for easting index");
            doX = doY = false;
        }
    }

    // One pass over the records reads the numbers and eastings, and whether
    // any chainage is set.
    Text(progress, "Reading in point index");
    std::vector<std::uint8_t> block(
        memory ? 0 : std::min(n, static_cast<std::size_t>(kBlockRecords)) * kRecordSize);
    // Every record's bytes and index in turn, read a block at a time.
    auto readEach = [&](auto&& visit) {
        if (memory) {
            for (std::size_t i = 0; i < n; ++i) visit(memory + i * kRecordSize, i);
            return;
        }
        for (std::int32_t first = 0; first < cap; first += kBlockRecords) {
            const std::int32_t count = std::min(kBlockRecords, cap - first);
            ReadRecords(first, count, block.data());
            for (std::int32_t k = 0; k < count; ++k)
                visit(block.data() + static_cast<std::size_t>(k) * kRecordSize,
                      static_cast<std::size_t>(first + k));
        }
    };
    bool anyChainage = false;
    bool numbersRise = true;
    std::int64_t lastNumber = -1;
    readEach([&](const std::uint8_t* rec, std::size_t i) {
        std::int64_t number = Peek<std::int32_t>(rec + PointRecord::kNumberOffset);
        if (number < 0) number = -number;
        if (number < lastNumber) numbersRise = false;
        lastNumber = number;
        if (doChainage && !anyChainage) {
            const double a =
                std::fabs(static_cast<double>(Peek<float>(rec + PointRecord::kChainageOffset)));
            anyChainage = a >= 0.001 && a <= 1e10;
        }
        if (doX) keys[i] = OrderedBits(Peek<double>(rec + PointRecord::kXOffset));
    });

    // Number column: record order when the numbers rise, else the numbers
    // read again and sorted.
    Text(progress, "Sorting point index");
    if (!numbersRise) {
        try {
            numbers.resize(n);
        } catch (const std::bad_alloc&) {
            platform::CurrentPrompt().Message("Error allocating memory for point index");
            return false;
        }
        readEach([&](const std::uint8_t* rec, std::size_t i) {
            const std::int64_t number = Peek<std::int32_t>(rec + PointRecord::kNumberOffset);
            numbers[i] = (static_cast<std::uint64_t>(number < 0 ? -number : number) << 32) | i;
        });
        try {
            keyScratch.resize(n);
            RadixSort(numbers, keyScratch, nullptr, nullptr);
        } catch (const std::bad_alloc&) {
            std::sort(numbers.begin(), numbers.end());
        }
    }
    Text(progress, "Writing point index");

    // The chainages, offsets and chainage column, read only when some
    // chainage is set.
    std::vector<float> chainages, offsets;
    std::vector<std::int32_t> chainageColumn;
    if (doChainage && anyChainage) {
        try {
            chainages.resize(n);
            offsets.resize(n);
            chainageColumn.resize(n);
        } catch (const std::bad_alloc&) {
            platform::CurrentPrompt().Message("Error allocating memory for chainage index");
            doChainage = doX = doY = false;
        }
    }
    if (doChainage && anyChainage) {
        readEach([&](const std::uint8_t* rec, std::size_t i) {
            chainages[i] = Peek<float>(rec + PointRecord::kChainageOffset);
            offsets[i] = Peek<float>(rec + PointRecord::kOffsetOffset);
            chainageColumn[i] = Peek<std::int32_t>(rec + PointRecord::kChainageIndexOffset);
        });
    }

    // Chainage column, only when some chainage is set and the present column
    // is out of order.
    bool writeChainage = false;
    std::vector<std::int32_t> chainageOrder;
    std::vector<std::uint8_t> fixedUp;  // records whose chainage or offset was replaced
    if (doChainage) {
        const bool any = anyChainage;
        bool needed = false;
        if (any) {
            double prevChainage = -1e30, prevOffset = -1e30;
            std::int32_t prevRecord = -1;
            for (std::size_t p = 0; p < n && !needed; ++p) {
                const std::int32_t h = chainageColumn[p];
                if (h < 0 || h >= cap || h == prevRecord) {
                    needed = true;
                    break;
                }
                const double d = chainages[static_cast<std::size_t>(h)];
                const double o = offsets[static_cast<std::size_t>(h)];
                if (d < prevChainage - 0.001 ||
                    (std::fabs(d - prevChainage) < 0.001 && o < prevOffset)) {
                    needed = true;
                    break;
                }
                prevChainage = d;
                prevOffset = o;
                prevRecord = h;
            }
        }
        if (needed) {
            auto bad = [](float v) { return std::isnan(v) || v < -1e15f || v > 1e15f; };
            fixedUp.assign(n, 0);
            for (std::size_t i = 0; i < n; ++i) {
                if (bad(chainages[i])) {
                    chainages[i] = -1e15f;
                    fixedUp[i] = 1;
                }
                if (bad(offsets[i])) {
                    offsets[i] = -1e15f;
                    fixedUp[i] = 1;
                }
            }
            std::vector<Keyed> keyed;
            try {
                keyed.resize(n);
                chainageOrder.resize(n);
            } catch (const std::bad_alloc&) {
                platform::CurrentPrompt().Message("Error allocating memory for chainage index");
                doX = doY = false;
                needed = false;
                fixedUp.clear();
            }
            if (needed) {
                Text(progress, "Reading in chainage index");
                for (std::size_t i = 0; i < n; ++i)
                    keyed[i] = {NanAsZero(chainages[i]), static_cast<std::int32_t>(i)};
                Text(progress, "Sorting chainage index");
                if (!AlreadySorted(
                        cap, [&](std::int32_t k) { return keyed[k].key; }, progress))
                    std::sort(keyed.begin(), keyed.end(), KeyedLess());
                Text(progress, "Writing chainage index");
                for (std::size_t p = 0; p < n; ++p) chainageOrder[p] = keyed[p].record;
                writeChainage = true;

                // Within a run of equal chainages the offsets decide.
                auto orderRun = [&](std::size_t from, std::size_t to) {  // [from, to)
                    bool anyOffset = false;
                    for (std::size_t j = from; j < to && !anyOffset; ++j) {
                        const double a = std::fabs(static_cast<double>(offsets[chainageOrder[j]]));
                        anyOffset = a >= 1e-4 && a <= 1e10;
                    }
                    if (!anyOffset) return;
                    auto offsetOf = [&](std::size_t j) {
                        return static_cast<double>(offsets[chainageOrder[j]]);
                    };
                    if (to - from <= 4096) {
                        for (std::size_t j = from; j < to; ++j)
                            for (std::size_t k = j + 1; k < to; ++k)
                                if (offsetOf(j) - 0.001 > offsetOf(k))
                                    std::swap(chainageOrder[j], chainageOrder[k]);
                    } else {
                        std::stable_sort(chainageOrder.begin() + static_cast<std::ptrdiff_t>(from),
                                         chainageOrder.begin() + static_cast<std::ptrdiff_t>(to),
                                         [&](std::int32_t a, std::int32_t b) {
                                             return offsets[static_cast<std::size_t>(a)] <
                                                    offsets[static_cast<std::size_t>(b)];
                                         });
                    }
                };
                if (n >= 2) {
                    std::size_t start = 0;
                    double runChainage = chainages[static_cast<std::size_t>(chainageOrder[0])];
                    for (std::size_t i = 1; i < n; ++i) {
                        const double c = chainages[static_cast<std::size_t>(chainageOrder[i])];
                        const bool newRun = c > runChainage + 0.0005;
                        const bool last = i == n - 1;
                        if (last && start == 0) break;
                        if (newRun) {
                            if (i - start > 1) orderRun(start, i);
                            start = i;
                            runChainage = c;
                        } else if (last) {
                            if (i + 1 - start > 1) orderRun(start, i + 1);
                        }
                    }
                }
            }
        }
    }

    // X column: the eastings sorted with their records, the order kept
    // while the northings use the same arrays.
    bool writeX = false;
    LargeVector<std::int32_t> xOrder;
    if (doX) {
        Text(progress, "Reading in easting index");
        Text(progress, "Sorting easting index");
        for (std::size_t i = 0; i < n; ++i) records[i] = static_cast<std::int32_t>(i);
        if (!AlreadySorted(
                cap, [&](std::int32_t k) { return keys[k]; }, progress))
            RadixSort(keys, keyScratch, &records, &recordScratch);
        Text(progress, "Writing easting index");
        xOrder.swap(records);
        writeX = true;
        if (doY) {
            try {
                records.resize(n);
            } catch (const std::bad_alloc&) {
                doY = false;
            }
        }
    }
    // Y column.
    bool writeY = false;
    if (doY) {
        Text(progress, "Reading northing index");
        readEach([&](const std::uint8_t* rec, std::size_t i) {
            keys[i] = OrderedBits(Peek<double>(rec + PointRecord::kYOffset));
        });
        Text(progress, "Sorting northing index");
        for (std::size_t i = 0; i < n; ++i) records[i] = static_cast<std::int32_t>(i);
        if (!AlreadySorted(
                cap, [&](std::int32_t k) { return keys[k]; }, progress))
            RadixSort(keys, keyScratch, &records, &recordScratch);
        Text(progress, "Writing northing index");
        writeY = true;
    }

    // One pass writes the columns (and any replaced chainages and offsets).
    auto fill = [&](std::uint8_t* rec, std::size_t p) {
        Poke(rec + PointRecord::kNumberIndexOffset,
             numbersRise ? static_cast<std::int32_t>(p)
                         : static_cast<std::int32_t>(numbers[p] & 0xffffffffu));
        if (writeChainage) {
            Poke(rec + PointRecord::kChainageIndexOffset, chainageOrder[p]);
            if (fixedUp[p]) {
                Poke(rec + PointRecord::kChainageOffset, chainages[p]);
                Poke(rec + PointRecord::kOffsetOffset, offsets[p]);
            }
        }
        if (writeX) Poke(rec + PointRecord::kXIndexOffset, xOrder[p]);
        if (writeY) Poke(rec + PointRecord::kYIndexOffset, records[p]);
    };
    if (memory) {
        for (std::size_t p = 0; p < n; ++p) fill(memory + p * kRecordSize, p);
    } else {
        for (std::int32_t first = 0; first < cap; first += kBlockRecords) {
            const std::int32_t blockCount = std::min(kBlockRecords, cap - first);
            ReadRecords(first, blockCount, block.data());
            for (std::int32_t k = 0; k < blockCount; ++k)
                fill(block.data() + static_cast<std::size_t>(k) * kRecordSize,
                     static_cast<std::size_t>(first + k));
            WriteAt(static_cast<std::uint64_t>(first) * kRecordSize, block.data(),
                    static_cast<std::size_t>(blockCount) * kRecordSize);
        }
    }
    if (writeChainage &&
        std::any_of(fixedUp.begin(), fixedUp.end(), [](std::uint8_t f) { return f != 0; }))
        m_bUnchanged = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Single-record re-sort

bool CPointDatabase::ColumnPresent(Column column) const
{
    if (!m_pHeader) return false;
    int bit = 1;
    switch (column) {
    case Column::Number:
        bit = 1;
        break;
    case Column::Chainage:
        bit = 2;
        break;
    case Column::X:
        bit = 3;
        break;
    case Column::Y:
        bit = 4;
        break;
    }
    return m_header.GetFieldOffset(bit) != -1;
}

std::size_t CPointDatabase::ColumnOffset(Column column) const
{
    switch (column) {
    case Column::Number:
        return PointRecord::kNumberIndexOffset;
    case Column::Chainage:
        return PointRecord::kChainageIndexOffset;
    case Column::X:
        return PointRecord::kXIndexOffset;
    case Column::Y:
        return PointRecord::kYIndexOffset;
    }
    return PointRecord::kNumberIndexOffset;
}

void CPointDatabase::ResortNumberEntry(std::int32_t index)
{
    ResortEntry(Column::Number, index);
}
void CPointDatabase::ResortYEntry(std::int32_t index)
{
    ResortEntry(Column::Y, index);
}
void CPointDatabase::ResortChainageEntry(std::int32_t index)
{
    ResortEntry(Column::Chainage, index);
}

void CPointDatabase::ResortXEntry(std::int32_t index)
{
    if (!ColumnPresent(Column::X)) return;
    const std::int32_t n = GetCount();
    if (index < 0 || index >= n) return;
    if (n == 1) {
        SetByXIndex(0, 0);
        return;
    }
    if (index == n - 1 && GetByXIndex(index) == index) {
        // A freshly appended point: binary insertion among the others, after
        // any of equal X.
        const double x = GetX(index);
        std::int32_t lo = 0, hi = n - 1;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (GetX(GetByXIndex(mid)) <= x)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (std::int32_t p = n - 1; p > lo; --p) SetByXIndex(p, GetByXIndex(p - 1));
        SetByXIndex(lo, index);
        return;
    }
    ResortEntry(Column::X, index);
}

void CPointDatabase::ResortEntry(Column column, std::int32_t index)
{
    if (!ColumnPresent(column)) return;
    const std::int32_t n = GetCount();
    if (index < 0 || index >= n) return;
    const std::size_t offset = ColumnOffset(column);
    std::int32_t position = -1;
    if (ReadInt(index, offset) == index) {
        position = index;
    } else {
        for (std::int32_t p = 0; p < n; ++p) {
            if (ReadInt(p, offset) == index) {
                position = p;
                break;
            }
        }
    }
    if (position < 0) return;  // not in the column: it needs a full rebuild
    ResortEntryFrom(column, index, position);
}

void CPointDatabase::ResortEntryFrom(Column column, std::int32_t r, std::int32_t p)
{
    const std::int32_t n = GetCount();
    const std::size_t offset = ColumnOffset(column);
    auto key = [&](std::int32_t record) -> double {
        switch (column) {
        case Column::Number:
            return std::fabs(static_cast<double>(GetPointNumber(record)));
        case Column::X:
            return GetX(record);
        case Column::Y:
            return GetY(record);
        case Column::Chainage:
            return static_cast<float>(static_cast<float>(GetChainage(record)) +
                                      static_cast<float>(GetOffset(record)) / 1000.0f);
        }
        return 0;
    };
    const double own = key(r);
    bool forward;
    if (p == 0)
        forward = true;
    else if (p == n - 1)
        forward = false;
    else
        forward = own > key(ReadInt(p + 1, offset));
    if (forward) {
        while (p < n - 1) {
            const std::int32_t next = ReadInt(p + 1, offset);
            if (!(own > key(next))) break;
            WriteInt(p, offset, next);
            WriteInt(p + 1, offset, r);
            ++p;
        }
    } else {
        while (p > 0) {
            const std::int32_t prev = ReadInt(p - 1, offset);
            if (!(own < key(prev))) break;
            WriteInt(p, offset, prev);
            WriteInt(p - 1, offset, r);
            --p;
        }
    }
}

// ---------------------------------------------------------------------------
// Searches

std::int32_t CPointDatabase::SearchNumber(std::int32_t number, bool includeDeleted) const
{
    const std::int32_t n = GetCount();
    if (n <= 0) return -1;
    const long long a = number;
    auto numberAt = [&](std::int32_t p) { return GetPointNumber(GetByNumberIndex(p)); };
    std::int32_t lo = 0, hi = n - 1, mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        const long long b = std::llabs(static_cast<long long>(numberAt(mid)));
        if (a == b) break;
        if (a < b) {
            hi = mid - 1;
            mid = hi;
            if (hi < 0) return -1;
        } else {
            lo = mid + 1;
            mid = lo;
        }
    }
    const std::int32_t g = std::min(mid, n - 1);
    const std::int32_t found = numberAt(g);
    if (includeDeleted) return std::llabs(static_cast<long long>(found)) == a ? g : -1;
    if (found >= 0) return found == a ? g : -1;

    // A deleted point of that number: look for a live one beside it.
    std::int32_t p = g;
    for (; p >= 0; --p) {
        const std::int32_t c = numberAt(p);
        if (std::llabs(static_cast<long long>(c)) < a) break;
        if (c == a) return p;
    }
    for (p = std::max(p, 0); p < n; ++p) {
        const std::int32_t c = numberAt(p);
        if (std::llabs(static_cast<long long>(c)) > a) break;
        if (c == a) return p;
    }
    return -1;
}

std::int32_t CPointDatabase::FindPoint(std::int32_t number, bool includeDeleted) const
{
    if (GetCount() == 0 || number < 0) return -1;
    const std::int32_t position = SearchNumber(number, includeDeleted);
    if (position < 0) return -1;
    return GetByNumberIndex(position);
}

std::int32_t CPointDatabase::SearchX(double x) const
{
    return SearchSortedEastings(GetCount(), x,
                                [&](std::int32_t p) { return GetX(GetByXIndex(p)); });
}

std::int32_t CPointDatabase::FindNearest(double x, double y) const
{
    const std::int32_t n = GetCount();
    if (n == 0) return -1;
    const std::int32_t start = SearchX(x);
    if (start < 0) return -1;
    double best = std::numeric_limits<double>::infinity();
    std::int32_t result = -1;
    auto visit = [&](std::int32_t p) {  // false: stop this direction
        const std::int32_t r = GetByXIndex(p);
        std::uint8_t bytes[20] = {};
        if (r >= 0)
            ReadAt(static_cast<std::uint64_t>(r) * kRecordSize + PointRecord::kNumberOffset, bytes,
                   sizeof bytes);
        if (Peek<std::int32_t>(bytes) < 0) return true;
        const double px = NanAsZero(Peek<double>(bytes + 4));
        const double py = NanAsZero(Peek<double>(bytes + 12));
        if (std::fabs(x - px) > best) return false;
        const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        if (d < best) {
            best = d;
            result = r;
        }
        return true;
    };
    for (std::int32_t p = start; p >= 0; --p)
        if (!visit(p)) break;
    for (std::int32_t p = start + 1; p < n; ++p)
        if (!visit(p)) break;
    return result;
}

// ---------------------------------------------------------------------------
// The radius search
//
// The walk along the X column reads scattered records, a few hundred for
// each query on a large job. The cell index keeps what the walk reads of
// the live points (position, easting, northing) in runs by cell, and each
// point's position in the X column, so that a query looks at a few cells and
// gives the walk's answer in the walk's order: nearest first, equal
// distances as the walk meets them, backward from SearchX's position and
// then forward. The walk stops in each direction at the first live point
// beyond the radius in X; while the live eastings ascend along the column no
// point past that one is within the radius, so the walk finds exactly the
// points within the radius, and the index does too. A column that does not
// list every record once, eastings out of order along it, or a live point
// off the finite plane leave the search to the walk.

namespace {
// Coordinates and radii the index answers for: squares of differences stay
// clear of overflow and of underflow into the denormals, so that a distance
// is never less than its difference in X, which the walk's stop relies on.
constexpr double kPlaneLimit = 1e150;
constexpr double kSmallestRadius = 1e-140;
}  // namespace

struct CPointDatabase::RadiusIndex {
    // What the index was built from.
    const platform::Stream* stream = nullptr;
    std::uint64_t revision = 0;
    std::int32_t count = 0;
    bool usable = false;

    struct Entry {
        double x, y;
        std::int32_t position, record;
    };
    std::vector<double> eastings;  // by X column position, deleted points too
    std::vector<Entry> entries;    // live points, by cell
    std::vector<std::int32_t> cellStart;
    double minX = 0, minY = 0, cell = 1;
    std::int64_t nx = 1, ny = 1;

    std::int64_t Column(double x) const
    {
        const double c = std::floor((x - minX) / cell);
        return c < 0 ? 0
                     : (c > static_cast<double>(nx - 1) ? nx - 1 : static_cast<std::int64_t>(c));
    }
    std::int64_t Row(double y) const
    {
        const double c = std::floor((y - minY) / cell);
        return c < 0 ? 0
                     : (c > static_cast<double>(ny - 1) ? ny - 1 : static_cast<std::int64_t>(c));
    }
};

const CPointDatabase::RadiusIndex* CPointDatabase::CurrentRadiusIndex() const
{
    if (!m_pStream) return nullptr;
    const std::uint64_t revision = m_pStream->Revision();
    if (revision == 0) return nullptr;  // an invalid handle: nothing to keep
    const std::int32_t n = GetCount();
    if (m_radiusIndex && m_radiusIndex->stream == m_pStream &&
        m_radiusIndex->revision == revision && m_radiusIndex->count == n)
        return m_radiusIndex->usable ? m_radiusIndex.get() : nullptr;
    m_radiusIndex.reset();

    auto index = std::make_shared<RadiusIndex>();
    index->stream = m_pStream;
    index->revision = revision;
    index->count = n;
    m_radiusIndex = index;  // refused until it is complete
    if (n < 1) return nullptr;
    const std::size_t N = static_cast<std::size_t>(n);

    std::vector<Position> at;
    std::vector<std::int32_t> columnEntry;
    std::vector<std::int32_t> position;
    try {
        at.resize(N);
        columnEntry.resize(N);
        position.assign(N, -1);
        index->eastings.resize(N);
    } catch (const std::bad_alloc&) {
        index->eastings = {};
        return nullptr;
    }
    std::vector<std::uint8_t> block(std::min(N, static_cast<std::size_t>(kBlockRecords)) *
                                    kRecordSize);
    for (std::int32_t first = 0; first < n; first += kBlockRecords) {
        const std::int32_t count = std::min(kBlockRecords, n - first);
        if (!ReadRecords(first, count, block.data())) return nullptr;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::uint8_t* rec = block.data() + static_cast<std::size_t>(k) * kRecordSize;
            const std::size_t i = static_cast<std::size_t>(first + k);
            columnEntry[i] = Peek<std::int32_t>(rec + PointRecord::kXIndexOffset);
            at[i] = {Peek<std::int32_t>(rec + PointRecord::kNumberOffset),
                     NanAsZero(Peek<double>(rec + PointRecord::kXOffset)),
                     NanAsZero(Peek<double>(rec + PointRecord::kYOffset))};
        }
    }
    // The column lists every record once, and the live eastings ascend along it.
    double lastLive = -std::numeric_limits<double>::infinity();
    std::size_t live = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t r = columnEntry[static_cast<std::size_t>(p)];
        if (r < 0 || r >= n || position[static_cast<std::size_t>(r)] >= 0) return nullptr;
        position[static_cast<std::size_t>(r)] = p;
        const Position& q = at[static_cast<std::size_t>(r)];
        index->eastings[static_cast<std::size_t>(p)] = q.x;
        if (q.number < 0) continue;
        if (q.x < lastLive || !(std::fabs(q.x) <= kPlaneLimit) || !(std::fabs(q.y) <= kPlaneLimit))
            return nullptr;
        lastLive = q.x;
        if (live == 0) {
            minX = maxX = q.x;
            minY = maxY = q.y;
        }
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        ++live;
    }
    columnEntry = {};

    // About four live points a cell, never many more cells than points.
    const double spanX = maxX - minX, spanY = maxY - minY;
    const double perPoint =
        std::max(spanX * spanY, std::max(spanX, spanY) * std::max(spanX, spanY) /
                                    std::max<double>(1, static_cast<double>(live))) /
        std::max<double>(1, static_cast<double>(live));
    double cell = 2 * std::sqrt(perPoint);
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    auto cellsAlong = [&](double span) {
        const double c = std::floor(span / cell) + 1;
        return static_cast<std::int64_t>(std::clamp(c, 1.0, 4e6));
    };
    index->minX = minX;
    index->minY = minY;
    index->cell = cell;
    index->nx = cellsAlong(spanX);
    index->ny = cellsAlong(spanY);
    const std::int64_t cellCount = index->nx * index->ny;
    if (cellCount > 8 * static_cast<std::int64_t>(live) + 1024)
        return nullptr;  // not reached by the sizing above
    try {
        index->cellStart.assign(static_cast<std::size_t>(cellCount) + 1, 0);
        index->entries.resize(live);
    } catch (const std::bad_alloc&) {
        index->cellStart = {};
        index->entries = {};
        index->eastings = {};
        return nullptr;
    }
    auto cellOf = [&](const Position& q) {
        return static_cast<std::size_t>(index->Row(q.y) * index->nx + index->Column(q.x));
    };
    for (std::size_t r = 0; r < N; ++r)
        if (at[r].number >= 0) ++index->cellStart[cellOf(at[r]) + 1];
    for (std::size_t c = 1; c < index->cellStart.size(); ++c)
        index->cellStart[c] += index->cellStart[c - 1];
    {
        std::vector<std::int32_t> fill(index->cellStart.begin(), index->cellStart.end() - 1);
        for (std::size_t r = 0; r < N; ++r) {
            const Position& q = at[r];
            if (q.number < 0) continue;
            index->entries[static_cast<std::size_t>(fill[cellOf(q)]++)] = {
                q.x, q.y, position[r], static_cast<std::int32_t>(r)};
        }
    }
    index->usable = true;
    return index.get();
}

void CPointDatabase::FindWithin(double x, double y, double radius,
                                std::vector<std::int32_t>& list) const
{
    const std::int32_t n = GetCount();
    if (n == 0) {
        list.clear();
        return;
    }
    if (!(radius >= 0)) return;  // the walk finds nothing either
    const bool answerable = std::fabs(x) <= kPlaneLimit && std::fabs(y) <= kPlaneLimit &&
                            radius <= kPlaneLimit && radius >= kSmallestRadius;
    const RadiusIndex* index = answerable ? CurrentRadiusIndex() : nullptr;
    if (!index) {
        FindWithinByWalk(x, y, radius, list);
        return;
    }
    const std::int32_t start = SearchSortedEastings(
        n, x, [&](std::int32_t p) { return index->eastings[static_cast<std::size_t>(p)]; });
    struct Found {
        double distance;
        std::int64_t order;  // the walk's: start - p backward, n + p forward
        std::int32_t record;
    };
    thread_local std::vector<Found> found;
    found.clear();
    auto consider = [&](const RadiusIndex::Entry& e) {
        const double d = std::sqrt((x - e.x) * (x - e.x) + (y - e.y) * (y - e.y));
        if (d <= radius)
            found.push_back({d,
                             e.position <= start ? static_cast<std::int64_t>(start) - e.position
                                                 : static_cast<std::int64_t>(n) + e.position,
                             e.record});
    };
    // The cells are chosen a little wide, so that rounding in x - radius never
    // leaves out a point the distance takes in.
    const double slackX = (std::fabs(x) + radius) * 1e-12, slackY = (std::fabs(y) + radius) * 1e-12;
    const std::int64_t c0 = index->Column(x - radius - slackX),
                       c1 = index->Column(x + radius + slackX);
    const std::int64_t r0 = index->Row(y - radius - slackY), r1 = index->Row(y + radius + slackY);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) >= static_cast<std::int64_t>(index->entries.size())) {
        for (const RadiusIndex::Entry& e : index->entries) consider(e);
    } else {
        for (std::int64_t row = r0; row <= r1; ++row) {
            const std::size_t base = static_cast<std::size_t>(row * index->nx);
            const std::size_t from =
                static_cast<std::size_t>(index->cellStart[base + static_cast<std::size_t>(c0)]);
            const std::size_t to =
                static_cast<std::size_t>(index->cellStart[base + static_cast<std::size_t>(c1) + 1]);
            for (std::size_t k = from; k < to; ++k) consider(index->entries[k]);
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
    });
    list.reserve(list.size() + found.size());
    for (const Found& f : found) list.push_back(f.record);
}

void CPointDatabase::FindWithinByWalk(double x, double y, double radius,
                                      std::vector<std::int32_t>& list) const
{
    const std::int32_t n = GetCount();
    if (n == 0) {
        list.clear();
        return;
    }
    const std::int32_t start = SearchX(x);
    if (start < 0) return;
    struct Found {
        double distance;
        std::int32_t record;
    };
    std::vector<Found> found;
    auto visit = [&](std::int32_t p, bool backward) {  // false: stop this direction
        const std::int32_t r = GetByXIndex(p);
        std::uint8_t bytes[20] = {};
        if (r >= 0)
            ReadAt(static_cast<std::uint64_t>(r) * kRecordSize + PointRecord::kNumberOffset, bytes,
                   sizeof bytes);
        if (Peek<std::int32_t>(bytes) < 0) return true;
        const double px = NanAsZero(Peek<double>(bytes + 4));
        const double py = NanAsZero(Peek<double>(bytes + 12));
        if (backward ? (px - x < -radius) : (px - x > radius)) return false;
        const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        if (d <= radius) found.push_back({d, r});
        return true;
    };
    for (std::int32_t p = start; p >= 0; --p)
        if (!visit(p, true)) break;
    for (std::int32_t p = start + 1; p < n; ++p)
        if (!visit(p, false)) break;
    // Nearest first; equal distances keep the order the walk met them.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.distance < b.distance; });
    list.reserve(list.size() + found.size());
    for (const Found& f : found) list.push_back(f.record);
}

bool CPointDatabase::IsNumberIndexValid() const
{
    const std::int32_t n = GetCount();
    bool havePrevious = false;
    long long previousNumber = 0;
    std::int32_t previousRecord = -1;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t r = GetByNumberIndex(p);
        if (r < 0 || r >= n) return false;
        const std::int32_t number = GetPointNumber(r);
        if (number < 0) continue;
        if (havePrevious && number < previousNumber - 1) return false;
        if (r == previousRecord) return false;
        havePrevious = true;
        previousNumber = number;
        previousRecord = r;
    }
    return true;
}
