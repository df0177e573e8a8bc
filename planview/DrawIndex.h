// A grid of square cells over a layer's items (points, or lines by their two
// ends) in world units, each cell listing the items whose box reaches it, so
// that drawing a part of the plan (the strips a pan brings into view) looks
// only at the items near that part instead of at all of them.
//
// The layer that owns the items builds the index when a part is first drawn
// and drops it whenever it reads its items again.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

namespace planview {

// A world rectangle [x0, x1] x [y0, y1].
struct WorldRect {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

class CDrawIndex {
public:
    // Files `count` items; box(i, r) sets item i's world box and answers
    // false for an item never drawn (left out). Aims at about `perCell`
    // items a cell. When `stop` becomes true the making stops, leaving the
    // index cleared (not built).
    template <class Box>
    void Build(std::size_t count, Box&& box, double perCell = 16.0,
               const std::atomic<bool>* stop = nullptr)
    {
        Clear();
        m_built = true;
        if (count == 0 || count >= kNotFiled) return;
        // Each item's box is asked again in each of the three rounds below
        // rather than kept (the boxes would take more than the index).
        const auto boxOf = [&](std::size_t i, WorldRect& b) {
            if (!box(i, b)) return false;
            if (!Finite(b)) return false;
            if (b.x0 > b.x1) std::swap(b.x0, b.x1);
            if (b.y0 > b.y1) std::swap(b.y0, b.y1);
            return true;
        };
        WorldRect extent{INFINITY, INFINITY, -INFINITY, -INFINITY};
        std::size_t items = 0;
        const auto stopped = [&](std::size_t i) {
            if ((i & 0xFFFF) != 0 || !stop || !stop->load(std::memory_order_relaxed)) return false;
            Clear();
            return true;
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (stopped(i)) return;
            WorldRect b;
            if (!boxOf(i, b)) continue;
            ++items;
            extent.x0 = std::min(extent.x0, b.x0);
            extent.y0 = std::min(extent.y0, b.y0);
            extent.x1 = std::max(extent.x1, b.x1);
            extent.y1 = std::max(extent.y1, b.y1);
        }
        if (items == 0) return;
        Layout(extent, items, perCell, count);
        // Counted, then filed (cell by cell, each cell's items in their order).
        for (std::size_t i = 0; i < count; ++i) {
            if (stopped(i)) return;
            WorldRect b;
            if (!boxOf(i, b)) continue;
            const int c0 = Column(b.x0), c1 = Column(b.x1), r0 = Row(b.y0), r1 = Row(b.y1);
            if (c1 - c0 >= kMostSpan || r1 - r0 >= kMostSpan) {
                m_long.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            m_first[i] = static_cast<std::uint32_t>(c0) | static_cast<std::uint32_t>(r0) << 16;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    ++m_start[static_cast<std::size_t>(r) * m_cols + c + 1];
        }
        std::vector<std::uint32_t> at = Prefix(items);
        for (std::size_t i = 0; i < count; ++i) {
            if (stopped(i)) return;
            if (m_first[i] == kNotFiled) continue;
            WorldRect b;
            boxOf(i, b);
            const int c0 = Column(b.x0), c1 = Column(b.x1), r0 = Row(b.y0), r1 = Row(b.y1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    m_items[at[static_cast<std::size_t>(r) * m_cols + c]++] =
                        static_cast<std::uint32_t>(i);
        }
    }
    void Clear();
    bool Built() const { return m_built; }

    // Calls visit(i) once for every item whose box may reach the rectangle
    // (every item that does is among them), in no set order.
    template <class Visit>
    void ForEach(const WorldRect& r, Visit&& visit) const
    {
        if (!m_built) return;
        for (std::uint32_t i : m_long) visit(static_cast<std::size_t>(i));
        int c0, c1, r0, r1;
        if (!CellRange(r, c0, c1, r0, r1)) return;
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                const std::size_t cell = static_cast<std::size_t>(row) * m_cols + col;
                for (std::uint32_t k = m_start[cell]; k < m_start[cell + 1]; ++k) {
                    const std::uint32_t i = m_items[k];
                    // An item filed under several cells is visited from the
                    // first of them the rectangle reaches.
                    const std::uint32_t first = m_first[i];
                    const int fc = static_cast<int>(first & 0xFFFF),
                              fr = static_cast<int>(first >> 16);
                    if ((fc < c0 ? c0 : fc) != col || (fr < r0 ? r0 : fr) != row) continue;
                    visit(static_cast<std::size_t>(i));
                }
            }
    }

    // The share (0..1) of the filed items that lie in the cells the
    // rectangle reaches: near 1 the index saves nothing.
    double Share(const WorldRect& r) const;

private:
    static constexpr std::uint32_t kNotFiled = 0xFFFFFFFFu;
    // Cells an item may reach along each side before it is kept apart (a
    // line across much of the job).
    static constexpr int kMostSpan = 8;

    static bool Finite(const WorldRect& b)
    {
        return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) &&
               std::isfinite(b.y1);
    }
    // The cell column and row of a coordinate (the nearest at the edges):
    // never smaller for a larger coordinate.
    int Column(double x) const
    {
        const double t = (x - m_x0) * m_inverse;
        return t <= 0.0 ? 0 : t >= m_cols - 1 ? m_cols - 1 : static_cast<int>(t);
    }
    int Row(double y) const
    {
        const double t = (y - m_y0) * m_inverse;
        return t <= 0.0 ? 0 : t >= m_rows - 1 ? m_rows - 1 : static_cast<int>(t);
    }
    // The grid over the items' extent; the cell counts and first cells cleared.
    void Layout(const WorldRect& extent, std::size_t items, double perCell, std::size_t count);
    // The cells' starts from their counts; answers where each cell's filing begins.
    std::vector<std::uint32_t> Prefix(std::size_t items);
    bool CellRange(const WorldRect& r, int& c0, int& c1, int& r0, int& r1) const;

