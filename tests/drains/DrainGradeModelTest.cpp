// The grade line designed by linear programming: the model of a drain across
// the bundled sample field against the text an independent script writes
// from the model's rules, solved by lp_solve (library and command) and
// applied to the drain within its limits; the closed form of a surface that
// already keeps the limits; the edge cases of the sampling and the rows; and
// limits that cannot be met together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "drains/DrainGradeModel.h"
#include "drains/DrainProfile.h"
#include "drains/Drains.h"
#include "tests/drains/DrainTestSupport.h"
#include "tests/support/LpTestTools.h"

namespace {

using drains::CDrain;
using drains::GradeSamples;
using drains::kNoValue;

std::string Limit(bool on, double v)
{
    if (!on) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The model the script writes for the samples under the constraints.
std::string ScriptModel(const GradeSamples& samples, const CDrain::Constraints& c)
{
    const std::string path = lptest::TempPath("grade-samples.txt");
    {
        std::ofstream out(path);
        char line[128];
        for (std::size_t i = 0; i < samples.chainages.size(); ++i) {
            std::snprintf(line, sizeof line, "%.17g %.17g\n", samples.chainages[i],
                          samples.heights[i]);
            out << line;
        }
    }
    const std::string script = std::string(BRANTLOW_TEST_DATA) + "/drains/grade_model.py";
    const std::string command =
        "python3 '" + script + "' '" + path + "' " + Limit(c.useMinDepth, c.minDepth) + " " +
        Limit(true, c.idealDepth) + " " + Limit(c.useMaxDepth, c.maxDepth) + " " +
        Limit(c.useMinGrade, c.minGrade) + " " + Limit(c.useMaxGrade, c.maxGrade) + " " +
        Limit(c.useMinHeight, c.minHeight) + " " + Limit(c.useMaxHeight, c.maxHeight) + " " +
        Limit(c.useSmooth, c.smooth);
    int status = 0;
    std::string text = jobtest::RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command;
    std::remove(path.c_str());
    return text;
}

int Rows(const std::string& model)
{
    return static_cast<int>(std::count(model.begin(), model.end(), '\n')) - 1;
}

CDrain::Constraints Limits()
{
    CDrain::Constraints c;
    c.designDist = 10;
    c.useMinDepth = true;
    c.minDepth = 0.3;
    c.idealDepth = 0.8;
    c.useMaxDepth = true;
    c.maxDepth = 1.6;
    c.useMinGrade = true;
    c.minGrade = -0.8;  // given the wrong way round: the rows take -0.8 .. -0.05
    c.useMaxGrade = true;
    c.maxGrade = -0.05;
    c.useSmooth = true;
    c.smooth = 20;
    return c;
}

class DrainGradeModelTest : public draintest::DrainJobTest {
protected:
    // The bundled sample survey with its natural surface, and a drain across it.
    CDrain& SampleFieldDrain()
    {
        std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
        EXPECT_TRUE(csv) << "samples/sample-survey.csv";
        std::string line;
        while (std::getline(csv, line)) {
            std::replace(line.begin(), line.end(), ',', ' ');
            std::istringstream in(line);
            int n;
            double x, y, h;
            std::string code;
            if (!(in >> n >> x >> y >> h >> code)) continue;
            m_doc->AddPoint("0", n, x, y, static_cast<float>(h), code, "", 0, 1e15f, 1e15f, 1e15f,
                            0, 0, false);
        }
        m_doc->m_points.RebuildIndexes();
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
        drains::CDrains& list = *drains::GetDrains(*m_doc);
        drains::CDrainView view(m_doc.get());
        const int i = list.AddDrainFromPoints(view, {500030, 500200, 500370},
                                              {6200040, 6200120, 6200260}, 40);
        return list.GetDrain(i);
    }
};

TEST_F(DrainGradeModelTest, ModelOfADrainOnTheSampleFieldIsSolvedAndAppliedWithinItsLimits)
{
    CDrain& d = SampleFieldDrain();
    ASSERT_GT(d.m_SurfaceChainages.size(), 10u);
    const CDrain::Constraints c = Limits();
    const GradeSamples samples = drains::SampleGradeSurface(d, c);
    ASSERT_GT(samples.chainages.size(), 20u);
    // First station, every 10, last station.
    EXPECT_EQ(samples.chainages.front(), d.m_SurfaceChainages.front());
    EXPECT_DOUBLE_EQ(samples.chainages[2], 20.0);
    EXPECT_EQ(samples.chainages.back(), d.m_SurfaceChainages.back());

    const std::string model = drains::BuildGradeModel(samples, c);
    EXPECT_EQ(model, ScriptModel(samples, c));

    // Written beside the job with CR LF line ends.
    const std::string path = m_dir + "/job.lpx";
    ASSERT_EQ(drains::WriteGradeModel(path, model), path);
    const std::string file = lptest::ReadFile(path);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'),
              std::count(file.begin(), file.end(), '\n'));

    const lptest::Solution s = lptest::SolveFile(path);
    ASSERT_TRUE(s.read);
    ASSERT_EQ(s.result, 0);
    if (lptest::HaveLpSolveCommand()) {
        double objective = 0;
        ASSERT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, s.objective, 1e-6);
    }
    std::vector<std::string> names;
    std::vector<double> values;
    for (const auto& [name, value] : s.values) {
        names.push_back(name);
        values.push_back(value);
    }
    ASSERT_TRUE(drains::ApplyGradeSolution(d, samples, c.idealDepth, names, values));
    ASSERT_EQ(d.m_GradeChainages.size(), samples.chainages.size());
    double departure = 0;
    for (std::size_t i = 0; i < samples.chainages.size(); ++i) {
        const double depth = samples.heights[i] - d.m_GradeHeights[i];
        EXPECT_GE(depth, c.minDepth - 1e-6) << i;
        EXPECT_LE(depth, c.maxDepth + 1e-6) << i;
        departure += std::fabs(depth - c.idealDepth);
        if (i == 0) continue;
        const double dx = samples.chainages[i] - samples.chainages[i - 1];
        if (dx < 1e-9) continue;
        const double grade = (d.m_GradeHeights[i] - d.m_GradeHeights[i - 1]) / dx * 100;
        EXPECT_GE(grade, -0.8 - 1e-4) << i;
        EXPECT_LE(grade, -0.05 + 1e-4) << i;
    }
    // The objective is the total departure from the ideal depth.
    EXPECT_NEAR(departure, s.objective, 1e-5);
}

