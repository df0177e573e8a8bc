// The constrained section model: golden texts for its row forms, parsed and
// solved by lp_solve, and the grades and volumes of a solved Variable section.
// The golden texts are made by tests/data/gridlp/make_golden.py, which builds
// the same fixtures and formats the rows without the C++ writer.
#include "gridlp/SectionModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "tests/support/LpTestTools.h"

namespace section_model_test {

using namespace gridlp;

namespace {

// A 4 x 4 grid of points 10 m apart (numbers 1..16), two triangles per cell,
// heights rising east and north with bumps.
CsModelInput GridSection()
{
    // Returned by value, so each caller changes its own copy. An edit here shifts the golden text
    // of every form, and make_golden.py must build the same fixture.
    CsModelInput in;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            int n = r * 4 + c + 1;
            CsPoint p;
            p.x = 500 + 10.0 * c;
            p.y = 800 + 10.0 * r;
            // The ground climbs 1.2 % east and 0.4 % north. The remainder term adds 0 to 0.12 m in
            // an irregular pattern, so no single plane fits the points: point 1 gets 50 + 0.04 =
            // 50.04 and point 2 gets 50.12 + 0.08 = 50.20.
            p.z = 50 + 0.012 * 10 * c + 0.004 * 10 * r + ((n * 37) % 7) * 0.02;
            in.database[n] = p;
            in.points.push_back(n);
        }
    // Coordinates and height are copied into the triangle, so a later change to in.database does
    // not reach the triangles already made.
    auto add = [&](int a, int b, int c) {
        CsTriangle t;
        int p[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            t.p[i] = p[i];
            t.x[i] = in.database[p[i]].x;
            t.y[i] = in.database[p[i]].y;
            t.z[i] = in.database[p[i]].z;
        }
        in.triangles.push_back(t);
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // a is the south-west corner of the cell and a + 5 the north-east one, so both
            // triangles share that diagonal and run counter-clockwise. Cell (0, 0) gives 1-2-6 and
            // 1-6-5.
            int a = r * 4 + c + 1;
            add(a, a + 1, a + 5);
            add(a, a + 5, a + 4);
        }
    CsSection s;
    s.bearing = 90;
    // A percentage: cut is to be 1.2 times fill, which the solved test measures.
    s.ratio = 120;
    s.type = 1;
    in.sections[0] = s;
    return in;
}

struct Form {
    // Serves twice, as the gtest parameter name and as the middle of section_<name>.lpx, so it
    // must be unique and hold letters, digits and underscores only.
    const char* name;
    std::function<void(CsModelInput&)> setup;
};

const Form kForms[] = {
    {"minx_only",
     [](CsModelInput& in) {
         in.sections[0].minX = {true, 0.2};
     }},
    {"fixed_main_grade",
     [](CsModelInput& in) {
         in.sections[0].minX = {true, 0.5};
         in.sections[0].maxX = {true, 0.5};
     }},
    {"shared_fixed_grade",
     [](CsModelInput& in) {
         // Differs from the form before only in the tolerance. With both ends left at 0.5 the row
         // falls under the equal-ends case of SlackSuffix, which writes an E without a number.
         in.tolerance = 0;
         in.sections[0].minX = {true, 0.5};
         in.sections[0].maxX = {true, 0.5};
     }},
    {"falling_cross_range",
     [](CsModelInput& in) {
         // The cross range has a negative upper end while the main range straddles zero, so the
         // signs that SlackSuffix tells apart both reach the written rows.
         in.sections[0].maxY = {true, -0.1};
         in.sections[0].minX = {true, -0.4};
         in.sections[0].maxX = {true, 0.6};
     }},
    {"hinged_plane_no_grades",
     [](CsModelInput& in) {
         in.mode = CsMode::Hinged;
         in.hinged = {0};
         in.sections[0].type = 0;
         in.sections[0].maxCut = {true, 0.3};
     }},
    {"edges_fixed_point_levels",
     [](CsModelInput& in) {
         in.sections[0].minX = {true, 0.1};
         in.sections[0].maxX = {true, 0.8};
         in.sections[0].minY = {true, -0.5};
         in.sections[0].maxY = {true, 0.5};
         in.sections[0].borrow = 25;
         in.sections[0].minRL = {true, 49.5};
         in.sections[0].maxRL = {true, 52};
         in.database[6].fixed = true;
         in.database[6].fixedDht = in.database[6].z + 0.05;
         // Triangles are stored two to a cell from the south-west, so the first six are the three
         // cells of the southern row.
         for (int t = 0; t < 6; ++t) in.triangles[static_cast<size_t>(t)].edgeGraded = true;
         // The pairs 1-5 and 2-6 run north, across the bearing, and 1-2 and 5-6 below run east,
         // along it. The pair 3, 3 names one point twice and so has no length; the golden text
         // pins how it is handled.
         in.across = {{0, 1, 5, false}, {0, 2, 6, false}, {0, 3, 3, false}};
         in.along = {{0, 1, 2, false}, {0, 5, 6, false}};
     }},
    {"oblique_fixed_points",
     [](CsModelInput& in) {
         // Off the grid every row takes the three-corner form.
         in.sections[0].bearing = 120;
         in.sections[0].minX = {true, -0.3};
         in.sections[0].maxX = {true, 0.4};
         in.sections[0].minY = {true, 0.05};
         in.sections[0].maxCut = {true, 0.75};
         // One point held below its ground, one half a millimetre above it and one clearly above,
         // so both signs and a nearly zero difference are written.
         for (auto [n, dz] : {std::pair{4, -0.2}, {9, 0.0005}, {16, 0.1}}) {
             in.database[n].fixed = true;
             in.database[n].fixedDht = in.database[n].z + dz;
         }
     }},
    {"all_way",
     [](CsModelInput& in) {
         in.mode = CsMode::AllWay;
         in.sections[0].type = 2;
         // The switch is off on purpose: All Way takes the value regardless, as GradeLimitRules
         // shows with its -1.5.
         in.sections[0].maxX = {false, 1.5};
         in.sections[0].borrow = -40;
         in.sections[0].maxRL = {true, 50.9};
     }},
};

std::string FormName(const ::testing::TestParamInfo<int>& info)
{
    return kForms[info.param].name;
}

}  // namespace

