// The drainage-line model: the traces, the grid method and the drawing.
#include "hydrology/DrainageLines.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

#include "document/BrantlowDoc.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace hydrology {

// Models surface runoff in two ways and draws the result. One way follows single paths downhill
// across the triangles from start points. The other samples heights onto a grid, fills the
// hollows, sends each cell's flow to its steepest neighbour and chains the stronger links into
// tributaries. The natural and design surfaces have separate links, ponds and traces, and the two
// surface flags pick the set in use, natural first. The cells, maxFlow and the tributaries are
// shared, so a new grid run replaces them. Traces and grid results exclude each other on export,
// and grid ponds are drawn only outside trace mode.
bool CDrainageLines::IsTraceMode() const
{
    return (isNatural && naturalTraced) || (isDesign && designTraced);
}

// Null when neither surface flag is set, so callers test the pointer before using it.
const std::vector<FlowLink>* CDrainageLines::CurrentLinks() const
{
    return isNatural ? &naturalLinks : isDesign ? &designLinks : nullptr;
}

const std::vector<PondNode>* CDrainageLines::CurrentPonds() const
{
    return isNatural ? &naturalPonds : isDesign ? &designPonds : nullptr;
}

// Five equal bands of maxFlow with strict limits, so a flow exactly on a limit falls in the lower
// class. With maxFlow 500, a flow of 450 gives 5, 350 gives 4 and 50 gives 1. A maxFlow of zero
// gives 1 for a zero flow.
std::int16_t CDrainageLines::FlowClass(double downFlow, double maxFlow)
{
    if (downFlow > 0.8 * maxFlow) return 5;
    if (downFlow > 0.6 * maxFlow) return 4;
    if (downFlow > 0.4 * maxFlow) return 3;
    if (downFlow > 0.2 * maxFlow) return 2;
    return 1;
}

// Appends to the caller's lists without clearing them. The five link lists grow together, as do
// the four pond lists, so one index describes one link or one pond. In trace mode nothing is
// added.
void CDrainageLines::GetLinesForExport(std::vector<std::int16_t>& classes, std::vector<double>& x1,
                                       std::vector<double>& y1, std::vector<double>& x2,
                                       std::vector<double>& y2, std::vector<double>& pondX1,
                                       std::vector<double>& pondY1, std::vector<double>& pondX2,
                                       std::vector<double>& pondY2) const
{
    if (IsTraceMode()) return;
    if (const auto* links = CurrentLinks())
        for (const FlowLink& l : *links) {
            // The class comes from the flow at the link's lower end, not from the cell it starts
            // in.
            classes.push_back(FlowClass(l.downFlow, maxFlow));
            x1.push_back(l.x1);
            y1.push_back(l.y1);
            x2.push_back(l.x2);
            y2.push_back(l.y2);
        }
    if (const auto* ponds = CurrentPonds())
        for (const PondNode& p : *ponds) {
            pondX1.push_back(p.x1);
            pondY1.push_back(p.y1);
            pondX2.push_back(p.x2);
            pondY2.push_back(p.y2);
        }
}

namespace {

// Finds the code whose entries in the two direction tables match the column and row step, so that
// a stored code leads back to the same neighbour. The -1 for no match is also the value RouteD8
// uses for a cell without outflow.
int DirectionCode(int dc, int dr)
{
    for (int k = 0; k < 8; ++k)
        if (CDrainageLines::kDirColumn[k] == dc && CDrainageLines::kDirRow[k] == dr) return k;
    return -1;
}

}  // namespace

// One generator shared by all callers, created at the first call. Its sequence runs on from one
// use to the next.
CStartPointRandom& StartPointRandom()
{
    static CStartPointRandom random;
    return random;
}

std::vector<FlowLink>* CDrainageLines::CurrentLinks()
{
    return isNatural ? &naturalLinks : isDesign ? &designLinks : nullptr;
}

std::vector<PondNode>* CDrainageLines::CurrentPonds()
{
    return isNatural ? &naturalPonds : isDesign ? &designPonds : nullptr;
}

std::vector<double>* CDrainageLines::CurrentTraceX()
{
    return isNatural ? &naturalTraceX : isDesign ? &designTraceX : nullptr;
}

