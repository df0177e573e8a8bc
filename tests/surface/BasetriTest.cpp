// The triangle model: slots, cached indexes, deleted slots, kinds, the bucket
// grid and FindTriangle.
#include <stdexcept>

#include "core/Geometry.h"
#include "surface/Tria.h"

#include "tests/support/SurfaceTestJob.h"

namespace {

class BasetriTest : public SurfaceTestJob {
protected:
    // A grid of points (n + 1) x (n + 1) with spacing d, two triangles a cell.
    void Grid(Basetri& m, int n, double d)
    {
        // Numbers run from 1 with j fastest: for n = 4, (1, 0) is 6 and (2, 1) is 12. Points are
        // added in that order.
        auto number = [n](int i, int j) { return 1 + i * (n + 1) + j; };
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) Add(number(i, j), i * d, j * d, static_cast<float>(i + j));
        Index();
        Bind(m);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Both triangles of a cell share the diagonal a-c. Cell (i, j) fills slots 2 * (i
                // * n + j) and the next one, so for n = 4 cell (1, 0) has slots 8 and 9. Tests
                // that name a slot rely on this order.
                int a = number(i, j), b = number(i + 1, j), c = number(i + 1, j + 1),
                    e = number(i, j + 1);
                m.AppendTriangle(a, b, c, m_points.FindPoint(a), m_points.FindPoint(b),
                                 m_points.FindPoint(c));
                m.AppendTriangle(a, c, e, m_points.FindPoint(a), m_points.FindPoint(c),
                                 m_points.FindPoint(e));
            }
    }
};

}  // namespace

TEST_F(BasetriTest, ModelNumberAndKindAreClamped)
{
    Basetri m;
    EXPECT_EQ(m.GetSurfaceKind(), -1);
    struct Case {
        int set, get;
    };
    // A number outside 1..499 becomes 1, not the nearest limit: 500 gives 1, not 499.
    for (Case c : std::initializer_list<Case>{
             {500, 1}, {0, 1}, {-3, 1}, {501, 1}, {1, 1}, {99, 99}, {499, 499}}) {
        m.SetModelNumber(c.set);
        EXPECT_EQ(m.GetModelNumber(), c.get) << c.set;
    }
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(m.SetSurfaceKind(k), 0);
        EXPECT_EQ(m.GetSurfaceKind(), k);
    }
    // Kinds outside 0..5 become 0. This includes -1, so the value a new model starts with cannot
    // be set again through the setter.
    m.SetSurfaceKind(6);
    EXPECT_EQ(m.GetSurfaceKind(), 0);
    m.SetSurfaceKind(-1);
    EXPECT_EQ(m.GetSurfaceKind(), 0);
}

TEST_F(BasetriTest, SlotAccessorsRefuseOutOfRangeAndWordsAnswerZero)
{
    Basetri m;
    // On a model without slots the corner getters throw, while colour and flags answer 0 and
    // IsDeleted answers true, for a negative slot too.
    EXPECT_THROW(m.GetP0(0), std::invalid_argument);
    EXPECT_THROW(m.GetX2(-1), std::invalid_argument);
    EXPECT_EQ(m.GetTriangleColour(5), 0u);
    EXPECT_EQ(m.GetTriangleFlags(-1), 0u);
    EXPECT_TRUE(m.IsDeleted(0));
    // Setting a slot past the end grows the array. The slots skipped on the way hold -1 as point
    // number and 0 as colour.
    m.SetP2(3, 7);
    EXPECT_EQ(m.GetP2(3), 7);
    EXPECT_EQ(m.GetP2(1), -1);
    m.SetTriangleColour(4, 0xff);
    EXPECT_EQ(m.GetTriangleColour(4), 0xffu);
    EXPECT_EQ(m.GetTriangleColour(2), 0u);
}

