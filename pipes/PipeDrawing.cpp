// A pipe on the plan: on the screen (its line, markers, name and nodes, the
// catchment cells), on paper, and the network's drawing order with the
// "Pipe Diameters" legend.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/Geometry.h"
#include "pipes/PipeMath.h"
#include "pipes/Pipes.h"
#include "platform/Canvas.h"

using platform::Brush;
using platform::Canvas;
using platform::CanvasPoint;
using platform::Colour;
using platform::MakeColour;
using platform::Pen;

namespace pipes {

using detail::Move;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMarkerStep = 10.0;
constexpr double kChevron = 2.0;
// Past this length a printed segment ends the pipe's chevrons.
constexpr double kLongPrintedSegment = 1000.0;

// Widths are in canvas units: the points are transformed before drawing and the canvas transform
// is reset, so a main stays 3 wide at every zoom.
struct KindStyle {
    Colour line;
    Colour chevron;
    double width;
};

KindStyle StyleOf(int kind)
{
    switch (kind) {
    case CPipe::kMain:
        return {MakeColour(255, 0, 0), MakeColour(255, 0, 0), 3.0};
    case CPipe::kSubmain:
        return {MakeColour(165, 42, 42), MakeColour(150, 75, 0), 2.0};
    default:
        return {MakeColour(0, 128, 0), MakeColour(0, 255, 0), 1.0};
    }
}

CanvasPoint ToPoint(const Matrix3x2D& m, double x, double y)
{
    const Matrix3x2D::PointD p = m.TransformPointD(x, y);
    return {p.x, p.y};
}

// A segment's markers: chevrons from M opening towards higher chainage, and
// (every other one, while the pipe is not designed) crosses of size s.
void AddMarkers(std::vector<CanvasPoint>& chevrons, std::vector<CanvasPoint>& crosses,
                const Matrix3x2D& m, double x0, double y0, double x1, double y1,
                double startChainage, bool undesigned, double crossSize, bool withChevrons,
                bool withCrosses)
{
    const double length = PointDistance(x0, y0, x1, y1);
    // Written as a negation so that a NaN length is turned away too. A zero length has no bearing
    // to draw along.
    if (!(std::fabs(length) < kNoValueLimit) || length <= 0) return;
    const double b = PointBearing(x0, y0, x1, y1);
    // Markers stand at multiples of 10 of the pipe's chainage, not of the segment's own length. A
    // segment starting at chainage 23 gets its first at d = 7, which is chainage 30; one starting
    // at 20 gets it at d = 10, as the next multiple has to be beyond the start.
    double d = (std::floor(startChainage / kMarkerStep) + 1) * kMarkerStep - startChainage;
    for (int k = 0; d < length; d += kMarkerStep, ++k) {
        const double t = d / length;
        const double mx = x0 + (x1 - x0) * t, my = y0 + (y1 - y0) * t;
        double ax = 0, ay = 0, bx = 0, by = 0;
        // k counts from 0 again in each segment, so an undesigned segment begins with a cross.
        // From chainage 0 over a length of 35, crosses fall at 10 and 30 and a chevron at 20.
        if (undesigned && k % 2 == 0) {
            // k still advances here, so the chevrons do not slip into the places of crosses left
            // out.
            if (!withCrosses) continue;
            // Moving from the origin gives a bare offset; taken both ways from the marker it makes
            // a stroke of twice crossSize, and the two bearings a right angle apart make the
            // cross.
            Move(0, 0, b + kPi / 4, crossSize, ax, ay);
            Move(0, 0, b - kPi / 4, crossSize, bx, by);
            crosses.push_back(ToPoint(m, mx - ax, my - ay));
            crosses.push_back(ToPoint(m, mx + ax, my + ay));
            crosses.push_back(ToPoint(m, mx - bx, my - by));
            crosses.push_back(ToPoint(m, mx + bx, my + by));
            continue;
        }
        if (!withChevrons) continue;
        Move(mx, my, b + kPi / 4, kChevron, ax, ay);
        Move(mx, my, b - kPi / 4, kChevron, bx, by);
        const CanvasPoint at = ToPoint(m, mx, my);
        chevrons.push_back(at);
        chevrons.push_back(ToPoint(m, ax, ay));
        chevrons.push_back(at);
        chevrons.push_back(ToPoint(m, bx, by));
    }
}

// Whether the pipe's box can reach the target at all (a pipe wholly off the
// screen costs only this).
bool MayShow(const CPipe& p, const Matrix3x2D& m, const Canvas& canvas)
{
    const std::size_t n = std::min(p.alignmentX.size(), p.alignmentY.size());
    if (n == 0) return false;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::size_t i = 0; i < n; ++i) {
        // Each vertex is transformed before the box is taken, so the box fits the pipe on the
        // canvas even when the plan is turned.
        const CanvasPoint q = ToPoint(m, p.alignmentX[i], p.alignmentY[i]);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    // Markers and the name reach a little past the line.
    const double margin = 220.0;
    return x1 >= -margin && y1 >= -margin && x0 <= canvas.Width() + margin &&
           y0 <= canvas.Height() + margin;
}

}  // namespace

