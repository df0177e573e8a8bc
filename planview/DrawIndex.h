// A grid of square cells over a layer's items (points, or lines by their two
// ends) in world units, each cell listing the items whose box reaches it, so
// that drawing a part of the plan (the strips a pan brings into view) looks
// only at the items near that part instead of at all of them.
//
// The layer that owns the items builds the index when a part is first drawn
// and drops it whenever it reads its items again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // items a cell.
    void Build(std::size_t count, const std::function<bool(std::size_t, WorldRect&)>& box,
               double perCell = 8.0);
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
    bool CellRange(const WorldRect& r, int& c0, int& c1, int& r0, int& r1) const;

    bool m_built = false;
    double m_x0 = 0.0, m_y0 = 0.0, m_cell = 1.0;
    int m_cols = 0, m_rows = 0;
    std::vector<std::uint32_t> m_start;  // per cell, into m_items; one more at the end
    std::vector<std::uint32_t> m_items;
    std::vector<std::uint32_t> m_first;  // per item its first cell: column | row << 16
    std::vector<std::uint32_t> m_long;   // items reaching too many cells to file
    std::size_t m_filed = 0;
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
