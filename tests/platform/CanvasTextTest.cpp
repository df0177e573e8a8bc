// Text on the canvas: measuring, anchoring, rotation and the named families.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Canvas.h"

using platform::Canvas;
using platform::Font;
using platform::ImageSurface;
using platform::TextAlign;
using platform::TextBaseline;

namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// The box of the pixels that are not white.
Box InkBox(const ImageSurface& s)
{
    Box b;
    for (int y = 0; y < s.PixelHeight(); ++y)
        for (int x = 0; x < s.PixelWidth(); ++x)
            if (s.PixelRgb(x, y) != 0xFFFFFF) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

}  // namespace

TEST(CanvasTextTest, MeasureGrowsWithTextAndSize)
{
    ImageSurface img(10, 10);
    Canvas c(img);
    const auto a = c.MeasureText("1234", Font("Verdana", 12));
    const auto b = c.MeasureText("12345678", Font("Verdana", 12));
    const auto big = c.MeasureText("1234", Font("Verdana", 24));
    EXPECT_GT(a.width, 10.0);
    EXPECT_NEAR(b.width, 2 * a.width, 0.05 * b.width);
    EXPECT_NEAR(big.width, 2 * a.width, 0.05 * big.width);
    EXPECT_GT(a.height, 10.0);
    EXPECT_LT(a.height, 20.0);
    EXPECT_GT(a.ascent, 0.0);
    EXPECT_LT(a.ascent, a.height);
    EXPECT_GT(a.inkWidth, 0.0);
    const auto two = c.MeasureText("a\nb", Font("Verdana", 12));
    EXPECT_NEAR(two.height, 2 * a.height, 2.0);
}

TEST(CanvasTextTest, NamedFamiliesResolve)
{
    ImageSurface img(10, 10);
    Canvas c(img);
    for (const char* family : {"Verdana", "Arial", "Courier New"}) {
        EXPECT_GT(c.MeasureText("Plan", Font(family, 14)).width, 5.0) << family;
    }
    // Courier New stands for a fixed-pitch face.
    EXPECT_NEAR(c.MeasureText("iiii", Font("Courier New", 14)).width,
                c.MeasureText("MMMM", Font("Courier New", 14)).width, 0.5);
    EXPECT_NEAR(Font::FromPoints("Arial", 9).size, 12.0, 1e-12);
    EXPECT_NEAR(Font::FromPoints("Arial", 9, 72.0).size, 9.0, 1e-12);
}

TEST(CanvasTextTest, TextLiesBelowAndRightOfItsTopLeftAnchor)
{
    ImageSurface img(200, 100);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    c.DrawText(50, 40, "1234", Font("Verdana", 14), 0x0000FF);
    const Box b = InkBox(img);
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.x0, 50);
    EXPECT_GE(b.y0, 40);
    EXPECT_LT(b.x1, 50 + 60);
    EXPECT_LT(b.y1, 40 + 20);
}

TEST(CanvasTextTest, AlignmentMovesTheBoxAroundTheAnchor)
{
    ImageSurface img(200, 100);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    c.DrawText(100, 50, "WWWW", Font("Arial", 14), 0, 0.0, TextAlign::Right, TextBaseline::Bottom);
    Box b = InkBox(img);
    ASSERT_FALSE(b.Empty());
    EXPECT_LE(b.x1, 100);
    EXPECT_LE(b.y1, 50);
    c.Clear(0xFFFFFF);
    c.DrawText(100, 50, "WWWW", Font("Arial", 14), 0, 0.0, TextAlign::Centre, TextBaseline::Middle);
    b = InkBox(img);
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, 100, 3);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, 50, 4);
}

TEST(CanvasTextTest, RotatedTextTurnsCounterClockwiseAboutItsAnchor)
{
    ImageSurface img(200, 200);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    const Font f("Verdana", 16);
    c.DrawText(100, 100, "HORIZONTAL", f, 0);
    const Box flat = InkBox(img);
    c.Clear(0xFFFFFF);
    c.DrawText(100, 100, "HORIZONTAL", f, 0, 90.0);
    const Box up = InkBox(img);
    ASSERT_FALSE(flat.Empty());
    ASSERT_FALSE(up.Empty());
    EXPECT_GT(flat.Width(), 3 * flat.Height());
    EXPECT_GT(up.Height(), 3 * up.Width());
    EXPECT_NEAR(up.Height(), flat.Width(), 3);
    // Turned counter-clockwise the text runs upward from the anchor and its
    // top edge (the anchor's side) becomes its left edge.
    EXPECT_LE(up.y1, 101);
    EXPECT_GE(up.x0, 99);
    EXPECT_GT(up.y0, 100 - flat.Width() - 5);
}

TEST(CanvasTextTest, TextFollowsTheTransformButKeepsItsSize)
{
    ImageSurface img(200, 200);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    c.SetTransform(platform::CanvasTransform{10, 0, 0, 10, 0, 0});
    c.DrawText(10, 10, "12", Font("Verdana", 12), 0);
    const Box b = InkBox(img);
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.x0, 100);
    EXPECT_GE(b.y0, 100);
    EXPECT_LT(b.Height(), 20);
}

TEST(CanvasTextTest, BadTextIsShownNotFatal)
{
    ImageSurface img(100, 40);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    c.DrawText(5, 5, std::string("\xff\xfe bad"), Font("Verdana", 12), 0);
    c.DrawText(5, 5, "far", Font("Verdana", 12), 0, 0.0);
    c.DrawText(1e300, 5, "far", Font("Verdana", 12), 0);
    c.DrawText(5, 5, "x", Font("", -3), 0);
    EXPECT_TRUE(c.Ok()) << c.Error();
}
