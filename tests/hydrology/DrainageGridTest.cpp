// The drainage lines' grid method on surfaces whose drainage is known in
// closed form, its refusals, the tributaries it chains, and its flow
// accumulation on the sample field against a D8 routing written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hydrology/DrainageLines.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/support/SurfaceJobTest.h"
#include "tests/support/TestNames.h"

namespace draingridtest {

using hydrology::CDrainageLines;
using hydrology::HeightFunction;
using hydrology::ModelExtents;

const ModelExtents kField{0, 0, 100, 100, true};

HeightFunction Boxed(std::function<double(double, double)> f)
{
    return [f](double x, double y) {
        if (x < 0 || x > 100 || y < 0 || y > 100) return 1e15;
        return f(x, y);
    };
}

CDrainageLines Grid(const HeightFunction& f, int n = 22, int threshold = 30)
{
    CDrainageLines m;
    m.UseSurface(false);
    EXPECT_TRUE(m.CalculateGrid(kField, f, n, threshold));
    return m;
}

const hydrology::Cell& At(const CDrainageLines& m, int r, int c)
{
    return m.routed[static_cast<size_t>(r * m.cols + c)];
}

// The cell a path from (r, c) ends in, following the directions.
std::pair<int, int> PathEnd(const CDrainageLines& m, int r, int c)
{
    for (int steps = 0; steps < m.rows * m.cols; ++steps) {
        const int d = At(m, r, c).dir;
        if (d < 0) break;
        c += CDrainageLines::kDirColumn[d];
        r += CDrainageLines::kDirRow[d];
    }
    return {r, c};
}

struct ClosedFormCase {
    const char* description;
    std::function<void()> check;
};

class DrainageClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(DrainageClosedForm, DrainsAsTheSurfaceShapeSays)
{
    GetParam().check();
}

void TiltedPlaneStrip()
{
    // Rising to the north: the catchment of a cell is the strip of cells
    // above it in its column (straight drops beat diagonal ones by sqrt(2)).
    // The cells along the model's edges drain over it into the margin, so
    // the strip may miss its last cell.
    const CDrainageLines m = Grid(Boxed([](double, double y) { return 10 + 0.05 * y; }));
    const double cell = m.cellSize * m.cellSize;
    for (int r = 1; r < m.rows - 1; ++r)
        for (int c = 2; c < m.cols - 2; ++c) {
            const double area = (At(m, r, c).flow + 1) * cell;
            // From the cell's south side to the model's north edge, one cell wide.
            const double strip = (100.0 - (m.originY + r * m.cellSize)) * m.cellSize;
            ASSERT_NEAR(area, strip, cell * 1.001) << r << "," << c;
        }
    EXPECT_TRUE(m.Ponds().empty());
}

void ConeToItsApex()
{
    // A funnel sampled everywhere: every flow line of the raster as it
    // stands reaches the apex, whose flow is the whole raster upstream.
    CDrainageLines m = Grid([](double x, double y) { return std::hypot(x - 52.5, y - 52.5); });
    std::vector<hydrology::Cell> raster = m.cells;
    CDrainageLines::RouteD8(raster, m.rows, m.cols);
    m.routed = raster;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c) ASSERT_EQ(PathEnd(m, r, c), std::make_pair(11, 11));
    EXPECT_EQ(At(m, 11, 11).dir, -1);
    EXPECT_EQ(At(m, 11, 11).flow, m.rows * m.cols - 1);
}

void VValleyThalweg()
{
    // Sides falling to the thalweg (x 52.5) ten times faster than it falls
    // south: the links above the threshold all run down the thalweg, and
    // they chain into one tributary from its low end upwards.
    const CDrainageLines m =
        Grid(Boxed([](double x, double y) { return 10 + 0.1 * std::fabs(x - 52.5) + 0.01 * y; }),
             22, 12);
    ASSERT_FALSE(m.Links().empty());
    for (const auto& l : m.Links()) {
        EXPECT_DOUBLE_EQ(l.x1, 50.0);  // the thalweg cell's grid node
        EXPECT_DOUBLE_EQ(l.x2, 50.0);
        EXPECT_DOUBLE_EQ(l.y2, l.y1 - m.cellSize);
    }
    ASSERT_EQ(m.tributaries.GetCount(), 1);
    const auto* t = m.tributaries.GetAt(0);
    EXPECT_EQ(t->GetPointCount(), static_cast<int>(m.Links().size()) + 1);
    for (int i = 1; i < t->GetPointCount(); ++i) EXPECT_GT(t->GetPoint(i).y, t->GetPoint(i - 1).y);
    // The lowest thalweg cell gathers the whole model but its edge cells,
    // which drain over the edge.
    EXPECT_EQ(At(m, 1, 11).flow, (m.rows - 4) * (m.cols - 4));
    EXPECT_EQ(m.maxFlow, At(m, 1, 11).flow);
}

