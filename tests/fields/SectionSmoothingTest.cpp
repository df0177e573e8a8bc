// Smoothed heights, the smoothing distances between sections, and the
// resets of design heights.

#include <gtest/gtest.h>

#include <cmath>

#include "core/AttributeTable.h"
#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;

class SectionSmoothingTest : public gradingtest::GradingTest {
protected:
    // Six neighbours whose "TempSmooth" values lie on 10 + 0.25 (x - 48),
    // from 10.0 to 10.5; point 1 has design height 7.77.
    void Neighbours(double design = 7.77)
    {
        const int column = m_attributes.AddColumn("TempSmooth", CAttributeTable::kDouble);
        int n = 1;
        for (double y : {50.0, 51.0})
            for (double x : {48.0, 49.0, 50.0}) {
                // The design height of point 1 is kept apart from its "TempSmooth" value, so a
                // result shows which of the two it came from.
                const int r = Add(
                    n, x, y, 0.0f,
                    n == 1 ? static_cast<float>(design) : static_cast<float>(10 + 0.25 * (x - 48)));
                m_attributes.SetDouble(r, column, 10 + 0.25 * (x - 48));
                ++n;
            }
        Index();
    }
    int TwoSections(double smooth0, double smooth1)
    {
        const int v0 = m_field.AddVertex(0, 0), v1 = m_field.AddVertex(100, 0),
                  v2 = m_field.AddVertex(200, 0), v3 = m_field.AddVertex(200, 100),
                  v4 = m_field.AddVertex(100, 100), v5 = m_field.AddVertex(0, 100);
        const auto L = [&](int a, int b) {
            return static_cast<std::uint16_t>(m_field.AddLink(a, b));
        };
        // The common edge at x = 100 is made once and its index is listed in both sections, so it
        // is one shared link and not two lying on each other.
        const std::uint16_t shared = L(v1, v4);
        m_field.AddSection({L(v0, v1), shared, L(v4, v5), L(v5, v0)});
        m_field.AddSection({L(v1, v2), L(v2, v3), L(v3, v4), shared});
        m_field.SetSectionDefaults();
        m_field.m_useSmooth = {1, 1};
        m_field.m_smooth = {smooth0, smooth1};
        m_field.m_type = {CField::kVariable, CField::kVariable};
        return shared;
    }
    double SmoothDist(int number)
    {
        return m_attributes.GetDoubleByName("SmoothDist", m_points.FindPoint(number));
    }
    // The number of the grid point at (x, y) of Grid(0, 0, 40, 20, 5, ...).
    static int At(double x, double y)
    {
        // A row of 40 cells has 41 points, and numbers start at 1: (95, 50) is 1 + 10 * 41 + 19 =
        // 430. This holds only for grids 40 cells wide with a step of 5.
        return 1 + static_cast<int>(y / 5) * 41 + static_cast<int>(x / 5);
    }
};

TEST_F(SectionSmoothingTest, SmoothedHeightStaysWithinTheNeighboursValues)
{
    Neighbours();
    Rect(0, 0, 100, 100);
    m_field.m_useSmooth = {1};
    m_field.m_smooth = {10};
    m_field.m_type = {CField::kVariable};
    CSectionGrading grading(Job());
    const double none = 1e15;
    // The fit gives 10 + 0.25 * 2.002 = 10.5005, which is 0.0005 above the largest neighbour and
    // so accepted. At x = 50.008 it gives 10.502, which is 0.002 above, and the design height 7.77
    // of point 1 is returned instead.
    EXPECT_NEAR(grading.GetSmoothedHeight(90, none, none, none, none, 1, 50.002, 50.5), 10.5005,
                1e-9);
    // Beyond the values by more than 0.001: the point keeps its height.
    EXPECT_NEAR(grading.GetSmoothedHeight(90, none, none, none, none, 1, 50.008, 50.5), 7.77, 1e-6);
}

