/*
 * Divides a surface into areas that drain to a common outlet, working on a raster of square cells.
 * The raster is laid and sampled first, then the depressions are raised until water can run out of
 * them, then each cell is pointed at its lowest lower neighbour, and last the catchment numbers
 * are spread upstream from the cells that point nowhere. The steps share the cells vector, and
 * each reads what the one before left there, so they have to run in that order. Drawing and
 * counting read the finished labels and change nothing.
 */
#include "hydrology/CatchmentAreas.h"

#include <algorithm>
#include <deque>
#include <queue>
#include <tuple>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"
#include "surface/FormTri.h"

namespace hydrology {

bool CCatchmentAreas::BuildGrid(const ModelExtents& box, const HeightFunction& height, int n)
{
    // Emptied before the raster is laid, so a failure leaves no cells of the last surface; the
    // later steps then have nothing to loop over.
    cells.clear();
    columns = rows = 0;
    RasterGeometry g;
    if (!LayRaster(box, n, g)) return false;
    originX = g.originX;
    originY = g.originY;
    cellSize = g.size;
    columns = g.columns;
    rows = g.rows;
    cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            CellCA& c = Cell(j, i);
            c.row = j;
            c.column = i;
            c.height = c.sampledHeight = SampleHeight(height, g.CentreX(i), g.CentreY(j));
        }
    return true;
}

bool CCatchmentAreas::BuildGrid(FormTri& model, int n)
{
    if (!BuildGrid(TriangleExtents(model), SurfaceHeights(model), n)) return false;
    // The water of a field follows its tail drains, furrows and ditches,
    // which are mostly narrower than a cell and which a sample at the cells'
    // centres would mostly miss: the cells along them would become pits,
    // filled to the ground beyond them, and the field would spill sideways
    // instead of down the drain. So the cells such a channel runs through
    // take the lowest ground within them; the others keep their centres.
    RasterGeometry g;
    // The other BuildGrid kept its geometry in a local variable, so it is put together again from
    // the members. LowestCellHeights needs the same raster for its values to line up with the
    // cells.
    g.originX = originX;
    g.originY = originY;
    g.size = cellSize;
    g.columns = columns;
    g.rows = rows;
    std::vector<double> centres(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) centres[k] = cells[k].sampledHeight;
    const std::vector<double> heights =
        ChannelCellHeights(centres, LowestCellHeights(model, g), columns, rows);
    // Both heights are replaced, so sampledHeight too holds the channel's ground and the filling
    // starts from it.
    for (std::size_t k = 0; k < cells.size() && k < heights.size(); ++k)
        cells[k].height = cells[k].sampledHeight = heights[k];
    return true;
}

// Floods inward from the border, lowest cell first, so a cell is reached at the lowest level its
// water can leave by. Behind a border cell at 10.0, a pit at 8.0 is raised to 10.001 and a cell at
// 9.5 reached from the pit to 10.002.
bool CCatchmentAreas::FillSinks()
{
    if (cells.empty()) return true;
    using Node = std::tuple<double, int, int>;  // height, row, column
    // std::greater puts the lowest height on top. Equal heights are ordered by row and column,
    // which makes the result repeatable.
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    std::vector<char> visited(cells.size(), 0);
    auto seed = [&](int r, int c) {
        const size_t at =
            static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
        if (visited[at]) return;
        // Marked when queued and not when taken out, so a cell enters the queue once and is raised
        // at most once.
        visited[at] = 1;
        queue.emplace(cells[at].height, r, c);
    };
    for (int r = 0; r < rows; ++r) {
        seed(r, 0);
        seed(r, columns - 1);
    }
    // The corners were seeded with the first and last columns, so this runs between them.
    for (int c = 1; c < columns - 1; ++c) {
        seed(0, c);
        seed(rows - 1, c);
    }
    while (!queue.empty()) {
        const auto [h, r, c] = queue.top();
        queue.pop();
        for (int k = 0; k < 8; ++k) {
            const int nr = r + kRowOffset[k], nc = c + kColumnOffset[k];
            if (!Inside(nr, nc)) continue;
            const size_t at =
                static_cast<size_t>(nr) * static_cast<size_t>(columns) + static_cast<size_t>(nc);
            if (visited[at]) continue;
            visited[at] = 1;
            // A cell level with the one it was reached from is raised too, which gives flat ground
            // a fall: from 10.0 a cell at 10.0 becomes 10.001, while one at 10.5 keeps its height.
            if (h + 0.000001 > cells[at].height) cells[at].height = h + 0.001;
            queue.emplace(cells[at].height, nr, nc);
        }
    }
    return true;
}

