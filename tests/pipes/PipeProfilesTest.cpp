// A pipe's profiles: filling from heights and from an import, the samples,
// the natural profile from a height source (gaps, off the surface), heights
// at a chainage and at a point, the size-run breaks, and the natural profile
// across the bundled sample surface.
#include <gtest/gtest.h>

#include <cmath>

#include "core/PointDatabase.h"
#include "pipes/Pipe.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/pipes/PipeTestSupport.h"
#include "tests/support/SurfaceJobTest.h"

namespace pipe_profiles_test {

namespace {

using pipes::CPipe;
using pipes::kNoValue;
using V = std::vector<double>;

using pipetest::ExpectNear;
using pipetest::Line;

// Chainages of the samples along the alignment.
V SampleChainages(const CPipe& p)
{
    V c;
    for (std::size_t i = 0; i < p.sampleX.size(); ++i)
        c.push_back(i == 0 ? 0
                           : c.back() + std::hypot(p.sampleX[i] - p.sampleX[i - 1],
                                                   p.sampleY[i] - p.sampleY[i - 1]));
    return c;
}

TEST(PipeProfiles, SamplesLieAStepApartAndNeverNearerThanAStepToASegmentsEnd)
{
    struct Case {
        V X, Y;
        int unit;  // 0 metres, 1 feet, 4 survey feet
        V chainages;
    };
    const Case cases[] = {
        {{0, 25}, {0, 0}, 0, {0, 10, 25}},
        {{0, 30}, {0, 0}, 0, {0, 10, 30}},
        {{0, 0}, {0, 95}, 1, {0, 30, 60, 95}},
        {{0, 0}, {0, 95}, 4, {0, 30, 60, 95}},
        // Two segments: each vertex is a sample.
        {{0, 25, 25}, {0, 0, 31}, 0, {0, 10, 25, 35, 45, 56}},
        {{0, 5}, {0, 0}, 0, {0, 5}},
    };
    for (const Case& c : cases) {
        CPipe p = Line(c.X, c.Y);
        p.SampleAlignment(CPipe::SampleStep(c.unit));
        ExpectNear(SampleChainages(p), c.chainages);
    }
    // A locked pipe keeps its samples; a pipe without vertices gets none.
    CPipe locked = Line({0, 25}, {0, 0});
    locked.sampleX = locked.sampleY = {7};
    locked.SetLocked(true);
    locked.SampleAlignment(10);
    EXPECT_EQ(locked.sampleX, V{7});
    CPipe empty;
    empty.SampleAlignment(10);
    EXPECT_TRUE(empty.sampleX.empty());
}

TEST(PipeProfiles, GapsAreFilledAlongTheTwoNearestHeights)
{
    struct Case {
        const char* description;
        V heights;  // at chainages 0, 10, 20, ...
        V filled;
    };
    const Case cases[] = {
        {"head and tail", {kNoValue, kNoValue, 5, 6, kNoValue}, {3, 4, 5, 6, 7}},
        {"a gap between", {1, 2, kNoValue, kNoValue, 9}, {1, 2, 3, 4, 9}},
        {"one known height", {kNoValue, 4, kNoValue}, {kNoValue, 4, kNoValue}},
        {"two points stay", {kNoValue, 4}, {kNoValue, 4}},
    };
    for (const Case& c : cases) {
        CPipe p = Line({0, 10.0 * (c.heights.size() - 1)}, {0, 0});
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            p.sampleX.push_back(10.0 * i);
            p.sampleY.push_back(0);
        }
        p.UpdateNaturalProfile([&](double x, double) { return c.heights[std::lround(x / 10)]; });
        ExpectNear(p.naturalHeights, c.filled);
        EXPECT_EQ(p.naturalChainages.size(), c.heights.size()) << c.description;
    }
}

TEST(PipeProfiles, TheNaturalProfileFromTheGround)
{
    const auto ground = [](double x, double y) { return 100 + 0.01 * x + 0.02 * y; };
    const auto nowhere = [](double, double) { return kNoValue; };
    CPipe p = Line({0, 30}, {0, 0});
    // Samples repeated at one place give one profile point.
    p.sampleX = {0, 10, 10.0005, 20, 30};
    p.sampleY = {0, 0, 0, 0, 0};
    p.UpdateNaturalProfile(ground);
    ExpectNear(p.naturalChainages, {0, 10, 20, 30});
    ExpectNear(p.naturalHeights, {100, 100.1, 100.2, 100.3});

    // Wholly off the surface: the profile the pipe has stays.
    p.naturalChainages = {0, 30};
    p.naturalHeights = {50, 51};
    p.UpdateNaturalProfile(nowhere);
    ExpectNear(p.naturalHeights, {50, 51});
    // A new pipe off the surface gets a profile of missing heights.
    CPipe fresh = Line({0, 30}, {0, 0});
    fresh.SampleAlignment(10);
    fresh.UpdateNaturalProfile(nowhere);
    ExpectNear(fresh.naturalChainages, {0, 10, 30});
    ExpectNear(fresh.naturalHeights, {kNoValue, kNoValue, kNoValue});
    // A locked pipe keeps its profile.
    p.SetLocked(true);
    p.UpdateNaturalProfile(ground);
    ExpectNear(p.naturalHeights, {50, 51});
}

TEST(PipeProfiles, HeightsAtAChainageAndAtAPoint)
{
    platform::ScopedPrompt prompt;
    CPipe p = Line({0, 100}, {0, 0});
    p.naturalChainages = {0, 10, 20, 30};
    p.naturalHeights = {kNoValue, 5, 6, 8};
    p.designChainages = {0, 50, 100};
    p.designHeights = {10, 9, 7};
    struct Case {
        double chainage, natural, design;
    };
    const Case cases[] = {
        {-5, 4, 10},             // clamped to the first point; a missing start extrapolates
        {5, 4.5, 9.9},           // from the next segment
        {15, 5.5, 9.7},          //
        {25, 7, 9.5},            //
        {40, 8, 9.2},            // past the natural profile: its last height
        {100.0005, 8, 6.99998},  // within 0.001 of the last node: the last segment
        {100.002, 8, 7},         // beyond: the last node
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(p.GetNaturalHeightAt(c.chainage), c.natural, 1e-9) << c.chainage;
        EXPECT_NEAR(p.GetDesignHeightAt(c.chainage), c.design, 1e-9) << c.chainage;
    }
    // A missing end height makes its segment answer no value.
    p.naturalHeights = {4, kNoValue, 6, 8};
    EXPECT_EQ(p.GetNaturalHeightAt(5), kNoValue);
    // Every height missing, one point, or none: no value, and nothing shown.
    p.naturalHeights = {kNoValue, kNoValue, kNoValue, kNoValue};
    EXPECT_EQ(p.GetNaturalHeightAt(15), kNoValue);
    p.naturalChainages = p.naturalHeights = {3};
    EXPECT_EQ(p.GetNaturalHeightAt(0), kNoValue);
    p.naturalChainages.clear();
    p.naturalHeights.clear();
    EXPECT_EQ(p.GetNaturalHeightAt(0), kNoValue);
    EXPECT_EQ(prompt->MessageCount(), 0u);

    // At a point: its chainage, clamped to the nodes.
    EXPECT_NEAR(p.GetDesignHeightAtPoint(25, 3), 9.5, 1e-9);
    EXPECT_NEAR(p.GetDesignHeightAtPoint(50, 40), 7, 1e-9);  // off the pipe: the last node
    CPipe bare = Line({0, 100}, {0, 0});
    EXPECT_EQ(bare.GetDesignHeightAt(10), kNoValue);
    EXPECT_EQ(bare.GetDesignHeightAtPoint(10, 0), kNoValue);
}

TEST(PipeProfiles, DiameterBreaksInChainageOrder)
{
    // Two size runs of 30 and 20 on a 50 long pipe: breaks at 0, 30 and 50;
    // the vertex at 50 adds nothing.
    CPipe p = Line({0, 50}, {0, 0});
    p.designChainages = {0, 50};
    p.designHeights = {10, 9};
    p.sizeRunLengths = {30, 20};
    p.sizeRunColours = {0x0000FF, 0x00FF00};
    V y, x, h;
    std::vector<std::uint32_t> colours;
    p.GetDiameterBreaks(y, x, h, colours);
    ExpectNear(x, {0, 30, 50});
    ExpectNear(y, {0, 0, 0});
    ExpectNear(h, {10, 9.4, 9});
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0x00FF00}));

    // A bent pipe with one run: each vertex takes the colour before it; the
    // northings come first. A zig-zag vertex takes its own chainage's height.
    CPipe bent = Line({0, 20, 20, 0}, {0, 0, 2, 2});
    bent.designChainages = {0, 42};
    bent.designHeights = {10, 5.8};
    bent.sizeRunLengths = {21};
    bent.sizeRunColours = {0xABCDEF};
    y.clear(), x.clear(), h.clear(), colours.clear();
    bent.GetDiameterBreaks(y, x, h, colours);
    ExpectNear(x, {0, 20, 20, 20, 0});
    ExpectNear(y, {0, 0, 1, 2, 2});
    ExpectNear(h, {10, 8, 7.9, 7.8, 5.8});
    EXPECT_EQ(colours, (std::vector<std::uint32_t>(5, 0xABCDEF)));

    // Without runs every vertex is blue.
    CPipe plain = Line({0, 10}, {0, 0});
    colours.clear();
    plain.GetDiameterBreaks(y, x, h, colours);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFF0000, 0xFF0000}));
}

