/*
 * Checks survey points against what a job's record can hold and appends the accepted ones, either
 * each at once or gathered in a copy of the job's records that is handed over in one write. A
 * point passes SurveyPointFault first; if gathering was asked, StartHolding tries it at the first
 * accepted point, and where that fails or memory runs out, points go to the database singly.
 * m_added lists the accepted numbers in order and serves the count and the duplicate search.
 * Finish comes last: it writes what is held, rebuilds the indexes and fills the summary.
 */
#include "import/PointBatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"

namespace import {

namespace {

const std::string kDefaultLayer = CPointDatabase::kDefaultLayerName;

std::string Printf(const char* format, const char* name, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, format, name, value);
    return text;
}

// Why a position can't be kept, empty when it can.
std::string PositionFault(const char* name, double v)
{
    if (std::isnan(v)) return Printf("the %s is not a number", name, 0);
    if (std::isinf(v)) return Printf("the %s is infinite", name, 0);
    // The limit itself is refused: 999999999.5 is kept, 1e9 is not. The NaN test has to come
    // before, because a NaN fails this comparison and would pass as kept.
    if (std::fabs(v) >= kCoordinateLimit)
        return Printf("the %s %.15g is out of range (the job keeps positions below 1e9 in size)",
                      name, v);
    return {};
}

// Why a 32-bit value of the record can't be kept, empty when it can; what
// the record reads as no value becomes the job's own no value.
std::string ValueFault(const char* name, double& v, double limit, const char* limitText)
{
    if (std::isnan(v)) return Printf("the %s is not a number", name, 0);
    if (std::isinf(v)) return Printf("the %s is infinite", name, 0);
    const double size = std::fabs(v);
    if (size < limit) return {};
    // Order matters here: values below the limit returned above, so this catches what the record
    // reads as no value. With the height limit of 1e6, 5e5 is kept, 2e12 becomes kNoValue, and 5e6
    // falls between the two ranges and is refused, as is 1e39, which exceeds FLT_MAX and would not
    // fit a float.
    if (size >= CPointDatabase::kNoValueLimit && size <= FLT_MAX) {
        v = CPointDatabase::kNoValue;
        return {};
    }
    char text[256];
    std::snprintf(text, sizeof text, "the %s %.15g is out of range (the job keeps %s)", name, v,
                  limitText);
    return text;
}

}  // namespace

std::string SurveyPointFault(std::int64_t number, double x, double y, double& height,
                             double& chainage, double& offset, double& designHeight)
{
    // The common point, told apart without a word.
    auto plain = [](double v, double limit) {
        // A NaN fails both comparisons, so it is left to the slower checks below that name the
        // fault. Other sizes of no value, such as 2e12, go there too, to be set to kNoValue.
        return std::fabs(v) < limit || v == CPointDatabase::kNoValue;
    };
    if (number >= 1 && number <= kHighestPointNumber && std::fabs(x) < kCoordinateLimit &&
        std::fabs(y) < kCoordinateLimit && plain(height, kHeightLimit) &&
        plain(designHeight, kHeightLimit) && plain(chainage, CPointDatabase::kNoValueLimit) &&
        plain(offset, CPointDatabase::kNoValueLimit))
        return {};
    char text[160];
    // A number past what 64 bits hold was read as the largest they hold: it
    // is told without its digits, which the file did not have.
    const bool beyondReading = number == std::numeric_limits<std::int64_t>::max() ||
                               number == -std::numeric_limits<std::int64_t>::max();
    // Carries its own trailing blank, so that the texts read well with or without digits:
    // 3000000000 gives "the point number 3000000000 is beyond", an overflowed number "the point
    // number is beyond".
    const std::string written = beyondReading ? "" : std::to_string(number) + " ";
    if (number == 0) return "point zero is not a valid point number";
    if (number < 0) {
        std::snprintf(text, sizeof text,
                      "the point number %sis negative (a negative number marks a deleted point)",
                      written.c_str());
        return text;
    }
    if (number > kHighestPointNumber) {
        std::snprintf(text, sizeof text,
                      "the point number %sis beyond the largest the job keeps (%lld)",
                      written.c_str(), static_cast<long long>(kHighestPointNumber));
        return text;
    }
    // The first fault found ends the search, so one reason is given per point. Values checked
    // before it may already have been set to kNoValue in the caller's variables.
    std::string why = PositionFault("easting", x);
    if (why.empty()) why = PositionFault("northing", y);
    if (why.empty()) why = ValueFault("height", height, kHeightLimit, "heights below 1e6 in size");
    if (why.empty())
        why = ValueFault("design height", designHeight, kHeightLimit, "heights below 1e6 in size");
    if (why.empty())
        why = ValueFault("chainage", chainage, CPointDatabase::kNoValueLimit,
                         "chainages below 1e10 in size");
    if (why.empty())
        why = ValueFault("offset", offset, CPointDatabase::kNoValueLimit,
                         "offsets below 1e10 in size");
    return why;
}

