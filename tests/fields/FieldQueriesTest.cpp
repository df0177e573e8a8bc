// Containment and the queries of sections and links.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fields/Field.h"
#include "fields/SectionLocator.h"
#include "tests/support/FieldTestSupport.h"

using fieldtest::AddPolygonSection;
using fieldtest::AddRectangle;

namespace {

// The edge band of the containment test: 0.1 measured in Y for sloping edges.
TEST(FieldContainmentTest, EdgeBandCases)
{
    CField field;
    // A triangle with a sloping edge from (0, 0) to (100, 50).
    AddPolygonSection(field, {{0, 0}, {100, 50}, {100, 0}});
    struct Case {
        const char* what;
        double x, y;
        bool inside;
    };
    // The sloping edge rises 0.5 per unit, so at x = 50 it lies at y = 25: 25.05 is within the
    // band of 0.1 and 25.15 is beyond it. At x = -0.05 the line continues to y = -0.025, so that
    // point lies on the line just past the corner and still counts as inside.
    const Case cases[] = {
        {"inside", 80, 10, true},
        {"0.05 above the sloping edge", 50, 25.05, true},
        {"0.15 above the sloping edge", 50, 25.15, false},
        {"on a vertex", 100, 50, true},
        {"on the bottom edge", 30, 0, true},
        {"0.09 below the bottom edge", 30, -0.09, true},
        {"0.11 below the bottom edge", 30, -0.11, false},
        {"0.05 past the end of the sloping edge on its line", -0.05, -0.025, true},
        {"far outside", -50, 40, false},
    };
    for (const Case& c : cases) EXPECT_EQ(field.IsPointInSection(0, c.x, c.y), c.inside) << c.what;
}

TEST(FieldContainmentTest, SectionRules)
{
    CField empty;
    // A field without sections holds every point, whatever index is asked for, yet the hit test
    // finds no section in it.
    EXPECT_TRUE(empty.IsPointInSection(5, 1e6, 1e6));
    EXPECT_EQ(empty.HitTestSection(0, 0), -1);

    CField field;
    AddRectangle(field, 0, 0, 10, 10);   // 0
    AddRectangle(field, 20, 0, 30, 10);  // 1
    EXPECT_TRUE(field.IsPointInSection(1, 25, 5));
    EXPECT_FALSE(field.IsPointInSection(1, 5, 5));
    // Once there are sections, an index outside the list holds nothing.
    EXPECT_FALSE(field.IsPointInSection(-1, 25, 5));
    EXPECT_FALSE(field.IsPointInSection(2, 25, 5));
    EXPECT_EQ(field.HitTestSection(25, 5), 1);
    EXPECT_EQ(field.FindSectionContaining(25, 5), 1);
    EXPECT_EQ(field.FindSectionContaining(50, 5), -1);

    // A broken section holds every point for the hit test, none for the
    // finder; a section without links comes first in both.
    field.m_sections[0].pop_back();
    EXPECT_TRUE(field.IsPointInSection(0, 25, 5));
    // The lowest index that accepts the point wins, so the broken section 0 hides section 1 from
    // the hit test.
    EXPECT_EQ(field.HitTestSection(25, 5), 0);
    EXPECT_EQ(field.FindSectionContaining(25, 5), 1);
    field.m_sections[0].clear();
    EXPECT_EQ(field.FindSectionContaining(25, 5), 0);
}

// The winding number of a polygon around a point (a reference independent
// of the crossing parity the field uses).
int WindingNumber(const std::vector<double>& X, const std::vector<double>& Y, double x, double y)
{
    int w = 0;
    // The outline repeats its first point at the end, so the pairs i and i + 1 cover every edge
    // without wrapping round. Writing i + 1 < size also keeps an empty list from underflowing.
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        // Positive when the point lies to the left of the edge as it runs from i to i + 1.
        const double cross = (X[i + 1] - X[i]) * (y - Y[i]) - (x - X[i]) * (Y[i + 1] - Y[i]);
        // Each edge owns its lower end but not its upper one, so a corner level with the point is
        // not counted twice. For the square (0,0), (10,0), (10,10), (0,10) and the point (5,5),
        // the east edge rises with a cross of 50 and adds 1; the falling west edge also gives 50
        // and adds nothing, so the result is 1.
        if (Y[i] <= y) {
            if (Y[i + 1] > y && cross > 0) ++w;
        } else if (Y[i + 1] <= y && cross < 0) {
            --w;
        }
    }
    return w;
}

// The least distance to the edges of an outline whose first point is repeated at its end.
// Neighbouring points must differ, since the squared edge length is a divisor.
double DistanceToBoundary(const std::vector<double>& X, const std::vector<double>& Y, double x,
                          double y)
{
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        const double dx = X[i + 1] - X[i], dy = Y[i + 1] - Y[i];
        double t = ((x - X[i]) * dx + (y - Y[i]) * dy) / (dx * dx + dy * dy);
        // Keeps the foot of the perpendicular on the edge. For the edge (0,0) to (10,0) and the
        // point (13,4), t is 1.3 and becomes 1, so the distance is taken to the end (10,0) and is
        // 5.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - X[i] - t * dx, y - Y[i] - t * dy));
    }
    return best;
}

