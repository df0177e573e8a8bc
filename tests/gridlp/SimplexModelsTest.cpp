// The linear programmes of raster grading: golden texts read and written back
// by lp_solve, solutions applied by variable name, failed or cancelled solves
// that change nothing, and the triangle model's grades within their bounds.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "core/LpRun.h"
#include "gridlp/SimplexGrading.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "fields/FieldJobPart.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/support/LpTestTools.h"

using gridlp::CSimplexGrading;
using Raster = CSimplexGrading::Raster;

namespace {

// The rasters of make_simplex_golden.py: rows step east, columns north, 10
// apart.
struct GoldenRaster {
    int rows, columns;
    Raster x, y, natural, design;
    GoldenRaster(int r, int c) : rows(r), columns(c)
    {
        x.assign(r, std::vector<double>(c));
        // The copy is made while x is still all zeros, so design starts at 0.0 everywhere, which
        // counts as a known height; 1e15 is what marks an unknown one.
        y = natural = design = x;
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j) {
                x[i][j] = 1000.0 + 10.0 * i;
                y[i][j] = 2000.0 + 10.0 * j;
                // A plane rising 2 % by row and 1 % by column, plus a ripple of 0 to 0.04 that
                // keeps it uneven. Node (1, 2) gets 100 + 0.2 + 0.2 + (13 % 5) * 0.01 = 100.43.
                natural[i][j] =
                    100.0 + 0.02 * 10 * i + 0.01 * 10 * j + ((i * 7 + j * 3) % 5) * 0.01;
            }
    }
    // Hands over addresses, so the raster has to outlive its use by g. Tests rely on this: they
    // change design after attaching, and the next model sees the change, while a solve writes its
    // heights straight into design.
    void Attach(CSimplexGrading& g) { g.Init(rows, columns, &x, &y, &natural, &design); }
};

// Grades and ratio are in percent: a limit of 1 appears in the model text as 0.010000. All four
// limits are switched on together, so a caller that needs only the X pair passes 0 for the Y pair.
void Limits(CSimplexGrading& g, double minX, double maxX, double minY, double maxY, double ratio)
{
    g.m_minXGrade = minX;
    g.m_maxXGrade = maxX;
    g.m_minYGrade = minY;
    g.m_maxYGrade = maxY;
    g.m_minXSet = g.m_maxXSet = g.m_minYSet = g.m_maxYSet = 1;
    g.m_ratio = ratio;
}

struct GoldenCase {
    // Serves both as the stem of the golden file and as the gtest parameter name, so it may hold
    // only letters, digits and underscores.
    const char* name;
    bool section;
    int rows, columns;
    double minX, maxX, minY, maxY, ratio;
};

// The script test walks this table too, so a new row needs a golden text in the test data and the
// same text from make_simplex_golden.py.
const GoldenCase kGolden[] = {
    {"simplex_grid_2x2", false, 2, 2, -1.0, 1.0, 0.5, 2.0, 150.0},
    {"simplex_grid_3x4_falling", false, 3, 4, 0.2, 1.5, -2.0, -0.5, 100.0},
    {"simplex_section_3rows", true, 3, 4, -1.0, 2.0, 0, 0, 120.0},
};

class SimplexGoldenModels : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SimplexGoldenModels, TextIsReadWrittenBackAndSolvedByLpSolve)
{
    const GoldenCase& k = GetParam();
    GoldenRaster t(k.rows, k.columns);
    CSimplexGrading g;
    Limits(g, k.minX, k.maxX, k.minY, k.maxY, k.ratio);
    t.Attach(g);
    std::string text;
    ASSERT_TRUE(k.section ? g.WriteSectionModel(text) : g.WriteGridModel(text));
    const std::string name = std::string(k.name) + ".lpx";
    EXPECT_TRUE(lptest::MatchesGolden(name, text));

