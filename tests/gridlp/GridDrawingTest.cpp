/*
 * Checks a grid's drawing at two levels: LayOutGrid turns a CGrid into lists of axes, lines,
 * labels and value texts in world units, and DrawGrid paints a grid on a canvas through a
 * world-to-pixel function. The first two tests read the lists and need no surface; the last one
 * draws and samples pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gridlp/GridDrawing.h"
#include "platform/Canvas.h"

using gridlp::CGrid;

TEST(GridDrawing, A300GridAt50HasItsLinesAndLabels)
{
    CGrid g = CGrid::Default(0, 0);
    g.m_originX = g.m_originY = 0;
    auto d = gridlp::LayOutGrid(g, {});
    EXPECT_DOUBLE_EQ(g.m_yBearing, 0.0);
    ASSERT_EQ(d.axes.size(), 2u);
    // Cells of 50 over 300 give six lines each way; the two lines through the origin are the axes
    // and are not counted here.
    ASSERT_EQ(d.lines.size(), 12u);  // 50..300 both ways, the far edges included
    EXPECT_NEAR(d.lines[5].x1, 300.0, 1e-9);
    ASSERT_EQ(d.columnLabels.size(), 6u);
    ASSERT_EQ(d.rowLabels.size(), 6u);
    EXPECT_EQ(d.columnLabels[0].text, "A");
    EXPECT_NEAR(d.columnLabels[0].x, 25.0, 1e-9);  // one unit outside the grid
    EXPECT_NEAR(d.columnLabels[0].y, -1.0, 1e-9);
    EXPECT_EQ(d.rowLabels[5].text, "6");
    EXPECT_NEAR(d.rowLabels[5].x, -1.0, 1e-9);
    EXPECT_NEAR(d.rowLabels[5].y, 275.0, 1e-9);
    // At 299.99 the line at 300 drops out both ways, which leaves 5 + 5.
    g.m_extentX = g.m_extentY = 299.99;
    EXPECT_EQ(gridlp::LayOutGrid(g, {}).lines.size(), 10u);
    // 1500 / 50 gives 30 columns: A to Z take indexes 0 to 25, and A1 to A4 take 26 to 29.
    g.m_extentX = 30 * 50;
    d = gridlp::LayOutGrid(g, {});
    EXPECT_EQ(d.columnLabels[26].text, "A1");
    EXPECT_EQ(d.columnLabels.back().text, "A4");
    g.m_cellX = 0.001;
    d = gridlp::LayOutGrid(g, {});
    EXPECT_TRUE(d.axes.empty() && d.lines.empty());
}

TEST(GridDrawing, ValuesTheirTextsAndColours)
{
    CGrid g = CGrid::Default(0, 0);
    g.m_originX = g.m_originY = 0;
    g.m_extentX = 280;
    g.m_cutColour = 0x0000FF;
    g.m_fillColour = 0xFF0000;
    g.m_valueDisplay = 1;  // Net
    g.ResetCellValues();
    // The arguments after the cell are area, cut, fill and net. Only row 0 is set, and the other
    // rows add no text.
    for (int i = 0; i < 5; ++i) g.SetCellValues(i, 0, 2500, -20, 7.6, i == 0 ? -12.4 : 0.0);
    auto d = gridlp::LayOutGrid(g, {true, false});
    ASSERT_EQ(d.values.size(), 5u);  // the strip beyond 250 has no cell
    EXPECT_EQ(d.values[0].text, "-12");
    EXPECT_EQ(d.values[0].colour, 0x0000FFu);
    EXPECT_EQ(d.values[1].text, "0");
    EXPECT_EQ(d.values[1].colour, 0xFF0000u);
    EXPECT_DOUBLE_EQ(d.values[0].x, 25.0);

    g.m_heightMode = CGrid::kGridEdges;
    g.ResetNodeValues();
    // The difference is design minus natural, here -0.004: the text rounds it but keeps the sign,
    // and its colour is not m_cutColour, which the cells use.
    g.SetNodeValues(0, 0, 10.004, 10.000);
    g.SetNodeValues(1, 0, 10.000, 10.010);
    // Five columns and six rows have 6 x 7 grid line crossings; 1e15 marks a height as missing.
    for (int k = 2; k < 6 * 7; ++k) g.SetNodeValues(k % 6, k / 6, 1e15, 1e15);
    d = gridlp::LayOutGrid(g, {false, true});
    ASSERT_GE(d.values.size(), 2u);
    EXPECT_EQ(d.values[0].text, "-0.00");
    EXPECT_EQ(d.values[0].colour, 0x00FF00u);
    EXPECT_EQ(d.values[1].text, "0.01");
    EXPECT_EQ(d.values[1].colour, 0xFF0000u);
    g.m_valueDisplay = 0;  // Full: natural, design, difference
    d = gridlp::LayOutGrid(g, {false, true});
    EXPECT_EQ(d.values[0].text, "10.00");
    EXPECT_EQ(d.values[0].slot, -1);
    EXPECT_EQ(d.values[2].text, "-0.00");
}

TEST(GridDrawing, DrawnToAnImageSurface)
{
    CGrid g = CGrid::Default(0, 0);
    g.m_originX = g.m_originY = 0;
    platform::ImageSurface surface(400, 400);
    {
        platform::Canvas canvas(surface);
        canvas.Clear(0xFFFFFF);
        // World (0, 0) at pixel (50, 350), Y up.
        gridlp::DrawGrid(canvas, g, {}, [](double wx, double wy, double& x, double& y) {
            x = 50.5 + wx;  // pixel centres: crisp one-pixel lines
            y = 350.5 - wy;
        });
    }
    // Dashed lime at the grid line x = 100 (pixel 150), within its first dash;
    // black on the X axis; white inside a cell.
    int lime = 0;
    // The scan covers 100 pixels, so a solid line would give about 100 hits.
    for (int y = 340; y > 240; --y)
        if (surface.PixelRgb(150, y) == 0x32CD32) ++lime;
    EXPECT_GT(lime, 20);
    EXPECT_LT(lime, 80);  // dashed, not solid
    EXPECT_EQ(surface.PixelRgb(210, 350), 0x000000u);
    EXPECT_EQ(surface.PixelRgb(175, 325), 0xFFFFFFu);
    // Some text below the X axis, where column A's label sits.
    int dark = 0;
    // Row 350 holds the axis, so the count starts just below it.
    for (int y = 351; y < 368; ++y)
        for (int x = 70; x < 100; ++x)
            if (surface.PixelRgb(x, y) != 0xFFFFFFu) ++dark;
    EXPECT_GT(dark, 5);
}