TEST(FieldContainmentTest, AgreesWithTheWindingNumberOnRandomPolygons)
{
    // Fixed seeds repeat the same draws on each run, so a failing polygon number p can be found
    // again.
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0, 1);
    int tested = 0, inside = 0;
    for (int p = 0; p < 40; ++p) {
        // A star-shaped (simple) polygon of 5 to 40 corners near 500 000.
        const int n = 5 + static_cast<int>(unit(random) * 36);
        std::vector<double> angles;
        for (int k = 0; k < n; ++k) angles.push_back(unit(random) * 2 * M_PI);
        // Sorted angles make the corners follow one another round the centre.
        std::sort(angles.begin(), angles.end());
        const double cx = 500000 + unit(random) * 1000, cy = 6200000 + unit(random) * 1000;
        std::vector<std::pair<double, double>> corners;
        for (double a : angles) {
            const double r = 20 + unit(random) * 80;
            corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        CField field;
        AddPolygonSection(field, corners);
        std::vector<double> X, Y;
        // Stops the test here, because the checks below need the outline as their reference.
        ASSERT_TRUE(field.GetSectionOutline(0, X, Y)) << p;
        fields::SectionLocator locator(field);
        for (int q = 0; q < 500; ++q) {
            // The radii stay below 100, so a box of 110 to each side also yields points outside
            // the polygon.
            const double x = cx - 110 + unit(random) * 220, y = cy - 110 + unit(random) * 220;
            // The field accepts points slightly outside an edge and the winding number does not,
            // so the two may rightly differ near the boundary.
            if (DistanceToBoundary(X, Y, x, y) < 0.5) continue;
            const bool expected = WindingNumber(X, Y, x, y) != 0;
            ASSERT_EQ(field.IsPointInSection(0, x, y), expected) << p << " " << x << " " << y;
            // The field has one section, so the locator must answer index 0 or -1.
            ASSERT_EQ(locator.FindSectionContaining(x, y), expected ? 0 : -1);
            ++tested;
            inside += expected;
        }
        // Every vertex and every edge's midpoint counts as inside.
        for (std::size_t k = 0; k + 1 < X.size(); ++k) {
            EXPECT_TRUE(field.IsPointInSection(0, X[k], Y[k]));
            EXPECT_TRUE(field.IsPointInSection(0, (X[k] + X[k + 1]) / 2, (Y[k] + Y[k + 1]) / 2));
        }
    }
    // Of 20000 draws many are skipped near the boundary; these floors make sure that enough
    // comparisons, and enough of them inside, really took place.
    EXPECT_GT(tested, 10000);
    EXPECT_GT(inside, 2000);
}

TEST(FieldContainmentTest, LocatorMatchesTheFieldOnAGridOfSections)
{
    CField field;
    // Each cell has its upper left corner moved 3 to the right, which leaves a wedge without a
    // section beside its slanting west edge: (1, 9) lies in none, as the edge of the first cell is
    // at x = 2.7 there. Cells also share edges, where the band lets two sections accept a point
    // and both searches must pick the same one.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            AddPolygonSection(field, {{c * 10.0, r * 10.0},
                                      {c * 10.0 + 10, r * 10.0},
                                      {c * 10.0 + 10, r * 10.0 + 10},
                                      {c * 10.0 + 3, r * 10.0 + 10}});
    fields::SectionLocator locator(field);
    std::mt19937 random(7);
    // The grid covers 50 by 40, so the draws also fall outside it on every side.
    std::uniform_real_distribution<double> u(-5, 55);
    for (int k = 0; k < 5000; ++k) {
        const double x = u(random), y = u(random);
        ASSERT_EQ(locator.FindSectionContaining(x, y), field.FindSectionContaining(x, y))
            << x << " " << y;
        ASSERT_EQ(locator.HitTestSection(x, y), field.HitTestSection(x, y)) << x << " " << y;
    }
}

