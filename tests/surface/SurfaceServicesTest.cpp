// The document's surface services: selecting surfaces into the working
// model by their own numbers, forming with or without a plan view, surfaces from
// triangle lists and the renumbering of repeated point numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "surface/SurfaceServices.h"
#include "document/CalcMsg.h"
#include "planview/ContourDrawing.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/TestNames.h"
#include "tests/support/SurfaceJobTest.h"

using planview::LoadRenderContourSet;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;
using surface::SetDocumentPlanViews;

namespace {

class Views : public CDocumentPlanViews {
public:
    CSurfaceFormingView* GetPlanView(CBrantlowDoc&) override
    {
        return firstIsPlan ? &view : nullptr;
    }
    CSurfaceFormingView* FindFirstPlanView(CBrantlowDoc&) override { return &view; }
    void SelectSurface(CBrantlowDoc&, int position) override { selected.push_back(position); }

    CDetachedFormingView view{1};
    bool firstIsPlan = true;
    std::vector<int> selected;
};

class SurfaceServicesTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SurfaceJobTest::SetUp());
        // A 6 x 6 grid with natural and design heights.
        int number = 1;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                m_doc->AddPoint("0", number++, 10.0 * i, 10.0 * j, 10.0f + 0.1f * i, "", "", 0,
                                1e15f, 1e15f, 11.0f + 0.05f * j, 0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    void TearDown() override
    {
        SetDocumentPlanViews(nullptr);
        SurfaceJobTest::TearDown();
    }

    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    // Adds a surface of the kind and number and stores triangles for it.
    void AddSurface(int kind, int number, int triangles)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                 m_doc->m_points, false);
        ASSERT_TRUE(List().Add(std::move(s)));
        FormTri& model = Model();
        model.Clear();
        model.SetModelNumber(number);
        model.SetSurfaceKind(kind);
        for (int t = 0; t < triangles; ++t) model.AddTriangle(1 + t, 2 + t, 7 + t);
        ASSERT_EQ(model.WriteModel(), 0);
        model.Clear();
        model.SetSurfaceKind(3);  // nothing selected
    }
};

TEST_F(SurfaceServicesTest, SurfacesAreLoadedByTheirOwnNumbersNotTheirPlaces)
{
    // Positions 0, 1, 2 hold numbers 1, 7, 4.
    AddSurface(1, 7, 3);
    AddSurface(4, 4, 2);
    auto views = std::make_shared<Views>();
    SetDocumentPlanViews(views);
    CSurfaceServices services(*m_doc);

    EXPECT_EQ(services.SelectDesignSurface(1), 7);
    EXPECT_EQ(Model().GetModelNumber(), 7);
    EXPECT_EQ(Model().GetTriangleCount(), 3);
    EXPECT_EQ(views->selected.back(), 1);  // the frame selects by position

    EXPECT_EQ(services.SelectDifferenceSurface(1), 4);
    EXPECT_EQ(Model().GetTriangleCount(), 2);

    // Forming the design surface loads number 7 (not 2 = position + 1).
    EXPECT_EQ(services.FormDesignSurface(), 7);
    EXPECT_EQ(views->view.GetCurrentSurface(), 7);
    EXPECT_EQ(Model().GetModelNumber(), 7);
    EXPECT_FALSE(m_doc->GetSurfaceStorage()->OpenStream("model2"));
}

TEST_F(SurfaceServicesTest, NaturalSelectionWithFlagOnePassesOverEmptySurfaces)
{
    // Surface 1 (natural, no triangles), then natural 5 with triangles.
    AddSurface(0, 5, 4);
    AddSurface(1, 6, 0);
    CSurfaceServices services(*m_doc);
    EXPECT_EQ(services.SelectNaturalSurface(1), 5);
    EXPECT_EQ(Model().GetTriangleCount(), 4);
    // Flag 0 takes the working model as it is.
    EXPECT_EQ(services.SelectNaturalSurface(0), 5);
    Model().Clear();
    Model().SetSurfaceKind(3);
    EXPECT_EQ(services.SelectNaturalSurface(0), 1);
    // The design surface is returned with flag 1 even without triangles.
    EXPECT_EQ(services.SelectDesignSurface(1), 6);
    EXPECT_EQ(Model().GetTriangleCount(), 0);
}