std::vector<double>* CDrainageLines::CurrentTraceY()
{
    return isNatural ? &naturalTraceY : isDesign ? &designTraceY : nullptr;
}

// Adds x and y together or not at all, which keeps the two lists the same length. With no surface
// chosen the point is dropped.
void CDrainageLines::AppendTracePoint(double x, double y)
{
    std::vector<double>* tx = CurrentTraceX();
    std::vector<double>* ty = CurrentTraceY();
    if (!tx || !ty) return;
    tx->push_back(x);
    ty->push_back(y);
}

// Empties only the chosen surface's traces; the other surface keeps its own.
void CDrainageLines::ClearTraces()
{
    if (auto* x = CurrentTraceX()) x->clear();
    if (auto* y = CurrentTraceY()) y->clear();
}

// The tolerance of 0.001 applies to each axis by itself, not to the distance: points 0.0009 apart
// in both x and y still match.
bool CDrainageLines::SamePoint(double x1, double y1, double x2, double y2)
{
    return std::fabs(x1 - x2) < 0.001 && std::fabs(y1 - y2) < 0.001;
}

// A count outside 10 to 10000 is replaced by 100, not moved to the nearer limit: 5 and 20000 both
// give 100.
int CDrainageLines::RollingBallLineCount(int asked)
{
    return (asked < 10 || asked > 10000) ? 100 : asked;
}

// Walks from triangle to triangle, leaving each through the exit point FindExitEdge reports. The
// two point numbers a and b name the edge just reached; equal numbers mean the path hit a corner.
// The path ends where no next triangle or exit is found, or after 500 steps. Every way out appends
// a separator, so the next trace is never joined to this one.
void CDrainageLines::TraceLine(FormTri& model, double x, double y)
{
    int t = model.FindTriangle(x, y);
    if (t < 0) {
        AppendTracePoint(kSeparator, kSeparator);
        return;
    }
    if (isNatural) naturalTraced = 1;
    if (isDesign) designTraced = 1;
    double nx, ny, nz, ex, ey;
    std::int32_t a = 0, b = 0;
    double h = model.HeightAt(x, y);
    model.GetTriangleNormal(t, nx, ny, nz);
    if (!model.FindExitEdge(t, x, y, h, nx, ny, ex, ey, a, b)) {
        AppendTracePoint(kSeparator, kSeparator);
        return;
    }
    AppendTracePoint(x, y);
    AppendTracePoint(ex, ey);
    x = ex;
    y = ey;
    auto hasCorner = [&model](int s, std::int32_t p) {
        return model.GetP0(s) == p || model.GetP1(s) == p || model.GetP2(s) == p;
    };
    // The limit of 500 steps ends the loop even if the path keeps finding exits, for instance by
    // circling.
    for (int step = 0; step < 500; ++step) {
        if (a == b) {
            // Through a corner: the steepest way out among the triangles around it.
            double best = 1e15, bx = 0, by = 0;
            int bt = -1;
            std::int32_t ba = 0, bb = 0;
            // A corner can be shared by many triangles, so all of them are tried from the same
            // point. The slope is height change over distance, and the lowest value wins: a fall
            // of 2 over 10 gives -0.2 and beats a fall of 1 over 10.
            for (int s = 0; s < model.GetTriangleCount(); ++s) {
                if (model.IsDeleted(s) || !hasCorner(s, a)) continue;
                model.GetTriangleNormal(s, nx, ny, nz);
                h = model.HeightAt(x, y);
                std::int32_t pa = 0, pb = 0;
                if (!model.FindExitEdge(s, x, y, h, nx, ny, ex, ey, pa, pb)) continue;
                const double d = std::hypot(ex - x, ey - y);
                // An exit at the corner itself would make no progress, and dividing by a distance
                // near zero would give a meaningless slope.
                if (d <= 0.001) continue;
                const double slope = (model.HeightAt(ex, ey) - h) / d;
                if (slope < best) {
                    best = slope;
                    bx = ex;
                    by = ey;
                    bt = s;
                    ba = pa;
                    bb = pb;
                }
            }
            if (bt < 0) break;
            AppendTracePoint(bx, by);
            x = bx;
            y = by;
            t = bt;
            a = ba;
            b = bb;
        } else {
            int next = -1;
            // The next triangle is the other one holding both ends of the crossed edge. Leaving
            // out t keeps the path from stepping back into the triangle it came from; at an outer
            // edge none is found and the trace ends.
            for (int s = 0; s < model.GetTriangleCount() && next < 0; ++s)
                if (s != t && !model.IsDeleted(s) && hasCorner(s, a) && hasCorner(s, b)) next = s;
            if (next < 0) break;
            t = next;
            model.GetTriangleNormal(t, nx, ny, nz);
            h = model.HeightAt(x, y);
            if (!model.FindExitEdge(t, x, y, h, nx, ny, ex, ey, a, b)) break;
            AppendTracePoint(ex, ey);
            x = ex;
            y = ey;
        }
    }
    AppendTracePoint(kSeparator, kSeparator);
}

