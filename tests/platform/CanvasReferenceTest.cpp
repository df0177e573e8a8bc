// A fixed scene of the canvas primitives compared with its reference image.
// Set BRANTLOW_UPDATE_REFERENCES=1 to write the reference afresh after an
// intended change of the drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Canvas.h"

namespace canvas_reference_test {

using namespace platform;

namespace {

void DrawScene(Canvas& c)
{
    c.Clear(0xFFFFFF);
    // World 0..200 x 0..150 with Y up, as the plan shows it.
    c.SetTransform(CanvasTransform{1, 0, 0, -1, 0, 150});
    const Brush pink(MakeColour(255, 192, 203));
    const Brush green(MakeColour(0, 128, 0));
    const Pen olive(MakeColour(128, 128, 0), 1.0);
    const Pen greenPen(MakeColour(0, 128, 0), 1.0);
    c.DrawPolygon({{10, 10}, {90, 20}, {60, 80}, {30, 60}}, &olive, &pink);
    Pen dashed(MakeColour(0, 0, 255), 2.0);
    dashed.dashes = {6, 3};
    c.DrawPolyline({{100, 10}, {190, 40}, {120, 70}, {190, 140}}, dashed);
    c.DrawArc(150, 100, 180, 100, 150, 130, ArcDirection::CounterClockwise,
              Pen(MakeColour(255, 0, 0), 1.5));
    c.DrawArc(50, 110, 80, 110, 50, 140, ArcDirection::Clockwise, Pen(MakeColour(255, 0, 0), 1.5));
    c.DrawCircle(100, 100, 5, &greenPen, &green);
    // A line from far outside the window crossing it.
    c.DrawLine(-1e9, -1e9 + 5, 1e9, 1e9 + 5, Pen(0, 0.5));
    c.ResetTransform();
    c.Save();
    c.ClipRect(150, 120, 200, 150);
    const Brush blue(MakeColour(0, 0, 255), 0.5);
    c.DrawRectangle(140, 110, 210, 160, nullptr, &blue);
    c.Restore();
}

}  // namespace

TEST(CanvasReferenceTest, PrimitivesMatchTheReferenceImage)
{
    ImageSurface img(200, 150);
    {
        Canvas c(img);
        DrawScene(c);
        ASSERT_TRUE(c.Ok()) << c.Error();
    }
    const std::string reference = std::string(BRANTLOW_TEST_DATA) + "/canvas/primitives.png";
    const char* update = std::getenv("BRANTLOW_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        std::string error;
        ASSERT_TRUE(img.WritePng(reference, &error)) << error;
    }
    auto ref = ImageSurface::ReadPng(reference);
    ASSERT_TRUE(ref->Ok()) << reference << ": " << ref->Error();
    ASSERT_EQ(ref->Width(), img.Width());
    ASSERT_EQ(ref->Height(), img.Height());
    int differing = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const std::uint32_t a = img.PixelRgb(x, y), b = ref->PixelRgb(x, y);
            for (int shift : {0, 8, 16}) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > 24 || d < -24) {
                    ++differing;
                    break;
                }
            }
        }
    // Antialiasing may differ a little between Cairo versions.
    EXPECT_LE(differing, img.Width() * img.Height() / 200) << differing << " pixels differ";
}

}  // namespace canvas_reference_test
