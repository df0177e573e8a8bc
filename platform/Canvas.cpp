// Geometry of the canvas: transforms, arc flattening, double-precision
// clipping and the stroke and fill calls on Cairo.
#include "platform/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Chord tolerance of flattened arcs, in target pixels.
constexpr double kArcTolerance = 0.1;
// Bounds the memory one arc can take and keeps the conversion of the chord count to int in range.
constexpr int kMaxArcSegments = 200000;
// Images placed or sized beyond this (in user units) are not drawn.
constexpr double kHugeImage = 1e8;

bool Finite(const CanvasPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double Clamp01(double v)
{
    // An opacity that is NaN or infinite counts as fully opaque.
    if (!std::isfinite(v)) return 1.0;
    return std::clamp(v, 0.0, 1.0);
}

// Callers keep x0 <= x1 and y0 <= y1; the clipping tests depend on that order.
struct Rect {
    double x0, y0, x1, y1;
};

// Liang-Barsky: clips the segment a-b to r in place; false when nothing is left.
bool ClipSegment(CanvasPoint& a, CanvasPoint& b, const Rect& r)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // The part still visible runs from t0 to t1 along a-b, and each border can only narrow it. For
    // a = (-50, 10), b = (50, 10) and a rectangle from 0 to 100 in x and y, the left border gives
    // t = -50 / -100 = 0.5, so a moves to (0, 10) and b stays.
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this border: the segment is either wholly outside it or not limited by it.
        // Handling it here also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters through this border and may raise t0; a positive
        // one means it leaves and may lower t1. Once the two would cross, nothing is left.
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const CanvasPoint a0 = a;
    // An end that needs no cut keeps its exact coordinates. StrokeFigures compares ends for
    // equality to learn whether a segment was cut, so recomputing them here would break its joins.
    if (t1 < 1.0) b = {a0.x + t1 * dx, a0.y + t1 * dy};
    if (t0 > 0.0) a = {a0.x + t0 * dx, a0.y + t0 * dy};
    return true;
}

// Sutherland-Hodgman against one edge of r (edge 0 left, 1 right, 2 top, 3 bottom).
void ClipPolygonEdge(const std::vector<CanvasPoint>& in, std::vector<CanvasPoint>& out,
                     const Rect& r, int edge)
{
    out.clear();
    if (in.empty()) return;
    auto inside = [&](const CanvasPoint& p) {
        switch (edge) {
        case 0:
            return p.x >= r.x0;
        case 1:
            return p.x <= r.x1;
        case 2:
            return p.y >= r.y0;
        default:
            return p.y <= r.y1;
        }
    };
    // Called only when one end is inside and the other outside, so the two differ across this edge
    // and the divisor isn't zero.
    auto cross = [&](const CanvasPoint& a, const CanvasPoint& b) {
        double t;
        switch (edge) {
        case 0:
            t = (r.x0 - a.x) / (b.x - a.x);
            break;
        case 1:
            t = (r.x1 - a.x) / (b.x - a.x);
            break;
        case 2:
            t = (r.y0 - a.y) / (b.y - a.y);
            break;
        default:
            t = (r.y1 - a.y) / (b.y - a.y);
            break;
        }
        CanvasPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        // Pin the cut exactly onto the edge.
        switch (edge) {
        case 0:
            p.x = r.x0;
            break;
        case 1:
            p.x = r.x1;
            break;
        case 2:
            p.y = r.y0;
            break;
        default:
            p.y = r.y1;
            break;
        }
        return p;
    };
    // Starting from the last point makes the closing edge part of the walk, so the figure needn't
    // repeat its first point.
    CanvasPoint prev = in.back();
    bool prevIn = inside(prev);
    for (const CanvasPoint& cur : in) {
        const bool curIn = inside(cur);
        if (curIn) {
            // Coming back inside adds the crossing and then the point itself; going outside adds
            // only the crossing. A polygon wholly outside this edge therefore leaves out empty.
            if (!prevIn) out.push_back(cross(prev, cur));
            out.push_back(cur);
        } else if (prevIn) {
            out.push_back(cross(prev, cur));
        }
        prev = cur;
        prevIn = curIn;
    }
}

