// Survey points on the nodes of the plan view's first grading grid: stored
// with their natural and design heights ("Store Grid Points into Database"),
// or added without heights for the surveyor to fill ("Add Points on Grid").
// Both number their points from the next thousand above the highest number.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CBrantlowDoc;
class CPlanGridList;
class CPointDatabase;
struct CPlanGrid;

namespace planview {

inline constexpr const char* kNoGridText = "no grid defined";
inline constexpr const char* kNoGridPointsAddedText = "No points added to database!";
inline constexpr const char* kGridPointsAddedFormat =
    "%d points added to database - start number %d";
inline constexpr const char* kPointsAlongGridText = "Extra points added in along the grid";

// The first number of the next thousand above the highest point number
// (999 gives 2000, 998 gives 1000, an empty job 1000).
std::int32_t NextThousand(const CPointDatabase& points);

struct GridNode {
    int row = 0, column = 0;  // counted from 0 in the order visited
    double x = 0, y = 0;
};

// The nodes of the grid: rows from `rowStart` along the grid's X bearing in
// steps of its X cell while below its X extent + 0.001, and inside each row
// the columns from `columnStart` along the Y bearing in steps of the Y cell
// while below the Y extent + 0.001 (so a grid whose extents are whole
// multiples of its cells has its last row and column). Nothing for cells
// below 0.01.
std::vector<GridNode> GridNodes(const CPlanGrid& grid, double rowStart = 0.0,
                                double columnStart = 0.0);

struct GridPointsOutcome {
    int added = 0;
    std::int32_t firstNumber = 0;
    bool noGrid = false;
};

// Heights at a world position (1e15: none).
using HeightAt = std::function<double(double x, double y)>;

// Command 153: a point (layer and code "grid", description "grid point") at
// every node of grid 0 where both heights exist.
GridPointsOutcome StoreGridPoints(CBrantlowDoc& doc, const CPlanGridList& grids,
                                  const HeightAt& natural, const HeightAt& design);

// Command 32932: a point without heights (layer "grid") at every node of
// grid 0; the indexes rebuilt once. noGrid (nothing added) without a grid.
GridPointsOutcome AddPointsOnGrid(CBrantlowDoc& doc, const CPlanGridList& grids);

}  // namespace planview
