/*
 * Turns the stored contour lines of a surface into strokes and height labels on the plan canvas.
 * PaintContourLayer, once registered, takes the render set cached with the contours, has
 * LoadRenderContourSet refill it when it is stale or belongs to another surface, and hands it to
 * DrawRenderContourSet. That function converts the points to canvas units and skips what lies off
 * the target. Major contours with labels go through DrawContour and a ContourLineSink, while plain
 * ones are gathered per brush and drawn last. Contours refer to brushes by index, so both are
 * cleared and filled together.
 */
#include "planview/ContourDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planview/LineTypes.h"
#include "planview/PlanLayers.h"
#include "platform/Progress.h"
#include "platform/Storage.h"
#include "surface/Contours.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using planview::CanvasLineTypeSink;
using planview::ContourDrawOptions;
using planview::ContourDrawStats;
using planview::ContourLabelText;
using planview::ContourLineSink;
using planview::DrawRenderContourSet;
using planview::GetContourRenderSet;
using planview::LoadRenderContourSet;
using planview::PaintContourLayer;
using planview::SpreadLabels;

// ---- render set -------------------------------------------------------------------------

void RenderContour::AddPoint(double x, double y)
{
    // The box has to grow with each point because DrawRenderContourSet culls by the box first; a
    // point put straight into the vector could let a visible contour be skipped.
    points.push_back({x, y});
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void RenderContourSet::Clear()
{
    // Brushes go together with the contours, whose indices would otherwise refer to entries that
    // no longer exist.
    m_colours.clear();
    m_widths.clear();
    m_contours.clear();
    labelPrecision = 1;
}

int RenderContourSet::FindOrAddBrush(platform::Colour colour, double width)
{
    // Keyed by colour and width: a major and a minor contour of one colour
    // keep their own widths.
    for (std::size_t i = 0; i < m_colours.size(); ++i)
        if (m_colours[i] == colour && m_widths[i] == width) return static_cast<int>(i);
    // The two vectors run in parallel: one index serves both, so they must grow together.
    m_colours.push_back(colour);
    m_widths.push_back(width);
    return static_cast<int>(m_colours.size()) - 1;
}

void RenderContourSet::AddContour(std::unique_ptr<RenderContour> contour)
{
    m_contours.push_back(std::move(contour));
}

namespace {

// Counts how often the interval must be multiplied by ten to become whole: 0.25 goes to 2.5 and
// then 25, which gives 2 decimals, while 5 gives 0. The tolerance absorbs rounding in the
// multiplications. Zero, negative and non-finite intervals give 1, and an interval that needs more
// than three decimals gets 3.
int PrecisionOf(double interval)
{
    if (!(interval > 0) || !std::isfinite(interval)) return 1;
    double scaled = interval;
    for (int k = 0; k <= 3; ++k) {
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return k;
        scaled *= 10;
    }
    return 3;
}

}  // namespace

RenderContourSet& planview::GetContourRenderSet(CContours& contours)
{
    auto* set = dynamic_cast<RenderContourSet*>(contours.GetRenderCache());
    // A cache that is missing or of another type is replaced by a new set.
    if (!set) {
        auto made = std::make_unique<RenderContourSet>();
        // Taken before the move below, which leaves `made` empty.
        set = made.get();
        contours.SetRenderCache(std::move(made));
    }
    return *set;
}

bool planview::LoadRenderContourSet(CContours& contours, int surfaceNumber, RenderContourSet& set,
                                    const platform::CancelToken* cancel)
{
    // Emptied before the stream is opened, so a surface without one does not keep the lines of the
    // surface shown before.
    set.Clear();
    platform::Colour posMajor = 0, negMajor = 0, posMinor = 0, negMinor = 0;
    double majorWidth = 1.0, minorWidth = 1.0;
    CSurfaceParamsList* list = contours.GetSurfaceList();
    if (CSurfaceParams* s = list ? list->SurfaceByNumber(surfaceNumber) : nullptr) {
        posMajor = s->GetPosMajorColor();
        negMajor = s->GetNegMajorColor();
        posMinor = s->GetPosMinorColor();
        negMinor = s->GetNegMinorColor();
        majorWidth = s->GetMajorWidth();
        minorWidth = s->GetMinorWidth();
        set.labelPrecision = PrecisionOf(s->GetContourInterval(0));
    }
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    // A stream too short for its header holds no contours, but it is there.
    if (!contours.OpenContourStream(surfaceNumber, stream, position))
        return contours.WasStreamDamaged();
    std::int16_t major = 0, count = 0;
    double level = 0;
    std::vector<double> xs, ys, labels;
    // A damaged record ends the reading with the contours read so far.
    while (!(cancel && cancel->IsCancelled())) {
        xs.clear();
        ys.clear();
        // The previous turn may have moved this vector into its contour; clearing puts it back
        // into a known, empty state.
        labels.clear();
        if (!contours.ReadContour(stream, position, major, level, count, xs, ys, &labels)) break;
        auto contour = std::make_unique<RenderContour>();
        contour->level = level;
        contour->major = major != 0;
        // Minor contours carry no labels.
        if (contour->major) contour->labels = std::move(labels);
        for (std::size_t k = 0; k < xs.size(); ++k) contour->AddPoint(xs[k], ys[k]);
        // Level 0 takes the positive colours. With two signs and two widths a surface needs at
        // most four brushes.
        const platform::Colour colour =
            contour->major ? (level < 0 ? negMajor : posMajor) : (level < 0 ? negMinor : posMinor);
        contour->brush = set.FindOrAddBrush(colour, contour->major ? majorWidth : minorWidth);
        set.AddContour(std::move(contour));
    }
    return true;
}

// ---- labelled lines -------------------------------------------------------------------------

std::string planview::ContourLabelText(double level, int precision)
{
    char text[64];
    // The blanks are part of the measured text, so they keep the cut line clear of the digits:
    // 12.5 at precision 2 gives " 12.50 ".
    std::snprintf(text, sizeof text, " %1.*f ", std::clamp(precision, 0, 10), level);
    return text;
}

namespace {

struct Pt {
    double x = 0;
    double y = 0;
};

constexpr double kShortSegment = 0.001;
// DrawContour draws nothing above this count, so SpreadLabels stops when it reaches it.
constexpr int kMaxLabels = 100;

// The point at distance d along the line: its segment and position.
bool PointAlong(const std::vector<Pt>& line, double d, std::size_t& segment, Pt& at)
{
    double covered = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double length = std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
        // Tiny segments are passed over without adding to the distance, which also keeps the
        // division below away from zero.
        if (length < kShortSegment) continue;
        // A distance up to 0.001 beyond the segment's end still lands on it: with length 10 and d
        // 10.0005, t is held at 1. Rounding at the end of the line therefore does not lose the
        // point.
        if (covered + length + kShortSegment > d) {
            const double t = std::clamp((d - covered) / length, 0.0, 1.0);
            at = {line[i].x + t * (line[i + 1].x - line[i].x),
                  line[i].y + t * (line[i + 1].y - line[i].y)};
            segment = i;
            return true;
        }
        covered += length;
    }
    return false;
}

void Emit(ContourLineSink& sink, const std::vector<Pt>& line)
{
    if (line.size() < 2) return;
    std::vector<double> x, y;
    x.reserve(line.size());
    y.reserve(line.size());
    for (const Pt& p : line) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    sink.Polyline(x, y);
}

}  // namespace