TEST_F(SectionSmoothingTest, SmoothingSwitchAndTinyDistances)
{
    Neighbours();
    Rect(0, 0, 100, 100);
    m_field.m_useSmooth = {1};
    m_field.m_smooth = {0.0015};
    CSectionGrading grading(Job());
    const double none = 1e15;
    EXPECT_EQ(grading.GetSmoothedHeight(90, none, none, none, none, 1, 49, 50.5), none);
    // The distance is made usable again before the switch is turned off, so the second missing
    // result can only come from the switch.
    m_field.m_smooth = {10};
    m_field.m_useSmooth = {0};
    EXPECT_EQ(grading.GetSmoothedHeight(90, none, none, none, none, 1, 49, 50.5), none);
    // Outside every section the search distance is 0: nothing to fit.
    EXPECT_EQ(grading.GetSmoothedHeight(90, none, none, none, none, 1, 500, 500), none);
}

TEST_F(SectionSmoothingTest, PlaneSectionsSmoothTheirDesignHeights)
{
    Neighbours(10.0);
    // "TempSmooth" all missing: a Plane section reads the design heights.
    for (int r = 0; r < 6; ++r) m_attributes.SetDoubleByName(r, "TempSmooth", 1e15);
    Rect(0, 0, 100, 100);
    m_field.m_useSmooth = {1};
    m_field.m_smooth = {10};
    m_field.m_type = {CField::kPlane};
    CSectionGrading grading(Job());
    const double none = 1e15;
    // The design heights lie on the same slope: 10 + 0.25 * 1.5 = 10.375. A Variable section has
    // no such fallback and returns the missing value when "TempSmooth" is empty.
    EXPECT_NEAR(grading.GetSmoothedHeight(90, none, none, none, none, 2, 49.5, 50.5), 10.375, 1e-6);
    m_field.m_type = {CField::kVariable};
    EXPECT_EQ(grading.GetSmoothedHeight(90, none, none, none, none, 2, 49.5, 50.5), none);
}

TEST_F(SectionSmoothingTest, TheFirstLinkCrossedDecidesWhetherAFenceStopsANeighbour)
{
    struct Case {
        const char* what;
        bool fenceFirst;
        bool found;
    };
    for (const Case& c :
         {Case{"fence link first", true, false}, Case{"plain link first", false, true}}) {
        SCOPED_TRACE(c.what);
        m_field.Clear();
        Rect(0, 0, 100, 100);
        m_field.m_useSmooth = {1};
        m_field.m_smooth = {10};
        m_field.m_type = {CField::kVariable};
        // Two links between x = 49 and x = 50, one a fence.
        const int f =
            c.fenceFirst ? m_field.AddLink(m_field.AddVertex(49.5, 0), m_field.AddVertex(49.5, 100))
                         : -1;
        m_field.AddLink(m_field.AddVertex(49.6, 0), m_field.AddVertex(49.6, 100));
        const int g = c.fenceFirst ? f
                                   : m_field.AddLink(m_field.AddVertex(49.5, 0),
                                                     m_field.AddVertex(49.5, 100));
        // First means first in link order, not nearest. Going west from x = 50.002, the plain link
        // at 49.6 is met before the fence at 49.5 in both cases; only the order in which they were
        // added differs, and with it the result.
        m_field.SetLinkFlags(g, CField::kFenceLink);
        // Clearing the field leaves the points in place, so they are added in the first pass only;
        // a second call would duplicate them.
        if (m_points.GetCount() == 0) Neighbours();
        CSectionGrading grading(Job());
        const double none = 1e15;
        const double h = grading.GetSmoothedHeight(90, none, none, none, none, 1, 50.002, 50.5);
        if (c.found)
            EXPECT_NEAR(h, 10.5005, 1e-9);
        else
            EXPECT_EQ(h, none);  // only the two points at x = 50 are left
    }
}

TEST_F(SectionSmoothingTest, MovingLeastSquaresHeightOfAPlane)
{
    Grid(
        0, 0, 10, 10, 10, [](double x, double y) { return 5 + 0.02 * x - 0.01 * y; }, nullptr);
    CSectionGrading grading(Job());
    // The place lies between grid points, so the value has to come from the fit; a plane is
    // expected back unchanged, here 5.29.
    EXPECT_NEAR(grading.MovingLeastSquaresHeight(30, 25, 43, 57), 5 + 0.86 - 0.57, 1e-6);
    EXPECT_EQ(grading.MovingLeastSquaresHeight(30, 5, 1000, 1000), 1e15);
}

