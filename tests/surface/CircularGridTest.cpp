// The circular grid about a pivot: 39 circles of 144 points each laid on the
// natural surface, the survey points they replace deleted (bench marks, the
// pivot and points on locked layers stay), the points compacted with their
// attributes and the natural surface formed again; and the refusals that
// leave the job as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "surface/CircularGrid.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

double Plane(double x, double y)
{
    return 50 + 0.01 * x + 0.02 * y;
}

struct NumberCase {
    std::int32_t highest;
    std::int32_t first;
};

TEST(CircularGridNumbers, NewPointsStartAtTheTenThousandAboveTheHighest)
{
    for (const NumberCase& c :
         {NumberCase{12345, 20000}, NumberCase{9999, 20000}, NumberCase{10000, 20000},
          NumberCase{9998, 10000}, NumberCase{0, 10000}, NumberCase{19999, 30000}})
        EXPECT_EQ(surface::CircularGridFirstNumber(c.highest), c.first) << c.highest;
}

TEST(CircularGridCodes, BenchMarksPivotsAndCodesBeginningWithBStay)
{
    for (const char* kept : {"Bench", "bm12", "MB", "Pivot", "pivot centre", "b", "BOUND"})
        EXPECT_TRUE(surface::KeptByCircularGrid(kept)) << kept;
    for (const char* goes : {"mark", "ns", "", "abm", "xpivot", "m"})
        EXPECT_FALSE(surface::KeptByCircularGrid(goes)) << goes;
}

class CircularGridTest : public jobtest::SurfaceJobTest {
protected:
    // A survey 900 x 900 with a point every 50 on a sloping plane, numbered
    // from 1, the pivot in its middle; a few points coded to stay or go.
    void AddSurvey()
    {
        int number = 1;
        for (int i = 0; i <= 18; ++i) {
            for (int j = 0; j <= 18; ++j) {
                const double x = 1000 + 50.0 * i, y = 2000 + 50.0 * j;
                std::string code = "ns";
                if (i == 9 && j == 9) code = "Pivot";
                if (i == 1 && j == 1) code = "Bench";
                if (i == 2 && j == 1) code = "mark";
                if (i == 3 && j == 1) code = "BM7";
                m_doc->AddPoint(i == 4 && j == 1 ? "FENCE" : "0", number++, x, y,
                                static_cast<float>(Plane(x, y)), code, "", 0, 1e15f, 1e15f, 1e15f,
                                0, 0, false);
            }
        }
        m_doc->m_points.RebuildIndexes();
        m_doc->m_points.LockLayer(m_doc->m_points.FindOrAddLayer("FENCE"));
        // An attribute of the bench mark, which must stay with it.
        const std::int32_t bench = Record("Bench");
        m_doc->m_attributes.AddColumn("note", 2);
        m_doc->m_attributes.SetTextByName(bench, "note", "the bench");
    }
    std::int32_t Record(const std::string& code) const
    {
        const CPointDatabase& points = m_doc->m_points;
        for (std::int32_t r = 0; r < points.GetCount(); ++r)
            if (points.GetPointNumber(r) > 0 && points.GetCode(r) == code) return r;
        return -1;
    }
    int LiveCount() const
    {
        int live = 0;
        for (std::int32_t r = 0; r < m_doc->m_points.GetCount(); ++r)
            if (m_doc->m_points.GetPointNumber(r) > 0) ++live;
        return live;
    }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
};