std::string CPipe::LabelText() const
{
    // The marks depend on the design chainages alone, while Draw also treats an unsolved pipe as
    // undesigned; such a pipe has crosses but a plain name.
    return designChainages.empty() ? name + " !!!!" : name;
}

double CPipe::GetCatchmentArea() const
{
    return catchmentCellWidth * catchmentCellHeight * static_cast<double>(catchmentCells.size());
}

// Works through the breaks from GetBreaks and gathers neighbouring segments of one colour into a
// single polyline, which flushLine draws when the colour changes and once more at the end.
// Chevrons go out with their line, crosses after all lines, then the name and the nodes, so the
// later ones lie on top.
void CPipe::Draw(Canvas& canvas, const Matrix3x2D& m, bool feet) const
{
    if (!MayShow(*this, m, canvas)) return;
    canvas.Save();
    canvas.ResetTransform();
    const KindStyle style = StyleOf(kind);
    const bool runs = !sizeRunLengths.empty();
    const bool undesigned = designChainages.empty() || !solved;
    const double crossSize = feet ? 15.0 : 5.0;
    // Markers smaller than a pixel would only smudge the line: a network seen
    // whole is drawn without them.
    const double dipsPerUnit = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
    // The root of the determinant is the scale of the plan whatever its rotation. At 0.4 canvas
    // units per plan unit a chevron arm of 2 comes to 0.8 and is left out, while a cross of 5
    // comes to 2 and stays.
    const bool withChevrons = kChevron * dipsPerUnit >= 1.0;
    const bool withCrosses = undesigned && crossSize * dipsPerUnit >= 1.0;

    // Dash lengths count in stroke widths, as the plan has always drawn them.
    Pen dashed(style.line, style.width);
    dashed.dashes = {5.0 * style.width, 2.0 * style.width};
    dashed.cap = platform::LineCap::Round;
    dashed.join = platform::LineJoin::Round;

    const std::vector<Break> breaks = GetBreaks();
    std::vector<CanvasPoint> crosses, chevrons, line;
    Colour lineColour = style.line;
    // Clears the chevrons but not the line: the caller empties that and puts in the first point of
    // the next one. It reads lineColour when called, so the flush has to come before the new
    // colour is set.
    auto flushLine = [&]() {
        if (line.size() > 1) {
            if (selected) {
                canvas.DrawPolyline(line, dashed);
            } else {
                Pen pen(lineColour, style.width);
                pen.cap = platform::LineCap::Round;
                pen.join = platform::LineJoin::Round;
                canvas.DrawPolyline(line, pen);
            }
        }
        if (!chevrons.empty())
            canvas.DrawSegments(chevrons, Pen(selected || !runs ? style.chevron : lineColour, 1.0));
        chevrons.clear();
    };
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const Break& from = breaks[i - 1];
        const Break& to = breaks[i];
        // The colour of the run the segment starts in; a size left white (its
        // colour never chosen) would vanish on the white plan, and is drawn in
        // the kind's colour.
        const bool unseen = from.colour == MakeColour(255, 255, 255);
        const Colour colour = selected || !runs || unseen ? style.line : from.colour;
        // The new polyline starts at the point where the last one ended, so a change of colour
        // leaves no gap. The empty line makes the first segment take this path even when its
        // colour equals the initial one.
        if (colour != lineColour || line.empty()) {
            flushLine();
            line.clear();
            lineColour = colour;
            line.push_back(ToPoint(m, from.x, from.y));
        }
        line.push_back(ToPoint(m, to.x, to.y));
        if (withChevrons || withCrosses)
            AddMarkers(chevrons, crosses, m, from.x, from.y, to.x, to.y, from.chainage, undesigned,
                       crossSize, withChevrons, withCrosses);
    }
    flushLine();
    if (!crosses.empty()) canvas.DrawSegments(crosses, Pen(MakeColour(128, 0, 128), 1.0));

    // The name along the middle of the pipe, never upside down.
    if (showName && !alignmentX.empty()) {
        const double half = GetLength() / 2;
        double px = 0, py = 0, qx = 0, qy = 0;
        GetPointAtChainage(half, px, py);
        // A second point one unit further on gives the direction at the middle; the name is left
        // out when that point has no usable x.
        GetPointAtChainage(half + 1, qx, qy);
        if (std::fabs(qx) < kNoValueLimit) {
            double t = PointBearing(px, py, qx, qy) * 180.0 / kPi;
            // Bearings in the western half are turned round so the text reads left to right: 270
            // becomes 90, which draws level, and 225 becomes 45, which draws rising to the right.
            if (t > 180) t -= 180;
            const platform::Font font("Verdana", 12.0);
            const std::string label = LabelText();
            const platform::TextExtents size = canvas.MeasureText(label, font);
            const CanvasPoint p = ToPoint(m, px, py);
            double dx = 0, dy = 0;
            // From the middle, back by half the text's width and then up off the line by its
            // height plus 2. A level label 60 wide and 14 high starts 30 to the left and 16 above
            // the middle. dy is subtracted because y grows downwards on the canvas.
            PolarOffset((t - 180) * kPi / 180, size.width / 2, &dx, &dy);
            double ox = p.x + dx, oy = p.y - dy;
            PolarOffset((t - 180 + 90) * kPi / 180, size.height + 2, &dx, &dy);
            ox += dx;
            oy -= dy;
            // The canvas turns text counter-clockwise as seen: the label's
            // turn of t - 90 clockwise is that much the other way.
            canvas.DrawText(ox, oy, label, font, MakeColour(0, 0, 0), -(t - 90));
        }
    }

    // The nodes of a selected pipe.
    if (selected) {
        const std::size_t n = std::min({alignmentX.size(), alignmentY.size(), nodeFlags.size()});
        const Pen cyan(MakeColour(0, 255, 255), 1.0), black(MakeColour(0, 0, 0), 1.0);
        for (std::size_t i = 0; i < n; ++i) {
            const CanvasPoint p = ToPoint(m, alignmentX[i], alignmentY[i]);
            canvas.DrawRectangle(p.x - 2, p.y - 2, p.x + 2, p.y + 2,
                                 nodeFlags[i] == 1 ? &cyan : &black, nullptr);
        }
    }
    canvas.Restore();
}

