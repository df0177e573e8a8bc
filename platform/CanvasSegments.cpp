// Many lines of one pen as one shape: sampled here on raster targets, else
// stroked by Cairo part by part.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/SegmentShape.h"
#include "platform/SegmentRaster.h"

namespace platform {

SegmentShape::SegmentShape(Canvas& canvas, const Pen& pen) : canvas_(canvas), pen_(pen)
{
    Start();
}

SegmentShape::~SegmentShape()
{
    Lay();
}

void SegmentShape::Start()
{
    coverage_.reset();
    cairo_t* cr = canvas_.Context();
    if (!cr || !canvas_.Ok() || !(pen_.width > 0.0) || !std::isfinite(pen_.width)) return;
    if (!pen_.dashes.empty() || pen_.cap != LineCap::Butt) return;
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
    const double right = (m[4] + canvas_.Width() * m[0]) * sx;
    const double bottom = (m[5] + canvas_.Height() * m[3]) * sy;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return;
    const double x0 = std::floor(left), y0 = std::floor(top);
    const double w = std::ceil(right) - x0, h = std::ceil(bottom) - y0;
    if (!(w >= 1.0 && h >= 1.0 && w <= 32767.0 && h <= 32767.0)) return;
    originX_ = static_cast<int>(x0);
    originY_ = static_cast<int>(y0);
    pixelWidth_ = static_cast<int>(w);
    pixelHeight_ = static_cast<int>(h);
    scaleX_ = m[0] * sx;
    scaleY_ = m[3] * sy;
    offsetX_ = m[4] * sx - x0;
    offsetY_ = m[5] * sy - y0;
    deviceScale_ = sx;
    coverage_ = std::make_unique<SegmentCoverage>(pixelWidth_, pixelHeight_, pen_.width * scaleX_);
}

void SegmentShape::Add(const std::vector<CanvasPoint>& endPoints)
{
    Add(endPoints.data(), endPoints.size());
}

void SegmentShape::Add(const CanvasPoint* endPoints, std::size_t count)
{
    if (!coverage_) {
        if (count >= 2)
            canvas_.DrawSegments(std::vector<CanvasPoint>(endPoints, endPoints + count), pen_);
        return;
    }
    const double unit = 1.0 / canvas_.DeviceScale();
    const CanvasTransform t = canvas_.DeviceMode() ? CanvasTransform{unit, 0.0, 0.0, unit, 0.0, 0.0}
                                                   : canvas_.Transform();
    // Canvas coordinates straight to pixels: the canvas transform, then the
    // base matrix and the device scale.
    const CanvasTransform p{t.m11 * scaleX_, t.m12 * scaleY_,           t.m21 * scaleX_,
                            t.m22 * scaleY_, t.dx * scaleX_ + offsetX_, t.dy * scaleY_ + offsetY_};
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const CanvasPoint a = p.Apply(endPoints[i].x, endPoints[i].y);
        const CanvasPoint b = p.Apply(endPoints[i + 1].x, endPoints[i + 1].y);
        coverage_->Add(a.x, a.y, b.x, b.y);
    }
}

void SegmentShape::Finish()
{
    if (!coverage_) return;
    Lay();
    Start();
}

void SegmentShape::Lay()
{
    if (!coverage_) return;
    if (coverage_->Empty() || !canvas_.Ok()) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pixelWidth_, pixelHeight_);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(mask);
        coverage_->WriteAlpha(cairo_image_surface_get_data(mask),
                              cairo_image_surface_get_stride(mask));
        cairo_surface_mark_dirty(mask);
        cairo_surface_set_device_scale(mask, deviceScale_, deviceScale_);
        cairo_t* cr = canvas_.Context();
        cairo_save(cr);
        cairo_identity_matrix(cr);
        const double opacity =
            std::isfinite(pen_.opacity) ? std::clamp(pen_.opacity, 0.0, 1.0) : 1.0;
        cairo_set_source_rgba(cr, ColourRed(pen_.colour) / 255.0, ColourGreen(pen_.colour) / 255.0,
                              ColourBlue(pen_.colour) / 255.0, opacity);
        cairo_mask_surface(cr, mask, originX_ / deviceScale_, originY_ / deviceScale_);
        cairo_restore(cr);
    }
    cairo_surface_destroy(mask);
}

}  // namespace platform
