// The drainage-line model's export query: link classes against the largest
// flow, the surface the flags name, and nothing while the surface shows traces.
#include <gtest/gtest.h>

#include "hydrology/DrainageLines.h"
#include "tests/support/TestNames.h"

namespace {

using hydrology::CDrainageLines;

struct ClassCase {
    const char* description;
    double downFlow;
    int expected;
};

class DrainageFlowClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(DrainageFlowClass, FollowsTheShareOfTheLargestFlow)
{
    EXPECT_EQ(CDrainageLines::FlowClass(GetParam().downFlow, 100.0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    DrainageLines, DrainageFlowClass,
    ::testing::Values(ClassCase{"the largest", 100, 5}, ClassCase{"above 0.8", 80.5, 5},
                      ClassCase{"exactly 0.8", 80, 4}, ClassCase{"exactly 0.6", 60, 3},
                      ClassCase{"above 0.4", 41, 3}, ClassCase{"exactly 0.4", 40, 2},
                      ClassCase{"above 0.2", 20.01, 2}, ClassCase{"exactly 0.2", 20, 1},
                      ClassCase{"none", 0, 1}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

CDrainageLines TwoSurfaces()
{
    CDrainageLines m;
    m.maxFlow = 50;
    m.naturalLinks = {{0, 0, 10, 0, 31, 45}, {10, 0, 20, 0, 45, 50}};
    m.naturalPonds = {{5, 5, 15, 15, 0.2}};
    m.designLinks = {{1, 1, 2, 2, 3, 4}};
    return m;
}

TEST(DrainageLinesExport, GivesTheLinksThenPondsOfTheSurfaceNamed)
{
    CDrainageLines m = TwoSurfaces();
    hydrology::ExportLines out;
    m.GetLinesForExport(out);  // no surface named: nothing
    EXPECT_TRUE(out.classes.empty() && out.pondX1.empty());

    m.UseSurface(false);
    m.GetLinesForExport(out);
    EXPECT_EQ(out.classes, (std::vector<std::int16_t>{5, 5}));
    EXPECT_EQ(out.x2, (std::vector<double>{10, 20}));
    EXPECT_EQ(out.pondX1, (std::vector<double>{5}));
    EXPECT_EQ(out.pondY2, (std::vector<double>{15}));

    // Appends to what the lists hold.
    m.UseSurface(true);
    EXPECT_TRUE(m.isDesign && !m.isNatural);
    m.GetLinesForExport(out);
    EXPECT_EQ(out.classes, (std::vector<std::int16_t>{5, 5, 1}));
    EXPECT_EQ(out.y1.back(), 1.0);
    EXPECT_EQ(out.pondX1.size(), 1u);
}

TEST(DrainageLinesExport, TracedSurfaceGivesNothingUntilTheNextGrid)
{
    CDrainageLines m = TwoSurfaces();
    m.naturalTraced = 1;
    m.naturalTraceX = {0, 1, CDrainageLines::kSeparator};
    m.naturalTraceY = {0, 1, CDrainageLines::kSeparator};
    m.UseSurface(false);
    EXPECT_TRUE(m.IsTraceMode());
    hydrology::ExportLines out;
    m.GetLinesForExport(out);
    EXPECT_TRUE(out.classes.empty() && out.pondX1.empty());
    // The design surface was not traced: its links come out.
    m.UseSurface(true);
    EXPECT_FALSE(m.IsTraceMode());
    m.GetLinesForExport(out);
    EXPECT_EQ(out.classes.size(), 1u);
}

}  // namespace