void ClosedPitIsAPond()
{
    // A bowl sampled everywhere: the water leaves over the lowest border
    // cell, so the bowl fills to that spill height and is one pond.
    auto f = [](double x, double y) { return 0.02 * std::hypot(x - 50, y - 50); };
    const CDrainageLines m = Grid(f);
    double spill = 1e300;
    for (const auto& c : m.cells)
        if (c.row == 0 || c.col == 0 || c.row == m.rows - 1 || c.col == m.cols - 1)
            spill = std::min(spill, c.z);
    EXPECT_NEAR(spill, 0.02 * std::hypot(52.5, 2.5), 1e-12);
    const double apex = f(47.5, 47.5);
    ASSERT_FALSE(m.Ponds().empty());
    const auto deepest =
        std::max_element(m.Ponds().begin(), m.Ponds().end(),
                         [](const auto& a, const auto& b) { return a.depth < b.depth; });
    // The spill height, and the small fall given to the filled water (at
    // most 0.0001 a cell across the bowl).
    EXPECT_GE(deepest->depth, spill - apex);
    EXPECT_LE(deepest->depth, spill - apex + 0.0001 * m.cols);
    EXPECT_NEAR(deepest->x2 - deepest->x1, m.cellSize, 1e-12);
    // Every cell of the bowl still drains out over the rim.
    for (int r = 1; r < m.rows - 1; ++r)
        for (int c = 1; c < m.cols - 1; ++c) {
            const auto end = PathEnd(m, r, c);
            EXPECT_TRUE(end.first == 0 || end.second == 0 || end.first == m.rows - 1 ||
                        end.second == m.cols - 1);
        }
}

INSTANTIATE_TEST_SUITE_P(DrainageLines, DrainageClosedForm,
                         ::testing::Values(ClosedFormCase{"tilted plane strip", TiltedPlaneStrip},
                                           ClosedFormCase{"cone to its apex", ConeToItsApex},
                                           ClosedFormCase{"V valley thalweg", VValleyThalweg},
                                           ClosedFormCase{"closed pit pond", ClosedPitIsAPond}),
                         [](const auto& info) {
                             return testnames::CaseName(info.index, info.param.description);
                         });

TEST(DrainageLines, GridCountsBelowThreeAndZeroExtentsAreRefusedLeavingTheResults)
{
    CDrainageLines m = Grid(Boxed([](double, double y) { return y; }), 22, 5);
    const auto links = m.naturalLinks.size();
    ASSERT_GT(links, 0u);
    for (int n : {2, 0, -1})
        EXPECT_FALSE(m.CalculateGrid(kField, Boxed([](double, double) { return 1.0; }), n, 5));
    EXPECT_FALSE(
        m.CalculateGrid({7, 7, 7, 7, true}, Boxed([](double, double) { return 1.0; }), 100, 5));
    EXPECT_EQ(m.naturalLinks.size(), links);
    EXPECT_EQ(m.rows, 22);
}

TEST(DrainageLines, EqualDropsTakeTheLowerColumnThenTheLowerRow)
{
    // A ridge along a column: its cells drop equally west and east (and
    // along y not at all): west, the lower column, wins; on a ridge along a
    // row the south neighbour (the lower row) wins.
    CDrainageLines m = Grid(Boxed([](double x, double) { return 10 - std::fabs(x - 52.5); }));
    EXPECT_EQ(At(m, 5, 11).dir, 1);
    m = Grid(Boxed([](double, double y) { return 10 - std::fabs(y - 52.5); }));
    EXPECT_EQ(At(m, 11, 5).dir, 7);
}

TEST(DrainageLines, AThresholdAtTheLargestFlowGivesNoLinksButPondsAreStillFound)
{
    auto bowl = [](double x, double y) { return 0.02 * std::hypot(x - 50, y - 50); };
    CDrainageLines m = Grid(bowl, 22, 100000);
    EXPECT_TRUE(m.Links().empty());
    EXPECT_EQ(m.tributaries.GetCount(), 0);
    EXPECT_FALSE(m.Ponds().empty());
}

TEST(DrainageLines, NoSurfaceAnywhereGivesNoLinksNoPondsAndNoFlow)
{
    const CDrainageLines m = Grid([](double, double) { return 1e15; }, 22, 0);
    EXPECT_TRUE(m.Links().empty());
    EXPECT_TRUE(m.Ponds().empty());
    EXPECT_EQ(m.maxFlow, 0);
}

TEST(DrainageLines, TheStartPointSequenceIsTheCLibrarysUnseededOne)
{
    hydrology::CStartPointRandom r;
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
        EXPECT_EQ(r.Next(), expected);
}

