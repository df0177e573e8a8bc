// Pipes drawn offscreen and probed pixel by pixel: the line by kind, state
// and size runs, the markers, the name's side and turn, the nodes, the
// catchment cells, the legend, the printed path and the hidden network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "pipes/Pipes.h"
#include "platform/Canvas.h"
#include "tests/pipes/PipeTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using platform::Canvas;
using platform::Colour;
using platform::ImageSurface;
using platform::MakeColour;

namespace {

constexpr Colour kWhite = 0xFFFFFF;
const Colour kRed = MakeColour(255, 0, 0);
const Colour kPurple = MakeColour(128, 0, 128);

// World (x, y) is pixel (s x, 400 - s y).
Matrix3x2D Flip(double s = 1)
{
    Matrix3x2D m;
    m.m11 = s;
    m.m22 = -s;
    m.dy = 400;
    return m;
}

struct Drawn {
    Drawn() : image(400, 400) { image.Fill(kWhite); }
    ~Drawn()
    {
        static int n = 0;
        if (std::getenv("PIPE_DRAWING_DUMP"))
            image.WritePng("/tmp/pipe-drawing-" + std::to_string(n++) + ".png");
    }
    void Draw(const std::function<void(Canvas&)>& draw)
    {
        Canvas canvas(image);
        draw(canvas);
    }
    Colour At(int x, int y) const { return image.PixelColour(x, y); }
    // Pixels of a colour (within 40 in each channel) in a box.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Colour)>& is) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += is(At(x, y)) ? 1 : 0;
        return n;
    }
    ImageSurface image;
};

bool Near(Colour a, Colour b, int tolerance = 40)
{
    return std::abs(platform::ColourRed(a) - platform::ColourRed(b)) <= tolerance &&
           std::abs(platform::ColourGreen(a) - platform::ColourGreen(b)) <= tolerance &&
           std::abs(platform::ColourBlue(a) - platform::ColourBlue(b)) <= tolerance;
}

bool Dark(Colour c)
{
    return platform::ColourRed(c) < 90 && platform::ColourGreen(c) < 90 &&
           platform::ColourBlue(c) < 90;
}

CPipe Designed(CPipe p)
{
    p.designChainages = {0, 1};
    p.designHeights = {1, 1};
    p.solved = true;
    return p;
}

TEST(PipeDrawing, TheLineByKindAndStateDashedWhenSelected)
{
    CPipe main = Designed(pipetest::Line({20, 380}, {200, 200}));
    main.kind = CPipe::kMain;
    Drawn plain;
    plain.Draw([&](Canvas& c) { main.Draw(c, Flip(), false); });
    // Red and 3 wide, solid along its length.
    EXPECT_EQ(plain.At(101, 200), kRed);
    EXPECT_EQ(plain.At(101, 199), kRed);
    EXPECT_EQ(plain.At(101, 203), kWhite);
    EXPECT_EQ(plain.Count(25, 200, 375, 200, [](Colour c) { return c == kWhite; }), 0);

    main.selected = true;
    main.FitNodeFlags();
    main.nodeFlags[1] = 1;
    Drawn selected;
    selected.Draw([&](Canvas& c) { main.Draw(c, Flip(), false); });
    // Dashed 5 on, 2 off in stroke widths: gaps along the line.
    EXPECT_GT(selected.Count(30, 200, 370, 200, [](Colour c) { return c == kWhite; }), 10);
    // The nodes' squares: black while unmarked, cyan when marked.
    EXPECT_GT(selected.Count(16, 196, 24, 204, Dark), 3);
    EXPECT_GT(selected.Count(376, 196, 384, 204,
                             [](Colour c) {
                                 return platform::ColourRed(c) < 150 &&
                                        platform::ColourGreen(c) > 150 &&
                                        platform::ColourBlue(c) > 150;
                             }),
              3);

    CPipe lateral = Designed(pipetest::Line({20, 380}, {100, 100}));
    lateral.kind = 7;  // any other kind draws as a lateral
    Drawn green;
    green.Draw([&](Canvas& c) { lateral.Draw(c, Flip(), false); });
    EXPECT_GT(green.Count(100, 299, 102, 301,
                          [](Colour c) {
                              return platform::ColourGreen(c) > platform::ColourRed(c) + 40 &&
                                     platform::ColourGreen(c) > platform::ColourBlue(c) + 40;
                          }),
              0);
}

