// Flow, full-pipe size and the runs of sizes along pipes; the measures of a
// pipe's design.
#include <gtest/gtest.h>

#include <cmath>

#include "pipes/PipeFlow.h"
#include "platform/Prompt.h"
#include "tests/pipes/PipeNetworkTestSupport.h"

using pipes::CPipe;

namespace {

// One drained area. The expected figures were worked out by hand from the
// formula (q = rate x acres / (sqrt(s) x 11.05), n by q, D = (n q)^0.375 ft)
// on a calculator, one class of roughness each.
struct FlowCase {
    bool imperial;
    double area;   // square feet or square metres
    double rate;   // inches or millimetres a day
    double grade;  // percent
    double diameter, flow, velocity;
};

const FlowCase kFlowCases[] = {
    // imperial: 10, 30 and 80 acres at 0.375 in on 0.1 % (q 10.73, 32.20, 85.85)
    {true, 435600, 0.375, 0.1, 6.049456, 0.1575630, 0.7893948},
    {true, 1306800, 0.375, 0.1, 9.572402, 0.4726891, 0.9458152},
    {true, 3484800, 0.375, 0.1, 14.696946, 1.2605042, 1.0699480},
    // metric: 2, 8 and 25 ha at 10 mm on 0.1 % (q 5.568, 22.27, 69.60)
    {false, 20000, 10, 0.1, 120, 0.0023150, 0.2041971},
    {false, 80000, 10, 0.1, 211, 0.0092598, 0.2629035},
    {false, 250000, 10, 0.1, 345, 0.0289369, 0.3094376},
};

class PipeFlow : public pipetest::PipeNetworkTest {
protected:
    // A lone main 120 long along x with `area` of catchment as one cell.
    CPipe& Main(double area, double grade)
    {
        CPipe& p = Put("main", CPipe::kMain, {0, 120}, {0, 0});
        p.catchmentCells = {7};
        p.catchmentCellWidth = area;
        p.catchmentCellHeight = 1;
        p.minGrade = grade;
        Network().currentIndex = 0;
        return p;
    }
    // A lateral whose outlet lies on the main at chainage c, draining `area`.
    CPipe& Lateral(const std::string& name, double c, double area)
    {
        CPipe& p = Put(name, CPipe::kLateral, {c, c}, {1, 80});
        p.designChainages = {0, 79};
        p.designHeights = {9, 10};
        p.catchmentCells = {1};
        p.catchmentCellWidth = area;
        p.catchmentCellHeight = 1;
        p.SetJoinsTo("main");
        return p;
    }
};

TEST_F(PipeFlow, FullPipeOfEachRoughnessClassImperialAndMetric)
{
    for (const FlowCase& c : kFlowCases) {
        SCOPED_TRACE(c.area);
        Network().pipes.clear();
        m_doc->m_nLengthUnit2 = c.imperial ? 1 : 0;
        Main(c.area, c.grade);
        double d = -1, q = -1, v = -1;
        ASSERT_TRUE(Network().GetFlowAt(*m_doc, c.rate, 0, d, q, v));
        EXPECT_NEAR(d, c.diameter, c.imperial ? 1e-5 : 0);
        EXPECT_NEAR(q, c.flow, 1e-7);
        EXPECT_NEAR(v, c.velocity, 1e-6);
    }
}

TEST_F(PipeFlow, RoughnessChangesAtTwentyAndFiftyEight)
{
    EXPECT_EQ(pipes::PipeRoughness(19.999), 0.015);
    EXPECT_EQ(pipes::PipeRoughness(20), 0.017);
    EXPECT_EQ(pipes::PipeRoughness(57.999), 0.017);
    EXPECT_EQ(pipes::PipeRoughness(58), 0.02);
}

TEST_F(PipeFlow, AFlatPipeHasNoSizeAndNoCurrentPipeNoFlow)
{
    double d = 5, q = 6, v = 7;
    EXPECT_FALSE(Network().GetFlowAt(*m_doc, 10, 0, d, q, v));  // no pipe
    Main(20000, 0);
    EXPECT_FALSE(Network().GetFlowAt(*m_doc, 10, 0, d, q, v));
    Network().GetPipe(0).minGrade = pipes::kNoValue;
    EXPECT_FALSE(Network().GetFlowAt(*m_doc, 10, 0, d, q, v));
    EXPECT_EQ(d, 5);
    EXPECT_EQ(q, 6);
    EXPECT_EQ(v, 7);
}

TEST_F(PipeFlow, JoiningPipesAddTheirWaterDownstreamOfTheJoinAndSplitTheRuns)
{
    CPipe& main = Main(20000, 0.1);
    main.extraArea = 5000;
    Lateral("a", 40, 30000).extraArea = 1000;
    Lateral("b", 90, 10000);
    Put("c", CPipe::kLateral, {200, 200}, {1, 80});  // drains elsewhere
    Network().currentIndex = 0;
    auto diameterFor = [](double squareMetres) {
        pipes::FullPipe f;
        pipes::FullPipeFor(squareMetres / 10000 * 2.47105, 10 / 25.4, 0.001, false, f);
        return f.diameter;
    };
    double d = 0, q = 0, v = 0;
    ASSERT_TRUE(Network().GetFlowAt(*m_doc, 10, 0, d, q, v));
    EXPECT_EQ(d, diameterFor(20000 + 5000 + 30000 + 1000 + 10000));
    ASSERT_TRUE(Network().GetFlowAt(*m_doc, 10, 60, d, q, v));
    EXPECT_EQ(d, diameterFor(25000 + 10000));

    std::vector<double> lengths{99}, diameters{99};
    Network().CalculateDiameterRuns(*m_doc, 10, lengths, diameters);
    pipetest::ExpectNear(lengths, {99, 40, 50, 30});
    pipetest::ExpectNear(diameters,
                         {99, diameterFor(66000), diameterFor(35000), diameterFor(25000)});
    pipetest::ExpectNear(main.flowRunLengths, {40, 50, 30});
    EXPECT_EQ(main.flowRunColours, (std::vector<std::uint32_t>{255, 65280, 65280}));
    EXPECT_EQ(Network().currentIndex, 0);
}

TEST_F(PipeFlow, RunsRoundUpToTheNextLargerSizeAndNearSizesMerge)
{
    auto prompt = std::make_shared<platform::ScriptedPrompt>();
    platform::ScopedPrompt scoped(prompt);
    CPipe& p = Put("p", CPipe::kMain, {0, 100}, {0, 0});
    p.flowRunLengths = {10, 20, 30, 40, 5};
    p.flowRunDiameters = {100, 140, 150.2, 200, 400};
    EXPECT_FALSE(Network().RoundToPipeSizes());
    EXPECT_EQ(prompt->Texts(), std::vector<std::string>{pipes::kNoPipeSizes});

    auto size = [](double d, std::uint32_t colour) {
        pipes::PipeBOM b;
        b.diameter = d;
        b.colour = colour;
        return b;
    };
    Network().pipeRecords = {size(225, 3), size(100, 1), size(150, 2), size(150.5, 4),
                             size(150, 5)};
    ASSERT_TRUE(Network().RoundToPipeSizes());
    // 100 -> 150 (strictly larger; the first 150 wins), 140 -> 150,
    // 150.2 -> 150.5 (merged with the 150s), 200 -> 225, 400 is beyond the
    // sizes (none larger) and has no size.
    pipetest::ExpectNear(p.sizeRunLengths, {60, 40, 5});
    ASSERT_EQ(p.sizeRunDiameters.size(), 3u);
    EXPECT_EQ(p.sizeRunDiameters[0], 150);
    EXPECT_EQ(p.sizeRunDiameters[1], 225);
    EXPECT_EQ(p.sizeRunDiameters[2], pipes::kNoValue);
    EXPECT_EQ(p.sizeRunColours, (std::vector<std::uint32_t>{2, 3, 0}));
    // Neighbouring runs beyond the sizes are one run.
    p.flowRunLengths = {10, 20, 30};
    p.flowRunDiameters = {100, 300, 500};
    ASSERT_TRUE(Network().RoundToPipeSizes());
    pipetest::ExpectNear(p.sizeRunLengths, {10, 50});
    EXPECT_EQ(p.sizeRunDiameters[1], pipes::kNoValue);
}

TEST_F(PipeFlow, ARunBeyondTheLargestSizeIsToldWithItsPipeAndFlow)
{
    // 25 ha at 10 mm on 0.1 % needs 345 mm; the job's largest size is 300.
    Main(250000, 0.1);
    Put("short", CPipe::kMain, {0, 50}, {500, 500});
    Network().SetDrainageCoefficient(10);
    std::vector<double> lengths, diameters;
    Network().CalculateDiameterRuns(*m_doc, 10, lengths, diameters);
    pipetest::ExpectNear(diameters, {345});
    Network().GetPipe(1).flowRunLengths = {50};
    Network().GetPipe(1).flowRunDiameters = {80};
    pipes::PipeBOM size;
    size.diameter = 100;
    Network().pipeRecords = {size};
    size.diameter = 300;
    Network().pipeRecords.push_back(size);
    ASSERT_TRUE(Network().RoundToPipeSizes());
    EXPECT_EQ(Network().GetPipe(0).sizeRunDiameters, std::vector<double>{pipes::kNoValue});
    EXPECT_EQ(Network().GetPipe(1).sizeRunDiameters, std::vector<double>{100});

    Network().currentIndex = 1;
    const std::vector<pipes::RunBeyondSizes> runs = pipes::RunsBeyondPipeSizes(Network(), *m_doc);
    EXPECT_EQ(Network().currentIndex, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].pipe, "main");
    EXPECT_NEAR(runs[0].from, 0, 1e-9);
    EXPECT_NEAR(runs[0].to, 120, 1e-9);
    EXPECT_EQ(runs[0].diameter, 345);
    EXPECT_NEAR(runs[0].flow, 0.0289369, 1e-7);
    EXPECT_EQ(pipes::RunsBeyondPipeSizesMessage(runs, 300, false),
              "These runs need a pipe larger than the largest of the job's pipe sizes (300 mm); "
              "they are marked beyond the pipe sizes:\n"
              "main from 0.0 to 120.0: a flow of 0.0289 cu m/sec needs 345 mm");
}

