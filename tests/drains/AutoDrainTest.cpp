// Drains made in one step: Auto Drain from the job's points of a number
// range (missing heights filled along the chain and stored), Align Table
// from typed rows, both with their "left" and "right" points, and the
// refusals of what cannot make a drain.
#include <gtest/gtest.h>

#include "core/Text.h"
#include "drains/AutoDrain.h"
#include "drains/Drains.h"
#include "tests/support/DrainTestSupport.h"
#include "tests/support/TestNames.h"

namespace {

struct RangeCase {
    const char* text;
    bool ranged;
    int lowest, highest;
};

class PointRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PointRange, ReadsBothBoundsLikeAtoi)
{
    int lo = -7, hi = -7;
    EXPECT_EQ(drains::ParsePointRange(GetParam().text, lo, hi), GetParam().ranged);
    EXPECT_EQ(lo, GetParam().lowest);
    EXPECT_EQ(hi, GetParam().highest);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PointRange,
    ::testing::Values(RangeCase{"3 ~ 4", true, 3, 4}, RangeCase{"~ 4", true, 0, 4},
                      RangeCase{" -2~12x", true, -2, 12}, RangeCase{"a ~ b", true, 0, 0},
                      RangeCase{"1 ~ 2 ~ 3", true, 1, 2}, RangeCase{"12", false, -7, -7}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.text); });

TEST(AutoDrainSteps, MissingHeightsAreInterpolatedByChainageBetweenKnownOnes)
{
    std::vector<double> h = {100, 1e15, 102, 1e15, 103, 1e15};
    drains::FillMissingHeights({0, 10, 20, 25, 40, 50}, h);
    EXPECT_DOUBLE_EQ(h[1], 101);
    EXPECT_DOUBLE_EQ(h[3], 102.25);
    EXPECT_EQ(h[5], 1e15);  // nothing after it
}

TEST(AutoDrainSteps, ResamplingPutsOneNodeAtEachStepAndKeepsTheEnds)
{
    std::vector<double> nx, ny, nh;
    // Points on the steps: one node each, doubles merged.
    const std::vector<double> x5 = {0, 10, 20, 30, 40}, y5(5, 0);
    drains::ResampleAlignment(drains::Chainages(x5, y5), x5, y5, {}, 10, nx, ny, nh);
    EXPECT_EQ(nx, x5);
    EXPECT_TRUE(nh.empty());
    // Two rows 25 apart: 0, 10, 20 and the end, heights along.
    drains::ResampleAlignment({0, 25}, {0, 25}, {5, 5}, {100, 105}, 10, nx, ny, nh);
    EXPECT_EQ(nx, (std::vector<double>{0, 10, 20, 25}));
    EXPECT_EQ(ny, (std::vector<double>{5, 5, 5, 5}));
    EXPECT_EQ(nh, (std::vector<double>{100, 102, 104, 105}));
}

class AutoDrainTest : public draintest::DrainJobTest {
protected:
    // Points 1..5 along y = 0 every 10 with heights 100, missing, 102, 103, 104.
    void Line()
    {
        const float heights[] = {100, 1e15f, 102, 103, 104};
        for (int i = 0; i < 5; ++i)
            m_doc->AddPoint("0", i + 1, 10.0 * i, 0, heights[i], "", "", 0, 1e15f, 1e15f, 1e15f, 0,
                            0, false);
        m_doc->m_points.RebuildIndexes();
    }
    int Count(const std::string& layer) const
    {
        int n = 0;
        for (int i = 0; i < m_doc->m_points.GetCount(); ++i)
            if (core::LowerAscii(m_doc->m_points.GetLayerName(i)) == core::LowerAscii(layer)) ++n;
        return n;
    }
    drains::CDrains& Drains() { return *drains::GetDrains(*m_doc); }
};

TEST_F(AutoDrainTest, PointsInNumberOrderMakeTheDrainAndTheirEdges)
{
    Line();
    drains::CDrainView view(m_doc.get());
    drains::AutoDrainParams params;
    params.range = "1 ~ 5";
    const int index = drains::CreateDrainFromAllPoints(*m_doc, view, params);
    ASSERT_EQ(index, 0);
    const drains::CDrain& d = Drains().GetDrain(0);
    EXPECT_EQ(d.m_Name, "drain1");
    EXPECT_EQ(Drains().m_Current, 0);
    // Five nodes on a straight line simplify to its two ends.
    EXPECT_EQ(d.m_NodeX, (std::vector<double>{0, 40}));
    EXPECT_DOUBLE_EQ(d.m_CorridorWidth, 15);
    // The missing height was stored.
    EXPECT_FLOAT_EQ(m_doc->m_points.GetHeight(m_doc->m_points.FindPoint(2)), 101);
    // One "left" and one "right" point per station, numbered from 6, 15 off
    // the line, with the height of the survey point nearest its station (the
    // job has no surface that reaches them).
    const int stations = d.GetStationCount();
    ASSERT_GT(stations, 2);
    EXPECT_EQ(Count("left"), stations);
    EXPECT_EQ(Count("right"), stations);
    const std::int32_t first = m_doc->m_points.FindPoint(6);
    ASSERT_GE(first, 0);
    EXPECT_EQ(core::LowerAscii(m_doc->m_points.GetLayerName(first)), "left");
    EXPECT_NEAR(std::fabs(m_doc->m_points.GetY(first)), 15, 1e-9);
    EXPECT_FLOAT_EQ(m_doc->m_points.GetHeight(first), 100);
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 5 + 2 * stations);
}

