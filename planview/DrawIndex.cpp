// The cell grid of a layer's items.
#include "planview/DrawIndex.h"

#include <algorithm>
#include <cmath>

namespace planview {

namespace {

// Cells an item may reach along each side before it is kept apart (a line
// across much of the job), and the grid's most cells along a side (the
// cell's column and row are kept in 16 bits each).
constexpr int kMostSpan = 8;
constexpr int kMostCells = 4096;
constexpr std::uint32_t kNotFiled = 0xFFFFFFFFu;

}  // namespace

void CDrawIndex::Clear()
{
    m_built = false;
    m_cols = m_rows = 0;
    m_filed = 0;
    m_start.clear();
    m_items.clear();
    m_first.clear();
    m_long.clear();
}

bool CDrawIndex::CellRange(const WorldRect& r, int& c0, int& c1, int& r0, int& r1) const
{
    if (!(r.x0 <= r.x1) || !(r.y0 <= r.y1)) return false;
    const double fc0 = std::floor((r.x0 - m_x0) / m_cell), fc1 = std::floor((r.x1 - m_x0) / m_cell);
    const double fr0 = std::floor((r.y0 - m_y0) / m_cell), fr1 = std::floor((r.y1 - m_y0) / m_cell);
    if (!(fc1 >= 0.0) || !(fr1 >= 0.0) || !(fc0 < m_cols) || !(fr0 < m_rows)) return false;
    c0 = static_cast<int>(std::max(fc0, 0.0));
    r0 = static_cast<int>(std::max(fr0, 0.0));
    c1 = static_cast<int>(std::min(fc1, m_cols - 1.0));
    r1 = static_cast<int>(std::min(fr1, m_rows - 1.0));
    return true;
}

void CDrawIndex::Build(std::size_t count, const std::function<bool(std::size_t, WorldRect&)>& box,
                       double perCell)
{
    Clear();
    m_built = true;
    if (count == 0 || count >= kNotFiled) return;
    // Each item's box, or false: asked again in each of the three rounds
    // below rather than kept (they would take more than the index).
    const auto boxOf = [&](std::size_t i, WorldRect& b) {
        if (!box(i, b)) return false;
        if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) ||
            !std::isfinite(b.y1))
            return false;
        if (b.x0 > b.x1) std::swap(b.x0, b.x1);
        if (b.y0 > b.y1) std::swap(b.y0, b.y1);
        return true;
    };
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    std::size_t items = 0;
    for (std::size_t i = 0; i < count; ++i) {
        WorldRect b;
        if (!boxOf(i, b)) continue;
        ++items;
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    if (items == 0) return;
    // Square cells holding about perCell items each when the items are
    // spread evenly over their extent.
    const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
    const double cells = std::max(1.0, static_cast<double>(items) / std::max(perCell, 1.0));
    double cell = std::sqrt(w * h / cells);
    if (!(cell > 0.0) || !std::isfinite(cell)) cell = std::max(w, h) / std::sqrt(cells);
    if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;
    cell = std::max({cell, w / (kMostCells - 1), h / (kMostCells - 1)});
    m_x0 = x0;
    m_y0 = y0;
    m_cell = cell;
    m_cols = std::clamp(static_cast<int>(std::floor(w / cell)) + 1, 1, kMostCells);
    m_rows = std::clamp(static_cast<int>(std::floor(h / cell)) + 1, 1, kMostCells);
    const auto column = [&](double x) {
        return std::clamp(static_cast<int>(std::floor((x - m_x0) / m_cell)), 0, m_cols - 1);
    };
    const auto row = [&](double y) {
        return std::clamp(static_cast<int>(std::floor((y - m_y0) / m_cell)), 0, m_rows - 1);
    };

    // Counted, then filed (cell by cell, each cell's items in their order).
    const std::size_t cellCount = static_cast<std::size_t>(m_cols) * m_rows;
    m_start.assign(cellCount + 1, 0);
    m_first.assign(count, kNotFiled);
    for (std::size_t i = 0; i < count; ++i) {
        WorldRect b;
        if (!boxOf(i, b)) continue;
        const int c0 = column(b.x0), c1 = column(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        if (c1 - c0 >= kMostSpan || r1 - r0 >= kMostSpan) {
            m_long.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        m_first[i] = static_cast<std::uint32_t>(c0) | static_cast<std::uint32_t>(r0) << 16;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) ++m_start[static_cast<std::size_t>(r) * m_cols + c + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) m_start[c + 1] += m_start[c];
    m_items.resize(m_start[cellCount]);
    m_filed = items - m_long.size();
    std::vector<std::uint32_t> at(m_start.begin(), m_start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (m_first[i] == kNotFiled) continue;
        WorldRect b;
        boxOf(i, b);
        const int c0 = column(b.x0), c1 = column(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_items[at[static_cast<std::size_t>(r) * m_cols + c]++] =
                    static_cast<std::uint32_t>(i);
    }
}

double CDrawIndex::Share(const WorldRect& r) const
{
    if (!m_built || m_filed == 0) return 1.0;
    int c0, c1, r0, r1;
    if (!CellRange(r, c0, c1, r0, r1)) return 0.0;
    std::size_t n = 0;
    for (int row = r0; row <= r1; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * m_cols;
        n += m_start[base + c1 + 1] - m_start[base + c0];
    }
    return static_cast<double>(n) / static_cast<double>(m_items.size());
}

bool WorthAnIndex(const WorldRect& visible, const WorldRect& extent)
{
    const double w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w * h)) return false;
    const double iw = std::min(visible.x1, extent.x1) - std::max(visible.x0, extent.x0);
    const double ih = std::min(visible.y1, extent.y1) - std::max(visible.y0, extent.y0);
    if (!(iw > 0.0) || !(ih > 0.0)) return true;  // nothing of it in view
    return iw * ih < 0.25 * w * h;
}

bool VisibleWorldRect(const platform::Canvas& canvas, const Matrix3x2D& transform, double margin,
                      WorldRect& out)
{
    return VisibleWorldRect(canvas, transform, margin, margin, margin, margin, out);
}

bool VisibleWorldRect(const platform::Canvas& canvas, const Matrix3x2D& transform, double left,
                      double top, double right, double bottom, WorldRect& out)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!canvas.ClipExtents(x1, y1, x2, y2)) return false;
    x1 -= left;
    y1 -= top;
    x2 += right;
    y2 += bottom;
    // Canvas (u, v) = (x m11 + y m21 + dx, x m12 + y m22 + dy): back to the
    // world for the four corners.
    const double det = transform.m11 * transform.m22 - transform.m12 * transform.m21;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    const double corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    WorldRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& c : corners) {
        const double u = c[0] - transform.dx, v = c[1] - transform.dy;
        const double x = (u * transform.m22 - v * transform.m21) / det;
        const double y = (v * transform.m11 - u * transform.m12) / det;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        r.x0 = std::min(r.x0, x);
        r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x);
        r.y1 = std::max(r.y1, y);
    }
    // A hair wider, for the rounding of the way back.
    const double slack = 1e-9 * std::max({std::fabs(r.x0), std::fabs(r.x1), std::fabs(r.y0),
                                          std::fabs(r.y1), r.x1 - r.x0, r.y1 - r.y0});
    r.x0 -= slack;
    r.y0 -= slack;
    r.x1 += slack;
    r.y1 += slack;
    out = r;
    return true;
}

}  // namespace planview
