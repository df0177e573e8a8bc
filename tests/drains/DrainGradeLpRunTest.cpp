// A drain's grade design on the LP run's worker: solved and applied to the
// drain that was current at the start (not to the drain current at the end,
// and not at all when it has gone), refused while another design runs,
// stopped unchanged, and limits that cannot be met told as no solution.
// The worker is lp_solve's, on the LP run the grid designs use.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/LpRun.h"
#include "drains/DrainGradeRun.h"
#include "drains/Drains.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::GradeRunEnd;

drains::GradeRunEnd Wait(drains::CDrainGradeRun& run, drains::CDrains& list)
{
    for (int i = 0; i < 2000; ++i) {
        const GradeRunEnd end = run.Poll(list);
        if (end != GradeRunEnd::Going) return end;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return GradeRunEnd::Going;
}

class DrainGradeLpRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two drains over ground that falls 1 % along x, with a bump the
        // limits must smooth out.
        for (double y : {0.0, 50.0}) {
            auto d = draintest::MakeDrain({0, 400}, {y, y}, y == 0 ? "a" : "b");
            d->BuildStations(m_view);
            d->BuildNaturalProfile(m_view);
            d->m_GradeChainages = {0, 400};
            d->m_GradeHeights = {50, 50};
            m_drains.Add(std::move(d));
        }
        m_limits.designDist = 5;
        m_limits.idealDepth = 1;
        m_limits.minDepth = 0.5;
        m_limits.useMaxDepth = true;
        m_limits.maxDepth = 2;
        m_limits.useSmooth = true;
        m_limits.smooth = 20;
    }
    draintest::GroundView m_view{
        [](double x, double) { return 100 - 0.01 * x + (x > 150 && x < 200 ? 0.5 : 0.0); }};
    drains::CDrains m_drains;
    CDrain::Constraints m_limits;
    core::CLpRun m_run;
};

TEST_F(DrainGradeLpRunTest, TheSolutionGoesToTheDrainCurrentAtTheStart)
{
    m_drains.m_Current = 0;
    drains::CDrainGradeRun run(m_run);
    ASSERT_TRUE(run.Start(m_drains, m_limits, "job")) << run.Error();
    m_drains.m_Current = 1;  // the user moved on meanwhile
    ASSERT_EQ(Wait(run, m_drains), GradeRunEnd::Applied);
    const CDrain& a = m_drains.GetDrain(0);
    EXPECT_GT(a.m_GradeChainages.size(), 70u);
    for (std::size_t i = 0; i < a.m_GradeHeights.size(); ++i) {
        const double depth = a.NaturalHeightAtChainage(a.m_GradeChainages[i]) - a.m_GradeHeights[i];
        EXPECT_GE(depth, 0.5 - 1e-6);
        EXPECT_LE(depth, 2 + 1e-6);
    }
    EXPECT_EQ(m_drains.GetDrain(1).m_GradeHeights, (std::vector<double>{50, 50}));
    EXPECT_EQ(run.Poll(m_drains), GradeRunEnd::Idle);
}

TEST_F(DrainGradeLpRunTest, ADrainDeletedMeanwhileGetsNothing)
{
    m_drains.m_Current = 1;
    drains::CDrainGradeRun run(m_run);
    ASSERT_TRUE(run.Start(m_drains, m_limits, "job"));
    m_drains.m_Drains.erase(m_drains.m_Drains.begin() + 1);
    EXPECT_EQ(Wait(run, m_drains), GradeRunEnd::DrainGone);
    EXPECT_EQ(m_drains.GetDrain(0).m_GradeHeights, (std::vector<double>{50, 50}));
}

TEST_F(DrainGradeLpRunTest, OneDesignAtATimeAndAStoppedOneChangesNothing)
{
    // Another design holds the run (its model still on its way).
    m_run.SetFileWait(std::chrono::milliseconds(20));
    int other = 0;
    ASSERT_TRUE(m_run.Start("/nonexistent/other.lpx", &other));
    m_drains.m_Current = 0;
    drains::CDrainGradeRun run(m_run);
    EXPECT_FALSE(run.Start(m_drains, m_limits, "job"));
    EXPECT_EQ(run.Error(), drains::kDesignRunning);
    while (m_run.IsGoing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_run.Poll();

    // A design stopped at once: no solution, the grade line as it was.
    m_limits.designDist = 0.5;  // a larger model, still solving when stopped
    ASSERT_TRUE(run.Start(m_drains, m_limits, "job"));
    drains::CDrainGradeRun second(m_run);
    EXPECT_FALSE(second.Start(m_drains, m_limits, "job"));
    run.Cancel();
    EXPECT_EQ(Wait(run, m_drains), GradeRunEnd::NoSolution);
    EXPECT_EQ(m_drains.GetDrain(0).m_GradeHeights, (std::vector<double>{50, 50}));
}

TEST_F(DrainGradeLpRunTest, LimitsThatCannotBeMetAndBadSpacingsAreTold)
{
    m_drains.m_Current = 0;
    drains::CDrainGradeRun run(m_run);
    m_limits.minDepth = 3;  // deeper than the deepest allowed
    ASSERT_TRUE(run.Start(m_drains, m_limits, "job"));
    EXPECT_EQ(Wait(run, m_drains), GradeRunEnd::NoSolution);
    EXPECT_EQ(m_drains.GetDrain(0).m_GradeHeights, (std::vector<double>{50, 50}));
    m_limits.designDist = 0;
    EXPECT_FALSE(run.Start(m_drains, m_limits, "job"));
    EXPECT_EQ(run.Error(), drains::kBadSpacing);
    drains::CDrains none;
    EXPECT_FALSE(run.Start(none, m_limits, "job"));
}

// A run object that goes away while its design solves stops it and waits.
TEST_F(DrainGradeLpRunTest, ARunClosedWhileSolvingStopsItsWorker)
{
    m_drains.m_Current = 0;
    m_limits.designDist = 0.5;
    {
        drains::CDrainGradeRun run(m_run);
        ASSERT_TRUE(run.Start(m_drains, m_limits, "job"));
    }
    EXPECT_FALSE(m_run.IsGoing());
    EXPECT_EQ(m_drains.GetDrain(0).m_GradeHeights, (std::vector<double>{50, 50}));
}

}  // namespace