// Auto Drain on the bottom shots of a ditch inside a full survey: the ends
// of the section lines lie in the surveyed field, and their points take
// the survey's own surface there. Had they taken the height of the point
// nearest the station (the ditch's bottom) they would dig a trench 15 out
// on either side, half a metre deep.
TEST_F(AutoDrainTest, InsideAFullSurveyTheEdgePointsLeaveTheSurfaceAsTheSurveyHasIt)
{
    DitchSurvey();
    drains::CDrainView view(m_doc.get());
    ASSERT_TRUE(view.SelectNaturalSurface());
    struct Spot {
        double x, y, h;
    };
    std::vector<Spot> beside;
    for (double y = 2.5; y < 200; y += 5)
        for (double x : {-18.0, -15.0, -12.0, -8.0, 8.0, 12.0, 15.0, 18.0})
            beside.push_back({x, y, view.NaturalHeightAt(x, y)});
    drains::AutoDrainParams params;
    params.range = "1 ~ 21";
    ASSERT_EQ(drains::CreateDrainFromAllPoints(*m_doc, view, params), 0);
    const drains::CDrain& d = Drains().GetDrain(0);
    EXPECT_EQ(Count("left"), d.GetStationCount());
    // The surfaces formed again from the points now in the job.
    CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    ASSERT_TRUE(view.SelectNaturalSurface());
    for (const Spot& s : beside) {
        ASSERT_LT(std::fabs(s.h), 1e10) << s.x << "," << s.y;
        EXPECT_NEAR(view.NaturalHeightAt(s.x, s.y), s.h, 0.01) << s.x << "," << s.y;
    }
}

TEST_F(AutoDrainTest, TheRangeChoosesThePointsAndAnEmptyOneIsRefused)
{
    Line();
    drains::CDrainView view(m_doc.get());
    drains::AutoDrainParams params;
    params.range = "3 ~ 4";
    ASSERT_EQ(drains::CreateDrainFromAllPoints(*m_doc, view, params), 0);
    EXPECT_EQ(Drains().GetDrain(0).m_NodeX, (std::vector<double>{20, 30}));
    // Point 2 lies outside the range: its height stays missing.
    EXPECT_GT(m_doc->m_points.GetHeight(m_doc->m_points.FindPoint(2)), 1e10);

    const int points = m_doc->m_points.GetCount();
    for (const char* range : {"50 ~ 60", "4 ~ 4"}) {
        m_prompt->Clear();
        params.range = range;
        EXPECT_EQ(drains::CreateDrainFromAllPoints(*m_doc, view, params), -1) << range;
        EXPECT_NE(m_prompt->LastText().find("takes fewer than 2 points"), std::string::npos);
    }
    params.range = "1 ~ 5";
    params.nodeDistance = 0;
    EXPECT_EQ(drains::CreateDrainFromAllPoints(*m_doc, view, params), -1);
    EXPECT_EQ(m_prompt->LastText(), drains::kBadNodeDistance);
    EXPECT_EQ(Drains().GetCount(), 1);
    EXPECT_EQ(m_doc->m_points.GetCount(), points);
}

TEST_F(AutoDrainTest, AJobOfFewerThanTwoPointsIsRefused)
{
    m_doc->AddPoint("0", 1, 0, 0, 100, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    drains::CDrainView view(m_doc.get());
    EXPECT_EQ(drains::CreateDrainFromAllPoints(*m_doc, view, {}), -1);
    EXPECT_EQ(m_prompt->LastText(), "DB needs 2 or more points - nothing done.");
    EXPECT_EQ(Drains().GetCount(), 0);
}

TEST_F(AutoDrainTest, AlignTableAddsItsNodesAsPointsAndDesignsTheGradeLine)
{
    Line();
    drains::CDrainView view(m_doc.get());
    drains::AutoDrainParams params;
    ASSERT_EQ(drains::CreateDrainFromNodeTable(*m_doc, view, {0, 25}, {5, 5}, {100, 105}, params),
              0);
    EXPECT_EQ(Count("$drainAlign"), 4);
    const std::int32_t p6 = m_doc->m_points.FindPoint(6), p9 = m_doc->m_points.FindPoint(9);
    ASSERT_GE(p6, 0);
    ASSERT_GE(p9, 0);
    EXPECT_EQ(m_doc->m_points.GetCode(p6), "drain");
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(p9), 25);
    EXPECT_FLOAT_EQ(m_doc->m_points.GetHeight(m_doc->m_points.FindPoint(7)), 102);
    const drains::CDrain& d = Drains().GetDrain(0);
    EXPECT_EQ(d.m_GradeHeights.front(), 100);
    EXPECT_EQ(d.m_GradeHeights.back(), 105);
    EXPECT_EQ(Count("left"), d.GetStationCount());

    for (std::vector<double> x : {std::vector<double>{}, std::vector<double>{1}}) {
        m_prompt->Clear();
        EXPECT_EQ(drains::CreateDrainFromNodeTable(*m_doc, view, x, x, x, params), -1);
        EXPECT_EQ(m_prompt->LastText(), drains::kTooFewRows);
    }
    EXPECT_EQ(Drains().GetCount(), 1);
}

}  // namespace