std::vector<CanvasPoint> ClipPolygonToRect(const std::vector<CanvasPoint>& poly, const Rect& r)
{
    // The output of each edge is the input of the next. A concave polygon that leaves and returns
    // stays one figure, joined along the border; callers pass a rectangle wider than the canvas,
    // so those joining edges don't show.
    std::vector<CanvasPoint> a = poly, b;
    for (int edge = 0; edge < 4 && !a.empty(); ++edge) {
        ClipPolygonEdge(a, b, r, edge);
        a.swap(b);
    }
    return a;
}

// The larger of the transform's stretch along its two axes.
double MaxStretch(const CanvasTransform& t)
{
    return std::max(std::hypot(t.m11, t.m12), std::hypot(t.m21, t.m22));
}

// Number of chords for an arc of the given sweep and radius in target pixels.
int ArcSegments(double sweep, double pixelRadius)
{
    // Written with a negation so that NaN also lands here. Arcs no larger than the tolerance get
    // one chord per quarter turn, so a full circle gets 4.
    if (!(pixelRadius > kArcTolerance))
        return std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2))));
    // A chord spanning this angle strays from the arc by at most the tolerance. For a radius of
    // 100 pixels the step is 2 * acos(0.999), about 0.0894, and a full turn takes 71 chords.
    const double step = 2.0 * std::acos(1.0 - kArcTolerance / pixelRadius);
    // With an enormous radius the ratio vanishes in rounding and acos(1) gives zero, so the cap is
    // used instead of dividing by it.
    if (!(step > 0.0)) return kMaxArcSegments;
    const double n = std::ceil(sweep / step);
    if (!(n < kMaxArcSegments)) return kMaxArcSegments;
    return std::max(1, static_cast<int>(n));
}

}  // namespace

// ---------------------------------------------------------------- CanvasPath

void CanvasPath::MoveTo(double x, double y)
{
    // A new figure begins even when the last one has no pieces; a figure of a single point draws
    // nothing.
    Figure f;
    f.x0 = x;
    f.y0 = y;
    m_figures.push_back(std::move(f));
}

void CanvasPath::LineTo(double x, double y)
{
    // Without an open figure there is no current point to draw from, so the target becomes the
    // start of a new one. After Close, drawing therefore doesn't continue from the closed figure's
    // start.
    if (m_figures.empty() || m_figures.back().closed) {
        MoveTo(x, y);
        return;
    }
    Piece p;
    p.x = x;
    p.y = y;
    m_figures.back().pieces.push_back(p);
}

void CanvasPath::ArcTo(double cx, double cy, double ex, double ey, ArcDirection dir)
{
    // Here too only the end point is kept: an arc without a start has no radius or start angle.
    if (m_figures.empty() || m_figures.back().closed) {
        MoveTo(ex, ey);
        return;
    }
    Piece p;
    p.arc = true;
    p.x = ex;
    p.y = ey;
    p.cx = cx;
    p.cy = cy;
    p.dir = dir;
    m_figures.back().pieces.push_back(p);
}

void CanvasPath::Close()
{
    // Only sets a flag. The closing edge is added when the figure is stroked, and filling closes
    // figures whether or not it is set.
    if (!m_figures.empty()) m_figures.back().closed = true;
}

// -------------------------------------------------------------------- Canvas

Canvas::Canvas(cairo_t* cr, double width, double height, double deviceScale)
{
    // Takes a reference of its own, because the destructor releases one and the caller keeps
    // theirs.
    Init(cr ? cairo_reference(cr) : nullptr, width, height, deviceScale);
}

Canvas::Canvas(ImageSurface& surface)
{
    // cairo_create already returns a reference for this canvas to release. Without a surface the
    // context stays null, Ok() is false and the drawing calls do nothing.
    cairo_t* cr = surface.Handle() ? cairo_create(surface.Handle()) : nullptr;
    Init(cr, surface.Width(), surface.Height(), surface.Scale());
}

Canvas::Canvas(PdfDocument& document)
{
    cairo_t* cr = document.Handle() ? cairo_create(document.Handle()) : nullptr;
    Init(cr, document.Width(), document.Height(), 1.0);
}

