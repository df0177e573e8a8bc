// Outer edges and their loops, neighbours, orientation and skinny removal.
#include <map>

#include "tests/support/SurfaceTestJob.h"

namespace {

class SurfaceOuterEdgesTest : public SurfaceTestJob {
protected:
    // Looks up the record index of each corner, so the points have to be added and indexed first.
    // The corners are kept in the order given, which the orientation tests rely on.
    void Tri(Basetri& m, int a, int b, int c)
    {
        m.AppendTriangle(a, b, c, m_points.FindPoint(a), m_points.FindPoint(b),
                         m_points.FindPoint(c));
    }

    // The chained list as loops of point numbers.
    std::vector<std::vector<int>> Loops(Basetri& m)
    {
        std::vector<std::vector<int>> loops;
        std::vector<int> current;
        int a, b, start = 0;
        // Needs ChainBoundaryEdges to have run, since it expects each edge to begin where the last
        // one ended. Both calls return 0 when there is no further edge.
        for (int ok = m.GetFirstBoundaryEdge(a, b); ok; ok = m.GetNextBoundaryEdge(a, b)) {
            if (current.empty())
                start = a;
            else
                EXPECT_EQ(current.back(), a) << "edges do not follow on";
            // The first edge gives both its ends and later ones just their far end. The start is
            // thus repeated at the close, and a loop of four edges has five entries.
            if (current.empty()) current.push_back(a);
            current.push_back(b);
            // Back at the start the loop is complete, and the next edge opens another.
            if (b == start) {
                loops.push_back(current);
                current.clear();
            }
        }
        EXPECT_TRUE(current.empty()) << "a loop is not closed";
        return loops;
    }
};

}  // namespace

// Six sides less the shared one, which is counted twice, leave four outer edges.
TEST_F(SurfaceOuterEdgesTest, TwoTrianglesGiveOneLoopOfFourEdges)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 10, 10);
    Add(4, 0, 10);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 4);
    m.BuildBoundaryEdges();
    ASSERT_EQ(m.GetBoundaryEdgeCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const BoundaryEdge* e = m.GetBoundaryEdge(k);
        // Before chaining an edge is kept with its smaller point first, so the pair 1-3 can turn
        // up just one way round and the single check for 13 is enough.
        EXPECT_LT(e->a, e->b);
        EXPECT_NE(e->a * 10 + e->b, 13);  // the shared side is not outer
    }
    m.ChainBoundaryEdges();
    auto loops = Loops(m);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 5u);
    std::vector<int> points;
    m.GetBoundaryPoints(points);
    EXPECT_EQ(points, (std::vector<int>{1, 2, 3, 4}));
    // An index past the last edge gives -1 rather than a triangle.
    EXPECT_EQ(m.GetBoundaryEdgeTriangle(9), -1);
}

TEST_F(SurfaceOuterEdgesTest, SquareWithAHoleGivesAnOuterAndAnInnerLoop)
{
    // Numbers a grid of 4 by 4 points from 1 to 16: (0, 0) is 1, (1, 0) is 5 and (3, 3) is 16.
    auto number = [](int i, int j) { return 1 + i * 4 + j; };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) Add(number(i, j), i * 10.0, j * 10.0);
    Index();
    Basetri m;
    Bind(m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;  // the hole
            Tri(m, number(i, j), number(i + 1, j), number(i + 1, j + 1));
            Tri(m, number(i, j), number(i + 1, j + 1), number(i, j + 1));
        }
    m.BuildBoundaryEdges();
    // The outline has 4 * 3 = 12 edges and the hole 4. The diagonals and the sides between filled
    // cells are shared and drop out.
    EXPECT_EQ(m.GetBoundaryEdgeCount(), 16);
    m.ChainBoundaryEdges();
    auto loops = Loops(m);
    ASSERT_EQ(loops.size(), 2u);
    // Less one for the repeated start. They are sorted because the test does not depend on which
    // loop comes first.
    std::vector<std::size_t> sizes = {loops[0].size() - 1, loops[1].size() - 1};
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 12}));

    std::vector<int> A, B;
    m.GetBoundaryEdges(A, B);
    EXPECT_EQ(A.size(), 16u);
}

