// Height and geometry queries: plane heights, cut and fill, cut triangles,
// triangles along a line, normals, exit edges and HeightAt on formed models.
#include "tests/support/SurfaceTestJob.h"

namespace {

constexpr double kNo = 1e15;

class SurfaceQueriesTest : public SurfaceTestJob {
protected:
    void Tri(Basetri& m, int a, int b, int c)
    {
        m.AppendTriangle(a, b, c, m_points.FindPoint(a), m_points.FindPoint(b),
                         m_points.FindPoint(c));
    }
};

struct PlaneCase {
    double x, y, z0, z1, z2, expected;
};

}  // namespace

TEST(SurfacePlaneHeight, WorkedValuesAndMissingHeights)
{
    // Corners (0, 0), (10, 0), (0, 10).
    for (PlaneCase c : std::initializer_list<PlaneCase>{
             {5, 5, 10, 10, 20, 15},
             {20, 0, 10, 10, 20, 10},  // the plane extends beyond the triangle
             {0, 20, 10, 10, 20, 30},
             {3, 3, kNo, kNo, 7, 7},  // two missing: the third
             {3, 3, 7, kNo, kNo, 7},
             {3, 3, kNo, 4, 5, kNo},      // one missing
             {3, 3, kNo, kNo, kNo, kNo},  // all missing
             {3, 3, -2e10, 4, 5, kNo}}) {
        EXPECT_DOUBLE_EQ(PlaneHeight(c.x, c.y, 0, 0, c.z0, 10, 0, c.z1, 0, 10, c.z2), c.expected)
            << c.x << "," << c.y;
    }
    // Collinear corners: the mean.
    EXPECT_DOUBLE_EQ(PlaneHeight(1, 1, 0, 0, 1, 5, 5, 2, 10, 10, 6), 3.0);
    EXPECT_DOUBLE_EQ(Basetri::InterpolateHeight(5, 5, 0, 0, 10, 10, 0, 10, 0, 10, 20), 15.0);
}

TEST(SurfaceCutFill, WorkedValues)
{
    CutFillResult r;
    // Plan area 50, all differences +1.
    TriangleCutFill(0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1, r);
    EXPECT_NEAR(r.fillPlanArea, 50, 1e-9);
    EXPECT_NEAR(r.fillVolume, 50, 1e-9);
    EXPECT_EQ(r.cutPlanArea, 0);
    EXPECT_EQ(r.cutVolume, 0);

    // Differences (-1, +1, +1).
    TriangleCutFill(0, 0, 0, -1, 10, 0, 0, 1, 0, 10, 0, 1, r);
    EXPECT_NEAR(r.cutPlanArea, 12.5, 1e-9);
    EXPECT_NEAR(r.cutVolume, -12.5 / 3, 1e-9);
    EXPECT_NEAR(r.fillPlanArea, 37.5, 1e-9);
    EXPECT_NEAR(r.fillVolume, 25 * 2.0 / 3 + 12.5 / 3, 1e-9);
    EXPECT_NEAR(r.levelPlanArea, 0, 1e-12);

    // Differences (0, -1, +1): the zero point in the middle of the opposite side.
    TriangleCutFill(0, 0, 5, 5, 10, 0, 5, 4, 0, 10, 5, 6, r);
    EXPECT_NEAR(r.cutPlanArea, 25, 1e-9);
    EXPECT_NEAR(r.fillPlanArea, 25, 1e-9);
    EXPECT_NEAR(r.cutVolume, -25.0 / 3, 1e-9);
    EXPECT_NEAR(r.fillVolume, 25.0 / 3, 1e-9);

    // Level.
    TriangleCutFill(0, 0, 3, 3, 10, 0, 3, 3.0005, 0, 10, 3, 3, r);
    EXPECT_NEAR(r.levelPlanArea, 50, 1e-9);
    EXPECT_NEAR(r.levelSurfaceArea, 50, 1e-6);
    EXPECT_EQ(r.fillVolume, 0);

    // Not a number on the second surface: nothing.
    TriangleCutFill(0, 0, 0, std::nan(""), 10, 0, 0, 1, 0, 10, 0, 1, r);
    EXPECT_EQ(r.fillPlanArea, 0);
    EXPECT_EQ(r.fillVolume, 0);

    // A sloped second surface: sloped area larger than plan area.
    TriangleCutFill(0, 0, 0, 1, 10, 0, 0, 11, 0, 10, 0, 1, r);
    EXPECT_NEAR(r.fillSurfaceArea, 50 * std::sqrt(2.0), 1e-9);
}