TEST_F(SurfaceServicesTest, PondingSurfaceAlreadyLoadedAnswersItsNumber)
{
    CSurfaceServices services(*m_doc);
    EXPECT_EQ(services.SelectPondingSurface(), -1);
    EXPECT_TRUE(m_prompt->Saw("No Ponding Surface Found"));
    AddSurface(5, 3, 1);
    EXPECT_EQ(services.SelectPondingSurface(), 3);
    m_prompt->Clear();
    EXPECT_EQ(services.SelectPondingSurface(), 3);  // already the working model
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(SurfaceServicesTest, FormingWithoutAPlanViewFormsStoresAndTellsTheViews)
{
    std::vector<int> codes;
    const int id =
        document::Subscribe(*m_doc, [&](const document::Message& m) { codes.push_back(m.code); });
    CSurfaceServices services(*m_doc);
    // No design surface yet: one is made from the design heights and stored.
    EXPECT_EQ(services.FormDesignSurface(), -1);
    ASSERT_EQ(List().GetCount(), 2);
    CSurfaceParams* design = surface::FirstSurfaceOfKind(&List(), kSurfaceDesign);
    ASSERT_NE(design, nullptr);
    const int number = design->GetNumber();
    EXPECT_TRUE(m_doc->GetSurfaceStorage()->OpenStream("model" + std::to_string(number)));
    // Now there is one: it is loaded by its own number and formed again.
    EXPECT_EQ(services.FormDesignSurface(), number);
    EXPECT_EQ(Model().GetModelNumber(), number);
    EXPECT_GT(Model().GetTriangleCount(), 0);
    EXPECT_EQ(services.UpdateDesignSurface(), -1);
    document::Unsubscribe(id);
    // Each time the job's views were told to show the job anew.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), document::kZoomExtents), 3);
}

TEST_F(SurfaceServicesTest, SurfacesFromTriangleLists)
{
    CSurfaceServices services(*m_doc);
    // The natural surface 1 has no triangles: it is the one filled.
    services.SetSurfaceTriangles(kSurfaceNatural, 1, {1, 2}, {2, 8}, {7, 7}, true);
    EXPECT_EQ(List().GetCount(), 1);
    EXPECT_EQ(Model().GetModelNumber(), 1);
    EXPECT_EQ(Model().GetTriangleCount(), 2);
    EXPECT_TRUE(List().SurfaceByNumber(1)->GetLocked());
    // Appends to what is there; without the store flag nothing is written.
    services.SetSurfaceTriangles(kSurfaceNatural, 0, {8}, {9}, {14}, false);
    EXPECT_EQ(Model().GetTriangleCount(), 3);
    FormTri stored;
    stored.SetDocument(FormTriDocument{&m_doc->m_points, &m_doc->m_attributes, &m_doc->m_layers});
    stored.SetStorage(m_doc->GetSurfaceStorage(), "", "", "");
    stored.SetModelNumber(1);
    stored.ReadModel(false);
    EXPECT_EQ(stored.GetTriangleCount(), 2);

    // A design surface does not exist yet: a new one, in feet 450.
    m_doc->SetLengthUnit(1);
    services.SetSurfaceTriangles(kSurfaceDesign, 0, {1}, {2}, {7}, true);
    ASSERT_EQ(List().GetCount(), 2);
    const CSurfaceParams* design = List().PeekAt(1);
    EXPECT_EQ(design->GetKind(), 1);
    EXPECT_EQ(design->GetNumber(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(design->GetMaxTriangleSide()), 450.0f);
    EXPECT_EQ(m_doc->m_nCurrentSurface, 2);
    EXPECT_EQ(surface::GetContours(*m_doc)->GetSurfaceNumber(), 2);
    // Widened to the design heights of points 1, 2, 7.
    EXPECT_LE(design->GetMinHeight(), 11.0 + 1e-6);
}

TEST_F(SurfaceServicesTest, HeightQueriesAndTriangleSelection)
{
    CSurfaceServices services(*m_doc);
    services.SetSurfaceTriangles(kSurfaceNatural, 0, {1}, {7}, {2}, true);  // (0,0) (10,0) (0,10)
    EXPECT_NEAR(services.CurrentHeightAt(2, 2), 10.02, 1e-4);
    EXPECT_NEAR(services.DesignHeightAt(2, 2), 11.01, 1e-4);
    EXPECT_EQ(services.CurrentHeightAt(50, 50), 1e15);
    EXPECT_EQ(services.SelectTriangleAt(2, 2), 0);
    EXPECT_EQ(services.SelectTriangleAt(2, 2), 0);
    EXPECT_EQ(m_doc->m_selectedTriangles.size(), 1u);
    EXPECT_EQ(services.SelectTriangleAt(50, 50), -1);
    EXPECT_EQ(m_doc->m_selectedTriangles.size(), 1u);
}

TEST_F(SurfaceServicesTest, LoadedCopiesBelongToTheCaller)
{
    CSurfaceServices services(*m_doc);
    EXPECT_EQ(services.LoadNaturalSurface(), nullptr);  // no triangles yet
    services.SetSurfaceTriangles(kSurfaceNatural, 0, {1}, {7}, {2}, true);
    auto copy = services.LoadNaturalSurface();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTriangleCount(), 1);
    EXPECT_EQ(services.LoadDesignSurface(), nullptr);
}

struct RenumberCase {
    std::vector<int> numbers;
    int duplicates;
    std::vector<int> after;  // by record
};

class RenumberTest : public SurfaceServicesTest,
                     public ::testing::WithParamInterface<RenumberCase> {};

TEST_P(RenumberTest, RepeatsGetNumbersFromTheNextThousand)
{
    m_doc->m_points.Clear();
    const RenumberCase& c = GetParam();
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
        m_doc->AddPoint("0", c.numbers[i], double(i), 0, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0,
                        false);
    m_doc->m_points.RebuildIndexes(nullptr);
    m_prompt->Clear();
    EXPECT_EQ(CSurfaceServices(*m_doc).RenumberDuplicatePoints(), c.duplicates);
    std::vector<int> after;
    for (std::int32_t r = 0; r < m_doc->m_points.GetCount(); ++r)
        after.push_back(m_doc->m_points.GetPointNumber(r));
    EXPECT_EQ(after, c.after);
    if (c.duplicates > 0) {
        EXPECT_TRUE(
            m_prompt->Saw("There are " + std::to_string(c.duplicates) + " duplicate points"));
        EXPECT_TRUE(m_prompt->Saw("renumbered starting at point"));
    } else {
        EXPECT_EQ(m_prompt->Count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenumberTest,
                         ::testing::Values(RenumberCase{{5, 1234, 5, 5}, 2, {5, 1234, 2000, 2001}},
                                           // A first point numbered 999999 is no duplicate.
                                           RenumberCase{{999999, 3}, 0, {999999, 3}},
                                           RenumberCase{{1, 2, 3}, 0, {1, 2, 3}}),
                         [](const auto& info) {
                             std::string text = "points";
                             for (int number : info.param.numbers)
                                 text += " " + std::to_string(number);
                             return testnames::CaseName(info.index, text);
                         });

}  // namespace

namespace {

TEST_F(SurfaceServicesTest, ReleasedStoragesAreNotReachableThroughTheSurfaceParts)
{
    ASSERT_NE(surface::GetContours(*m_doc)->GetStorage(), nullptr);
    ASSERT_NE(Model().GetStorage(), nullptr);
    m_doc->ReleaseStorages();
    // A draw that comes between a job's close and its windows' end finds no
    // storage to read instead of a freed one.
    CContours& contours = *surface::GetContours(*m_doc);
    EXPECT_EQ(contours.GetStorage(), nullptr);
    EXPECT_EQ(Model().GetStorage(), nullptr);
    RenderContourSet set;
    EXPECT_FALSE(LoadRenderContourSet(contours, 1, set));
}

}  // namespace
