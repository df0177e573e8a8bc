/*
 * Checks the list of temporary lines, how it is drawn, and the off-screen buffer. Add either
 * toggles or appends depending on the kind number, so the tests judge it by GetCount after a
 * sequence of calls. DrawTempLines takes the list and a world-to-pixel transform and paints
 * through a Canvas onto an ImageSurface, whose pixels are then read back. Colours go in as
 * 0xBBGGRR; PixelColour answers in that order but PixelRgb as 0xRRGGBB, so the two can't be
 * swapped for anything but greys.
 */
#include "planview/TempLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using platform::Canvas;
using platform::ImageSurface;

namespace {

// Fixes opacity, style and flag, so a test varies just the coordinates and the kind, which decide
// whether a line is added, removed or ignored.
void AddLine(CTempLines& t, double x1, double y1, double x2, double y2, std::uint32_t kind,
             std::uint32_t colour = 0x808080)
{
    t.Add(x1, y1, x2, y2, colour, 1.0f, 0, 1, kind);
}

// GetAt hands back the whole entry through references, so the unused parts need variables too. An
// index outside the list gives kind 0 and no error, so check GetCount first.
std::uint32_t KindAt(const CTempLines& t, int i)
{
    double a, b, c, d;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    t.GetAt(i, a, b, c, d, colour, opacity, style, flag, kind);
    return kind;
}

}  // namespace

TEST(TempLinesTest, AddingAWorldLineTwiceRemovesIt)
{
    CTempLines t;
    AddLine(t, 0, 0, 10, 10, 0);
    EXPECT_EQ(t.GetCount(), 1);
    AddLine(t, 0, 0, 10, 10, 0);
    EXPECT_EQ(t.GetCount(), 0);
    AddLine(t, 0, 0, 10, 10, 0);
    // Ends match within a tolerance: a shift of 0.0005 still counts as the same line and removes
    // it, while 0.002 further down makes a second entry.
    AddLine(t, 0.0005, 0, 10, 10, 0);
    EXPECT_EQ(t.GetCount(), 0);
    AddLine(t, 0, 0, 10, 10, 0);
    AddLine(t, 0.002, 0, 10, 10, 0);
    EXPECT_EQ(t.GetCount(), 2);
}

// The match is one-sided. A new kind 3 line is appended without looking for a twin, but a new kind
// 0 line also matches a kind 3 entry, so the order of the two calls decides between two entries
// and none.
TEST(TempLinesTest, KindThreeIsKeptBesideKindZero)
{
    CTempLines t;
    AddLine(t, 0, 0, 10, 10, 0);
    AddLine(t, 0, 0, 10, 10, 3);
    EXPECT_EQ(t.GetCount(), 2);

    CTempLines u;
    AddLine(u, 0, 0, 10, 10, 3);
    AddLine(u, 0, 0, 10, 10, 0);  // removes the kind 3 entry and adds nothing
    EXPECT_EQ(u.GetCount(), 0);

    CTempLines v;
    AddLine(v, 0, 0, 10, 10, 3);
    AddLine(v, 0, 0, 10, 10, 3);
    EXPECT_EQ(v.GetCount(), 2);
}

TEST(TempLinesTest, PointerLinesToggleAndRectanglesDoNot)
{
    CTempLines t;
    AddLine(t, 0, 0, 5, 5, 1);
    AddLine(t, 0, 0, 5, 5, 1);
    EXPECT_EQ(t.GetCount(), 0);
    // Kind 2 is appended even when an equal one exists, so the count goes from 0 to 2.
    AddLine(t, 0, 0, 5, 5, 2);
    AddLine(t, 0, 0, 5, 5, 2);
    EXPECT_EQ(t.GetCount(), 2);
    AddLine(t, 0, 0, 5, 5, 1);  // finds the first rectangle and removes it
    EXPECT_EQ(t.GetCount(), 1);
    EXPECT_EQ(KindAt(t, 0), 2u);
}