void DrawContour(ContourLineSink& sink, const std::vector<double>& x, const std::vector<double>& y,
                 double level, const std::vector<double>& labels, int precision)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return;
    if (n == 2 && labels.empty()) {
        // A lone unlabelled segment is drawn at whole units with the fraction cut off, so 12.7
        // becomes 12.
        sink.Polyline({std::trunc(x[0]), std::trunc(x[1])}, {std::trunc(y[0]), std::trunc(y[1])});
        return;
    }
    if (n == 2 && std::fabs(x[1] - x[0]) < 0.001 && std::fabs(y[1] - y[0]) < 0.001) return;
    if (labels.size() > static_cast<std::size_t>(kMaxLabels)) return;

    const std::string text = ContourLabelText(level, precision);
    double w = 0, h = 0;
    // Without labels no gap is built, and the whole line leaves through the last Emit.
    if (!labels.empty()) sink.Measure(text, w, h);

    struct Gap {
        double start = 0;
        bool hasStart = false, hasEnd = false;
        Pt s, e;
    };
    std::vector<Gap> gaps;
    for (double p : labels)
        if (p >= 0) {
            Gap gap;
            // The gap is centred on the label distance: a label at 50 with a text 20 wide starts
            // its gap at 40.
            gap.start = p - w / 2;
            gaps.push_back(gap);
        }

    std::vector<Pt> line(n);
    for (std::size_t i = 0; i < n; ++i) line[i] = {x[i], y[i]};
    // Distance along the whole line at which `line` begins (the last gap's end).
    double consumed = 0;
    // Each turn cuts one gap from the front and leaves the remainder in `line`, so the distances
    // have to rise. With w 20 and labels at 50 and 150, the first gap runs from 40 to 60 and
    // consumed becomes 60. The second starts at 140, which is d 80 on the remainder, and consumed
    // becomes 160.
    for (Gap& gap : gaps) {
        // Held at 0, so a gap that would begin before the line, or inside the previous gap, begins
        // where the remainder does.
        const double d = std::max(0.0, gap.start - consumed);
        std::size_t segment = 0;
        Pt s;
        if (!PointAlong(line, d, segment, s)) break;
        // The piece before the gap: the vertices up to the start of the cut segment, then the cut
        // point.
        std::vector<Pt> piece(line.begin(),
                              line.begin() + static_cast<std::ptrdiff_t>(segment) + 1);
        piece.push_back(s);
        Emit(sink, piece);
        gap.s = s;
        gap.hasStart = true;
        // The line from the cut point on; the gap's end is searched here at distance w, so the gap
        // may reach over several vertices.
        std::vector<Pt> rest{s};
        rest.insert(rest.end(), line.begin() + static_cast<std::ptrdiff_t>(segment) + 1,
                    line.end());
        Pt e;
        if (!PointAlong(rest, w, segment, e)) {
            // The text does not fit in what is left. The remainder is drawn whole by the last
            // Emit, and later gaps are dropped without a label.
            line = std::move(rest);
            break;
        }
        gap.e = e;
        gap.hasEnd = true;
        line.assign(1, e);
        line.insert(line.end(), rest.begin() + static_cast<std::ptrdiff_t>(segment) + 1,
                    rest.end());
        consumed += d + w;
    }
    Emit(sink, line);

    for (const Gap& gap : gaps) {
        if (!gap.hasStart || !gap.hasEnd) continue;
        if (std::fabs(gap.s.x) < 0.001 && std::fabs(gap.s.y) < 0.001) continue;
        // Written from whichever end keeps it reading left to right.
        Pt from = gap.s, to = gap.e;
        // Measured from the +y axis towards +x, so a value above pi means the gap runs towards
        // smaller x and its ends are swapped. A vertical gap keeps its direction.
        double bearing = std::atan2(to.x - from.x, to.y - from.y);
        if (bearing < 0) bearing += 2 * M_PI;
        if (bearing > M_PI) std::swap(from, to);
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        if (!(length > 0)) continue;
        // The text follows the straight line between the gap's ends, even where the contour bends
        // inside the gap.
        const double ux = (to.x - from.x) / length, uy = (to.y - from.y) / length;
        // Baseline a third of the text height below the line's middle.
        const double ax = from.x - uy * h / 3, ay = from.y + ux * h / 3;
        // Canvas y runs down but the angle counts counter-clockwise, hence the minus: a gap from
        // (0,0) to (10,-10) climbs on the screen and gives 45 degrees.
        sink.Label(ax, ay, text, std::atan2(-uy, ux) * 180.0 / M_PI);
    }
}

