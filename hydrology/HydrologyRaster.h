// The square rasters the hydrology studies lay over a surface: the extents
// of a model's triangles, the raster's geometry for a count of cells along
// the longer side (one cell of margin on every side), and the surface's
// height at a cell centre.
//
// Plan coordinates (X east, Y north) and heights are in the job's length unit.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Basetri;
class FormTri;

namespace hydrology {

// The height of a cell that lies on no triangle.
inline constexpr double kUndefinedCell = -999.0;
// A raster's cell count along the longer side: below the lower limit no
// raster can be laid (the margin alone takes two cells), above the upper
// one it would not fit in memory.
inline constexpr int kMinRasterCells = 3;
inline constexpr int kMaxRasterCells = 4000;

// The box of a model's live triangles; valid is false when it has none.
struct ModelExtents {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;
};
ModelExtents TriangleExtents(const Basetri& model);

// A height at a plan position; a magnitude above 1e10 means "no surface there".
using HeightFunction = std::function<double(double x, double y)>;

// A raster of square cells: cell (row, column) has its lower-left corner at
// (originX + column x size, originY + row x size); rows grow with Y.
struct RasterGeometry {
    double originX = 0, originY = 0;
    double size = 0;
    int columns = 0, rows = 0;

    double CentreX(int column) const { return originX + size / 2 + column * size; }
    double CentreY(int row) const { return originY + size / 2 + row * size; }
};

// Lays a raster of about n cells along the longer side of the box, one cell
// beyond it on every side: size = the larger of width / (n - 2) and
// height / (n - 2). False (geometry untouched) when n lies outside
// kMinRasterCells..kMaxRasterCells or the box has neither width nor height.
bool LayRaster(const ModelExtents& box, int n, RasterGeometry& out);

// Why LayRaster refused, for the user; empty when it would not.
std::string RasterRefusal(const ModelExtents& box, int n);

// The sampled height: the function's value, or kUndefinedCell where it has none.
double SampleHeight(const HeightFunction& height, double x, double y);

// The height of the model's current surface (FormTri::HeightAt).
HeightFunction SurfaceHeights(FormTri& model);

// The lowest height of the model's current surface within each cell of the
// raster, row by row, for the cells whose centre lies on the surface
// (kUndefinedCell for the others, as a sample at the centre would give).
// A surface of plane triangles is lowest within a cell at a triangle's
// corner inside it, where a triangle's edge crosses one of its sides, or at
// one of its own corners; so a drain, a furrow or a ditch narrower than a
// cell still lowers every cell it runs through, where a sample at the
// centre would mostly miss it.
std::vector<double> LowestCellHeights(FormTri& model, const RasterGeometry& g);

// The heights of a catchment raster from the heights at the cells' centres
// and the lowest ground within each cell (both row by row, kUndefinedCell
// off the surface): a cell keeps its centre's height unless the lowest
// ground within it lies below the centre of every neighbour, which is a
// channel narrower than a cell that the centres miss; such a cell takes that
// lowest ground. On smooth ground the lowest point of a cell never lies
// below all its neighbours' centres (the neighbour downhill lies lower), so
// there the raster is the centres' sample. A neighbour off the surface
// counts as the cell's height carried on past it from the opposite
// neighbour, so that the cells along the surface's edge, whose lowest ground
// is at the edge, keep their centres too; it does not count when the
// opposite neighbour is off the surface as well.
std::vector<double> ChannelCellHeights(const std::vector<double>& centres,
                                       const std::vector<double>& lowest, int columns, int rows);

}  // namespace hydrology
