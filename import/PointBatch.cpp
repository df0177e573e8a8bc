#include "import/PointBatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "core/PointDatabase.h"
#include "platform/Storage.h"

namespace import {

namespace {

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

CPointBatch::CPointBatch(CPointDatabase& points) : m_points(points), m_firstNew(points.GetCount())
{
}

std::int32_t CPointBatch::Add(const std::string& layerName, std::int64_t number, double x, double y,
                              double height, const std::string& code,
                              const std::string& description, std::int32_t tag, double chainage,
                              double offset, double designHeight, std::uint8_t flags,
                              std::int64_t line)
{
    std::string why = SurveyPointFault(number, x, y, height, chainage, offset, designHeight);
    if (!why.empty()) {
        m_lastRefusal = why;
        m_refused.NoteSkipped(line, std::move(why));
        return -1;
    }
    const std::int32_t n = static_cast<std::int32_t>(number);
    const std::int32_t index =
        m_points.AddPoint(layerName, n, x, y, static_cast<float>(height), code, description, tag,
                          static_cast<float>(chainage), static_cast<float>(offset),
                          static_cast<float>(designHeight), flags, false);
    if (index >= 0) m_added.push_back(n);
    return index;
}
void CPointBatch::Reserve(std::int64_t n)
{
    platform::Stream* stream = m_points.GetStream();
    if (!stream || n <= 0) return;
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
        for (std::size_t i = 0; i < m_added.size(); ++i)
            order[i] =
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_added[i]) ^ 0x80000000u)
                 << 32) |
                i;
        std::sort(order.begin(), order.end());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = static_cast<std::size_t>(order[k] & 0xffffffffu);
            const std::int32_t n = m_added[i];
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
    if (first && !m_added.empty()) m_points.RebuildIndexes(nullptr);
    m_finished = true;
    summary.pointsAdded = Added();
    if (first) summary.MergeSkipped(m_refused);
    const Duplicates d = FindDuplicates();
    summary.duplicateNumbers = d.count;
    summary.firstDuplicateNumber = d.first;
}

}  // namespace import
