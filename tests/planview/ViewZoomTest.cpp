/*
 * Checks the functions that zoom and pan a plan view by changing the world window inside a
 * ViewZoomState. Most take the state and the point extents, alter the window in place and, when
 * they act, forget the GPS marker and its temporary lines. Cursor-based ones also take a
 * ViewConversion, which is built from a window and goes stale as soon as that window changes. The
 * tests therefore take world points with the old conversion, act, then build a new one to compare.
 */
#include "planview/ViewZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "planview/TempLines.h"

using planview::BuildViewTransform;
using planview::GestureZoomFactor;
using planview::PanByPixels;
using planview::PointExtents;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::ViewZoomState;
using planview::WheelZoomFactor;
using planview::WorldPoint;
using planview::WorldWindow;

namespace {

// The window is left unset, so a zoom or fit on this state goes to the extents first. Tests that
// need a known window assign one themselves.
ViewZoomState State(int w = 800, int h = 600)
{
    ViewZoomState s;
    s.clientWidth = w;
    s.clientHeight = h;
    return s;
}

// Extents of zero width and height, which the zoom has to widen before they can serve as a window.
PointExtents OnePoint(double x, double y)
{
    return PointExtents{x, x, y, y};
}

// The client size is in pixels while the transform works in scaled units, so both sides are
// divided by the scale: 1000 pixels at 1.5 become about 667 units. The result describes the window
// as it is now and doesn't follow later changes.
ViewConversion ConversionOf(const ViewZoomState& s, double dpiScale = 1.0)
{
    ViewConversion v;
    v.dpiScale = dpiScale;
    v.transform = BuildViewTransform(s.window, static_cast<float>(s.clientWidth / dpiScale),
                                     static_cast<float>(s.clientHeight / dpiScale));
    return v;
}

// Draws a cross of two lines centred on the marked position. The state keeps the address of the
// list, so the list must outlive it. Calling this twice on one list would remove the lines again,
// since kind 0 toggles.
void MarkGps(ViewZoomState& s, CTempLines& lines)
{
    s.markedX = 5000;
    s.markedY = 3000;
    s.tempLines = &lines;
    lines.Add(4990, 3000, 5010, 3000, 0x808080, 1.0f, 0, 1, 0);
    lines.Add(5000, 2990, 5000, 3010, 0x808080, 1.0f, 0, 1, 0);
}

}  // namespace

TEST(ViewZoomTest, EmptyJobZoomsToTheDefaultWindow)
{
    ViewZoomState s = State();
    CTempLines lines;
    MarkGps(s, lines);
    // Default extents stand for a job without points. The window stays a 1000 by 1000 square
    // although the client is 4:3, which shows that no fit follows.
    ZoomExtents(s, PointExtents{});
    EXPECT_EQ(s.window.xmin, 0);
    EXPECT_EQ(s.window.xmax, 1000);
    EXPECT_EQ(s.window.ymin, 0);
    EXPECT_EQ(s.window.ymax, 1000);
    // No fit, so the GPS marker stays.
    EXPECT_EQ(s.markedX, 5000);
    EXPECT_EQ(lines.GetCount(), 2);
}

TEST(ViewZoomTest, OnePointIsWidenedAndFitted)
{
    ViewZoomState s = State(800, 600);
    s.pointsOpen = false;  // no fit: the widened window shows
    ZoomExtents(s, OnePoint(5000, 3000));
    // Each side of the point moves out by 500, so 5000 becomes 4500 to 5500.
    EXPECT_DOUBLE_EQ(s.window.xmin, 4500);
    EXPECT_DOUBLE_EQ(s.window.xmax, 5500);
    EXPECT_DOUBLE_EQ(s.window.ymin, 2500);
    EXPECT_DOUBLE_EQ(s.window.ymax, 3500);

    s = State(800, 600);
    ZoomExtents(s, OnePoint(5000, 3000));
    // Square window on a 4:3 client: r = 1 > c = 0.75, so the width grows.
    EXPECT_DOUBLE_EQ(s.window.xmin, 5000 - 700);
    EXPECT_DOUBLE_EQ(s.window.xmax, 5000 + 700);
    EXPECT_DOUBLE_EQ(s.window.ymin, 3000 - 525);
    EXPECT_DOUBLE_EQ(s.window.ymax, 3000 + 525);
}

