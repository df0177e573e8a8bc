// Editing the working model's triangles: the swap of the common side of two
// selected triangles (written at once, refused without a change when the
// triangles share no side, are the same, or a corner's point is missing) and
// the culling of thin triangles along the outer edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/TriangleEditing.h"
#include "tests/support/SurfaceJobTest.h"

using surface::SwapResult;

namespace {

using Corners = std::array<int, 3>;

class TriangleEditingTest : public jobtest::SurfaceJobTest {
protected:
    void AddPoint(int number, double x, double y)
    {
        m_doc->AddPoint("0", number, x, y, 10.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    void SetTriangles(const std::vector<Corners>& triangles)
    {
        m_doc->m_points.RebuildIndexes();
        FormTri& model = Model();
        model.Clear();
        model.SetModelNumber(1);
        model.SetSurfaceKind(0);
        for (const Corners& t : triangles) model.AddTriangle(t[0], t[1], t[2]);
        model.WriteModel();
    }
    // The live triangles, each with its corners sorted.
    static std::set<Corners> Live(FormTri& model)
    {
        std::set<Corners> out;
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            if (model.IsDeleted(s)) continue;
            Corners c{model.GetP0(s), model.GetP1(s), model.GetP2(s)};
            std::sort(c.begin(), c.end());
            out.insert(c);
        }
        return out;
    }
    std::set<Corners> Stored()
    {
        FormTri copy;
        copy.SetDocument(FormTriDocument{&m_doc->m_points, &m_doc->m_attributes, &m_doc->m_layers});
        copy.SetStorage(m_doc->GetSurfaceStorage(), "", "", "");
        copy.SetModelNumber(1);
        copy.ReadModel(false);
        return Live(copy);
    }
};

TEST_F(TriangleEditingTest, TheCommonSideOfTwoSelectedTrianglesIsSwapped)
{
    // The square 1-2-3-4 split along 1-3 becomes the square split along 2-4.
    AddPoint(1, 0, 0);
    AddPoint(2, 10, 0);
    AddPoint(3, 10, 10);
    AddPoint(4, 0, 10);
    ASSERT_NO_FATAL_FAILURE(SetTriangles({{1, 2, 3}, {3, 4, 1}}));
    m_prompt->Clear();
    m_doc->m_selectedTriangles = {1, 0};
    EXPECT_EQ(surface::SwapTriangleSides(*m_doc), SwapResult::Swapped);
    const std::set<Corners> swapped{{1, 2, 4}, {2, 3, 4}};
    EXPECT_EQ(Live(Model()), swapped);
    EXPECT_EQ(Stored(), swapped);
    EXPECT_TRUE(m_doc->m_selectedTriangles.empty());
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    EXPECT_TRUE(m_doc->IsModified());
    // The new triangles carry their corners' records: heights are found.
    Model().SetGridDirty();
    EXPECT_NEAR(Model().NaturalHeightAt(2, 5), 10.0, 1e-9);
}

TEST_F(TriangleEditingTest, ARefusedSwapLeavesTheModelAsItWas)
{
    struct Case {
        const char* name;
        std::vector<Corners> triangles;
        std::set<std::int32_t> selected;
        SwapResult result;
        const char* message;  // null: none shown
    };
    const std::vector<Case> cases = {
        {"one triangle selected", {{1, 2, 3}, {3, 4, 1}}, {0}, SwapResult::NotTwo, nullptr},
        {"three selected",
         {{1, 2, 3}, {3, 4, 1}, {2, 5, 3}},
         {0, 1, 2},
         SwapResult::NotTwo,
         nullptr},
        {"only a corner shared",
         {{1, 2, 3}, {2, 5, 6}},
         {0, 1},
         SwapResult::NoCommonSide,
         "Triangles selected don't have a common side"},
        {"the same corners",
         {{1, 2, 3}, {3, 1, 2}},
         {0, 1},
         SwapResult::CannotSwap,
         "Can't swap these triangles"},
        {"a selection beyond the model",
         {{1, 2, 3}, {3, 4, 1}},
         {0, 7},
         SwapResult::CannotSwap,
         "Can't swap these triangles"},
        // Point 9 is not in the job: the two triangles must not be lost.
        {"a corner without its point",
         {{1, 2, 3}, {3, 9, 1}},
         {0, 1},
         SwapResult::PointsMissing,
         "Error creating new triangles"},
    };
    AddPoint(1, 0, 0);
    AddPoint(2, 10, 0);
    AddPoint(3, 10, 10);
    AddPoint(4, 0, 10);
    AddPoint(5, 20, 0);
    AddPoint(6, 20, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetTriangles(c.triangles));
        const std::set<Corners> before = Live(Model()), stored = Stored();
        m_doc->m_selectedTriangles = c.selected;
        m_prompt->Clear();
        EXPECT_EQ(surface::SwapTriangleSides(*m_doc), c.result);
        const std::vector<std::string> shown =
            c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(m_prompt->Texts(), shown);
        EXPECT_EQ(Live(Model()), before);
        EXPECT_EQ(Model().GetTriangleCount(), static_cast<int>(c.triangles.size()));
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_F(TriangleEditingTest, ThinTrianglesOnTheOuterEdgeAreCulled)
{
    struct Case {
        double below;  // how far point 5 lies below the side 1-2 (10 long), 3 along it
        bool culled;
    };
    int run = 0;
    for (const Case& c : {Case{0.5, true}, Case{0.8, true}, Case{1.5, false}}) {
        SCOPED_TRACE(c.below);
        m_doc.reset();
        m_doc = Open(m_dir + "/cull" + std::to_string(++run) + ".qrvdat");
        ASSERT_TRUE(m_doc);
        AddPoint(1, 0, 0);
        AddPoint(2, 10, 0);
        AddPoint(3, 10, 10);
        AddPoint(4, 0, 10);
        AddPoint(5, 3, -c.below);
        ASSERT_NO_FATAL_FAILURE(SetTriangles({{1, 2, 3}, {1, 3, 4}, {1, 5, 2}}));
        m_doc->SetModifiedFlag(false);
        EXPECT_EQ(surface::CullEdgeTriangles(*m_doc), c.culled ? 1 : 0);
        std::set<Corners> left{{1, 2, 3}, {1, 3, 4}};
        if (!c.culled) left.insert({1, 2, 5});
        EXPECT_EQ(Live(Model()), left);
        EXPECT_EQ(m_doc->IsModified(), c.culled);
        // Nothing thin is left on the edge the second time.
        EXPECT_EQ(surface::CullEdgeTriangles(*m_doc), 0);
    }
}

}  // namespace
