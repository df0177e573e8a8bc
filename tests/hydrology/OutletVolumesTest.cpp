// The cut and fill of an outlet's own triangles, and Fill Ponds: a pit in
// the design surface filled to its spill level after the question, with the
// drain channels left out of the fill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>

#include "core/AttributeTable.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/OutletCommands.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

class OutletVolumesTest : public hydrotest::HydrologyJobTest {
protected:
    void SetUp() override
    {
        HydrologyJobTest::SetUp();
        hydrology::SetAnswerAsker([this](const std::string& question, std::string& answer) {
            m_questions.push_back(question);
            if (m_answers.empty()) return true;
            const std::string a = m_answers.front();
            m_answers.pop_front();
            if (a == "<cancel>") return false;
            answer = a;
            return true;
        });
    }
    void TearDown() override
    {
        hydrology::SetAnswerAsker({});
        HydrologyJobTest::TearDown();
    }

    // A 5 x 5 grid 10 apart; the inner 3 x 3 are the grid points of outlet
    // "o1" (design `inner` against natural 10), the ring survey points with
    // design 10.
    void OutletGrid(double inner)
    {
        int number = 1;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const bool in = i >= 1 && i <= 3 && j >= 1 && j <= 3;
                m_doc->AddPoint("0", number++, i * 10.0, j * 10.0, 10.0f, in ? "outletcl" : "ns",
                                in ? "o1" : "", 0, 0.0f, 0.0f,
                                static_cast<float>(in ? inner : 10.0), 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes();
        FormSurfaces();
        Outlets().AddOutlet("o1", {10, 30}, {20, 20}, 10.0, 0.0);
    }

    // A 7 x 7 design plane falling west, its middle point 1 lower (a pit).
    void PitGrid()
    {
        int number = 1;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j) {
                const double x = i * 10.0, y = j * 10.0;
                const bool pit = i == 3 && j == 3;
                const double design = 10.0 + 0.01 * x - (pit ? 1.0 : 0.0);
                m_doc->AddPoint("0", number++, x, y, static_cast<float>(design + 1.0), "ds", "", 0,
                                0.0f, 0.0f, static_cast<float>(design), 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes();
        FormSurfaces();
        m_pit = m_doc->m_points.FindPoint(25);
        ASSERT_GE(m_pit, 0);
        ASSERT_NEAR(m_doc->m_points.GetX(m_pit), 30, 1e-9);
        ASSERT_NEAR(m_doc->m_points.GetY(m_pit), 30, 1e-9);
    }

    double Depth(std::int32_t record) const
    {
        const int c = m_doc->m_attributes.FindColumn("PondDepth");
        return c < 0 ? 1e15 : m_doc->m_attributes.GetDouble(record, c);
    }

    std::deque<std::string> m_answers;
    std::vector<std::string> m_questions;
    std::int32_t m_pit = -1;
};

TEST_F(OutletVolumesTest, AnOutletsCutIsTakenOverItsOwnTrianglesOnTheDesignSurface)
{
    OutletGrid(9.0);
    CSurfaceServices(*m_doc).SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    double cutArea = -1, cutVolume = -1, fillArea = -1, fillVolume = -1;
    ASSERT_TRUE(Outlets().CalcOutletVolumes(*m_doc, 0, cutArea, cutVolume, fillArea, fillVolume));
    // The inner square, 20 x 20, lowered by 1; the ring's triangles are not the outlet's.
    EXPECT_NEAR(cutArea, 400.0, 1e-6);
    EXPECT_NEAR(cutVolume, -400.0, 1e-6);
    EXPECT_NEAR(fillArea, 0.0, 1e-9);
    EXPECT_NEAR(fillVolume, 0.0, 1e-9);
    // The design surface was made current.
    ASSERT_NE(surface::GetWorkingModel(*m_doc), nullptr);
    EXPECT_EQ(surface::GetWorkingModel(*m_doc)->GetSurfaceKind(), 1);

    // Another outlet's name owns none of them.
    Outlets().AddOutlet("o2", {10, 30}, {30, 30}, 10.0, 0.0);
    ASSERT_TRUE(Outlets().CalcOutletVolumes(*m_doc, 1, cutArea, cutVolume, fillArea, fillVolume));
    EXPECT_EQ(cutArea, 0.0);
    EXPECT_EQ(cutVolume, 0.0);

    // No valid current outlet: nothing.
    Outlets().SetCurrent(-1);
    EXPECT_FALSE(Outlets().CalcOutletVolumes(*m_doc, 0, cutArea, cutVolume, fillArea, fillVolume));
}

TEST_F(OutletVolumesTest, FillAndLevelAndImplausibleDepthsOfAnOutlet)
{
    OutletGrid(10.5);
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;
    ASSERT_TRUE(Outlets().CalcOutletVolumes(*m_doc, 0, cutArea, cutVolume, fillArea, fillVolume));
    EXPECT_NEAR(fillArea, 400.0, 1e-6);
    EXPECT_NEAR(fillVolume, 200.0, 1e-6);
    EXPECT_NEAR(cutArea, 0.0, 1e-9);

    // A corner 150 above the ground leaves its triangles out; the others
    // keep their half unit of fill.
    const std::int32_t middle = m_doc->m_points.FindPoint(13);
    m_doc->m_points.SetDesignHeight(middle, 160.0f);
    ASSERT_TRUE(Outlets().CalcOutletVolumes(*m_doc, 0, cutArea, cutVolume, fillArea, fillVolume));
    EXPECT_LT(fillArea, 400.0 - 1.0);
    EXPECT_NEAR(fillVolume, fillArea * 0.5, 1e-6);
}

TEST_F(OutletVolumesTest, FillPondsRefusesAGradeThatIsNoNumberAndAsksAgain)
{
    PitGrid();
    // Letters, then a negative grade, then Cancel: nothing is changed.
    m_answers = {"steep", "-1", "<cancel>"};
    const std::size_t before = m_prompt->Count();
    EXPECT_EQ(hydrology::FillPondsCommand(*m_doc), -1);
    EXPECT_EQ(m_questions, (std::vector<std::string>(3, "Enter minimum grade [0.03%] ?")));
    const std::vector<std::string> shown = m_prompt->Texts();
    EXPECT_EQ(
        std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()),
        (std::vector<std::string>(2, "The minimum grade must be a number from 0 to 100.")));
    EXPECT_LT(m_doc->m_attributes.FindColumn("PondDepth"), 0);
}

TEST_F(OutletVolumesTest, FillPondsRaisesThePitToItsSpillLevelWhenTheUserAgrees)
{
    PitGrid();
    m_answers = {"0"};
    m_prompt->Script(platform::Answer::Yes);
    EXPECT_EQ(hydrology::FillPondsCommand(*m_doc), 1);
    EXPECT_EQ(m_questions, (std::vector<std::string>{"Enter minimum grade [0.03%] ?"}));
    // Spill at the lowest neighbour on the way west, 10.2; the pit lay at 9.3.
    EXPECT_NEAR(Depth(m_pit), -0.9, 1e-4);
    EXPECT_NEAR(m_doc->m_points.GetDesignHeight(m_pit), 10.2, 1e-4);
    const std::int32_t west = m_doc->m_points.FindPoint(4);
    EXPECT_NEAR(Depth(west), 0.0, 1e-9);
    const std::string shown = m_prompt->LastText();
    const std::string head =
        "Do you wish to update database.\r\n\r\nCut  area: 0.000 vol: 0.000\r\nFill  area: ";
    ASSERT_EQ(shown.substr(0, head.size()), head) << shown;
    // A pit of 0.9 over the six triangles around it: a third of the area at depth.
    double fillArea = 0, fillVolume = 0;
    ASSERT_EQ(std::sscanf(shown.c_str() + head.size(), "%lf vol: %lf", &fillArea, &fillVolume), 2);
    EXPECT_GT(fillArea, 0.0);
    EXPECT_GT(fillVolume, 0.0);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(OutletVolumesTest, FillPondsChangesNoDesignOnNoOrCancel)
{
    PitGrid();
    const double before = m_doc->m_points.GetDesignHeight(m_pit);
    m_answers = {"<cancel>"};
    const std::size_t asked = m_prompt->QuestionCount();
    EXPECT_EQ(hydrology::FillPondsCommand(*m_doc), -1);
    EXPECT_LT(m_doc->m_attributes.FindColumn("PondDepth"), 0);
    EXPECT_EQ(m_prompt->QuestionCount(), asked) << m_prompt->LastText();

    // An empty answer is the default grade; No keeps the heights but leaves the depths.
    m_prompt->Script(platform::Answer::No);
    EXPECT_EQ(hydrology::FillPondsCommand(*m_doc), 0);
    EXPECT_EQ(m_doc->m_points.GetDesignHeight(m_pit), before);
    EXPECT_LT(Depth(m_pit), -0.9);  // the grade raises the fill above the spill level
    EXPECT_GE(m_doc->m_attributes.FindColumn("PondDepth"), 0);
}

TEST_F(OutletVolumesTest, FillPondsLeavesTheDrainChannelsOut)
{
    // The pit lies in a drain: the triangles of the drain's points are taken
    // out, so it lies on no triangle and keeps its height.
    PitGrid();
    std::vector<std::int32_t> channel;
    for (std::int32_t r = 0; r < m_doc->m_points.GetCount(); ++r)
        if (std::abs(m_doc->m_points.GetX(r) - 30) <= 10 &&
            std::abs(m_doc->m_points.GetY(r) - 30) <= 10)
            channel.push_back(r);
    ASSERT_EQ(channel.size(), 9u);
    hydrotest::MarkMergedDrainPoints(*m_doc, "drain1", channel);
    m_prompt->Script(platform::Answer::Yes);
    m_answers = {"0"};
    hydrology::FillPondsCommand(*m_doc);
    EXPECT_NEAR(Depth(m_pit), 0.0, 1e-9);
    EXPECT_NEAR(m_doc->m_points.GetDesignHeight(m_pit), 9.3, 1e-4);
}

TEST_F(OutletVolumesTest, FillPondsWithoutADesignSurfaceSaysSo)
{
    m_doc->AddPoint("0", 1, 0, 0, 10.0f, "ns", "", 0, 0.0f, 0.0f, 1e15f, 0, 0, false);
    EXPECT_EQ(hydrology::FillPondsCommand(*m_doc), -1);
    EXPECT_TRUE(m_prompt->Saw("No Design surface tris found! - nothing done."));
}

}  // namespace