void Canvas::Init(cairo_t* cr, double width, double height, double scale)
{
    // Takes over one reference to cr. The matrix found here is the base that the drawing methods
    // return to: they transform points themselves in double precision and hand Cairo coordinates
    // in canvas units, so m_transform never enters Cairo's matrix.
    m_cr = cr;
    // Unusable sizes become 0 and an unusable scale 1, which keeps the clip rectangles and the
    // divisions by m_scale finite.
    m_width = std::isfinite(width) && width > 0 ? width : 0.0;
    m_height = std::isfinite(height) && height > 0 ? height : 0.0;
    m_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    if (m_cr) {
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        m_baseMatrix[0] = m.xx;
        m_baseMatrix[1] = m.yx;
        m_baseMatrix[2] = m.xy;
        m_baseMatrix[3] = m.yy;
        m_baseMatrix[4] = m.x0;
        m_baseMatrix[5] = m.y0;
        // A window's context arrives clipped to the window's part of a shared
        // surface; resetting the clip would paint over the other windows.
        m_baseClip.clear();
        m_baseClipKnown = false;
        // Cairo can only list a clip made of rectangles. For any other the status isn't success,
        // and m_baseClipKnown stays false.
        if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(m_cr)) {
            if (list->status == CAIRO_STATUS_SUCCESS) {
                m_baseClipKnown = true;
                for (int i = 0; i < list->num_rectangles; ++i) {
                    const cairo_rectangle_t& r = list->rectangles[i];
                    m_baseClip.insert(m_baseClip.end(), {r.x, r.y, r.width, r.height});
                }
            }
            cairo_rectangle_list_destroy(list);
        }
    }
}

void Canvas::RestoreBaseClip()
{
    // If the starting clip couldn't be listed it can't be rebuilt, so the current clip is left
    // alone rather than opened to the whole surface.
    if (!m_cr || !m_baseClipKnown) return;
    cairo_reset_clip(m_cr);
    cairo_matrix_t saved;
    cairo_get_matrix(m_cr, &saved);
    // The rectangles were read in the units of the base matrix and must be replayed under it,
    // whatever matrix is current now.
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    // Four numbers make one rectangle. An empty list adds nothing to the path, and clipping to an
    // empty path hides everything, as an empty starting clip did.
    for (std::size_t i = 0; i + 3 < m_baseClip.size(); i += 4)
        cairo_rectangle(m_cr, m_baseClip[i], m_baseClip[i + 1], m_baseClip[i + 2],
                        m_baseClip[i + 3]);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
    cairo_set_matrix(m_cr, &saved);
}

Canvas::~Canvas()
{
    // Comes first so that the text resources go while the context still exists.
    ReleaseText();
    if (m_cr) cairo_destroy(m_cr);
}

bool Canvas::Ok() const
{
    // Cairo keeps the first error for the life of the context, so once this turns false it stays
    // false and later drawing is skipped.
    return m_cr && cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
}

std::string Canvas::Error() const
{
    if (!m_cr) return "no drawing context";
    return cairo_status_to_string(cairo_status(m_cr));
}

void Canvas::Save()
{
    // The transform and device mode live outside Cairo and need a stack of their own, pushed and
    // popped in step with cairo_save and cairo_restore.
    m_stack.push_back({m_transform, m_deviceMode});
    if (m_cr) cairo_save(m_cr);
}

void Canvas::Restore()
{
    // A surplus Restore is ignored; passing it on would put the Cairo context into a lasting error
    // state.
    if (m_stack.empty()) return;
    m_transform = m_stack.back().transform;
    m_deviceMode = m_stack.back().deviceMode;
    m_stack.pop_back();
    if (m_cr) cairo_restore(m_cr);
}

void Canvas::SetTransform(const CanvasTransform& t)
{
    const double v[6] = {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy};
    for (double x : v)
        if (!std::isfinite(x)) return;  // keep the previous transform
    m_transform = t;
}

CanvasTransform Canvas::Effective() const
{
    // In device mode coordinates are target pixels and m_transform is set aside: at a scale of 2,
    // pixel 10 lies at 5 canvas units.
    if (m_deviceMode) return CanvasTransform{1.0 / m_scale, 0.0, 0.0, 1.0 / m_scale, 0.0, 0.0};
    return m_transform;
}

CanvasPoint Canvas::ToUser(double x, double y) const
{
    return Effective().Apply(x, y);
}

double Canvas::Guard(double penWidth) const
{
    // The margin around the canvas grows with the pen, so the ends and joins made by clipping fall
    // out of sight. A pen of width 2 gives 16 + 20 = 36 units.
    const double w = std::isfinite(penWidth) ? std::max(0.0, penWidth) : 0.0;
    return 16.0 + 10.0 * w;
}

