// Geometry of the canvas drawn on image surfaces and checked pixel by pixel.
#include "platform/Canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace canvas_test {

using platform::ArcDirection;
using platform::Brush;
using platform::Canvas;
using platform::CanvasPath;
using platform::CanvasTransform;
using platform::ImageSurface;
using platform::MakeColour;
using platform::Pen;

namespace {

constexpr platform::Colour kWhite = 0xFFFFFF;
constexpr platform::Colour kBlack = 0x000000;
constexpr platform::Colour kRed = 0x0000FF;  // COLORREF: red in the low byte
constexpr platform::Colour kBlue = 0xFF0000;

bool IsDark(const ImageSurface& s, int x, int y)
{
    const std::uint32_t v = s.PixelRgb(x, y);
    return ((v >> 16) & 0xFF) < 128 && ((v >> 8) & 0xFF) < 128 && (v & 0xFF) < 128;
}
bool IsWhite(const ImageSurface& s, int x, int y)
{
    return s.PixelRgb(x, y) == 0xFFFFFF;
}

int CountDark(const ImageSurface& s)
{
    int n = 0;
    for (int y = 0; y < s.PixelHeight(); ++y)
        for (int x = 0; x < s.PixelWidth(); ++x) n += IsDark(s, x, y) ? 1 : 0;
    return n;
}

}  // namespace

TEST(CanvasTest, ColourWordsKeepRedInTheLowByte)
{
    EXPECT_EQ(MakeColour(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(MakeColour(128, 128, 0), 0x008080u);
    EXPECT_EQ(platform::ColourBlue(0x123456), 0x12);
    ImageSurface img(4, 4);
    Canvas c(img);
    c.Clear(MakeColour(255, 192, 203));
    EXPECT_EQ(img.PixelRgb(1, 1), 0xFFC0CBu);
    EXPECT_EQ(img.PixelColour(1, 1), MakeColour(255, 192, 203));
}

TEST(CanvasTest, LineSetsItsPixelsOnly)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    ASSERT_TRUE(c.Ok());
    c.Clear(kWhite);
    c.DrawLine(10, 50.5, 90, 50.5, Pen(kBlack, 1.0));
    EXPECT_TRUE(c.Ok());
    for (int x = 11; x < 90; ++x) EXPECT_TRUE(IsDark(img, x, 50)) << x;
    EXPECT_TRUE(IsWhite(img, 50, 48));
    EXPECT_TRUE(IsWhite(img, 50, 52));
    EXPECT_TRUE(IsWhite(img, 5, 50));
    EXPECT_TRUE(IsWhite(img, 95, 50));
}

TEST(CanvasTest, SegmentFarOutsideIsClippedNotDropped)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    c.DrawLine(-1e9, 50.5, 1e9, 50.5, Pen(kBlack, 1.0));
    // A diagonal through the centre whose ends are 1e12 away.
    c.DrawLine(-1e12 + 50.5, -1e12 + 50.5, 1e12 + 50.5, 1e12 + 50.5, Pen(kBlack, 1.0));
    EXPECT_TRUE(c.Ok()) << c.Error();
    for (int x = 0; x < 100; ++x) EXPECT_TRUE(IsDark(img, x, 50)) << x;
    EXPECT_TRUE(IsDark(img, 20, 20));
    EXPECT_TRUE(IsDark(img, 80, 80));
    EXPECT_TRUE(IsWhite(img, 80, 20));
}

TEST(CanvasTest, PolylineWithHugeVerticesKeepsItsVisiblePart)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    c.DrawPolyline({{-5e15, 20.5}, {50.5, 20.5}, {50.5, 5e15}}, Pen(kBlack, 1.0));
    EXPECT_TRUE(c.Ok());
    EXPECT_TRUE(IsDark(img, 1, 20));
    EXPECT_TRUE(IsDark(img, 49, 20));
    EXPECT_TRUE(IsDark(img, 50, 60));
    EXPECT_TRUE(IsDark(img, 50, 99));
    EXPECT_TRUE(IsWhite(img, 60, 20));
}

