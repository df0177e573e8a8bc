// Grid points over sections: the edge and grid points of a section, the
// check counts, and laying them into a job with natural and design surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/StringStore.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GridPoints.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldTestSupport.h"

namespace {

using gridlp::GridCandidate;

class GridPointsSquare : public fieldtest::FieldTest {
protected:
    GridPointsSquare() { fieldtest::AddRectangle(m_field, 0, 0, 50, 50); }
    CField m_field;
};

TEST_F(GridPointsSquare, EdgePointsRunHalfAUnitInsideEverySideFiveApart)
{
    const auto c = gridlp::CandidatePoints(m_field, {0}, 0.5, 5.0);
    std::vector<GridCandidate> edge;
    std::copy_if(c.begin(), c.end(), std::back_inserter(edge), [](auto& p) { return p.edge; });
    ASSERT_EQ(edge.size(), 40u);  // 10 per side: 0.5, 5.5, ... 45.5 (below 49)
    // First side, (0,0) to (50,0): 0.5 inside means y = 0.5.
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(edge[k].x, 0.5 + 5 * k, 1e-9);
        EXPECT_NEAR(edge[k].y, 0.5, 1e-9);
    }
    // Second side, (50,0) to (50,50): x = 49.5.
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(edge[10 + k].x, 49.5, 1e-9);
        EXPECT_NEAR(edge[10 + k].y, 0.5 + 5 * k, 1e-9);
    }
    // Third (50,50) to (0,50) and fourth (0,50) to (0,0).
    EXPECT_NEAR(edge[20].x, 49.5, 1e-9);
    EXPECT_NEAR(edge[20].y, 49.5, 1e-9);
    EXPECT_NEAR(edge[39].x, 0.5, 1e-9);
    EXPECT_NEAR(edge[39].y, 4.5, 1e-9);
    // Edge points come first.
    EXPECT_TRUE(c.front().edge);
    EXPECT_FALSE(c.back().edge);
}

TEST_F(GridPointsSquare, GridPointsAreFiveApartAndAtLeastOneAndAHalfFromEverySide)
{
    const auto c = gridlp::CandidatePoints(m_field, {0}, 0.5, 5.0);
    std::vector<GridCandidate> grid;
    std::copy_if(c.begin(), c.end(), std::back_inserter(grid), [](auto& p) { return !p.edge; });
    ASSERT_EQ(grid.size(), 81u);  // 5, 10, ... 45 both ways
    // Columns outer, rows inner.
    EXPECT_NEAR(grid[0].x, 5, 1e-9);
    EXPECT_NEAR(grid[0].y, 5, 1e-9);
    EXPECT_NEAR(grid[1].x, 5, 1e-9);
    EXPECT_NEAR(grid[1].y, 10, 1e-9);
    EXPECT_NEAR(grid[9].x, 10, 1e-9);
    EXPECT_NEAR(grid[80].x, 45, 1e-9);
    EXPECT_NEAR(grid[80].y, 45, 1e-9);
    for (const auto& p : grid) {
        EXPECT_GE(std::min({p.x, p.y, 50 - p.x, 50 - p.y}), 1.5);
        EXPECT_NEAR(std::fmod(p.x, 5.0), 0.0, 1e-9);
    }
    // A larger minimum distance takes the ring at 5 away as well.
    std::vector<double> xs, ys;
    gridlp::GetGridPoints(m_field, 0, 5.0, 5.5, xs, ys);
    EXPECT_EQ(xs.size(), 49u);
}

TEST_F(GridPointsSquare, ATurnedSectionGetsItsGridAlongItsBearing)
{
    m_field.m_bearing[0] = 0.0;  // the grid's first axis runs north
    std::vector<double> xs, ys;
    gridlp::GetGridPoints(m_field, 0, 5.0, 1.5, xs, ys);
    EXPECT_EQ(xs.size(), 81u);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        EXPECT_NEAR(std::remainder(xs[k], 5.0), 0.0, 1e-6);
        EXPECT_NEAR(std::remainder(ys[k], 5.0), 0.0, 1e-6);
    }
}