TEST_F(CircularGridTest, CirclesReplaceTheSurveyAndTheSurfaceIsFormedFromThem)
{
    AddSurvey();
    CSurfaceForming(*m_doc).CreateNaturalSurface();
    ASSERT_GT(Model().GetTriangleCount(), 0);
    int saves = 0;
    const auto result = surface::InterpolatePivot(*m_doc, [&] {
        ++saves;
        // Saved before anything changed.
        EXPECT_EQ(LiveCount(), 19 * 19);
        return true;
    });
    ASSERT_EQ(result.status, surface::CircularGridResult::Status::Done);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(result.firstNumber, 10000);
    EXPECT_EQ(result.added, surface::kCircleCount * 144);
    // Everything of the survey but the pivot, the bench marks and the locked point.
    EXPECT_EQ(result.deleted, 19 * 19 - 4);

    CPointDatabase& points = m_doc->m_points;
    // Compacted: the survey's deleted records are gone.
    ASSERT_EQ(points.GetCount(), 4 + result.added);
    EXPECT_EQ(LiveCount(), points.GetCount());
    std::set<std::string> survey;
    int circlePoints = 0;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        if (points.GetPointNumber(r) < result.firstNumber) {
            survey.insert(points.GetCode(r));
            continue;
        }
        ++circlePoints;
        EXPECT_EQ(points.GetLayerName(r), "INTERP");
        EXPECT_EQ(points.GetCode(r), "");
        EXPECT_NEAR(points.GetHeight(r), Plane(points.GetX(r), points.GetY(r)), 1e-3);
        EXPECT_GT(std::fabs(points.GetDesignHeight(r)), 1e10);
        const double radius = std::hypot(points.GetX(r) - 1450, points.GetY(r) - 2450);
        EXPECT_NEAR(radius, 10 * std::round(radius / 10), 1e-6);
    }
    EXPECT_EQ(circlePoints, result.added);
    EXPECT_EQ(survey, (std::set<std::string>{"Pivot", "Bench", "BM7", "ns"}));
    EXPECT_EQ(points.GetLayerName(Record("ns")), "FENCE");
    // The bench mark's attribute row moved with it.
    EXPECT_EQ(
        m_doc->m_attributes.FormatCell(Record("Bench"), m_doc->m_attributes.FindColumn("note")),
        "the bench");
    for (const char* column : {"lpEast", "lpNorth", "lpBear"})
        EXPECT_GE(m_doc->m_attributes.FindColumn(column), 0) << column;

    // The natural surface now comes from the circles: inside the outer circle
    // it still has the plane's heights, beyond it none.
    EXPECT_EQ(Model().GetSurfaceKind(), 0);
    EXPECT_NEAR(Model().NaturalHeightAt(1450 + 200, 2450 - 100), Plane(1650, 2350), 1e-3);
    EXPECT_GT(std::fabs(Model().NaturalHeightAt(1450 + 395, 2450 + 395)), 1e10);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(CircularGridTest, RefusalsLeaveTheJobAsItWas)
{
    struct Case {
        const char* name;
        bool pivot;
        bool surface;
        bool saved;
        surface::CircularGridResult::Status status;
        const char* message;
        int saves;
    };
    using Status = surface::CircularGridResult::Status;
    int run = 0;
    for (const Case& c : {
             Case{"no pivot", false, true, true, Status::NoPivot,
                  "Define a pivot point before running this option", 0},
             Case{"save abandoned", true, true, false, Status::NotSaved,
                  surface::kCircularGridNotSaved, 1},
             Case{"no natural surface", true, false, true, Status::NoPoints,
                  surface::kNoCircularGridPoints, 1},
         }) {
        SCOPED_TRACE(c.name);
        m_doc.reset();
        m_doc = Open(m_dir + "/refused" + std::to_string(++run) + ".qrvdat");
        ASSERT_TRUE(m_doc);
        AddSurvey();
        if (!c.pivot) m_doc->m_points.SetCode(Record("Pivot"), "post");
        if (c.surface) CSurfaceForming(*m_doc).CreateNaturalSurface();
        const int triangles = Model().GetTriangleCount();
        m_doc->SetModifiedFlag(false);
        m_prompt->Clear();
        int saves = 0;
        const auto result = surface::InterpolatePivot(*m_doc, [&] {
            ++saves;
            return c.saved;
        });
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(m_prompt->LastText(), c.message);
        EXPECT_EQ(m_doc->m_points.GetCount(), 19 * 19);
        EXPECT_EQ(LiveCount(), 19 * 19);
        EXPECT_EQ(Model().GetTriangleCount(), triangles);
        EXPECT_FALSE(m_doc->IsModified());
        EXPECT_LT(m_doc->m_attributes.FindColumn("lpEast"), 0);
    }
}

}  // namespace
