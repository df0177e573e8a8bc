// The cell grid of a layer's items.
#include "planview/DrawIndex.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace planview {

namespace {

// The grid's most cells along a side (a cell's column and row are kept in
// 16 bits each).
constexpr int kMostCells = 4096;

}  // namespace

// The old extent stays behind, but with no columns CellRange refuses every rectangle before
// looking at it.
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
    // The negated comparisons also turn away NaN bounds. An index built from no drawable items has
    // no columns and ends here too.
    if (!(r.x0 <= r.x1) || !(r.y0 <= r.y1) || m_cols < 1 || m_rows < 1) return false;
    // Column and Row clamp to the grid, so a rectangle wholly outside would otherwise be given the
    // edge cells.
    if (r.x1 < m_extent.x0 || r.y1 < m_extent.y0 || r.x0 > m_extent.x1 || r.y0 > m_extent.y1)
        return false;
    c0 = Column(r.x0);
    c1 = Column(r.x1);
    r0 = Row(r.y0);
    r1 = Row(r.y1);
    return true;
}

void CDrawIndex::Layout(const WorldRect& extent, std::size_t items, double perCell,
                        std::size_t count)
{
    // Square cells holding about perCell items each when the items are
    // spread evenly over their extent.
    const double w = std::max(extent.x1 - extent.x0, 0.0), h = std::max(extent.y1 - extent.y0, 0.0);
    // For example, 1600 items over 100 by 100 units at 16 a cell give 100 cells of side 10, and
    // then 11 columns and 11 rows.
    const double cells = std::max(1.0, static_cast<double>(items) / std::max(perCell, 1.0));
    double cell = std::sqrt(w * h / cells);
    // Items on one horizontal or vertical line span no area, so the longer side sets the cell
    // size; items all at one point fall through to a side of 1.
    if (!(cell > 0.0) || !std::isfinite(cell)) cell = std::max(w, h) / std::sqrt(cells);
    if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;
    // Dividing by one less than the limit leaves room for the extra cell added below, so the
    // counts stay within 4096 and fit the 16-bit halves of m_first.
    cell = std::max({cell, w / (kMostCells - 1), h / (kMostCells - 1)});
    m_extent = extent;
    m_x0 = extent.x0;
    m_y0 = extent.y0;
    m_inverse = 1.0 / cell;
    m_cols = std::clamp(static_cast<int>(w * m_inverse) + 1, 1, kMostCells);
    m_rows = std::clamp(static_cast<int>(h * m_inverse) + 1, 1, kMostCells);
    m_start.assign(static_cast<std::size_t>(m_cols) * m_rows + 1, 0);
    // Sized by all items, not just the drawable ones, because it is looked up by item number.
    m_first.assign(count, kNotFiled);
    m_filed = items;
}

// Build counts cell c in slot c + 1, so a running sum turns counts into starts: counts 2, 0, 3
// become 0, 2, 2, 5. The returned copy moves on as items are filed, while m_start keeps the
// starts.
std::vector<std::uint32_t> CDrawIndex::Prefix(std::size_t items)
{
    const std::size_t cellCount = m_start.size() - 1;
    for (std::size_t c = 0; c < cellCount; ++c) m_start[c + 1] += m_start[c];
    m_items.resize(m_start[cellCount]);
    m_filed = items - m_long.size();
    return std::vector<std::uint32_t>(m_start.begin(), m_start.end() - 1);
}

// Two reads a row give the entries between its first and last cell. An item in several cells
// counts once for each, above and below the division, so the share stays within 1; the long items
// are left out.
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

const CDrawIndex* CIndexMaker::Ready()
{
    // The acquire pairs with the release in the making thread, so the finished index is seen
    // whole. That store is the thread's last step, so the join only waits for its exit.
    if (!m_started || !m_done.load(std::memory_order_acquire)) return nullptr;
    if (m_thread.joinable()) m_thread.join();
    return &m_index;
}

void CIndexMaker::Start(std::function<void(CDrawIndex&, const std::atomic<bool>&)> build)
{
    if (m_started) return;
    m_started = true;
    m_done.store(false);
    m_stop.store(false);
    // Kept in a member because the thread runs it after Start has returned; whatever it captures
    // must live until Stop.
    m_build = std::move(build);
    try {
        m_thread = std::thread([this] {
            m_build(m_index, m_stop);
            m_done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: made here instead.
        m_build(m_index, m_stop);
        m_done.store(true, std::memory_order_release);
    }
}

void CIndexMaker::Stop()
{
    // The flag goes up before the join so that the making can end early. The index and the
    // function are dropped only after the join, as the thread uses both until then.
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    m_index.Clear();
    m_build = nullptr;
    m_started = false;
    m_done.store(false);
    m_stop.store(false);
}

const CDrawIndex& CIndexMaker::Made(
    const std::function<void(CDrawIndex&, const std::atomic<bool>&)>& build)
{
    // Joined without raising the stop flag, so a making under way is completed and its index used;
    // only when none results is it built here.
    if (m_thread.joinable()) m_thread.join();
    if (!m_started || !m_done.load() || !m_index.Built()) {
        m_index.Clear();
        m_stop.store(false);
        build(m_index, m_stop);
        m_started = true;
        m_done.store(true);
    }
    return m_index;
}

bool WorthAnIndex(const WorldRect& visible, const WorldRect& extent)
{
    const double w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w * h)) return false;
    const double iw = std::min(visible.x1, extent.x1) - std::max(visible.x0, extent.x0);
    const double ih = std::min(visible.y1, extent.y1) - std::max(visible.y0, extent.y0);
    if (!(iw > 0.0) || !(ih > 0.0)) return true;  // nothing of it in view
    // With an extent of 100 by 100, a visible part of 40 by 50 passes (2000 is below 2500), but
    // one of 50 by 50 does not.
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
    // All four are needed because a rotated transform can put any of them at an extreme; the
    // result is the upright box around them.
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
    // Written only on success, so a false answer leaves the caller's rectangle as it was.
    out = r;
    return true;
}

}  // namespace planview