TEST(PipeDrawing, SizeRunsColourTheLineAndItsChevrons)
{
    // Runs of 30 and 42 along a submain 72 long, 5 pixels a unit.
    CPipe sub = Designed(pipetest::Line({4, 76}, {40, 40}));
    sub.kind = CPipe::kSubmain;
    sub.sizeRunLengths = {30, 42};
    sub.sizeRunColours = {MakeColour(0, 0, 255), MakeColour(255, 0, 255)};
    sub.sizeRunDiameters = {100, 150};
    Drawn d;
    d.Draw([&](Canvas& c) { sub.Draw(c, Flip(5), false); });
    EXPECT_EQ(d.At(100, 200), MakeColour(0, 0, 255));
    EXPECT_EQ(d.At(300, 200), MakeColour(255, 0, 255));
    auto run = [](Colour want) { return [want](Colour c) { return Near(c, want); }; };
    // The chevrons 10 along (pixel 70) and 40 along (pixel 220) in their
    // run's colour, opening away from the outlet.
    EXPECT_GT(d.Count(72, 192, 78, 197, run(MakeColour(0, 0, 255))), 0);
    EXPECT_GT(d.Count(222, 192, 228, 197, run(MakeColour(255, 0, 255))), 0);
    EXPECT_EQ(d.Count(62, 192, 68, 197, [](Colour c) { return c != kWhite; }), 0);
}

TEST(PipeDrawing, AnUndesignedPipeShowsCrossesBetweenItsChevronsAndSaysSo)
{
    CPipe p = pipetest::Line({20, 380}, {200, 200}, "lat");
    p.kind = CPipe::kLateral;
    EXPECT_EQ(p.LabelText(), "lat !!!!");
    Drawn d;
    d.Draw([&](Canvas& c) { p.Draw(c, Flip(), false); });
    // Crosses 5 across at 10, 30, 50 ...; a chevron at 20.
    EXPECT_GT(d.Count(25, 193, 35, 197, [](Colour c) { return Near(c, kPurple); }), 0);
    EXPECT_EQ(d.Count(35, 193, 45, 197, [](Colour c) { return Near(c, kPurple); }), 0);
    // Designed and solved: no crosses at all.
    CPipe designed = Designed(p);
    EXPECT_EQ(designed.LabelText(), "lat");
    Drawn e;
    e.Draw([&](Canvas& c) { designed.Draw(c, Flip(), false); });
    EXPECT_EQ(e.Count(0, 0, 399, 399, [](Colour c) { return Near(c, kPurple); }), 0);
}

TEST(PipeDrawing, TheNameSitsBesideTheMiddleAndIsNeverUpsideDown)
{
    struct Case {
        std::vector<double> x, y;
        int x0, y0, x1, y1;      // where the text lies (pixels)
        int ox0, oy0, ox1, oy1;  // the other side, empty
    };
    // East: above the line; north: left of it (reading up); south: right of
    // it (reading down); west: above, as east.
    const Case cases[] = {
        {{100, 300}, {200, 200}, 150, 180, 250, 198, 150, 203, 250, 230},
        {{200, 200}, {100, 300}, 170, 150, 198, 250, 203, 150, 230, 250},
        {{200, 200}, {300, 100}, 203, 150, 230, 250, 170, 150, 198, 250},
        {{300, 100}, {200, 200}, 150, 180, 250, 198, 150, 203, 250, 230},
    };
    for (const Case& k : cases) {
        CPipe p = Designed(pipetest::Line(k.x, k.y, "Main Pipe"));
        p.kind = CPipe::kMain;
        p.showName = true;
        Drawn d;
        d.Draw([&](Canvas& c) { p.Draw(c, Flip(), false); });
        EXPECT_GT(d.Count(k.x0, k.y0, k.x1, k.y1, Dark), 20) << k.x[1] << "," << k.y[1];
        EXPECT_EQ(d.Count(k.ox0, k.oy0, k.ox1, k.oy1, Dark), 0) << k.x[1] << "," << k.y[1];
    }
}