int CCatchmentAreas::CountSinks() const
{
    int sinks = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double h = At(r, c).height;
            if (IsUndefined(h)) continue;
            bool lower = false;
            for (int k = 0; k < 8 && !lower; ++k) {
                const int nr = r + kRowOffset[k], nc = c + kColumnOffset[k];
                // An undefined neighbour counts as lower, so a cell beside a gap in the surface is
                // no sink. A cell merely level with its neighbours is one.
                lower = Inside(nr, nc) && At(nr, nc).height < h;
            }
            if (!lower) ++sinks;
        }
    return sinks;
}

bool CCatchmentAreas::SetFlowDirections()
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            CellCA& cell = Cell(r, c);
            cell.flowCode = -1;
            if (IsUndefined(cell.height)) continue;
            double lowest = cell.height;
            for (int k = 0; k < 8; ++k) {
                const int nr = r + kRowOffset[k], nc = c + kColumnOffset[k];
                if (!Inside(nr, nc)) continue;
                const double h = At(nr, nc).height;
                if (IsUndefined(h)) continue;
                // Compares heights alone, without the longer way to a diagonal neighbour. With
                // equal lowest neighbours the first code wins: 9.8 at codes 1 and 4 gives 1. A
                // cell with no lower defined neighbour keeps -1 and becomes an outlet.
                if (h < lowest) {
                    lowest = h;
                    cell.flowCode = k;
                }
            }
        }
    return true;
}

// Numbers the outlets, then walks upstream from them. A cell has one flow code and drains strictly
// downhill, so it is reached from one neighbour only and the walk needs no marks for visited
// cells.
bool CCatchmentAreas::LabelCatchments()
{
    for (CellCA& c : cells) c.catchment = -1;
    std::deque<std::tuple<int, int, int>> queue;
    int next = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            CellCA& cell = Cell(r, c);
            if (IsUndefined(cell.height) || cell.flowCode != -1) continue;
            cell.catchment = next;
            queue.emplace_back(r, c, next++);
        }
    // The neighbours that drain into (r, c), each with the code pointing back.
    static constexpr int kInRow[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int kInColumn[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    // For i = 0 the neighbour lies at (-1, -1); it drains into this cell when its own code is 4,
    // the offset (+1, +1).
    static constexpr int kInCode[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    while (!queue.empty()) {
        const auto [r, c, k] = queue.front();
        queue.pop_front();
        for (int i = 0; i < 8; ++i) {
            const int nr = r + kInRow[i], nc = c + kInColumn[i];
            if (!Inside(nr, nc)) continue;
            CellCA& n = Cell(nr, nc);
            if (IsUndefined(n.height) || n.flowCode != kInCode[i]) continue;
            n.catchment = k;
            queue.emplace_back(nr, nc, k);
        }
    }
    return true;
}

int CCatchmentAreas::CatchmentCount() const
{
    // Starting from -1 gives 0 for an empty raster. New cells carry catchment 0, so the count has
    // a meaning only after LabelCatchments.
    int most = -1;
    for (const CellCA& c : cells) most = std::max(most, c.catchment);
    return most + 1;
}

void CCatchmentAreas::Draw(platform::Canvas& canvas, const Matrix3x2D& toDips) const
{
    if (rows == 0 || columns == 0) return;
    static constexpr double kColours[10][3] = {
        {0.7, 0.2, 0.8}, {0.1, 0.5, 0.2}, {0.7, 1.0, 0.4}, {0.9, 0.1, 0.5}, {0.8, 0.3, 0.9},
        {0.3, 0.7, 0.0}, {0.5, 0.8, 0.3}, {0.8, 0.1, 0.6}, {1.0, 0.4, 0.8}, {0.2, 0.7, 0.9}};
    auto colour = [](int i) {
        const auto& c = kColours[i];
        // Adding 0.5 rounds to the nearest step: 0.5 * 255 + 0.5 gives 128.
        return platform::MakeColour(static_cast<int>(c[0] * 255 + 0.5),
                                    static_cast<int>(c[1] * 255 + 0.5),
                                    static_cast<int>(c[2] * 255 + 0.5));
    };
    for (const CellCA& cell : cells) {
        if (IsUndefined(cell.height)) continue;
        // A cell without a catchment (a failed labelling) draws in colour 0.
        const int i = cell.catchment < 0 ? 0 : cell.catchment % 10;
        const double x = originX + cell.column * cellSize, y = originY + cell.row * cellSize;
        // Two opposite corners are transformed, so which of them ends up on top depends on toDips.
        const auto a = toDips.TransformPointD(x, y);
        const auto b = toDips.TransformPointD(x + cellSize, y + cellSize);
        const platform::Pen pen(colour(i), 1.0, 0.9);
        const platform::Brush brush(colour(i), 0.9);
        canvas.DrawRectangle(a.x, a.y, b.x, b.y, &pen, &brush);
    }
}

}  // namespace hydrology