TEST_F(PipeFlow, MeansOfASizeWeighTheFirstRunOfEachPipeByLength)
{
    auto designed = [&](const std::string& name, double fall, double cover) -> CPipe& {
        CPipe& p = Put(name, CPipe::kMain, {0, 100}, {0, 0});
        p.naturalChainages = {0, 100};
        p.naturalHeights = {20, 20 + fall};
        p.designChainages = {0, 100};
        p.designHeights = {20 - cover, 20 - cover + fall};
        return p;
    };
    CPipe& a = designed("a", 1.0, 1.0);  // grade 1 %, depth 1
    a.sizeRunLengths = {40, 60, 10};
    a.sizeRunDiameters = {100, 150, 100};
    CPipe& b = designed("b", 2.0, 2.0);  // grade 2 %, depth 2
    b.sizeRunLengths = {20};
    b.sizeRunDiameters = {100};
    pipes::PipeBOM s100, s150, s300;
    s100.diameter = 100;
    s150.diameter = 150;
    s300.diameter = 300;
    Network().pipeRecords = {s100, s150, s300};
    // a's first 100 run (0-40) and b's (0-20): (40 x 1 + 20 x 2) / 60.
    EXPECT_NEAR(Network().GetSizeMeanDepth(0), 80.0 / 60, 1e-9);
    // (the heights are taken 0.001 inside each end)
    EXPECT_NEAR(Network().GetSizeMeanGrade(0), (40 * 0.01 + 20 * 0.02) / 60, 1e-5);
    EXPECT_NEAR(Network().GetSizeMeanDepth(1), 1.0, 1e-9);
    EXPECT_EQ(Network().GetSizeMeanDepth(2), 0);
    EXPECT_EQ(Network().GetSizeMeanGrade(2), 0);
    EXPECT_EQ(Network().GetSizeMeanDepth(3), 0);
    EXPECT_EQ(Network().GetSizeMeanGrade(-1), 0);
}