void CPipe::DrawCatchment(Canvas& canvas, const Matrix3x2D& m) const
{
    // Each channel over 256, as the plan has always shown the cells.
    const int r = catchmentColour & 0xFF, g = (catchmentColour >> 8) & 0xFF,
              b = (catchmentColour >> 16) & 0xFF;
    // A full channel of 255 comes out as 254, and 0 stays 0. The packed colour holds red in its
    // lowest byte.
    const Colour colour = MakeColour(static_cast<int>(std::lround(r * 255.0 / 256.0)),
                                     static_cast<int>(std::lround(g * 255.0 / 256.0)),
                                     static_cast<int>(std::lround(b * 255.0 / 256.0)));
    const Brush brush(colour, catchmentOpacity);
    canvas.Save();
    canvas.ResetTransform();
    const double columns = catchmentColumns;
    for (std::int32_t k : catchmentCells) {
        // Without a column there is no grid to place cells in, and zero columns would be divided
        // by below.
        if (columns < 1) break;
        // Cells are numbered row by row: with 20 columns, cell 45 lies in row 2, column 5, both
        // counted from 0.
        const double row = std::floor(k / columns);
        const double column = std::floor(k - row * columns);
        const CanvasPoint a = ToPoint(m, column * catchmentCellWidth + catchmentOriginX,
                                      row * catchmentCellHeight + catchmentOriginY);
        const CanvasPoint c = ToPoint(m, (column + 1) * catchmentCellWidth + catchmentOriginX,
                                      (row + 1) * catchmentCellHeight + catchmentOriginY);
        canvas.DrawRectangle(a.x, a.y, c.x, c.y, nullptr, &brush);
    }
    std::vector<CanvasPoint> outline;
    for (std::size_t i = 0; i < corridorX.size() && i < corridorY.size(); ++i)
        outline.push_back(ToPoint(m, corridorX[i], corridorY[i]));
    if (outline.size() > 1) canvas.DrawPolyline(outline, Pen(colour, 1.0, catchmentOpacity));
    canvas.Restore();
}