// A job with the surface parts, for the fills that reach the document (its
// unit and its first natural surface).
using PipeProfilesJob = jobtest::SurfaceJobTest;

TEST_F(PipeProfilesJob, FillingFromHeights)
{
    // Reversed: the vertices run backwards and both profiles from the new
    // outlet. Without a surface the given heights stay the natural profile.
    CPipe p;
    p.ApplyAllDefaults();
    ASSERT_TRUE(p.CreateFromHeights(*m_doc, {0, 30, 30}, {0, 0, 40}, {10, 11, 12}, "lat", 2, true));
    EXPECT_EQ(p.name, "lat");
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(p.alignmentX, (V{30, 30, 0}));
    EXPECT_EQ(p.alignmentY, (V{40, 0, 0}));
    ExpectNear(p.designChainages, {0, 40, 70});
    ExpectNear(p.designHeights, {12, 11, 10});
    ExpectNear(p.naturalChainages, {0, 40, 70});
    ExpectNear(p.naturalHeights, {12, 11, 10});
    EXPECT_EQ(p.nodeFlags, (std::vector<std::uint8_t>{0, 0, 0}));
    ExpectNear(SampleChainages(p), {0, 10, 20, 40, 50, 70});
    // The lateral defaults.
    EXPECT_EQ(p.idealDepth, 0.3);
    EXPECT_EQ(p.maxDepth, 0.1);

    // Two vertices 0.004 apart: the first goes, both profile points stay.
    CPipe q;
    ASSERT_TRUE(q.CreateFromHeights(*m_doc, {0, 20, 20.004}, {0, 0, 0}, {1, 2, 3}, "m", 0, false));
    EXPECT_EQ(q.alignmentX, (V{0, 20.004}));
    EXPECT_EQ(q.designChainages.size(), 3u);
    EXPECT_EQ(q.nodeFlags.size(), 2u);
    // Fewer than two vertices: nothing changes.
    EXPECT_FALSE(q.CreateFromHeights(*m_doc, {5}, {5}, {1}, "x", 1, false));
    EXPECT_EQ(q.name, "m");

    // An import: design and natural heights, in the given order; feet jobs
    // sample every 30.
    m_doc->m_nLengthUnit2 = 1;
    CPipe imported;
    ASSERT_TRUE(imported.CreateFromImport(*m_doc, {0, 0, 0}, {0, 70, 100}, {9, 8.5, 8}, {10, 10.7},
                                          "imp", 1));
    ExpectNear(imported.designHeights, {9, 8.5, 8});
    ExpectNear(imported.designChainages, {0, 70, 100});
    // A missing third natural height is filled along the first two.
    ExpectNear(imported.naturalHeights, {10, 10.7, 11});
    ExpectNear(SampleChainages(imported), {0, 30, 70, 100});
}

