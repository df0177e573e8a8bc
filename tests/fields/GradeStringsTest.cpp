// Grade strings: building, densifying, end extrapolation, smoothing runs and
// the transfer of their heights to the job's points; and the minimum-grade
// line fit.

#include <gtest/gtest.h>

#include <cmath>

#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;
using fields::GradeString;
using fields::GradeStrings;
using fields::GradeStringVertex;

class GradeStringsTest : public gradingtest::GradingTest {};

GradeStringVertex V(double chainage, double height)
{
    GradeStringVertex v;
    v.chainage = chainage;
    v.x = chainage;
    v.surfaceHeight = v.height = height;
    return v;
}

TEST(GradeStringShapeTest, DensifyAddsVerticesAtEveryMultipleOfTheSpacing)
{
    GradeString s{V(0, 1), V(25, 1)};
    s[0].minGrade = 0.5;
    CSectionGrading::DensifyGradeString(s, 10);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[1].chainage, 10);
    EXPECT_DOUBLE_EQ(s[1].x, 10);
    EXPECT_DOUBLE_EQ(s[2].chainage, 20);
    EXPECT_DOUBLE_EQ(s[2].minGrade, 0.5);  // limits of the vertex before
    EXPECT_DOUBLE_EQ(s[3].chainage, 25);
}

TEST(GradeStringShapeTest, MissingEndsAreExtrapolated)
{
    GradeString tail{V(10, 10.0), V(20, 10.5), V(30, 1e15)};
    CSectionGrading::ExtrapolateStringEnds(tail);
    EXPECT_NEAR(tail[2].height, 11.0, 1e-12);
    GradeString head{V(0, 1e15), V(10, 1e15), V(20, 10.0), V(30, 10.5)};
    CSectionGrading::ExtrapolateStringEnds(head);
    EXPECT_NEAR(head[1].height, 9.5, 1e-12);
    EXPECT_NEAR(head[0].height, 9.0, 1e-12);
    // A gap between present vertices stays.
    GradeString gap{V(0, 1), V(10, 1e15), V(20, 2)};
    CSectionGrading::ExtrapolateStringEnds(gap);
    EXPECT_EQ(gap[1].height, 1e15);
}

TEST_F(GradeStringsTest, MinimumGradeRunBecomesTheBalancedLine)
{
    CSectionGrading grading(Job());
    std::vector<double> c{0, 10, 20, 30, 40}, h(5, 10.0);
    ASSERT_TRUE(grading.SmoothGradeRun(100, 0.01, 1e13, c, h, 1));
    EXPECT_NEAR(h.front(), 9.8, 1e-12);
    EXPECT_NEAR(h.back(), 10.2, 1e-12);
    EXPECT_NEAR(h[2], 10.0, 1e-12);
    EXPECT_EQ(Prompt().Count(), 0u);

    // Only a maximum: a flat run is inside it and stays.
    std::vector<double> flat(5, 10.0);
    ASSERT_TRUE(grading.SmoothGradeRun(100, 1e13, 0.02, c, flat, 2));
    EXPECT_EQ(flat, std::vector<double>(5, 10.0));

    // Two heights at one chainage: nothing changes.
    std::vector<double> cd{0, 10, 10, 20}, hd{1, 2, 3, 4};
    EXPECT_FALSE(grading.SmoothGradeRun(100, 0.01, 1e13, cd, hd, 3));
    EXPECT_EQ(hd, (std::vector<double>{1, 2, 3, 4}));
    // Equal repeats are dropped.
    std::vector<double> cr{0, 10, 10, 20}, hr{1, 2, 2, 4};
    EXPECT_TRUE(grading.SmoothGradeRun(100, 1e13, 1e13, cr, hr, 4));
    EXPECT_EQ(cr.size(), 3u);
}

TEST_F(GradeStringsTest, MaximumGradeRunStaysWithinItsLimit)
{
    CSectionGrading grading(Job());
    std::vector<double> c{0, 10, 20, 30, 40}, h{10, 10, 10, 11, 12};
    ASSERT_TRUE(grading.SmoothGradeRun(100, 1e13, 0.02, c, h, 1));
    for (std::size_t k = 1; k < h.size(); ++k) EXPECT_LE((h[k] - h[k - 1]) / 10, 0.02 + 0.001);
    EXPECT_EQ(Prompt().Count(), 0u);
}

