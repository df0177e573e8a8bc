// The pipe commands of the whole job: pipes from string folders, the CSV
// list, the point catchment and the pipe depth surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/StringStore.h"
#include "pipes/PipeFlow.h"
#include "pipes/PipeJobCommands.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "tests/pipes/PipeNetworkTestSupport.h"

using pipes::CPipe;
using V = std::vector<double>;

namespace {

class PipeJobCommands : public pipetest::PipeNetworkTest {
protected:
    // A plane over 0..100 x 0..100 rising 0.01 to the north, points every 10
    // numbered from 1, its natural surface formed.
    void Plane()
    {
        int number = 1;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j)
                m_doc->AddPoint("0", number++, i * 10.0, j * 10.0,
                                static_cast<float>(100 + 0.01 * j * 10), "GND", "", 0, 1e15f, 1e15f,
                                1e15f, 0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceServices services(*m_doc);
        ASSERT_GE(services.FormNaturalSurface(), 0) << m_prompt->LastText();
        m_prompt->Clear();
    }
    // A string folder of two-vertex strings, each with its two heights.
    void Folder(const std::string& name, const std::vector<std::array<double, 6>>& strings)
    {
        auto* store = new CStringStore();
        store->SetName(name);
        store->SetPointDatabase(&m_doc->m_points);
        for (const auto& s : strings) {
            store->AddString(name, 0, 0, 1);
            for (int k = 0; k < 2; ++k) {
                m_doc->AddPoint("0", m_nextPoint, s[3 * k], s[3 * k + 1],
                                static_cast<float>(s[3 * k + 2]), "", "", 0, 1e15f, 1e15f, 1e15f, 0,
                                0, false);
                store->AddVertex(m_nextPoint++, 0);
            }
        }
        m_doc->m_points.RebuildIndexes(nullptr);
        m_doc->AddStringsToFolder(store, 0, 1);
    }
    int m_nextPoint = 500;
};

TEST_F(PipeJobCommands, StringsBecomePipesByTheirFoldersName)
{
    Folder("Main", {{{0, 0, 9, 100, 0, 9.5}}});
    Folder("SubMain", {{{0, 500, 9, 100, 500, 9.5}}});
    Folder("sub mains", {{{0, 1000, 9, 100, 1000, 9.5}}});
    // Heights falling from 10.5 to 9.0: the pipe starts at the 9.0 end.
    Folder("Lateral", {{{0, 2000, 10.5, 0, 2100, 9.0}}, {{500, 2000, 10.5, 500, 2100, 1e15}}});
    Folder("Laterals", {{{0, 3000, 9, 100, 3000, 9.5}}});
    Folder("mains", {{{0, 4000, 9, 100, 4000, 9.5}}});
    EXPECT_EQ(pipes::StringsToPipes(*m_doc, Network()), 5);
    std::vector<int> kinds;
    for (const auto& p : Network().pipes) kinds.push_back(p->kind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1, 2, 2}));
    const CPipe& falling = Network().GetPipe(3);
    EXPECT_EQ(falling.alignmentY.front(), 2100);
    EXPECT_EQ(falling.alignmentY.back(), 2000);
    // One whose last height is unset keeps its order.
    EXPECT_EQ(Network().GetPipe(4).alignmentY.front(), 2000);
}

