// Cut and fill inside a polygon of the plan (the Area and Volume tool): the
// surface's triangles are cut to the polygon and, piece by piece, the design
// heights of the triangle's points are set against its natural heights.
#pragma once

#include <vector>

class Basetri;

namespace planview {

struct AreaVolumes {
    double cutArea = 0, fillArea = 0, matchArea = 0;  // square units
    double cutVolume = 0, fillVolume = 0;             // cubic units, both 0 or more
    // Plan area of the triangles' pieces that had no design heights.
    double missingArea = 0;
};

// The polygon's vertices in order (closed implicitly). False when it has
// fewer than three vertices or no area.
bool CalcCutAreaVolumes(Basetri& model, const std::vector<double>& X, const std::vector<double>& Y,
                        AreaVolumes& out);

// The polygon cut into triangles (ear clipping); each triangle as three
// indexes into the vertex lists. Empty for fewer than three vertices.
std::vector<int> TriangulatePolygon(const std::vector<double>& X, const std::vector<double>& Y);

}  // namespace planview