TEST(CanvasTest, NonFiniteInputDrawsNothingAndKeepsTheCanvasUsable)
{
    ImageSurface img(50, 50);
    Canvas c(img);
    c.Clear(kWhite);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    c.DrawLine(nan, 10, 40, 10, Pen(kBlack, 1.0));
    c.DrawLine(0, 10, inf, 10, Pen(kBlack, 1.0));
    c.DrawLine(0, 10, 40, 10, Pen(kBlack, nan));
    const Brush black(kBlack);
    c.DrawPolygon({{0, 0}, {nan, 40}, {40, 40}}, nullptr, &black);
    c.DrawCircle(25, 25, nan, nullptr, nullptr);
    c.DrawText(nan, 5, "x", platform::Font(), kBlack);
    CanvasTransform bad;
    bad.m11 = nan;
    c.SetTransform(bad);  // refused: the previous transform stays
    EXPECT_EQ(c.Transform().m11, 1.0);
    EXPECT_TRUE(c.Ok()) << c.Error();
    EXPECT_EQ(CountDark(img), 0);
    c.DrawLine(0, 10.5, 40, 10.5, Pen(kBlack, 1.0));
    EXPECT_TRUE(IsDark(img, 20, 10));
}

TEST(CanvasTest, ClipRectLeavesTheRestUntouched)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    c.Save();
    c.ClipRect(0, 0, 50, 100);
    const Brush red(kRed);
    c.DrawRectangle(-10, -10, 110, 110, nullptr, &red);
    c.Restore();
    EXPECT_EQ(img.PixelColour(10, 10), kRed);
    EXPECT_EQ(img.PixelColour(49, 99), kRed);
    EXPECT_TRUE(IsWhite(img, 50, 10));
    EXPECT_TRUE(IsWhite(img, 99, 99));
    // After Restore the clip is gone.
    c.DrawRectangle(60, 60, 70, 70, nullptr, &red);
    EXPECT_EQ(img.PixelColour(65, 65), kRed);
}

TEST(CanvasTest, ClipPolygonFollowsTheTransform)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    CanvasTransform t;
    t.m11 = 10;
    t.m22 = 10;
    c.SetTransform(t);
    c.ClipPolygon({{0, 0}, {10, 0}, {0, 10}});  // the upper-left triangle, 100 px sides
    const Brush blue(kBlue);
    c.DrawRectangle(0, 0, 10, 10, nullptr, &blue);
    EXPECT_EQ(img.PixelColour(10, 10), kBlue);
    EXPECT_EQ(img.PixelColour(80, 5), kBlue);
    EXPECT_TRUE(IsWhite(img, 80, 80));
    EXPECT_TRUE(IsWhite(img, 60, 60));
    c.ResetClip();
    c.DrawRectangle(7, 7, 9, 9, nullptr, &blue);
    EXPECT_EQ(img.PixelColour(80, 80), kBlue);
}

TEST(CanvasTest, TransformMapsWorldPointsWithYUp)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    // World 0..100 with Y up.
    CanvasTransform t{1, 0, 0, -1, 0, 100};
    c.SetTransform(t);
    const Brush black(kBlack);
    c.DrawRectangle(10, 10, 20, 20, nullptr, &black);  // world lower-left
    EXPECT_TRUE(IsDark(img, 15, 85));
    EXPECT_TRUE(IsWhite(img, 15, 15));
    const auto p = c.ToUser(10, 10);
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.y, 90);
}

