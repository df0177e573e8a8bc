/*
 * Samples the triangle model at the grid's corners and nodes and stores the results in the grid.
 * Both functions walk the grid in its own axes and convert each position with Point before asking
 * the model for heights. SetGridHeightsAndVolumes clears the cells, lets SetGridCellVolumes fill
 * them and then does the nodes.
 */
#include "gridlp/GridHeightsAndVolumes.h"

#include <cmath>
#include <cstddef>

#include "gridlp/GradingGrid.h"
#include "surface/Tria.h"

namespace gridlp {

namespace {

// A missing height is a very large number, so it is told by size; NaN and infinity count as
// missing too.
bool HasValue(double v)
{
    return std::isfinite(v) && std::fabs(v) < CGrid::kNoValueLimit;
}

}  // namespace

void SetGridCellVolumes(CGrid& g, Tria& model)
{
    // The lists are sized and zeroed before the cell size is checked, so a refused grid holds
    // zeros and no old volumes.
    const std::size_t n =
        static_cast<std::size_t>(g.Columns()) * static_cast<std::size_t>(g.Rows());
    for (auto* list : {&g.m_cellArea, &g.m_cellCut, &g.m_cellFill, &g.m_cellNet})
        list->assign(n, 0.0);
    const double W = g.m_cellX, H = g.m_cellY;
    if (!(W >= CGrid::kMinCellSize) || !(H >= CGrid::kMinCellSize)) return;
    const double quarter = W * H / 4.0;

    // Cells, by their centres.
    int c = 0;
    for (double x = W / 2; x < g.m_extentX - 0.001; x += W, ++c) {
        int r = 0;
        for (double y = H / 2; y < g.m_extentY - 0.001; y += H, ++r) {
            double area = 0, cut = 0, fill = 0, net = 0;
            const double corners[4][2] = {{x - W / 2, y - H / 2},
                                          {x - W / 2, y + H / 2},
                                          {x + W / 2, y + H / 2},
                                          {x + W / 2, y - H / 2}};
            for (const auto& corner : corners) {
                double wx = 0, wy = 0;
                g.Point(corner[0], corner[1], wx, wy);
                const double natural = model.NaturalHeightAt(wx, wy);
                const double design = model.DesignHeightAt(wx, wy);
                if (!HasValue(natural) || !HasValue(design)) continue;
                // For a 20 by 20 cell a quarter is 100. Corner differences of 0.5, 0.5, -0.2 and
                // one missing height give fill 100, cut -20, net 80 and area 300.
                const double d = (design - natural) * quarter;
                net += d;
                (d < 0 ? cut : fill) += d;
                area += quarter;
            }
            g.SetCellValues(c, r, area, cut, fill, net);
        }
    }
}

void SetGridHeightsAndVolumes(CGrid& g, Tria& model)
{
    g.ResetCellValues();
    SetGridCellVolumes(g, model);
    const double W = g.m_cellX, H = g.m_cellY;
    if (!(W >= CGrid::kMinCellSize) || !(H >= CGrid::kMinCellSize)) return;

    // Nodes.
    g.ResetNodeValues();
    int c = 0;
    const bool onLines = g.m_heightMode == CGrid::kGridEdges;
    // With an extent of 90 and cells of 30, nodes on the lines fall at 0, 30, 60 and 90, and nodes
    // at the centres at 15, 45 and 75.
    for (double x = onLines ? 0.0 : W / 2; x < g.m_extentX + 0.001; x += W, ++c) {
        int r = 0;
        for (double y = onLines ? 0.0 : H / 2; y < g.m_extentY + 0.001; y += H, ++r) {
            double wx = 0, wy = 0;
            g.Point(x, y, wx, wy);
            // Missing heights are passed on as they come; LayOutGrid leaves such nodes out when
            // drawing.
            g.SetNodeValues(c, r, model.NaturalHeightAt(wx, wy), model.DesignHeightAt(wx, wy));
        }
    }
}

}  // namespace gridlp
