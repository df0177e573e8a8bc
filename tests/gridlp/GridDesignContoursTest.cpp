/*
 * Checks how ComputeDesignContours cuts sloping section planes into level lines. Square wraps a
 * height function in a one-section source, and the tests then vary the plane, the outline, the
 * intervals or the axes. Results come back as parallel lists, so one index k reads the ends, level
 * and major flag of the same segment.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gridlp/GridDesignContours.h"

namespace {

gridlp::DesignContourSource Square(std::function<double(int, double, double)> plane)
{
    gridlp::DesignContourSource s;
    s.sections = 1;
    s.outline = [](int, std::vector<double>& X, std::vector<double>& Y) {
        X = {0, 100, 100, 0, 0};
        Y = {0, 0, 100, 100, 0};
        return true;
    };
    s.planeHeight = std::move(plane);
    return s;
}

}  // namespace

TEST(GridDesignContours, TiltedSquareGivesStraightParallelSegments)
{
    const auto source = Square([](int, double x, double) { return 10.0 + 0.01 * x; });
    // Heights run from 10 at x = 0 to 11 at x = 100, so a step of 0.1 gives the nine levels 10.1
    // to 10.9. The levels 10 and 11 lie on the sides of the square and give no segment.
    const auto c = gridlp::ComputeDesignContours(source, 0.1, 0.5);
    ASSERT_EQ(c.Count(), 9u);
    for (std::size_t k = 0; k < c.Count(); ++k) {
        const double x = 10.0 * static_cast<double>(k + 1);
        EXPECT_NEAR(c.startX[k], x, 1e-6);  // north-south, 10 apart
        EXPECT_NEAR(c.endX[k], x, 1e-6);
        EXPECT_NEAR(std::fabs(c.endY[k] - c.startY[k]), 100.0, 1e-6);
        EXPECT_NEAR(c.level[k], 10.0 + 0.1 * static_cast<double>(k + 1), 1e-9);
        // Of these levels only 10.5, at k = 4, is a multiple of 0.5.
        EXPECT_EQ(c.major[k], std::fabs(c.level[k] - 10.5) < 1e-6 ? 1 : 0) << c.level[k];
    }
    // Computing twice gives the same lists.
    const auto again = gridlp::ComputeDesignContours(source, 0.1, 0.5);
    EXPECT_EQ(again.level, c.level);
    EXPECT_EQ(again.major, c.major);
}

TEST(GridDesignContours, LevelPlanesMissingPlanesAndNoOutlineGiveNothing)
{
    EXPECT_EQ(
        gridlp::ComputeDesignContours(Square([](int, double, double) { return 10.0; }), 0.1, 0.5)
            .Count(),
        0u);
    EXPECT_EQ(
        gridlp::ComputeDesignContours(Square([](int, double, double) { return 1e15; }), 0.1, 0.5)
            .Count(),
        0u);
    // This plane slopes enough to be contoured, so the empty result must come from the outline
    // returning false.
    auto broken = Square([](int, double x, double) { return x; });
    broken.outline = [](int, std::vector<double>&, std::vector<double>&) { return false; };
    EXPECT_EQ(gridlp::ComputeDesignContours(broken, 1, 5).Count(), 0u);
    EXPECT_EQ(gridlp::ComputeDesignContours(Square([](int, double x, double) { return x; }), 0, 5)
                  .Count(),
              0u);
}

TEST(GridDesignContours, HeightsAreTakenInTheGridAxesSegmentsStayInTheWorld)
{
    auto source = Square([](int, double x, double) { return 10.0 + 0.01 * x; });
    // The grid's axes put world x 0..100 at grid x 1000..1100.
    source.worldToGrid = [](double& x, double&) { x += 1000.0; };
    // World x = 10 is grid x = 1010, where the plane stands at 20.1, the first level above 20.
    const auto c = gridlp::ComputeDesignContours(source, 0.1, 0.5);
    ASSERT_EQ(c.Count(), 9u);
    EXPECT_NEAR(c.startX[0], 10.0, 1e-6);
    EXPECT_NEAR(c.level[0], 20.1, 1e-9);
}