TEST_F(BasetriTest, StaleIndexesAreResolvedByNumber)
{
    Add(1, 0, 0, 5.0f);
    Add(2, 10, 0, 6.0f);
    Add(3, 0, 10, 7.0f);
    Index();
    Basetri m;
    Bind(m);
    // The numbers 1, 2, 3 are what the corners mean; the indexes 0, 1, 2 are only remembered
    // places in the point database, which the lines below make wrong on purpose.
    m.AppendTriangle(1, 2, 3, 0, 1, 2);
    m.SetIndex0(0, 2);  // names point 3
    EXPECT_EQ(m.GetIndex0(0), 0);
    // 77 is past the three points, so this covers an index out of range, where the one above was
    // in range but at the wrong point.
    m.SetIndex1(0, 77);
    EXPECT_TRUE(m.ValidateTriangle(0));
    EXPECT_EQ(m.GetIndex1(0), 1);
    EXPECT_DOUBLE_EQ(m.GetHeight2(0), 7.0);
    // With point 2 gone its number can no longer be resolved: the index becomes -1 and the natural
    // height comes back as 1e15, while corner 0 still reads 5.
    m_points.DeletePoint(2, false);
    EXPECT_FALSE(m.ValidateTriangle(0));
    EXPECT_EQ(m.GetIndex1(0), -1);
    double h0, h1, h2;
    m.GetNaturalHeights(0, h0, h1, h2);
    EXPECT_DOUBLE_EQ(h0, 5.0);
    EXPECT_EQ(h1, 1e15);
}

TEST_F(BasetriTest, HeightsFollowTheKind)
{
    Add(1, 0, 0, 5.0f, 8.0f);
    Add(2, 10, 0, 6.0f, 1e15f);
    Add(3, 0, 10, 7.0f, 9.5f);
    Index();
    Basetri m;
    Bind(m);
    m.AppendTriangle(1, 2, 3, 0, 1, 2);
    struct Case {
        int kind;
        double h0, h2;
    };
    // Kind 1 reads the design height and kind 4 the design less the natural height: 8 - 5 = 3 at
    // corner 0 and 9.5 - 7 = 2.5 at corner 2. The other kinds give the natural height for these
    // points.
    for (Case c : std::initializer_list<Case>{
             {0, 5, 7}, {1, 8, 9.5}, {2, 5, 7}, {3, 5, 7}, {4, 3, 2.5}, {5, 5, 7}}) {
        m.SetSurfaceKind(c.kind);
        EXPECT_DOUBLE_EQ(m.GetHeight0(0), c.h0) << c.kind;
        EXPECT_DOUBLE_EQ(m.GetHeight2(0), c.h2) << c.kind;
    }
    m.SetSurfaceKind(2);
    EXPECT_DOUBLE_EQ(m.GetHeight1(0), 6.0);  // only natural is valid
}

TEST_F(BasetriTest, DeletedSlotsAreRemovedAndListed)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 0, 10);
    Add(4, 10, 10);
    Index();
    Basetri m;
    Bind(m);
    // Even slots get points 1, 2, 4 and odd slots 1, 3, 3. After slots 1 and 2 are deleted, point
    // 3 is in use through slot 3 alone.
    for (int s = 0; s < 5; ++s) m.AppendTriangle(1, 2 + s % 2, 4 - s % 2, 0, 1 + s % 2, 3 - s % 2);
    m.SetTriangleColour(4, 0xabc);
    m.DeleteTriangle(1);
    m.DeleteTriangle(2);
    std::vector<int> used;
    m.GetUsedPoints(used);
    // The -1 comes from the deleted slots, which still take part until they are removed. The list
    // is in ascending order with each number once.
    EXPECT_EQ(used, (std::vector<int>{-1, 1, 2, 3, 4}));
    EXPECT_TRUE(m.RemoveDeletedTriangles());
    EXPECT_EQ(m.GetTriangleCount(), 3);
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(m.IsDeleted(s));
    // Slots 0, 3 and 4 close up in their old order, so the colour set on slot 4 is now at slot 2.
    // The next removal finds nothing deleted and returns false.
    EXPECT_EQ(m.GetTriangleColour(2), 0xabcu);
    EXPECT_FALSE(m.RemoveDeletedTriangles());

    m.DeleteTriangle(0);
    m.PurgeDeletedTriangles();
    EXPECT_EQ(m.GetTriangleCount(), 2);
    EXPECT_EQ(m.GetTriangleColour(1), 0xabcu);
}