TEST_F(SurfaceOuterEdgesTest, ChainingNothingTellsTheUser)
{
    Basetri m;
    m.ChainBoundaryEdges();
    EXPECT_EQ(m_prompt->LastText(), "There are no triangle edges");
    int a, b;
    EXPECT_EQ(m.GetFirstBoundaryEdge(a, b), 0);
}

// N0 is the triangle across the side opposite corner P0, and likewise for the other two, with -1
// where nothing lies across.
TEST_F(SurfaceOuterEdgesTest, NeighboursPairAcrossTheSharedSide)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 10, 10);
    Add(4, 0, 10);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 4);
    std::vector<int> P0, P1, P2, N0, N1, N2;
    m.BuildNeighbours(P0, P1, P2, N0, N1, N2);
    ASSERT_EQ(P0.size(), 2u);
    ASSERT_EQ(N0.size(), 2u);
    for (int t = 0; t < 2; ++t) {
        int other = 1 - t;
        int found = 0;
        const int nb[3] = {N0[t], N1[t], N2[t]};
        // Lined up with nb, so entry k is the corner facing the side that leads to neighbour k.
        const int opposite[3] = {P0[t], P1[t], P2[t]};
        for (int k = 0; k < 3; ++k) {
            if (nb[k] == other) {
                ++found;
                EXPECT_TRUE(opposite[k] == 2 || opposite[k] == 4);  // the side 1-3 lies opposite
            } else {
                EXPECT_EQ(nb[k], -1);
            }
        }
        EXPECT_EQ(found, 1);
    }
    // Corners come clockwise.
    for (int t = 0; t < 2; ++t) {
        // The input triangles run anticlockwise, for example (0, 0), (10, 0), (10, 10), so
        // BuildNeighbours must have turned them. A model of one triangle puts each result to
        // IsClockwise as slot 0.
        Basetri one;
        Bind(one);
        Tri(one, P0[t], P1[t], P2[t]);
        EXPECT_TRUE(one.IsClockwise(0));
    }
}

TEST_F(SurfaceOuterEdgesTest, NeighboursOfAFormedModelAreSymmetric)
{
    // A fixed seed gives the same random sequence on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 1; i <= 400; ++i) Add(i, u(rng), u(rng), 1.0f);
    Index();
    FormTri m;
    Bind(m);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(m.FormModel(nullptr, s), 1);
    std::vector<int> P0, P1, P2, N0, N1, N2;
    m.BuildNeighbours(P0, P1, P2, N0, N1, N2);
    ASSERT_EQ(static_cast<int>(P0.size()), m.GetTriangleCount());
    int outer = 0;
    for (std::size_t t = 0; t < P0.size(); ++t) {
        // If t names n as its neighbour, n must name t on one of its sides. A negative entry is an
        // outer side, which belongs to one triangle and is therefore counted once, so the total
        // must equal the number of boundary edges.
        for (int n : {N0[t], N1[t], N2[t]}) {
            if (n < 0) {
                ++outer;
                continue;
            }
            EXPECT_TRUE(N0[n] == static_cast<int>(t) || N1[n] == static_cast<int>(t) ||
                        N2[n] == static_cast<int>(t));
        }
    }
    m.BuildBoundaryEdges();
    EXPECT_EQ(outer, m.GetBoundaryEdgeCount());
}

// A side can have two triangles at most. Here 1-2 has three, so no pairing exists and the user is
// told to form the model again.
TEST_F(SurfaceOuterEdgesTest, ThreeTrianglesOnOneEdgeAreAnError)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 5, 10);
    Add(4, 5, -10);
    Add(5, 5, 20);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 2, 4);
    Tri(m, 1, 2, 5);
    // The 9 is a marker: finding it afterwards shows that the output lists are left untouched on
    // failure.
    std::vector<int> P0{9}, P1, P2, N0, N1, N2;
    m.BuildNeighbours(P0, P1, P2, N0, N1, N2);
    EXPECT_EQ(m_prompt->LastText(), "error in triangle file - please reform and try again");
    EXPECT_EQ(P0, std::vector<int>{9});
    EXPECT_TRUE(N0.empty());
}

// From (0, 0), the corners (0, 10) and (10, 0) give a cross product of 0 * 0 - 10 * 10 = -100,
// which is clockwise. Swapping them gives +100, and three points in line give 0. False therefore
// does not prove that a triangle runs anticlockwise.
TEST_F(SurfaceOuterEdgesTest, ClockwiseOrientation)
{
    Add(1, 0, 0);
    Add(2, 0, 10);
    Add(3, 10, 0);
    Add(4, 20, 0);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 2);
    Tri(m, 1, 3, 4);  // collinear
    EXPECT_TRUE(m.IsClockwise(0));
    EXPECT_FALSE(m.IsClockwise(1));
    EXPECT_FALSE(m.IsClockwise(2));
}