TEST_F(PipeJobCommands, TheCsvListHasEachKindUnderItsHeading)
{
    Put("m", CPipe::kMain, {0, 100}, {0, 0}).designChainages = {0, 50, 123.456};
    Put("l1", CPipe::kLateral, {0, 10}, {5, 5}).designChainages = {0};
    Put("s", CPipe::kSubmain, {0, 10}, {9, 9}).designChainages = {0, 12.25};
    EXPECT_EQ(pipes::PipeCsvLines(Network()),
              (std::vector<std::string>{"type,name,length", "Main", ",m,123.5", "SubMain",
                                        ",s,12.2", "Lateral", ",l1,0.0"}));
    // A user's name keeps its own column and is never run as a formula.
    Put("a,b", CPipe::kLateral, {0, 10}, {7, 7}).designChainages = {0, 5};
    Put("=HYPERLINK(\"x\")", CPipe::kLateral, {0, 10}, {8, 8}).designChainages = {0, 6};
    const std::vector<std::string> lines = pipes::PipeCsvLines(Network());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], ",\"a,b\",5.0");
    EXPECT_EQ(lines[8], ",\"'=HYPERLINK(\"\"x\"\")\",6.0");
    EXPECT_EQ(pipes::CsvReportPath("report"), "report.csv");
    EXPECT_EQ(pipes::CsvReportPath("report.csv"), "report.csv");
    EXPECT_EQ(pipes::CsvReportPath("report.CSV"), "report.CSV.csv");
}

TEST_F(PipeJobCommands, ThePointCatchmentGivesEachPipeTheCellsDrainingIntoIt)
{
    EXPECT_FALSE(pipes::AssignPointCatchment(*m_doc, Network(), 12));  // no surface
    Plane();
    CPipe& p = Put("edge", CPipe::kMain, {-20, 120}, {5, 5});
    p.catchWidth = 10;
    p.catchmentCells = {1, 2, 3};
    ASSERT_TRUE(pipes::AssignPointCatchment(*m_doc, Network(), 12));
    // Cells of 10 from (-10, -10), 12 x 12; the pipe's corridor holds row 1
    // (centres at y = 5). Rows 2 and 3 drain straight south into it within
    // twice the catch width, except the columns beside the surface's edge,
    // which drain out sideways into the cells off the surface.
    EXPECT_EQ(p.catchmentOriginX, -10);
    EXPECT_EQ(p.catchmentOriginY, -10);
    EXPECT_EQ(p.catchmentColumns, 12);
    EXPECT_EQ(p.catchmentRows, 12);
    EXPECT_EQ(p.catchmentCellWidth, 10);
    std::vector<std::int32_t> want;
    for (int c = 0; c < 12; ++c) want.push_back(12 + c);
    for (int r : {2, 3})
        for (int c = 2; c <= 9; ++c) want.push_back(r * 12 + c);
    std::sort(want.begin(), want.end());
    std::vector<std::int32_t> got = p.catchmentCells;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_DOUBLE_EQ(p.GetCatchmentArea(), 28 * 100.0);
}

TEST_F(PipeJobCommands, DrainedAreasAreLostOnAReopenAndToldUntilCatchmentRunsAgain)
{
    Plane();
    Put("main", CPipe::kMain, {-20, 120}, {5, 5}).catchWidth = 10;
    Put("lat", CPipe::kLateral, {50, 50}, {5, 90}).catchWidth = 10;
    Network().UpdateParentNames();
    ASSERT_EQ(Network().GetPipe(1).GetJoinsTo(), "main");
    ASSERT_TRUE(pipes::AssignPointCatchment(*m_doc, Network(), 12));
    Network().currentIndex = 1;
    const double lateral = pipes::DrainedAreaAtOutlet(Network(), 1);
    const double main = pipes::DrainedAreaAtOutlet(Network(), 0);
    EXPECT_GT(lateral, 0);
    EXPECT_GT(main, lateral);
    EXPECT_TRUE(pipes::PipesWithoutDrainedArea(Network()).empty());
    EXPECT_EQ(Network().currentIndex, 0);  // the last pipe asked about
    Network().GetPipe(1).SetExtraArea(500);

    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    m_doc.reset();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    m_view.doc = m_doc.get();
    Network().SetView(&m_view);
    ASSERT_EQ(Network().GetPipeCount(), 2);
    // The cells are not kept in the job: the main drains nothing and is
    // named; the lateral keeps only its extra area.
    Network().currentIndex = 1;
    EXPECT_EQ(pipes::PipesWithoutDrainedArea(Network()), std::vector<std::string>{"main"});
    EXPECT_EQ(Network().currentIndex, 1);
    EXPECT_DOUBLE_EQ(pipes::DrainedAreaAtOutlet(Network(), 1), 500);

    ASSERT_TRUE(pipes::AssignPointCatchment(*m_doc, Network(), 12));
    EXPECT_TRUE(pipes::PipesWithoutDrainedArea(Network()).empty());
    EXPECT_DOUBLE_EQ(pipes::DrainedAreaAtOutlet(Network(), 0), main);
    EXPECT_DOUBLE_EQ(pipes::DrainedAreaAtOutlet(Network(), 1), lateral + 500);
}