    const std::string path = lptest::TempPath(name);
    lptest::WriteFile(path, text);
    // One solve reads the text as written, the other reads what write_lp made of it. Equal row and
    // column counts and an equal objective show that no constraint was lost or altered on the way.
    lptest::Solution direct = lptest::SolveFile(path);
    lptest::Solution round = lptest::SolveRoundTrip(path);
    ASSERT_TRUE(direct.read);
    ASSERT_TRUE(round.read) << "written back by write_lp and read again";
    EXPECT_EQ(direct.result, 0);
    EXPECT_EQ(round.rows, direct.rows);
    EXPECT_EQ(round.columns, direct.columns);
    EXPECT_NEAR(round.objective, direct.objective, 1e-6);
    double objective = 0.0;
    // The command line solver is an optional third opinion; where it is not installed, the two
    // library solves have to do.
    if (lptest::HaveLpSolveCommand()) {
        ASSERT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, direct.objective, 1e-6);
    }

    // The solve of the object applies that solution by name, every column
    // included: height = natural + ratio · Y − X.
    ASSERT_TRUE(k.section ? g.SolveSectionModel() : g.SolveGridModel());
    // The ratio is a percentage, so 150 scales Y by 1.5: Y = 0.2 raises a node by 0.3, whereas X =
    // 0.2 lowers it by 0.2.
    const double r = k.ratio / 100.0;
    for (int i = 0; i < k.rows; ++i)
        for (int j = 0; j < k.columns; ++j) {
            // Variables are numbered row by row from 0, so node (1, 2) of a 3 x 4 raster is X6 and
            // Y6. Comparing single heights, not just the objective, also requires both solves to
            // settle on the same optimum.
            const int n = i * k.columns + j;
            const double X = direct.values["X" + std::to_string(n)];
            const double Y = direct.values["Y" + std::to_string(n)];
            EXPECT_NEAR(t.design[i][j], t.natural[i][j] + r * Y - X, 1e-6) << n;
        }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Models, SimplexGoldenModels, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SimplexModels, GoldenTextsAreThoseOfTheIndependentScript)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string data = std::string(BRANTLOW_TEST_DATA) + "/gridlp/";
    // The trailing slash matters, because file names are appended to this string directly.
    const std::string out = lptest::TempPath("simplex_golden_script/");
    // The single quotes keep paths with spaces in one piece for the shell.
    const std::string command = "mkdir -p '" + out + "' && python3 '" + data +
                                "make_simplex_golden.py' '" + out + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const GoldenCase& k : kGolden) {
        const std::string name = std::string(k.name) + ".lpx";
        EXPECT_EQ(lptest::ReadFile(out + name), lptest::ReadFile(data + name)) << name;
        std::remove((out + name).c_str());
    }
}

TEST(SimplexModels, RatioRowStartsAtTheFirstKnownNode)
{
    GoldenRaster t(3, 3);
    CSimplexGrading g;
    Limits(g, -1, 1, -1, 1, 100);
    t.Attach(g);
    // Marking nodes 0 to 3 as unknown after Attach leaves node 4, the centre of the 3 x 3 raster,
    // as the first known one.
    for (int j = 0; j < 3; ++j) t.design[0][j] = 1e15;  // nodes 0..2
    t.design[1][0] = 1e15;                              // node 3
    std::string text;
    ASSERT_TRUE(g.WriteGridModel(text));
    // The ratio row is the last one written, and comparing from its colon onward keeps the row
    // number out of the test. The expected row names nodes 4, 6 and 7, and none from the last
    // column (5 and 8).
    const size_t last = text.rfind("ROW");
    const std::string ratio = text.substr(last);
    EXPECT_EQ(ratio.substr(ratio.find(':')), ": +X4 +X6 +X7 -0.950 Y4 -0.950 Y6 -0.950 Y7 >= 0;\n");
    // With -1 and 1 the rows take the C − D form with both bounds 1 %.
    EXPECT_NE(text.find("C4 <= 0.010000;"), std::string::npos);
    EXPECT_NE(text.find("D4 <= 0.010000;"), std::string::npos);
}

