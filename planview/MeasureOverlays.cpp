/*
 * Paints the measuring tools' state and text labels on a canvas, reading the tools and points
 * without changing them. World coordinates go through the transform first, and sizes such as
 * vertex boxes are then added in canvas units, so they do not grow with the zoom.
 * DrawMeasureOverlays works in a fixed order, so later items lie over earlier ones. The paired X
 * and Y lists are read only up to the shorter length, which keeps a half-entered vertex from being
 * read out of bounds.
 */
#include "planview/MeasureOverlays.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "planview/PlanTools.h"

namespace planview {

namespace {

constexpr platform::Colour kGrey = platform::MakeColour(128, 128, 128);
constexpr platform::Colour kBlack = 0x000000;
constexpr platform::Colour kGreen = platform::MakeColour(0, 128, 0);
constexpr platform::Colour kMagenta = platform::MakeColour(255, 0, 255);
constexpr double kPi = 3.14159265358979323846;

platform::CanvasPoint Map(const Matrix3x2D& t, double x, double y)
{
    const Matrix3x2D::PointD p = t.TransformPointD(x, y);
    return {p.x, p.y};
}

// CR LF line breaks as the canvas lays them out.
std::string Lines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a lone CR stays.
        // The length test comes first because a CR may be the last character.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Built on the first call and shared by the length-and-grade and area texts of
// DrawMeasureOverlays.
const platform::Font& MeasureFont()
{
    static const platform::Font font("Verdana", 12.0);
    return font;
}

}  // namespace

void DrawTextLabel(platform::Canvas& canvas, const Matrix3x2D& transform,
                   const CPointDatabase* points, const PlanTextLabel& label)
{
    double x = label.x, y = label.y;
    // A label tied to a point looks its position up on each draw, so it follows the point when
    // that moves. A null database counts as point not found.
    if (label.pointNumber >= 1) {
        const std::int32_t record = points ? points->FindPoint(label.pointNumber) : -1;
        if (record < 0) return;
        x = points->GetX(record);
        y = points->GetY(record);
    }
    platform::CanvasPoint p = Map(transform, x, y);
    platform::Font font(label.face, 20.0, label.style.find("Bold") != std::string::npos ? 700 : 400,
                        label.style.find("Italic") != std::string::npos);
    // The canvas turns text counter-clockwise as seen; the label's angle is a bearing.
    const double turn = 90.0 - label.angle;
    std::string rest = label.text;
    // Each pass draws the text before the next CR and moves the baseline one line on. What remains
    // without a CR is drawn after the loop, so a one-line label skips the loop body altogether.
    for (;;) {
        const std::size_t cr = rest.find('\r');
        if (cr == std::string::npos) break;
        const std::string line = rest.substr(0, cr);
        canvas.DrawText(p.x, p.y, line, font, label.colour, turn, platform::TextAlign::Left,
                        platform::TextBaseline::Baseline);
        std::size_t next = cr + 1;
        if (next < rest.size() && rest[next] == '\n') ++next;
        // Text that ends in a line break has no last line left to draw.
        if (next >= rest.size()) return;
        rest = rest.substr(next);
        // A blank line is measured as a space, so it takes a line height from the font.
        const double h = canvas.MeasureText(line.empty() ? std::string(" ") : line, font).height;
        double dx = 0, dy = 0;
        // The step runs a quarter turn clockwise from the text's bearing. At angle 90 that is
        // bearing 180, straight down the page for text written left to right; dy is subtracted
        // because canvas y grows downward.
        PolarOffset((label.angle + 90.0) * kPi / 180.0, h, &dx, &dy);
        p.x += dx;
        p.y -= dy;
    }
    if (p.x > -32000 && p.x < 32000 && p.y > -32000 && p.y < 32000)
        canvas.DrawText(p.x, p.y, rest, font, label.colour, turn, platform::TextAlign::Left,
                        platform::TextBaseline::Baseline);
}

void DrawAreaOutline(platform::Canvas& canvas, const Matrix3x2D& transform,
                     const std::vector<double>& X, const std::vector<double>& Y)
{
    const std::size_t n = std::min(X.size(), Y.size());
    if (n < 2) return;
    std::vector<platform::CanvasPoint> pts;
    for (std::size_t k = 0; k < n; ++k) pts.push_back(Map(transform, X[k], Y[k]));
    // Repeating the first point closes the line: three vertices give four points and three sides.
    pts.push_back(pts.front());
    canvas.DrawPolyline(pts, platform::Pen(kBlack, 1.0));
}

void DrawAreaReadout(platform::Canvas& canvas, const Matrix3x2D& transform,
                     const std::vector<double>& X, const std::vector<double>& Y, int lengthUnit)
{
    const std::size_t n = std::min(X.size(), Y.size());
    if (n < 2) return;
    std::vector<platform::CanvasPoint> pts;
    double mx = 0, my = 0;
    for (std::size_t k = 0; k < n; ++k) {
        pts.push_back(Map(transform, X[k], Y[k]));
        mx += X[k];
        my += Y[k];
    }
    const platform::Pen pen(kBlack, 1.0);
    const platform::Brush brush(kGrey, 0.3);
    canvas.DrawPolygon(pts, &pen, &brush);
    PlanTextLabel label;
    label.text = AreaText(ShoelaceArea(X, Y), lengthUnit);
    // The mean of the vertices, not the centroid of the area. Corners (0,0), (10,0), (10,10),
    // (0,10) give (5,5); one more vertex at (5,0) moves it to (5,4).
    label.x = mx / static_cast<double>(n);
    label.y = my / static_cast<double>(n);
    // No database is needed, because the label keeps its default point number of -1 and is placed
    // by x and y.
    DrawTextLabel(canvas, transform, nullptr, label);
}

void DrawMeasureOverlays(platform::Canvas& canvas, const Matrix3x2D& transform,
                         const CPlanToolController* tools, const CPointDatabase* points,
                         int lengthUnit)
{
    if (!tools) return;
    const platform::Pen grey(kGrey, 1.0);
    const std::vector<double>& X = tools->m_toolX;
    const std::vector<double>& Y = tools->m_toolY;
    const std::size_t n = std::min(X.size(), Y.size());
    // 1. The entered polyline.
    for (std::size_t k = 1; k < n; ++k) {
        const auto a = Map(transform, X[k - 1], Y[k - 1]), b = Map(transform, X[k], Y[k]);
        canvas.DrawLine(a.x, a.y, b.x, b.y, grey);
    }
    // 2. The section line.
    const SectionLine& line = tools->GetSectionLine();
    const std::size_t m = std::min(line.X.size(), line.Y.size());
    if (m > 1) {
        const platform::Pen pen(line.selected ? kGreen : kMagenta, 1.0);
        for (std::size_t k = 1; k < m; ++k) {
            const auto a = Map(transform, line.X[k - 1], line.Y[k - 1]);
            const auto b = Map(transform, line.X[k], line.Y[k]);
            canvas.DrawLine(a.x, a.y, b.x, b.y, pen);
        }
    }
    // The range test comes before the cast to an unsigned index, so -1 or an index past a
    // shortened line draws no box.
    if (line.selectedVertex >= 0 && line.selectedVertex < static_cast<int>(m)) {
        const auto v = Map(transform, line.X[static_cast<std::size_t>(line.selectedVertex)],
                           line.Y[static_cast<std::size_t>(line.selectedVertex)]);
        const platform::Pen green(kGreen, 1.0);
        canvas.DrawRectangle(v.x - 2, v.y - 2, v.x + 2, v.y + 2, &green, nullptr);
    }
    // 3. Length and grade.
    const auto isSet = [](const double v[2]) {
        // A start or end with either coordinate at 1e10 or beyond counts as not set. Only the
        // positions are tested, not the heights.
        return std::fabs(v[0]) < 1e10 && std::fabs(v[1]) < 1e10;
    };
    if (tools->m_showLengthGrade && isSet(tools->m_measureStart) && isSet(tools->m_measureEnd)) {
        const auto a = Map(transform, tools->m_measureStart[0], tools->m_measureStart[1]);
        const auto b = Map(transform, tools->m_measureEnd[0], tools->m_measureEnd[1]);
        canvas.DrawLine(a.x, a.y, b.x, b.y, grey);
        const std::string text = LengthGradeText(tools->m_measureStart[0], tools->m_measureStart[1],
                                                 tools->m_measureEnd[0], tools->m_measureEnd[1],
                                                 tools->m_measureStartZ, tools->m_measureEndZ);
        canvas.DrawText((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, Lines(text), MeasureFont(), kBlack);
    }
    // 4. The area.
    if (tools->m_showAreaVolume && n > 1) {
        std::vector<platform::CanvasPoint> pts;
        double mx = 0, my = 0;
        for (std::size_t k = 0; k < n; ++k) {
            pts.push_back(Map(transform, X[k], Y[k]));
            mx += X[k];
            my += Y[k];
        }
        const platform::Brush fill(kGrey, 0.3);
        canvas.DrawPolygon(pts, &grey, &fill);
        const auto c = Map(transform, mx / static_cast<double>(n), my / static_cast<double>(n));
        canvas.DrawText(c.x, c.y, AreaText(ShoelaceArea(X, Y), lengthUnit), MeasureFont(), kBlack);
    }
    // The points polygon: its outline while entered, then the chosen points.
    if (tools->m_toolSelectPointsPolygon) DrawAreaOutline(canvas, transform, X, Y);
    if (points && !tools->m_selectedPointIndexes.empty()) {
        const platform::Pen magenta(kMagenta, 1.0);
        for (std::int32_t record : tools->m_selectedPointIndexes) {
            // The selection holds record indexes, not point numbers. One that no longer fits the
            // database is skipped and the rest are still drawn.
            if (record < 0 || record >= points->GetCount()) continue;
            const auto p = Map(transform, points->GetX(record), points->GetY(record));
            canvas.DrawRectangle(p.x - 3, p.y - 3, p.x + 3, p.y + 3, &magenta, nullptr);
        }
    }
}

}  // namespace planview
