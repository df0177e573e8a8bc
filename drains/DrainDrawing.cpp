// Drawing a drain on the plan (screen, scene cache and paper alike), its
// outline and its edges.
//
// The colour numbers of the drawing are read as 0xRRGGBB everywhere, as the
// plan's other objects read theirs: the screen and the paper show the same
// colours.
#include <cmath>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

namespace drains {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Unpacks one byte per channel with red on top, so 0x008080 gives red 0, green 128, blue 128.
platform::Colour Rgb(std::uint32_t rgb)
{
    return platform::MakeColour(static_cast<int>((rgb >> 16) & 0xFF),
                                static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// A point counts only when both coordinates hold a value; half a point is treated as no point.
bool Present(double x, double y)
{
    return !IsMissing(x) && !IsMissing(y);
}

// The section lines of a side from outermost (true) or innermost.
const std::vector<double>* LineX(const std::vector<std::vector<double>>& lines, bool outer)
{
    // Lines are stored in groups of three, with X first and Y second in each group. Fewer than
    // three lines means there is no complete group, hence the null that callers must test.
    if (lines.size() < 3) return nullptr;
    // Groups run from innermost to outermost. With 9 lines the outer X line is index (9 / 3 - 1) *
    // 3 = 6 and the inner one is 0. The result points into the caller's vector, and the Y line is
    // the next element, which the size check above guarantees to exist.
    return &lines[outer ? (lines.size() / 3 - 1) * 3 : 0];
}

}  // namespace

// Paints from the bottom up, so each later layer covers the earlier ones: white footprint,
// alignment, section lines, triangles, contours, name, node boxes. Segment layers are gathered as
// point pairs and sent in one call, which is skipped when there is nothing to send.
void CDrain::Draw(platform::Canvas& canvas, const Matrix3x2D& transform, bool printing) const
{
    if (!m_Displayed || !m_Sections) return;
    // All plan coordinates go through this one transform, so the same code serves any canvas.
    // Sizes added before it scale with the plan; sizes added after it do not.
    auto at = [&](double x, double y) {
        const auto p = transform.TransformPointD(x, y);
        return platform::CanvasPoint{p.x, p.y};
    };
    // Selected and locked together show cyan, selected alone green, locked alone blue, and neither
    // black. The combined case has to be tested first or it would be taken for plain selected.
    const std::uint32_t alignment = m_Selected && m_Locked ? 0x00FFFF
                                    : m_Selected           ? 0x00FF00
                                    : m_Locked             ? 0x0000FF
                                                           : 0x000000;
    const platform::Pen line(Rgb(alignment), 1.0);
    const std::size_t nodes = std::min(m_NodeX.size(), m_NodeY.size());

    // On paper the footprint hides what lies under it.
    if (printing && m_ClearBackground) {
        std::vector<double> ox, oy;
        // Fewer than three points enclose no area, so nothing is blanked out.
        if (GetOutline(ox, oy) > 2) {
            std::vector<platform::CanvasPoint> polygon;
            for (std::size_t i = 0; i < ox.size(); ++i) polygon.push_back(at(ox[i], oy[i]));
            const platform::Brush white(Rgb(0xFFFFFF));
            canvas.DrawPolygon(polygon, nullptr, &white);
        }
    }

    // The alignment, and direction marks every 10 from 5 along each segment.
    std::vector<platform::CanvasPoint> marks;
    for (std::size_t i = 1; i < nodes; ++i) {
        const double x0 = m_NodeX[i - 1], y0 = m_NodeY[i - 1], x1 = m_NodeX[i], y1 = m_NodeY[i];
        const auto a = at(x0, y0), b = at(x1, y1);
        canvas.DrawLine(a.x, a.y, b.x, b.y, line);
        const double length = PointDistance(x0, y0, x1, y1);
        const double bearing = PointBearing(x0, y0, x1, y1);
        // A segment 30 long gets marks at 5, 15 and 25; one of length 5 or less gets none. A
        // zero-length segment never enters the loop, so the divisions by length below are never
        // reached for it.
        for (double d = 5; d < length; d += 10) {
            const double px = x0 + (x1 - x0) * d / length, py = y0 + (y1 - y0) * d / length;
            // Turning 135 degrees either way from the direction of travel gives two strokes that
            // trail back from the point, forming an arrowhead towards the later node. Their length
            // of 2 is in plan units, as the offset is added before the transform.
            for (double turn : {3 * kPi / 4, -3 * kPi / 4}) {
                double dx = 0, dy = 0;
                PolarOffset(bearing + turn, 2.0, &dx, &dy);
                marks.push_back(at(px, py));
                marks.push_back(at(px + dx, py + dy));
            }
        }
    }
    if (!marks.empty()) canvas.DrawSegments(marks, line);

    // Section lines: each half whose two ends are there.
    std::vector<platform::CanvasPoint> sections;
    // The centre, left and right arrays are indexed directly up to this count, so none of them may
    // be shorter than it.
    const int stations = GetStationCount();
    for (int i = 0; i < stations; ++i) {
        const double cx = m_CentreX[i], cy = m_CentreY[i];
        // Both halves start from the centre, so a station without one draws neither half. With a
        // centre, the left and right halves are decided separately.
        if (!Present(cx, cy)) continue;
        for (auto [ex, ey] :
             {std::pair{m_LeftX[i], m_LeftY[i]}, std::pair{m_RightX[i], m_RightY[i]}})
            if (Present(ex, ey)) {
                sections.push_back(at(ex, ey));
                sections.push_back(at(cx, cy));
            }
    }
    if (!sections.empty()) canvas.DrawSegments(sections, platform::Pen(Rgb(0x969696), 1.0));

    if (m_ShowTriangles) {
        std::vector<platform::CanvasPoint> edges;
        // The shortest array sets the count, so every corner read below exists.
        const std::size_t n = std::min({m_TriX1.size(), m_TriX2.size(), m_TriX3.size(),
                                        m_TriY1.size(), m_TriY2.size(), m_TriY3.size()});
        for (std::size_t t = 0; t < n; ++t) {
            if (IsMissing(m_TriX1[t]) || IsMissing(m_TriX2[t]) || IsMissing(m_TriX3[t])) continue;
            const auto p1 = at(m_TriX1[t], m_TriY1[t]), p2 = at(m_TriX2[t], m_TriY2[t]),
                       p3 = at(m_TriX3[t], m_TriY3[t]);
            // Three edges as point pairs: 1-2, 2-3, 3-1.
            edges.insert(edges.end(), {p1, p2, p2, p3, p3, p1});
        }
        if (!edges.empty()) canvas.DrawSegments(edges, platform::Pen(Rgb(0x008080), 1.0));
    }
    if (m_ShowContours) {
        std::vector<platform::CanvasPoint> segments;
        const std::size_t n = std::min(
            {m_ContourX1.size(), m_ContourY1.size(), m_ContourX2.size(), m_ContourY2.size()});
        // Entry k of the four arrays makes one separate segment; neighbouring entries are not
        // joined.
        for (std::size_t k = 0; k < n; ++k) {
            segments.push_back(at(m_ContourX1[k], m_ContourY1[k]));
            segments.push_back(at(m_ContourX2[k], m_ContourY2[k]));
        }
        if (!segments.empty()) canvas.DrawSegments(segments, platform::Pen(Rgb(0x800080), 1.0));
    }

    if (nodes > 0) {
        // The name beside the drain's first node, on the side the drain
        // leaves it: drains that start at one point and run apart (the two
        // banks of a seed) keep their names apart.
        const auto p = at(m_NodeX[0], m_NodeY[0]);
        platform::TextAlign align = platform::TextAlign::Left;
        platform::TextBaseline baseline = platform::TextBaseline::Top;
        // The sides are compared after the transform, so they follow the direction seen on the
        // canvas, whatever the plan's axes do. A drain with one node, or a second node straight in
        // line, keeps the default left or top setting.
        if (nodes > 1) {
            const auto q = at(m_NodeX[1], m_NodeY[1]);
            if (q.x < p.x) align = platform::TextAlign::Right;
            if (q.y < p.y) baseline = platform::TextBaseline::Bottom;
        }
        canvas.DrawText(p.x, p.y, m_Name, platform::Font("Verdana", 12.0), Rgb(0x000000), 0.0,
                        align, baseline);
    }
    // Only nodes that have a selection flag get a box: yellow when selected, black otherwise. The
    // box is measured in canvas units, so it keeps its size when the plan is scaled.
    for (std::size_t i = 0; i < nodes && i < m_NodeSelected.size(); ++i) {
        const auto p = at(m_NodeX[i], m_NodeY[i]);
        const platform::Pen pen(Rgb(m_NodeSelected[i] ? 0xFFFF00 : 0x000000), 1.0);
        canvas.DrawRectangle(p.x - 3, p.y - 1, p.x + 3, p.y + 3, &pen, nullptr);
    }
}

// Builds one ring by walking one long edge forward and the other backward, and returns the number
// of points. The first point is not repeated at the end. Old contents of x and y are dropped, and
// 0 comes back when the needed lines are absent, so callers test for more than 2 before using it
// as a polygon.
int CDrain::GetOutline(std::vector<double>& x, std::vector<double>& y) const
{
    x.clear();
    y.clear();
    auto walk = [&](const std::vector<std::vector<double>>& lines, bool outer, bool forward) {
        const std::vector<double>* lx = LineX(lines, outer);
        if (!lx) return;
        const std::vector<double>& ly = *(lx + 1);
        const std::size_t n = std::min(lx->size(), ly.size());
        for (std::size_t k = 0; k < n; ++k) {
            // Backward walking mirrors the index: with n = 4 it visits 3, 2, 1, 0.
            const std::size_t i = forward ? k : n - 1 - k;
            if (!Present((*lx)[i], ly[i])) continue;
            x.push_back((*lx)[i]);
            y.push_back(ly[i]);
        }
    };
    if (m_LeftEnabled && m_RightEnabled) {
        if (m_LeftSectionLines.size() < 3 || m_RightSectionLines.empty()) return 0;
        // Going out along the left outer line and back along the right one keeps the ring from
        // crossing itself. Walking both forward would give a bow-tie, which would spoil the
        // filling and the point-in-polygon test.
        walk(m_LeftSectionLines, true, true);
        if (m_RightSectionLines.size() >= 3) walk(m_RightSectionLines, true, false);
    } else if (m_LeftEnabled) {
        if (m_LeftSectionLines.empty()) return 0;
        walk(m_LeftSectionLines, true, true);
        walk(m_LeftSectionLines, false, false);
    } else if (m_RightEnabled) {
        if (m_RightSectionLines.empty()) return 0;
        // With the right side alone, the inner line takes the place of the left edge, so the ring
        // turns the same way as in the other two cases.
        walk(m_RightSectionLines, false, true);
        walk(m_RightSectionLines, true, false);
    }
    return static_cast<int>(x.size());
}

// Takes one point per station and side: the outermost that is present, falling back inwards where
// outer ones are missing, unlike GetOutline, which stays on one line. Points are appended without
// clearing the vectors. Stations with no point are skipped, so a position in the output is not a
// station number.
void CDrain::GetEdges(std::vector<double>& leftX, std::vector<double>& leftY,
                      std::vector<double>& rightX, std::vector<double>& rightY) const
{
    auto side = [](const std::vector<std::vector<double>>& lines, std::vector<double>& ox,
                   std::vector<double>& oy) {
        if (lines.size() < 3) return;
        // The innermost X line sets how many stations are tried; the other lines may be shorter
        // and are checked one by one.
        const std::size_t stations = lines[0].size();
        for (std::size_t i = 0; i < stations; ++i)
            for (std::size_t k = lines.size() / 3; k-- > 0;) {
                // The group number counts down from the outermost. With 9 lines, k runs 2, 1, 0
                // and reads the pairs 6/7, 3/4 and 0/1.
                const auto& lx = lines[3 * k];
                const auto& ly = lines[3 * k + 1];
                if (i < lx.size() && i < ly.size() && Present(lx[i], ly[i])) {
                    ox.push_back(lx[i]);
                    oy.push_back(ly[i]);
                    // Stopping at the first hit is what limits a station to one point.
                    break;
                }
            }
    };
    if (m_LeftEnabled) side(m_LeftSectionLines, leftX, leftY);
    if (m_RightEnabled) side(m_RightSectionLines, rightX, rightY);
}

}  // namespace drains
