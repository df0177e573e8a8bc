// The colours page's band defaults and the point ranges made from a
// selection of points.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Canvas.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceParams.h"

using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::kSurfacePonding;
using surface::SurfaceKind;

namespace {

using surface::kEditedBandCount;

// In the equal steps each band ends at its upper limit: (19 - 10) / 9 = 1 gives 11 up to 19.
// Across zero, the level band runs from -0.05 to 0.05. Above it the steps are (0.85 - 0.05) / 4 =
// 0.2 and below it 0.125.
TEST(ShadeBandsDefaultsTest, DefaultBandsByModeAndKind)
{
    struct Case {
        int mode;
        SurfaceKind kind;
        double m, M;
        double expected[kEditedBandCount];
    } cases[] = {
        // Natural 10..19: equal steps 11 .. 19.
        {3, kSurfaceNatural, 10, 19, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // Difference -0.45..0.85: spread about the level band.
        {0,
         kSurfaceDifference,
         -0.45,
         0.85,
         {-0.425, -0.3, -0.175, -0.05, 0.05, 0.25, 0.45, 0.65, 0.85}},
        // A difference surface wholly below 0 takes equal steps.
        {0, kSurfaceDifference, -1.0, -0.1, {-0.9, -0.8, -0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.1}},
        // Slope modes whatever the surface.
        {2, kSurfaceNatural, 10, 19, {0.1, 0.3, 0.5, 1, 2, 5, 10, 12, 9999}},
        {5, kSurfacePonding, 10, 19, {0.1, 0.3, 0.5, 1, 2, 5, 10, 12, 9999}},
        // Ponding depths.
        {3, kSurfacePonding, 0, 1, {-0.15, -0.13, -0.11, -0.09, -0.07, -0.05, -0.03, -0.01, 10}},
    };
    for (const auto& tc : cases) {
        double heights[kEditedBandCount] = {};
        std::uint32_t colours[kEditedBandCount];
        // 7 is a marker. Where it survives, DefaultBands has left the caller's colours alone.
        for (auto& c : colours) c = 7;
        surface::DefaultBands(tc.mode, tc.kind, tc.m, tc.M, heights, colours);
        // The steps are fractions such as 0.1 that have no exact binary form, hence the tolerance.
        for (int k = 0; k < kEditedBandCount; ++k)
            EXPECT_NEAR(heights[k], tc.expected[k], 1e-9)
                << "mode " << tc.mode << " kind " << tc.kind << " band " << k;
        // Both conditions are needed: the ponding case in mode 5 takes the slope limits and keeps
        // its colours.
        const bool pondColours = tc.kind == kSurfacePonding && tc.mode == 3;
        EXPECT_EQ(colours[0], pondColours ? platform::MakeColour(0, 51, 102) : 7u);
        EXPECT_EQ(colours[8], pondColours ? platform::MakeColour(255, 0, 0) : 7u);
    }
}

// Samples the two ends and two bands between. The last two share full red, and the step between
// them is the fall of green and blue from 55 to 0.
TEST(ShadeBandsDefaultsTest, BuiltInColoursRunFromBlueToRed)
{
    std::uint32_t colours[kEditedBandCount];
    surface::BuiltInBandColours(colours);
    EXPECT_EQ(colours[0], platform::MakeColour(0, 0, 255));
    EXPECT_EQ(colours[3], platform::MakeColour(0, 128, 0));
    EXPECT_EQ(colours[7], platform::MakeColour(255, 55, 55));
    EXPECT_EQ(colours[8], platform::MakeColour(255, 0, 0));
}

// The numbers are sorted, then a run grows while the next number is one more than the last. 3, 4,
// 5 give 3 to 5, and 7 stands alone as 7 to 7. A repeated number does not continue a run, so 5, 5
// gives two ranges.
TEST(ShadeBandsDefaultsTest, SelectedPointsBecomeRunsOfRanges)
{
    struct Case {
        std::vector<std::int32_t> selected;
        std::vector<std::int32_t> sorted;
        std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    } cases[] = {
        {{7, 3, 4, 5, 10, 11}, {3, 4, 5, 7, 10, 11}, {{3, 5}, {7, 7}, {10, 11}}},
        {{5, 5}, {5, 5}, {{5, 5}, {5, 5}}},
        // An empty selection leaves no range, so every point is admitted.
        {{}, {}, {}},
        // Point 0 starts a run of its own.
        {{1, 0, 2}, {0, 1, 2}, {{0, 2}}},
        {{0}, {0}, {{0, 0}}},
    };
    for (auto& tc : cases) {
        CSurfaceParams s;
        // A point range, a code range and a layer are put in first to show that the selection
        // replaces the one and clears the other two.
        s.AddPointRange(1, 100, 0, true);
        s.AddCodeRange("A", "B", 1, true);
        s.AddLayer("L", 1, true);
        // Adding the entries above may count as a change, so the mark is cleared. IsModified at
        // the end then speaks for the selection call alone, even when the selection is empty.
        s.ClearModified();
        // The call sorts the list it is given in place, so it gets a copy and the table stays as
        // written.
        std::vector<std::int32_t> selected = tc.selected;
        s.SetPointRangesFromSelection(selected);
        EXPECT_EQ(selected, tc.sorted);
        EXPECT_EQ(s.GetCodeRangeCount(), 0);
        EXPECT_EQ(s.GetLayerCount(), 0);
        // Stops the test here on a wrong count, before the loop asks for ranges that do not exist.
        ASSERT_EQ(s.GetPointRangeCount(), static_cast<int>(tc.ranges.size()));
        for (std::size_t i = 0; i < tc.ranges.size(); ++i) {
            EXPECT_EQ(s.GetPointRangeFrom(static_cast<int>(i)), tc.ranges[i].first);
            EXPECT_EQ(s.GetPointRangeTo(static_cast<int>(i)), tc.ranges[i].second);
            EXPECT_EQ(s.GetPointRangeStatus(static_cast<int>(i)), 1);
        }
        EXPECT_TRUE(s.IsModified());
    }
}

}  // namespace