TEST(ViewZoomTest, ExtentsWidenEachNarrowSideAlone)
{
    ViewZoomState s = State();
    s.pointsOpen = false;
    // The width of 300 is kept. The height of 0.0005 is too small, so its two bounds move out by
    // 500 each, while x is left alone.
    ZoomExtents(s, PointExtents{100, 400, 50, 50.0005});
    EXPECT_EQ(s.window.xmin, 100);
    EXPECT_EQ(s.window.xmax, 400);
    EXPECT_EQ(s.window.ymin, 50 - 500);
    EXPECT_EQ(s.window.ymax, 50.0005 + 500);
}

TEST(ViewZoomTest, FitMatchesTheClientShapeAndAddsFivePercent)
{
    ViewZoomState s = State(1000, 500);
    s.window = {0, 100, 0, 100};  // taller than the client
    FitWindowToClient(s, PointExtents{});
    // Client shape is 0.5 and window shape 1, so the width doubles to 200. With the margin its
    // half is 105, giving xmin = -55, and ymax is 102.5.
    EXPECT_DOUBLE_EQ(s.window.xmin, 50 - 100 * 2.0 / 2 * 1.05);
    EXPECT_DOUBLE_EQ(s.window.ymax, 50 + 50 * 1.05);
    s.window = {0, 400, 0, 100};  // wider than the client
    FitWindowToClient(s, PointExtents{});
    EXPECT_DOUBLE_EQ(s.window.xmax, 200 + 200 * 1.05);
    // Window shape 0.25 is below 0.5, so this time the height grows, from 100 to 200, and ymin is
    // again -55.
    EXPECT_DOUBLE_EQ(s.window.ymin, 50 - 100 * 0.5 / 0.25 / 2 * 1.05);
}

TEST(ViewZoomTest, FitDoesNothingWithoutPointsOrClient)
{
    // A client one pixel wide, one without height, and a state whose points aren't open. A fit
    // would change this 2:1 window in the third case, as the client is square.
    for (auto [w, h, open] :
         {std::tuple{1, 500, true}, std::tuple{500, 0, true}, std::tuple{500, 500, false}}) {
        ViewZoomState s = State(w, h);
        s.pointsOpen = open;
        s.window = {0, 100, 0, 50};
        FitWindowToClient(s, OnePoint(1, 1));
        EXPECT_EQ(s.window.xmax, 100);
        EXPECT_EQ(s.window.ymax, 50);
    }
}

TEST(ViewZoomTest, FitOfAnUnsetWindowZoomsToTheExtentsFirst)
{
    ViewZoomState s = State(800, 800);
    ASSERT_TRUE(s.window.IsUnset());
    FitWindowToClient(s, PointExtents{0, 100, 0, 100});
    // Extents, fitted by the zoom, then fitted again: 5 % twice.
    EXPECT_NEAR(s.window.xmax - s.window.xmin, 100 * 1.05 * 1.05, 1e-9);
}

TEST(ViewZoomTest, WheelFactors)
{
    // Notches of 120 count whole, by a factor of 1.1 up or 0.9 down per notch. A remainder is
    // dropped toward zero: 60 and -60 give no zoom, and -250 counts as two notches, 0.9 * 0.9 =
    // 0.81.
    EXPECT_DOUBLE_EQ(WheelZoomFactor(-120), 0.9);
    EXPECT_NEAR(WheelZoomFactor(240), 1.21, 1e-12);
    EXPECT_EQ(WheelZoomFactor(60), 1.0);
    EXPECT_EQ(WheelZoomFactor(-60), 1.0);
    EXPECT_DOUBLE_EQ(WheelZoomFactor(120), 1.1);
    EXPECT_NEAR(WheelZoomFactor(-250), 0.81, 1e-12);
    // About 273 notches down. Multiplying keeps the factor above zero, where subtracting 0.1 per
    // notch would turn it negative and flip the window.
    EXPECT_GT(WheelZoomFactor(-32768), 0.0);
}