CPointBatch::CPointBatch(CPointDatabase& points, Writing writing)
    : m_points(points), m_firstNew(points.GetCount()), m_holdAsked(writing == Writing::AtFinish)
{
}

CPointBatch::~CPointBatch()
{
    if (m_holding) WriteHeld(false);
}

std::int32_t CPointBatch::Add(const std::string& layerName, std::int64_t number, double x, double y,
                              double height, const std::string& code,
                              const std::string& description, std::int32_t tag, double chainage,
                              double offset, double designHeight, std::uint8_t flags,
                              std::int64_t line)
{
    // The height, chainage, offset and design height are passed by reference and come back with no
    // value in the job's own form, so the calls below must use them after this check.
    std::string why = SurveyPointFault(number, x, y, height, chainage, offset, designHeight);
    if (!why.empty()) {
        m_lastRefusal = why;
        m_refused.NoteSkipped(line, std::move(why));
        return -1;
    }
    const std::int32_t n = static_cast<std::int32_t>(number);
    if (m_holdAsked) StartHolding();
    if (m_holding) {
        // Hold leaves m_records and m_added as they were when memory runs out, so the same point
        // can be added again below, after the held ones, and keeps its place in the order.
        try {
            return Hold(layerName, n, x, y, height, code, description, tag, chainage, offset,
                        designHeight, flags);
        } catch (const std::bad_alloc&) {
            // No room to hold more: those held go to the job, the rest one by one.
            WriteHeld(false);
        }
    }
    const std::int32_t index =
        m_points.AddPoint(layerName, n, x, y, static_cast<float>(height), code, description, tag,
                          static_cast<float>(chainage), static_cast<float>(offset),
                          static_cast<float>(designHeight), flags, false);
    if (index >= 0) m_added.push_back(n);
    return index;
}

void CPointBatch::StartHolding()
{
    m_holdAsked = false;
    // Points another hand added since the batch began are no part of it:
    // its points then go to the job one by one.
    if (m_finished || m_points.GetCount() != m_firstNew || !m_points.GetHeader() ||
        !m_points.GetStream()) {
        Reserve(m_reserved);
        return;
    }
    try {
        const std::size_t records =
            static_cast<std::size_t>(m_firstNew) + static_cast<std::size_t>(m_reserved);
        m_records.reserve(records * PointRecord::kSize);
        // Tens of megabytes are given huge pages, as the stream's own are.
        if (m_records.capacity() >= platform::LargeAllocator<std::uint8_t>::kMappedBytes)
            platform::AdviseHugePages(m_records.data(), m_records.capacity());
        m_holding = m_points.CopyRecords(m_records, m_copiedRevision);
    } catch (const std::bad_alloc&) {
        m_holding = false;
    }
    if (!m_holding) {
        std::vector<std::uint8_t>().swap(m_records);
        Reserve(m_reserved);
        return;
    }
    m_heldFrom = m_added.size();
    m_added.reserve(m_added.size() + static_cast<std::size_t>(m_reserved));
}

