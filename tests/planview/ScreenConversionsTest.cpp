/*
 * Checks the arithmetic that carries world coordinates to pixels and back. The matrix tests come
 * first because a ViewConversion holds such a matrix, built from a world window and a view size in
 * DIPs, and then applies the DPI scale; the way back undoes both steps. CScreenConversions is
 * tested apart, with its plot mode driven by scale and bearing and its screen mode by origin,
 * height and pixels per unit. Integer results are truncated, so many expected values depend on
 * which side of a whole number the exact result falls.
 */
#include "planview/ScreenConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using planview::BuildViewTransform;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldPoint;
using planview::WorldToGridAxes;
using planview::WorldWindow;

namespace {

// width and height are in DIPs, and 96 dpi means scale 1, so 144 dpi gives 1.5.
ViewConversion ViewOf(const WorldWindow& w, float width, float height, double dpi)
{
    ViewConversion v;
    v.transform = BuildViewTransform(w, width, height);
    v.dpiScale = dpi / 96.0;
    return v;
}

}  // namespace

TEST(Matrix3x2DTest, BasicMatrices)
{
    const Matrix3x2D i = Matrix3x2D::Identity();
    EXPECT_EQ(i.m11, 1);
    EXPECT_EQ(i.m22, 1);
    EXPECT_EQ(i.m12, 0);
    EXPECT_EQ(i.dx, 0);
    const Matrix3x2D t = Matrix3x2D::Translation(3, -4);
    auto p = t.TransformPointD(1, 1);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, -3);
    const Matrix3x2D s = Matrix3x2D::Scale(2, 3, 10, 20);
    // Scaling about a centre leaves an offset of centre - factor * centre, here -10 and -40. That
    // is why (11, 21) goes to (22 - 10, 63 - 40) = (12, 23).
    EXPECT_EQ(s.dx, 10 - 20);
    EXPECT_EQ(s.dy, 20 - 60);
    p = s.TransformPointD(10, 20);  // the centre stays
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    p = s.TransformPointD(11, 21);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 23);
}

TEST(Matrix3x2DTest, ProductAppliesTheFirstFactorFirst)
{
    const Matrix3x2D a = Matrix3x2D::Translation(5, 0);
    const Matrix3x2D b = Matrix3x2D::Scale(2, 2, 0, 0);
    const auto ab = Matrix3x2D::Multiply(a, b).TransformPointD(1, 1);  // (1+5)*2
    EXPECT_EQ(ab.x, 12);
    EXPECT_EQ(ab.y, 2);
    const auto ba = Matrix3x2D::Multiply(b, a).TransformPointD(1, 1);  // 1*2+5
    EXPECT_EQ(ba.x, 7);
    Matrix3x2D m;
    m.SetProduct(a, b);
    // The translation of 5 is doubled by the scale that follows it.
    EXPECT_EQ(m.dx, 10);
    // The same as Cairo's multiply of a then b.
    Matrix3x2D r{1, 2, 3, 4, 5, 6}, q{-1, 0.5, 2, 1, 7, -3};
    // All terms of both matrices are non-zero, so a swapped factor or a dropped term changes the
    // result.
    const Matrix3x2D rq = Matrix3x2D::Multiply(r, q);
    const auto direct =
        q.TransformPointD(r.TransformPointD(0.3, -2).x, r.TransformPointD(0.3, -2).y);
    EXPECT_NEAR(rq.TransformPointD(0.3, -2).x, direct.x, 1e-12);
    EXPECT_NEAR(rq.TransformPointD(0.3, -2).y, direct.y, 1e-12);
}

