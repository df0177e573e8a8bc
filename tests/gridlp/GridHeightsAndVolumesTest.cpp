// The grid values the grid display shows: cell areas and volumes from the
// four corners of each cell, node heights at the cell centres or on the grid
// lines, all from one triangle model.
#include <gtest/gtest.h>

#include "gridlp/GradingGrid.h"
#include "gridlp/GridHeightsAndVolumes.h"
#include "surface/Tria.h"
#include "tests/support/SurfaceTestJob.h"

namespace {

using gridlp::CGrid;

// A 100 x 100 square of two triangles, natural 10 and the given design height.
class GridHeightsAndVolumesTest : public SurfaceTestJob {
protected:
    void Square(float design)
    {
        Add(1, 0, 0, 10.0f, design);
        Add(2, 100, 0, 10.0f, design);
        Add(3, 100, 100, 10.0f, design);
        Add(4, 0, 100, 10.0f, design);
        Index();
        Bind(m_model);
        m_model.SetModelNumber(1);
        m_model.AddTriangle(1, 2, 3);
        m_model.AddTriangle(1, 3, 4);
    }
    static CGrid Grid(double originX, double extent, double cell)
    {
        CGrid g = CGrid::Default(originX, 0);
        g.m_extentX = g.m_extentY = extent;
        g.m_cellX = g.m_cellY = cell;
        return g;
    }
    Tria m_model;
};

struct CellCase {
    const char* name;
    float design;
    double originX;
    double area, cut, fill;  // of cell (0, 0)
};

class GridCellVolumesTest : public GridHeightsAndVolumesTest,
                            public testing::WithParamInterface<CellCase> {};

TEST_P(GridCellVolumesTest, EachCornerOnTheSurfaceCountsAQuarterOfTheCell)
{
    const CellCase& c = GetParam();
    Square(c.design);
    CGrid g = Grid(c.originX, 100, 50);
    gridlp::SetGridHeightsAndVolumes(g, m_model);
    ASSERT_EQ(g.m_cellArea.size(), 4u);
    EXPECT_NEAR(g.m_cellArea[0], c.area, 1e-6);
    EXPECT_NEAR(g.m_cellCut[0], c.cut, 1e-3);
    EXPECT_NEAR(g.m_cellFill[0], c.fill, 1e-3);
    EXPECT_NEAR(g.m_cellNet[0], c.cut + c.fill, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridCellVolumesTest,
    testing::Values(CellCase{"FillInside", 11.0f, 0, 2500, 0, 2500},
                    CellCase{"CutInside", 9.0f, 0, 2500, -2500, 0},
                    CellCase{"OnGrade", 10.0f, 0, 2500, 0, 0},
                    // Cell 0 spans 75..125: its two western corners lie on the surface.
                    CellCase{"HalfOffTheSurface", 11.0f, 75, 1250, 0, 1250},
                    // No design heights: no corner counts.
                    CellCase{"NoDesign", 1e15f, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST_F(GridHeightsAndVolumesTest, NodesFollowTheHeightModeAndEarlierValuesGo)
{
    Square(12.0f);
    CGrid g = Grid(0, 100, 50);
    g.m_cellArea.assign(9, 99.0);
    g.m_nodeNatural.assign(9, -7.0);
    gridlp::SetGridHeightsAndVolumes(g, m_model);
    // Cell centres: 2 x 2 nodes at 25 and 75.
    ASSERT_EQ(g.m_nodeNatural.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(g.m_nodeNatural[k], 10.0, 1e-4) << k;
        EXPECT_NEAR(g.m_nodeDesign[k], 12.0, 1e-4) << k;
    }
    EXPECT_EQ(g.m_cellArea.size(), 4u);
    // Grid edges: 3 x 3 nodes from the origin; the middle one is (50, 50).
    g.m_heightMode = CGrid::kGridEdges;
    gridlp::SetGridHeightsAndVolumes(g, m_model);
    ASSERT_EQ(g.m_nodeNatural.size(), 9u);
    EXPECT_NEAR(g.m_nodeNatural[4], 10.0, 1e-4);
    EXPECT_NEAR(g.m_nodeDesign[4], 12.0, 1e-4);
}

TEST_F(GridHeightsAndVolumesTest, CellsTooSmallToCountAreLeftEmpty)
{
    Square(11.0f);
    CGrid g = Grid(0, 100, 0.001);
    gridlp::SetGridHeightsAndVolumes(g, m_model);
    EXPECT_TRUE(g.m_cellArea.empty());
    EXPECT_TRUE(g.m_nodeNatural.empty());
}

}  // namespace
