/*
 * Raises the pits of a height raster to the level where they would spill over, and reads the
 * natural and filled heights back at survey points. Init sizes the rasters, copies natural to
 * design and then extends the natural heights into gaps at the line ends. FillPonds changes the
 * design raster alone. SetPondDepths asks HeightsAt for both heights at each point and stores the
 * design height and the difference. Init has to come first, and FillPonds before SetPondDepths, or
 * the depths show no filling.
 */
#include "gridlp/HeightGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"

namespace gridlp {

namespace {

// The eight neighbours, in the order the region walk takes them.
constexpr int kDr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDc[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Height at (x, y) on the plane through three corners; false when the point
// is outside the triangle or the triangle is degenerate.
bool PlaneHeight(const double X[3], const double Y[3], const double Z[3], double x, double y,
                 double& z)
{
    // The polygon test gets a closed ring, so the first corner is repeated as the fourth.
    const double PX[4] = {X[0], X[1], X[2], X[0]}, PY[4] = {Y[0], Y[1], Y[2], Y[0]};
    if (PointInPolygon(PX, PY, 4, x, y) == 0) return false;
    const double d = (Y[1] - Y[2]) * (X[0] - X[2]) + (X[2] - X[1]) * (Y[0] - Y[2]);
    // d is twice the signed area of the triangle; near zero the corners lie on one line and the
    // divisions below would blow up.
    if (std::fabs(d) < 1e-12) return false;
    // a and b are the weights of corners 0 and 1; corner 2 takes the rest. With corners (0,0),
    // (10,0), (0,10) and heights 5, 7, 9, the point (2,3) has d = 100, a = 0.5, b = 0.2 and z =
    // 2.5 + 1.4 + 2.7 = 6.6.
    const double a = ((Y[1] - Y[2]) * (x - X[2]) + (X[2] - X[1]) * (y - Y[2])) / d;
    const double b = ((Y[2] - Y[0]) * (x - X[2]) + (X[0] - X[2]) * (y - Y[2])) / d;
    z = a * Z[0] + b * Z[1] + (1.0 - a - b) * Z[2];
    return true;
}

}  // namespace

void CHeightGrid::FillLineEnds(std::vector<double*> line)
{
    // At the first known node k of the line, node k - 1 gets h(k) extended
    // by the slope to k + 1 (or h(k) alone when k + 1 is a gap or missing).
    const std::size_t n = line.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!Known(*line[k])) continue;
        if (k > 0) {
            // A gap followed by 10 and 12 becomes 2 * 10 - 12 = 8. One node at most is filled per
            // call, so a wider gap keeps its outer nodes.
            const double h = *line[k];
            *line[k - 1] = (k + 1 == n || !Known(*line[k + 1])) ? h : 2.0 * h - *line[k + 1];
        }
        return;
    }
}

void CHeightGrid::Init(int rows, int columns, Raster x, Raster y, Raster natural)
{
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    m_x = std::move(x);
    m_y = std::move(y);
    m_natural = std::move(natural);
    // Short or missing rows are padded with kNoValue, so the loops below can index every raster by
    // m_rows and m_columns.
    for (Raster* r : {&m_x, &m_y, &m_natural}) {
        r->resize(static_cast<std::size_t>(m_rows));
        for (auto& row : *r) row.resize(static_cast<std::size_t>(m_columns), kNoValue);
    }
    // Copied before the passes below, so the design raster keeps the gaps that they fill in the
    // natural one, until CopyHeights is called.
    m_design = m_natural;
    // Passes 0 and 1 take the columns down and up, 2 and 3 the rows both ways. Each pass sees what
    // the earlier ones filled.
    for (int pass = 0; pass < 4; ++pass) {
        const bool byColumn = pass < 2, backwards = pass % 2 == 1;
        const int lines = byColumn ? m_columns : m_rows, length = byColumn ? m_rows : m_columns;
        for (int l = 0; l < lines; ++l) {
            std::vector<double*> line;
            for (int k = 0; k < length; ++k) {
                const int e = backwards ? length - 1 - k : k;
                line.push_back(byColumn ? &m_natural[e][l] : &m_natural[l][e]);
            }
            FillLineEnds(std::move(line));
        }
    }
}