TEST(SurfaceCutFill, PrismsBetweenPlanesMatchTheIntegral)
{
    // Between two planes the difference is linear: the exact fill volume is
    // the integral of its positive part, the cut volume of its negative part.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int n = 0; n < 200; ++n) {
        double x[3], y[3], a[3], b[3], d[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = u(rng);
            y[k] = u(rng);
        }
        double ca = u(rng), cb = u(rng), pa = u(rng) * 0.1, pb = u(rng) * 0.1, qa = u(rng) * 0.1,
               qb = u(rng) * 0.1;
        for (int k = 0; k < 3; ++k) {
            a[k] = ca * 0.1 + pa * x[k] + qa * y[k];
            b[k] = cb * 0.1 + pb * x[k] + qb * y[k];
            d[k] = b[k] - a[k];
        }
        double area = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])) / 2;
        CutFillResult r;
        TriangleCutFill(x[0], y[0], a[0], b[0], x[1], y[1], a[1], b[1], x[2], y[2], a[2], b[2], r);
        // Monte-Carlo-free oracle: subdivide the triangle finely and sum prisms.
        const int N = 60;
        double fill = 0, cut = 0;
        auto at = [&](double s, double t) {
            return std::array<double, 3>{x[0] + s * (x[1] - x[0]) + t * (x[2] - x[0]),
                                         y[0] + s * (y[1] - y[0]) + t * (y[2] - y[0]),
                                         d[0] + s * (d[1] - d[0]) + t * (d[2] - d[0])};
        };
        double cell = area / (N * N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; i + j < N; ++j) {
                for (int up = 0; up < (i + j + 1 < N ? 2 : 1); ++up) {
                    std::array<double, 3> c0, c1, c2;
                    if (!up) {
                        c0 = at(double(i) / N, double(j) / N);
                        c1 = at(double(i + 1) / N, double(j) / N);
                        c2 = at(double(i) / N, double(j + 1) / N);
                    } else {
                        c0 = at(double(i + 1) / N, double(j) / N);
                        c1 = at(double(i + 1) / N, double(j + 1) / N);
                        c2 = at(double(i) / N, double(j + 1) / N);
                    }
                    double m = (c0[2] + c1[2] + c2[2]) / 3;
                    (m > 0 ? fill : cut) += m * cell;
                }
            }
        double total = area * (d[0] + d[1] + d[2]) / 3;
        EXPECT_NEAR(r.fillVolume + r.cutVolume, total, 1e-6 * (1 + std::fabs(total)));
        EXPECT_GE(r.fillVolume, 0);
        EXPECT_LE(r.cutVolume, 0);
        double tolerance = 0.02 * (std::fabs(fill) + std::fabs(cut)) + 1e-3;
        EXPECT_NEAR(r.fillVolume, fill, tolerance);
        EXPECT_NEAR(r.cutVolume, cut, tolerance);
        EXPECT_NEAR(r.fillPlanArea + r.cutPlanArea + r.levelPlanArea, area, 1e-6 * (1 + area));
    }
}

TEST_F(SurfaceQueriesTest, CutTriangleFindsTheMeetingPoints)
{
    Add(1, 0, 0, 10.0f);
    Add(2, 10, 0, 10.0f);
    Add(3, 0, 10, 20.0f);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    std::vector<double> X, Y, Z;
    // Wholly inside: its two end points, with plane heights.
    ASSERT_EQ(m.CutTriangle(0, 1, 1, kNo, 3, 2, kNo, X, Y, Z, false), 2);
    EXPECT_DOUBLE_EQ(X[0], 1);
    EXPECT_DOUBLE_EQ(Z[0], 11);
    EXPECT_DOUBLE_EQ(Z[1], 12);
    // Across: two points on the sides, heights along the line.
    ASSERT_EQ(m.CutTriangle(0, -5, 5, 0, 15, 5, 100, X, Y, Z, true), 2);
    for (std::size_t q = 0; q < 2; ++q) {
        EXPECT_NEAR(Y[q], 5, 1e-9);
        EXPECT_NEAR(Z[q], (X[q] + 5) / 20 * 100, 1e-6);
    }
    // Missing.
    EXPECT_EQ(m.CutTriangle(0, 20, 20, kNo, 30, 25, kNo, X, Y, Z, false), 0);
}

