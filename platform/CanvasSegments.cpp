// Many lines of one pen as one shape: sampled here on raster targets, else
// stroked by Cairo part by part.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/SegmentShape.h"
#include "platform/SegmentRaster.h"

namespace platform {

namespace {

// The alpha masks of the last sizes laid on this thread, kept for the next
// shapes of those sizes: a redraw then writes into memory it already has
// rather than into fresh pages. Every row of a mask is written whole before
// it is laid, so what a kept mask held before does not matter.
class MaskPool {
public:
    ~MaskPool()
    {
        for (cairo_surface_t* m : m_masks) cairo_surface_destroy(m);
    }
    // A mask of width x height, owned by the pool (null on failure).
    cairo_surface_t* Take(int width, int height)
    {
        for (std::size_t i = 0; i < m_masks.size(); ++i) {
            cairo_surface_t* m = m_masks[i];
            if (cairo_image_surface_get_width(m) != width ||
                cairo_image_surface_get_height(m) != height)
                continue;
            // The latest used first.
            m_masks.erase(m_masks.begin() + static_cast<std::ptrdiff_t>(i));
            m_masks.insert(m_masks.begin(), m);
            return m;
        }
        cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        if (cairo_surface_status(m) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m);
            return nullptr;
        }
        if (m_masks.size() >= kKept) {
            cairo_surface_destroy(m_masks.back());
            m_masks.pop_back();
        }
        m_masks.insert(m_masks.begin(), m);
        return m;
    }

private:
    // A view's scene and the two strips of a pan step.
    static constexpr std::size_t kKept = 3;
    std::vector<cairo_surface_t*> m_masks;
};

MaskPool& Masks()
{
    thread_local MaskPool pool;
    return pool;
}

}  // namespace

SegmentShape::SegmentShape(Canvas& canvas, const Pen& pen) : m_canvas(canvas), m_pen(pen)
{
    Start();
}

SegmentShape::~SegmentShape()
{
    Lay();
}

void SegmentShape::Start()
{
    m_coverage.reset();
    cairo_t* cr = m_canvas.Context();
    if (!cr || !m_canvas.Ok() || !(m_pen.width > 0.0) || !std::isfinite(m_pen.width)) return;
    if (!m_pen.dashes.empty() || m_pen.cap != LineCap::Butt) return;
    cairo_surface_t* target = cairo_get_target(cr);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    if (type != CAIRO_SURFACE_TYPE_IMAGE && type != CAIRO_SURFACE_TYPE_XLIB &&
        type != CAIRO_SURFACE_TYPE_XCB)
        return;
    // The context's matrix is the canvas's base between drawing calls.
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    const double m[6] = {base.xx, base.yx, base.xy, base.yy, base.x0, base.y0};
    if (m[1] != 0.0 || m[2] != 0.0 || !(m[0] > 0.0) || m[0] != m[3]) return;
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (!(sx > 0.0) || sx != sy || !std::isfinite(sx)) return;
    // The canvas's area in device pixels (before the target's own offset).
    const double left = m[4] * sx, top = m[5] * sy;
    const double right = (m[4] + m_canvas.Width() * m[0]) * sx;
    const double bottom = (m[5] + m_canvas.Height() * m[3]) * sy;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return;
    double x0 = std::floor(left), y0 = std::floor(top);
    double x1 = std::ceil(right), y1 = std::ceil(bottom);
    // Only what the clip lets through is sampled (a redraw of a strip of the
    // window then costs what the strip holds).
    {
        double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        const double dl = (m[4] + cx1 * m[0]) * sx, dt = (m[5] + cy1 * m[3]) * sy;
        const double dr = (m[4] + cx2 * m[0]) * sx, db = (m[5] + cy2 * m[3]) * sy;
        if (std::isfinite(dl) && std::isfinite(dt) && std::isfinite(dr) && std::isfinite(db)) {
            x0 = std::max(x0, std::floor(dl));
            y0 = std::max(y0, std::floor(dt));
            x1 = std::min(x1, std::ceil(dr));
            y1 = std::min(y1, std::ceil(db));
        }
    }
    const double w = x1 - x0, h = y1 - y0;
    if (w < 1.0 || h < 1.0) {
        // Nothing of the target is open to drawing: the lines are dropped.
        m_coverage = std::make_unique<SegmentCoverage>(1, 1, 0.0);
        m_originX = m_originY = 0;
        m_pixelWidth = m_pixelHeight = 1;
        return;
    }
    if (!(w >= 1.0 && h >= 1.0 && w <= 32767.0 && h <= 32767.0)) return;
    m_originX = static_cast<int>(x0);
    m_originY = static_cast<int>(y0);
    m_pixelWidth = static_cast<int>(w);
    m_pixelHeight = static_cast<int>(h);
    m_scaleX = m[0] * sx;
    m_scaleY = m[3] * sy;
    // Lines reach the sampler in the target's device pixels; the sampler
    // takes its own part of them.
    m_offsetX = m[4] * sx;
    m_offsetY = m[5] * sy;
    m_deviceScale = sx;
    m_coverage = std::make_unique<SegmentCoverage>(m_pixelWidth, m_pixelHeight,
                                                   m_pen.width * m_scaleX, m_originX, m_originY);
}

