// World and screen conversion of the plan view.
//
// World coordinates are easting X and northing Y in the job's length unit,
// Y up. The view draws in device-independent pixels (DIPs, 1/96 inch); the
// window system works in pixels, s = DPI / 96 of them per DIP. The scale s
// is handed in by the caller (the window's content scale), never cached here.
#pragma once

#include <cstdint>

#include "platform/Canvas.h"

// A double-precision 3x2 affine matrix of row vectors:
// (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct Matrix3x2D {
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, dx = 0.0, dy = 0.0;

    struct PointF {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct PointD {
        double x = 0.0;
        double y = 0.0;
    };

    static Matrix3x2D Identity();
    static Matrix3x2D Translation(double tx, double ty);
    // Scaling about the centre (cx, cy).
    static Matrix3x2D Scale(double sx, double sy, double cx, double cy);
    // this = a b: a applied first.
    void SetProduct(const Matrix3x2D& a, const Matrix3x2D& b);
    static Matrix3x2D Multiply(const Matrix3x2D& a, const Matrix3x2D& b);
    // Computed in double, narrowed to float.
    PointF TransformPoint(double x, double y) const;
    PointD TransformPointD(double x, double y) const;
    // The inverse when |determinant| > 1e-6, otherwise the identity.
    Matrix3x2D Invert() const;

    platform::CanvasTransform ToCanvas() const { return {m11, m12, m21, m22, dx, dy}; }
};

namespace planview {

// A client pixel (32-bit, like the window system's point).
struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
};

// The view's world window. Unset while xmax is above the single-precision 1e14.
struct WorldWindow {
    double xmin = 0.0, xmax = 1e15, ymin = 0.0, ymax = 1e15;

    bool IsUnset() const { return xmax > static_cast<double>(1e14f); }
};

// The world-to-DIP transform for a target of w x h DIPs: the window's centre
// at the target's centre, its width over 90 % of the target's width, Y up.
Matrix3x2D BuildViewTransform(const WorldWindow& window, float widthDips, float heightDips);

// The conversions between world, DIPs and client pixels for one view state:
// its transform and the window's DPI scale at the time of the call.
struct ViewConversion {
    Matrix3x2D transform;
    double dpiScale = 1.0;  // DPI / 96

    ScreenPoint WorldToScreen(double x, double y) const;
    Matrix3x2D::PointF DipsToPixels(float x, float y) const;
    Matrix3x2D::PointF PixelsToDips(std::int32_t x, std::int32_t y) const;
    WorldPoint ScreenToWorld(std::int32_t x, std::int32_t y) const;
    WorldPoint ScreenPointToWorld(ScreenPoint p) const { return ScreenToWorld(p.x, p.y); }
    WorldPoint PixelPointToWorld(float x, float y) const;
    WorldPoint DipToWorld(double x, double y) const;
};

// The point's coordinates across and along the Y axis of a grading grid with
// the given origin and Y-axis bearing (degrees clockwise from north).
void WorldToGridAxes(double& x, double& y, double originX, double originY, double yAxisBearingDeg);

}  // namespace planview

// World-to-device conversion of page and GDI-style drawing: screen pixels, or
// tenths of a millimetre on paper at a map scale 1:n (plot mode).
class CScreenConversions {
public:
    CScreenConversions() = default;
    virtual ~CScreenConversions() = default;

    planview::ScreenPoint WorldToScreen(double x, double y);
    double WorldToScreenX(double x, double y);
    double WorldToScreenY(double x, double y);
    void SetOriginX(double x) { m_originX = x; }
    void SetOriginY(double y) { m_originY = y; }

    double m_pixelsPerUnit = 1.0;
    bool m_plotMode = false;
    std::int32_t m_scaleDenominator = 0;
    double m_plotOffsetX = 0.0, m_plotOffsetY = 0.0;
    double m_plotOriginX = 0.0, m_plotOriginY = 0.0;
    double m_bearing = 90.0;  // degrees; the drawing turns by 90 - bearing
    std::int32_t m_height = 480;
    bool m_rotateOnScreen = false;
    double m_plotWindow[4] = {0.0, 0.0, 0.0, 0.0};
    double m_originX = 0.0, m_originY = 0.0;

private:
    // The device offsets from the origin before scaling (plot rotation applied).
    void PlotOffset(double x, double y, double& ex, double& ey) const;
    void ScreenPosition(double x, double y, double& dx, double& dy) const;
};