TEST_F(GridPointsSquare, SectionsTakenFollowTheCurrentSectionOrAll)
{
    fieldtest::AddRectangle(m_field, 50, 0, 100, 50);
    m_field.SetCurrentSection(1);
    EXPECT_EQ(gridlp::SectionsTaken(m_field, false), std::vector<int>{1});
    EXPECT_EQ(gridlp::SectionsTaken(m_field, true), (std::vector<int>{0, 1}));
    m_field.SetCurrentSection(5);
    EXPECT_TRUE(gridlp::SectionsTaken(m_field, false).empty());
    // An open section gives no candidates.
    CField open;
    const int a = open.AddVertex(0, 0), b = open.AddVertex(10, 0), c = open.AddVertex(10, 10);
    open.AddSection({static_cast<std::uint16_t>(open.AddLink(a, b)),
                     static_cast<std::uint16_t>(open.AddLink(b, c))});
    open.SetSectionDefaults();
    EXPECT_TRUE(gridlp::CandidatePoints(open, {0}, 0.5, 5.0).empty());
}

// A job with a 6 x 6 survey (10 apart) over the 50 x 50 section, natural and
// design surfaces formed from it.
class GridPointsJob : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_field = fields::GetField(*m_doc);
        ASSERT_NE(m_field, nullptr);
        // A job's field starts with its whole-job section (no outline).
        ASSERT_EQ(m_field->GetSectionCount(), 1);
        m_field->SetCurrentSection(fieldtest::AddRectangle(*m_field, 0, 0, 50, 50));
        int n = 1;
        for (int i = 0; i <= 5; ++i)
            for (int j = 0; j <= 5; ++j) {
                const double x = 10.0 * i, y = 10.0 * j;
                Add(n++, x, y, Natural(x, y));
            }
        // A point inside without a height, and two outside the field 3 apart.
        Add(101, 25, 27, 1e15f);
        Add(102, 80, 80, 1e15f);
        Add(103, 83, 80, 1e15f);
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceForming forming(*m_doc);
        forming.OnAutocreateSurfaces();
        ASSERT_GE(surface::GetWorkingModel(*m_doc)->GetTriangleCount(), 50);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }

    static float Natural(double x, double y)
    {
        return static_cast<float>(10 + 0.01 * x + 0.02 * y);
    }
    void Add(int number, double x, double y, float h)
    {
        m_doc->AddPoint("0", number, x, y, h, "", "", 0, 1e15f, 1e15f,
                        h < 1e10f ? h + 0.25f : 1e15f, 0, 0, false);
    }
    bool Live(int number) const { return m_doc->m_points.FindPoint(number) >= 0; }

    std::unique_ptr<CBrantlowDoc> m_doc;
    CField* m_field = nullptr;
};

TEST_F(GridPointsJob, CheckCountsThePointsInsideAndTheNewOnes)
{
    const auto counts = gridlp::CountGridPoints(*m_field, m_doc->m_points, {});
    EXPECT_EQ(counts.inside, 37);  // 36 survey points inside or on, and the one without height
    EXPECT_EQ(counts.candidates, 121);
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 103);  // nothing changed
}

