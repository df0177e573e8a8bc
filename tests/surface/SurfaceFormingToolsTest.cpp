// The surface tools: copying triangles between surfaces, choosing surfaces
// by name, and the boundary offset's numbering, ring and new points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceTools.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

// Works on a five by five grid of points at height 5, numbered from 1 with y running fastest, so a
// point's number is 1 + 5i + j at (10i, 10j). Point 7 is at (10, 10), and the corners are 1, 5, 25
// and 21. The tests below name triangles and boundaries by these numbers.
class SurfaceToolsTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The macro
        // carries it out to here, so the grid is not added to a job that did not open.
        ASSERT_NO_FATAL_FAILURE(SurfaceJobTest::SetUp());
        int number = 1;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                m_doc->AddPoint("0", number++, 10.0 * i, 10.0 * j, 5.0f, "", "", 0, 1e15f, 1e15f,
                                6.0f, 0, 0, false);
        // The points above went in one by one with a false last argument, so the indexes are built
        // once here before a lookup by number.
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }

    // Puts the surface in the list first and then stores its triangles under the same number. The
    // working model is left on this new surface. A failed ASSERT leaves the helper, not the test
    // that called it.
    void AddSurface(int kind, int number, const std::string& name,
                    const std::vector<std::tuple<int, int, int>>& triangles)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                 m_doc->m_points, false);
        s->SetName(name);
        ASSERT_TRUE(List().Add(std::move(s)));
        Store(number, kind, triangles);
    }
    // Goes through the job's working model: whatever it held is cleared, and afterwards it stands
    // at the given number. Number and kind are set before WriteModel, which stores the triangles
    // under them.
    void Store(int number, int kind, const std::vector<std::tuple<int, int, int>>& triangles)
    {
        Model().Clear();
        Model().SetModelNumber(number);
        Model().SetSurfaceKind(kind);
        for (auto [a, b, c] : triangles) Model().AddTriangle(a, b, c);
        ASSERT_EQ(Model().WriteModel(), 0);
    }
    // Reads with a FormTri of its own, so the result is what the storage holds and the working
    // model stays untouched. The set makes the order of triangles irrelevant, but the order of the
    // three corners still counts, and equal triangles would show as one.
    std::set<std::tuple<int, int, int>> Stored(int number)
    {
        FormTri copy;
        copy.SetDocument(FormTriDocument{&m_doc->m_points, &m_doc->m_attributes, &m_doc->m_layers});
        copy.SetStorage(m_doc->GetSurfaceStorage(), "", "", "");
        copy.SetModelNumber(number);
        copy.ReadModel(false);
        std::set<std::tuple<int, int, int>> out;
        for (int s = 0; s < copy.GetTriangleCount(); ++s)
            out.insert({copy.GetP0(s), copy.GetP1(s), copy.GetP2(s)});
        return out;
    }
};

TEST_F(SurfaceToolsTest, CopyReplacesOrAddsToTheTargetsTriangles)
{
    Store(1, 0, {{1, 2, 6}, {2, 7, 6}});
    AddSurface(1, 4, "Design", {{10, 11, 15}});
    using surface::CopyResult;

    // With false the two triangles of surface 1 join the one already in surface 4, giving three.
    // CopyTrianglesToSurface further down replaces instead, and the count falls back to two.
    EXPECT_EQ(surface::CopyTriangles(*m_doc, 1, 4, false), CopyResult::Copied);
    EXPECT_EQ(Stored(4), (std::set<std::tuple<int, int, int>>{{10, 11, 15}, {1, 2, 6}, {2, 7, 6}}));
    // The copy leaves the working model on the target, not on the source.
    EXPECT_EQ(Model().GetModelNumber(), 4);

    EXPECT_TRUE(surface::CopyTrianglesToSurface(*m_doc, 1, 4));
    EXPECT_EQ(Stored(4), (std::set<std::tuple<int, int, int>>{{1, 2, 6}, {2, 7, 6}}));
    EXPECT_EQ(Stored(1).size(), 2u);

    // Onto itself: nothing is lost.
    EXPECT_TRUE(surface::CopyTrianglesToSurface(*m_doc, 4, 4));
    EXPECT_EQ(Stored(4).size(), 2u);

    EXPECT_EQ(surface::CopyTriangles(*m_doc, 9, 4, true), CopyResult::NoSource);
    EXPECT_EQ(surface::CopyTriangles(*m_doc, 1, 9, true), CopyResult::NoTarget);
    // A missing source or target is told by the result alone. A locked target, tried next, also
    // puts up a message.
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
    List().SurfaceByNumber(4)->SetLocked(1);
    EXPECT_EQ(surface::CopyTriangles(*m_doc, 1, 4, true), CopyResult::TargetLocked);
    EXPECT_TRUE(m_prompt->Saw("Surface to set is locked - command aborted"));
}