TEST_F(BasetriTest, SurfacePointsLeaveOutMissingHeights)
{
    Add(1, 0, 0, 1.0f);
    Add(2, 10, 0, 1.0f);
    Add(3, 0, 10, 1.0f);
    Add(4, 10, 10, 1e15f);
    Index();
    Basetri m;
    Bind(m);
    m.SetSurfaceKind(0);
    m.AppendTriangle(1, 2, 3, 0, 1, 2);
    // Point 4 has no natural height and is left out. Points 2 and 3 are corners of both triangles
    // but are listed once.
    m.AppendTriangle(2, 4, 3, 1, 3, 2);
    std::vector<int> list;
    m.GetSurfacePoints(list);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
}

TEST_F(BasetriTest, CheckTrianglesTellsWhyThereIsNothing)
{
    Basetri m;
    EXPECT_EQ(m.CheckTriangles(), 1);
    // The scoped prompt of the fixture keeps the message, so it can be compared here. A name
    // passed in is put before the word "triangles".
    EXPECT_EQ(m_prompt->LastText(),
              "There are no triangles to work with.\nYou need to Form the Model.");
    EXPECT_EQ(m.CheckTriangles("Design"), 1);
    EXPECT_EQ(m_prompt->LastText(),
              "There are no Design triangles to work with.\nYou need to Form the Model.");
}

TEST_F(BasetriTest, GridSizeFollowsTheTriangleCount)
{
    Basetri small;
    Grid(small, 14, 1.0);  // 392 triangles
    // The grid is made by the lookup, so FindTriangle has to run before the dimension is read.
    small.FindTriangle(1, 1);
    EXPECT_EQ(small.GetGridDimension(), 1);
}

TEST_F(BasetriTest, LargeModelGetsATwentyByTwentyGrid)
{
    Basetri large;
    Grid(large, 142, 1.0);  // 40328 triangles
    EXPECT_EQ(large.FindTriangle(70.2, 30.7) >= 0, true);
    EXPECT_EQ(large.GetGridDimension(), 20);
    EXPECT_FALSE(large.IsGridDirty());
}

TEST_F(BasetriTest, FindTriangleOnEmptyNarrowAndSharedEdges)
{
    Basetri empty;
    Bind(empty);
    EXPECT_EQ(empty.FindTriangle(0, 0), -1);

    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 5, 0.0005);
    Index();
    Basetri narrow;
    Bind(narrow);
    narrow.AppendTriangle(1, 2, 3, 0, 1, 2);
    // The point is inside the triangle, which is 0.0005 high at x = 5, yet the answer is -1: a
    // triangle this thin is not found.
    EXPECT_EQ(narrow.FindTriangle(5, 0.0001), -1);
}

TEST_F(BasetriTest, FindTriangleFindsEveryInteriorPoint)
{
    Basetri m;
    Grid(m, 8, 5.0);
    // Neither step lands on a cell line (a multiple of 5) within the model, and each answer is
    // checked against the found triangle's own corners, not against an expected slot.
    for (double x = 0.3; x < 40; x += 1.7)
        for (double y = 0.2; y < 40; y += 1.3) {
            int t = m.FindTriangle(x, y);
            ASSERT_GE(t, 0) << x << "," << y;
            double X[3] = {m.GetX0(t), m.GetX1(t), m.GetX2(t)};
            double Y[3] = {m.GetY0(t), m.GetY1(t), m.GetY2(t)};
            EXPECT_NE(PointInPolygon(X, Y, 3, x, y), 0);
        }
    EXPECT_EQ(m.FindTriangle(-1.0, 5.0), -1);
    EXPECT_EQ(m.FindTriangle(45.0, 5.0), -1);
    // On the diagonal shared by two triangles: the first in the bucket wins.
    EXPECT_EQ(m.FindTriangle(2.5, 2.5), 0);
}