TEST(CanvasTest, ArcTurnsAsSeenWhateverTheTransform)
{
    // Clockwise from the top of the circle to its right passes the upper right.
    for (bool mirrored : {false, true}) {
        ImageSurface img(100, 100);
        Canvas c(img);
        c.Clear(kWhite);
        if (mirrored) c.SetTransform(CanvasTransform{1, 0, 0, -1, 0, 100});
        // Top of the circle as seen is y 20 without the flip and world y 80 with it.
        const double top = mirrored ? 80 : 20;
        c.DrawArc(50, 50, 50, top, 80, 50, ArcDirection::Clockwise, Pen(kBlack, 3.0));
        EXPECT_TRUE(IsDark(img, 71, 29)) << mirrored;   // upper right
        EXPECT_TRUE(IsWhite(img, 29, 71)) << mirrored;  // lower left
        EXPECT_TRUE(IsWhite(img, 29, 29)) << mirrored;  // upper left
        EXPECT_TRUE(IsWhite(img, 71, 71)) << mirrored;  // lower right

        c.Clear(kWhite);
        c.DrawArc(50, 50, 50, top, 80, 50, ArcDirection::CounterClockwise, Pen(kBlack, 3.0));
        EXPECT_TRUE(IsWhite(img, 71, 29)) << mirrored;
        EXPECT_TRUE(IsDark(img, 29, 71)) << mirrored;
        EXPECT_TRUE(IsDark(img, 29, 29)) << mirrored;
        EXPECT_TRUE(IsDark(img, 71, 71)) << mirrored;
    }
}

TEST(CanvasTest, ArcWithStartAtItsEndIsAFullCircle)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    c.DrawArc(50, 50, 80, 50, 80, 50, ArcDirection::Clockwise, Pen(kBlack, 2.0));
    EXPECT_TRUE(IsDark(img, 50, 20));
    EXPECT_TRUE(IsDark(img, 20, 50));
    EXPECT_TRUE(IsDark(img, 50, 79));
    EXPECT_TRUE(IsWhite(img, 50, 50));
}

TEST(CanvasTest, HugeArcIsDrawnWhereItCrossesTheTarget)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    // A circle of radius 1e7 whose top passes through y = 50 on the target.
    const double r = 1e7;
    c.DrawArc(50, 50.5 + r, 50 - r, 50.5 + r, 50 + r, 50.5 + r, ArcDirection::Clockwise,
              Pen(kBlack, 1.0));
    EXPECT_TRUE(c.Ok()) << c.Error();
    EXPECT_TRUE(IsDark(img, 50, 50));
    EXPECT_TRUE(IsDark(img, 5, 50));
    EXPECT_TRUE(IsDark(img, 95, 50));
}

TEST(CanvasTest, CircleFillAndOutline)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    const Brush red(kRed);
    const Pen blue(kBlue, 2.0);
    c.DrawCircle(50, 50, 20, &blue, &red);
    EXPECT_EQ(img.PixelColour(50, 50), kRed);
    EXPECT_EQ(img.PixelColour(50, 30), kBlue);
    EXPECT_TRUE(IsWhite(img, 50, 25));
    EXPECT_TRUE(IsWhite(img, 66, 66));  // outside the circle, inside its square
    c.Clear(kWhite);
    c.DrawEllipse(50, 50, 40, 10, nullptr, &red);
    EXPECT_EQ(img.PixelColour(85, 50), kRed);
    EXPECT_TRUE(IsWhite(img, 50, 35));
}

TEST(CanvasTest, DashesLeaveGaps)
{
    ImageSurface img(100, 20);
    Canvas c(img);
    c.Clear(kWhite);
    Pen pen(kBlack, 2.0);
    pen.dashes = {10, 10};
    c.DrawLine(0, 10, 100, 10, pen);
    EXPECT_TRUE(IsDark(img, 5, 10));
    EXPECT_TRUE(IsWhite(img, 15, 10));
    EXPECT_TRUE(IsDark(img, 25, 10));
    EXPECT_TRUE(IsWhite(img, 35, 10));
    // A pattern of zero total length draws solid rather than failing.
    pen.dashes = {0, 0};
    c.DrawLine(0, 15, 100, 15, pen);
    EXPECT_TRUE(c.Ok());
    EXPECT_TRUE(IsDark(img, 15, 15));
}

