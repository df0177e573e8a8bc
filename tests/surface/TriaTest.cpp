// Surface queries of Tria: heights by grid and by scan, nearest triangle,
// slope and aspect, adding and refreshing triangles.
#include "tests/support/SurfaceTestJob.h"

namespace {

// Each test builds its own model on the fixture's points: add points, index them, bind the model,
// then add triangles by point number.
class TriaTest : public SurfaceTestJob {
protected:
    // One triangle over a plane h = c + gx * x + gy * y.
    void PlaneTriangle(Tria& t, double gx, double gy, double c = 10)
    {
        const double X[3] = {0, 10, 0}, Y[3] = {0, 0, 10};
        for (int k = 0; k < 3; ++k) {
            // With gx 0.5, gy 0.25 and c 10 the corners get 10, 15 and 12.5; design heights lie 1
            // above.
            float h = static_cast<float>(c + gx * X[k] + gy * Y[k]);
            Add(k + 1, X[k], Y[k], h, h + 1.0f);
        }
        Index();
        Bind(t);
        t.SetSurfaceKind(0);
        t.AddTriangle(1, 2, 3);
    }
};

// The aspect is the uphill direction in radians clockwise from north; the slope is rise over run,
// sqrt(gx² + gy²), not an angle.
struct AspectCase {
    double gx, gy, aspect, slope;
};

}  // namespace

TEST_F(TriaTest, SlopeAndAspectOfPlanes)
{
    for (AspectCase c :
         std::initializer_list<AspectCase>{{0.1, 0, M_PI / 2, 0.1},       // rising towards east
                                           {-0.1, 0, 3 * M_PI / 2, 0.1},  // towards west
                                           {0, 0.2, 0, 0.2},              // towards north
                                           {0, -0.2, M_PI, 0.2},          // towards south
                                           {0, 0, M_PI, 0},               // flat
                                           {0.1, 0.1, M_PI / 4, 0.1 * std::sqrt(2.0)},
                                           {-0.1, -0.1, 5 * M_PI / 4, 0.1 * std::sqrt(2.0)},
                                           {0.1, -0.1, 3 * M_PI / 4, 0.1 * std::sqrt(2.0)},
                                           {-0.1, 0.1, 7 * M_PI / 4, 0.1 * std::sqrt(2.0)}}) {
        // Every round adds points 1 to 3 again, so the last plane's points go first.
        m_points.Clear();
        Tria t;
        PlaneTriangle(t, c.gx, c.gy);
        double aspect, slope;
        t.GetSlope(0, aspect, slope);
        EXPECT_NEAR(aspect, c.aspect, 1e-4) << c.gx << "," << c.gy;
        EXPECT_NEAR(slope, c.slope, 1e-5) << c.gx << "," << c.gy;
        t.GetSlopeAt(2, 2, aspect, slope);
        EXPECT_NEAR(aspect, c.aspect, 1e-4);
        // Outside the triangle both results are 0, unlike a flat triangle, whose aspect is pi.
        t.GetSlopeAt(20, 20, aspect, slope);
        EXPECT_EQ(aspect, 0);
        EXPECT_EQ(slope, 0);
    }
    Tria t;
    // Starting at 1 shows that GetSlope writes both results even for an invalid index.
    double aspect = 1, slope = 1;
    t.GetSlope(-1, aspect, slope);
    EXPECT_EQ(aspect, 0);
    EXPECT_EQ(slope, 0);
}

TEST_F(TriaTest, HeightsInsideAndOutside)
{
    Tria t;
    PlaneTriangle(t, 0.5, 0.25);
    EXPECT_NEAR(t.NaturalHeightAt(2, 2), 10 + 1 + 0.5, 1e-5);
    EXPECT_NEAR(t.DesignHeightAt(2, 2), 12.5, 1e-5);
    EXPECT_NEAR(t.HeightAtByScan(2, 2), 11.5, 1e-5);
    EXPECT_EQ(t.FindTriangleByScan(2, 2), 0);
    // All three queries share one signature, so a member pointer runs the same outside check on
    // each.
    for (double (Tria::*query)(double, double) :
         {&Tria::NaturalHeightAt, &Tria::DesignHeightAt, &Tria::HeightAtByScan})
        EXPECT_EQ((t.*query)(20, 20), 1e15);
    EXPECT_EQ(t.FindTriangleByScan(20, 20), -1);
    // Beyond the edge the nearest triangle's plane is extended.
    EXPECT_NEAR(t.NearestDesignHeightAt(20, 20), 11 + 10 + 5, 1e-4);
}

TEST_F(TriaTest, NearestTriangleOnAnEmptyModel)
{
    Tria t;
    EXPECT_EQ(t.FindNearestTriangle(0, 0), -1);
    EXPECT_EQ(t.NearestDesignHeightAt(0, 0), 1e15);
}

TEST_F(TriaTest, NearestTriangleByCentroid)
{
    // Points zigzag between y 0 and y 10, so the four triangles have centroids near (10, 3.3),
    // (20, 6.7), (30, 3.3) and (40, 6.7). The query (21, 6) is closest to the second, index 1.
    for (int i = 0; i < 6; ++i) Add(i + 1, i * 10.0, (i % 2) * 10.0, 1.0f);
    Index();
    Tria t;
    Bind(t);
    for (int i = 0; i < 4; ++i) t.AddTriangle(i + 1, i + 2, i + 3);
    EXPECT_EQ(t.FindNearestTriangle(100, 5), 3);
    EXPECT_EQ(t.FindNearestTriangle(-100, 5), 0);
    EXPECT_EQ(t.FindNearestTriangle(21, 6), 1);
}

TEST_F(TriaTest, AddTriangleCachesAndRefreshBringsItUpToDate)
{
    Add(1, 0, 0, 1.0f);
    Add(2, 10, 0, 1.0f);
    Add(3, 0, 10, 1.0f);
    Index();
    Tria t;
    Bind(t);
    t.FindTriangle(0, 0);  // a clean (empty) grid
    t.m_keepGridCurrent = true;
    EXPECT_EQ(t.AddTriangle(1, 2, 3), 0);
    EXPECT_EQ(t.GetTriangleCount(), 1);
    // Indexes are record positions counted from 0: corner 1 is point 2, held in record 1.
    EXPECT_EQ(t.GetIndex1(0), 1);
    EXPECT_DOUBLE_EQ(t.GetX1(0), 10);
    EXPECT_TRUE(t.IsGridDirty());

    // Moves point 2 from x 10 to 12; the triangle's own copy is brought up to date by
    // RefreshTriangle.
    m_points.SetX(1, 12, true);
    // Record 0 belongs to point 1; the refresh must put back 2, the record of point 3.
    t.SetIndex2(0, 0);  // stale
    EXPECT_EQ(t.RefreshTriangle(0), 0);
    EXPECT_DOUBLE_EQ(t.GetX1(0), 12);
    EXPECT_EQ(t.GetIndex2(0), 2);
    // (3, 3) lies inside the moved triangle, as 3/12 + 3/10 is below 1.
    EXPECT_GE(t.FindTriangle(3, 3), 0);
}
