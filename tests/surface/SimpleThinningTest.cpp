// Simple thinning: an even share of the records deleted in record order
// towards the new size; the first record, bench marks, points of strings and
// points on locked layers kept; the points compacted and the natural surface
// formed again; a size of 0 refused.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "surface/FormTri.h"
#include "surface/SimpleThinning.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

class SimpleThinningTest : public jobtest::SurfaceJobTest {
protected:
    // 10 x 10 points 10 apart, numbered 1..100 in record order; the
    // description of each is its number, to find it after the compaction.
    void AddSurvey(const std::function<std::string(int number)>& code = {})
    {
        for (int number = 1; number <= 100; ++number) {
            const int i = (number - 1) / 10, j = (number - 1) % 10;
            m_doc->AddPoint("0", number, 10.0 * i, 10.0 * j, static_cast<float>(20 + 0.1 * i),
                            code ? code(number) : "ns", std::to_string(number), 0, 1e15f, 1e15f,
                            1e15f, 0, 0, false);
        }
        m_doc->m_points.RebuildIndexes();
        CSurfaceForming(*m_doc).CreateNaturalSurface();
    }
    std::set<int> Numbers() const
    {
        std::set<int> numbers;
        const CPointDatabase& points = m_doc->m_points;
        for (std::int32_t r = 0; r < points.GetCount(); ++r)
            if (points.GetPointNumber(r) > 0) numbers.insert(points.GetPointNumber(r));
        return numbers;
    }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
};

TEST_F(SimpleThinningTest, HalfTheSizeDeletesEverySecondRecordFromTheSecondOn)
{
    AddSurvey();
    EXPECT_EQ(surface::SimpleThinning(*m_doc, 50), 50);
    std::set<int> odd;
    for (int number = 1; number <= 100; number += 2) odd.insert(number);
    EXPECT_EQ(Numbers(), odd);
    // Compacted, and the surface formed from the points left.
    EXPECT_EQ(m_doc->m_points.GetCount(), 50);
    std::set<int> corners;
    for (int s = 0; s < Model().GetTriangleCount(); ++s)
        if (!Model().IsDeleted(s))
            for (int n : {Model().GetP0(s), Model().GetP1(s), Model().GetP2(s)}) corners.insert(n);
    EXPECT_EQ(corners, odd);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(SimpleThinningTest, TheSizeNowOrMoreDeletesNothing)
{
    AddSurvey();
    for (int size : {100, 150}) {
        EXPECT_EQ(surface::SimpleThinning(*m_doc, size), 0) << size;
        EXPECT_EQ(Numbers().size(), 100u) << size;
    }
}

TEST_F(SimpleThinningTest, ASizeOfNoneIsRefusedAndNothingIsDeleted)
{
    AddSurvey();
    for (int size : {0, -5}) {
        m_prompt->Clear();
        EXPECT_EQ(surface::SimpleThinning(*m_doc, size), -1) << size;
        EXPECT_EQ(m_prompt->LastText(), "Fill in size of reduced database");
        EXPECT_EQ(m_doc->m_points.GetCount(), 100);
        EXPECT_EQ(Numbers().size(), 100u);
    }
}

TEST_F(SimpleThinningTest, BenchMarksStringPointsAndLockedLayersStay)
{
    // Bench marks by code, the points of a string, a locked layer.
    AddSurvey([](int number) -> std::string {
        switch (number) {
        case 2:
            return "Bench 1";
        case 4:
            return "BM";
        case 6:
            return "mb2";
        case 8:
            return "old bench";
        default:
            return "ns";
        }
    });
    CPointDatabase& points = m_doc->m_points;
    auto* store = new CStringStore();
    store->SetName("fence");
    store->SetPointDatabase(&points);
    store->AddString("f1", 0, 0, 0);
    for (int p : {10, 12, 14}) store->AddVertex(p, 0);
    m_doc->AddStringsToFolder(store, 0, 0);
    points.SetPointLayer(points.FindPoint(16), "LOCKED", 0);
    points.SetPointLayer(points.FindPoint(18), "LOCKED", 0);
    points.LockLayer(points.FindOrAddLayer("LOCKED"));

    // A tenth of the size: without the kept points nearly everything goes.
    const int deleted = surface::SimpleThinning(*m_doc, 10);
    const std::set<int> left = Numbers();
    for (int kept : {1, 2, 4, 6, 8, 10, 12, 14, 16, 18}) EXPECT_TRUE(left.count(kept)) << kept;
    EXPECT_EQ(static_cast<int>(left.size()), 100 - deleted);
    EXPECT_LE(left.size(), 25u);
    // The marks that kept the string's points are cleared again.
    for (std::int32_t r = 0; r < points.GetCount(); ++r) EXPECT_FALSE(points.IsMarked(r)) << r;
}

}  // namespace
