// The surface chooser's rules: its entries, the entry of a surface number,
// the number of an entry, and the job's side of a choice (the working model
// reads the chosen surface only when it held another one).
#include <gtest/gtest.h>

#include "surface/SurfaceChooser.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/DocTestSupport.h"

namespace {

class SurfaceChooserTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m_doc->AddPoint("0", 1 + 4 * i + j, 10.0 * i, 10.0 * j, 10.0f, "", "", 0, 1e15f,
                                1e15f, 11.0f, 0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }

    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    // A surface of the kind, number and name with that many stored triangles.
    void AddSurface(int kind, int number, const std::string& name, int triangles)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                 m_doc->m_points, false);
        s->SetName(name);
        ASSERT_TRUE(List().Add(std::move(s)));
        FormTri& model = Model();
        model.Clear();
        model.SetModelNumber(number);
        model.SetSurfaceKind(kind);
        for (int t = 0; t < triangles; ++t) model.AddTriangle(1 + t, 2 + t, 5 + t);
        ASSERT_EQ(model.WriteModel(), 0);
        model.Clear();
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(SurfaceChooserTest, EntriesPositionsAndNumbersFollowTheList)
{
    // Positions 1 and 2 hold numbers 7 and 4 after the job's own surfaces.
    const int first = List().GetCount();
    AddSurface(1, 7, "Design Seven", 2);
    AddSurface(4, 4, "Four", 1);

    const std::vector<std::string> entries = surface::Entries(List());
    ASSERT_EQ(static_cast<int>(entries.size()), List().GetCount());
    for (int i = 0; i < List().GetCount(); ++i)
        EXPECT_EQ(entries[i],
                  List().PeekAt(i)->GetName() + " (" + List().PeekAt(i)->GetKindName() + ")");
    EXPECT_EQ(entries[first], "Design Seven (" + List().PeekAt(first)->GetKindName() + ")");

    struct Case {
        int number, position;
    } const positions[] = {{7, first}, {4, first + 1}, {50, 49}, {0, -1}};
    for (const Case& c : positions)
        EXPECT_EQ(surface::PositionOfNumber(List(), c.number), c.position) << c.number;

    struct Back {
        int position, number;
    } const numbers[] = {{first, 7}, {first + 1, 4}, {first + 2, 1}, {-1, 1}, {99, 1}};
    for (const Back& c : numbers)
        EXPECT_EQ(surface::NumberAtPosition(&List(), c.position), c.number) << c.position;
    EXPECT_EQ(surface::NumberAtPosition(nullptr, 0), 1);
}

TEST_F(SurfaceChooserTest, MakingASurfaceCurrentReadsItOnlyWhenTheModelHeldAnother)
{
    AddSurface(1, 7, "Seven", 3);
    AddSurface(1, 4, "Four", 2);
    Model().SetModelNumber(4);

    surface::MakeCurrent(*m_doc, 7);
    EXPECT_EQ(m_doc->m_nCurrentSurface, 7);
    EXPECT_EQ(surface::GetContours(*m_doc)->GetSurfaceNumber(), 7);
    EXPECT_EQ(Model().GetModelNumber(), 7);
    EXPECT_EQ(Model().GetTriangleCount(), 3);

    // The model already holds surface 7: what it holds now is kept.
    Model().Clear();
    Model().SetModelNumber(7);
    surface::MakeCurrent(*m_doc, 7);
    EXPECT_EQ(Model().GetTriangleCount(), 0);

    surface::MakeCurrent(*m_doc, 4);
    EXPECT_EQ(m_doc->m_nCurrentSurface, 4);
    EXPECT_EQ(surface::GetContours(*m_doc)->GetSurfaceNumber(), 4);
    EXPECT_EQ(Model().GetTriangleCount(), 2);
}

}  // namespace