TEST(CanvasTest, CapsExtendTheLine)
{
    ImageSurface img(100, 20);
    Canvas c(img);
    c.Clear(kWhite);
    Pen pen(kBlack, 8.0);
    c.DrawLine(20, 10, 80, 10, pen);
    EXPECT_TRUE(IsWhite(img, 17, 10));
    pen.cap = platform::LineCap::Square;
    c.DrawLine(20, 10, 80, 10, pen);
    EXPECT_TRUE(IsDark(img, 17, 10));
}

TEST(CanvasTest, PolygonFarOutsideStillFillsWhatItCovers)
{
    ImageSurface img(60, 60);
    Canvas c(img);
    c.Clear(kWhite);
    const Brush black(kBlack);
    c.DrawPolygon({{-1e13, -1e13}, {1e13, -1e13}, {0, 1e13}}, nullptr, &black);
    EXPECT_TRUE(c.Ok());
    EXPECT_EQ(CountDark(img), 60 * 60);
    // Wholly outside: nothing.
    c.Clear(kWhite);
    c.DrawPolygon({{1e9, 1e9}, {2e9, 1e9}, {2e9, 2e9}}, nullptr, &black);
    EXPECT_EQ(CountDark(img), 0);
}

TEST(CanvasTest, PathWithArcFillsAHalfDisc)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    CanvasPath p;
    p.MoveTo(20, 50);
    p.ArcTo(50, 50, 80, 50, ArcDirection::Clockwise);  // over the top as seen
    p.Close();
    c.FillPath(p, Brush(kBlack));
    EXPECT_TRUE(IsDark(img, 50, 30));
    EXPECT_TRUE(IsWhite(img, 50, 70));
}

TEST(CanvasTest, ScaleFactorAndDeviceMode)
{
    ImageSurface img(50, 50, 2.0);
    ASSERT_TRUE(img.Ok());
    EXPECT_EQ(img.PixelWidth(), 100);
    EXPECT_EQ(img.PixelHeight(), 100);
    Canvas c(img);
    EXPECT_EQ(c.Width(), 50);
    c.Clear(kWhite);
    c.DrawLine(0, 25.25, 50, 25.25, Pen(kBlack, 0.5));  // DIPs: pixel row 50
    EXPECT_TRUE(IsDark(img, 30, 50));
    EXPECT_TRUE(IsWhite(img, 30, 25));
    c.SetDeviceMode(true);
    c.SetTransform(CanvasTransform{100, 0, 0, 100, 0, 0});  // ignored in device mode
    c.DrawLine(10.5, 0, 10.5, 100, Pen(kBlack, 0.5));       // pixel column 10
    EXPECT_TRUE(IsDark(img, 10, 80));
    EXPECT_TRUE(IsWhite(img, 21, 80));
}

TEST(CanvasTest, ImagesAreScaledIntoTheirRectangle)
{
    ImageSurface img(40, 40);
    Canvas c(img);
    c.Clear(kWhite);
    // 4 x 4: two red rows over two blue ones, scaled five times.
    std::uint8_t rgba[64];
    for (int i = 0; i < 16; ++i) {
        const bool top = i < 8;
        rgba[4 * i + 0] = top ? 255 : 0;
        rgba[4 * i + 1] = 0;
        rgba[4 * i + 2] = top ? 0 : 255;
        rgba[4 * i + 3] = 255;
    }
    c.DrawRgba(rgba, 4, 4, 16, 10, 10, 20, 20);
    EXPECT_EQ(img.PixelColour(20, 15), kRed);
    EXPECT_EQ(img.PixelColour(20, 25), kBlue);
    EXPECT_TRUE(IsWhite(img, 5, 5));
    EXPECT_TRUE(IsWhite(img, 35, 35));

    ImageSurface src(10, 10);
    {
        Canvas s(src);
        s.Clear(kRed);
    }
    c.Clear(kWhite);
    c.DrawImage(src, 0, 0, 20, 40, 1.0, 90.0);  // turned a quarter: 40 wide, 20 high about (10, 20)
    EXPECT_EQ(img.PixelColour(0 + 1, 20), kRed);
    EXPECT_TRUE(IsWhite(img, 10, 5));
    // Bad arguments draw nothing.
    c.Clear(kWhite);
    c.DrawRgba(nullptr, 4, 4, 16, 0, 0, 10, 10);
    c.DrawRgba(rgba, 4, 4, 8, 0, 0, 10, 10);
    c.DrawImage(src, 0, 0, -5, 10);
    EXPECT_EQ(CountDark(img), 0);
    EXPECT_TRUE(c.Ok());
}

