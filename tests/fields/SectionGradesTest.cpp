// Least-squares, grid and triangle grades of the sections.

#include <gtest/gtest.h>

#include <cmath>

#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;

class SectionGradesTest : public gradingtest::GradingTest {};

// A tilted plane rising 1 in 64 east and 1 in 128 north: binary fractions,
// so that the heights the points keep in single precision are exact.
constexpr double kEast = 1.0 / 64, kNorth = 1.0 / 128;
// On the grids used here the plane has exact float values: at (1000, 5000) it is 50 + 15.625 +
// 39.0625 = 104.6875. The 1e-9 tolerances therefore measure the fit, not rounding in the stored
// heights.
double Tilted(double x, double y)
{
    return 50 + kEast * x + kNorth * y;
}

TEST_F(SectionGradesTest, GradesOfATiltedPlaneAlongAndAcrossTheBearing)
{
    Grid(1000, 5000, 10, 10, 10, Tilted, nullptr);
    Rect(1000, 5000, 1100, 5100);
    struct Case {
        double bearing, along, across;
    };
    const double r30 = 30 * M_PI / 180;
    // A grade along bearing b is kEast * sin(b) + kNorth * cos(b), and the across grade uses b -
    // 90 degrees. At bearing 90 across points north, giving +kNorth; at bearing 0 it points west,
    // giving -kEast.
    const Case cases[] = {
        {90, kEast, kNorth},
        {0, kNorth, -kEast},
        {30, kEast * std::sin(r30) + kNorth * std::cos(r30),
         kEast * std::sin(r30 - M_PI / 2) + kNorth * std::cos(r30 - M_PI / 2)},
    };
    for (const Case& c : cases) {
        m_field.m_bearing = {c.bearing};
        CSectionGrading grading(Job());
        double along = 0, across = 0;
        ASSERT_TRUE(grading.CalcSectionGrades(0, along, across));
        EXPECT_NEAR(along, c.along, 1e-9) << c.bearing;
        EXPECT_NEAR(across, c.across, 1e-9) << c.bearing;
    }
}

TEST_F(SectionGradesTest, DeletedPointsTakeNoPartInTheFit)
{
    Grid(0, 0, 4, 4, 10, Tilted, nullptr);
    Rect(0, 0, 40, 40);
    // A deleted record far off the plane.
    Add(100, 20, 20, 500.0f);
    Index();
    m_points.DeletePoint(100, true);
    m_field.m_bearing = {90};
    CSectionGrading grading(Job());
    double along = 0, across = 0;
    ASSERT_TRUE(grading.CalcSectionGrades(0, along, across));
    EXPECT_NEAR(along, kEast, 1e-9);
}

TEST_F(SectionGradesTest, CommandStoresGradesFillsPlaneLimitsAndGridGrades)
{
    Grid(0, 0, 20, 10, 5, Tilted, nullptr);
    Rect(0, 0, 50, 50);
    Rect(50, 0, 100, 50);
    m_field.m_bearing = {90, 90};
    m_field.m_type = {CField::kPlane, CField::kVariable};
    m_field.m_useMinX = {1, 0};
    // The limits 7, 8 and 9 match neither computed grade (1.5625 and 0.78125 percent), so a limit
    // that was kept can be told from one that was overwritten.
    m_field.m_minX = {7, 7};
    m_field.m_maxX = {8, 8};
    m_field.m_minY = {9, 9};
    int refreshed = 0;
    fields::GradingJob job = Job();
    // The callback counts through a reference to a local, so refreshed has to outlive the grading
    // object.
    job.updateFieldPane = [&](CField&, int) { ++refreshed; };
    CSectionGrading grading(job);
    grading.OnGetSectionGrades();
    // The field stores percentages, whereas CalcSectionGrades returns plain ratios: 1/64 is stored
    // as 1.5625.
    EXPECT_NEAR(m_field.m_lsqGradeX[0], 100 * kEast, 1e-7);
    EXPECT_NEAR(m_field.m_lsqGradeY[0], 100 * kNorth, 1e-7);
    EXPECT_NEAR(m_field.m_lsqGradeX[1], 100 * kEast, 1e-7);
    // The Plane section's switched-on minimum stays; the rest take the grades.
    EXPECT_EQ(m_field.m_minX[0], 7);
    EXPECT_NEAR(m_field.m_maxX[0], 100 * kEast, 1e-7);
    EXPECT_NEAR(m_field.m_minY[0], 100 * kNorth, 1e-7);
    // A Variable section's limits are never changed.
    EXPECT_EQ(m_field.m_maxX[1], 8);
    EXPECT_EQ(m_field.m_minY[1], 9);
    // Grid grades are falls: a plane rising east falls 1.5625 percent along 90.
    EXPECT_NEAR(m_field.m_resMinX[0], -100 * kEast, 1e-6);
    EXPECT_NEAR(m_field.m_resMaxX[0], -100 * kEast, 1e-6);
    EXPECT_NEAR(m_field.m_resMinY[0], -100 * kNorth, 1e-6);
    // Two sections were graded, yet the pane is refreshed once for the whole command.
    EXPECT_EQ(refreshed, 1);
}

