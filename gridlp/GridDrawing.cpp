/*
 * Lays a grading grid out as plain lines and texts in world units, then draws that layout on a
 * canvas. LayOutGrid needs no canvas; DrawGrid calls it first and converts every point through
 * toDevice. The layout also writes the grid's Y bearing, which DrawGrid reads again to space the
 * value texts. Things are drawn in the order axes, grid lines, handles, labels, values, so the
 * texts end up on top.
 */
#include "gridlp/GridDrawing.h"

#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "platform/Canvas.h"

namespace gridlp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kGreen = 0x0000FF00;  // 0x00BBGGRR

// Results longer than 63 characters are cut by snprintf, not written past the buffer.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

GridDrawing LayOutGrid(CGrid& g, const GridDrawOptions& options)
{
    GridDrawing d;
    if (g.m_cellX < CGrid::kMinCellSize || g.m_cellY < CGrid::kMinCellSize) return d;
    // This comes before the label offsets below, which are taken from the Y bearing.
    g.m_yBearing = g.m_xBearing - 90.0;
    auto at = [&](double u, double v) {
        double x, y;
        g.Point(u, v, x, y);
        return std::pair<double, double>(x, y);
    };
    auto line = [&](std::vector<GridDrawing::Line>& list, double u1, double v1, double u2,
                    double v2) {
        const auto a = at(u1, v1), b = at(u2, v2);
        list.push_back({a.first, a.second, b.first, b.second});
    };
    line(d.axes, 0, 0, g.m_extentX, 0);
    line(d.axes, 0, 0, 0, g.m_extentY);
    // Counted loops: a tiny cell against a huge extent must not run away.
    const int maxSteps = 1000000;
    int n = 0;
    // The line at 0 is already the axis, so the lines start one cell in. The 0.001 keeps a line
    // that falls on the far edge despite rounding: an extent of 90 with cells of 30 gives 30, 60
    // and 90.
    for (double u = g.m_cellX; u < g.m_extentX + 0.001 && n < maxSteps; u += g.m_cellX, ++n)
        line(d.lines, u, 0, u, g.m_extentY);
    n = 0;
    for (double v = g.m_cellY; v < g.m_extentY + 0.001 && n < maxSteps; v += g.m_cellY, ++n)
        line(d.lines, 0, v, g.m_extentX, v);

    double ox, oy;
    // The reversed Y bearing pushes each column label one world unit off the X axis, to the side
    // away from the cells; the row labels below do the same with the X bearing.
    PolarOffset((g.m_yBearing + 180.0) * kPi / 180.0, 1.0, &ox, &oy);
    int i = 0;
    for (double u = g.m_cellX / 2.0; u < g.m_extentX + 0.001 && i < maxSteps; u += g.m_cellX, ++i) {
        const auto p = at(u, 0);
        d.columnLabels.push_back({CGrid::ColumnLabel(i), p.first + ox, p.second + oy, 0, 0});
    }
    PolarOffset((g.m_xBearing + 180.0) * kPi / 180.0, 1.0, &ox, &oy);
    int j = 0;
    for (double v = g.m_cellY / 2.0; v < g.m_extentY + 0.001 && j < maxSteps; v += g.m_cellY, ++j) {
        const auto p = at(0, v);
        d.rowLabels.push_back({CGrid::RowLabel(j), p.first + ox, p.second + oy, 0, 0});
    }

    const bool full = g.m_valueDisplay == 0;
    // Cells put the cut below the fill and the net above it; nodes the
    // natural above the design and the difference below it (slot = the
    // multiple of the offset added to the device y).
    auto value = [&](double u, double v, std::uint32_t colour, const std::string& before,
                     const std::string& middle, const std::string& after, const std::string& net,
                     int beforeSlot) {
        const auto p = at(u, v);
        const double x = std::trunc(p.first), y = std::trunc(p.second);
        // Outside the full display a position carries one text only, the net volume or the height
        // difference, with no offset.
        if (!full) {
            d.values.push_back({net, x, y, colour, 0});
            return;
        }
        d.values.push_back({before, x, y, colour, beforeSlot});
        d.values.push_back({middle, x, y, colour, 0});
        d.values.push_back({after, x, y, colour, -beforeSlot});
    };
    const int C = g.Columns(), R = g.Rows();
    if (options.showCellVolumes) {
        // Without stored values the axes, lines and labels are still returned.
        if (g.m_cellArea.empty() || g.m_cellNet.empty()) return d;
        for (double v = g.m_cellY / 2.0; v < g.m_extentY; v += g.m_cellY) {
            for (double u = g.m_cellX / 2.0; u < g.m_extentX; u += g.m_cellX) {
                // The position is a cell centre, half a cell from either side, so the small
                // rounding errors of the repeated addition cannot floor it into a neighbouring
                // cell.
                const int ci = static_cast<int>(std::floor(u / g.m_cellX));
                const int cj = static_cast<int>(std::floor(v / g.m_cellY));
                if (ci >= C || cj >= R) continue;
                // Values are stored row by row: with 4 columns, column 2 of row 1 is index 2 + 1 *
                // 4 = 6.
                const std::size_t k =
                    static_cast<std::size_t>(ci) + static_cast<std::size_t>(cj) * C;
                if (k >= g.m_cellArea.size() || k >= g.m_cellNet.size() ||
                    k >= g.m_cellCut.size() || k >= g.m_cellFill.size())
                    continue;
                // Cells where no corner had both heights have area 0 and show nothing. Written
                // with a negation, the test drops a NaN area too.
                if (!(std::fabs(g.m_cellArea[k]) > 0.001)) continue;
                const double net = g.m_cellNet[k];
                // A net of exactly 0 takes the fill colour.
                value(u, v, net < 0 ? g.m_cutColour : g.m_fillColour,
                      Format("%1.0f", g.m_cellCut[k]), Format("%1.0f", g.m_cellFill[k]),
                      Format("%1.0f", net), Format("%1.0f", net), 1);
            }
        }
    } else if (options.showNodeHeights) {
        if (g.m_nodeNatural.empty() || g.m_nodeDesign.empty()) return d;
        // The first node must match the place where SetGridHeightsAndVolumes put it: the cell
        // centre or the grid line, depending on the height mode.
        const double start = g.m_heightMode == CGrid::kGridCenter ? g.m_cellX / 2.0 : 0.0;
        const int nc = g.NodeColumns(), nr = g.NodeRows();
        for (double v = start; v < g.m_extentY + 0.001; v += g.m_cellY) {
            for (double u = start; u < g.m_extentX + 0.001; u += g.m_cellX) {
                const int ni = static_cast<int>(std::floor(u / g.m_cellX));
                const int nj = static_cast<int>(std::floor(v / g.m_cellY));
                if (ni >= nc || nj >= nr) continue;
                const std::size_t k =
                    static_cast<std::size_t>(ni) + static_cast<std::size_t>(nj) * nc;
                if (k >= g.m_nodeNatural.size() || k >= g.m_nodeDesign.size()) continue;
                const double nat = g.m_nodeNatural[k], des = g.m_nodeDesign[k];
                if (std::fabs(nat) > CGrid::kNoValueLimit || std::fabs(des) > CGrid::kNoValueLimit)
                    continue;
                const double diff = des - nat;
                // Below 0.005 the difference would print as 0.00, so it is shown as neither cut
                // nor fill. Natural 10.00 with design 10.004 is green; with design 9.88 it takes
                // the cut colour.
                const std::uint32_t colour = std::fabs(diff) < 0.005 ? kGreen
                                             : des > nat             ? g.m_fillColour
                                                                     : g.m_cutColour;
                // Two heights within the limit can still differ by more than it when their signs
                // are opposite.
                const std::string dt =
                    std::fabs(diff) > CGrid::kNoValueLimit ? "Null" : Format("%1.2f", diff);
                // Slot -1 for the natural height gives the difference slot +1, the reverse of the
                // order used for cells.
                value(u, v, colour, Format("%1.2f", nat), Format("%1.2f", des), dt, dt, -1);
            }
        }
    }
    return d;
}

