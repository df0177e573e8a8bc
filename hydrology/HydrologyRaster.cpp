/*
 * Lays square grids over a triangle model and finds the heights their cells carry. The extents of
 * the live triangles fix the geometry, and the refusal test runs before any of it is computed.
 * Heights come either from a sample at a point or from the lowest ground in each cell; the channel
 * step then merges both arrays into one raster. The arrays run row by row, and both must belong to
 * the same geometry.
 */
#include "hydrology/HydrologyRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "surface/Basetri.h"
#include "surface/FormTri.h"

namespace hydrology {

ModelExtents TriangleExtents(const Basetri& model)
{
    ModelExtents box;
    // Starts inside out, so that the first corner replaces all four limits; if no triangle does
    // so, the box is reset below.
    box.minX = box.minY = 1e300;
    box.maxX = box.maxY = -1e300;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        double x[3], y[3];
        model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        for (int k = 0; k < 3; ++k) {
            box.minX = std::min(box.minX, x[k]);
            box.maxX = std::max(box.maxX, x[k]);
            box.minY = std::min(box.minY, y[k]);
            box.maxY = std::max(box.maxY, y[k]);
        }
        box.valid = true;
    }
    if (!box.valid) box = ModelExtents{};
    return box;
}

std::string RasterRefusal(const ModelExtents& box, int n)
{
    if (n < kMinRasterCells || n > kMaxRasterCells)
        return "The number of grid cells must lie between " + std::to_string(kMinRasterCells) +
               " and " + std::to_string(kMaxRasterCells) + ".";
    if (!box.valid) return "The surface has no triangles.";
    // LayRaster relies on these tests: n is at least 3 here, so the divisor is at least 1. A box
    // 100 by 40 with n = 12 gives cells of 100 / 10 = 10.
    const double size = std::max(box.maxX - box.minX, box.maxY - box.minY) / (n - 2);
    if (!(size > 0) || !std::isfinite(size))
        return "The surface has neither width nor height: no grid can be laid over it.";
    return {};
}

bool LayRaster(const ModelExtents& box, int n, RasterGeometry& out)
{
    if (!RasterRefusal(box, n).empty()) return false;
    RasterGeometry g;
    g.size = std::max(box.maxX - box.minX, box.maxY - box.minY) / (n - 2);
    g.originX = box.minX - g.size;
    g.originY = box.minY - g.size;
    // Enough cells that the last one's centre lies beyond the model on both
    // sides: a count cut down from (far edge - origin) / size can stop half a
    // cell short (or a whole one, by rounding, on the longer side), leaving a
    // sampled border cell that nothing drains past.
    g.columns = static_cast<int>(std::floor((box.maxX - g.originX) / g.size + 0.5)) + 1;
    // For a box from (0, 0) to (100, 40) and n = 12 the size is 10 and the origin -10: columns =
    // floor(11.5) + 1 = 12, rows = floor(5.5) + 1 = 6, and the last row's centre, 45, lies beyond
    // 40.
    g.rows = static_cast<int>(std::floor((box.maxY - g.originY) / g.size + 0.5)) + 1;
    if (g.columns < 1 || g.rows < 1) return false;
    out = g;
    return true;
}

double SampleHeight(const HeightFunction& height, double x, double y)
{
    const double h = height ? height(x, y) : Basetri::kNoHeight;
    // NaN needs its own test, because a comparison with it is false.
    return (std::fabs(h) > Basetri::kNoValueLimit || std::isnan(h)) ? kUndefinedCell : h;
}

HeightFunction SurfaceHeights(FormTri& model)
{
    // The function holds a reference, so the model must outlive it, and a call sees the surface as
    // it is at that moment.
    return [&model](double x, double y) { return model.HeightAt(x, y); };
}

}  // namespace hydrology

