// The drain surface (strip triangles, contours, height at a point), the
// outline and edges, the recalculation chain, and the drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "drains/Drain.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::IsMissing;
using drains::kNoValue;
using draintest::GroundView;
using draintest::MakeDrain;

// One side of four section lines at n stations (x along the line index,
// y along the stations), heights 10 + line.
void FourLines(CDrain& d, int stations, int gapAt = -1)
{
    d.m_LeftEnabled = 1;
    d.m_RightEnabled = 0;
    d.m_LeftSectionLines.assign(12, {});
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < stations; ++i) {
            const bool gap = i == gapAt && k == 2;
            d.m_LeftSectionLines[3 * k].push_back(gap ? kNoValue : -k);
            d.m_LeftSectionLines[3 * k + 1].push_back(gap ? kNoValue : 10.0 * i);
            d.m_LeftSectionLines[3 * k + 2].push_back(10 + k);
        }
}

TEST(DrainSurface, StripsOfNeighbouringLinesBecomeTriangles)
{
    CDrain d;
    FourLines(d, 2);
    d.BuildTriangles();
    EXPECT_EQ(d.m_TriX1.size(), 6u);
    FourLines(d, 5);
    d.BuildTriangles();
    EXPECT_EQ(d.m_TriX1.size(), 6u * 4);
    // A gap in line 2 at station 2: its two strips bridge from station 1 to 3.
    FourLines(d, 5, 2);
    d.BuildTriangles();
    EXPECT_EQ(d.m_TriX1.size(), 6u * 4 - 4);
    bool bridged = false;
    for (std::size_t t = 0; t < d.m_TriX1.size(); ++t)
        bridged = bridged || (d.m_TriY1[t] == 10 && d.m_TriY2[t] == 30);
    EXPECT_TRUE(bridged);
    // A locked drain keeps them.
    d.m_Locked = 1;
    d.m_LeftSectionLines.clear();
    d.BuildTriangles();
    d.BuildContours();
    EXPECT_EQ(d.m_TriX1.size(), 6u * 4 - 4);
}

TEST(DrainSurface, ContoursAtTheInterval)
{
    CDrain d;
    d.m_TriX1 = {0}, d.m_TriY1 = {0}, d.m_TriZ1 = {10.0};
    d.m_TriX2 = {10}, d.m_TriY2 = {0}, d.m_TriZ2 = {10.5};
    d.m_TriX3 = {0}, d.m_TriY3 = {10}, d.m_TriZ3 = {11.0};
    d.m_MinContourInterval = 0.25;
    d.BuildContours();
    EXPECT_EQ(d.m_ContourLevels, (std::vector<double>{10.25, 10.5, 10.75}));
    // The one at 10.5 runs from corner 2 to the middle of the edge 1-3.
    EXPECT_DOUBLE_EQ(d.m_ContourX1[1], 10);
    EXPECT_DOUBLE_EQ(d.m_ContourY1[1], 0);
    EXPECT_DOUBLE_EQ(d.m_ContourX2[1], 0);
    EXPECT_DOUBLE_EQ(d.m_ContourY2[1], 5);
    d.m_MinContourInterval = 1e-7;
    d.BuildContours();
    EXPECT_TRUE(d.m_ContourLevels.empty());
}

// A box drain 2 deep on level ground, recalculated: the outline runs out
// along the outermost lines, the height inside a triangle is the design's,
// inside the outline off every triangle none.
TEST(DrainSurface, RecalculatedDrainHasItsSurfaceAndOutline)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98, 97};
    d->m_MinContourInterval = 0.5;
    GroundView view([](double, double) { return 100.0; });
    ASSERT_TRUE(d->Recalculate(view));
    std::vector<double> ox, oy;
    const int corners = d->GetOutline(ox, oy);
    EXPECT_EQ(corners, 20);
    EXPECT_NEAR(ox.front(), -24, 1e-6);
    EXPECT_NEAR(ox.back(), 24, 1e-6);
    // On the bottom, halfway: the grade line's height.
    EXPECT_NEAR(d->HeightAt(1, 50), 97.5, 1e-9);
    // On a batter: between the bottom edge and the ground.
    const double batter = d->HeightAt(-14, 50);
    EXPECT_GT(batter, 97.5);
    EXPECT_LT(batter, 100);
    EXPECT_EQ(d->HeightAt(-30, 50), kNoValue);
    EXPECT_FALSE(d->m_ContourLevels.empty());
    // Edges: the outermost point of each side at every station (at y = 30
    // the drain is 2.3 deep: the batters end 27 out).
    std::vector<double> lx, ly, rx, ry;
    d->GetEdges(lx, ly, rx, ry);
    ASSERT_EQ(lx.size(), 10u);
    EXPECT_NEAR(lx[3], -27, 1e-6);
    EXPECT_NEAR(rx[3], 27, 1e-6);

    // A one-sided drain's outline goes out along its outer line and back
    // along its first.
    d->m_RightEnabled = 0;
    ASSERT_TRUE(d->Recalculate(view));
    d->GetOutline(ox, oy);
    EXPECT_NEAR(ox.front(), -24, 1e-6);
    EXPECT_NEAR(ox.back(), 0, 1e-6);
}

