// Small plane helpers the pipe files share.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Geometry.h"

namespace pipes::detail {

// The point `distance` from (x, y) at `bearing` (clockwise from north).
inline void Move(double x, double y, double bearing, double distance, double& ox, double& oy)
{
    double dx = 0, dy = 0;
    PolarOffset(bearing, distance, &dx, &dy);
    ox = x + dx;
    oy = y + dy;
}

// Removes each vertex closer than `distance` to its successor (the earlier
// of the two), testing the same position again.
inline void MergeClose(std::vector<double>& X, std::vector<double>& Y, double distance)
{
    for (std::size_t i = 1; i < X.size() && i < Y.size();) {
        if (PointDistance(X[i - 1], Y[i - 1], X[i], Y[i]) < distance) {
            X.erase(X.begin() + static_cast<std::ptrdiff_t>(i - 1));
            Y.erase(Y.begin() + static_cast<std::ptrdiff_t>(i - 1));
            if (i > 1) --i;
        } else {
            ++i;
        }
    }
}

}  // namespace pipes::detail