TEST(Matrix3x2DTest, InvertAndSingularMatrices)
{
    const Matrix3x2D m = Matrix3x2D::Multiply(Matrix3x2D::Translation(-500, -300),
                                              Matrix3x2D::Scale(0.9, -0.9, 400, 200));
    const Matrix3x2D inv = m.Invert();
    const auto p = m.TransformPointD(123.25, -77.5);
    const auto back = inv.TransformPointD(p.x, p.y);
    EXPECT_NEAR(back.x, 123.25, 1e-9);
    EXPECT_NEAR(back.y, -77.5, 1e-9);
    Matrix3x2D singular{1e-4, 0, 0, 1e-3, 5, 5};  // determinant 1e-7
    // A determinant this small counts as singular: the inverse is the identity, and the offset of
    // 5 is dropped too.
    const Matrix3x2D id = singular.Invert();
    EXPECT_EQ(id.m11, 1);
    EXPECT_EQ(id.m22, 1);
    EXPECT_EQ(id.dx, 0);
    EXPECT_EQ(id.dy, 0);
    const auto f = Matrix3x2D::Translation(0.1, 0).TransformPoint(1e8, 0);
    // The sum is made in double and rounded once to float. Floats near 1e8 lie 8 apart, so the 0.1
    // vanishes.
    EXPECT_EQ(f.x, static_cast<float>(1e8 + 0.1));
}

TEST(ScreenConversionsTest, ViewTransformWorkedValues)
{
    const WorldWindow w{0, 1000, 0, 1000};
    const ViewConversion v = ViewOf(w, 1000, 500, 96);
    EXPECT_EQ(v.WorldToScreen(500, 500), (ScreenPoint{500, 250}));
    // The scale follows the width, 0.9 * 1000 / 1000 = 0.9 pixels a unit, about the view's centre
    // (500, 250). The origin lands at (500 - 450, 250 + 450), which is below the 500 high view.
    EXPECT_EQ(v.WorldToScreen(0, 0), (ScreenPoint{50, 700}));
    const auto a = v.transform.TransformPointD(0, 0);
    const auto b = v.transform.TransformPointD(1000, 0);
    EXPECT_NEAR(b.x - a.x, 900.0, 1e-9);
    // Northing grows upward.
    EXPECT_LT(v.WorldToScreen(500, 600).y, v.WorldToScreen(500, 500).y);
}

TEST(ScreenConversionsTest, HighDpiScalesPixels)
{
    const WorldWindow w{0, 1000, 0, 1000};
    const ViewConversion v = ViewOf(w, 1000, 500, 144);
    EXPECT_EQ(v.WorldToScreen(500, 500), (ScreenPoint{750, 375}));
    // The DIP position (50, 700) times 1.5.
    EXPECT_EQ(v.WorldToScreen(0, 0), (ScreenPoint{75, 1050}));
    const auto px = v.DipsToPixels(10, 20);
    EXPECT_FLOAT_EQ(px.x, 15);
    EXPECT_FLOAT_EQ(px.y, 30);
    const auto dip = v.PixelsToDips(15, 30);
    EXPECT_FLOAT_EQ(dip.x, 10);
    EXPECT_FLOAT_EQ(dip.y, 20);
    const WorldPoint p = v.ScreenToWorld(750, 375);
    EXPECT_NEAR(p.x, 500, 1e-6);
    EXPECT_NEAR(p.y, 500, 1e-6);
}

TEST(ScreenConversionsTest, TruncatesTowardZero)
{
    ViewConversion v;
    v.transform = Matrix3x2D::Translation(-0.7, -1.7);
    // Rounding down would give (-1, -2) here instead.
    EXPECT_EQ(v.WorldToScreen(0, 0), (ScreenPoint{0, -1}));
    v.transform = Matrix3x2D::Translation(0.7, 1.7);
    EXPECT_EQ(v.WorldToScreen(0, 0), (ScreenPoint{0, 1}));
    // Beyond 32 bits the pixel is pinned, not undefined.
    v.transform = Matrix3x2D::Scale(1e12, 1e12, 0, 0);
    EXPECT_EQ(v.WorldToScreen(1, -1).x, 2147483647);
    // Written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(v.WorldToScreen(1, -1).y, -2147483647 - 1);
}

