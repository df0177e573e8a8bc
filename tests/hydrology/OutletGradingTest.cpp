// Outlet grading: the model text of an outlet's centre line, solved by
// lp_solve (the library as the dialogs use it, and the lp_solve command), and
// the solution applied to the centre-line and box points.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>

#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "hydrology/OutletGrading.h"
#include "platform/Prompt.h"
#include "tests/support/LpTestTools.h"
#include "tests/support/HydrologyJobTest.h"

using hydrology::COutletGrading;
using hydrology::OutletModelInput;
using hydrology::OutletModelPoint;
using hydrology::OutletModelText;

namespace {

// The two-point outlet: 101 at chainage 0 (10.000), 102 at 10 (10.250).
OutletModelInput TwoPoints()
{
    OutletModelInput in;
    in.points = {{0.0, 10.0, 101}, {10.0, 10.25, 102}};
    in.minGrade = 0.03;
    in.maxGrade = 3.0;
    return in;
}

std::string Solve(const std::string& text, lptest::Solution& solution)
{
    const std::string path = core::WriteModelFile("outlet-test", "outlet.lpx", text);
    EXPECT_FALSE(path.empty());
    solution = lptest::SolveFile(path);
    return path;
}

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(OutletModel, TwoPointModelIsExactAndSolvesOnTheNaturalSurface)
{
    const std::string text = OutletModelText(TwoPoints());
    EXPECT_EQ(text,
              "min:   X101 + Y101 + X102 + Y102;\n"
              " 0.250000 + X102 - X101 + Y101 - Y102 >= 0.003000;\n"
              " 0.250000 + X102 - X101 + Y101 - Y102 <= 0.300000;\n");

    lptest::Solution s;
    const std::string path = Solve(text, s);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.rows, 2);
    EXPECT_NEAR(s.objective, 0.0, 1e-9);
    for (const char* v : {"X101", "Y101", "X102", "Y102"}) EXPECT_NEAR(s.values[v], 0.0, 1e-9) << v;
    // The same file read by write_lp and back gives the same model.
    lptest::Solution again = lptest::SolveRoundTrip(path);
    EXPECT_EQ(again.rows, 2);
    EXPECT_NEAR(again.objective, 0.0, 1e-9);
    if (lptest::HaveLpSolveCommand()) {
        double objective = -1;
        EXPECT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, 0.0, 1e-9);
    }
    core::RemoveModelFile(path);
}

TEST(OutletModel, ObjectivePairsCollectionOrderWithChainageOrder)
{
    // Given 102 first: X follows the outlet's order, Y the chainage order.
    OutletModelInput in = TwoPoints();
    std::swap(in.points[0], in.points[1]);
    const std::string text = OutletModelText(in);
    EXPECT_EQ(text.substr(0, text.find('\n')), "min:   X102 + Y101 + X101 + Y102;");
    EXPECT_NE(text.find(" 0.250000 + X102 - X101 + Y101 - Y102 >= 0.003000;\n"), std::string::npos);
}

struct ModelCase {
    const char* name;
    std::function<void(OutletModelInput&)> set;
    size_t lines;          // rows of the text, the objective included
    const char* contains;  // a row the text holds ("" for none)
    const char* lacks;     // a row it must not hold ("" for none)
    int result;            // what lp_solve makes of it
};

class OutletModelCases : public ::testing::TestWithParam<ModelCase> {};

TEST_P(OutletModelCases, RowsFollowTheOutletsSettings)
{
    const ModelCase& c = GetParam();
    OutletModelInput in;
    // Five points 8 apart on a 1.5625 % slope (numbers exact in binary).
    for (int k = 0; k < 5; ++k) in.points.push_back({8.0 * k, 20.0 + 0.125 * k, 201 + k});
    c.set(in);
    const std::string text = OutletModelText(in);
    EXPECT_EQ(Lines(text), c.lines) << text;
    if (*c.contains) {
        EXPECT_NE(text.find(c.contains), std::string::npos) << text;
    }
    if (*c.lacks) {
        EXPECT_EQ(text.find(c.lacks), std::string::npos) << text;
    }
    lptest::Solution s;
    const std::string path = Solve(text, s);
    ASSERT_TRUE(s.read) << text;
    EXPECT_EQ(s.result, c.result) << text;
    // lp_solve reads what it wrote back as the same model.
    lptest::Solution again = lptest::SolveRoundTrip(path);
    EXPECT_EQ(again.result, c.result);
    if (c.result == 0) {
        EXPECT_NEAR(again.objective, s.objective, 1e-6);
    }
    core::RemoveModelFile(path);
}