void SegmentShape::Add(const std::vector<CanvasPoint>& endPoints)
{
    Add(endPoints.data(), endPoints.size());
}

void SegmentShape::Add(const CanvasPoint* endPoints, std::size_t count)
{
    if (!m_coverage) {
        if (count >= 2)
            m_canvas.DrawSegments(std::vector<CanvasPoint>(endPoints, endPoints + count), m_pen);
        return;
    }
    const double unit = 1.0 / m_canvas.DeviceScale();
    const CanvasTransform t = m_canvas.DeviceMode()
                                  ? CanvasTransform{unit, 0.0, 0.0, unit, 0.0, 0.0}
                                  : m_canvas.Transform();
    // Canvas coordinates straight to pixels: the canvas transform, then the
    // base matrix and the device scale.
    const CanvasTransform p{t.m11 * m_scaleX,
                            t.m12 * m_scaleY,
                            t.m21 * m_scaleX,
                            t.m22 * m_scaleY,
                            t.dx * m_scaleX + m_offsetX,
                            t.dy * m_scaleY + m_offsetY};
    static_assert(sizeof(CanvasPoint) == 2 * sizeof(double), "end points are two numbers each");
    const double m[6] = {p.m11, p.m12, p.m21, p.m22, p.dx, p.dy};
    m_coverage->AddTransformed(reinterpret_cast<const double*>(endPoints), count / 2, m);
}

void SegmentShape::Finish()
{
    if (!m_coverage) return;
    Lay();
    Start();
}

void SegmentShape::Lay()
{
    if (!m_coverage) return;
    if (m_coverage->Empty() || !m_canvas.Ok()) return;
    cairo_surface_t* mask = Masks().Take(m_pixelWidth, m_pixelHeight);
    if (!mask) return;
    cairo_surface_flush(mask);
    m_coverage->WriteAlpha(cairo_image_surface_get_data(mask),
                           cairo_image_surface_get_stride(mask));
    cairo_surface_mark_dirty(mask);
    cairo_surface_set_device_scale(mask, m_deviceScale, m_deviceScale);
    cairo_t* cr = m_canvas.Context();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double opacity = std::isfinite(m_pen.opacity) ? std::clamp(m_pen.opacity, 0.0, 1.0) : 1.0;
    cairo_set_source_rgba(cr, ColourRed(m_pen.colour) / 255.0, ColourGreen(m_pen.colour) / 255.0,
                          ColourBlue(m_pen.colour) / 255.0, opacity);
    cairo_mask_surface(cr, mask, m_originX / m_deviceScale, m_originY / m_deviceScale);
    cairo_restore(cr);
}

}  // namespace platform
