/*
 * Converts between world coordinates, DIPs, pixels and paper units by two separate routes.
 * BuildViewTransform makes a matrix from the world window; ViewConversion applies it and the DPI
 * scale to reach pixels, and goes back by dividing by the scale and applying the inverse matrix.
 * CScreenConversions uses no matrix: it works from its own origin, scale and bearing, through
 * distances and bearings. Both routes end their integer pixels in Truncate.
 */
#include "planview/ScreenConversions.h"

#include <cmath>
#include <limits>

#include "core/Geometry.h"

using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldPoint;
using planview::WorldWindow;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncation toward zero into 32 bits; values beyond the range are pinned to
// it and a NaN becomes 0, so no conversion is undefined.
std::int32_t Truncate(double v)
{
    // Only a NaN differs from itself. It must be caught first, since both range tests below are
    // false for it and it would reach the cast.
    if (!(v == v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (v <= lo) return std::numeric_limits<std::int32_t>::min();
    if (v >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

double UsableScale(double s)
{
    // Callers divide by this result, so a zero, negative or non-finite scale counts as 1.
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

}  // namespace

// ---------------------------------------------------------------- Matrix3x2D

Matrix3x2D Matrix3x2D::Identity()
{
    return Matrix3x2D{};
}

Matrix3x2D Matrix3x2D::Translation(double tx, double ty)
{
    Matrix3x2D m;
    m.dx = tx;
    m.dy = ty;
    return m;
}

Matrix3x2D Matrix3x2D::Scale(double sx, double sy, double cx, double cy)
{
    Matrix3x2D m;
    m.m11 = sx;
    m.m22 = sy;
    // Keeps the centre in place: scaling by 2 about 10 gives dx = -10, so 10 stays 10 and 12 goes
    // to 14.
    m.dx = cx - sx * cx;
    m.dy = cy - sy * cy;
    return m;
}

void Matrix3x2D::SetProduct(const Matrix3x2D& a, const Matrix3x2D& b)
{
    // Built in a local, because a or b may be this very matrix and its entries are still being
    // read.
    Matrix3x2D r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    *this = r;
}

Matrix3x2D Matrix3x2D::Multiply(const Matrix3x2D& a, const Matrix3x2D& b)
{
    Matrix3x2D r;
    r.SetProduct(a, b);
    return r;
}

Matrix3x2D::PointF Matrix3x2D::TransformPoint(double x, double y) const
{
    // Narrowed only after the sum, so large eastings cancel against the offset in double
    // precision.
    const PointD p = TransformPointD(x, y);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Matrix3x2D::PointD Matrix3x2D::TransformPointD(double x, double y) const
{
    return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
}

Matrix3x2D Matrix3x2D::Invert() const
{
    const double det = m11 * m22 - m21 * m12;
    // The limit is absolute: a uniform scale of 0.0005 has determinant 2.5e-7 and gives the
    // identity. The negated comparison also catches a NaN.
    if (!(std::fabs(det) > 1e-6) || !std::isfinite(det)) return Identity();
    Matrix3x2D r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    r.dx = (m21 * dy - m22 * dx) / det;
    r.dy = (m12 * dx - m11 * dy) / det;
    return r;
}

// ------------------------------------------------------------ view transform

Matrix3x2D planview::BuildViewTransform(const WorldWindow& w, float widthDips, float heightDips)
{
    const double cx = (w.xmin + w.xmax) / 2.0;
    const double cy = (w.ymin + w.ymax) / 2.0;
    const double W = widthDips, H = heightDips;
    // The scale comes from the width alone, so a tall window may run past the target's top and
    // bottom. xmax must differ from xmin.
    const double k = W / (w.xmax - w.xmin);
    Matrix3x2D m;
    // Moves centre onto centre, then scales about it. For x from 0 to 100 on 1000 DIPs, k is 10
    // and the scale 9, so the window's sides land at 50 and 950.
    m.SetProduct(Matrix3x2D::Translation(W / 2.0 - cx, H / 2.0 - cy),
                 Matrix3x2D::Scale(0.9 * k, -0.9 * k, W / 2.0, H / 2.0));
    return m;
}

ScreenPoint ViewConversion::WorldToScreen(double x, double y) const
{
    const Matrix3x2D::PointF dip = transform.TransformPoint(x, y);
    const Matrix3x2D::PointF px = DipsToPixels(dip.x, dip.y);
    return {Truncate(px.x), Truncate(px.y)};
}

Matrix3x2D::PointF ViewConversion::DipsToPixels(float x, float y) const
{
    const float s = static_cast<float>(UsableScale(dpiScale));
    return {x * s, y * s};
}

Matrix3x2D::PointF ViewConversion::PixelsToDips(std::int32_t x, std::int32_t y) const
{
    const double s = UsableScale(dpiScale);
    return {static_cast<float>(x / s), static_cast<float>(y / s)};
}

WorldPoint ViewConversion::ScreenToWorld(std::int32_t x, std::int32_t y) const
{
    return PixelPointToWorld(static_cast<float>(x), static_cast<float>(y));
}

WorldPoint ViewConversion::PixelPointToWorld(float x, float y) const
{
    // Divides in double, where PixelsToDips would round the DIP to float before the inverse is
    // applied.
    const double s = UsableScale(dpiScale);
    return DipToWorld(static_cast<double>(x) / s, static_cast<double>(y) / s);
}

WorldPoint ViewConversion::DipToWorld(double x, double y) const
{
    // The inverse is worked out at each call, so a changed transform takes effect at once.
    const Matrix3x2D::PointD p = transform.Invert().TransformPointD(x, y);
    return {p.x, p.y};
}

void planview::WorldToGridAxes(double& x, double& y, double originX, double originY,
                               double yAxisBearingDeg)
{
    const double beta = yAxisBearingDeg * kPi / 180.0;
    const double px = x - originX;
    const double py = y - originY;
    const double d = PointDistance(0.0, 0.0, px, py);
    double a = PointBearing(0.0, 0.0, px, py) - beta;
    // Brings a negative angle back into one turn; the sine and cosine below are the same either
    // way.
    if (a < 0.0) a += 2.0 * kPi;
    x = std::sin(a) * d;
    y = std::cos(a) * d;
}

// -------------------------------------------------------- CScreenConversions

void CScreenConversions::PlotOffset(double x, double y, double& ex, double& ey) const
{
    // Each mode turns the point about its own origin; the offsets returned are relative to that
    // origin.
    const double ox = m_plotMode ? m_plotOriginX : m_originX;
    const double oy = m_plotMode ? m_plotOriginY : m_originY;
    const double d = PointDistance(ox, oy, x, y);
    const double b = PointBearing(ox, oy, x, y);
    // The default bearing of 90 adds no turn; a bearing of 0 adds a quarter turn.
    const double a = (90.0 - m_bearing) * 3.14159 / 180.0 + b;
    PolarOffset(a, d, &ex, &ey);
}

void CScreenConversions::ScreenPosition(double x, double y, double& dx, double& dy) const
{
    if (m_rotateOnScreen) {
        double ex = 0.0, ey = 0.0;
        PlotOffset(x, y, ex, ey);
        // The turned offset is put back on the origin, so the scaling below serves turned and
        // unturned points alike.
        x = m_originX + ex;
        y = m_originY + ey;
    }
    dx = (x - m_originX) * m_pixelsPerUnit;
    // Device Y runs down from the top: with height 480, origin 0 and 2 pixels a unit, y = 10 gives
    // 460.
    dy = m_height - (y - m_originY) * m_pixelsPerUnit;
}

double CScreenConversions::WorldToScreenX(double x, double y)
{
    if (m_plotMode) {
        // The replacement is stored in the member, so later calls and readers see 1000 too.
        if (m_scaleDenominator < 1) m_scaleDenominator = 1000;
        double ex = 0.0, ey = 0.0;
        PlotOffset(x, y, ex, ey);
        // Metres become tenths of a millimetre, then shrink by the map scale: 25 m at 1:500 gives
        // 25 * 10000 / 500 = 500, or 50 mm.
        return ((m_plotOriginX + ex) - m_plotOriginX) * 1000.0 * 10.0 * (1.0 / m_scaleDenominator);
    }
    double dx = 0.0, dy = 0.0;
    ScreenPosition(x, y, dx, dy);
    return dx;
}

double CScreenConversions::WorldToScreenY(double x, double y)
{
    if (m_plotMode) {
        if (m_scaleDenominator < 1) m_scaleDenominator = 1000;
        double ex = 0.0, ey = 0.0;
        PlotOffset(x, y, ex, ey);
        // Unlike the screen branch, Y is not flipped here and m_height plays no part.
        return ((m_plotOriginY + ey) - m_plotOriginY) * 1000.0 * 10.0 * (1.0 / m_scaleDenominator);
    }
    double dx = 0.0, dy = 0.0;
    ScreenPosition(x, y, dx, dy);
    return dy;
}

ScreenPoint CScreenConversions::WorldToScreen(double x, double y)
{
    return {Truncate(WorldToScreenX(x, y)), Truncate(WorldToScreenY(x, y))};
}