TEST_F(BasetriTest, FindTriangleFindsThePointsOnTheModelsEdges)
{
    Basetri m;
    Grid(m, 30, 1.0);  // 1800 triangles over 0..30, a grid of 4 by 4
    // The outer edge has a small tolerance: 0.0005 beyond 30 still finds a triangle, 0.01 beyond
    // does not.
    const struct {
        double x, y;
        bool found;
    } cases[] = {
        {0, 0, true},       {30, 0, true},      {30, 30, true},    {0, 30, true},
        {30, 12.3, true},   {12.3, 30, true},   {0, 17.1, true},   {17.1, 0, true},
        {30.0005, 5, true}, {5, 30.0005, true}, {30.01, 5, false}, {5, 30.01, false},
        {-0.01, 5, false},  {5, -0.01, false},
    };
    for (const auto& c : cases) {
        const int t = m.FindTriangle(c.x, c.y);
        EXPECT_EQ(t >= 0, c.found) << c.x << "," << c.y;
    }
    // With a single bucket the cases above would not test how edge points are assigned to buckets.
    EXPECT_GT(m.GetGridDimension(), 1);
}

TEST_F(BasetriTest, KeepGridCurrentUpdatesBucketsInPlace)
{
    Basetri m;
    Grid(m, 3, 10.0);
    // The first lookup builds the grid, so the deletion has a current one to update. (7, 2) is
    // below the diagonal of the first cell, in slot 0, and no other triangle covers it.
    int t = m.FindTriangle(7, 2);
    ASSERT_GE(t, 0);
    m.m_keepGridCurrent = true;
    m.DeleteTriangle(t);
    EXPECT_FALSE(m.IsGridDirty());
    EXPECT_EQ(m.FindTriangle(7, 2), -1);
}

TEST_F(BasetriTest, CopyFromGivesAnIndependentModel)
{
    Basetri m;
    Grid(m, 2, 10.0);
    m.BuildBoundaryEdges();
    Basetri c;
    c.CopyFrom(m);
    EXPECT_EQ(c.GetTriangleCount(), m.GetTriangleCount());
    EXPECT_EQ(c.GetBoundaryEdgeCount(), m.GetBoundaryEdgeCount());
    // The source loses its edges and triangles before the copy is read, so shared data would show.
    // The 8 edges are the outline of a 2 by 2 grid, two on each side.
    m.FreeBoundaryEdges();
    m.Clear();
    EXPECT_EQ(c.GetBoundaryEdgeCount(), 8);
    EXPECT_EQ(c.FindTriangle(3, 1), 0);
}