class SectionModelForms : public ::testing::TestWithParam<int> {};

TEST_P(SectionModelForms, GoldenTextIsReadAndSolvedByLpSolve)
{
    const Form& form = kForms[GetParam()];
    CsModelInput in = GridSection();
    form.setup(in);
    CsModel model = WriteSectionModel(in);
    std::string name = std::string("section_") + form.name + ".lpx";
    // An EXPECT, so a text that differs from the golden file is still solved below and the failure
    // shows whether the model itself broke.
    EXPECT_TRUE(lptest::MatchesGolden(name, model.text));
    std::string path = lptest::TempPath(name);
    lptest::WriteFile(path, model.text);
    lptest::Solution s = lptest::SolveFile(path);
    ASSERT_TRUE(s.read) << "read_LP parses " << name;
    // lp_solve answers 0 for an optimal solution; an infeasible or unbounded model gives another
    // code.
    ASSERT_EQ(s.result, 0);
    lptest::Solution back = lptest::SolveRoundTrip(path);
    ASSERT_TRUE(back.read);
    // The tolerance is relative but never falls under 1e-6: an objective of 500 allows 5e-4, one
    // of 0.2 allows 1e-6.
    EXPECT_NEAR(back.objective, s.objective, 1e-6 * std::max(1.0, std::fabs(s.objective)));
    // Without the command this comparison is left out and the test can still pass on the library's
    // results alone.
    if (lptest::HaveLpSolveCommand()) {
        double objective = 0;
        ASSERT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, s.objective, 1e-4 * std::max(1.0, std::fabs(s.objective)));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SectionModelForms,
                         ::testing::Range(0, static_cast<int>(std::size(kForms))), FormName);

TEST(SectionModel, GradeLimitRules)
{
    CsModelInput in = GridSection();
    auto limits = [&](double& clo, double& chi, double& mlo, double& mhi) {
        // The limits go in and out by reference, and one that is not switched on keeps its
        // incoming value, as clo does at -20 below. They must therefore be reset before each call.
        clo = mlo = -20;
        chi = mhi = 20;
        GetGradeLimits(in, 0, clo, chi, mlo, mhi);
    };
    double clo, chi, mlo, mhi;
    in.sections[0].minX = {true, 0.5};
    in.sections[0].maxX = {true, 0.5};
    limits(clo, chi, mlo, mhi);
    // Equal ends are opened by 0.005 to either side under the default tolerance.
    EXPECT_DOUBLE_EQ(mlo, 0.495);
    EXPECT_DOUBLE_EQ(mhi, 0.505);
    EXPECT_DOUBLE_EQ(clo, -20);
    in.sections[0].minY = {true, 0.7};
    in.sections[0].maxY = {true, -0.3};
    limits(clo, chi, mlo, mhi);
    EXPECT_DOUBLE_EQ(clo, -0.3) << "ends swapped";
    EXPECT_DOUBLE_EQ(chi, 0.7);
    // The steps share one input, so earlier settings stay in force and their order matters. Here
    // the sign of the stored -1.5 is dropped and the range becomes -1.5 to 1.5.
    in.mode = CsMode::AllWay;
    in.sections[0].maxX = {false, -1.5};
    limits(clo, chi, mlo, mhi);
    EXPECT_DOUBLE_EQ(clo, -1.5);
    EXPECT_DOUBLE_EQ(mhi, 1.5);
    in.mode = CsMode::Hinged;
    in.sections[0].type = 0;
    in.sections[0].minX = {false, 0};
    in.sections[0].minY = {false, 0};
    limits(clo, chi, mlo, mhi);
    EXPECT_DOUBLE_EQ(clo, 9999);
    EXPECT_DOUBLE_EQ(mhi, 9999);

    // Equal ends drop the number, so such rows share one variable. With the last argument true the
    // signs decide: a range across zero needs C and D, one below zero only D, subtracted.
    EXPECT_EQ(SlackSuffix(0.495, 0.505, 3, false), " + E3");
    EXPECT_EQ(SlackSuffix(0.5, 0.5, 3, false), " + E");
    EXPECT_EQ(SlackSuffix(-1, 1, 3, true), " + C3 - D3");
    EXPECT_EQ(SlackSuffix(-1, -0.5, 3, true), " - D3");
    EXPECT_EQ(SlackSuffix(-0.5, -0.5, 3, true), " - D");
}

