// The catchment areas: the current surface divided into the areas that
// drain to the same outlet. A square raster is laid over the surface, each
// cell at its centre's height (or at the lowest ground within it where a
// channel narrower than a cell runs through it); its depressions are filled so that water can leave
// every cell, every cell drains to its lowest lower neighbour, and the cells that drain off the
// surface become outlets, each with the cells upstream of it as one
// catchment (numbered from 0, outlets in row-major order).
//
// Nothing of it is stored in the job file; it keeps the last computation.
#pragma once

#include <vector>

#include "hydrology/HydrologyRaster.h"

struct Matrix3x2D;
namespace platform {
class Canvas;
}

namespace hydrology {

class CCatchmentAreas {
public:
    // Neighbour codes (row offset, column offset): 0 (-1,-1), 1 (0,-1),
    // 2 (+1,-1), 3 (+1,0), 4 (+1,+1), 5 (0,+1), 6 (-1,+1), 7 (-1,0).
    static constexpr int kRowOffset[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int kColumnOffset[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

    struct CellCA {
        int row = 0;
        int column = 0;
        double height = 0;         // working height, raised by the filling
        double sampledHeight = 0;  // as sampled
        int flowCode = 0;          // 0..7: the neighbour it drains to; -1 none
        int catchment = 0;         // from 0; -1 none
    };

    // A new raster of about n cells along the longer side over the box,
    // heights from the function (kUndefinedCell where it has none). False,
    // with the raster emptied, when no raster can be laid (see LayRaster).
    bool BuildGrid(const ModelExtents& box, const HeightFunction& height, int n);
    // Over the model's triangles: each cell at the current surface's height
    // at its centre, or at the lowest ground within it where a channel
    // narrower than a cell runs through it (ChannelCellHeights); defined
    // where its centre lies on the surface.
    bool BuildGrid(FormTri& model, int n);
    // A priority flood from the border that fills every depression and gives
    // flat ground a fall of 0.001 per cell.
    bool FillSinks();
    // Defined cells without a strictly lower neighbour.
    int CountSinks() const;
    bool SetFlowDirections();
    bool LabelCatchments();
    // The defined cells in ten colours by catchment, outlined and filled.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips) const;

    // Below -990: no surface there (raised by the filling or not).
    static bool IsUndefined(double height) { return height < -990; }
    const CellCA& At(int row, int column) const
    {
        return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                     static_cast<size_t>(column)];
    }
    bool Inside(int row, int column) const
    {
        return row >= 0 && row < rows && column >= 0 && column < columns;
    }
    // One more than the largest catchment number.
    int CatchmentCount() const;

    std::vector<CellCA> cells;  // row by row
    double originX = 0, originY = 0;
    double cellSize = 0;
    int columns = 0, rows = 0;

private:
    CellCA& Cell(int row, int column)
    {
        return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                     static_cast<size_t>(column)];
    }
};

}  // namespace hydrology