TEST(ScreenConversionsTest, RoundTripLandsWithinOnePixelTowardTopLeft)
{
    const WorldWindow w{1234.5, 2234.5, 500, 1300};
    for (double dpi : {96.0, 120.0, 144.0, 192.0}) {
        const ViewConversion v = ViewOf(w, 1024, 768, dpi);
        // The window's 1000 units cover nine tenths of the view's width in pixels, about 1.085
        // units a pixel at 96 dpi.
        const double unitsPerPixel = 1000.0 / (0.9 * 1024 * dpi / 96.0);
        // The sampled points stay inside the view, where pixels are positive and truncation moves
        // left and up. A negative pixel would err the other way.
        for (double x = 1250; x < 2230; x += 97.3)
            for (double y = 510; y < 1290; y += 83.1) {
                const ScreenPoint s = v.WorldToScreen(x, y);
                const WorldPoint p = v.ScreenPointToWorld(s);
                // Left (smaller x) and top (greater northing) of the point, by under a pixel.
                EXPECT_LE(p.x, x + 1e-3);
                EXPECT_GT(p.x, x - unitsPerPixel - 1e-3);
                EXPECT_GE(p.y, y - 1e-3);
                EXPECT_LT(p.y, y + unitsPerPixel + 1e-3);
            }
    }
}

TEST(ScreenConversionsTest, DipToWorldHasNoDpiScaling)
{
    const WorldWindow w{0, 1000, 0, 1000};
    const ViewConversion v = ViewOf(w, 1000, 500, 192);
    const WorldPoint p = v.DipToWorld(500, 250);
    EXPECT_NEAR(p.x, 500, 1e-9);
    EXPECT_NEAR(p.y, 500, 1e-9);
    // The same centre given in pixels, which the scale of 2 halves to (500, 250).
    const WorldPoint q = v.PixelPointToWorld(1000.0f, 500.0f);
    EXPECT_NEAR(q.x, 500, 1e-9);
    // A singular transform converts a pixel to itself.
    ViewConversion flat;
    // The inverse falls back to the identity, so the offset of 3 must not show in the result.
    flat.transform = Matrix3x2D{0, 0, 0, 0, 3, 3};
    const WorldPoint r = flat.ScreenToWorld(40, 60);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 60);
}

TEST(ScreenConversionsTest, UnsetWindowComparesWithTheSinglePrecisionValue)
{
    WorldWindow w;
    EXPECT_TRUE(w.IsUnset());
    // This is 1e14 rounded to float. The limit itself still counts as set; one unit more does not.
    w.xmax = 100000000376832.0;
    EXPECT_FALSE(w.IsUnset());
    w.xmax = 100000000376833.0;
    EXPECT_TRUE(w.IsUnset());
    w.xmax = 1e14 + 1.0;  // above the double 1e14 but not above the float one
    EXPECT_FALSE(w.IsUnset());
}

TEST(ScreenConversionsTest, PlotModeAtOneToFiveHundred)
{
    CScreenConversions c;
    c.m_plotMode = true;
    c.m_scaleDenominator = 500;
    c.m_bearing = 90;
    c.m_plotOriginX = 1000;
    c.m_plotOriginY = 2000;
    // Offsets from the plot origin are multiplied by 10000 / 500 = 20, and y is not flipped.
    // Bearing 90 means no turn.
    EXPECT_EQ(c.WorldToScreen(1010, 2005), (ScreenPoint{200, 100}));
    EXPECT_NEAR(c.WorldToScreenX(1010, 2005), 200.0, 1e-9);
    EXPECT_NEAR(c.WorldToScreenY(1010, 2005), 100.0, 1e-9);
    EXPECT_EQ(c.WorldToScreen(1000, 2000), (ScreenPoint{0, 0}));
}