TEST(SectionModel, SolvedVariableSectionKeepsGradesAndRatio)
{
    CsModelInput in = GridSection();
    in.sections[0].minX = {true, 0.1};
    in.sections[0].maxX = {true, 0.6};
    in.sections[0].minY = {true, -0.2};
    in.sections[0].maxY = {true, 0.2};
    CsModel model = WriteSectionModel(in);
    std::string path = lptest::TempPath("section_solved.lpx");
    lptest::WriteFile(path, model.text);
    lptest::Solution s = lptest::SolveFile(path);
    ASSERT_EQ(s.result, 0);
    auto design = [&](int n) {
        // X is the cut at a point and Y the fill, so the design is ground less X plus Y.
        return in.database[n].z - s.values["X" + std::to_string(n)] +
               s.values["Y" + std::to_string(n)];
    };
    double cut = 0, fill = 0;
    for (const auto& t : in.triangles) {
        double d[3] = {design(t.p[0]), design(t.p[1]), design(t.p[2])};
        // J is twice the signed area, 100 for these cells, and the two lines after it solve the
        // plane's slopes by Cramer's rule. For 1-2-6 with points 2 and 6 both 0.05 above point 1,
        // gx = 0.05 * 10 / 100 = 0.005, or 0.5 %, and gy = 0.
        double J = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
        double gx = ((d[1] - d[0]) * (t.y[2] - t.y[0]) - (d[2] - d[0]) * (t.y[1] - t.y[0])) / J;
        double gy = ((t.x[1] - t.x[0]) * (d[2] - d[0]) - (t.x[2] - t.x[0]) * (d[1] - d[0])) / J;
        // Bearing 90: along is east, across (bearing 0) is north.
        EXPECT_GE(gx * 100, 0.1 - 1e-6);
        EXPECT_LE(gx * 100, 0.6 + 1e-6);
        EXPECT_GE(gy * 100, -0.2 - 1e-6);
        EXPECT_LE(gy * 100, 0.2 + 1e-6);
        // The volume over a triangle is its area times the mean of the three corner depths, so
        // each corner carries a third of it: 50 / 3 here.
        double w = std::fabs(J) / 2 / 3;
        for (int i = 0; i < 3; ++i) {
            cut += w * s.values["X" + std::to_string(t.p[i])];
            fill += w * s.values["Y" + std::to_string(t.p[i])];
        }
    }
    ASSERT_GT(fill, 0);
    EXPECT_NEAR(cut / fill, 1.2, 0.1 + 1e-6);
}

TEST(SectionModel, DegenerateTrianglesGetNoRows)
{
    CsModelInput in = GridSection();
    in.sections[0].minX = {true, 0.2};
    // Triangle 1-2-6 with its third corner moved to point 3 has no area, so solving its slopes
    // would divide by zero and could print inf or nan into a row.
    CsTriangle flat = in.triangles[0];
    flat.p[2] = 3;
    flat.x[2] = in.database[3].x;
    flat.y[2] = in.database[3].y;  // points 1, 2, 3 lie on one line
    in.triangles.push_back(flat);
    CsModel model = WriteSectionModel(in);
    EXPECT_EQ(model.skippedTriangles, 1);
    EXPECT_EQ(model.text.find("inf"), std::string::npos);
    EXPECT_EQ(model.text.find("nan"), std::string::npos);
}

TEST(SectionModel, GoldenTextsAreThoseOfTheIndependentScript)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string data = std::string(BRANTLOW_TEST_DATA) + "/gridlp/";
    // The trailing slash is needed because file names are appended to this path directly.
    std::string out = lptest::TempPath("golden_script/");
    std::string command =
        "mkdir -p '" + out + "' && python3 '" + data + "make_golden.py' '" + out + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const char* name : {"plane_single.lpx", "plane_hinged.lpx"}) {
        EXPECT_EQ(lptest::ReadFile(out + name), lptest::ReadFile(data + name)) << name;
        ++compared;
    }
    // A new entry in kForms needs its fixture in make_golden.py and a stored golden file as well.
    for (const Form& form : kForms) {
        std::string name = std::string("section_") + form.name + ".lpx";
        EXPECT_EQ(lptest::ReadFile(out + name), lptest::ReadFile(data + name)) << name;
        std::remove((out + name).c_str());
        ++compared;
    }
    std::remove((out + "plane_single.lpx").c_str());
    std::remove((out + "plane_hinged.lpx").c_str());
    EXPECT_EQ(compared, 2 + static_cast<int>(std::size(kForms)));
}

}  // namespace section_model_test