TEST_F(SectionSmoothingTest, DistancesAreGradedTowardsTheSharedEdge)
{
    struct Case {
        const char* what;
        double d0, d1;
        bool switch1;
        double at95, at75, at65, at150;
    };
    // Distances grow from the neighbour's value by 1 for each unit away from the edge at x = 100,
    // up to the section's own. With 40 and 10, x = 95 gets 10 + 5 = 15, x = 75 gets 35, and x = 65
    // would get 45 but stops at 40. The section with the smaller distance keeps it throughout.
    const Case cases[] = {
        {"40 and 10", 40, 10, true, 15, 35, 40, 10},
        {"40 and 39.5: under 1 apart", 40, 39.5, true, 40, 40, 40, 39.5},
        {"the other switched off counts 0", 40, 10, false, 5, 25, 35, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_field.Clear();
        TwoSections(c.d0, c.d1);
        // Must follow TwoSections, which switches smoothing on for both sections.
        m_field.m_useSmooth[1] = c.switch1 ? 1 : 0;
        if (m_points.GetCount() == 0)
            Grid(
                0, 0, 40, 20, 5, [](double, double) { return 10.0; },
                [](double x, double) { return x < 100 ? 10.0 : 11.0; });
        CSectionGrading grading(Job());
        ASSERT_TRUE(grading.SmoothSections(m_model));
        EXPECT_NEAR(SmoothDist(At(95, 50)), c.at95, 1e-9);
        EXPECT_NEAR(SmoothDist(At(75, 50)), c.at75, 1e-9);
        EXPECT_NEAR(SmoothDist(At(65, 50)), c.at65, 1e-9);
        EXPECT_NEAR(SmoothDist(At(150, 50)), c.at150, 1e-9);
        // The "Section" column holds the section's index from 0, so the eastern section is 1.
        EXPECT_EQ(m_attributes.GetInt(m_points.FindPoint(At(150, 50)),
                                      m_attributes.FindColumn("Section")),
                  1);
        // "TempSmooth" is a working column that is gone once smoothing ends; a negative index
        // means no such column.
        EXPECT_LT(m_attributes.FindColumn("TempSmooth"), 0);
    }
}

TEST_F(SectionSmoothingTest, SmoothingBlendsTheStepBetweenSections)
{
    TwoSections(20, 20);
    Grid(
        0, 0, 40, 20, 5, [](double, double) { return 10.0; },
        [](double x, double) { return x < 100 ? 10.0 : 11.0; });
    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.SmoothSections(m_model));
    // Far from the edge nothing moves; beside it the step is spread out.
    EXPECT_NEAR(Design(At(20, 50)), 10.0, 1e-6);
    EXPECT_NEAR(Design(At(180, 50)), 11.0, 1e-6);
    EXPECT_GT(Design(At(95, 50)), 10.05);
    EXPECT_LT(Design(At(105, 50)), 10.95);
    EXPECT_LT(Design(At(95, 50)), Design(At(105, 50)));
}

TEST_F(SectionSmoothingTest, OverlapsAndFences)
{
    // Two overlapping sections: the one with the smaller distance wins even
    // when its switch is off.
    Rect(0, 0, 100, 100);
    Rect(50, 0, 200, 100);
    m_field.m_useSmooth = {1, 0};
    m_field.m_smooth = {40, 30};
    // A fence along y = 47 through the first section.
    const int fence = m_field.AddLink(m_field.AddVertex(0, 47), m_field.AddVertex(40, 47));
    m_field.SetLinkFlags(fence, CField::kFenceLink);
    Grid(
        0, 0, 40, 20, 5, [](double, double) { return 10.0; }, [](double, double) { return 10.0; });
    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.SmoothSections(m_model));
    EXPECT_EQ(SmoothDist(At(75, 20)), 0);  // in both: the second (30 < 40), switched off
    EXPECT_EQ(
        m_attributes.GetInt(m_points.FindPoint(At(75, 20)), m_attributes.FindColumn("Section")), 1);
    EXPECT_NEAR(SmoothDist(At(20, 50)), 3, 1e-9);                // 3 from the fence
    // The fence ends at x = 40, so the nearest place on it is that end: 5 east and 3 north give
    // the square root of 25 + 9, about 5.83.
    EXPECT_NEAR(SmoothDist(At(45, 50)), std::sqrt(34.0), 1e-9);  // beyond its end: to (40, 47)
    EXPECT_NEAR(SmoothDist(At(20, 90)), 40, 1e-9);               // 43 away: keeps 40
}