// The bundled sample survey, its natural surface formed, and a pipe across
// it that leaves the surface at its far end.
TEST_F(PipeProfilesJob, NaturalProfileAcrossTheSampleSurfaceIsItsHeightAtEverySample)
{
    ASSERT_GE(pipetest::LoadSampleField(*m_doc), 0) << m_prompt->LastText();

    CPipe p;
    ASSERT_TRUE(p.CreateFromHeights(*m_doc, {401300, 401700, 401900, 402300},
                                    {6123450, 6123700, 6123650, 6123650},
                                    {kNoValue, kNoValue, kNoValue, kNoValue}, "main", 0, false));
    FormTri& model = *surface::GetWorkingModel(*m_doc);
    const V c = SampleChainages(p);
    ASSERT_EQ(p.naturalHeights.size(), c.size());
    ExpectNear(p.naturalChainages, c, 1e-6);
    std::size_t on = 0, off = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double ground = model.HeightAt(p.sampleX[i], p.sampleY[i]);
        if (!pipes::IsNoValue(ground)) {
            ++on;
            EXPECT_NEAR(p.naturalHeights[i], ground, 1e-9) << i;
            EXPECT_NEAR(p.GetNaturalHeightAt(c[i]), ground, 1e-6) << i;
            continue;
        }
        // Past the surface's edge: along the line of the two heights before.
        ++off;
        ASSERT_GE(i, 2u);
        const double h1 = p.naturalHeights[i - 2], h2 = p.naturalHeights[i - 1];
        EXPECT_NEAR(p.naturalHeights[i], h1 + (c[i] - c[i - 2]) / (c[i - 1] - c[i - 2]) * (h2 - h1),
                    1e-6)
            << i;
    }
    EXPECT_GT(on, 50u);
    EXPECT_GT(off, 5u);
    // The heights given for the vertices were all missing: the design profile
    // keeps them, as given.
    EXPECT_EQ(p.designHeights.size(), 4u);
}

}  // namespace

}  // namespace pipe_profiles_test