TEST(ViewZoomTest, ZoomByFactorAboutTheCentre)
{
    ViewZoomState s = State();
    s.window = {0, 1000, 0, 500};
    // A factor of 2 halves the window: 1000 becomes 500 about the centre at 500. The shape isn't
    // refitted to the client, so the height simply goes from 500 to 250.
    ZoomByFactor(s, 2.0, PointExtents{});
    EXPECT_DOUBLE_EQ(s.window.xmin, 250);
    EXPECT_DOUBLE_EQ(s.window.xmax, 750);
    EXPECT_DOUBLE_EQ(s.window.ymin, 125);
    EXPECT_DOUBLE_EQ(s.window.ymax, 375);
    ZoomByFactor(s, 0.5, PointExtents{});
    EXPECT_DOUBLE_EQ(s.window.xmin, 0);
    EXPECT_DOUBLE_EQ(s.window.xmax, 1000);
    // Refused factors: too small, too large, too close to 1 from either side, and negative. The
    // window must not move, not even by a rounding error worth a redraw.
    for (double f : {0.0009, 100.5, 1.0005, 0.9995, -2.0}) {
        ZoomByFactor(s, f, PointExtents{});
        EXPECT_DOUBLE_EQ(s.window.xmin, 0) << f;
        EXPECT_DOUBLE_EQ(s.window.xmax, 1000) << f;
    }
    // The upper limit itself is accepted, and 1000 / 100 leaves 10.
    ZoomByFactor(s, 100.0, PointExtents{});
    EXPECT_NEAR(s.window.xmax - s.window.xmin, 10, 1e-9);
}

TEST(ViewZoomTest, ZoomByFactorOfAnUnsetWindowZoomsToTheExtents)
{
    ViewZoomState s = State(800, 800);
    ZoomByFactor(s, 2.0, PointExtents{0, 100, 0, 100});
    // 105 is the extents plus the margin. The factor isn't applied on top, or the width would be
    // 52.5.
    EXPECT_NEAR(s.window.xmax - s.window.xmin, 105, 1e-9);
}

TEST(ViewZoomTest, ZoomAtPointKeepsTheCursorsWorldPoint)
{
    // At 1.5 the pixel position and the transform use different units, so a forgotten scale would
    // show up here and not at 1.0.
    for (double dpi : {1.0, 1.5}) {
        ViewZoomState s = State(1000, 800);
        s.window = {0, 1000, 0, 800};
        const ViewConversion before = ConversionOf(s, dpi);
        const float cx = 300, cy = 200;
        const WorldPoint p = before.PixelPointToWorld(cx, cy);
        ZoomAtPoint(s, before, 1.21, cx, cy);
        EXPECT_NEAR(s.window.xmax - s.window.xmin, 1000 / 1.21, 1e-6);
        EXPECT_NEAR(s.window.ymax - s.window.ymin, 800 / 1.21, 1e-6);
        const WorldPoint q = ConversionOf(s, dpi).PixelPointToWorld(cx, cy);
        EXPECT_NEAR(q.x, p.x, 1e-3);
        EXPECT_NEAR(q.y, p.y, 1e-3);
        const WorldWindow kept = s.window;
        // Too close to 1, then too large. Both leave the window alone, so it doesn't matter that
        // the conversion passed in is out of date by now.
        ZoomAtPoint(s, before, 1.0001, cx, cy);
        ZoomAtPoint(s, before, 200, cx, cy);
        EXPECT_EQ(s.window.xmin, kept.xmin);
        EXPECT_EQ(s.window.ymax, kept.ymax);
    }
}

TEST(ViewZoomTest, PansMoveTheWorldPointUnderTheCursor)
{
    ViewZoomState s = State(1000, 800);
    s.window = {0, 1000, 0, 800};
    const ViewConversion v = ConversionOf(s);
    const WorldPoint grabbed = v.ScreenToWorld(100, 100);
    // No movement returns false, so the caller can tell that nothing changed.
    EXPECT_FALSE(PanByPixels(s, v, {100, 100}, {100, 100}, true));
    // The scale is one world unit per pixel, so dragging 150 right and 60 up moves the window by
    // about 150 left and 60 down.
    EXPECT_TRUE(PanByPixels(s, v, {100, 100}, {250, 40}, false));
    EXPECT_NEAR(s.window.xmax - s.window.xmin, 1000, 1e-9);
    const WorldPoint now = ConversionOf(s).ScreenToWorld(250, 40);
    EXPECT_NEAR(now.x, grabbed.x, 1e-6);
    EXPECT_NEAR(now.y, grabbed.y, 1e-6);
}

TEST(ViewZoomTest, ZoomWindowDrag)
{
    ViewZoomState s = State(1000, 1000);
    s.window = {0, 1000, 0, 1000};
    const ViewConversion v = ConversionOf(s);
    ZoomToWindow(s, v, {100, 100}, {300, 400}, PointExtents{});
    const WorldPoint a = v.PixelPointToWorld(100, 100), b = v.PixelPointToWorld(300, 400);
    // The dragged rectangle, then fitted to the square client.
    const double h = (a.y - b.y) * 1.05;
    EXPECT_NEAR(s.window.ymax - s.window.ymin, h, 1e-9);
    EXPECT_NEAR(s.window.xmax - s.window.xmin, h, 1e-9);
    EXPECT_NEAR((s.window.xmin + s.window.xmax) / 2, (a.x + b.x) / 2, 1e-9);
}