TEST(DrainGradeModel, SurfaceWithinTheLimitsIsTheGradeLineAtTheIdealDepth)
{
    // A drain of the default limits over ground falling 1 % along it.
    draintest::GroundView view([](double x, double) { return 100.0 - 0.01 * x; });
    auto owned = draintest::MakeDrain({0, 200}, {0, 0}, "d");
    CDrain& d = *owned;
    d.BuildStations(view);
    d.BuildNaturalProfile(view);
    CDrain::Constraints c;  // min depth 0, ideal 0, grades -0.03 .. -3
    c.idealDepth = 0.5;
    c.minDepth = 0.2;
    const GradeSamples samples = drains::SampleGradeSurface(d, c);
    const std::string path = lptest::TempPath("plane.lpx");
    ASSERT_FALSE(drains::WriteGradeModel(path, drains::BuildGradeModel(samples, c)).empty());
    const lptest::Solution s = lptest::SolveFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(s.result, 0);
    EXPECT_NEAR(s.objective, 0, 1e-9);
    for (const auto& [name, value] : s.values) EXPECT_NEAR(value, 0, 1e-9) << name;
    std::vector<std::string> names;
    std::vector<double> values;
    for (const auto& [name, value] : s.values) names.push_back(name), values.push_back(value);
    d.m_StartChainage = 1000;
    ASSERT_TRUE(drains::ApplyGradeSolution(d, samples, c.idealDepth, names, values));
    for (std::size_t i = 0; i < d.m_GradeChainages.size(); ++i) {
        EXPECT_NEAR(d.m_GradeChainages[i], 1000 + samples.chainages[i], 1e-9);
        EXPECT_NEAR(d.m_GradeHeights[i], 99.5 - 0.01 * samples.chainages[i], 1e-6);
    }
}

