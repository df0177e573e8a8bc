// A regular raster of surface heights whose sinks are filled up to their
// spill levels, for measuring ponds: the design raster is the natural one
// with every pond raised to the level at which it would overflow.
//
// Node (r, c) is row r, column c; a height beyond 1e10 in size is a gap.
#pragma once

#include <vector>

class CAttributeTable;
class CPointDatabase;

namespace gridlp {

class CHeightGrid {
public:
    using Raster = std::vector<std::vector<double>>;
    static constexpr double kNoValue = 1e15;
    static constexpr double kNoValueLimit = 1e10;

    // Takes the raster (rows lists of columns values each) and fills the gaps
    // at the ends of the known runs of the natural raster: down and up each
    // column, then along each row both ways.
    void Init(int rows, int columns, Raster x, Raster y, Raster natural);
    void CopyHeights() { m_design = m_natural; }
    // Raises every sink of the design raster to its spill level.
    void FillPonds();
    // The natural and design heights at (x, y) on the raster's triangles;
    // false when no triangle of the raster holds the point.
    bool HeightsAt(double x, double y, double& natural, double& design) const;
    // Every point the raster holds gets its design height from the filled
    // raster and "PondDepth" = natural - design; points outside the raster
    // are left as they are. The number of points set.
    int SetPondDepths(CPointDatabase& points, CAttributeTable& attributes) const;

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    const Raster& Natural() const { return m_natural; }
    const Raster& Design() const { return m_design; }

private:
    static bool Known(double h) { return h >= -kNoValueLimit && h <= kNoValueLimit; }
    bool Inside(int r, int c) const { return r >= 0 && c >= 0 && r < m_rows && c < m_columns; }
    void FillLineEnds(std::vector<double*> line);

    int m_rows = 0, m_columns = 0;
    Raster m_x, m_y, m_natural, m_design;
};

}  // namespace gridlp