// A drag without width or without height encloses no area and can't become a window. The current
// one is fitted instead: half of 1000 times 1.05 is 525 around the centre at 500.
TEST(ViewZoomTest, StraightDragOrClickOnlyFitsTheWindow)
{
    for (ScreenPoint release :
         {ScreenPoint{300, 100}, ScreenPoint{100, 400}, ScreenPoint{100, 100}}) {
        ViewZoomState s = State(1000, 1000);
        s.window = {0, 1000, 0, 1000};
        ZoomToWindow(s, ConversionOf(s), {100, 100}, release, PointExtents{});
        EXPECT_DOUBLE_EQ(s.window.xmin, 500 - 525);
        EXPECT_DOUBLE_EQ(s.window.xmax, 500 + 525);
        EXPECT_DOUBLE_EQ(s.window.ymax, 500 + 525);
    }
}

TEST(ViewZoomTest, ZoomsAndTouchPanForgetTheGpsMarkerButMiddlePanKeepsIt)
{
    // The returned state points at the caller's list, so the blocks below declare the list before
    // the state.
    auto fresh = [](CTempLines& lines) {
        ViewZoomState s = State(1000, 800);
        s.window = {0, 1000, 0, 800};
        MarkGps(s, lines);
        return s;
    };
    {
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        ZoomExtents(s, OnePoint(5000, 3000));
        // 1e15 is the value for no position. The marker counts as forgotten when both coordinates
        // hold it and the cross is gone from the list.
        EXPECT_EQ(s.markedX, 1e15);
        EXPECT_EQ(s.markedY, 1e15);
        EXPECT_EQ(lines.GetCount(), 0);
    }
    {
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        ZoomByFactor(s, 2.0, PointExtents{});
        EXPECT_EQ(s.markedX, 1e15);
        EXPECT_EQ(lines.GetCount(), 0);
    }
    {
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        ZoomAtPoint(s, ConversionOf(s), 0.9, 10, 10);
        EXPECT_EQ(s.markedX, 1e15);
        EXPECT_EQ(lines.GetCount(), 0);
    }
    {
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        // The last argument tells the two pans apart: true drops the marker, false keeps it.
        PanByPixels(s, ConversionOf(s), {10, 10}, {20, 20}, true);
        EXPECT_EQ(s.markedX, 1e15);
        EXPECT_EQ(lines.GetCount(), 0);
    }
    {
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        PanByPixels(s, ConversionOf(s), {10, 10}, {20, 20}, false);
        EXPECT_EQ(s.markedX, 5000);
        EXPECT_EQ(lines.GetCount(), 2);
    }
    {
        // A zoom that changes nothing keeps it too.
        CTempLines lines;
        ViewZoomState s = fresh(lines);
        ZoomByFactor(s, 1.0, PointExtents{});
        EXPECT_EQ(s.markedX, 5000);
    }
}

TEST(ViewZoomTest, GestureZoomFactors)
{
    // Beginning a gesture stores the finger distance and gives a neutral factor. Later calls pass
    // the change: (200 + 20) / 200 = 1.1, and the reference moves on to 220, so the next factor is
    // relative to the last step and not to the start.
    double reference = 0;
    EXPECT_EQ(GestureZoomFactor(true, 200, reference), 1.0);
    EXPECT_EQ(reference, 200);
    EXPECT_DOUBLE_EQ(GestureZoomFactor(false, 20, reference), 1.1);
    EXPECT_EQ(reference, 220);
    EXPECT_EQ(GestureZoomFactor(false, 0, reference), 1.0);
    // A reference of zero would mean dividing by zero, so the factor stays neutral.
    double zero = 0;
    EXPECT_EQ(GestureZoomFactor(false, 10, zero), 1.0);
}

TEST(ViewZoomTest, UnreadableExtentsCountAsAnEmptyJob)
{
    ViewZoomState s = State();
    // A single NaN is enough to fall back to the default window. Otherwise it would spread into
    // the window and from there into the transform.
    ZoomExtents(s, PointExtents{std::nan(""), 1, 2, 3});
    EXPECT_EQ(s.window.xmin, 0);
    EXPECT_EQ(s.window.xmax, 1000);
}