TEST_F(PipeJobCommands, TheDepthSurfaceReplacesItsPointsAndSurfaceAndKeepsTheUsers)
{
    Plane();
    m_doc->AddPoint("0", 2345, 50, 50, 100.5f, "GND", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    // A point of the user's in the depth layer: it has a code, and stays.
    m_doc->AddPoint(pipes::kDepthLayer, 2346, 60, 60, 100.6f, "MINE", "", 0, 1e15f, 1e15f, 1e15f, 0,
                    0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    CPipe& p = Put("designed", CPipe::kMain, {10, 90}, {50, 50});
    p.naturalChainages = {0, 80};
    p.naturalHeights = {100.5, 100.5};
    p.designChainages = {0, 20, 50, 80};
    p.designHeights = {99, 99.2, 99.5, 99.8};
    Put("bare", CPipe::kLateral, {10, 90}, {20, 20});

    const int first = pipes::MakePipeDepthSurface(*m_doc, nullptr);
    ASSERT_GT(first, 0);
    CPointDatabase& points = m_doc->m_points;
    auto depthPoints = [&] {
        std::vector<std::int32_t> numbers;
        for (std::int32_t i = 0; i < points.GetCount(); ++i)
            if (points.GetPointNumber(i) > 0 && points.GetLayerName(i) == "PIPE_DSN")
                numbers.push_back(points.GetPointNumber(i));
        return numbers;
    };
    // Two a node, numbered from the thousand above 2346.
    EXPECT_EQ(depthPoints(),
              (std::vector<std::int32_t>{2346, 3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007}));
    const std::int32_t at = points.FindPoint(3002);
    ASSERT_GE(at, 0);
    EXPECT_NEAR(points.GetX(at), 30, 1e-9);  // chainage 20, one to the left
    EXPECT_NEAR(points.GetY(at), 51, 1e-9);
    EXPECT_NEAR(points.GetHeight(at), 100.5, 1e-4);
    EXPECT_NEAR(points.GetDesignHeight(at), 99.2, 1e-4);

    // Run again: the earlier points and surface go, new ones come.
    CSurfaceParamsList& list = *surface::GetSurfaceList(*m_doc);
    const int second = pipes::MakePipeDepthSurface(*m_doc, nullptr);
    ASSERT_GT(second, 0);
    EXPECT_EQ(depthPoints().size(), 9u);
    EXPECT_EQ(depthPoints().front(), 2346);
    EXPECT_EQ(depthPoints()[1], 3000);  // the old ones went before the numbering
    int named = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i)->GetName() == pipes::kDepthSurfaceName) {
            ++named;
            EXPECT_EQ(list.GetAt(i)->GetKind(), surface::kSurfaceDifference);
            EXPECT_EQ(list.GetAt(i)->GetNumber(), second);
        }
    EXPECT_EQ(named, 1);
    // The surface was formed: the working model holds its triangles.
    EXPECT_EQ(surface::GetWorkingModel(*m_doc)->GetModelNumber(), second);
    EXPECT_GT(surface::GetWorkingModel(*m_doc)->GetTriangleCount(), 0);
    EXPECT_EQ(m_doc->m_nCurrentSurface, second);
}

}  // namespace