TEST(TempLinesTest, MissingPositionsAreIgnored)
{
    CTempLines t;
    // A coordinate beyond 1e10 in size means no position. One bad value out of four drops the
    // line, for kind 0 and kind 2 alike. NaN needs its own care, because it compares false against
    // any limit.
    AddLine(t, 1e15, 0, 10, 10, 0);
    AddLine(t, 0, -1e15, 10, 10, 2);
    AddLine(t, 0, 0, 1e10 + 1, 10, 0);
    AddLine(t, 0, 0, 10, std::nan(""), 0);
    EXPECT_EQ(t.GetCount(), 0);
    AddLine(t, 0, 0, 1e10, -1e10, 0);  // 1e10 itself is a position
    EXPECT_EQ(t.GetCount(), 1);
}

TEST(TempLinesTest, GetAtAndClear)
{
    CTempLines t;
    t.Add(1, 2, 3, 4, 0x123456, 0.5f, 7, 8, 9);
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    t.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(y1, 2);
    EXPECT_EQ(x2, 3);
    EXPECT_EQ(y2, 4);
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(opacity, 0.5f);
    EXPECT_EQ(style, 7u);
    EXPECT_EQ(flag, 8u);
    EXPECT_EQ(kind, 9u);
    // Just below and just above the single valid index. GetAt then overwrites its outputs with
    // defaults, so values from the earlier call can't be mistaken for an entry. Opacity 255 and
    // flag 1 are the defaults here that aren't zero.
    for (int i : {-1, 1}) {
        t.GetAt(i, x1, y1, x2, y2, colour, opacity, style, flag, kind);
        EXPECT_EQ(x1, 0);
        EXPECT_EQ(y2, 0);
        EXPECT_EQ(colour, 0u);
        EXPECT_EQ(opacity, 255.0f);
        EXPECT_EQ(style, 0u);
        EXPECT_EQ(flag, 1u);
        EXPECT_EQ(kind, 0u);
    }
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(TempLinesTest, DrawsEachKindThroughTheViewTransform)
{
    ImageSurface img(100, 100);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    // World 0..100 with Y up.
    const Matrix3x2D view{1, 0, 0, -1, 0, 100};
    CTempLines t;
    // The view maps y to 100 - y, so 80.5 lands on 19.5, the middle of row 19. The half unit keeps
    // a one-pixel line inside a single row, which lets the test expect the exact colour.
    t.Add(10, 80.5, 90, 80.5, 0x0000FF, 1.0f, 0, 1, 0);           // red world line at row 19
    t.Add(0, 0, 50, 50, 0xFF0000, 1.0f, 0, 1, 1);                 // blue marker at world (50, 50)
    // Covers columns 60 to 80 and rows 70 to 90 once flipped, so (70, 80) is its middle and (60,
    // 80) lies on its left side.
    t.Add(60, 10, 80, 30, 0x00FF00, 1.0f, 0, 1, 2);               // green rectangle
    t.Add(10, 60.5, 40, 60.5, 0x000000, 1.0f, 0, 1, 3);           // triangle edge, row 39
    t.Add(10, 5.5, 40, 5.5, 0x000000, 1.0f, 0, 1, 7);             // not drawn
    // If drawing honoured this transform, the picture would be three times too large. It has to be
    // restored afterwards, hence the check of m11.
    c.SetTransform(platform::CanvasTransform{3, 0, 0, 3, 0, 0});  // set aside while drawing
    DrawTempLines(c, t, view);
    EXPECT_EQ(c.Transform().m11, 3.0);
    EXPECT_EQ(img.PixelColour(50, 19), 0x0000FFu);
    EXPECT_EQ(img.PixelRgb(5, 19), 0xFFFFFFu);
    EXPECT_EQ(img.PixelColour(25, 39), 0x000000u);
    EXPECT_EQ(img.PixelColour(70, 80), 0x00FF00u);
    EXPECT_EQ(img.PixelColour(60, 80), 0x00FF00u);  // its outline
    // Row 94 is where the kind 7 line at y = 5.5 would appear.
    EXPECT_EQ(img.PixelRgb(25, 94), 0xFFFFFFu);
    // The pointer rings the mapped (50, 50) with hairs pointing at it, and
    // draws nothing from the top-left corner.
    const double ring = CTempLines::kPointerRing;
    EXPECT_NE(img.PixelRgb(50 + static_cast<int>(ring), 50), 0xFFFFFFu) << "its ring";
    // One and a half radii left of the centre is outside the ring, so colour there comes from a
    // hair.
    EXPECT_NE(img.PixelRgb(50 - static_cast<int>(1.5 * ring), 50), 0xFFFFFFu) << "a hair";
    EXPECT_EQ(img.PixelRgb(50, 50), 0xFFFFFFu) << "the point itself stays visible";
    // Along the diagonal from the corner (which crosses the red world line
    // and the triangle edge) no pixel of the pointer's blue.
    int blue = 0;
    for (int k = 2; k < 30; ++k) {
        const std::uint32_t rgb = img.PixelRgb(k, k);
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // Blue must lead both other channels by more than 40. White fails, as 255 is not above
        // 295, and so does the red line crossed at k = 19.
        if (b > r + 40 && b > g + 40) ++blue;
    }
    EXPECT_EQ(blue, 0) << "a line from the corner";
    EXPECT_EQ(img.PixelRgb(45, 80), 0xFFFFFFu);
}

TEST(TempLinesTest, OpacityBlends)
{
    ImageSurface img(20, 20);
    Canvas c(img);
    c.Clear(0xFFFFFF);
    CTempLines t;
    t.Add(2, 2, 18, 18, 0x000000, 0.5f, 0, 1, 2);
    DrawTempLines(c, t, Matrix3x2D::Identity());
    const std::uint32_t v = img.PixelRgb(10, 10);
    // Outline and fill both at half: three quarters of the way to black at most.
    EXPECT_GT(v & 0xFF, 40u);
    EXPECT_LT(v & 0xFF, 200u);
}

TEST(TempLinesTest, BackBufferCreateFillCopy)
{
    CMyMemDC buffer;
    EXPECT_FALSE(buffer.IsCreated());
    buffer.Fill(0);  // nothing to fill yet
    ImageSurface screen(40, 30);
    screen.Fill(0x0000FF);
    buffer.CopyFrom(screen);  // nor to copy into
    // Repeated Create calls replace the image with one of a new size. The next call goes back from
    // 89 to 40 wide, so the size must follow the latest request, not the largest.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(buffer.Create(40 + i, 30));
    ASSERT_TRUE(buffer.Create(40, 30));
    EXPECT_TRUE(buffer.IsCreated());
    EXPECT_EQ(buffer.Width(), 40);
    EXPECT_EQ(buffer.Surface()->PixelRgb(5, 5), 0xFFFFFFu);
    buffer.CopyFrom(screen);
    EXPECT_EQ(buffer.Surface()->PixelColour(39, 29), 0x0000FFu);
    buffer.Fill(0x00FF00);
    ImageSurface window(40, 30);
    Canvas c(window);
    c.Clear(0xFFFFFF);
    // If CopyTo applied this transform, the copy would start at pixel (5, 5) and leave (0, 0)
    // white. It has to work in plain pixels.
    c.SetTransform(platform::CanvasTransform{2, 0, 0, 2, 5, 5});
    buffer.CopyTo(c);
    EXPECT_EQ(window.PixelColour(0, 0), 0x00FF00u);
    EXPECT_EQ(window.PixelColour(39, 29), 0x00FF00u);
    buffer.ClearWhite();
    EXPECT_EQ(buffer.Surface()->PixelRgb(1, 1), 0xFFFFFFu);
    // A refused size also drops the old image, so the surface pointer is null after a failed
    // Create.
    EXPECT_FALSE(buffer.Create(0, 30));
    EXPECT_EQ(buffer.Surface(), nullptr);
    buffer.CopyTo(c);  // no image: nothing
}
