// The long section of a drain as its profile window reads it: the plot's
// scale and range, the heights between stations, the grade nodes added,
// found, moved and deleted (at the start chainage), the volume readouts and
// the balancing of cut and fill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drains/DrainProfile.h"
#include "drains/Drains.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::kNoValue;
using drains::ProfileScale;

TEST(DrainProfile, ScaleKeepsTwentyPixelsOfMarginAndNeverDividesByZero)
{
    ProfileScale s;
    s.c0 = 0, s.c1 = 100, s.h0 = 10, s.h1 = 20, s.width = 440, s.height = 240;
    EXPECT_DOUBLE_EQ(s.X(0), 20);
    EXPECT_DOUBLE_EQ(s.X(100), 420);
    EXPECT_DOUBLE_EQ(s.Y(10), 220);
    EXPECT_DOUBLE_EQ(s.Y(20), 20);
    EXPECT_DOUBLE_EQ(s.Chainage(s.X(37.5)), 37.5);
    EXPECT_DOUBLE_EQ(s.Height(s.Y(12.25)), 12.25);
    ProfileScale flat;
    flat.c0 = flat.c1 = 5, flat.h0 = flat.h1 = 1, flat.width = flat.height = 40;
    EXPECT_TRUE(std::isfinite(flat.X(7)));
    EXPECT_TRUE(std::isfinite(flat.Y(3)));
    EXPECT_TRUE(std::isfinite(flat.Chainage(30)));
}

TEST(DrainProfile, HeightsBetweenStationsAndTheRangeOfThePlot)
{
    CDrain d;
    d.m_SurfaceChainages = {0, 10, 10.0005, 20, 30};
    d.m_SurfaceNaturalHeights = {100, 101, 101, kNoValue, 99};
    d.m_SurfaceDesignHeights = {99, 100, 100, 98, 97};
    d.m_StartChainage = 500;
    d.m_GradeChainages = {500, 540};
    d.m_GradeHeights = {98, 96};
    // Before the first station, at or after the last: no height; a segment
    // shorter than 0.001 is passed over.
    EXPECT_EQ(drains::DesignSurfaceHeightAt(d, -1), kNoValue);
    EXPECT_EQ(drains::DesignSurfaceHeightAt(d, 30), kNoValue);
    EXPECT_DOUBLE_EQ(drains::DesignSurfaceHeightAt(d, 5), 99.5);
    EXPECT_DOUBLE_EQ(drains::DesignSurfaceHeightAt(d, 25), 97.5);
    EXPECT_EQ(drains::InterpolateProfile(d.m_SurfaceChainages, d.m_SurfaceNaturalHeights, 25),
              kNoValue);
    // The grade line is read at the station chainage plus the start chainage.
    EXPECT_DOUBLE_EQ(drains::GradeLineHeightAt(d, 10), 97.5);

    // The range takes every height there is, the junctions and the grade
    // line's reach (its chainage less the start chainage), 0.5 beyond.
    ProfileScale s;
    ASSERT_TRUE(drains::LongSectionRange(d, {-30}, {105}, s));
    EXPECT_DOUBLE_EQ(s.c0, -30);
    EXPECT_DOUBLE_EQ(s.c1, 40);
    EXPECT_DOUBLE_EQ(s.h0, 95.5);
    EXPECT_DOUBLE_EQ(s.h1, 105.5);
    CDrain empty;
    EXPECT_FALSE(drains::LongSectionRange(empty, {}, {}, s));
}