TEST_F(SectionSmoothingTest, ProgressCountsTheRecordsOfTheDatabase)
{
    // 500 surface points among 2000 records.
    Grid(
        0, 0, 24, 19, 5, [](double, double) { return 10.0; }, [](double, double) { return 10.0; });
    // These records lie outside the section and the surface, and serve only to raise the record
    // count that progress is measured against.
    for (int k = 0; k < 1500; ++k) Add(10000 + k, 1000 + k, 1000, 10.0f);
    Index();
    Rect(0, 0, 120, 95);
    auto progress = std::make_shared<platform::RecordingProgress>();
    platform::SetCurrentProgress(progress);
    CSectionGrading grading(Job());
    ASSERT_TRUE(grading.SmoothSections(m_model));
    // The 500 surface points are a quarter of the 2000 records, so the text ends just short of 25
    // percent; measured against the surface points alone it would end near 100.
    EXPECT_EQ(progress->LastText(), "24 percent processed");
}

TEST_F(SectionSmoothingTest, ResetsLeaveDrainsAndLockedPointsAlone)
{
    // Five points along y = 0 are numbered 1 to 5 and five along y = 10 are 6 to 10. Heights of 10
    // and design heights of 12 make a reset visible as a change to 10.
    Grid(
        0, 0, 4, 1, 10, [](double, double) { return 10.0; }, [](double, double) { return 12.0; });
    Rect(0, 0, 30, 10);  // x 40 lies outside every section
    // Triangle 2 (points 2, 3, 8) carries a drain's name on one corner.
    m_points.SetDescription(m_points.FindPoint(3), "north drain");
    fields::GradingJob job = Job();
    job.drainNames = {"north drain"};
    {
        CSectionGrading grading(job);
        grading.ResetDrainHeights(m_model);
    }
    // Triangles after the drain's are reset too; the drain's corners that no
    // other triangle resets keep their heights; outside the field: none.
    EXPECT_FLOAT_EQ(Design(1), 10.0f);
    EXPECT_FLOAT_EQ(Design(9), 10.0f);
    // Point 5 is at x = 40, outside the section, so its design height becomes the missing value
    // instead of its height.
    EXPECT_GT(Design(5), 1e14);
    // Command 33248 protects only triangles whose three corners name one drain.
    for (int n = 1; n <= 10; ++n) m_points.SetDesignHeight(m_points.FindPoint(n), 12.0f);
    {
        CSectionGrading grading(job);
        ASSERT_TRUE(grading.OnResetDrainHeights());
    }
    // Only one corner bears the drain's name, which is not enough to protect its triangles here,
    // so point 3 is reset too.
    EXPECT_FLOAT_EQ(Design(3), 10.0f);

    const int layer = m_points.FindOrAddLayer("locked");
    m_points.SetLayer(m_points.FindPoint(2), layer);
    m_points.LockLayer(layer);
    // Puts all design heights back to 12 after the layer is locked, so that 12 below means left
    // alone.
    for (int n = 1; n <= 10; ++n) m_points.SetDesignHeight(m_points.FindPoint(n), 12.0f);
    CSectionGrading grading(job);
    grading.ResetSectionDesignHeights(0);
    EXPECT_FLOAT_EQ(Design(1), 10.0f);
    EXPECT_FLOAT_EQ(Design(2), 12.0f);
    // Unlike ResetDrainHeights, the section reset leaves a point outside the section as it was and
    // does not mark it missing.
    EXPECT_FLOAT_EQ(Design(5), 12.0f);
}

}  // namespace