TEST(DrainSurface, LockedDrainIsNotRecalculatedAndTheLockedChainUsesTheGround)
{
    platform::ScopedPrompt prompt;
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98, 98};
    // The design surface lies 1 below the ground.
    GroundView view([](double, double) { return 100.0; }, [](double, double) { return 99.0; });
    d->m_Locked = 1;
    EXPECT_FALSE(d->Recalculate(view));
    EXPECT_EQ(prompt->LastText(),
              "Drain has not been recalculated. It is locked.\r\nTo unlock it you must do an "
              "unmerge");
    EXPECT_EQ(d->GetStationCount(), 0);
    d->RecalculateLocked(view);
    EXPECT_EQ(d->m_Locked, 1);
    EXPECT_EQ(d->m_LeftIntersectSurface, 1);
    EXPECT_EQ(view.loaded(), 0);  // sampled on the natural surface
    std::vector<double> o, h;
    d->GetSectionProfile(1, o, h);
    ASSERT_FALSE(o.empty());
    EXPECT_NEAR(h.front(), 100, 1e-9);
    EXPECT_TRUE(d->m_ContourLevels.empty());
}

// The drawing: nothing for a hidden drain; a drawn drain puts its colours
// on the canvas (the alignment green when selected, the triangles teal).
TEST(DrainDrawing, DrawsWhatIsShown)
{
    auto d = MakeDrain({10, 10}, {10, 90});
    d->m_CorridorWidth = 20;
    d->m_GradeChainages = {0, 80};
    d->m_GradeHeights = {98, 98};
    GroundView view([](double, double) { return 100.0; });
    ASSERT_TRUE(d->Recalculate(view));
    // World (x, y) at (4x + 0.5, 400 - 4y): lines at whole world units fall
    // on pixel centres.
    const Matrix3x2D transform{4, 0, 0, -4, 0.5, 400};
    auto draw = [&](bool displayed, bool triangles) {
        auto image = std::make_unique<platform::ImageSurface>(400, 400);
        platform::Canvas canvas(*image);
        canvas.Clear(platform::MakeColour(255, 255, 255));
        d->m_Displayed = displayed;
        d->m_ShowTriangles = triangles;
        d->m_ShowContours = 0;
        d->Draw(canvas, transform, false);
        return image;
    };
    d->m_Selected = 1;
    EXPECT_EQ(draw(false, true)->PixelRgb(40, 150), 0xFFFFFFu);
    // The alignment along x = 10 (pixel 40), between two stations: green.
    EXPECT_EQ(draw(true, false)->PixelRgb(40, 150), 0x00FF00u);
    // The edges of the triangles along the bottom's edge x = 14: teal.
    EXPECT_EQ(draw(true, true)->PixelRgb(56, 150), 0x008080u);
    d->m_Selected = 0;
    d->m_Locked = 1;
    EXPECT_EQ(draw(true, false)->PixelRgb(40, 150), 0x0000FFu);
}

// Two banks traced from one seed run apart: their names are written on the
// sides they leave it by, not over each other.
TEST(DrainDrawing, DrainsLeavingOnePointWriteTheirNamesApart)
{
    GroundView view([](double, double) { return 100.0; });
    const Matrix3x2D transform{4, 0, 0, -4, 0.5, 400};
    struct Case {
        const char* description;
        std::vector<double> x1, y1, x2, y2;
    };
    for (const Case& c : {Case{"east and west", {50, 90}, {50, 50}, {50, 10}, {50, 50}},
                          Case{"north and south", {50, 50}, {50, 90}, {50, 50}, {50, 10}}}) {
        auto ink = [&](const std::vector<double>& x, const std::vector<double>& y,
                       const char* name) {
            auto d = MakeDrain(x, y);
            d->m_Name = name;
            d->m_CorridorWidth = 20;
            d->m_GradeChainages = {0, 40};
            d->m_GradeHeights = {98, 98};
            EXPECT_TRUE(d->Recalculate(view));
            d->m_Displayed = 1;
            d->m_ShowTriangles = 0;
            d->m_ShowContours = 0;
            auto image = std::make_unique<platform::ImageSurface>(400, 400);
            platform::Canvas canvas(*image);
            canvas.Clear(platform::MakeColour(255, 255, 255));
            d->Draw(canvas, transform, false);
            // The dark pixels of the name (the alignment is drawn in black too;
            // its pixels lie on the line through the seed).
            std::vector<char> dark(400 * 400, 0);
            for (int py = 0; py < 400; ++py)
                for (int px = 0; px < 400; ++px) {
                    const bool onLine = std::abs(px - 200) <= 3 || std::abs(py - 200) <= 3;
                    const std::uint32_t rgb = image->PixelRgb(px, py);
                    dark[py * 400 + px] = !onLine && (rgb >> 16 & 0xFF) < 100 &&
                                          (rgb >> 8 & 0xFF) < 100 && (rgb & 0xFF) < 100;
                }
            return dark;
        };
        const auto a = ink(c.x1, c.y1, "bank1_right0");
        const auto b = ink(c.x2, c.y2, "bank1_left0");
        int inkA = 0, inkB = 0, both = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            inkA += a[k];
            inkB += b[k];
            both += a[k] && b[k];
        }
        EXPECT_GT(inkA, 20) << c.description;
        EXPECT_GT(inkB, 20) << c.description;
        EXPECT_EQ(both, 0) << c.description;
    }
}

}  // namespace
