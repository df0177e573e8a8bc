// The values a grading grid shows: each cell's area over the surface with
// its cut, fill and net volumes, and each node's natural and design heights,
// all from one triangle model.
#pragma once

class Tria;

namespace gridlp {

class CGrid;

// Cells: the four corners of each whole cell count a quarter of the cell
// each where the model has both heights there (cut is negative). Nodes: at
// the cell centres, or on the grid lines from the origin when the grid's
// height mode is "grid edges". Every earlier value is replaced; cells too
// small to count are left empty.
void SetGridHeightsAndVolumes(CGrid& grid, Tria& model);
// The cells alone, as above; the nodes are left as they are.
void SetGridCellVolumes(CGrid& grid, Tria& model);

}  // namespace gridlp