TEST(PipeMeasures, DepthAndGradeOfTheDesign)
{
    CPipe p = pipetest::Line({0, 100}, {0, 0});
    EXPECT_EQ(p.GetMeanDepth(), 0);
    EXPECT_EQ(p.GetStartDesignHeight(), pipes::kNoValue);
    EXPECT_EQ(p.GetDesignGrade(), 0);
    EXPECT_EQ(p.GetMinDesignGrade(), 0);
    EXPECT_EQ(p.GetDesignGradeBetween(0, 100), 0);

    p.naturalChainages = {0, 50, 100};
    p.naturalHeights = {10, 10, 10};
    p.designChainages = {0, 50, 100};
    p.designHeights = {8, 9, 9.5};
    EXPECT_EQ(p.GetStartDesignHeight(), 8);
    EXPECT_NEAR(p.GetDesignGrade(), 0.015, 1e-12);
    EXPECT_NEAR(p.GetMinDesignGrade(), 0.01, 1e-12);
    EXPECT_NEAR(p.GetDesignGradeBetween(0, 50), 0.02, 1e-6);
    EXPECT_NEAR(p.GetDesignGradeBetween(-10, 200), 0.015, 1e-6);  // held to the nodes
    EXPECT_EQ(p.GetDesignGradeBetween(100, 100.0005), 999);
    EXPECT_NEAR(p.GetMeanDepthBetween(50, 100), 0.75, 0.01);
    // The mean counts only where both heights are known: with the ground
    // missing past 50 the depth there is not taken as 0.
    p.naturalHeights = {10, 10, pipes::kNoValue};
    p.naturalChainages = {0, 50.5, 51};
    EXPECT_NEAR(p.GetMeanDepth(), 1.5, 0.02);
    p.minDepthOn = false;
    EXPECT_EQ(p.GetMinDepthIfSet(), pipes::kNoValue);
    p.minDepthOn = true;
    p.minDepth = 0.8;
    EXPECT_EQ(p.GetMinDepthIfSet(), 0.8);
}

}  // namespace