namespace hydrology {

std::vector<double> LowestCellHeights(FormTri& model, const RasterGeometry& g)
{
    const std::size_t count =
        static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns);
    // Infinity lets the first height that reaches a cell win; cells off the surface are
    // overwritten in the last pass.
    std::vector<double> lowest(count, std::numeric_limits<double>::infinity());
    if (count == 0 || !(g.size > 0)) return lowest;
    auto at = [&](long column, long row) -> double& {
        return lowest[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.columns) +
                      static_cast<std::size_t>(column)];
    };
    // A height at a position lowers every cell whose square holds it, sides
    // included: a point on a side (a survey's edge on a cell's side, say)
    // belongs to the cells on both sides of it.
    constexpr double kOnSide = 1e-9;
    auto lower = [&](double x, double y, double h) {
        // Position in cell units: fx = 3 gives columns 2 and 3, fx = 3.4 only column 3. The
        // clamping drops what falls outside the raster.
        const double fx = (x - g.originX) / g.size, fy = (y - g.originY) / g.size;
        const long i0 = std::max(0L, static_cast<long>(std::floor(fx - kOnSide)));
        const long i1 =
            std::min(static_cast<long>(g.columns) - 1, static_cast<long>(std::floor(fx + kOnSide)));
        const long j0 = std::max(0L, static_cast<long>(std::floor(fy - kOnSide)));
        const long j1 =
            std::min(static_cast<long>(g.rows) - 1, static_cast<long>(std::floor(fy + kOnSide)));
        for (long j = j0; j <= j1; ++j)
            for (long i = i0; i <= i1; ++i) at(i, j) = std::min(at(i, j), h);
    };
    auto on = [](double h) { return std::fabs(h) <= Basetri::kNoValueLimit; };

    // The cells' corners.
    for (int j = 0; j <= g.rows; ++j)
        for (int i = 0; i <= g.columns; ++i) {
            const double x = g.originX + i * g.size, y = g.originY + j * g.size;
            const double h = model.HeightAt(x, y);
            if (on(h)) lower(x, y, h);
        }

    // The triangles' corners and their edges' crossings of the cells' sides.
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        double x[3], y[3], z[3];
        model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        model.GetVertexHeights(s, z[0], z[1], z[2]);
        // Heights along an edge are interpolated between its ends, so a triangle with a corner
        // lacking a height is left out whole.
        if (!on(z[0]) || !on(z[1]) || !on(z[2])) continue;
        for (int k = 0; k < 3; ++k) {
            lower(x[k], y[k], z[k]);
            const int m = (k + 1) % 3;
            const double d[2] = {x[m] - x[k], y[m] - y[k]};
            const double from[2] = {x[k], y[k]}, origin[2] = {g.originX, g.originY};
            // Sides of columns (x fixed), then of rows (y fixed).
            for (int axis = 0; axis < 2; ++axis) {
                // An edge parallel to these sides crosses none of them, and t below divides by
                // this difference.
                if (std::fabs(d[axis]) < 1e-12) continue;
                const double a =
                    (std::min(from[axis], from[axis] + d[axis]) - origin[axis]) / g.size;
                const double b =
                    (std::max(from[axis], from[axis] + d[axis]) - origin[axis]) / g.size;
                for (long line = static_cast<long>(std::ceil(a)); line <= static_cast<long>(b);
                     ++line) {
                    const double t = (origin[axis] + line * g.size - from[axis]) / d[axis];
                    // Rounding can put a crossing just past an end; the ends themselves are
                    // entered as corners.
                    if (t < 0 || t > 1) continue;
                    lower(x[k] + t * (x[m] - x[k]), y[k] + t * (y[m] - y[k]),
                          z[k] + t * (z[m] - z[k]));
                }
            }
        }
    }

    // Defined where the centre lies on the surface, as the centre's sample
    // decides.
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i) {
            const double centre = model.HeightAt(g.CentreX(i), g.CentreY(j));
            // Including the centre keeps the lowest height at or below the centre's, and leaves no
            // infinity in a defined cell.
            at(i, j) = on(centre) ? std::min(at(i, j), centre) : kUndefinedCell;
        }
    return lowest;
}

std::vector<double> ChannelCellHeights(const std::vector<double>& centres,
                                       const std::vector<double>& lowest, int columns, int rows)
{
    std::vector<double> out = centres;
    const std::size_t count = static_cast<std::size_t>(std::max(columns, 0)) *
                              static_cast<std::size_t>(std::max(rows, 0));
    if (centres.size() < count || lowest.size() < count) return out;
    auto index = [columns](int row, int column) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    };
    // Anything below -990 counts as off the surface, so real heights must not go that low.
    auto off = [](double h) { return h < kUndefinedCell + 9; };
    auto centre = [&](int row, int column, double& h) {
        if (row < 0 || row >= rows || column < 0 || column >= columns) return false;
        h = centres[index(row, column)];
        return !off(h);
    };
    static constexpr int kRows[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int kColumns[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = index(r, c);
            const double own = centres[at], low = lowest[at];
            if (off(own) || off(low) || !(low < own)) continue;
            bool channel = true;
            for (int k = 0; k < 8 && channel; ++k) {
                double h;
                if (!centre(r + kRows[k], c + kColumns[k], h)) {
                    double opposite;
                    if (!centre(r - kRows[k], c - kColumns[k], opposite)) continue;
                    // Own height 10 and opposite 10.4 carry on to 9.6: a lowest height of 9.7 is
                    // then no channel, while 9.5 passes this neighbour.
                    h = 2 * own - opposite;
                }
                channel = low < h;
            }
            // Neighbours are read from centres and not from out, so the order in which cells are
            // visited does not affect the result.
            if (channel) out[at] = low;
        }
    return out;
}

}  // namespace hydrology
