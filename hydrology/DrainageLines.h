// The drainage-line model: where water runs over the natural or the design
// surface of the job. It holds two kinds of result for each surface: lines
// traced down the steepest slope from start points ("Rolling Ball"), and the
// flow links and ponds of a raster laid over the surface ("Tributary": cells
// routed to their steepest lower neighbour, flow accumulated downstream, the
// cells above a threshold giving links, the filled cells giving ponds).
//
// The plan view owns one model and sets the surface flags (never both)
// before every use; each operation works on the results of the surface they
// name. Nothing of the model is stored in the job file.
//
// Plan coordinates (X east, Y north) and heights are in the job's length unit.
#pragma once

#include <cstdint>
#include <vector>

#include "hydrology/Tributaries.h"

namespace hydrology {

// A raster cell: its ground height (-999 where the surface is undefined),
// accumulated flow and the direction code (0 to 7) of its lower neighbour,
// -1 for none. Codes: 0 (col-1,row-1), 1 (col-1,row), 2 (col-1,row+1),
// 3 (col,row+1), 4 (col+1,row+1), 5 (col+1,row), 6 (col+1,row-1), 7 (col,row-1).
struct Cell {
    int row = 0;
    int col = 0;
    double z = 0;
    double flow = 0;
    int dir = 0;
};

// A cell (x1, y1) flowing to the cell (x2, y2), with the accumulated flows of both.
struct FlowLink {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    double flow = 0;
    double downFlow = 0;
};

// A filled cell: opposite corners of its square and the fill depth.
struct PondNode {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    double depth = 0;
};

// The flow links and ponds of one surface as the exports take them: per link
// its class (5, 4, 3, 2 or 1 as its downstream flow exceeds 0.8, 0.6, 0.4 or
// 0.2 of the largest flow, or not) and ends; per pond its corners.
struct ExportLines {
    std::vector<std::int16_t> classes;
    std::vector<double> x1, y1, x2, y2;
    std::vector<double> pondX1, pondY1, pondX2, pondY2;
};

class CDrainageLines {
public:
    // A traced line ends with one entry whose X and Y are both this.
    static constexpr double kSeparator = 1e15;

    // Whether the current surface was traced since the last grid calculation:
    // its traces are then what the model shows, and the export gives nothing.
    bool IsTraceMode() const;

    // Appends the current surface's links (class and ends) and then its
    // ponds (corners) to the caller's lists; appends nothing in trace mode.
    void GetLinesForExport(std::vector<std::int16_t>& classes, std::vector<double>& x1,
                           std::vector<double>& y1, std::vector<double>& x2,
                           std::vector<double>& y2, std::vector<double>& pondX1,
                           std::vector<double>& pondY1, std::vector<double>& pondX2,
                           std::vector<double>& pondY2) const;
    void GetLinesForExport(ExportLines& out) const
    {
        GetLinesForExport(out.classes, out.x1, out.y1, out.x2, out.y2, out.pondX1, out.pondY1,
                          out.pondX2, out.pondY2);
    }
    // The export class of a downstream flow against the largest flow.
    static std::int16_t FlowClass(double downFlow, double maxFlow);

    // Sets the surface flags: the design surface's results, or the natural one's.
    void UseSurface(bool design)
    {
        isDesign = design;
        isNatural = !design;
    }
    // The plan's Esc: no tributary stays selected.
    void ClearTributarySelections() { tributaries.ClearSelections(); }
    // A left press of the plan's selection chain at client pixel (x, y):
    // offered to the tributaries; true when one was hit.
    bool OnLButtonDown(const planview::ViewConversion& view, int x, int y)
    {
        return tributaries.HitTest(view, x, y);
    }

    // ---- the model -----------------------------------------------------------------
    int naturalTraced = 0;  // 1 once a line was traced on the natural surface
    int designTraced = 0;   // 1 once a line was traced on the design surface
    bool isNatural = false;
    bool isDesign = false;
    bool showPonding = false;
    std::vector<double> naturalTraceX, naturalTraceY;
    std::vector<double> designTraceX, designTraceY;
    std::vector<FlowLink> naturalLinks;
    std::vector<PondNode> naturalPonds;
    std::vector<FlowLink> designLinks;
    std::vector<PondNode> designPonds;
    std::vector<Cell> cells;          // row by row: (r, c) at r * cols + c
    double maxFlow = 0;               // of the last grid calculation, whatever its surface
    double originX = 0, originY = 0;  // lower-left grid node
    double cellSize = 0;
    int rows = 0, cols = 0;
    int threshold = 0;           // flow above which a cell gives a link
    CTributaryList tributaries;  // of the last grid calculation, whatever its surface

private:
    const std::vector<FlowLink>* CurrentLinks() const;
    const std::vector<PondNode>* CurrentPonds() const;
};

}  // namespace hydrology