// The paper version draws straight from the alignment: no run colours, no crosses, and nodes for
// every pipe rather than the selected ones. Widths and node squares are multiplied by penScale,
// since the reset transform leaves them in the page's own units.
void CPipe::DrawGdi(Canvas& canvas, const Matrix3x2D& m, double penScale,
                    const platform::Font& font) const
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    if (n == 0) return;
    canvas.Save();
    canvas.ResetTransform();
    Colour colour = MakeColour(0, 0, 0);
    double width = 1;
    // Selection and lock come before the kind, so the kind's colour and width show only on a pipe
    // that is neither; the other cases keep width 1 before scaling.
    if (selected && locked) {
        colour = MakeColour(255, 255, 0);
    } else if (selected) {
        colour = MakeColour(0, 255, 0);
    } else if (locked) {
        colour = MakeColour(255, 0, 0);
    } else if (kind == kMain) {
        colour = MakeColour(255, 0, 0), width = 6;
    } else if (kind == kSubmain) {
        colour = MakeColour(255, 255, 0), width = 4;
    } else if (kind == kLateral) {
        colour = MakeColour(0, 255, 0), width = 2;
    }
    std::vector<CanvasPoint> line;
    for (std::size_t i = 0; i < n; ++i) line.push_back(ToPoint(m, alignmentX[i], alignmentY[i]));
    canvas.DrawPolyline(line, Pen(colour, width * penScale));

    // Chevrons with the page's own pen, 5, 15, 25 ... from each segment's start.
    std::vector<CanvasPoint> chevrons;
    for (std::size_t i = 1; i < n; ++i) {
        const double x0 = alignmentX[i - 1], y0 = alignmentY[i - 1];
        const double L = PointDistance(x0, y0, alignmentX[i], alignmentY[i]);
        if (L > kLongPrintedSegment) break;
        const double b = PointBearing(x0, y0, alignmentX[i], alignmentY[i]);
        for (double d = 5; d < L; d += kMarkerStep) {
            const double t = d / L;
            const double mx = x0 + (alignmentX[i] - x0) * t, my = y0 + (alignmentY[i] - y0) * t;
            double ax = 0, ay = 0, bx = 0, by = 0;
            Move(mx, my, b + kPi / 4, kChevron, ax, ay);
            Move(mx, my, b - kPi / 4, kChevron, bx, by);
            const CanvasPoint at = ToPoint(m, mx, my);
            chevrons.insert(chevrons.end(), {at, ToPoint(m, ax, ay), at, ToPoint(m, bx, by)});
        }
    }
    if (!chevrons.empty()) canvas.DrawSegments(chevrons, Pen(MakeColour(0, 0, 0), penScale));

    const CanvasPoint first = line.front();
    canvas.DrawText(first.x, first.y, LabelText(), font, MakeColour(0, 0, 0));

    const std::size_t flags = std::min(n, nodeFlags.size());
    for (std::size_t i = 0; i < flags; ++i) {
        const Pen pen(nodeFlags[i] == 1 ? MakeColour(0, 255, 255) : MakeColour(0, 0, 0),
                      2 * penScale);
        canvas.DrawRectangle(line[i].x - 2 * penScale, line[i].y - 2 * penScale,
                             line[i].x + 2 * penScale, line[i].y + 2 * penScale, &pen, nullptr);
    }
    canvas.Restore();
}