// Slot 0 has its longest side A-B on the outside and goes first. That exposes A-C, the longest
// side of slot 1, which goes next. The sides exposed then, A-D and D-C, belong to triangles that
// are not skinny, so the removal stops.
TEST_F(SurfaceOuterEdgesTest, SkinnyRemovalEatsInwardThroughExposedLongestSides)
{
    Add(1, 0, 0);       // A
    Add(2, 10, 0);      // B
    Add(3, 5, 0.4);     // C: sliver A-B-C, height 0.4 on the 10-unit outer edge
    Add(4, 2.5, 0.35);  // D: sliver A-C-D behind it, longest side A-C
    Add(5, 0, 10);      // F
    Index();
    FormTri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 4);
    Tri(m, 1, 4, 5);
    Tri(m, 4, 3, 5);
    Tri(m, 3, 2, 5);
    // Height over longest side is 0.4 / 10 = 0.04 for slot 0 and about 0.15 / 5.02 = 0.03 for slot
    // 1, both below 0.05. Slot 2 has about 2.5 / 10 = 0.25.
    EXPECT_TRUE(m.IsSkinny(0, 0.05));
    EXPECT_TRUE(m.IsSkinny(1, 0.05));
    EXPECT_FALSE(m.IsSkinny(2, 0.05));
    m.RemoveSkinnyTriangles(0.05);
    EXPECT_TRUE(m.IsDeleted(0));
    EXPECT_TRUE(m.IsDeleted(1));
    for (int s = 2; s < 5; ++s) EXPECT_FALSE(m.IsDeleted(s));
    // No edge list is left after the removal, so a caller who needs the outer edges has to build
    // them again.
    EXPECT_EQ(m.GetBoundaryEdgeCount(), 0);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

// Being skinny is not enough. The longest side G-I is shared with slot 1 and H-I with slot 2, so
// just the one-unit side G-H is open and the triangle stays. Removing it would cut a long notch
// between its neighbours.
TEST_F(SurfaceOuterEdgesTest, SkinnyTriangleOnItsShortSideStays)
{
    Add(1, 0, 0);     // G
    Add(2, 1, 0);     // H
    Add(3, 20, 0.5);  // I: G-H-I is skinny, its outer edge G-H the shortest side
    Add(4, 10, 10);
    Add(5, 10, -10);
    Index();
    FormTri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    Tri(m, 1, 3, 4);
    Tri(m, 2, 5, 3);
    ASSERT_TRUE(m.IsSkinny(0, 0.05));
    m.RemoveSkinnyTriangles(0.05);
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(m.IsDeleted(s));
}

TEST_F(SurfaceOuterEdgesTest, RemovingAnEdgeThatIsNotASideIsRefused)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 5, 0.1);
    Index();
    Basetri m;
    Bind(m);
    Tri(m, 1, 2, 3);
    m.BuildBoundaryEdges();
    // The triangle has three edges, so index 7 is out of range and is refused with 0.
    EXPECT_EQ(m.RemoveBoundaryTriangle(7), 0);
    // Changing a corner after the edges were built makes the edge list stale, the state the check
    // in RemoveBoundaryTriangle has to catch.
    m.SetP1(0, 9);  // the triangle no longer has the edge 1-2
    int before = m.GetBoundaryEdgeCount();
    int k = 0;
    for (; k < before; ++k)
        if (m.GetBoundaryEdge(k)->a == 1 && m.GetBoundaryEdge(k)->b == 2) break;
    // If the search ran to the end, k would be no valid edge for the call below.
    ASSERT_LT(k, before);
    EXPECT_EQ(m.RemoveBoundaryTriangle(k), 0);
    EXPECT_EQ(m_prompt->LastText(), "error removetrifromedge - 1,9,3 edge 1,2");
    // A refusal changes nothing: the edge stays in the list and the triangle in its slot.
    EXPECT_EQ(m.GetBoundaryEdgeCount(), before);
    EXPECT_FALSE(m.IsDeleted(0));
}