TEST(DrainGradeModel, SamplingAndRowsAtTheEdges)
{
    CDrain d;
    CDrain::Constraints c;
    // No stations, or a spacing that is no spacing: no samples.
    EXPECT_TRUE(drains::SampleGradeSurface(d, c).chainages.empty());
    d.m_SurfaceChainages = {0, 10, 20, 30};
    d.m_SurfaceNaturalHeights = {10, kNoValue, 9.8, 9.7};
    d.m_SurfaceDesignHeights = {9, 8.9, 8.8, 8.7};
    for (double dist : {0.0, -5.0, std::nan("")}) {
        c.designDist = dist;
        EXPECT_TRUE(drains::SampleGradeSurface(d, c).chainages.empty()) << dist;
    }
    // The design surface is interpolated between its stations.
    c.designDist = 15;
    c.profileSurfaceType = 1;
    GradeSamples s = drains::SampleGradeSurface(d, c);
    EXPECT_EQ(s.chainages, (std::vector<double>{0, 15, 30}));
    EXPECT_NEAR(s.heights[1], 8.85, 1e-12);

    // Natural: the missing station leaves a sample without a surface; it has
    // no rows, only its place in the objective, and no node in the result.
    c.profileSurfaceType = 0;
    c.designDist = 10;
    c.useMinDepth = true;
    c.minDepth = 0;
    c.useSmooth = true;
    c.smooth = 1.0;  // 1 or less: no smoothing rows
    s = drains::SampleGradeSurface(d, c);
    ASSERT_EQ(s.chainages, (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(s.heights[1], kNoValue);
    const std::string model = drains::BuildGradeModel(s, c);
    EXPECT_EQ(model.find("X1 -"), std::string::npos);
    EXPECT_EQ(model.find(" - X1 +"), std::string::npos);
    EXPECT_NE(model.find("X1 + Y1"), std::string::npos);
    // The pair (2, 3) alone gives its two grade rows; three depth rows.
    EXPECT_EQ(Rows(model), 2 + 3);
    EXPECT_EQ(model.substr(0, 30), "min:   X0 + Y0 + X1 + Y1 + X2 ");

    // A drain of one station: its first and last samples at one chainage
    // give a grade row over no distance.
    CDrain one;
    one.m_SurfaceChainages = {0};
    one.m_SurfaceNaturalHeights = {5};
    const GradeSamples two = drains::SampleGradeSurface(one, c);
    EXPECT_EQ(two.chainages, (std::vector<double>{0, 0}));
    EXPECT_NE(drains::BuildGradeModel(two, c).find(" 0.000000 + X1 - X0 + Y0 - Y1 >= -0.000000;\n"),
              std::string::npos);

    // Crossed grades are used the right way round; a limit without a value
    // is no limit.
    c.minGrade = 2;
    c.maxGrade = 1;
    std::string crossed = drains::BuildGradeModel(s, c);
    EXPECT_NE(crossed.find(" -0.100000 + X3 - X2 + Y2 - Y3 >= 0.100000;\n"), std::string::npos)
        << crossed;
    EXPECT_NE(crossed.find(" -0.100000 + X3 - X2 + Y2 - Y3 <= 0.200000;\n"), std::string::npos);
    c.maxGrade = kNoValue;
    EXPECT_EQ(drains::BuildGradeModel(s, c).find("<="), std::string::npos);

    // A smoothing distance of 20 bounds the change of grade to 0.001.
    c.smooth = 20;
    c.maxGrade = 1;
    d.m_SurfaceNaturalHeights = {10, 9.9, 9.8, 9.7};
    s = drains::SampleGradeSurface(d, c);
    const std::string smooth = drains::BuildGradeModel(s, c);
    EXPECT_NE(smooth.find(" <= 0.001000;\n"), std::string::npos) << smooth;
    EXPECT_NE(smooth.find(" >= -0.001000;\n"), std::string::npos);
    EXPECT_NE(smooth.find("0.100000X2 - 0.100000Y2 - 0.100000X1"), std::string::npos);
}

TEST(DrainGradeModel, LimitsThatCannotBeMetTogetherHaveNoSolution)
{
    CDrain d;
    d.m_SurfaceChainages = {0, 50, 100};
    d.m_SurfaceNaturalHeights = {10, 9.5, 9};
    d.m_GradeChainages = {0, 100};
    d.m_GradeHeights = {9, 8};
    CDrain::Constraints c;
    c.designDist = 25;
    c.useMinDepth = true;
    c.minDepth = 2;
    c.useMaxDepth = true;
    c.maxDepth = 1;
    const std::string path = lptest::TempPath("infeasible.lpx");
    ASSERT_FALSE(
        drains::WriteGradeModel(path, drains::BuildGradeModel(drains::SampleGradeSurface(d, c), c))
            .empty());
    const lptest::Solution s = lptest::SolveFile(path);
    std::remove(path.c_str());
    ASSERT_TRUE(s.read);
    EXPECT_NE(s.result, 0);
    // Nothing to apply leaves the grade line as it was.
    EXPECT_FALSE(drains::ApplyGradeSolution(d, {}, 0, {}, {}));
    EXPECT_EQ(d.m_GradeHeights, (std::vector<double>{9, 8}));
}

}  // namespace
