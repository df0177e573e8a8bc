/*
 * Answers which section a point lies in without trying every outline. The constructor gathers the
 * outlines from the field, widens their boxes and lists each one in the grid cells its box
 * touches; both queries look up the point's one cell through Find and differ in containment test
 * and fallback section. The field is not read again, so a changed field needs a new locator.
 */
#include "fields/SectionLocator.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "fields/Field.h"

namespace fields {

namespace {
// Boxes are widened by the edge band of the containment test.
constexpr double kBand = 0.1;
}  // namespace

SectionLocator::SectionLocator(const CField& field)
{
    m_sectionCount = field.GetSectionCount();
    for (int i = 0; i < m_sectionCount; ++i) {
        const bool noLinks = field.GetSectionLinks(i).empty();
        Outline outline;
        if (!noLinks && field.GetSectionOutline(i, outline.X, outline.Y)) {
            // Skipped sections make a position in m_outlines differ from the section number, so
            // the number is stored.
            outline.section = i;
            outline.minX = *std::min_element(outline.X.begin(), outline.X.end()) - kBand;
            outline.maxX = *std::max_element(outline.X.begin(), outline.X.end()) + kBand;
            outline.minY = *std::min_element(outline.Y.begin(), outline.Y.end()) - kBand;
            outline.maxY = *std::max_element(outline.Y.begin(), outline.Y.end()) + kBand;
            m_outlines.push_back(std::move(outline));
            continue;
        }
        // A section without an outline counts as containing every point, and only the first
        // matters because lower sections win. One that has links but no outline counts for
        // HitTestSection alone.
        if (m_firstEverythingHit < 0) m_firstEverythingHit = i;
        if (noLinks && m_firstEverythingFind < 0) m_firstEverythingFind = i;
    }
    if (m_outlines.empty()) return;

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Outline& o : m_outlines) {
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
    }
    // About four cells per outline: 100 outlines give 20 by 20. The cap holds the grid to 65536
    // cells.
    const int side =
        std::clamp(static_cast<int>(std::sqrt(static_cast<double>(m_outlines.size())) * 2), 1, 256);
    m_columns = m_rows = side;
    m_minX = minX;
    m_minY = minY;
    m_cellW = std::max((maxX - minX) / m_columns, 1e-9);
    m_cellH = std::max((maxY - minY) / m_rows, 1e-9);
    m_cells.assign(static_cast<std::size_t>(m_columns * m_rows), {});
    auto column = [&](double x) {
        return std::clamp(static_cast<int>(std::floor((x - m_minX) / m_cellW)), 0, m_columns - 1);
    };
    auto row = [&](double y) {
        return std::clamp(static_cast<int>(std::floor((y - m_minY) / m_cellH)), 0, m_rows - 1);
    };
    // Ascending k leaves each cell's list in section order, on which the early exit in Find
    // relies.
    for (std::size_t k = 0; k < m_outlines.size(); ++k) {
        const Outline& o = m_outlines[k];
        for (int r = row(o.minY); r <= row(o.maxY); ++r)
            for (int c = column(o.minX); c <= column(o.maxX); ++c)
                m_cells[static_cast<std::size_t>(r * m_columns + c)].push_back(static_cast<int>(k));
    }
}

template <class Test>
int SectionLocator::Find(double x, double y, int limit, Test test) const
{
    if (!m_cells.empty() && !std::isnan(x) && !std::isnan(y)) {
        // Kept as double until the range test passes, since a far-off point could overflow the
        // cast to int.
        const double cx = std::floor((x - m_minX) / m_cellW),
                     cy = std::floor((y - m_minY) / m_cellH);
        if (cx >= 0 && cy >= 0 && cx < m_columns && cy < m_rows) {
            const auto& cell = m_cells[static_cast<std::size_t>(static_cast<int>(cy) * m_columns +
                                                                static_cast<int>(cx))];
            for (int k : cell) {
                const Outline& o = m_outlines[static_cast<std::size_t>(k)];
                // `limit` takes any point, so only lower sections can still win: with limit 4, a
                // hit in section 2 returns 2 and no hit returns 4.
                if (limit >= 0 && o.section > limit) break;
                if (x < o.minX || x > o.maxX || y < o.minY || y > o.maxY) continue;
                if (test(o)) return o.section;
            }
        }
    }
    return limit;
}

int SectionLocator::HitTestSection(double x, double y) const
{
    if (m_sectionCount == 0) return -1;
    return Find(x, y, m_firstEverythingHit,
                [&](const Outline& o) { return CField::IsPointInPolygon(o.X, o.Y, x, y); });
}

int SectionLocator::FindSectionContaining(double x, double y) const
{
    return Find(x, y, m_firstEverythingFind,
                [&](const Outline& o) { return PointInPolygonArrays(o.X, o.Y, x, y) != 0; });
}

}  // namespace fields