TEST(CanvasTest, WrapsAScreenContextAndKeepsItsMatrix)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 50, 0);  // the widget's place in its window
    {
        Canvas c(cr, 50, 100);
        c.DrawLine(0, 10.5, 50, 10.5, Pen(kBlack, 1.0));
        const Brush black(kBlack);
        c.DrawRectangle(-1e9, 40, 1e9, 45, nullptr, &black);  // clipped to the widget's area
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto px = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(d + y * stride + 4 * x) & 0xFFFFFF;
    };
    EXPECT_EQ(px(75, 10), 0u);
    EXPECT_EQ(px(25, 10), 0xFFFFFFu);
    EXPECT_EQ(px(75, 42), 0u);
    cairo_surface_destroy(s);
}

TEST(CanvasTest, FailedTargetsDrawNothingWithoutCrashing)
{
    ImageSurface none(0, 10);
    EXPECT_FALSE(none.Ok());
    EXPECT_FALSE(none.Error().empty());
    ImageSurface huge(40000, 10);
    EXPECT_FALSE(huge.Ok());
    ImageSurface badScale(10, 10, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(badScale.Ok());
    Canvas c(none);
    EXPECT_FALSE(c.Ok());
    c.DrawLine(0, 0, 10, 10, Pen(kBlack, 1.0));
    c.DrawText(1, 1, "text", platform::Font(), kBlack);
    EXPECT_EQ(c.MeasureText("text", platform::Font()).width, 0.0);
    Canvas wrapped(nullptr, 10, 10);
    EXPECT_FALSE(wrapped.Ok());
    wrapped.Clear(kWhite);
}

TEST(CanvasTest, SegmentsAreDrawnApartInOneStroke)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    c.DrawSegments(
        {{10, 10.5}, {40, 10.5}, {60, 50.5}, {90, 50.5}, {-1e12, 80.5}, {1e12, 80.5}, {5, 5}},
        Pen(kBlack, 1.0));
    EXPECT_TRUE(IsDark(img, 25, 10));
    EXPECT_TRUE(IsDark(img, 75, 50));
    EXPECT_TRUE(IsDark(img, 1, 80));
    EXPECT_TRUE(IsDark(img, 98, 80));
    EXPECT_TRUE(IsWhite(img, 50, 30));  // nothing joins the segments
    EXPECT_TRUE(IsWhite(img, 50, 10));
}

TEST(CanvasTest, ImageZoomedFarInStillShowsItsVisiblePart)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(kWhite);
    // 4 x 1 pixels, red, red, blue, blue, each a million DIPs wide.
    const std::uint8_t rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    c.DrawRgba(rgba, 4, 1, 16, -1e6, -1e6, 4e6, 2e6);  // the target sees the middle of the reds
    EXPECT_TRUE(c.Ok()) << c.Error();
    EXPECT_EQ(img.PixelColour(10, 50), kRed);
    EXPECT_EQ(img.PixelColour(90, 90), kRed);
    c.Clear(kWhite);
    c.DrawRgba(rgba, 4, 1, 16, -3e6, -1e6, 4e6, 2e6);  // and now of the blues
    EXPECT_EQ(img.PixelColour(10, 50), kBlue);
    EXPECT_EQ(img.PixelColour(90, 90), kBlue);
}

}  // namespace canvas_test