TEST(SimplexModels, SectionModelHasZRowsOnlyForInnerNodesWithKnownNeighbours)
{
    GoldenRaster t(3, 5);
    CSimplexGrading g;
    Limits(g, -1, 2, 0, 0, 100);
    t.Attach(g);
    // With five columns the middle row holds nodes 5 to 9. Nodes 5 and 9 are its ends and node 8
    // loses its upper neighbour, 8 - 5 = 3, which leaves Z6 and Z7. The row for Z6 refers to node
    // 1 for the same reason: 6 - 5 = 1.
    t.design[0][3] = 1e15;  // the upper neighbour of node 8
    std::string text;
    ASSERT_TRUE(g.WriteSectionModel(text));
    EXPECT_NE(text.find(" -Z6 -Z7;"), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(text.find("Z8"), std::string::npos);
    EXPECT_NE(text.find(": Z6 -X1 +Y1 <= "), std::string::npos);
}

TEST(SimplexModels, RowModelNumbersFromOneAndApplies)
{
    CSimplexGrading g;
    g.m_ratio = 100.0;
    const std::vector<double> c = {0, 10, 20};
    std::vector<double> h = {100.0, 100.5, 100.6};
    std::string text;
    // Unlike the raster limits, the row limits are plain fractions: 0.02 is 2 %.
    ASSERT_TRUE(g.WriteRowModel(0.0, 0.02, c, h, text));
    EXPECT_EQ(text.substr(0, text.find('\n')), "min: X1 X2 X3;");
    EXPECT_EQ(text.find("X0"), std::string::npos);
    // This is height = natural + ratio * Y - X written for two neighbours, with C1 as the grade
    // between them. Their spacing of 10 multiplies C1, and the natural rise 100.5 - 100.0 = 0.5
    // stands on the right.
    EXPECT_NE(text.find("ROW1: -X1 +X2 + 1.000 Y1 -    1.000 Y2 + 10.000 C1 =    0.500;"),
              std::string::npos)
        << text;
    // The heights are replaced in place. The first pair rises 5 % and has to be flattened to 2 %;
    // the 1e-6 below allows for solver rounding.
    ASSERT_TRUE(g.SolveRowModel(0.0, 0.02, c, h));
    EXPECT_LE((h[1] - h[0]) / 10.0, 0.02 + 1e-6);
    EXPECT_LE((h[2] - h[1]) / 10.0, 0.02 + 1e-6);
}

TEST(SimplexModels, FailedSolveChangesNothing)
{
    platform::ScopedPrompt prompt;
    GoldenRaster t(3, 3);
    CSimplexGrading g;
    Limits(g, -1, 1, 3.0, 2.0, 100);  // C >= 3 % and C <= 2 %: infeasible
    t.Attach(g);
    // A full copy, since the solve would write into t.design itself. The comparison is exact: not
    // even a rounding change is accepted.
    const Raster before = t.design;
    EXPECT_FALSE(g.SolveGridModel());
    EXPECT_EQ(t.design, before);
    EXPECT_NE(g.LastResult(), 0);
    EXPECT_FALSE(g.Cancelled());

    // The row model has to keep the same promise; its minimum of 0.03 above a maximum of 0.02
    // cannot be met either.
    std::vector<double> h = {100, 101, 102}, kept = h;
    EXPECT_FALSE(g.SolveRowModel(0.03, 0.02, {0, 10, 20}, h));
    EXPECT_EQ(h, kept);
}

TEST(SimplexModels, CancelDuringASolveLeavesTheRasterUnchanged)
{
    platform::ScopedPrompt prompt;
    // A raster big enough that its solve is still going at the first look.
    const int n = 60;
    GoldenRaster t(n, n);
    CSimplexGrading g;
    Limits(g, 0.1, 0.5, -0.3, 0.3, 100);
    platform::NullProgress progress;
    g.SetProgress(&progress);
    // The hook is called while the solve is running and cancels at once. If the raster were small
    // enough to be solved before the first call, nothing would be cancelled and the test would
    // fail.
    g.SetWaitHook([&] { progress.Token().Cancel(); });
    t.Attach(g);
    g.m_useSolver = true;
    const Raster before = t.design;
    EXPECT_FALSE(g.Iterate(false));
    EXPECT_TRUE(g.Cancelled());
    // A cancelled solve has a result code of its own and also sets Cancelled(), which an
    // infeasible model leaves false.
    EXPECT_EQ(g.LastResult(), core::kLpUserAbort);
    EXPECT_EQ(t.design, before);
}

// ---- triangle model --------------------------------------------------------------------

class SimplexTriangleModel : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        doc = Open(m_job);
        // A fatal failure here makes gtest skip the test body, so the tests can use doc without
        // checking it; TearDown still runs.
        ASSERT_TRUE(doc);
        layout.columns = 5;
        layout.rows = 4;
        layout.cell = 10.0;
        // The 3 % slope along x lies outside the x limits of all three cases below, so leaving the
        // ground as it is can never pass. The ripple adds 0 to 0.12.
        layout.height = [](double dx, double dy, int n) {
            return 100 + 0.03 * dx - 0.015 * dy + ((n * 37) % 7) * 0.02;
        };
        lpjob::Build(*doc, layout);
        for (int r = 0; r + 1 < layout.rows; ++r)
            for (int c = 0; c + 1 < layout.columns; ++c) {
                // Each cell is split along one diagonal. With five columns, the cell at point 1
                // gives triangles 1-2-7 and 1-7-6. The three vectors run in parallel: entry t of
                // each is one corner of triangle t.
                const auto a = static_cast<std::uint32_t>(lpjob::PointNumber(layout, c, r));
                const auto w = static_cast<std::uint32_t>(layout.columns);
                A.insert(A.end(), {a, a});
                B.insert(B.end(), {a + 1, a + w + 1});
                C.insert(C.end(), {a + w + 1, a + w});
            }
        for (int n = 1; n <= layout.columns * layout.rows; ++n)
            points.push_back(static_cast<std::uint32_t>(n));
    }

    // The grade of triangle t's design plane along the section (x) and across it (y).
    void Grades(size_t t, double& gx, double& gy) const
    {
        double x[3], y[3], z[3];
        const std::uint32_t c[3] = {A[t], B[t], C[t]};
        for (int k = 0; k < 3; ++k) {
            const int r = doc->m_points.FindPoint(static_cast<int>(c[k]), false);
            x[k] = doc->m_points.GetX(r);
            y[k] = doc->m_points.GetY(r);
            z[k] = doc->m_points.GetDesignHeight(r);
        }
        // D is twice the signed area, and the grades follow by Cramer's rule, so the winding does
        // not matter but a triangle without area would divide by zero. Corners (0,0), (10,0),
        // (10,10) with heights 100, 100.2, 100.3 give D = 100, gx = 0.02 and gy = 0.01.
        const double D = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        gx = ((z[1] - z[0]) * (y[2] - y[0]) - (z[2] - z[0]) * (y[1] - y[0])) / D;
        gy = ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])) / D;
    }

    void TearDown() override
    {
        // The document is released first, while the base fixture it was opened from is still set
        // up.
        doc.reset();
        DocTest::TearDown();
    }

    std::unique_ptr<CBrantlowDoc> doc;
    lpjob::GridLayout layout;
    // These hold point numbers, counted from 1, not database rows; FindPoint translates them.
    std::vector<std::uint32_t> points, A, B, C;
};