void CHeightGrid::FillPonds()
{
    // Without three rows and three columns no node has eight neighbours.
    if (m_rows < 3 || m_columns < 3) return;
    auto& h = m_design;
    struct Cell {
        int r, c;
    };
    std::vector<Cell> sinks;
    for (int r = 1; r < m_rows - 1; ++r) {
        for (int c = 1; c < m_columns - 1; ++c) {
            if (!Known(h[r][c])) continue;
            bool sink = true;
            // A gap next to the node rules it out as a sink; a neighbour of equal height does not.
            for (int k = 0; k < 8 && sink; ++k) {
                const double n = h[r + kDr[k]][c + kDc[k]];
                sink = Known(n) && h[r][c] <= n;
            }
            if (sink) sinks.push_back({r, c});
        }
    }
    // Lowest first, so that a deep pit is filled before the shallower sinks its pond may cover,
    // which are then skipped through marked.
    std::stable_sort(sinks.begin(), sinks.end(),
                     [&](const Cell& a, const Cell& b) { return h[a.r][a.c] < h[b.r][b.c]; });

    std::vector<char> marked(static_cast<std::size_t>(m_rows) * m_columns, 0);
    // Holds the number of the last pass that took each node, which saves clearing the array for
    // every sink.
    std::vector<int> inRegion(static_cast<std::size_t>(m_rows) * m_columns, -1);
    auto at = [&](int r, int c) { return static_cast<std::size_t>(r) * m_columns + c; };
    int pass = 0;
    for (const Cell& s : sinks) {
        if (marked[at(s.r, s.c)]) continue;
        ++pass;
        // The uphill region, walked with an explicit stack: a region can
        // hold most of a raster of tens of thousands of nodes.
        std::vector<Cell> region{s}, stack{s};
        inRegion[at(s.r, s.c)] = pass;
        while (!stack.empty()) {
            const Cell n = stack.back();
            stack.pop_back();
            for (int k = 0; k < 8; ++k) {
                const int r = n.r + kDr[k], c = n.c + kDc[k];
                if (!Inside(r, c) || inRegion[at(r, c)] == pass || !Known(h[r][c])) continue;
                // The walk only climbs: a node level with or below the current one is not entered
                // from it.
                if (!(h[r][c] > h[n.r][n.c])) continue;
                inRegion[at(r, c)] = pass;
                region.push_back({r, c});
                stack.push_back({r, c});
            }
        }
        // The rim: region nodes with a neighbour outside the region; the
        // spill level is the lowest of them.
        double level = kNoValue;
        std::vector<Cell> interior;
        for (const Cell& n : region) {
            int count = 0;
            for (int k = 0; k < 8; ++k) {
                const int r = n.r + kDr[k], c = n.c + kDc[k];
                if (Inside(r, c) && inRegion[at(r, c)] == pass) ++count;
            }
            // Neighbours off the raster are not counted, so region nodes on its border belong to
            // the rim. A rim is always found, since nothing in the region lies above its topmost
            // row.
            if (count < 8)
                level = std::min(level, h[n.r][n.c]);
            else
                interior.push_back(n);
        }
        // A centre of 1 within a ring of 3s and 4s, all in the region, gives level 3, and the
        // centre rises to 3.
        for (const Cell& n : interior)
            if (h[n.r][n.c] < level) h[n.r][n.c] = level;
        for (const Cell& n : interior)
            if (h[n.r][n.c] < level + 0.001) marked[at(n.r, n.c)] = 1;
    }
}

bool CHeightGrid::HeightsAt(double x, double y, double& natural, double& design) const
{
    for (int c = 0; c + 1 < m_columns; ++c) {
        for (int r = 0; r + 1 < m_rows; ++r) {
            const int cr[4] = {r, r + 1, r + 1, r}, cc[4] = {c, c, c + 1, c + 1};
            double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
            for (int k = 0; k < 4; ++k) {
                minX = std::min(minX, m_x[cr[k]][cc[k]]);
                maxX = std::max(maxX, m_x[cr[k]][cc[k]]);
                minY = std::min(minY, m_y[cr[k]][cc[k]]);
                maxY = std::max(maxY, m_y[cr[k]][cc[k]]);
            }
            // A quick reject by the cell's bounding box, widened by 0.001 so that rounding does
            // not lose a point on its edge.
            if (x < minX - 0.001 || x > maxX + 0.001 || y < minY - 0.001 || y > maxY + 0.001)
                continue;
            // Both triangles share the diagonal from (r, c) to (r + 1, c + 1).
            static constexpr int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& tri : kTriangles) {
                double X[3], Y[3], N[3], D[3];
                for (int k = 0; k < 3; ++k) {
                    const int rr = cr[tri[k]], cc2 = cc[tri[k]];
                    X[k] = m_x[rr][cc2];
                    Y[k] = m_y[rr][cc2];
                    N[k] = m_natural[rr][cc2];
                    D[k] = m_design[rr][cc2];
                }
                double n, d;
                // A gap corner holding 1e15 lifts the result past the 1e10 limit unless its weight
                // is tiny, so this test also turns away triangles that touch a gap.
                if (!PlaneHeight(X, Y, D, x, y, d) || !Known(d)) continue;
                if (!PlaneHeight(X, Y, N, x, y, n)) continue;
                natural = n;
                design = d;
                return true;
            }
        }
    }
    return false;
}

int CHeightGrid::SetPondDepths(CPointDatabase& points, CAttributeTable& attributes) const
{
    const int column = attributes.AddColumn("PondDepth", CAttributeTable::kDouble);
    int set = 0;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        double natural, design;
        if (!HeightsAt(points.GetX(i), points.GetY(i), natural, design)) continue;
        points.SetDesignHeight(i, static_cast<float>(design));
        // Filled ground comes out negative: natural 10.0 and design 10.4 give -0.4.
        attributes.SetDouble(i, column, natural - design);
        ++set;
    }
    return set;
}

}  // namespace gridlp
