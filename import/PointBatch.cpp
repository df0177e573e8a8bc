#include "import/PointBatch.h"

#include <algorithm>
#include <functional>

#include "core/PointDatabase.h"
#include "import/ImportReader.h"
#include "platform/Storage.h"

namespace import {

CPointBatch::CPointBatch(CPointDatabase& points) : m_points(points), m_firstNew(points.GetCount())
{
}

std::int32_t CPointBatch::Add(const std::string& layerName, std::int32_t number, double x, double y,
                              float height, const std::string& code, const std::string& description,
                              std::int32_t tag, float chainage, float offset, float designHeight,
                              std::uint8_t flags)
{
    const std::int32_t index = m_points.AddPoint(layerName, number, x, y, height, code, description,
                                                 tag, chainage, offset, designHeight, flags, false);
    if (index >= 0) m_added.push_back(number);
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
    if (!m_finished && !m_added.empty()) m_points.RebuildIndexes(nullptr);
    m_finished = true;
    summary.pointsAdded = Added();
    const Duplicates d = FindDuplicates();
    summary.duplicateNumbers = d.count;
    summary.firstDuplicateNumber = d.first;
}

}  // namespace import