TEST(PipeDrawing, CatchmentCellsAndTheCorridorInTheCatchmentColour)
{
    CPipe p = pipetest::Line({100, 200}, {100, 100});
    p.catchmentOriginX = 100;
    p.catchmentOriginY = 120;
    p.catchmentColumns = 10;
    p.catchmentRows = 10;
    p.catchmentCellWidth = p.catchmentCellHeight = 10;
    p.catchmentCells = {0, 12};  // (row 0, column 0) and (row 1, column 2)
    p.SetCatchmentColour(MakeColour(255, 0, 0), 1.0f);
    std::vector<double> cx, cy;
    p.GetCorridor(cx, cy, 5);
    Drawn d;
    d.Draw([&](Canvas& c) { p.DrawCatchment(c, Flip()); });
    // 255 / 256 of full red.
    EXPECT_TRUE(Near(d.At(105, 275), MakeColour(254, 0, 0), 1));
    EXPECT_TRUE(Near(d.At(125, 265), MakeColour(254, 0, 0), 1));
    EXPECT_EQ(d.At(115, 275), kWhite);
    // The corridor's edge 5 below the pipe.
    EXPECT_GT(
        d.Count(150, 304, 150, 306, [](Colour c) { return Near(c, MakeColour(254, 0, 0), 130); }),
        0);
    EXPECT_EQ(d.At(150, 302), kWhite);
}

TEST(PipeDrawing, TheNetworkDrawsTheLegendAndNothingWhileHidden)
{
    CPipes network;
    network.pipes.push_back(pipetest::MakePipe("m", {20, 380}, {100, 100}));
    network.showDiameters = true;
    Drawn titleOnly;
    titleOnly.Draw([&](Canvas& c) { network.Draw(c, Flip(), false); });
    EXPECT_GT(titleOnly.Count(30, 15, 130, 25, Dark), 10);
    EXPECT_EQ(titleOnly.Count(30, 36, 50, 52, [](Colour c) { return c != kWhite; }), 0);

    pipes::PipeBOM size;
    size.diameter = 100;
    size.description = "slotted";
    size.colour = MakeColour(0, 0, 255);
    network.pipeRecords.push_back(size);
    Drawn legend;
    legend.Draw([&](Canvas& c) { network.Draw(c, Flip(), false); });
    EXPECT_EQ(legend.At(40, 44), MakeColour(0, 0, 255));
    EXPECT_GT(legend.Count(55, 35, 150, 46, Dark), 5);

    network.SetShown(false);
    Drawn hidden;
    hidden.Draw([&](Canvas& c) {
        network.Draw(c, Flip(), false);
        network.DrawGdi(c, Flip(), 1.0, platform::Font("Arial", 10));
    });
    EXPECT_EQ(hidden.Count(0, 0, 399, 399, [](Colour c) { return c != kWhite; }), 0);
}

TEST(PipeDrawing, ThePrintedPipeHasThePenOfItsStateAndKind)
{
    CPipe main = pipetest::Line({20, 380}, {200, 200}, "m");
    main.kind = CPipe::kMain;
    Drawn d;
    d.Draw([&](Canvas& c) { main.DrawGdi(c, Flip(), 1.0, platform::Font("Arial", 10)); });
    // Red, 6 wide.
    EXPECT_EQ(d.At(101, 197), kRed);
    EXPECT_EQ(d.At(101, 202), kRed);
    // Locked: red, 1 wide.
    main.locked = true;
    Drawn locked;
    locked.Draw([&](Canvas& c) { main.DrawGdi(c, Flip(), 1.0, platform::Font("Arial", 10)); });
    EXPECT_EQ(locked.At(101, 197), kWhite);
    // The name at the first vertex, whatever the name switch.
    EXPECT_GT(locked.Count(20, 200, 60, 215, Dark), 5);
}

}  // namespace
