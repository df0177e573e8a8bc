// Incremental Delaunay insertion (Bowyer-Watson) over points in the unit
// square, used by the surface builder.
//
// Points 0, 1 and 2 are the corners of a bounding super-triangle; the others
// are inserted in the order given. Each insertion removes every triangle whose
// circumcircle holds the new point (the cavity) and fans the cavity's outline
// to the point. The triangles are kept with their neighbours, so a point finds
// its cavity by walking from a nearby triangle instead of testing every
// triangle; orientation decisions are exact, which keeps the mesh valid on
// gridded, collinear and repeated points.
//
// In sweep mode the points come in ascending X: a triangle whose circumcircle
// lies wholly to the left of the current point is final, and the triangles are
// given out in the order the sweep passes the right ends of their circles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "surface/LargeArray.h"

namespace platform {
class CancelToken;
}

class DelaunaySweep {
public:
    // Called every 100 points with the point's position and the point count.
    using ProgressFn = std::function<void(int point, int count)>;

    // Triangulates; the final triangles (corners as point positions, counter-
    // clockwise, super corners included) are in Triangles() afterwards.
    // False when cancelled (Triangles() is then empty).
    template <class Vector>
    bool Run(const Vector& x, const Vector& y, bool sweep, const ProgressFn& progress = {},
             const platform::CancelToken* cancel = nullptr)
    {
        if (!Triangulate(x, y, sweep, progress, cancel)) return false;
        GiveOutTriangles();
        return true;
    }
    // Run in two steps, for a caller that lets go of memory between them:
    // Triangulate inserts the points (false when cancelled) and needs x and y
    // throughout; GiveOutTriangles then fills Triangles() without them.
    template <class Vector>
    bool Triangulate(const Vector& x, const Vector& y, bool sweep, const ProgressFn& progress = {},
                     const platform::CancelToken* cancel = nullptr)
    {
        return TriangulatePoints(x.data(), y.data(), std::min(x.size(), y.size()), sweep, progress,
                                 cancel);
    }
    bool TriangulatePoints(const double* x, const double* y, std::size_t count, bool sweep,
                           const ProgressFn& progress, const platform::CancelToken* cancel);
    void GiveOutTriangles();

    struct Triangle {
        std::int32_t a, b, c;
    };
    const LargeVector<Triangle>& Triangles() const { return m_result; }
    // Points not inserted because they coincide with an earlier point.
    int SkippedPoints() const { return m_skipped; }
    void Clear();

private:
    struct Tri {
        std::int32_t v[3];
        std::int32_t n[3];  // neighbour across the side opposite v[k]; -1 none
        double cx, cy, r2;
        std::int32_t stamp;  // the insertion that last looked at it
        std::int32_t alive;
    };

    std::int32_t NewTriangle(std::int32_t a, std::int32_t b, std::int32_t c);
    void KillTriangle(std::int32_t t);
    void CircumCircle(Tri& t) const;
    std::int32_t Locate(std::int32_t p, std::int32_t start);
    struct Cell {
        std::int32_t col = 0, row = 0;
    };
    bool Insert(std::int32_t p, Cell at);
    static bool InCircle(const Tri& t, double px, double py);
    Cell CellOf(std::int32_t p) const;

    const double* m_x = nullptr;
    const double* m_y = nullptr;
    std::int32_t m_pointCount = 0;
    std::vector<Tri, LargeArrayAllocator<Tri>> m_tris;
    std::vector<std::int32_t> m_free;
    std::int32_t m_stampValue = 0;
    std::vector<std::int32_t> m_cavity;
    struct Edge {
        std::int32_t a, b, outside, inside;
    };
    std::vector<Edge> m_boundary;
    // A live triangle at each inserted point (every point on a cavity's
    // outline gets one of the new triangles, so these never go stale).
    LargeVector<std::int32_t> m_startTri;
    LargeVector<std::int32_t> m_cells;  // the point inserted last in each cell
    int m_gridN = 1;
    std::int32_t m_last = -1;
    std::uint32_t m_random = 2463534242u;
    int m_skipped = 0;

    bool m_sweep = false;
    LargeVector<Triangle> m_result;
};

// Sign of the orientation of (a, b, c): positive counter-clockwise, negative
// clockwise, 0 collinear; exact for all double inputs.
double Orient2D(double ax, double ay, double bx, double by, double cx, double cy);