TEST(FieldLinkQueriesTest, HingedGroupsAndSharedLinks)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);   // links 0-3, east edge 1
    AddRectangle(field, 10, 0, 20, 10);  // links 4-7, west edge 7 (same place as 1)
    AddRectangle(field, 20, 0, 30, 10);  // links 8-11, west edge 11
    AddRectangle(field, 40, 0, 50, 10);  // links 12-15
    // Share the edges: the second rectangle uses link 1, the third link 5.
    field.m_sections[1][3] = 1;
    field.m_sections[2][3] = 5;
    // Link 1 now joins sections 0 and 1, and link 5 joins sections 1 and 2. Links 7 and 11 remain
    // in the field without a section.
    field.SetLinkFlags(1, CField::kHingeLink);
    field.SetLinkFlags(5, CField::kHingeLink | CField::kFenceLink);

    std::vector<int> links, sections;
    // Starting from section 2, hinge 5 leads to section 1 and hinge 1 leads on to section 0. The
    // sections are expected in rising order; the links are sorted first, so their order is left
    // open.
    EXPECT_TRUE(field.CollectHingedSections(2, links, sections));
    EXPECT_EQ(sections, (std::vector<int>{0, 1, 2}));
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<int>{1, 5}));
    // No hinge touches section 3, and the lists still filled by the call before must come back
    // empty.
    EXPECT_FALSE(field.CollectHingedSections(3, links, sections));
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(sections.empty());

    std::vector<int> usingLink;
    field.SectionsUsingLink(5, usingLink);
    EXPECT_EQ(usingLink, (std::vector<int>{1, 2}));
    EXPECT_TRUE(field.SelectLinksBetweenTwoSections());
    EXPECT_EQ(field.m_selectedLinks, (std::vector<std::uint16_t>{1, 5}));
    // The call adds to the selection without clearing it, so a second call doubles the entries.
    field.SelectLinksBetweenTwoSections();
    EXPECT_EQ(field.m_selectedLinks, (std::vector<std::uint16_t>{1, 5, 1, 5}));

    // The ends may be given in either order and slightly off, here by 0.005. Link 11 lies in the
    // same place without flags and must not hide those of link 5.
    EXPECT_EQ(field.FindLinkFlagsBetween(20, 10.005, 20, 0),
              CField::kHingeLink | CField::kFenceLink);
    // Both points are vertices, but no single link joins them.
    EXPECT_EQ(field.FindLinkFlagsBetween(0, 0, 30, 0), 0u);

    // Every section whose boundary passes through the vertex, whichever
    // link end it is.
    std::vector<std::uint16_t> atVertex;
    field.FindSectionsAtVertex(atVertex, field.GetLinkEnd(5));
    EXPECT_EQ(atVertex, (std::vector<std::uint16_t>{1, 2}));
}

TEST(FieldLabelTest, PositionIsCachedUntilTheGeometryChanges)
{
    CField field;
    AddRectangle(field, 0, 0, 130, 130);
    AddRectangle(field, 200, 0, 330, 13);
    double x, y;
    ASSERT_TRUE(field.FindLabelPosition(nullptr, 0, x, y));
    EXPECT_TRUE(field.IsPointInSection(0, x, y));
    // The label has to sit well away from the sides of the 130 wide rectangle, without fixing the
    // exact spot.
    EXPECT_GT(x, 30);
    EXPECT_LT(x, 100);
    double cx, cy;
    EXPECT_TRUE(field.GetLabelPosition(0, cx, cy));
    EXPECT_EQ(cx, x);
    // Even a vertex that no link uses drops the stored positions of the sections.
    field.AddVertex(1000, 1000);
    EXPECT_FALSE(field.GetLabelPosition(0, cx, cy));
    // Finding one label stores that section's position alone; section 0 has to be found again.
    field.FindLabelPosition(nullptr, 1, x, y);
    EXPECT_TRUE(field.GetLabelPosition(1, cx, cy));
    EXPECT_FALSE(field.GetLabelPosition(0, cx, cy));
    // A section without an outline takes the points' mean, here none: (0, 0).
    field.AddSection({});
    field.FindLabelPosition(nullptr, 2, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(FieldLabelTest, ExtentsInATurnedFrame)
{
    CField field;
    AddRectangle(field, 10, 10, 20, 30);
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(field.GetSectionExtents(0, minX, minY, maxX, maxY));
    // Given in this order are the pivot, the angle and the section index for the turned call
    // below; its result is measured from the pivot. Offsets of 0 to 10 east and 0 to 20 north
    // become -20 to 0 and 0 to 10.
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxY, 30);
    // Turned by 90 degrees about (10, 10): north becomes west.
    ASSERT_TRUE(field.GetRotatedSectionExtents(10, 10, M_PI / 2, 0, minX, minY, maxX, maxY));
    // Compared with a tolerance, because the cosine of M_PI / 2 is not exactly zero in floating
    // point.
    EXPECT_NEAR(minX, -20, 1e-9);
    EXPECT_NEAR(maxX, 0, 1e-9);
    EXPECT_NEAR(minY, 0, 1e-9);
    EXPECT_NEAR(maxY, 10, 1e-9);
    field.AddSection({});
    EXPECT_FALSE(field.GetSectionExtents(1, minX, minY, maxX, maxY));
    // The start value of the search is left in place on failure, so the extents mean nothing
    // unless the call returned true.
    EXPECT_EQ(minX, 1e15);
}

}  // namespace
