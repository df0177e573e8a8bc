// The section along the section line: its samples, the gaps off the surface,
// the range (symmetric about a drain's centre line), and the line moved by
// Left and Right as a drain section and as a line drawn on the plan.
#include <gtest/gtest.h>

#include <cmath>

#include "drains/Drains.h"
#include "drains/SectionProfile.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::kNoValue;

TEST(SectionProfile, SamplesAlongTheLineWithGapsOffTheSurface)
{
    draintest::GroundView view([](double x, double) { return x < 80 ? 100 + 0.01 * x : kNoValue; });
    planview::SectionLine line;
    line.X = {0, 100};
    line.Y = {0, 0};
    drains::SectionProfile p = drains::BuildSectionProfile(line, view, nullptr);
    ASSERT_EQ(p.distances.size(), 200u);
    EXPECT_DOUBLE_EQ(p.distances[1], 0.5);
    EXPECT_LT(p.distances.back(), 100);
    EXPECT_NEAR(p.natural[20], 100.1, 1e-12);
    EXPECT_EQ(p.natural[170], kNoValue);
    EXPECT_EQ(p.drain[0], kNoValue);
    double d0, d1, h0, h1;
    ASSERT_TRUE(drains::SectionProfileRange(p, d0, d1, h0, h1));
    EXPECT_DOUBLE_EQ(d0, 0);
    EXPECT_NEAR(h1, 100 + 0.01 * 79.5, 1e-12);  // the missing heights widen nothing

    // A drain section starts at its offset and is drawn symmetric about 0.
    line.drainSection = true;
    line.startOffset = -12.5;
    line.X = {0, 20};
    p = drains::BuildSectionProfile(line, view, nullptr);
    ASSERT_TRUE(drains::SectionProfileRange(p, d0, d1, h0, h1));
    EXPECT_DOUBLE_EQ(p.distances.front(), -12.5);
    EXPECT_DOUBLE_EQ(d0, -12.5);
    EXPECT_DOUBLE_EQ(d1, 12.5);

    // A line of one point, or of no length, has no samples.
    line.X = {5, 5};
    line.Y = {5, 5};
    EXPECT_TRUE(drains::BuildSectionProfile(line, view, nullptr).distances.empty());
    line.X = {5};
    EXPECT_TRUE(drains::BuildSectionProfile(line, view, nullptr).distances.empty());
}

TEST(SectionProfile, BankCrossingsAreMarkedAtTheirNaturalHeight)
{
    // Ground only west of x = 80: a bank crossed there has no height to be
    // drawn at, and a bank that does not reach the line is not crossed.
    draintest::GroundView view([](double x, double) { return x < 80 ? 100 - 0.05 * x : kNoValue; });
    view.banks = {{30, -10, 30, 10}, {90, -10, 90, 10}, {50, 5, 50, 10}};
    planview::SectionLine line;
    line.X = {0, 100};
    line.Y = {0, 0};
    const drains::SectionProfile free = drains::BuildSectionProfile(line, view, nullptr);
    ASSERT_EQ(free.bankDistances, (std::vector<double>{30, 90}));
    EXPECT_DOUBLE_EQ(free.bankHeights[0], 98.5);
    EXPECT_EQ(free.bankHeights[1], kNoValue);

    // On a drain section the distances start at the line's offset, as the
    // samples do; the crossings leave the plot's range alone.
    line.drainSection = true;
    line.startOffset = -50;
    const drains::SectionProfile across = drains::BuildSectionProfile(line, view, nullptr);
    ASSERT_EQ(across.bankDistances, (std::vector<double>{-20, 40}));
    double d0, d1, h0, h1;
    ASSERT_TRUE(drains::SectionProfileRange(across, d0, d1, h0, h1));
    EXPECT_NEAR(h0, 100 - 0.05 * 79.5, 1e-9);
    EXPECT_DOUBLE_EQ(h1, 100);

    // A line of no length crosses nothing.
    line.X = {30, 30};
    EXPECT_TRUE(drains::BuildSectionProfile(line, view, nullptr).bankDistances.empty());
}

TEST(SectionProfile, LeftAndRightMoveTheLine)
{
    // A line drawn on the plan running east: Left moves it 10 north, Right
    // 30 south in a job in feet.
    planview::SectionLine line;
    line.X = {0, 100};
    line.Y = {0, 0};
    ASSERT_TRUE(drains::MoveSectionLine(line, nullptr, -1, true));
    EXPECT_NEAR(line.Y[0], 10, 1e-9);
    EXPECT_NEAR(line.Y[1], 10, 1e-9);
    EXPECT_NEAR(line.X[1], 100, 1e-9);
    ASSERT_TRUE(drains::MoveSectionLine(line, nullptr, 1, false));
    EXPECT_NEAR(line.Y[0], -20, 1e-9);

    // A drain section moves a station, not below the first.
    draintest::GroundView view([](double, double) { return 100.0; });
    drains::CDrains list;
    list.Add(draintest::MakeDrain({0, 0}, {0, 200}));
    list.GetDrain(0).BuildStations(view);
    list.m_Current = 0;
    ASSERT_TRUE(drains::DefineSectionFromDrain(line, list, 0));
    EXPECT_TRUE(line.drainSection);
    EXPECT_LT(line.startOffset, 0);
    ASSERT_TRUE(drains::MoveSectionLine(line, &list, -1, true));
    EXPECT_EQ(line.sectionNumber, 0);
    ASSERT_TRUE(drains::MoveSectionLine(line, &list, 1, true));
    EXPECT_EQ(line.sectionNumber, 1);
    double x1, y1, x2, y2, offset;
    ASSERT_TRUE(list.GetSectionLine(1, x1, y1, x2, y2, offset));
    EXPECT_EQ(line.X[0], x1);
    EXPECT_EQ(line.Y[1], y2);
    // Beyond the last station the line stays where it was.
    EXPECT_FALSE(drains::DefineSectionFromDrain(line, list, 10000));
    EXPECT_EQ(line.sectionNumber, 1);
}

}  // namespace