// Replaces the chosen surface's traces with new ones from random starts in the extents' rectangle.
// Starts lie on steps of one hundredth of each side: with minX 0 and maxX 200, a remainder of 37
// gives x = 74. A start off the triangles adds only a separator.
void CDrainageLines::TraceRandomLines(FormTri& model, const ModelExtents& points, int lines,
                                      CStartPointRandom& random)
{
    ClearTraces();
    for (int i = 0; i < RollingBallLineCount(lines); ++i) {
        const double x = points.minX + (points.maxX - points.minX) * (random.Next() % 100) / 100.0;
        const double y = points.minY + (points.maxY - points.minY) * (random.Next() % 100) / 100.0;
        TraceLine(model, x, y);
    }
}

// Samples the heights, then routes the flow, then builds the chains; each step reads what the one
// before left. If the raster can't be laid, it returns before changing anything, so the previous
// result stays.
bool CDrainageLines::CalculateGrid(const ModelExtents& box, const HeightFunction& height,
                                   int gridCount, int thresholdCount)
{
    RasterGeometry g;
    if (!LayRaster(box, gridCount, g)) return false;
    // Both trace flags are cleared, so the model leaves trace mode and the grid's links and ponds
    // can be exported.
    naturalTraced = designTraced = 0;
    threshold = thresholdCount;
    cells.clear();
    // RouteFlow appends to these lists, so without clearing them a second run would add to the
    // first one's links and ponds.
    if (auto* l = CurrentLinks()) l->clear();
    if (auto* p = CurrentPonds()) p->clear();
    originX = g.originX;
    originY = g.originY;
    cellSize = g.size;
    cols = g.columns;
    rows = g.rows;
    cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            Cell& cell =
                cells[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
            cell.row = r;
            cell.col = c;
            cell.z = SampleHeight(height, g.CentreX(c), g.CentreY(r));
            cell.flow = 0;
            cell.dir = 0;
        }
    RouteFlow();
    BuildTributaryChains();
    return true;
}

// Chooses the surface and checks the raster before handing over to the other overload, so a
// refusal leaves the earlier grid untouched. The height function holds a plain pointer to the
// working model, which has to stay valid while the grid is sampled.
bool CDrainageLines::CalculateGrid(CBrantlowDoc& doc, int gridCount, int thresholdCount,
                                   std::string& refusal)
{
    refusal.clear();
    CSurfaceServices services(doc);
    const int selected =
        isDesign ? services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles)
                 : services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    FormTri* model = surface::GetWorkingModel(doc);
    if (selected < 0 || !model) {
        refusal = isDesign ? "The job has no design surface with triangles."
                           : "The job has no natural surface with triangles.";
        return false;
    }
    const ModelExtents box = TriangleExtents(*model);
    refusal = RasterRefusal(box, gridCount);
    if (!refusal.empty()) return false;
    const bool design = isDesign;
    return CalculateGrid(
        box,
        [model, design](double x, double y) {
            return design ? model->DesignHeightAt(x, y) : model->NaturalHeightAt(x, y);
        },
        gridCount, thresholdCount);
}