TEST(DrainProfile, TheHeightAxisIsLabelledAtRoundStepsInsideItsRange)
{
    struct Case {
        double lo, hi;
        std::vector<double> heights;
        int decimals;
    };
    const Case cases[] = {
        // A drain a metre deep in a flat field: half metres.
        {98.7, 101.2, {99, 99.5, 100, 100.5, 101}, 1},
        // The 0.5 margins of a level drain alone: fifths.
        {49.5, 50.5, {49.6, 49.8, 50, 50.2, 50.4}, 1},
        // A long fall: fives.
        {81.3, 118.9, {85, 90, 95, 100, 105, 110, 115}, 0},
        // Below the datum and across it.
        {-3.2, 1.1, {-3, -2, -1, 0, 1}, 0},
        // Centimetres.
        {10.004, 10.1, {10.02, 10.04, 10.06, 10.08, 10.1}, 2},
    };
    for (const Case& c : cases) {
        const drains::HeightTicks t = drains::ProfileHeightTicks(c.lo, c.hi);
        ASSERT_EQ(t.heights.size(), c.heights.size()) << c.lo << " " << c.hi;
        for (std::size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(t.heights[i], c.heights[i], 1e-9) << c.lo << " " << c.hi << " " << i;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << " " << c.hi;
        EXPECT_LE(t.heights.size(), 12u);
    }
    // No height to label, or no height at all.
    EXPECT_TRUE(drains::ProfileHeightTicks(5, 5).heights.empty());
    EXPECT_TRUE(drains::ProfileHeightTicks(6, 5).heights.empty());
    EXPECT_TRUE(drains::ProfileHeightTicks(0, kNoValue).heights.empty());
    EXPECT_TRUE(drains::ProfileHeightTicks(0, std::nan("")).heights.empty());
}

TEST(DrainProfile, GradeNodesAreAddedFoundMovedAndDeletedAtTheirPlace)
{
    CDrain d;
    d.m_StartChainage = 100;
    EXPECT_TRUE(drains::AddGradeNode(d, 0, 10));
    EXPECT_TRUE(drains::AddGradeNode(d, 50, 9));
    EXPECT_TRUE(drains::AddGradeNode(d, 20, 9.8));      // between
    EXPECT_FALSE(drains::AddGradeNode(d, 20.0005, 5));  // within 0.001 of a node
    EXPECT_TRUE(drains::AddGradeNode(d, 50.002, 8.9));  // just beyond the last
    EXPECT_EQ(d.m_GradeChainages, (std::vector<double>{100, 120, 150, 150.002}));
    EXPECT_EQ(d.m_GradeHeights, (std::vector<double>{10, 9.8, 9, 8.9}));

    ProfileScale s;
    s.c0 = 0, s.c1 = 100, s.h0 = 0, s.h1 = 20, s.width = 240, s.height = 240;
    // The node at 20 is drawn at x 60, y 124 (a pixel a metre and a tenth).
    EXPECT_EQ(drains::FindGradeNode(d, s, 60 + 9.5, 124 - 9.5), 1);
    EXPECT_EQ(drains::FindGradeNode(d, s, 60 + 10, 124), -1);
    drains::MoveGradeNode(d, 1, 25, 9.7);
    EXPECT_DOUBLE_EQ(d.m_GradeChainages[1], 125);
    EXPECT_DOUBLE_EQ(d.m_GradeHeights[1], 9.7);
    EXPECT_TRUE(drains::DeleteGradeNode(d, 0));
    EXPECT_FALSE(drains::DeleteGradeNode(d, 9));
    EXPECT_EQ(d.m_GradeChainages.size(), 3u);
    EXPECT_EQ(d.m_GradeHeights.size(), 3u);
}

// The box drain of the volume tests (every section cuts 58.4 over 100) as
// the job's current drain.
class DrainBalanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = draintest::MakeDrain({0, 0}, {0, 100});
        d->m_GradeChainages = {0, 100};
        d->m_GradeHeights = {98, 97};
        d->m_CutFillRatio = 100;
        m_drains.Add(std::move(d));
        ASSERT_TRUE(m_drains.GetDrain(0).Recalculate(m_view));
    }
    draintest::GroundView m_view{[](double x, double y) { return 100 + 0.02 * x - 0.01 * y; }};
    drains::CDrains m_drains;
};

TEST_F(DrainBalanceTest, VolumesAndTheNetAtTheRatio)
{
    drains::VolumeReadout v;
    ASSERT_TRUE(drains::ReadVolumes(m_drains, m_view, v));
    EXPECT_NEAR(v.cut, -5840, 1e-6);
    EXPECT_NEAR(v.fill, 0, 1e-9);
    EXPECT_NEAR(v.net, -5840, 1e-6);
    draintest::GroundView feet([](double x, double y) { return 100 + 0.02 * x - 0.01 * y; },
                               nullptr, 1);
    ASSERT_TRUE(drains::ReadVolumes(m_drains, feet, v));
    EXPECT_NEAR(v.cut, -5840.0 / 27, 1e-6);
    drains::CDrains none;
    EXPECT_FALSE(drains::ReadVolumes(none, m_view, v));
}

TEST_F(DrainBalanceTest, BalanceRaisesTheGradeLineUntilCutAndFillMeet)
{
    drains::VolumeReadout before, after;
    ASSERT_TRUE(drains::ReadVolumes(m_drains, m_view, before));
    ASSERT_TRUE(drains::BalanceGradeLine(m_drains, m_view));
    ASSERT_TRUE(drains::ReadVolumes(m_drains, m_view, after));
    EXPECT_GT(m_drains.GetDrain(0).m_GradeHeights[0], 98);
    EXPECT_LT(std::fabs(after.net), 0.02 * std::fabs(before.net)) << after.net;
    EXPECT_GT(after.fill, 0);
}

}  // namespace