TEST(ScreenConversionsTest, PlotModeScaleBelowOneBecomesOneToThousand)
{
    CScreenConversions c;
    c.m_plotMode = true;
    c.m_scaleDenominator = 0;
    c.m_bearing = 90;
    EXPECT_EQ(c.WorldToScreen(10, 5), (ScreenPoint{100, 50}));
    // The replacement is written back to the member, so a conversion changes the object. The
    // single-axis call below does the same for -3.
    EXPECT_EQ(c.m_scaleDenominator, 1000);
    c.m_scaleDenominator = -3;
    EXPECT_NEAR(c.WorldToScreenY(10, 5), 50.0, 1e-9);
    EXPECT_EQ(c.m_scaleDenominator, 1000);
}

TEST(ScreenConversionsTest, PlotModeRotatesByNinetyMinusBearing)
{
    CScreenConversions c;
    c.m_plotMode = true;
    c.m_scaleDenominator = 1000;
    c.m_bearing = 0;  // turn by 90 degrees: north comes to the east
    const ScreenPoint p = c.WorldToScreen(0, 10);
    EXPECT_EQ(p.x, 99);  // 3.14159 is a little short of pi: 99.99... truncated
    // The short pi leaves a y of about 0.0001 in size, which truncation removes.
    EXPECT_EQ(p.y, 0);
    EXPECT_NEAR(c.WorldToScreenX(0, 10), 100.0, 1e-3);
}

TEST(ScreenConversionsTest, ScreenMode)
{
    CScreenConversions c;
    EXPECT_EQ(c.m_height, 480);
    EXPECT_EQ(c.m_pixelsPerUnit, 1.0);
    EXPECT_FALSE(c.m_plotMode);
    c.m_pixelsPerUnit = 2;
    // Screen rows count down from the height: 480 - 2 * 20 = 440. With the origin at (5, 10) this
    // becomes 480 - 2 * 10 = 460.
    EXPECT_EQ(c.WorldToScreen(10, 20), (ScreenPoint{20, 440}));
    c.SetOriginX(5);
    c.SetOriginY(10);
    EXPECT_EQ(c.WorldToScreen(10, 20), (ScreenPoint{10, 460}));
    EXPECT_NEAR(c.WorldToScreenX(10.25, 20), 10.5, 1e-12);
    EXPECT_NEAR(c.WorldToScreenY(10, 20.25), 459.5, 1e-12);
    // The exact row is 459.5, cut to 459.
    EXPECT_EQ(c.WorldToScreen(10.25, 20.25), (ScreenPoint{10, 459}));
    c.m_rotateOnScreen = true;
    c.m_bearing = 90;
    // Bearing 90 is a turn of zero, so switching rotation on changes nothing.
    EXPECT_EQ(c.WorldToScreen(10, 20), (ScreenPoint{10, 460}));
}

TEST(ScreenConversionsTest, WorldToGridAxes)
{
    double x = 110, y = 120;
    // x and y are changed in place, so they are set again before each call. The offset (10, 20)
    // turned by 90 degrees becomes (-20, 10), and the origin gives zero at 30 degrees as well.
    WorldToGridAxes(x, y, 100, 100, 0);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 20, 1e-9);
    x = 110;
    y = 120;
    WorldToGridAxes(x, y, 100, 100, 90);
    EXPECT_NEAR(x, -20, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    x = 100;
    y = 100;
    WorldToGridAxes(x, y, 100, 100, 30);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
}

TEST(ScreenConversionsTest, ToCanvasKeepsTheRowVectorConvention)
{
    const Matrix3x2D m{1, 2, 3, 4, 5, 6};
    // The two middle terms differ, so exchanging them on the way to the canvas would show.
    const auto c = m.ToCanvas().Apply(7, -1);
    const auto d = m.TransformPointD(7, -1);
    EXPECT_EQ(c.x, d.x);
    EXPECT_EQ(c.y, d.y);
}