TEST_F(SurfaceQueriesTest, TrianglesAlongALineAndNormals)
{
    int n = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) Add(++n, i * 10.0, j * 10.0, static_cast<float>(i * 1.0));
    Index();
    Basetri m;
    Bind(m);
    m.SetSurfaceKind(0);
    auto id = [](int i, int j) { return 1 + i * 11 + j; };
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            Tri(m, id(i, j), id(i + 1, j), id(i + 1, j + 1));
            Tri(m, id(i, j), id(i, j + 1), id(i + 1, j + 1));  // clockwise on purpose
        }
    std::vector<int> slots;
    m.FindTrianglesAlongLine(5, 55, 95, 55, slots);
    // One row of cells, both triangles of each, except where the line only
    // touches a triangle at its end (on the diagonals of the first and last cell).
    EXPECT_EQ(slots.size(), 18u);
    for (std::size_t k = 1; k < slots.size(); ++k) EXPECT_LT(slots[k - 1], slots[k]);
    m.FindTrianglesAlongLine(500, 500, 600, 600, slots);
    EXPECT_TRUE(slots.empty());

    // Rising 1 in 10 towards east: the normal leans west and points up.
    for (int s : {0, 1}) {
        double nx, ny, nz;
        m.GetTriangleNormal(s, nx, ny, nz);
        EXPECT_NEAR(nx, -0.1 / std::sqrt(1.01), 1e-9);
        EXPECT_NEAR(ny, 0, 1e-9);
        EXPECT_NEAR(nz, 1 / std::sqrt(1.01), 1e-9);
    }
}

TEST_F(SurfaceQueriesTest, LevelTriangleNormalPointsUpEitherWay)
{
    Add(1, 0, 0, 3.0f);
    Add(2, 10, 0, 3.0f);
    Add(3, 0, 10, 3.0f);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 2);
    for (int s : {0, 1}) {
        double nx, ny, nz;
        m.GetTriangleNormal(s, nx, ny, nz);
        EXPECT_EQ(nx, 0);
        EXPECT_EQ(ny, 0);
        EXPECT_DOUBLE_EQ(nz, 1);
    }
}

TEST_F(SurfaceQueriesTest, ExitEdges)
{
    Add(1, 0, 0, 5.0f);
    Add(2, 10, 0, 4.0f);
    Add(3, 0, 10, 6.0f);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    double ex, ey;
    int pa, pb;
    EXPECT_FALSE(m.FindExitEdge(0, 2, 2, 5, 0, 0, ex, ey, pa, pb));
    ASSERT_TRUE(m.FindExitEdge(0, 2, 2, 5, 0, -1, ex, ey, pa, pb));
    EXPECT_NEAR(ex, 2, 1e-6);
    EXPECT_NEAR(ey, 0, 1e-6);
    EXPECT_EQ(pa, 1);
    EXPECT_EQ(pb, 2);
    // From a corner, heading out of the triangle: the lowest corner of the
    // sides through it, when the flow need not climb.
    EXPECT_TRUE(m.FindExitEdge(0, 0, 0, 5, -1, -1, ex, ey, pa, pb));
    EXPECT_EQ(pa, 2);
    EXPECT_EQ(pb, 2);
    EXPECT_FALSE(m.FindExitEdge(0, 0, 0, 3, -1, -1, ex, ey, pa, pb));
}

TEST_F(SurfaceQueriesTest, HeightAtOnAPlaneReturnsThePlane)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 200);
    auto plane = [](double x, double y) { return 50.0 + 0.02 * x - 0.015 * y; };
    for (int i = 1; i <= 500; ++i) {
        double x = u(rng), y = u(rng);
        Add(i, x, y, static_cast<float>(plane(x, y)));
    }
    Index();
    FormTri m;
    Bind(m);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(m.FormModel(nullptr, s), 1);
    int inside = 0;
    for (double x = 1; x < 200; x += 7.3)
        for (double y = 1; y < 200; y += 6.1) {
            double h = m.HeightAt(x, y);
            if (h == kNo) continue;
            ++inside;
            EXPECT_NEAR(h, plane(x, y), 2e-5);  // heights are stored as floats
        }
    EXPECT_GT(inside, 600);
    EXPECT_EQ(m.HeightAt(-1, 100), kNo);
    EXPECT_EQ(m.HeightAt(100, 201.5), kNo);
}

