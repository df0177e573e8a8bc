// A canvas over a context it is lent, as a window's paint lends one: the
// context comes translated and clipped to the window's part of a surface the
// whole main window shares. Clearing and resetting the clip stay inside it.
#include "platform/Canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace canvas_window_context_test {

using platform::Canvas;
using platform::ImageSurface;

namespace {

constexpr platform::Colour kWhite = 0xFFFFFF;
constexpr platform::Colour kBlack = 0x000000;

// A 200 x 100 "main window" painted grey, and the context a window at
// (50, 20) of 80 x 60 gets for its paint.
struct SharedSurface {
    SharedSurface() : surface(200, 100)
    {
        cairo_t* whole = cairo_create(surface.Handle());
        cairo_set_source_rgb(whole, 0.5, 0.5, 0.5);
        cairo_paint(whole);
        cairo_destroy(whole);
        window = cairo_create(surface.Handle());
        cairo_translate(window, 50, 20);
        cairo_rectangle(window, 0, 0, 80, 60);
        cairo_clip(window);
    }
    ~SharedSurface() { cairo_destroy(window); }
    ImageSurface surface;
    cairo_t* window = nullptr;
};

bool Grey(const ImageSurface& s, int x, int y)
{
    const std::uint32_t v = s.PixelRgb(x, y);
    return v != 0xFFFFFF && v != 0x000000;
}

}  // namespace

TEST(CanvasWindowContext, ClearPaintsOnlyTheWindow)
{
    SharedSurface shared;
    {
        Canvas screen(shared.window, 80, 60);
        screen.Clear(kWhite);
    }
    cairo_surface_flush(shared.surface.Handle());
    EXPECT_EQ(shared.surface.PixelRgb(60, 30), 0xFFFFFFu);   // inside the window
    EXPECT_EQ(shared.surface.PixelRgb(129, 79), 0xFFFFFFu);  // its last pixel
    EXPECT_TRUE(Grey(shared.surface, 10, 10));               // the ribbon's place, say
    EXPECT_TRUE(Grey(shared.surface, 130, 50));
    EXPECT_TRUE(Grey(shared.surface, 60, 85));
}

TEST(CanvasWindowContext, ResetClipGoesBackToTheWindowsClip)
{
    SharedSurface shared;
    {
        Canvas screen(shared.window, 80, 60);
        screen.ClipRect(0, 0, 10, 10);
        screen.ResetClip();
        screen.Clear(kBlack);  // the whole window again, and no more
    }
    cairo_surface_flush(shared.surface.Handle());
    EXPECT_EQ(shared.surface.PixelRgb(100, 60), 0x000000u);
    EXPECT_TRUE(Grey(shared.surface, 49, 19));
    EXPECT_TRUE(Grey(shared.surface, 131, 40));
}

TEST(CanvasWindowContext, OwnSurfacesStillClearWhole)
{
    ImageSurface image(40, 30);
    Canvas canvas(image);
    canvas.ClipRect(5, 5, 10, 10);
    canvas.ResetClip();
    canvas.Clear(kBlack);
    EXPECT_EQ(image.PixelRgb(0, 0), 0x000000u);
    EXPECT_EQ(image.PixelRgb(39, 29), 0x000000u);
}

}  // namespace canvas_window_context_test