TEST(MinimumSlopeLineTest, FlatFallingAndMissingHeights)
{
    platform::ScopedPrompt prompt;
    std::vector<double> c, flat, falling;
    for (int k = 0; k <= 10; ++k) {
        c.push_back(10.0 * k);
        flat.push_back(5.0);
        falling.push_back(5.0 - 0.01 * 10 * k);
    }
    ASSERT_TRUE(fields::FitLineWithMinimumSlope(0.0006, c, flat));
    EXPECT_NEAR(flat.front(), 4.97, 1e-12);
    EXPECT_NEAR(flat.back(), 5.03, 1e-12);
    ASSERT_TRUE(fields::FitLineWithMinimumSlope(0.0006, c, falling));
    EXPECT_NEAR(falling.back() - falling.front(), 0.06, 1e-12);
    EXPECT_NEAR((falling.front() + falling.back()) / 2, 4.5, 1e-12);
    // Missing heights take the line too; all missing is "all null".
    std::vector<double> some{1e15, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1e15};
    ASSERT_TRUE(fields::FitLineWithMinimumSlope(0.0006, c, some));
    EXPECT_NEAR(some.front(), 4.97, 1e-12);
    std::vector<double> none(11, 1e15);
    EXPECT_FALSE(fields::FitLineWithMinimumSlope(0.0006, c, none));
    EXPECT_TRUE(prompt->Saw("all null"));
    EXPECT_EQ(none, std::vector<double>(11, 1e15));
}

TEST_F(GradeStringsTest, LinesOfNeighbouringSectionsJoinOncePerBuild)
{
    Rect(0, 0, 100, 100);
    Rect(100, 0, 200, 100);
    Rect(200, 0, 300, 100);
    m_field.m_bearing = {90, 90, 90};
    CSectionGrading grading(Job());
    GradeStrings strings;
    grading.BuildGradeStrings(strings, true, 50);
    // One row of lines (y = 50): the first section's line takes in the
    // second's; the third's stays a string of its own.
    ASSERT_EQ(strings.strings.size(), 2u);
    const GradeString& joined = strings.strings[0];
    EXPECT_NEAR(joined.front().x, 0, 1e-6);
    EXPECT_NEAR(joined.back().x, 200, 1e-6);
    EXPECT_NEAR(joined.back().chainage, 200, 1e-6);
    // The meeting vertices both stay, at one chainage.
    int atJoint = 0;
    for (const GradeStringVertex& v : joined) atJoint += std::fabs(v.chainage - 100) < 1e-6;
    EXPECT_EQ(atJoint, 2);
    EXPECT_EQ(joined.size(), 6u);  // with the vertices at chainages 50 and 150
}

TEST_F(GradeStringsTest, SmoothingCarriesTheStringsToTheJobPoints)
{
    // Flat ground; a minimum grade of 1 percent along the bearing (east).
    Grid(
        0, 0, 10, 10, 10, [](double, double) { return 10.0; }, [](double, double) { return 10.0; });
    // Points numbered at and beyond the temporary range are job points too.
    Add(999999, 55, 55, 10.0f, 10.0f);
    Add(1000000, 45, 45, 10.0f, 10.0f);
    Add(500, 300, 300, 10.0f, 10.0f);  // outside the field
    Index();
    Rect(0, 0, 100, 100);
    m_field.m_bearing = {90};
    m_field.m_useMinX = {1};
    m_field.m_minX = {1};
    m_field.m_cutFill = {100};
    CSectionGrading grading(Job());
    GradeStrings strings;
    grading.BuildGradeStrings(strings, true, 10);
    const int records = m_points.GetCount();
    ASSERT_TRUE(grading.OnSmoothGradeStrings(strings));
    EXPECT_EQ(m_points.GetCount(), records);
    EXPECT_NEAR(Design(1), 9.5, 1e-4);     // (0, 0)
    EXPECT_NEAR(Design(61), 10.0, 1e-4);   // (50, 50)
    EXPECT_NEAR(Design(121), 10.5, 1e-4);  // (100, 100)
    EXPECT_NEAR(Design(999999), 10.05, 1e-4);
    EXPECT_NEAR(Design(1000000), 9.95, 1e-4);
    EXPECT_FLOAT_EQ(Design(500), 10.0f);
    EXPECT_GE(m_points.FindPoint(1000000), 0);
}

}  // namespace