TEST_F(GridPointsJob, OkReplacesTheInsidePointsAndKeepsTheModelBoundary)
{
    const auto report = gridlp::LayGridPoints(*m_doc, *m_field, {});
    ASSERT_EQ(report.result, gridlp::GridPointsResult::Done);
    EXPECT_EQ(report.firstNumber, 104);
    EXPECT_EQ(report.added, 121);
    // The 16 survey points strictly inside go; the 20 on the boundary of the
    // triangle model stay, and so does the point without a height.
    EXPECT_EQ(report.replaced, 16);
    int n = 1;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j, ++n) {
            const bool boundary = i == 0 || i == 5 || j == 0 || j == 5;
            EXPECT_EQ(Live(n), boundary) << i << "," << j;
        }
    EXPECT_TRUE(Live(101));
    // Thinning took the two grid points within 4.95 of the point without a
    // height, and nothing outside the field.
    EXPECT_EQ(report.thinned, 2);
    EXPECT_TRUE(Live(102));
    EXPECT_TRUE(Live(103));

    const CPointDatabase& p = m_doc->m_points;
    const std::int32_t first = p.FindPoint(104);
    ASSERT_GE(first, 0);
    EXPECT_EQ(p.GetLayerName(first), "$EDGE");  // layer names are kept upper-cased
    EXPECT_EQ(p.GetCode(first), "ip");
    EXPECT_EQ(p.GetDescription(first), "startEdge");
    EXPECT_NEAR(p.GetX(first), 0.5, 1e-6);
    EXPECT_NEAR(p.GetHeight(first), Natural(0.5, 0.5), 1e-4);
    // Designs come from the design surface (natural + 0.25 here).
    EXPECT_NEAR(p.GetDesignHeight(first), Natural(0.5, 0.5) + 0.25, 1e-4);
    const std::int32_t second = p.FindPoint(105);
    EXPECT_EQ(p.GetDescription(second), "");
    const std::int32_t grid = p.FindPoint(104 + 40);
    EXPECT_EQ(p.GetLayerName(grid), "$GRID");
    EXPECT_EQ(p.GetCode(grid), "");
    EXPECT_NEAR(p.GetX(grid), 5, 1e-6);
    EXPECT_NEAR(p.GetY(grid), 5, 1e-6);
    EXPECT_NEAR(p.GetDesignHeight(grid), Natural(5, 5) + 0.25, 1e-4);

    // One "inner" string through the 40 edge points.
    CStringStore* inner = m_doc->FindStringFolder("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetStringCount(), 1);
    EXPECT_EQ(inner->GetVertexCount(0), 40);
    EXPECT_EQ(inner->GetVertexPoint(0, 0), 104);
    EXPECT_EQ(inner->GetVertexPoint(0, 39), 143);
    EXPECT_TRUE(m_doc->IsModified());
    // The job was archived before the change.
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/job.qrvdat_archive"));
}

TEST_F(GridPointsJob, EdgePointsWithoutHeightBreakTheRunAndStartANewString)
{
    // A second section reaching east beyond the survey: along its edges the
    // points past x = 50 have no height, and the first one after each gap
    // starts a new "inner" string.
    fieldtest::AddRectangle(*m_field, 40, 0, 90, 50);
    const auto report = gridlp::LayGridPoints(*m_doc, *m_field, {true, 0.5, 5.0});
    ASSERT_EQ(report.result, gridlp::GridPointsResult::Done);
    CStringStore* inner = m_doc->FindStringFolder("inner");
    ASSERT_NE(inner, nullptr);
    // Section 1: one run. Section 2: (40.5, 45.5 along the south side), then
    // after the gap (49.5, 44.5 along the north side, on down the west side).
    ASSERT_EQ(inner->GetStringCount(), 3);
    EXPECT_EQ(inner->GetVertexCount(1), 2);
    const CPointDatabase& p = m_doc->m_points;
    const std::int32_t start = p.FindPoint(inner->GetVertexPoint(2, 0));
    EXPECT_EQ(p.GetDescription(start), "startEdge");
    EXPECT_NEAR(p.GetX(start), 49.5, 1e-6);
    EXPECT_NEAR(p.GetY(start), 49.5, 1e-6);
    EXPECT_EQ(inner->GetVertexCount(2), 2 + 10);
    // The whole-job section has no outline: it takes no point, and nothing
    // outside the sections went.
    EXPECT_TRUE(Live(102));
    EXPECT_TRUE(Live(103));
}

TEST_F(GridPointsJob, NoSectionOrNoNaturalSurfaceChangesNothing)
{
    m_field->SetCurrentSection(3);
    auto report = gridlp::LayGridPoints(*m_doc, *m_field, {});
    EXPECT_EQ(report.result, gridlp::GridPointsResult::BadSection);
    EXPECT_TRUE(m_prompt->Saw("problem in current section"));
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 103);

    // A section beyond the survey: no candidate has a height.
    m_field->SetCurrentSection(fieldtest::AddRectangle(*m_field, 200, 200, 250, 250));
    report = gridlp::LayGridPoints(*m_doc, *m_field, {});
    EXPECT_EQ(report.result, gridlp::GridPointsResult::NothingAdded);
    EXPECT_TRUE(m_prompt->Saw("No points added - check we have an existing natural surface"));
    EXPECT_EQ(m_doc->m_points.GetHighestNumber(), 103);
    EXPECT_TRUE(Live(20));
}

}  // namespace
