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
#include <string>
#include <vector>

#include "hydrology/HydrologyRaster.h"
#include "hydrology/Tributaries.h"

class CBrantlowDoc;
struct Matrix3x2D;
namespace platform {
class Canvas;
}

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

// The C library's random numbers of the program the drainage lines come
// from: state x 214013 + 2531011 (mod 2^32), bits 16 to 30 of the new state;
// the state starts at 1, so every program start repeats the same starts.
class CStartPointRandom {
public:
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state = 1;
};
// The program's one sequence of the Rolling Ball start points.
CStartPointRandom& StartPointRandom();

class CDrainageLines {
public:
    // A traced line ends with one entry whose X and Y are both this.
    static constexpr double kSeparator = 1e15;
    // Direction codes as (column offset, row offset), in the order the
    // neighbours are met: lower column first, then lower row.
    static constexpr int kDirColumn[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int kDirRow[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

    // ---- Rolling Ball ------------------------------------------------------------
    // Empties the current surface's traces.
    void ClearTraces();
    // Traces one line of steepest descent from (x, y) over the model's
    // triangles (at most 500 steps) and appends it to the current traces,
    // ended by a separator; a start off the surface gives the separator alone.
    void TraceLine(FormTri& model, double x, double y);
    // The line count of a Rolling Ball run: outside 10..10000 it is 100.
    static int RollingBallLineCount(int asked);
    // A Rolling Ball run over the box: the current traces emptied, then
    // `lines` start points drawn from the sequence and traced.
    void TraceRandomLines(FormTri& model, const ModelExtents& points, int lines,
                          CStartPointRandom& random);

    // ---- Tributary ---------------------------------------------------------------
    // The grid method for the current surface over the box, heights from the
    // function: raster, flow routing, links, ponds and tributaries. False,
    // nothing changed, when no raster can be laid (LayRaster).
    bool CalculateGrid(const ModelExtents& box, const HeightFunction& height, int gridCount,
                       int thresholdCount);
    // On the job: the current kind's surface with triangles is selected
    // (natural or design by the flags), sampled with that kind's heights.
    // False with the reason for the user when it cannot run.
    bool CalculateGrid(CBrantlowDoc& doc, int gridCount, int thresholdCount, std::string& refusal);
    // Filling, directions, accumulation, links and ponds of `cells` into `routed`.
    void RouteFlow();
    // The directions (steepest drop, diagonals over sqrt(2)) and the
    // accumulated flow (cells upstream) of a raster as it stands, row by row.
    static void RouteD8(std::vector<Cell>& raster, int rows, int cols);
    // The current surface's links chained into tributaries, split at junctions.
    void BuildTributaryChains();
    // Both coordinates within 0.001.
    static bool SamePoint(double x1, double y1, double x2, double y2);

    // ---- drawing -----------------------------------------------------------------
    // The tributaries; then the ponds (grid mode, when shown) or the traces
    // (trace mode) of the current surface.
    void Draw(platform::Canvas& canvas, const Matrix3x2D& toDips);

    const std::vector<FlowLink>& Links() const
    {
        static const std::vector<FlowLink> none;
        const auto* l = CurrentLinks();
        return l ? *l : none;
    }
    const std::vector<PondNode>& Ponds() const
    {
        static const std::vector<PondNode> none;
        const auto* p = CurrentPonds();
        return p ? *p : none;
    }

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
    std::vector<Cell> cells;   // row by row: (r, c) at r * cols + c; sampled heights
    std::vector<Cell> routed;  // the last routing: filled heights, directions, flows
    std::vector<std::vector<TributaryPt>> chains;  // links chained, downstream first
    double maxFlow = 0;               // of the last grid calculation, whatever its surface
    double originX = 0, originY = 0;  // lower-left grid node
    double cellSize = 0;
    int rows = 0, cols = 0;
    int threshold = 0;           // flow above which a cell gives a link
    CTributaryList tributaries;  // of the last grid calculation, whatever its surface

private:
    const std::vector<FlowLink>* CurrentLinks() const;
    const std::vector<PondNode>* CurrentPonds() const;
    std::vector<FlowLink>* CurrentLinks();
    std::vector<PondNode>* CurrentPonds();
    std::vector<double>* CurrentTraceX();
    std::vector<double>* CurrentTraceY();
    void AppendTracePoint(double x, double y);
};

}  // namespace hydrology