std::int32_t CPointBatch::Hold(const std::string& layerName, std::int32_t number, double x,
                               double y, double height, const std::string& code,
                               const std::string& description, std::int32_t tag, double chainage,
                               double offset, double designHeight, std::uint8_t flags)
{
    // As CPointDatabase::AddPoint and AppendRecord take a point.
    const std::size_t at = m_records.size();
    // The copy begins with the job's records, so the position in it is the index the point will
    // have in the job: with 100 records there, the first held point gets 100.
    const std::size_t index = at / PointRecord::kSize;
    if (index >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    CPointDatabase::KeepOnGrid(x, y);
    const std::string& name = layerName.empty() ? kDefaultLayer : layerName;
    CLayerTable* layers = m_points.GetLayerTable();
    std::int32_t layer = 0;
    if (layers) {
        // One name looked up once while the table keeps its layers.
        if (m_layerTableSize != layers->GetCount() || name != m_layerName) {
            m_layer = m_points.FindOrAddLayer(name);
            m_layerName = name;
            m_layerTableSize = layers->GetCount();
        }
        layer = m_layer;
    }
    // The number goes in before the record, and comes out again if the record finds no room, so
    // that both lists keep the same points.
    m_added.push_back(number);
    try {
        m_records.resize(at + PointRecord::kSize);
    } catch (...) {
        m_added.pop_back();
        throw;
    }
    const float h = static_cast<float>(height), d = static_cast<float>(designHeight);
    CPointDatabase::EncodeNewRecord(m_records.data() + at, static_cast<std::int32_t>(index), layer,
                                    number, x, y, h, code, description,
                                    static_cast<std::uint16_t>(tag), static_cast<float>(chainage),
                                    static_cast<float>(offset), d, flags);
    m_extents.Take(x, y, h, d);
    return static_cast<std::int32_t>(index);
}

bool CPointBatch::WriteHeld(bool rebuild)
{
    // Cleared first: whatever the write gives, later points go to the job one by one.
    m_holding = false;
    const std::size_t held = m_added.size() - m_heldFrom;
    bool written = true;
    if (held > 0)
        written = m_points.TakeNewRecords(std::move(m_records), m_firstNew, m_copiedRevision,
                                          m_extents, rebuild);
    // None of them reached the job when they could not be written.
    if (!written) m_added.resize(m_heldFrom);
    std::vector<std::uint8_t>().swap(m_records);
    m_extents = CPointDatabase::NewExtents{};
    // False also when there was nothing to write, which leaves Finish to decide whether the
    // indexes still need building.
    return written && held > 0 && rebuild;
}

void CPointBatch::Reserve(std::int64_t n)
{
    if (n <= 0) return;
    if (m_holdAsked) {
        // Room is made once the points are held.
        m_reserved += n;
        return;
    }
    if (m_holding) {
        // A failed reservation is ignored, since resize in Hold grows the vector as needed and
        // handles its own failure.
        try {
            m_records.reserve(m_records.size() + static_cast<std::size_t>(n) * PointRecord::kSize);
        } catch (const std::bad_alloc&) {
        }
        m_added.reserve(m_added.size() + static_cast<std::size_t>(n));
        return;
    }
    platform::Stream* stream = m_points.GetStream();
    if (!stream) return;
    const std::uint64_t size = stream->Size();
    const std::uint64_t grown = size + static_cast<std::uint64_t>(n) * PointRecord::kSize;
    stream->Reserve(grown);
    m_added.reserve(m_added.size() + static_cast<std::size_t>(n));
}

CPointBatch::Duplicates CPointBatch::FindDuplicates() const
{
    Duplicates result;
    if (m_added.empty()) return result;
    // The live numbers the job held before the batch.
    std::vector<std::int32_t> before;
    before.reserve(static_cast<std::size_t>(m_firstNew));
    for (std::int32_t i = 0; i < m_firstNew; ++i) {
        const std::int32_t n = m_points.GetPointNumber(i);
        if (n > 0) before.push_back(n);
    }
    std::sort(before.begin(), before.end());
    auto repeatsJob = [&](std::int32_t n) {
        return n > 0 && std::binary_search(before.begin(), before.end(), n);
    };
    std::size_t firstIndex = m_added.size();
    if (std::adjacent_find(m_added.begin(), m_added.end(), std::greater_equal<std::int32_t>()) ==
        m_added.end()) {
        // Numbers that rise from point to point repeat none of the batch.
        if (!before.empty())
            for (std::size_t i = 0; i < m_added.size(); ++i)
                if (repeatsJob(m_added[i])) {
                    ++result.count;
                    if (i < firstIndex) firstIndex = i;
                }
    } else {
        // The batch's points by number, then by the order they were added.
        std::vector<std::uint64_t> order(m_added.size());
        // Each key holds the number in its upper half and the place in the batch in its lower
        // half. Flipping the sign bit makes signed numbers sort in order as unsigned ones: -1
        // becomes 0x7fffffff, 1 becomes 0x80000001. Places fit 32 bits because record indexes do.
        for (std::size_t i = 0; i < m_added.size(); ++i)
            order[i] =
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_added[i]) ^ 0x80000000u)
                 << 32) |
                i;
        std::sort(order.begin(), order.end());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = static_cast<std::size_t>(order[k] & 0xffffffffu);
            const std::int32_t n = m_added[i];
            // Equal numbers stand side by side, the earliest first, so the earliest is not counted
            // as a repeat of the batch. With 5 in the job and 7, 5, 7 added, the 5 and the second
            // 7 count, and first is 5, the repeat with the lowest place.
            const bool repeatsBatch = k > 0 && (order[k - 1] >> 32) == (order[k] >> 32);
            if (n > 0 && (repeatsBatch || repeatsJob(n))) {
                ++result.count;
                if (i < firstIndex) firstIndex = i;
            }
        }
    }
    if (firstIndex < m_added.size()) result.first = m_added[firstIndex];
    return result;
}

void CPointBatch::Finish(ImportSummary& summary)
{
    const bool first = !m_finished;
    // Held points are written before Added() is read, because a failed write takes their numbers
    // back out of m_added.
    const bool rebuilt = m_holding && WriteHeld(true);
    // Needed for points that went in singly; a held batch brought its index columns with it.
    if (first && !m_added.empty() && !rebuilt) m_points.RebuildIndexes(nullptr);
    m_finished = true;
    summary.pointsAdded = Added();
    // Merged at the first call alone, so a second Finish does not count the refusals twice.
    if (first) summary.MergeSkipped(m_refused);
    const Duplicates d = FindDuplicates();
    summary.duplicateNumbers = d.count;
    summary.firstDuplicateNumber = d.first;
}

}  // namespace import