// Gives each cell one outflow direction and counts the cells draining through it. The count leaves
// out the cell itself: three cells in a line downhill get 0, 1 and 2.
void CDrainageLines::RouteD8(std::vector<Cell>& F, int rows, int cols)
{
    auto index = [cols](int r, int c) {
        return static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
    };
    auto inside = [rows, cols](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < cols; };
    // Directions: the steepest drop, diagonals over sqrt(2); neighbours met
    // lower column first, then lower row, the first of equal drops kept.
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            Cell& cell = F[index(r, c)];
            // Starting at zero means only a lower neighbour can win. A pit or a flat cell keeps -1
            // and passes nothing on.
            double best = 0;
            cell.dir = -1;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((dc == 0 && dr == 0) || !inside(r + dr, c + dc)) continue;
                    double drop = F[index(r + dr, c + dc)].z - cell.z;
                    // The longer way to a diagonal neighbour counts: a diagonal fall of 1.2
                    // becomes about 0.85 and loses to a straight fall of 1.0.
                    if (dc != 0 && dr != 0) drop /= std::sqrt(2.0);
                    if (drop < best) {
                        best = drop;
                        cell.dir = DirectionCode(dc, dr);
                    }
                }
        }

    // Accumulation from the highest cell down.
    for (Cell& cell : F) cell.flow = 0;
    std::vector<size_t> order(F.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A cell's receiver is strictly lower, so in this order its flow is complete before it is
    // passed on.
    std::stable_sort(order.begin(), order.end(),
                     [&F](size_t a, size_t b) { return F[a].z > F[b].z; });
    for (size_t at : order) {
        const Cell& cell = F[at];
        if (cell.dir < 0) continue;
        F[index(cell.row + kDirRow[cell.dir], cell.col + kDirColumn[cell.dir])].flow +=
            cell.flow + 1;
    }
}

// Fills the hollows in a copy of the cells and routes flow over the copy, then makes links and
// ponds from it. The sampled heights in cells stay unchanged, because the pond depth is the
// difference between the two.
void CDrainageLines::RouteFlow()
{
    routed = cells;
    if (cells.empty()) {
        maxFlow = 0;
        return;
    }
    auto index = [this](int r, int c) {
        return static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
    };
    auto inside = [this](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < cols; };
    std::vector<Cell>& F = routed;

    // Depression filling: a priority flood from the border.
    using Node = std::tuple<double, int, int>;  // height, row, column
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> low;
    // The border cells start the flood closed: a seed reached again from a
    // higher one would be raised above the water it drains, leaving sinks.
    std::vector<char> open(cells.size(), 1);
    auto seed = [&](int r, int c) {
        const size_t at = index(r, c);
        if (!open[at]) return;
        open[at] = 0;
        low.emplace(F[at].z, r, c);
    };
    for (int r = 0; r < rows; ++r) {
        seed(r, 0);
        seed(r, cols - 1);
    }
    for (int c = 1; c < cols - 1; ++c) {
        seed(0, c);
        seed(rows - 1, c);
    }
    // The lowest open water level is taken first, so each inner cell is reached over its lowest
    // way out to the border.
    while (!low.empty()) {
        const auto [pz, pr, pc] = low.top();
        low.pop();
        for (int c = pc - 1; c <= pc + 1; ++c)
            for (int r = pr - 1; r <= pr + 1; ++r) {
                if ((r == pr && c == pc) || !inside(r, c)) continue;
                const size_t at = index(r, c);
                if (!open[at]) continue;
                open[at] = 0;
                double z = cells[at].z;
                // The extra 0.0001 gives filled ground a slight fall towards its outlet, so
                // RouteD8 finds a direction there. Behind a lip at 10.0, a cell at 9.5 is raised
                // to 10.0001 and the next low one behind it to 10.0002.
                if (z < pz + 0.0001) {
                    z = pz + 0.0001;
                    F[at].z = z;
                }
                low.emplace(z, r, c);
            }
    }

    RouteD8(F, rows, cols);
    maxFlow = 0;
    for (const Cell& cell : F)
        if (cell.z >= -900) maxFlow = std::max(maxFlow, cell.flow);

    std::vector<FlowLink>* links = CurrentLinks();
    std::vector<PondNode>* ponds = CurrentPonds();
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const Cell& cell = F[index(r, c)];
            // Only cells with more than threshold cells draining into them give a link; a flow
            // equal to the threshold gives none.
            if (links && cell.z >= -900 && cell.flow > threshold && cell.dir >= 0) {
                const int tc = c + kDirColumn[cell.dir], tr = r + kDirRow[cell.dir];
                links->push_back({originX + c * cellSize, originY + r * cellSize,
                                  originX + tc * cellSize, originY + tr * cellSize, cell.flow,
                                  F[index(tr, tc)].flow});
            }
            const double sampled = cells[index(r, c)].z;
            // Depths up to 0.005 are ignored, since the small fall added while filling also lifts
            // flat ground a little.
            if (ponds && sampled >= -900 && cell.z - sampled > 0.005) {
                const double x = originX + c * cellSize, y = originY + r * cellSize;
                ponds->push_back({x - cellSize / 2, y - cellSize / 2, x + cellSize / 2,
                                  y + cellSize / 2, cell.z - sampled});
            }
        }
}