    bool m_built = false;
    double m_x0 = 0.0, m_y0 = 0.0, m_inverse = 1.0;
    WorldRect m_extent;
    int m_cols = 0, m_rows = 0;
    std::vector<std::uint32_t> m_start;  // per cell, into m_items; one more at the end
    std::vector<std::uint32_t> m_items;
    std::vector<std::uint32_t> m_first;  // per item its first cell: column | row << 16
    std::vector<std::uint32_t> m_long;   // items reaching too many cells to file
    std::size_t m_filed = 0;
};

// An index made on a thread of its own, so that the drawing that first
// wants it does not wait for it: until it is ready that drawing looks
// through the items one by one, which costs one pass over them.
//
// The items the making reads must stay as they are until Stop() (which
// the owner calls before it changes them, and which destruction calls).
class CIndexMaker {
public:
    CIndexMaker() = default;
    ~CIndexMaker() { Stop(); }
    CIndexMaker(const CIndexMaker&) = delete;
    CIndexMaker& operator=(const CIndexMaker&) = delete;

    // The index when it is made, else null (never waits).
    const CDrawIndex* Ready();
    // Whether it is made or being made.
    bool Started() const { return m_started; }
    // Starts making it by build(index, stop) unless it is made or being
    // made (build must return early, the index cleared, once stop is true).
    void Start(std::function<void(CDrawIndex&, const std::atomic<bool>&)> build);
    // Stops a making under way and forgets the index.
    void Stop();
    // Makes it now on this thread (waits for a making under way) and answers it.
    const CDrawIndex& Made(const std::function<void(CDrawIndex&, const std::atomic<bool>&)>& build);

private:
    CDrawIndex m_index;
    std::function<void(CDrawIndex&, const std::atomic<bool>&)> m_build;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    bool m_started = false;
};

// Whether drawing the part `visible` of items spread over `extent` should go
// through an index: when the part covers a small share of the extent.
bool WorthAnIndex(const WorldRect& visible, const WorldRect& extent);

// The world rectangle a canvas can draw on now (its clip, in the canvas's
// units before its transform), widened by `margin` canvas units, through the
// inverse of `transform` (world to canvas units). False when it cannot be
// told (the transform does not turn back, or the clip is not known).
bool VisibleWorldRect(const platform::Canvas& canvas, const Matrix3x2D& transform, double margin,
                      WorldRect& out);
// The same with the margins given per side, in canvas units.
bool VisibleWorldRect(const platform::Canvas& canvas, const Matrix3x2D& transform, double left,
                      double top, double right, double bottom, WorldRect& out);

}  // namespace planview