void Canvas::SetSource(Colour c, double opacity)
{
    cairo_set_source_rgba(m_cr, ColourRed(c) / 255.0, ColourGreen(c) / 255.0, ColourBlue(c) / 255.0,
                          Clamp01(opacity));
}

void Canvas::ApplyPen(const Pen& pen)
{
    SetSource(pen.colour, pen.opacity);
    // The callers set the base matrix before this, so widths and dashes are in canvas units and
    // don't grow with the transform.
    cairo_set_line_width(m_cr, pen.width);
    cairo_set_line_cap(m_cr, pen.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : pen.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cr, pen.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : pen.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
    std::vector<double> dashes;
    // Cairo treats a negative dash or a pattern of zeros as an error that would stop all further
    // drawing on the context. Such a pattern, or one with a non-finite entry, gives a solid line
    // instead.
    bool usable = !pen.dashes.empty();
    double total = 0.0;
    for (double d : pen.dashes) {
        if (!std::isfinite(d) || d < 0.0) usable = false;
        total += d;
    }
    if (usable && total > 0.0) {
        cairo_set_dash(m_cr, pen.dashes.data(), static_cast<int>(pen.dashes.size()),
                       std::isfinite(pen.dashOffset) ? pen.dashOffset : 0.0);
    } else {
        cairo_set_dash(m_cr, nullptr, 0, 0.0);
    }
}

// Turns the path into polylines in user units; arcs become chords.
void Canvas::Flatten(const CanvasPath& path, std::vector<std::vector<CanvasPoint>>& out,
                     std::vector<bool>& closed) const
{
    const CanvasTransform t = Effective();
    // Chords are sized for the final pixels: a transform that enlarges 3 times on a target with
    // scale 2 gives 6 pixels per unit.
    const double pixelsPerUnit = MaxStretch(t) * m_scale;
    const bool mirrored = t.Determinant() < 0.0;
    for (const CanvasPath::Figure& f : path.Figures()) {
        std::vector<CanvasPoint> pts;
        pts.push_back(t.Apply(f.x0, f.y0));
        // The current point stays in path coordinates, since radii and angles are measured there;
        // only the points handed out are transformed.
        double curX = f.x0, curY = f.y0;
        for (const CanvasPath::Piece& p : f.pieces) {
            if (!p.arc) {
                pts.push_back(t.Apply(p.x, p.y));
                curX = p.x;
                curY = p.y;
                continue;
            }
            const double r0 = std::hypot(curX - p.cx, curY - p.cy);
            const double r1 = std::hypot(p.x - p.cx, p.y - p.cy);
            // A start on the centre has no direction, and non-finite input has no usable radius,
            // so the arc becomes a straight line to its end.
            if (!std::isfinite(r0) || !std::isfinite(r1) || r0 <= 0.0) {
                pts.push_back(t.Apply(p.x, p.y));
                curX = p.x;
                curY = p.y;
                continue;
            }
            const double a0 = std::atan2(curY - p.cy, curX - p.cx);
            const double a1 = r1 > 0.0 ? std::atan2(p.y - p.cy, p.x - p.cx) : a0;
            // User space has y down: a growing angle turns clockwise as seen,
            // unless the transform mirrors.
            const bool increasing = (p.dir == ArcDirection::Clockwise) != mirrored;
            // Brought into one positive turn: from 170 to -170 degrees with growing angle the
            // difference is -340, and adding 360 gives 20. Equal angles give a full turn, which is
            // how an arc that ends at its own start draws a whole circle.
            double sweep = increasing ? a1 - a0 : a0 - a1;
            while (sweep <= 1e-12) sweep += kTwoPi;
            while (sweep > kTwoPi + 1e-12) sweep -= kTwoPi;
            const int n = ArcSegments(sweep, std::max(r0, r1) * pixelsPerUnit);
            for (int i = 1; i <= n; ++i) {
                const double f01 = static_cast<double>(i) / n;
                const double a = increasing ? a0 + sweep * f01 : a0 - sweep * f01;
                // The radius runs evenly from the start's distance to the end's, so an end point
                // slightly off the circle is reached without a jump.
                const double r = r0 + (r1 - r0) * f01;
                // The last chord ends on the given point rather than a computed one, so that the
                // next piece joins it exactly.
                if (i == n)
                    pts.push_back(t.Apply(p.x, p.y));
                else
                    pts.push_back(t.Apply(p.cx + r * std::cos(a), p.cy + r * std::sin(a)));
            }
            curX = p.x;
            curY = p.y;
        }
        // One flag goes with each polyline; StrokeFigures reads both lists by the same index.
        out.push_back(std::move(pts));
        closed.push_back(f.closed);
    }
}

void Canvas::StrokeFigures(const std::vector<std::vector<CanvasPoint>>& figs,
                           const std::vector<bool>& closed, const Pen& pen)
{
    if (!Ok() || !(pen.width > 0.0) || !std::isfinite(pen.width)) return;
    // Cairo holds path points in fixed point with a limited range, so far-off coordinates must be
    // cut before they reach it.
    const double g = Guard(pen.width);
    const Rect r{-g, -g, m_width + g, m_height + g};
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    // The points already carry the transform; only the base matrix may still act on them.
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    bool any = false;
    for (std::size_t k = 0; k < figs.size(); ++k) {
        const std::vector<CanvasPoint>& pts = figs[k];
        if (pts.empty()) continue;
        const std::size_t n = pts.size();
        // A closed figure has one segment more, from the last point back to the first; the index
        // modulo n below supplies it.
        const std::size_t segs = closed[k] ? n : n - 1;
        if (n == 1 || segs == 0) continue;
        // A figure wholly inside keeps its joins, closure included.
        bool inside = true;
        for (const CanvasPoint& p : pts)
            if (!Finite(p) || p.x < r.x0 || p.x > r.x1 || p.y < r.y0 || p.y > r.y1) {
                inside = false;
                break;
            }
        if (inside) {
            cairo_move_to(m_cr, pts[0].x, pts[0].y);
            for (std::size_t i = 1; i < n; ++i) cairo_line_to(m_cr, pts[i].x, pts[i].y);
            if (closed[k]) cairo_close_path(m_cr);
            any = true;
            continue;
        }
        // True while the previous segment ended at its own uncut end. The next one then continues
        // the same subpath and gets a proper join; after a cut, a dropped segment or a non-finite
        // point a new subpath starts.
        bool open = false;
        CanvasPoint last{};
        for (std::size_t i = 0; i < segs; ++i) {
            CanvasPoint a = pts[i];
            CanvasPoint b = pts[(i + 1) % n];
            if (!Finite(a) || !Finite(b)) {
                open = false;
                continue;
            }
            const CanvasPoint bOriginal = b;
            if (!ClipSegment(a, b, r)) {
                open = false;
                continue;
            }
            if (!open || a.x != last.x || a.y != last.y) cairo_move_to(m_cr, a.x, a.y);
            cairo_line_to(m_cr, b.x, b.y);
            any = true;
            last = b;
            open = (b.x == bOriginal.x && b.y == bOriginal.y);
        }
    }
    // The pen is read when cairo_stroke runs, so it can be set after the path is built, and not at
    // all when nothing is visible.
    if (any) {
        ApplyPen(pen);
        cairo_stroke(m_cr);
    }
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
}

void Canvas::AddClippedFigureToPath(const std::vector<CanvasPoint>& fig, double guard)
{
    // One non-finite point drops the whole figure, since leaving out just that point would fill a
    // different shape.
    for (const CanvasPoint& p : fig)
        if (!Finite(p)) return;
    const Rect r{-guard, -guard, m_width + guard, m_height + guard};
    const std::vector<CanvasPoint> clipped = ClipPolygonToRect(fig, r);
    // Fewer than three points enclose no area.
    if (clipped.size() < 3) return;
    cairo_move_to(m_cr, clipped[0].x, clipped[0].y);
    for (std::size_t i = 1; i < clipped.size(); ++i)
        cairo_line_to(m_cr, clipped[i].x, clipped[i].y);
    cairo_close_path(m_cr);
}

void Canvas::FillFigures(const std::vector<std::vector<CanvasPoint>>& figs, const Brush& brush,
                         FillRule rule)
{
    if (!Ok()) return;
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    // The figures go into one path and are filled together, so the fill rule can cut one out of
    // another, as with a hole inside an outline.
    for (const auto& fig : figs)
        if (fig.size() >= 3) AddClippedFigureToPath(fig, Guard(1.0));
    cairo_set_fill_rule(
        m_cr, rule == FillRule::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    SetSource(brush.colour, brush.opacity);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Canvas::ClipRect(double x1, double y1, double x2, double y2)
{
    // Passes on four corners rather than a Cairo rectangle, so the clip stays right under a
    // rotating transform.
    ClipPolygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

void Canvas::ClipPolygon(const std::vector<CanvasPoint>& points)
{
    if (!Ok()) return;
    const CanvasTransform t = Effective();
    std::vector<CanvasPoint> user;
    user.reserve(points.size());
    bool valid = points.size() >= 3;
    for (const CanvasPoint& p : points) {
        user.push_back(t.Apply(p.x, p.y));
        if (!Finite(user.back())) valid = false;
    }
    // The matrix is saved by hand: cairo_save and cairo_restore would also take back the clip this
    // method is meant to leave behind.
    cairo_matrix_t saved;
    cairo_get_matrix(m_cr, &saved);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    // A degenerate clip polygon leaves nothing visible.
    if (valid) AddClippedFigureToPath(user, Guard(1.0));
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Intersects with the clip already in force, so repeated calls only shrink the visible area
    // until ResetClip or Restore.
    cairo_clip(m_cr);
    cairo_set_matrix(m_cr, &saved);
}

void Canvas::ResetClip()
{
    // Goes back to the clip the context arrived with, not to an unlimited one.
    RestoreBaseClip();
}

bool Canvas::ClipExtents(double& x1, double& y1, double& x2, double& y2) const
{
    if (!Ok()) return false;
    // The result is in the units of Cairo's own matrix, not those of SetTransform, because
    // m_transform is never handed to Cairo.
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
           x1 <= x2 && y1 <= y2;
}

void Canvas::Clear(Colour colour, double opacity)
{
    if (!Ok()) return;
    cairo_save(m_cr);
    // Clears the canvas's whole starting area even under a narrower clip; the cairo_restore below
    // brings that clip back.
    RestoreBaseClip();
    // SOURCE replaces the pixels along with their alpha. With the default operator, a clear at
    // opacity 0 would leave the old drawing in place.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    SetSource(colour, opacity);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

bool Canvas::BeginStroke(const Pen& pen, double& guard)
{
    // False means nothing was saved and EndStroke must not be called. After true, EndStroke must
    // follow, even if no segment was added, to balance the cairo_save.
    if (!Ok() || !(pen.width > 0.0) || !std::isfinite(pen.width)) return false;
    guard = Guard(pen.width);
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    return true;
}

void Canvas::EndStroke(const Pen& pen, bool any)
{
    if (any) {
        ApplyPen(pen);
        cairo_stroke(m_cr);
    }
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
}

// Expects points already in canvas units and works on copies, which ClipSegment may cut. Each
// segment becomes a subpath of its own, so neighbours get caps instead of joins. Returns whether
// the path grew.
bool Canvas::AddClippedSegment(CanvasPoint a, CanvasPoint b, double guard)
{
    if (!Finite(a) || !Finite(b)) return false;
    const Rect r{-guard, -guard, m_width + guard, m_height + guard};
    if (!ClipSegment(a, b, r)) return false;
    cairo_move_to(m_cr, a.x, a.y);
    cairo_line_to(m_cr, b.x, b.y);
    return true;
}

void Canvas::DrawLine(double x1, double y1, double x2, double y2, const Pen& pen)
{
    double guard = 0.0;
    if (!BeginStroke(pen, guard)) return;
    const CanvasTransform t = Effective();
    const bool any = AddClippedSegment(t.Apply(x1, y1), t.Apply(x2, y2), guard);
    EndStroke(pen, any);
}

void Canvas::DrawSegments(const std::vector<CanvasPoint>& endPoints, const Pen& pen)
{
    double guard = 0.0;
    if (!BeginStroke(pen, guard)) return;
    const CanvasTransform t = Effective();
    // Cairo's stroker slows down sharply on very long paths: stroke in batches.
    constexpr int kBatch = 16;
    // Set ahead of the loop because batches are stroked inside it; cairo_stroke empties the path
    // but keeps the pen.
    ApplyPen(pen);
    int pending = 0;
    // Points are taken in pairs, and an odd one at the end is ignored.
    for (std::size_t i = 0; i + 1 < endPoints.size(); i += 2) {
        const CanvasPoint& a = endPoints[i];
        const CanvasPoint& b = endPoints[i + 1];
        // Only segments that survive clipping count. Forty visible ones are stroked as 16 and 16
        // here, and the last 8 in EndStroke.
        if (AddClippedSegment(t.Apply(a.x, a.y), t.Apply(b.x, b.y), guard) && ++pending == kBatch) {
            cairo_stroke(m_cr);
            pending = 0;
        }
    }
    EndStroke(pen, pending > 0);
}

void Canvas::DrawPolyline(const std::vector<CanvasPoint>& points, const Pen& pen)
{
    const CanvasTransform t = Effective();
    std::vector<std::vector<CanvasPoint>> figs(1);
    figs[0].reserve(points.size());
    for (const CanvasPoint& p : points) figs[0].push_back(t.Apply(p.x, p.y));
    StrokeFigures(figs, {false}, pen);
}

void Canvas::DrawPolygon(const std::vector<CanvasPoint>& points, const Pen* pen, const Brush* brush,
                         FillRule rule)
{
    const CanvasTransform t = Effective();
    std::vector<std::vector<CanvasPoint>> figs(1);
    figs[0].reserve(points.size());
    for (const CanvasPoint& p : points) figs[0].push_back(t.Apply(p.x, p.y));
    // Filled first, so the outline lies on top and its inner half isn't covered.
    if (brush) FillFigures(figs, *brush, rule);
    if (pen) StrokeFigures(figs, {true}, *pen);
}

void Canvas::DrawRectangle(double x1, double y1, double x2, double y2, const Pen* pen,
                           const Brush* brush)
{
    DrawPolygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, pen, brush);
}

void Canvas::DrawEllipse(double cx, double cy, double rx, double ry, const Pen* pen,
                         const Brush* brush)
{
    if (!std::isfinite(rx) || !std::isfinite(ry)) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // With one radius zero the ellipse still draws as a line under a pen; with both zero there is
    // nothing to draw.
    if (rx == 0.0 && ry == 0.0) return;
    const CanvasTransform t = Effective();
    // The larger radius sets the chord count for the whole outline, and at least 8 keep tiny
    // ellipses round.
    const int n = std::max(8, ArcSegments(kTwoPi, std::max(rx, ry) * MaxStretch(t) * m_scale));
    std::vector<std::vector<CanvasPoint>> figs(1);
    figs[0].reserve(n);
    // Stops short of the full turn, since the closing edge leads back to the first point.
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n;
        figs[0].push_back(t.Apply(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
    if (brush) FillFigures(figs, *brush, FillRule::Winding);
    if (pen) StrokeFigures(figs, {true}, *pen);
}

void Canvas::DrawArc(double cx, double cy, double sx, double sy, double ex, double ey,
                     ArcDirection dir, const Pen& pen)
{
    CanvasPath path;
    path.MoveTo(sx, sy);
    path.ArcTo(cx, cy, ex, ey, dir);
    StrokePath(path, pen);
}

void Canvas::StrokePath(const CanvasPath& path, const Pen& pen)
{
    if (!Ok()) return;
    std::vector<std::vector<CanvasPoint>> figs;
    std::vector<bool> closed;
    Flatten(path, figs, closed);
    StrokeFigures(figs, closed, pen);
}

void Canvas::FillPath(const CanvasPath& path, const Brush& brush, FillRule rule)
{
    if (!Ok()) return;
    std::vector<std::vector<CanvasPoint>> figs;
    std::vector<bool> closed;
    Flatten(path, figs, closed);
    FillFigures(figs, brush, rule);
}

// -------------------------------------------------------------------- images

void Canvas::DrawImage(cairo_surface_t* image, double x, double y, double w, double h,
                       double opacity, double angleDegrees)
{
    if (!Ok() || !image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
    // The pixel size read below exists only for image surfaces.
    if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const int pw = cairo_image_surface_get_width(image);
    const int ph = cairo_image_surface_get_height(image);
    if (pw <= 0 || ph <= 0) return;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0 || h <= 0.0) return;
    if (!std::isfinite(angleDegrees)) return;
    // Only the position goes through the transform; w, h and the angle are taken as they are, in
    // canvas units.
    const CanvasPoint p = ToUser(x, y);
    // Zoomed far in an image may be many times the target's size; only the
    // part over the target is painted, found in double precision.
    if (!Finite(p) || std::fabs(p.x) > kHugeImage || std::fabs(p.y) > kHugeImage ||
        w > kHugeImage || h > kHugeImage)
        return;
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(image, &sx, &sy);
    // Cairo places a surface by its size in units, not pixels: 200 pixels at a device scale of 2
    // are 100 units.
    const double srcW = pw / sx, srcH = ph / sy;
    // Cairo's positive angles turn clockwise when y points down, so the sign change makes positive
    // degrees turn counter-clockwise as seen.
    const double a = -angleDegrees * kPi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    // The image turns about its centre, so (x, y) is its top left corner only before the rotation.
    const double mx = p.x + w / 2.0, my = p.y + h / 2.0;
    std::vector<CanvasPoint> quad;
    for (const auto& corner : {CanvasPoint{-w / 2, -h / 2}, CanvasPoint{w / 2, -h / 2},
                               CanvasPoint{w / 2, h / 2}, CanvasPoint{-w / 2, h / 2}})
        quad.push_back({mx + corner.x * ca - corner.y * sa, my + corner.x * sa + corner.y * ca});
    const double g = Guard(1.0);
    const std::vector<CanvasPoint> visible =
        ClipPolygonToRect(quad, Rect{-g, -g, m_width + g, m_height + g});
    if (visible.size() < 3) return;
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    // Cairo applies these to the image in reverse order: scale to w by h, move the centre to the
    // origin, rotate, then move to (mx, my). This must match the corners computed in quad, or the
    // clip would cut the wrong part.
    cairo_translate(m_cr, mx, my);
    cairo_rotate(m_cr, a);
    cairo_translate(m_cr, -w / 2.0, -h / 2.0);
    cairo_scale(m_cr, w / srcW, h / srcH);
    cairo_set_source_surface(m_cr, image, 0.0, 0.0);  // the pattern keeps this placement
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    // The clip outline is already in canvas units, so the image's matrix has to go before the path
    // is built.
    cairo_set_matrix(m_cr, &base);
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, visible[0].x, visible[0].y);
    for (std::size_t i = 1; i < visible.size(); ++i)
        cairo_line_to(m_cr, visible[i].x, visible[i].y);
    cairo_close_path(m_cr);
    cairo_clip(m_cr);
    cairo_paint_with_alpha(m_cr, Clamp01(opacity));
    cairo_restore(m_cr);
}

void Canvas::DrawImage(const ImageSurface& image, double x, double y, double w, double h,
                       double opacity, double angleDegrees)
{
    DrawImage(image.Handle(), x, y, w, h, opacity, angleDegrees);
}

void Canvas::DrawRgba(const std::uint8_t* rgba, int width, int height, int stride, double x,
                      double y, double w, double h, double opacity, double angleDegrees)
{
    // 32767 is the largest side Cairo accepts for an image; it also keeps width * 4 within int.
    if (!Ok() || !rgba || width <= 0 || height <= 0 || width > 32767 || height > 32767) return;
    if (stride < width * 4) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Cairo chooses its own row length, which may differ from the caller's stride.
    const int dstStride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(row) * stride;
        auto* dst =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(row) * dstStride);
        for (int col = 0; col < width; ++col) {
            const unsigned a = src[4 * col + 3];
            // ARGB32 holds colours already multiplied by alpha, and adding 127 rounds to nearest:
            // 201 at alpha 128 is 25728 / 255 = 100.9 and gives 101, where plain division would
            // give 100.
            const unsigned r = (src[4 * col + 0] * a + 127) / 255;
            const unsigned g = (src[4 * col + 1] * a + 127) / 255;
            const unsigned b = (src[4 * col + 2] * a + 127) / 255;
            // Built as one 32-bit value because Cairo defines the format in native byte order, so
            // no byte positions are assumed.
            dst[col] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells Cairo that the pixels were changed directly, so that it doesn't use stale cached data.
    cairo_surface_mark_dirty(s);
    DrawImage(s, x, y, w, h, opacity, angleDegrees);
    cairo_surface_destroy(s);
}

}  // namespace platform