// Joins links that share an end point into chains, then rebuilds the tributaries from them.
void CDrainageLines::BuildTributaryChains()
{
    chains.clear();
    auto same = [](const TributaryPt& a, const TributaryPt& b) {
        return SamePoint(a.x, a.y, b.x, b.y);
    };
    for (const FlowLink& l : Links()) {
        TributaryPt A{l.x1, l.y1, l.flow}, B{l.x2, l.y2, l.downFlow};
        // Puts the end with the larger flow first, so every chain runs from its downstream end
        // upstream. For flows 12 and 15 the point with 15 becomes A.
        if (l.downFlow - 0.001 > l.flow) std::swap(A, B);
        bool taken = false;
        for (auto& chain : chains) {
            if (same(B, chain.front())) {
                chain.insert(chain.begin(), A);
                taken = true;
            } else if (same(A, chain.back())) {
                chain.push_back(B);
                taken = true;
            }
            if (taken) break;
        }
        if (!taken) chains.push_back({A, B});
    }
    for (size_t i = 0; i < chains.size(); ++i) {
        // Links arrive in grid order, so pieces of one line may have started as separate chains.
        // Pairs are joined end to end, and the shared point is kept once.
        for (size_t j = i + 1; j < chains.size();) {
            auto& a = chains[i];
            auto& b = chains[j];
            if (same(a.back(), b.front())) {
                a.insert(a.end(), b.begin() + 1, b.end());
            } else if (same(a.front(), b.back())) {
                a.insert(a.begin(), b.begin(), b.end() - 1);
            } else {
                ++j;
                continue;
            }
            chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(j));
            // The joined chain has a new end, which may match a chain already passed over, so the
            // search starts again behind i.
            j = i + 1;
        }
    }
    tributaries.DeleteAll();
    for (const auto& chain : chains) {
        if (chain.size() < 2) continue;
        auto t = std::make_unique<CTributary>();
        for (const TributaryPt& p : chain) t->AddPoint(p);
        tributaries.Add(std::move(t));
    }
    tributaries.SplitAtJunctions();
}

void CDrainageLines::Draw(platform::Canvas& canvas, const Matrix3x2D& toDips)
{
    tributaries.Draw(canvas, toDips, maxFlow);
    if (!IsTraceMode()) {
        if (!showPonding) return;
        const platform::Colour cyan = platform::MakeColour(0, 255, 255);
        const platform::Pen pen(cyan, 1.0);
        const platform::Brush brush(cyan);
        for (const PondNode& p : Ponds()) {
            const auto a = toDips.TransformPointD(p.x1, p.y1);
            const auto b = toDips.TransformPointD(p.x2, p.y2);
            canvas.DrawRectangle(a.x, a.y, b.x, b.y, &pen, &brush);
        }
        return;
    }
    const std::vector<double>* tx = isNatural ? &naturalTraceX : &designTraceX;
    const std::vector<double>* ty = isNatural ? &naturalTraceY : &designTraceY;
    const platform::Pen pen(platform::MakeColour(255, 0, 255), 2.0);
    for (size_t i = 1; i < tx->size() && i < ty->size(); ++i) {
        // A separator at either end marks the gap between two traces, so no line is drawn across
        // it.
        if (std::fabs((*tx)[i - 1]) > 1e10 || std::fabs((*tx)[i]) > 1e10) continue;
        const auto a = toDips.TransformPointD((*tx)[i - 1], (*ty)[i - 1]);
        const auto b = toDips.TransformPointD((*tx)[i], (*ty)[i]);
        canvas.DrawLine(a.x, a.y, b.x, b.y, pen);
    }
}

}  // namespace hydrology
