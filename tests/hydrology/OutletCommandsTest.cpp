// The plan commands' engine side: Grid, UnGrid and Grid All (parents first,
// one re-forming of the surfaces), drain triangles, and the ponding runs on a
// job (stops keep their edge points from draining).
#include <gtest/gtest.h>

#include "core/AttributeTable.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/Ponding.h"
#include "core/PointDatabase.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceServices.h"
#include "tests/support/HydrologyJobTest.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/HydrologyJobTest.h"

using hydrology::PondingContextFor;

namespace {

class OutletCommandsTest : public hydrotest::HydrologyJobTest {
protected:
    void TwoOutlets()
    {
        Plane(-50, -50, 20, 10);
        FormSurfaces();
        // The child comes first in the list: Grid All still grids the parent first.
        Outlets().AddOutlet("child", {50, 50}, {0, 60}, 10, 0);
        Outlets().AddOutlet("parent", {0, 100}, {0, 0}, 10, 0);
        for (auto& o : Outlets().outlets) o->vFlag = 1;
        // Record the order in which outlets are gridded by their grid points' first number.
        m_reforms = 0;
    }
};

TEST_F(OutletCommandsTest, GridAllGridsParentsFirstAndReformsOnce)
{
    TwoOutlets();
    EXPECT_EQ(hydrology::OutletGridAll(*m_doc), 2);
    EXPECT_EQ(m_reforms, 1);
    const auto& child = Outlets().GetOutlet(0);
    const auto& parent = Outlets().GetOutlet(1);
    ASSERT_FALSE(child.gridPoints.empty());
    ASSERT_FALSE(parent.gridPoints.empty());
    EXPECT_LT(parent.gridPoints.front().number, child.gridPoints.front().number);
    // The parent was joined: its junction nodes are in.
    int junctions = 0;
    for (const auto& n : parent.nodes) junctions += n.junction;
    EXPECT_EQ(junctions, 3);

    // Grid on the child alone re-forms right after (once for taking its old
    // points out, once for the new ones).
    Outlets().SetCurrent(0);
    bool reform = true;
    EXPECT_GT(hydrology::OutletGrid(*m_doc, reform), 0);
    EXPECT_EQ(m_reforms, 3);
    reform = false;
    hydrology::OutletGrid(*m_doc, reform);
    EXPECT_TRUE(reform);  // set again for the next Grid

    // UnGrid: points back, junction nodes out, surfaces re-formed.
    Outlets().SetCurrent(1);
    const int before = m_reforms;
    hydrology::OutletUngrid(*m_doc);
    EXPECT_TRUE(Outlets().GetOutlet(1).gridPoints.empty());
    EXPECT_EQ(Outlets().GetOutlet(1).GetNodeCount(), 2);
    EXPECT_EQ(m_reforms, before + 2);
}

TEST_F(OutletCommandsTest, WithoutOutletsNothingHappens)
{
    bool reform = true;
    EXPECT_EQ(hydrology::OutletGrid(*m_doc, reform), 0);
    EXPECT_EQ(hydrology::OutletGridAll(*m_doc), 0);
    hydrology::OutletUngrid(*m_doc);
    EXPECT_EQ(m_reforms, 0);
}

// A drain triangle has three corners that merging one of the job's drains
// added; a code holding "drain" makes none.
TEST_F(OutletCommandsTest, DrainTrianglesAreThoseOfTheJobsMergedDrains)
{
    for (int k = 0; k < 5; ++k)
        m_doc->AddPoint("0", k + 1, k % 2 * 10.0, k / 2 * 10.0, 1.0f, "drain_lcl", "", 0, 0, 0,
                        1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes();
    hydrotest::MarkMergedDrainPoints(*m_doc, "d1", {0, 3});
    hydrotest::MarkMergedDrainPoints(*m_doc, "d1", {1}, 2);  // on the natural surface
    hydrotest::MarkMergedDrainPoints(*m_doc, "gone", {2});
    drains::GetDrains(*m_doc)->m_Drains.pop_back();  // "gone" is no drain of the job
    FormTri model;
    model.SetPointDatabase(&m_doc->m_points);
    auto tri = [&](int a, int b, int c) {
        model.AppendTriangle(a, b, c, m_doc->m_points.FindPoint(a), m_doc->m_points.FindPoint(b),
                             m_doc->m_points.FindPoint(c));
    };
    tri(1, 2, 3);  // "gone" is no drain of the job
    tri(1, 2, 4);
    tri(1, 4, 5);  // point 5 has the code, not the marks
    EXPECT_EQ(hydrology::DrainTriangles(*m_doc, model), std::vector<int>{1});
}

TEST_F(OutletCommandsTest, PondingRunsOnTheJobAndStopsHoldTheirEdge)
{
    Plane(-50, -50, 10, 10);
    FormSurfaces();
    hydrology::CalculatePondingCommand(*m_doc);
    EXPECT_TRUE(m_prompt->Saw(hydrology::kPondDepthSet));
    EXPECT_GE(m_doc->m_attributes.FindColumn("PondDepth"), 0);

    EXPECT_FALSE(PondingContextFor(*m_doc).insideStop);
    Stops().AddStop("allway", {-50, 50}, {-50, -50}, 5);
    CPondingContext context = PondingContextFor(*m_doc);
    ASSERT_TRUE(context.insideStop);
    EXPECT_TRUE(context.insideStop(0, -50));
    EXPECT_FALSE(context.insideStop(0, 50));
}

// A hollow in a plane: Calculate Ponding makes the ponding surface that
// shows its depth (the combined report finds it), and a second run brings
// the same surface up to date.
TEST_F(OutletCommandsTest, CalculatePondingMakesThePondingSurfaceOfTheDepths)
{
    Plane(-50, -50, 10, 10);
    // The point at (0, 0) sunk 0.5 below the plane: its lowest neighbour,
    // (-10, 10), lies 0.3 below it, so 0.2 of water stands over it.
    const std::int32_t hollow = m_doc->m_points.FindPoint(1 + 5 * 11 + 5);
    ASSERT_GE(hollow, 0);
    m_doc->m_points.SetHeight(hollow, static_cast<float>(Natural(0, 0) - 0.5));
    FormSurfaces();
    const int number = hydrology::CalculatePondingCommand(*m_doc);
    ASSERT_GT(number, 0);
    CSurfaceParamsList& list = *surface::GetSurfaceList(*m_doc);
    const CSurfaceParams* ponding = list.SurfaceByNumber(number);
    ASSERT_NE(ponding, nullptr);
    EXPECT_EQ(ponding->GetKind(), surface::kSurfacePonding);
    EXPECT_TRUE(m_prompt->Saw(hydrology::kPondDepthSet));
    EXPECT_NE(m_prompt->LastText().find("1 points lie under more than 1 cm"), std::string::npos)
        << m_prompt->LastText();
    EXPECT_NE(m_prompt->LastText().find("0.200 deep"), std::string::npos) << m_prompt->LastText();

    const int column = m_doc->m_attributes.FindColumn("PondDepth");
    ASSERT_GE(column, 0);
    EXPECT_NEAR(m_doc->m_attributes.GetDouble(hollow, column), -0.2, 1e-4);
    // The working model holds it: its height at the hollow is the depth.
    FormTri* model = surface::GetWorkingModel(*m_doc);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetSurfaceKind(), surface::kSurfacePonding);
    EXPECT_NEAR(model->HeightAt(0, 0), -0.2, 1e-4);
    EXPECT_NEAR(model->HeightAt(-40, 40), 0.0, 1e-6);
    const hydrology::PondingSummary summary = hydrology::SummarisePonds(*m_doc);
    EXPECT_EQ(summary.pondedPoints, 1);
    EXPECT_NEAR(summary.deepest, 0.2, 1e-4);

    // What the combined report asks for finds it, without a word.
    CSurfaceServices services(*m_doc);
    services.SelectNaturalSurface(1);
    EXPECT_EQ(services.SelectPondingSurface(), number);
    EXPECT_FALSE(m_prompt->Saw("No Ponding Surface Found"));

    // Filled in, run again: the same surface, no water left.
    m_doc->m_points.SetHeight(hollow, static_cast<float>(Natural(0, 0)));
    services.SelectNaturalSurface(1);
    const int count = list.GetCount();
    EXPECT_EQ(hydrology::CalculatePondingCommand(*m_doc), number);
    EXPECT_EQ(list.GetCount(), count);
    EXPECT_EQ(hydrology::SummarisePonds(*m_doc).pondedPoints, 0);
    EXPECT_NEAR(surface::GetWorkingModel(*m_doc)->HeightAt(0, 0), 0.0, 1e-6);
}

TEST_F(OutletCommandsTest, FormModelOfAPondingSurfaceIsMadeOfTheDepthsOfThePonds)
{
    Plane(-50, -50, 20, 10);
    FormSurfaces();
    CSurfaceParamsList& list = *surface::GetSurfaceList(*m_doc);
    const int number = list.NextNumber();
    auto pond = std::make_unique<CSurfaceParams>();
    pond->Setup(surface::kSurfacePonding, static_cast<std::uint16_t>(number), m_doc->m_points,
                false);
    ASSERT_TRUE(list.Add(std::move(pond)));
    ASSERT_FALSE(surface::HasPondDepths(*m_doc));
    m_doc->m_nCurrentSurface = static_cast<std::int16_t>(number);
    // The start-up's ponding filler (the job parts') works the depths out.
    EXPECT_TRUE(CSurfaceForming(*m_doc).OnFormModel());
    EXPECT_TRUE(surface::HasPondDepths(*m_doc));
    EXPECT_GE(m_doc->m_attributes.FindColumn("PondDepth"), 0);
}

}  // namespace