TEST_F(SectionGradesTest, NarrowSectionsUseCellOneOrAreTooSkinny)
{
    Grid(0, 0, 20, 4, 5, Tilted, nullptr);
    Rect(0, 0, 100, 12);     // 12 across: cell 1
    Rect(0, 12, 100, 13.5);  // under 2 wide: too skinny
    m_field.m_bearing = {90, 90};
    // The 42s show whether a result was written: the 1.5 wide section has to leave its entry
    // untouched.
    m_field.m_resMinX = {42, 42};
    CSectionGrading grading(Job());
    grading.OnGetSectionGrades();
    EXPECT_NEAR(m_field.m_resMinX[0], -100 * kEast, 1e-6);
    EXPECT_EQ(m_field.m_resMinX[1], 42);
    EXPECT_TRUE(Prompt().Saw("field2 too skinny - grades not calculated"));
}

TEST_F(SectionGradesTest, AGridWithoutHeightsStoresTheStartValues)
{
    // No triangles under the section at all.
    Grid(0, 0, 2, 2, 10, Tilted, nullptr);
    Rect(500, 500, 600, 600);
    CSectionGrading grading(Job());
    grading.OnGetSectionGrades();
    // The minimum starts at 1e17 and the maximum at -1e17, so that a first measured grade would
    // replace both. With no triangle under the section the inverted pair is stored as it stands.
    EXPECT_EQ(m_field.m_resMinX[0], 1e17);
    EXPECT_EQ(m_field.m_resMaxX[0], -1e17);
}

TEST_F(SectionGradesTest, ABrokenLaterSectionIsSkippedAndTheRestDone)
{
    Grid(0, 0, 20, 10, 5, Tilted, nullptr);
    Rect(0, 0, 50, 50);
    // Section 1: two links only, no loop.
    const int a = m_field.AddVertex(50, 0), b = m_field.AddVertex(100, 0),
              c = m_field.AddVertex(100, 50);
    m_field.AddSection({static_cast<std::uint16_t>(m_field.AddLink(a, b)),
                        static_cast<std::uint16_t>(m_field.AddLink(b, c))});
    Rect(0, 0, 100, 50);
    m_field.SetSectionDefaults();
    // Set after SetSectionDefaults, so that no default can replace the 5s that mark an ungraded
    // section.
    m_field.m_resMinX = {5, 5, 5};
    CSectionGrading grading(Job());
    grading.OnGetSectionGrades();
    EXPECT_NEAR(m_field.m_resMinX[0], -100 * kEast, 1e-6);
    EXPECT_EQ(m_field.m_resMinX[1], 5);
    // The section after the broken one still gets its grade, so the command moves on instead of
    // stopping at the failure.
    EXPECT_NEAR(m_field.m_resMinX[2], -100 * kEast, 1e-6);
}

TEST_F(SectionGradesTest, TriangleGradeRangeSkipsTrianglesWithoutDesign)
{
    // The design surface is flat at 0 while the expected grades are those of the tilted heights:
    // the design height only decides whether a triangle counts.
    Grid(0, 0, 4, 4, 10, Tilted, [](double, double) { return 0.0; });
    Rect(0, 0, 40, 40);
    m_field.m_bearing = {90};
    // One corner without a design height removes its triangles only.
    m_points.SetDesignHeight(m_points.FindPoint(1), 1e15f);
    CSectionGrading grading(Job());
    double minA, maxA, minC, maxC, minR, maxR;
    // The returned count is not reduced by the triangles that were skipped; it equals the model's
    // full count.
    EXPECT_EQ(grading.CalcSectionGradeRange(0, m_model, minA, maxA, minC, maxC, minR, maxR),
              m_model.GetTriangleCount());
    // These are rises as plain ratios, so they are positive here, unlike the percentage falls that
    // OnGetSectionGrades stores.
    EXPECT_NEAR(minA, kEast, 1e-9);
    EXPECT_NEAR(maxA, kEast, 1e-9);
    EXPECT_NEAR(minC, kNorth, 1e-9);
    EXPECT_NEAR(maxR, std::hypot(kEast, kNorth), 1e-9);
}

}  // namespace