TEST_F(SurfaceQueriesTest, HeightAtOnASharedEdgeAgreesAndFollowsTheKind)
{
    Add(1, 0, 0, 1.0f, 2.0f);
    Add(2, 10, 0, 2.0f, 4.0f);
    Add(3, 10, 10, 3.0f, 6.0f);
    Add(4, 0, 10, 4.0f, 8.0f);
    Index();
    m_attributes.AddColumn("PondDepth", CAttributeTable::kDouble);
    for (int r = 0; r < 4; ++r) m_attributes.SetDoubleByName(r, "PondDepth", 0.5 * (r + 1));
    FormTri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 4);
    struct Case {
        int kind;
        double expected;
    };
    for (Case c : std::initializer_list<Case>{{0, 2.0}, {1, 4.0}, {4, 2.0}, {5, 1.0}}) {
        m.SetSurfaceKind(c.kind);
        EXPECT_NEAR(m.HeightAt(5, 5), c.expected, 1e-9) << c.kind;
    }
    m.SetSurfaceKind(0);
    EXPECT_EQ(m.SmoothHeightAt(5, 5), kNo);  // no "TempSmooth" column
    m_attributes.AddColumn("TempSmooth", CAttributeTable::kDouble);
    for (int r = 0; r < 4; ++r) m_attributes.SetDoubleByName(r, "TempSmooth", 10.0);
    EXPECT_DOUBLE_EQ(m.SmoothHeightAt(5, 5), 10.0);
}

namespace {

// FindTriangleAlong over lines of close points through a model answers, at
// every point, as FindTriangle does.
void ExpectAlongAsFind(Tria& m, double x0, double y0, double x1, double y1, int n)
{
    int hint = -1;
    for (int k = 0; k <= n; ++k) {
        const double x = x0 + (x1 - x0) * k / n, y = y0 + (y1 - y0) * k / n;
        double X[3], Y[3], FX[3], FY[3];
        const int along = m.FindTriangleAlong(hint, x, y, X, Y);
        const int found = m.FindTriangle(x, y, FX, FY);
        ASSERT_EQ(along, found) << x << "," << y;
        EXPECT_EQ(hint, found);
        for (int j = 0; j < 3 && found >= 0; ++j) {
            EXPECT_EQ(X[j], FX[j]);
            EXPECT_EQ(Y[j], FY[j]);
        }
    }
}

}  // namespace

TEST_F(SurfaceQueriesTest, SearchAlongALineAnswersAsTheBucketSearch)
{
    // A lattice 0..100 a little off square, one cell's corner nudged so
    // that a side rises by less than the point test's level tolerance.
    int n = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            Add(++n, i * 10.0 + 0.01 * ((i * 7 + j * 3) % 5),
                j * 10.0 + (i == 4 && j == 4 ? 5e-7 : 0.01 * ((i * 3 + j * 11) % 7)), 1.0f);
    // Corners of a triangle laid over others, added after the lattice's.
    Add(++n, 31, 31, 2.0f);
    Add(++n, 58, 36, 2.0f);
    Add(++n, 37, 62, 2.0f);
    Index();
    Tria m;
    Bind(m);
    m.SetSurfaceKind(0);
    auto id = [](int i, int j) { return 1 + i * 11 + j; };
    // Laid over the lattice in the first slot, so that the search meets it
    // before the lattice's triangles under it.
    Tri(m, n - 2, n - 1, n);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            Tri(m, id(i, j), id(i + 1, j), id(i + 1, j + 1));
            Tri(m, id(i, j), id(i, j + 1), id(i + 1, j + 1));
        }
    struct Line {
        double x0, y0, x1, y1;
    };
    const Line lines[] = {{1, 1, 99, 97},   {0, 50, 100, 50}, {-5, 20, 105, 25},
                          {40, 0, 41, 100}, {20, 20, 80, 80}, {35, 40, 55, 40.0000002},
                          {30, 35, 60, 60}};
    for (int round = 0; round < 3; ++round)
        for (const Line& l : lines) ExpectAlongAsFind(m, l.x0, l.y0, l.x1, l.y1, 997);
    // The same laid over again in the last slot.
    m.AddTriangle(n - 2, n - 1, n);
    for (int round = 0; round < 3; ++round)
        for (const Line& l : lines) ExpectAlongAsFind(m, l.x0, l.y0, l.x1, l.y1, 997);
    // A hint that has gone (the triangle deleted) is not answered.
    int hint = -1;
    double X[3], Y[3];
    const int t = m.FindTriangleAlong(hint, 15.2, 13.3, X, Y);
    ASSERT_GE(t, 0);
    m.DeleteTriangle(t);
    EXPECT_EQ(m.FindTriangleAlong(hint, 15.3, 13.3, X, Y), m.FindTriangle(15.3, 13.3));
}