// Length 1000, spacing 400 and text width 30 give labels at 200 and 600; the next, at 1000, would
// run past the end. A line of length 300 is shorter than the spacing, so its single label sits in
// the middle at 150.
std::vector<double> planview::SpreadLabels(const std::vector<double>& x,
                                           const std::vector<double>& y, double textWidth,
                                           double spacing)
{
    std::vector<double> labels;
    const std::size_t n = std::min(x.size(), y.size());
    double length = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) length += std::hypot(x[i + 1] - x[i], y[i + 1] - y[i]);
    // A spacing of zero or less, or NaN, gives no labels; with zero the loop below would not
    // advance.
    if (!(spacing > 0) || length < 3 * textWidth) return labels;
    for (double d = std::min(spacing / 2, length / 2); d + textWidth / 2 < length; d += spacing) {
        labels.push_back(d);
        if (labels.size() >= static_cast<std::size_t>(kMaxLabels)) break;
    }
    return labels;
}

// ---- drawing on a canvas --------------------------------------------------------------------

namespace {

// Passes the pieces and labels of one contour to a canvas with one pen and font. The options are
// held by reference and must outlive the sink; DrawRenderContourSet makes a sink for a contour and
// reads its label count afterwards.
class CanvasContourSink : public ContourLineSink {
public:
    CanvasContourSink(platform::Canvas& canvas, const platform::Pen& pen,
                      const ContourDrawOptions& options)
        : m_canvas(canvas), m_pen(pen), m_font("Arial", options.fontSize), m_options(options)
    {
    }
    void Polyline(const std::vector<double>& x, const std::vector<double>& y) override
    {
        if (m_options.lineTypes && m_options.lineType != 0 && m_options.lineType != 1) {
            // The pattern runs on from piece to piece through the table.
            CanvasLineTypeSink sink(m_canvas, m_pen, m_pen.colour, m_options.printing);
            m_options.lineTypes->DrawPolyline(sink, m_options.lineType, x, y);
            sink.Flush();
            return;
        }
        std::vector<platform::CanvasPoint> points(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) points[i] = {x[i], y[i]};
        m_canvas.DrawPolyline(points, m_pen);
    }
    void Label(double x, double y, const std::string& text, double angleDegrees) override
    {
        m_canvas.DrawText(x, y, text, m_font, m_pen.colour, angleDegrees, platform::TextAlign::Left,
                          platform::TextBaseline::Baseline);
        ++labels;
    }
    void Measure(const std::string& text, double& width, double& height) override
    {
        // Measured with the font that Label draws with; otherwise the gaps would not fit the text.
        const platform::TextExtents e = m_canvas.MeasureText(text, m_font);
        width = e.width;
        height = e.height;
    }
    int labels = 0;

private:
    platform::Canvas& m_canvas;
    platform::Pen m_pen;
    platform::Font m_font;
    const ContourDrawOptions& m_options;
};

}  // namespace