// Unselected pipes come first, then the selected ones over them, then the catchments with their
// own opacity, and last the legend.
void CPipes::Draw(Canvas& canvas, const Matrix3x2D& m, bool feet)
{
    if (!pipesShown) return;
    for (const auto& p : pipes) {
        if (p->selected) continue;
        // The names of laterals may be shown on their own, at mid length.
        p->showName = displayNames ||
                      (centreLateralNames && p->kind != CPipe::kMain && p->kind != CPipe::kSubmain);
        p->Draw(canvas, m, feet);
    }
    for (const auto& p : pipes)
        if (p->selected) p->Draw(canvas, m, feet);

    // The catchments of the selection and of everything that drains into it.
    std::vector<const CPipe*> gathered;
    std::set<std::string> names;
    for (const auto& p : pipes)
        if (p->selected && names.insert(p->name).second) gathered.push_back(p.get());
    // Repeats until a pass adds nothing, because a pipe may come in the list before the one it
    // joins. With the list lateral, submain, main and the main selected, the first pass finds the
    // submain, the second the lateral, and the third ends the loop.
    for (bool added = !gathered.empty(); added;) {
        added = false;
        for (const auto& p : pipes) {
            if (std::find(gathered.begin(), gathered.end(), p.get()) != gathered.end()) continue;
            if (!names.count(p->joinsTo)) continue;
            gathered.push_back(p.get());
            names.insert(p->name);
            added = true;
        }
    }
    for (const CPipe* p : gathered) p->DrawCatchment(canvas, m);

    if (!showDiameters) return;
    canvas.Save();
    canvas.ResetTransform();
    const platform::Font font("Verdana", 8.0);
    const Colour black = MakeColour(0, 0, 0);
    double y = 15;
    canvas.DrawText(30, y, kLegendTitle, font, black);
    y += 20;
    for (const PipeBOM& record : pipeRecords) {
        const Colour c = record.colour & 0xFFFFFF;
        const Pen pen(c, 1.0);
        const Brush brush(c);
        canvas.DrawRectangle(30, y, 50, y + 18, &pen, &brush);
        char label[320];
        // The diameter is rounded to a whole number, 90.4 to 90, and a description too long for
        // the buffer is cut off.
        std::snprintf(label, sizeof label, "%.0f   %s", record.diameter,
                      record.description.c_str());
        canvas.DrawText(55, y, label, font, black);
        y += 20;
    }
    canvas.Restore();
}

// The same order as on the screen, so selected pipes print on top; catchments and the legend are
// not drawn here.
void CPipes::DrawGdi(Canvas& canvas, const Matrix3x2D& m, double penScale,
                     const platform::Font& font)
{
    if (!pipesShown) return;
    for (const auto& p : pipes)
        if (!p->selected) p->DrawGdi(canvas, m, penScale, font);
    for (const auto& p : pipes)
        if (p->selected) p->DrawGdi(canvas, m, penScale, font);
}

}  // namespace pipes