TEST(DrainageLines, LineCountsOutsideTenToTenThousandTraceAHundred)
{
    for (auto [asked, used] : {std::pair{5, 100}, {20000, 100}, {10, 10}, {10000, 10000}, {9, 100}})
        EXPECT_EQ(CDrainageLines::RollingBallLineCount(asked), used) << asked;
}

// The sample field's natural surface in a job.
class DrainageSampleField : public jobtest::SurfaceJobTest {};

TEST_F(DrainageSampleField, FlowAccumulationAgreesWithAnIndependentD8Routing)
{
    ASSERT_GE(pipetest::LoadSampleField(*m_doc), 0);
    CDrainageLines m;
    m.UseSurface(false);
    std::string refusal;
    ASSERT_TRUE(m.CalculateGrid(*m_doc, 100, 30, refusal)) << refusal;
    ASSERT_EQ(m.routed.size(), static_cast<size_t>(m.rows * m.cols));

    // D8 on the filled raster: each cell to its steepest lower neighbour
    // (diagonal drops over the diagonal's length, ties to the first met by
    // column then row), then each cell's count of the cells whose path
    // passes through it, by walking every path down.
    const int rows = m.rows, cols = m.cols;
    auto z = [&](int r, int c) { return m.routed[static_cast<size_t>(r * cols + c)].z; };
    std::vector<int> to(static_cast<size_t>(rows * cols), -1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double steepest = 0;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int rr = r + dr, cc = c + dc;
                    if ((dr == 0 && dc == 0) || rr < 0 || cc < 0 || rr >= rows || cc >= cols)
                        continue;
                    const double slope = (z(rr, cc) - z(r, c)) / std::hypot(dr, dc);
                    if (slope < steepest) {
                        steepest = slope;
                        to[static_cast<size_t>(r * cols + c)] = rr * cols + cc;
                    }
                }
        }
    std::vector<long> upstream(to.size(), 0);
    for (size_t start = 0; start < to.size(); ++start)
        for (int at = to[start]; at >= 0; at = to[static_cast<size_t>(at)])
            ++upstream[static_cast<size_t>(at)];

    int defined = 0, differ = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        const auto& cell = m.routed[i];
        const int target = cell.dir < 0 ? -1
                                        : (cell.row + CDrainageLines::kDirRow[cell.dir]) * cols +
                                              cell.col + CDrainageLines::kDirColumn[cell.dir];
        if (target != to[i] || static_cast<long>(cell.flow) != upstream[i]) ++differ;
        if (m.cells[i].z > -900) ++defined;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(defined, rows * cols / 4);
    // Every defined cell drains somewhere after the filling.
    for (size_t i = 0; i < to.size(); ++i)
        if (m.cells[i].z > -900) {
            ASSERT_GE(to[i], 0) << i;
        }
    // The links are exactly the defined cells above the threshold.
    long above = 0;
    for (size_t i = 0; i < to.size(); ++i)
        if (m.routed[i].z >= -900 && upstream[i] > 30 && to[i] >= 0) ++above;
    EXPECT_EQ(static_cast<long>(m.naturalLinks.size()), above);
    EXPECT_GT(m.tributaries.GetCount(), 0);
}

TEST_F(DrainageSampleField, RollingBallLinesRunDownhillAndEndWithASeparator)
{
    ASSERT_GE(pipetest::LoadSampleField(*m_doc), 0);
    FormTri* model = surface::GetWorkingModel(*m_doc);
    ASSERT_TRUE(model);
    CDrainageLines m;
    m.UseSurface(false);
    hydrology::CStartPointRandom random;
    m.TraceRandomLines(*model, hydrology::TriangleExtents(*model), 20, random);
    EXPECT_TRUE(m.IsTraceMode());
    int lines = 0, points = 0;
    double last = 1e300;
    for (size_t i = 0; i < m.naturalTraceX.size(); ++i) {
        if (m.naturalTraceX[i] == CDrainageLines::kSeparator) {
            ++lines;
            last = 1e300;
            continue;
        }
        ++points;
        const double h = model->HeightAt(m.naturalTraceX[i], m.naturalTraceY[i]);
        EXPECT_LE(h, last + 1e-3) << "point " << i;
        last = h;
    }
    EXPECT_EQ(lines, 20);
    EXPECT_GT(points, 20);
    // A start off the surface is the separator alone.
    m.ClearTraces();
    m.TraceLine(*model, -1e6, -1e6);
    EXPECT_EQ(m.naturalTraceX.size(), 1u);
    // The export gives nothing while the surface shows traces.
    hydrology::ExportLines out;
    m.GetLinesForExport(out);
    EXPECT_TRUE(out.classes.empty());
}

}  // namespace draingridtest
