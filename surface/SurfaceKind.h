// The kinds of surface a job keeps: what a surface's triangles and heights are.
#pragma once

#include <cstdint>

namespace surface {

enum SurfaceKind : std::uint16_t {
    kSurfaceNatural = 0,
    kSurfaceDesign = 1,
    kSurfaceCombined = 2,
    kSurfaceContoursOnly = 3,
    kSurfaceDifference = 4,
    kSurfacePonding = 5,
};

}  // namespace surface
