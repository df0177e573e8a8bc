// What a grading grid draws, laid out in world units, and its drawing on a
// canvas: the two axes, the dashed grid lines, the handles of a selected
// grid, the column letters and row numbers, and the cell volumes or node
// heights.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gridlp/GradingGrid.h"

namespace platform {
class Canvas;
}

namespace gridlp {

struct GridDrawOptions {
    bool showCellVolumes = false;
    bool showNodeHeights = false;
    // A printed page: texts in Arial at the grid's cut text height (world
    // units, at least one device unit), grid lines dotted in pure green.
    bool printing = false;
};

struct GridDrawing {
    struct Line {
        double x1, y1, x2, y2;
    };
    struct Text {
        std::string text;
        double x, y;           // world point (values: truncated to whole units)
        std::uint32_t colour;  // 0x00BBGGRR
        // "Full" values: the multiple of the text offset added to the device
        // y (cells: cut +1, fill 0, net -1; nodes: natural -1, design 0,
        // difference +1); 0 for everything else.
        int slot;
    };
    std::vector<Line> axes, lines;
    std::vector<Text> columnLabels, rowLabels, values;
};

// Sets the Y bearing to the X bearing - 90 (as drawing always does), then lays
// the grid out; nothing when a cell size is below 0.01.
GridDrawing LayOutGrid(CGrid& grid, const GridDrawOptions& options);

// Draws on the canvas; worldToDevice converts world points to canvas units.
void DrawGrid(platform::Canvas& canvas, CGrid& grid, const GridDrawOptions& options,
              const std::function<void(double wx, double wy, double& x, double& y)>& worldToDevice);

}  // namespace gridlp
