// The triangle edge layer: the cached edge list and when it is rebuilt.
#include <gtest/gtest.h>

#include <atomic>

#include "planview/TriangleEdges.h"
#include "platform/Canvas.h"
#include "tests/support/SurfaceTestJob.h"

namespace triangle_edges_test {

using namespace planview;

namespace {

// Maps world y to height - y, so y = 10 lands on pixel row 90 for the default height. dx shifts
// the picture sideways, which is how a test imitates a pan.
Matrix3x2D FlipY(double height = 100.0, double dx = 0.0)
{
    Matrix3x2D m;
    m.m22 = -1.0;
    m.dx = dx;
    m.dy = height;
    return m;
}

// Four points form a square from 10 to 90, split by the diagonal between points 2 and 3. Two
// triangles have six sides, and the diagonal belongs to both, so the edge list should hold five.
class TriangleEdgesTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        Add(1, 10, 10);
        Add(2, 90, 10);
        Add(3, 10, 90);
        Add(4, 90, 90);
        Index();
        Bind(m_model);
        m_model.SetModelNumber(1);
        m_model.AddTriangle(1, 2, 3);
        m_model.AddTriangle(2, 4, 3);
    }

    FormTri m_model;
};

TEST_F(TriangleEdgesTest, SharedEdgesAreListedOnce)
{
    CTriangleEdgeList list;
    CollectTriangleEdges(m_model, list);
    EXPECT_EQ(list.GetCount(), 5);
    int diagonals = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        double x1, y1, x2, y2;
        ASSERT_TRUE(list.GetAt(i, x1, y1, x2, y2));
        // The diagonal runs from (90, 10) to (10, 90) and differs in both axes; the sides of the
        // square differ in one. Finding it once proves that the shared edge was merged although
        // the triangles name its ends in different orders.
        if (std::abs(x1 - x2) > 1 && std::abs(y1 - y2) > 1) ++diagonals;
    }
    EXPECT_EQ(diagonals, 1);
    // A deleted triangle gives no edges.
    m_model.DeleteTriangle(1);
    CollectTriangleEdges(m_model, list);
    // One triangle is left with its three sides. The collector must empty the list first, or the
    // old five edges would still be counted.
    EXPECT_EQ(list.GetCount(), 3);
    double x1, y1, x2, y2;
    EXPECT_FALSE(list.GetAt(3, x1, y1, x2, y2));
}

TEST_F(TriangleEdgesTest, TheListIsRebuiltOnlyWhenSomethingChanged)
{
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    TriangleEdgeCache cache;
    auto r = DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), nullptr);
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(r.edges, 5);
    EXPECT_TRUE(m_model.m_edgeCacheValid);
    // The points have their own changed state beside the model's cache flag. Unless it is set to
    // unchanged here, the next draw could rebuild for that reason and the pan check would prove
    // nothing.
    m_points.SetUnchanged(true);  // the pass completed
    // A pan only transforms.
    r = DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(100, 7), nullptr);
    EXPECT_FALSE(r.rebuilt);
    EXPECT_EQ(r.edges, 5);
    // A moved point rebuilds the list.
    m_points.SetX(0, 20.0, true);
    m_model.RefreshTriangle(0);
    r = DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), nullptr);
    EXPECT_TRUE(r.rebuilt);
    double x1, y1, x2, y2;
    bool moved = false;
    for (int i = 0; i < cache.edges.GetCount(); ++i) {
        cache.edges.GetAt(i, x1, y1, x2, y2);
        // Looks for an edge end at the new position. The rebuilt flag alone would also be set if
        // the list had been refilled with old coordinates.
        moved |= (x1 == 20.0 && y1 == 10.0) || (x2 == 20.0 && y2 == 10.0);
    }
    EXPECT_TRUE(moved);
    m_points.SetUnchanged(true);
    // Whoever clears the store's flag (Esc, a surface selection) gets a rebuild.
    m_model.m_edgeCacheValid = false;
    EXPECT_TRUE(DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), nullptr).rebuilt);
}

TEST_F(TriangleEdgesTest, SwitchingTheSurfaceReloadsItsTriangles)
{
    // Both models must be written before drawing, because switching the surface number makes
    // m_model load the other one from storage.
    ASSERT_EQ(m_model.WriteModel(), 0);
    FormTri second;
    Bind(second);
    second.SetModelNumber(2);
    second.AddTriangle(1, 2, 4);
    ASSERT_EQ(second.WriteModel(), 0);

    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    TriangleEdgeCache cache;
    EXPECT_EQ(DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), nullptr).edges, 5);
    m_points.SetUnchanged(true);
    // Asks for surface 2 with unchanged points and a valid cache. The different number alone must
    // cause the reload, and m_model itself then holds surface 2 with its single triangle and three
    // edges.
    auto r = DrawTriangles(canvas, m_model, &m_points, cache, 2, FlipY(), nullptr);
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(m_model.GetModelNumber(), 2);
    EXPECT_EQ(m_model.GetTriangleCount(), 1);
    EXPECT_EQ(r.edges, 3);
}

TEST_F(TriangleEdgesTest, EscStopsTheEdgesAndTheLayerClearsTheFlag)
{
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    TriangleEdgeCache cache;
    // A non-zero value asks the drawing to stop. DrawTriangles sets it back to 0, which is why the
    // second call below can pass the same flag and still draw.
    std::atomic<int> abort{1};
    const auto r = DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), &abort);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.edges, 0);
    EXPECT_EQ(abort.load(), 0);
    // Drawn in the edge colour otherwise: the bottom edge at y = 10 (pixel row 90).
    DrawTriangles(canvas, m_model, &m_points, cache, 1, FlipY(), &abort);
    // (A 1-unit line on a pixel boundary covers both rows by half.)
    for (int row : {89, 90}) {
        const platform::Colour c = img.PixelColour(50, row);
        // White has blue at 255 and no lead of red over blue, so an undrawn row fails both checks.
        // The limits are loose because half coverage mixes the edge colour with the background.
        EXPECT_LT(platform::ColourBlue(c), 200) << row;
        EXPECT_GT(platform::ColourRed(c), platform::ColourBlue(c) + 40) << row;
    }
}

TEST(WorldLine, AFarLineIsClippedNotDropped)
{
    platform::ImageSurface img(100, 100);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    // Its ends map far beyond 32000 pixels either side.
    DrawWorldLine(canvas, FlipY(), -1e9, 50.5, 1e9, 50.5, kTriangleEdgeColour);
    EXPECT_EQ(img.PixelColour(50, 49), kTriangleEdgeColour);
    EXPECT_EQ(img.PixelColour(3, 49), kTriangleEdgeColour);
    EXPECT_EQ(img.PixelColour(50, 20), 0xFFFFFFu);
}

}  // namespace

}  // namespace triangle_edges_test