INSTANTIATE_TEST_SUITE_P(
    Outlet, OutletModelCases,
    ::testing::Values(
        ModelCase{"BandOnly", [](OutletModelInput&) {}, 1 + 8, "", "\n - X", 0},
        ModelCase{"SwappedGradesGiveTheSameBand",
                  [](OutletModelInput& in) { std::swap(in.minGrade, in.maxGrade); }, 1 + 8,
                  " 0.125000 + X202 - X201 + Y201 - Y202 >= 0.002400;\n", "", 0},
        ModelCase{"MinDepthBindsInteriorPointsOnly",
                  [](OutletModelInput& in) {
                      in.useMinDepth = true;
                      in.minDepth = 0.5;
                  },
                  1 + 8 + 3, " - X203 + Y203 >= 0.500000;\n", "\n - X201 + Y201", 0},
        ModelCase{"OutletAndInletHeightsBelowTheIdealLine",
                  [](OutletModelInput& in) {
                      in.depth = 0.3;
                      in.useOutletHeight = true;
                      in.outletHeight = 19.5;
                      in.useInletHeight = true;
                      in.inletHeight = 19.9;
                  },
                  1 + 8 + 2, " 19.700000 + X201 - Y201 = 19.500000;\n", "", 0},
        ModelCase{"MissingHeightsLeaveTheirRowsOut",
                  [](OutletModelInput& in) {
                      in.useOutletHeight = true;
                      in.useInletHeight = true;
                  },
                  1 + 8, "", " = ", 0},
        ModelCase{"SmoothingOfOneOrLessWritesNoRows",
                  [](OutletModelInput& in) {
                      in.useSmoothing = true;
                      in.smoothDistance = 1.0;
                  },
                  1 + 8, "", "000X", 0},
        ModelCase{"SmoothingBoundsTheChangeOfSlope",
                  [](OutletModelInput& in) {
                      in.useSmoothing = true;
                      in.smoothDistance = 20;
                  },
                  1 + 8 + 6,
                  " 0.000000 + 0.125000X203 - 0.125000Y203 - 0.125000X202 + 0.125000Y202 - "
                  "0.125000X202 + 0.125000Y202 + 0.125000X201 - 0.125000Y201 >= -0.001000;\n",
                  "", 0},
        ModelCase{"FixedEndsNoGradeCanJoinAreInfeasible",
                  [](OutletModelInput& in) {
                      in.useOutletHeight = true;
                      in.outletHeight = 20.0;
                      in.useInletHeight = true;
                      in.inletHeight = 25.0;  // 15.6 % over 32
                  },
                  1 + 8 + 2, "", "", 2}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

TEST(OutletModel, OnePointAndCloseNeighbours)
{
    // One point: the objective and both end rows on that point.
    OutletModelInput one;
    one.points = {{5.0, 30.0, 7}};
    one.useOutletHeight = one.useInletHeight = true;
    one.outletHeight = 29.0;
    one.inletHeight = 29.5;
    const std::string text = OutletModelText(one);
    EXPECT_EQ(text,
              "min:   X7 + Y7;\n"
              " 30.000000 + X7 - Y7 = 29.000000;\n"
              " 30.000000 + X7 - Y7 = 29.500000;\n");
    lptest::Solution s;
    core::RemoveModelFile(Solve(text, s));
    EXPECT_EQ(s.result, 2) << "different outlet and inlet heights on one point";

    // Neighbours under 0.001 apart keep their grade rows; the points beside
    // the gap get no grade-change rows.
    OutletModelInput close;
    close.points = {{0, 10, 1}, {10, 10.1, 2}, {10.0005, 10.1, 3}, {20, 10.2, 4}};
    close.useSmoothing = true;
    close.smoothDistance = 10;
    const std::string t = OutletModelText(close);
    EXPECT_EQ(Lines(t), 1u + 6u);
    EXPECT_EQ(OutletModelText(OutletModelInput{}), "");
}

// ---- on a job -----------------------------------------------------------------------------------

class OutletGradingJob : public hydrotest::HydrologyJobTest {
protected:
    // An outlet along y = 0 with centre-line points 1..n at 10 spacing, left
    // box points 101.. at offset -2 and right box points 201.. at +2.
    void MakeOutlet(int n, const std::function<double(double)>& ground)
    {
        std::vector<double> X{0, 10.0 * (n - 1)}, Y{0, 0};
        const int o = Outlets().AddOutlet("outlet1", X, Y, 4.0, 0.0);
        ASSERT_EQ(o, 0);
        CAllwayOutlet& outlet = Outlets().GetOutlet(0);
        auto add = [&](int number, double chainage, double offset, const char* code) {
            const double h = ground(chainage);
            m_doc->AddPoint("0", number, chainage, offset, static_cast<float>(h), code, "outlet1",
                            0, static_cast<float>(chainage), static_cast<float>(offset), 1e15f, 0,
                            0, false);
            CAlignment::point p;
            p.number = number;
            p.x = chainage;
            p.y = offset;
            p.height = h;
            p.chainage = chainage;
            p.offset = offset;
            p.SetCode(code);
            outlet.gridPoints.push_back(p);
        };
        for (int k = 0; k < n; ++k) {
            add(1 + k, 10.0 * k, 0.0, "outlet");
            add(101 + k, 10.0 * k + 0.3, -2.0, "outlet lbox");
            add(201 + k, 10.0 * k - 0.3, 2.0, "outlet rbox");
        }
        m_doc->m_points.RebuildIndexes();
    }
    double Design(int number)
    {
        return m_doc->m_points.GetDesignHeight(m_doc->m_points.FindPoint(number));
    }
    double Height(int number)
    {
        return m_doc->m_points.GetHeight(m_doc->m_points.FindPoint(number));
    }

    // Solves the outlet's model as the dialog does (an LP run on a worker)
    // and applies it; false when it did not solve.
    bool GradeOutlet(int outlet)
    {
        COutletGrading grading(*m_doc, outlet);
        std::string text;
        if (!grading.WriteModel(text)) return false;
        const std::string path = core::WriteModelFile("outlet-job", "outlet.lpx", text);
        core::CLpRun run;
        int owner = 0;
        if (!run.Start(path, &owner)) return false;
        core::LpRunEnd end = core::LpRunEnd::Going;
        while ((end = run.Poll()) == core::LpRunEnd::Going)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (end == core::LpRunEnd::Solved)
            grading.ApplySolution(run.ColumnNames(), run.ColumnValues());
        run.Finish();
        return end == core::LpRunEnd::Solved;
    }
};

TEST_F(OutletGradingJob, TenPointOutletWithMinDepthAndSmoothingStaysInItsBand)
{
    // A bumpy ground that falls towards the outlet end at about 1 %.
    MakeOutlet(10, [](double c) { return 50.0 + 0.01 * c + 0.15 * std::sin(c / 7.0); });
    CAllwayOutlet& o = Outlets().GetOutlet(0);
    o.minGrade = 0.2;
    o.maxGrade = 1.5;
    o.useMinDepth = 1;
    o.minDepth = 0.3;
    o.useIdealDepth = 1;
    o.idealDepth = 0.2;
    o.useSmoothing = 1;
    o.smoothDistance = 50;
    m_doc->SetModifiedFlag(false);
    platform::ScopedPrompt prompt;
    ASSERT_TRUE(GradeOutlet(0));
    EXPECT_EQ(prompt->Count(), 0u);
    EXPECT_TRUE(m_doc->IsModified()) << "a graded outlet asks to be saved";
    EXPECT_EQ(Outlets().GetCurrentIndex(), 0);

    const double e = 0.02 / 50;
    for (int k = 0; k < 10; ++k) {
        const double z = Design(1 + k);
        ASSERT_LT(std::fabs(z), 1e10) << k;
        // Interior points lie the minimum depth below the ideal line (single
        // precision storage allows a little).
        if (k > 0 && k < 9) {
            EXPECT_LE(z, Height(1 + k) - 0.2 - 0.3 + 1e-4) << k;
        }
        if (k > 0) {
            const double grade = (z - Design(k)) / 10.0 * 100;
            EXPECT_GE(grade, 0.2 - 1e-3) << k;
            EXPECT_LE(grade, 1.5 + 1e-3) << k;
        }
        if (k > 0 && k < 9) {
            const double change = (Design(2 + k) - z) / 10 - (z - Design(k)) / 10;
            EXPECT_LE(std::fabs(change), e + 1e-5) << k;
        }
        // The box points copy their centre-line point.
        EXPECT_EQ(Design(101 + k), z) << k;
        EXPECT_EQ(Design(201 + k), z) << k;
    }
}

TEST_F(OutletGradingJob, PointsThatCannotTakePartAreLeftOut)
{
    MakeOutlet(4, [](double c) { return 10.0 + 0.01 * c; });
    CAllwayOutlet& outlet = Outlets().GetOutlet(0);
    CPointDatabase& db = m_doc->m_points;
    // 2 has no height, 3 lies off the line in the database, 4 is deleted;
    // 99 is named by the outlet but not in the job.
    db.SetHeight(db.FindPoint(2), 1e15f);
    db.SetOffset(db.FindPoint(3), 0.5f, false);
    db.DeletePoint(4, false);
    CAlignment::point stray;
    stray.number = 99;
    outlet.gridPoints.push_back(stray);
    hydrology::OutletModelInput in;
    ASSERT_TRUE(COutletGrading(*m_doc, 0).Collect(in));
    ASSERT_EQ(in.points.size(), 1u);
    EXPECT_EQ(in.points[0].number, 1);

    // Without any point the model is refused with its message.
    db.DeletePoint(1, false);
    platform::ScopedPrompt prompt;
    std::string text = "old";
    EXPECT_FALSE(COutletGrading(*m_doc, 0).WriteModel(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(prompt->LastText(), "No outlet alignment points found");
    EXPECT_FALSE(COutletGrading(*m_doc, 5).WriteModel(text)) << "no such outlet";
}

TEST_F(OutletGradingJob, OnlyNamedPointsChange)
{
    MakeOutlet(3, [](double c) { return 10.0 + 0.01 * c; });
    CPointDatabase& db = m_doc->m_points;
    m_doc->AddPoint("0", 50, 5, 5, 9.0f, "x", "", 0, 0, 0, 4.0f, 0, 0, true);
    Outlets().GetOutlet(0).useIdealDepth = 1;
    Outlets().GetOutlet(0).idealDepth = 0.25;
    // Columns of other names, and of points the job lacks, are passed over.
    COutletGrading(*m_doc, 0).ApplySolution({"X1", "Y2", "X77", "Z50", "Xy", "R1"},
                                            {0.5, 0.1, 7.0, 9.0, 1.0, 3.0});
    EXPECT_FLOAT_EQ(Design(1), static_cast<float>(Height(1) + 0.5 - 0.25));
    EXPECT_FLOAT_EQ(Design(2), static_cast<float>(Height(2) - 0.1 - 0.25));
    EXPECT_GT(Design(3), 1e10) << "not named by the solution";
    EXPECT_FLOAT_EQ(Design(50), 4.0f);
    EXPECT_FLOAT_EQ(Design(101), Design(1));
    EXPECT_FLOAT_EQ(Design(202), Design(2));
}