void DrawGrid(platform::Canvas& canvas, CGrid& grid, const GridDrawOptions& options,
              const std::function<void(double, double, double&, double&)>& toDevice)
{
    const GridDrawing d = LayOutGrid(grid, options);
    auto dev = [&](double wx, double wy) {
        platform::CanvasPoint p;
        toDevice(wx, wy, p.x, p.y);
        return p;
    };
    const platform::Pen axis(0x000000, 1.0);
    for (const auto& l : d.axes) {
        const auto a = dev(l.x1, l.y1), b = dev(l.x2, l.y2);
        canvas.DrawLine(a.x, a.y, b.x, b.y, axis);
    }
    platform::Pen dashed(platform::MakeColour(0x32, 0xCD, 0x32), 1.0);
    dashed.dashes = {10.0, 10.0};
    if (options.printing) {
        dashed.colour = platform::MakeColour(0, 0xFF, 0);
        dashed.dashes = {1.0, 2.0};
    }
    for (const auto& l : d.lines) {
        const auto a = dev(l.x1, l.y1), b = dev(l.x2, l.y2);
        canvas.DrawLine(a.x, a.y, b.x, b.y, dashed);
    }
    // When the cell size is too small the layout has no axes, and reading d.axes[0] below would be
    // out of range.
    if (grid.m_selected && !d.axes.empty()) {
        const platform::Pen green(platform::MakeColour(0, 0x80, 0), 1.0);
        const platform::Pen red(platform::MakeColour(0xFF, 0, 0), 1.0);
        double hx[5][2] = {
            {0, 0}, {grid.m_extentX, 0}, {0, grid.m_extentY}, {grid.m_cellX, 0}, {0, grid.m_cellY}};
        // Green squares mark the origin, the ends of both axes and the first cell's size on each
        // axis. Their 6 units are device units, so they keep their size at any scale.
        for (auto& h : hx) {
            double wx, wy;
            grid.Point(h[0], h[1], wx, wy);
            const auto p = dev(wx, wy);
            canvas.DrawRectangle(p.x - 3, p.y - 3, p.x + 3, p.y + 3, &green, nullptr);
        }
        // The red handle sits in the middle of the X axis, found between the two converted ends.
        const auto o = dev(d.axes[0].x1, d.axes[0].y1), e = dev(d.axes[0].x2, d.axes[0].y2);
        const double mx = (o.x + e.x) / 2.0, my = (o.y + e.y) / 2.0;
        canvas.DrawRectangle(mx - 3, my - 3, mx + 3, my + 3, &red, nullptr);
    }
    platform::Font font("Verdana", 12.0);
    if (options.printing) {
        // The page's text height is the cut text height measured on the page.
        const auto o = dev(0, 0), h = dev(grid.m_cutTextHeight, 0);
        // Measuring between two converted points takes the scale from toDevice itself: at 3.5
        // device units per world unit a height of 2 gives 7. A result under 1 falls back to 12.
        const double size = std::trunc(std::hypot(h.x - o.x, h.y - o.y));
        font = platform::Font("Arial", size >= 1.0 ? size : 12.0);
    }
    // Labels turn with the grid: the X axis's direction as seen.
    const double angle = 90.0 - grid.m_xBearing;
    // An X bearing of 90 gives angle 0, and 60 gives 30.
    for (const auto& t : d.columnLabels) {
        const auto p = dev(t.x, t.y);
        canvas.DrawText(p.x, p.y, t.text, font, 0x000000, angle,
                        options.printing ? platform::TextAlign::Centre : platform::TextAlign::Left);
    }
    for (const auto& t : d.rowLabels) {
        const auto p = dev(t.x, t.y);
        canvas.DrawText(p.x, p.y, t.text, font, 0x000000, angle, platform::TextAlign::Right);
    }
    double dx, dy;
    // The "Full" texts stand one text line and a fifth apart (20 x 1.2 on
    // the screen).
    PolarOffset(grid.m_yBearing * kPi / 180.0, options.printing ? font.size * 1.2 : 24.0, &dx, &dy);
    // Only the y part is used, since the values are drawn at angle 0 and stacked along the device
    // y by their slot.
    const double offset = std::trunc(dy);
    for (const auto& t : d.values) {
        const auto p = dev(t.x, t.y);
        canvas.DrawText(p.x, p.y + t.slot * offset, t.text, font, t.colour, 0.0,
                        options.printing ? platform::TextAlign::Centre : platform::TextAlign::Left);
    }
}

}  // namespace gridlp