TEST_F(SimplexTriangleModel, SolveKeepsEveryGradeWithinItsBounds)
{
    struct Case {
        // Y comes before X here, as in the arguments of SolveTriangleModel and the reverse of
        // Limits. The cases share one document, so each starts with the design heights the
        // previous one left.
        double minY, maxY, minX, maxX;
    } cases[] = {{0.5, 2.0, -1.0, 1.0}, {-2.0, -0.5, 0.2, 1.5}, {-1.0, 1.0, -2.5, -1.0}};
    for (const Case& k : cases) {
        CSimplexGrading g;
        g.SetJob(&doc->m_points, nullptr);
        // Section bearing 90 degrees: the turn angle is 0 and X runs east.
        ASSERT_TRUE(g.SolveTriangleModel(1.0, k.minY, k.maxY, k.minX, k.maxX, M_PI / 2, 0.0, points,
                                         A, B, C));
        for (size_t t = 0; t < A.size(); ++t) {
            double gx, gy;
            Grades(t, gx, gy);
            EXPECT_GE(gy, k.minY / 100 - 1e-5) << t;
            EXPECT_LE(gy, k.maxY / 100 + 1e-5) << t;
            EXPECT_GE(gx, k.minX / 100 - 1e-5) << t;
            EXPECT_LE(gx, k.maxX / 100 + 1e-5) << t;
        }
    }
}

TEST_F(SimplexTriangleModel, WithoutXLimitsThereAreNoEOrFRows)
{
    CSimplexGrading g;
    g.SetJob(&doc->m_points, nullptr);
    std::string text;
    // 1e15 stands for a limit that is not set.
    ASSERT_TRUE(g.WriteTriangleModel(0.5, 2.0, 1e15, 1e15, 0.0, points, A, B, C, text));
    // The search covers the whole text, so it also fails if a number is ever written with a
    // capital E exponent.
    EXPECT_EQ(text.find('E'), std::string::npos);
    EXPECT_EQ(text.find('F'), std::string::npos);
    EXPECT_NE(text.find("C0 >= 0.005000;"), std::string::npos);
    const std::string path = lptest::TempPath("simplex_tri.lpx");
    lptest::WriteFile(path, text);
    EXPECT_TRUE(lptest::SolveRoundTrip(path).read);
    std::remove(path.c_str());
}

// Limits in the wrong order are bounds lp_solve refuses to read.
TEST_F(SimplexTriangleModel, RefusedModelSaysSoAndKeepsTheDesign)
{
    platform::ScopedPrompt prompt;
    // 42 is far from the ground at about 100 and exact as a float, so any height written by the
    // refused model would show up in the plain equality check.
    for (int r = 0; r < doc->m_points.GetCount(); ++r) doc->m_points.SetDesignHeight(r, 42.0f);
    CSimplexGrading g;
    g.SetJob(&doc->m_points, nullptr);
    EXPECT_FALSE(g.SolveTriangleModel(1.0, 2.0, 1.0, 1e15, 1e15, 0.0, 0.0, points, A, B, C));
    EXPECT_TRUE(prompt->Saw("Unable to process model"));
    for (int r = 0; r < doc->m_points.GetCount(); ++r)
        EXPECT_EQ(doc->m_points.GetDesignHeight(r), 42.0f);
}

}  // namespace
