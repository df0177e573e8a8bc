#include "hydrology/HydrologyRaster.h"

#include <algorithm>
#include <cmath>

#include "surface/Basetri.h"
#include "surface/FormTri.h"

namespace hydrology {

ModelExtents TriangleExtents(const Basetri& model)
{
    ModelExtents box;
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
    g.rows = static_cast<int>(std::floor((box.maxY - g.originY) / g.size + 0.5)) + 1;
    if (g.columns < 1 || g.rows < 1) return false;
    out = g;
    return true;
}

double SampleHeight(const HeightFunction& height, double x, double y)
{
    const double h = height ? height(x, y) : Basetri::kNoHeight;
    return (std::fabs(h) > Basetri::kNoValueLimit || std::isnan(h)) ? kUndefinedCell : h;
}

HeightFunction SurfaceHeights(FormTri& model)
{
    return [&model](double x, double y) { return model.HeightAt(x, y); };
}

}  // namespace hydrology
