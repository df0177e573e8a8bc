// Contour segments of the designed sections' planes, computed from the planes
// themselves: each outline edge is cut at every contour level between its
// end heights, and the crossings of one level are paired into segments.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CField;

namespace gridlp {

struct DesignContours {
    std::vector<double> startX, startY, endX, endY, level;
    std::vector<std::uint16_t> major;  // 1 on index-contour levels
    std::size_t Count() const { return level.size(); }
};

struct DesignContourSource {
    int sections = 0;
    // A section's closed outline; false when it has none usable.
    std::function<bool(int section, std::vector<double>& X, std::vector<double>& Y)> outline;
    // A section's plane height at a point in the grid's axes.
    std::function<double(int section, double x, double y)> planeHeight;
    // World to the grading grid's axes; unchanged when not given.
    std::function<void(double& x, double& y)> worldToGrid;
};

// dz: contour interval, dzi: index-contour interval.
DesignContours ComputeDesignContours(const DesignContourSource& source, double dz, double dzi);
// The same over the sections of a grading field.
DesignContours ComputeDesignContours(const CField& field, double dz, double dzi,
                                     std::function<void(double& x, double& y)> worldToGrid = {});

}  // namespace gridlp