TEST_F(SurfaceToolsTest, ASurfaceChosenByNameMatchesTheWholeName)
{
    // "Surface1" is the beginning of both other names, so a lookup that compared beginnings could
    // pick the wrong surface.
    AddSurface(1, 2, "Surface10", {});
    AddSurface(1, 3, "Surface1x", {});
    CSurfaceParamsList& list = List();
    // Surface 1 comes with the new job, so it is renamed here and not added.
    list.SurfaceByNumber(1)->SetName("Surface1");
    const auto texts = surface::SurfaceChoiceTexts(list);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Surface1 (Natural)");
    EXPECT_EQ(texts[1], "Surface10 (Design)");
    // The result is the surface's number and not its place in the texts: texts[0] gives 1. Both
    // the full text with the kind and the bare name are accepted, and -1 means no match.
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, "Surface1 (Natural)"), 1);
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, "Surface10 (Design)"), 2);
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, "Surface1"), 1);
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, "Surface10"), 2);
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, "Surface"), -1);
    EXPECT_EQ(surface::FindSurfaceByChoiceText(list, ""), -1);
}

TEST_F(SurfaceToolsTest, OffsetPointsStartAtTheNextThousand)
{
    // The proposal is the thousand above highest + 1. So 998 gives 1000, while 999 gives 2000, as
    // 999 + 1 has already reached 1000.
    struct Case {
        int highest;
        int expected;
    } cases[] = {{0, 1000}, {998, 1000}, {999, 2000}, {1234, 2000}, {1999, 3000}};
    for (const Case& c : cases) {
        m_doc->m_points.Clear();
        // For 0 no point is added, which makes that case the empty database.
        if (c.highest > 0)
            m_doc->AddPoint("0", c.highest, 0, 0, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
        EXPECT_EQ(surface::ProposedOffsetNumber(m_doc->m_points), c.expected) << c.highest;
    }
}

TEST(SurfaceToolsOffset, TheOuterRingOfAClosedBoundaryIsKeptWhicheverWayItRuns)
{
    for (bool clockwise : {false, true}) {
        surface::BoundaryPolyline square;
        std::vector<std::pair<double, double>> corners = {
            {-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        if (clockwise) std::reverse(corners.begin(), corners.end());
        // The ring is closed after the reversal, so first and last corner agree in both directions
        // and the ring has five entries.
        corners.push_back(corners.front());
        for (std::size_t i = 0; i < corners.size(); ++i) {
            square.x.push_back(corners[i].first);
            square.y.push_back(corners[i].second);
            // A different height at each entry shows that heights go across by index. The closing
            // entry keeps its own 24 although it lies on the first corner, which has 20.
            square.z.push_back(20.0 + double(i));
        }
        std::vector<surface::OffsetPoint> ring;
        std::vector<int> reported;
        ASSERT_TRUE(
            surface::ComputeBoundaryOffset(square, 5, ring, [&](int p) { reported.push_back(p); }));
        ASSERT_EQ(ring.size(), corners.size());
        EXPECT_EQ(reported, std::vector<int>{0});
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Out along the corner's bisector, 5 from the corner.
            EXPECT_GT(std::fabs(ring[i].x), 10.0) << clockwise;
            EXPECT_GT(std::fabs(ring[i].y), 10.0) << clockwise;
            // The distance is measured from the corner and not from the sides: 5 along the
            // bisector moves x and y by about 3.54 each, so (10, 10) goes to about (13.54, 13.54).
            EXPECT_NEAR(std::hypot(ring[i].x - corners[i].first, ring[i].y - corners[i].second), 5,
                        1e-9);
            EXPECT_DOUBLE_EQ(ring[i].height, 20.0 + double(i));
        }
    }
    surface::BoundaryPolyline none;
    std::vector<surface::OffsetPoint> out;
    EXPECT_FALSE(surface::ComputeBoundaryOffset(none, 5, out));
    // Asked to stop: no points.
    surface::BoundaryPolyline line{{0, 10}, {0, 0}, {1, 1}};
    EXPECT_FALSE(surface::ComputeBoundaryOffset(line, 5, out, {}, [] { return true; }));
}

TEST_F(SurfaceToolsTest, OffsetPointsAreAddedCodedOffsetFromTheProposedNumber)
{
    auto* store = new CStringStore();
    store->SetName("Boundary");
    store->SetPointDatabase(&m_doc->m_points);
    store->AddString("o1", 0, 0, 0);
    // Walks the grid's corners (0, 0), (0, 40), (40, 40), (40, 0) and back to the start, which
    // makes a closed boundary of five vertices.
    for (int p : {1, 5, 25, 21, 1}) store->AddVertex(p, 0);
    // A string without vertices cannot be a boundary, so the choices below hold one entry and not
    // two.
    store->AddString("empty", 0, 0, 0);
    m_doc->AddStringsToFolder(store, 0, 0);

    const auto choices = surface::BoundaryStringChoices(*m_doc);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].text, "folder: boundary id: o1");
    surface::BoundaryPolyline boundary;
    ASSERT_TRUE(surface::BoundaryFromString(*m_doc, choices[0], boundary));
    ASSERT_EQ(boundary.Size(), 5u);

    std::vector<surface::OffsetPoint> ring;
    ASSERT_TRUE(surface::ComputeBoundaryOffset(boundary, 2.0, ring));
    const std::int32_t first = surface::ProposedOffsetNumber(m_doc->m_points);
    EXPECT_EQ(first, 1000);
    // The result is the number after the last one used: five points take 1000 to 1004. The closing
    // point gets a number of its own.
    EXPECT_EQ(surface::AddOffsetPoints(*m_doc, ring, first), 1005);
    for (std::int32_t n = 1000; n < 1005; ++n) {
        const std::int32_t r = m_doc->m_points.FindPoint(n, false);
        ASSERT_GE(r, 0) << n;
        EXPECT_EQ(m_doc->m_points.GetCode(r), "offset");
        EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetHeight(r)), 5.0f);
        const double x = m_doc->m_points.GetX(r), y = m_doc->m_points.GetY(r);
        // Being outside on one axis is enough. The corner (0, 0) moves 2 along its bisector to
        // about (-1.41, -1.41).
        EXPECT_TRUE(x < 0 || x > 40 || y < 0 || y > 40) << x << "," << y;
    }
}

TEST_F(SurfaceToolsTest, TheCurrentSurfacesOuterEdgeIsABoundary)
{
    surface::BoundaryPolyline boundary;
    // The working model has no triangles yet, so there is no edge to follow.
    EXPECT_FALSE(surface::BoundaryFromModel(Model(), m_doc->m_points, boundary));
    // Both triangles have the edge 2-6, which is therefore inside. The edges 1-6, 6-7, 7-2 and 2-1
    // remain and form the ring.
    Store(1, 0, {{1, 6, 2}, {2, 6, 7}});
    EXPECT_TRUE(surface::BoundaryFromModel(Model(), m_doc->m_points, boundary));
    EXPECT_EQ(boundary.Size(), 5u);  // four outer edges, closed
}

}  // namespace
