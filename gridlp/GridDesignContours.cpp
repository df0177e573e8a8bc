/*
 * Turns the design plane of each section into contour segments. The first overload does the work:
 * it takes one outline at a time, collects the points where its edges cross a contour level, and
 * then joins crossings of equal level two by two. The crossing lists start empty for every
 * section, so no segment joins two sections. The CField overload only wraps the field's own calls
 * in a DesignContourSource and passes it on.
 */
#include "gridlp/GridDesignContours.h"

#include <cmath>
#include <utility>

#include "fields/Field.h"

namespace gridlp {

DesignContours ComputeDesignContours(const DesignContourSource& source, double dz, double dzi)
{
    DesignContours out;
    // An interval of 0 (or damage) would never step past the first level.
    if (!(dz > 1e-6) || !source.outline || !source.planeHeight) return out;
    for (int r = 0; r < source.sections; ++r) {
        std::vector<double> X, Y;
        if (!source.outline(r, X, Y) || X.size() != Y.size()) continue;
        std::vector<double> cx, cy, cl;
        for (std::size_t i = 0; i + 1 < X.size(); ++i) {
            // Each end is kept twice: the world point, from which the crossings are interpolated,
            // and a copy in the grid's axes, used only to ask for the plane height.
            double x1 = X[i], y1 = Y[i], x2 = X[i + 1], y2 = Y[i + 1];
            double gx1 = x1, gy1 = y1, gx2 = x2, gy2 = y2;
            if (source.worldToGrid) {
                source.worldToGrid(gx1, gy1);
                source.worldToGrid(gx2, gy2);
            }
            double h1 = source.planeHeight(r, gx1, gy1), h2 = source.planeHeight(r, gx2, gy2);
            if (std::fabs(h1) > 1e10 || std::fabs(h2) > 1e10) continue;
            if (h1 > h2) {
                std::swap(h1, h2);
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            // Levels strictly between the two ends (counted, so that a tiny
            // interval cannot run away).
            const double first = std::floor(h1 / dz) * dz + dz;
            // With dz 0.5 and ends at 10.0 and 11.0, first is 10.5 and the loop stops at 11.0, so
            // only 10.5 is crossed. A level edge stops at once, before the division by h2 - h1
            // could be by zero.
            for (long k = 0; k < 1000000; ++k) {
                const double level = first + static_cast<double>(k) * dz;
                if (!(level < h2 - 0.001)) break;
                const double t = (level - h1) / (h2 - h1);
                cx.push_back(x1 + (x2 - x1) * t);
                cy.push_back(y1 + (y2 - y1) * t);
                cl.push_back(level);
            }
        }
        // Pair the crossings of one level into segments.
        std::size_t k = 0;
        while (k < cl.size()) {
            std::size_t l = k + 1;
            while (l < cl.size() && !(std::fabs(cl[k] - cl[l]) < 0.001)) ++l;
            // A crossing without a partner is passed over and gives no segment.
            if (l == cl.size()) {
                ++k;
                continue;
            }
            const double level = cl[l];
            // The 0.001 added before the floor catches levels just under a multiple: with dzi 1,
            // level 2.9999999 floors to 3 and counts as major, while 2.5 floors to 2 and does not.
            const bool major =
                dzi > 1e-6 && std::fabs(level - std::floor((level + 0.001) / dzi) * dzi) < 0.001;
            out.startX.push_back(cx[k]);
            out.startY.push_back(cy[k]);
            out.endX.push_back(cx[l]);
            out.endY.push_back(cy[l]);
            out.level.push_back(level);
            out.major.push_back(major ? 1 : 0);
            // The later index l goes first; erasing k first would shift l by one.
            for (auto* list : {&cx, &cy, &cl}) {
                list->erase(list->begin() + static_cast<long>(l));
                list->erase(list->begin() + static_cast<long>(k));
            }
            k = 0;
        }
    }
    return out;
}

DesignContours ComputeDesignContours(const CField& field, double dz, double dzi,
                                     std::function<void(double& x, double& y)> worldToGrid)
{
    DesignContourSource source;
    source.sections = field.GetSectionCount();
    source.outline = [&](int i, std::vector<double>& X, std::vector<double>& Y) {
        return field.GetSectionOutline(i, X, Y);
    };
    source.planeHeight = [&](int i, double x, double y) { return field.GetPlaneHeight(i, x, y); };
    // An empty function stays empty here, and the heights are then asked at world coordinates.
    source.worldToGrid = std::move(worldToGrid);
    return ComputeDesignContours(source, dz, dzi);
}

}  // namespace gridlp