TEST_F(BasetriTest, CornersReadBackAtOnePointMoveOneByOne)
{
    Basetri written;
    Grid(written, 4, 10.0);
    written.SetModelNumber(2);
    ASSERT_EQ(written.WriteModel(), 0);
    Tria m;
    Bind(m);
    m.SetModelNumber(2);
    // The model is read from the storage both models are bound to, under the number it was written
    // with.
    m.ReadModel(true);
    ASSERT_EQ(m.GetTriangleCount(), 32);
    // Each point's position is held once, however many corners are at it.
    EXPECT_EQ(m.GetCornerPlaces().Table().size(), 25u);

    // Six values for each slot, x before y for corners 0, 1, 2, so corner 1 of slot s is at s * 6
    // + 2 and s * 6 + 3.
    auto corners = [](Basetri& b) {
        std::vector<double> xy;
        for (int s = 0; s < b.GetTriangleCount(); ++s)
            for (double v :
                 {b.GetX0(s), b.GetY0(s), b.GetX1(s), b.GetY1(s), b.GetX2(s), b.GetY2(s)})
                xy.push_back(v);
        return xy;
    };
    std::vector<double> want = corners(written);
    EXPECT_EQ(corners(m), want);

    // Slot 9's corner 1 lies where five other corners lie; moving it (one
    // coordinate at a time, then both) moves none of them.
    m.SetX1(9, m.GetX1(9) + 0.25);
    want[9 * 6 + 2] += 0.25;
    EXPECT_EQ(corners(m), want);
    m.SetY1(9, -3.5);
    want[9 * 6 + 3] = -3.5;
    EXPECT_EQ(corners(m), want);
    // Corner 1 of slot 10 is the same point as corner 1 of slot 9. The point moves in the
    // database, but only the refreshed slot takes the new x; the other slots at that point keep
    // their stored positions.
    const std::int32_t r = m.GetIndex1(10);
    m_points.SetX(r, 77.0, false);
    m.RefreshTriangle(10);
    want[10 * 6 + 2] = 77.0;
    EXPECT_EQ(corners(m), want);

    // Copies and removals keep every corner's own position.
    Basetri copy;
    copy.CopyFrom(m);
    EXPECT_EQ(corners(copy), want);
    copy.DeleteTriangle(0);
    copy.DeleteTriangle(1);
    ASSERT_TRUE(copy.RemoveDeletedTriangles());
    // The two removed slots held the first 12 values, so the rest must follow unchanged, and the
    // source must not notice.
    EXPECT_EQ(corners(copy), std::vector<double>(want.begin() + 12, want.end()));
    EXPECT_EQ(corners(m), want);
}

TEST_F(BasetriTest, CornerCoordinateArraysGrowEachOnItsOwn)
{
    Basetri m;
    m.SetX0(5, 1.5);
    EXPECT_EQ(m.GetX0(5), 1.5);
    EXPECT_EQ(m.GetX0(2), 0.0);
    // SetX0 grew only the x array of corner 0. Its y array and the arrays of corner 1 are still
    // empty, so reading them throws, while a gap inside a grown array reads 0.
    EXPECT_THROW(m.GetY0(5), std::invalid_argument);
    EXPECT_THROW(m.GetX1(0), std::invalid_argument);
    m.SetY0(7, 2.5);
    EXPECT_EQ(m.GetY0(7), 2.5);
    EXPECT_EQ(m.GetY0(5), 0.0);
    EXPECT_EQ(m.GetX0(5), 1.5);
    // The y array now reaches slot 7 but the x array still ends at slot 5, until the next SetX0
    // extends it and fills slot 6 with 0.
    EXPECT_THROW(m.GetX0(7), std::invalid_argument);
    m.SetX0(7, -4.0);
    EXPECT_EQ(m.GetX0(6), 0.0);
    EXPECT_EQ(m.GetX0(7), -4.0);
    EXPECT_EQ(m.GetY0(7), 2.5);
}

TEST_F(BasetriTest, PositionsSetOverAndOverHoldNoMoreThanTheirCorners)
{
    Basetri m;
    Grid(m, 10, 1.0);
    const int count = m.GetTriangleCount();
    // 200 triangles over 2000 rounds make 400,000 different positions. The limit of 196,608
    // entries can hold only if positions that no corner uses any more are dropped or used again.
    for (int round = 0; round < 2000; ++round)
        for (int s = 0; s < count; ++s) m.SetX2(s, round + s * 0.001);
    for (int s = 0; s < count; ++s) EXPECT_EQ(m.GetX2(s), 1999 + s * 0.001);
    EXPECT_LT(m.GetCornerPlaces().Table().size(), 3u * 65536u);
}