ContourDrawStats planview::DrawRenderContourSet(platform::Canvas& canvas,
                                                const RenderContourSet& set, const Matrix3x2D& t,
                                                double W, double H,
                                                const ContourDrawOptions& options)
{
    ContourDrawStats stats;
    // Canvas units per world unit, from the area factor of the transform. A view that turns y over
    // has a negative determinant, hence fabs: m11 2 and m22 -2 without turning give -4 and so a
    // scale of 2.
    const double scale = std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
    std::vector<std::vector<platform::CanvasPoint>> batches(
        static_cast<std::size_t>(set.GetBrushCount()));
    canvas.Save();
    // The points are transformed here in double precision, so a transform left on the canvas would
    // be applied on top of that.
    canvas.ResetTransform();
    std::vector<double> dx, dy;
    for (int c = 0; c < set.GetContourCount(); ++c) {
        const RenderContour& contour = *set.GetContour(c);
        if (contour.points.empty()) continue;
        // The box's corners on the target.
        double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
        // All four corners are needed, because in a turned view any of them can be the outermost.
        for (auto [wx, wy] : {std::pair{contour.minX, contour.minY},
                              {contour.maxX, contour.minY},
                              {contour.minX, contour.maxY},
                              {contour.maxX, contour.maxY}}) {
            const Matrix3x2D::PointD p = t.TransformPointD(wx, wy);
            bx0 = std::min(bx0, p.x);
            by0 = std::min(by0, p.y);
            bx1 = std::max(bx1, p.x);
            by1 = std::max(by1, p.y);
        }
        // Half the stroke reaches beyond the line itself.
        const double m = set.GetWidth(contour.brush) / 2 + 1;
        if (bx1 < -m || by1 < -m || bx0 > W + m || by0 > H + m) {
            ++stats.contoursCulled;
            continue;
        }
        ++stats.contoursDrawn;
        dx.clear();
        dy.clear();
        for (const auto& p : contour.points) {
            const Matrix3x2D::PointD d = t.TransformPointD(p.x, p.y);
            dx.push_back(d.x);
            dy.push_back(d.y);
        }
        const platform::Pen pen(set.GetColour(contour.brush), set.GetWidth(contour.brush));
        if (options.labels && contour.major && dx.size() >= 2) {
            CanvasContourSink sink(canvas, pen, options);
            std::vector<double> labels;
            if (!contour.labels.empty()) {
                // Stored distances are in world units, while DrawContour measures along the
                // transformed line: 50 at scale 2 becomes 100.
                for (double d : contour.labels) labels.push_back(d * scale);
            } else {
                double w = 0, h = 0;
                sink.Measure(ContourLabelText(contour.level, set.labelPrecision), w, h);
                labels = SpreadLabels(dx, dy, w, options.labelSpacing);
            }
            if (!labels.empty()) {
                // The whole line is passed on, without culling segments, because label distances
                // count from its first point; leaving out segments would shift the labels.
                DrawContour(sink, dx, dy, contour.level, labels, set.labelPrecision);
                stats.labels += sink.labels;
                stats.segmentsDrawn += static_cast<int>(dx.size()) - 1;
                continue;
            }
        }
        if (options.lineTypes && options.lineType != 0 && options.lineType != 1) {
            CanvasContourSink sink(canvas, pen, options);
            sink.Polyline(dx, dy);
            stats.segmentsDrawn += static_cast<int>(dx.size()) - 1;
            continue;
        }
        auto& batch = batches[static_cast<std::size_t>(contour.brush)];
        for (std::size_t i = 0; i + 1 < dx.size(); ++i) {
            const double x0 = dx[i], y0 = dy[i], x1 = dx[i + 1], y1 = dy[i + 1];
            // Only a segment with both ends beyond the same side is dropped. One that passes
            // outside a corner, with its ends beyond different sides, is kept and left to the
            // canvas.
            if ((x0 < -m && x1 < -m) || (y0 < -m && y1 < -m) || (x0 > W + m && x1 > W + m) ||
                (y0 > H + m && y1 > H + m)) {
                ++stats.segmentsCulled;
                continue;
            }
            batch.push_back({x0, y0});
            batch.push_back({x1, y1});
            ++stats.segmentsDrawn;
        }
    }
    // One call per brush replaces one per segment. As this runs after the loop, plain contours lie
    // over the labelled and patterned ones drawn inside it.
    for (std::size_t b = 0; b < batches.size(); ++b) {
        if (batches[b].empty()) continue;
        canvas.DrawSegments(batches[b], platform::Pen(set.GetColour(static_cast<int>(b)),
                                                      set.GetWidth(static_cast<int>(b))));
    }
    canvas.Restore();
    return stats;
}

void planview::PaintContourLayer(planview::PlanLayerContext& context)
{
    CContours* contours = surface::GetContours(context.doc);
    if (!contours) return;
    const int surfaceNumber = context.currentSurface;
    RenderContourSet& set = GetContourRenderSet(*contours);
    if (!contours->IsRenderSetValid() || contours->GetRenderSetSurface() != surfaceNumber) {
        LoadRenderContourSet(*contours, surfaceNumber, set);
        // Marked even when the load found no stream, so an empty result is kept too and the stream
        // is not looked for again until the set becomes stale or the surface changes.
        contours->SetRenderSetValid(surfaceNumber);
    }
    // The other options keep their defaults: labels are on, and without a linetype table the lines
    // are plain.
    ContourDrawOptions options;
    options.printing = context.printing;
    DrawRenderContourSet(context.canvas, set, context.conversion.transform, context.width,
                         context.height, options);
}

void planview::RegisterContourLayers()
{
    planview::RegisterLayerPainter(planview::PlanLayer::Contours, PaintContourLayer);
}
