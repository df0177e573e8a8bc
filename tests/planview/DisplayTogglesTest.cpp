// The plan view's display switches: the label-mode radio rule, the grid
// pair, plain switches, the position format in the settings, and the layers
// the next drawing pass draws after a switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "planview/DisplayToggles.h"
#include "planview/DrawingPass.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanLayers.h"
#include "platform/Settings.h"

using namespace planview;

namespace {

class DisplayTogglesTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        refs_ = {&numbers_,      &heights_,   &design_,   &difference_,  &codes_,
                 &descriptions_, &triangles_, &contours_, &edgeHeights_, &cutFill_,
                 &gridHeights_,  &images_,    &rotate_,   &points_};
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
    std::vector<int> CheckedLabels() const
    {
        std::vector<int> on;
        for (int id : {toggle::kPointNumbers, toggle::kHeights, toggle::kDesignHeights,
                       toggle::kDifferenceHeights, toggle::kCodes, toggle::kDescriptions})
            if (IsDisplayToggleChecked(refs_, id)) on.push_back(id);
        return on;
    }
    PlanDisplayFlags Flags() const
    {
        PlanDisplayFlags f;
        f.showTriangles = triangles_;
        f.showContours = contours_;
        f.showImages = images_;
        return f;
    }
    std::vector<PlanLayer> Scene() const
    {
        std::vector<PlanLayer> layers;
        for (int i = 1; i <= kPlanLayerCount; ++i)
            if (SceneLayerEnabled(static_cast<PlanLayer>(i), Flags(), 0))
                layers.push_back(static_cast<PlanLayer>(i));
        return layers;
    }

    bool numbers_ = false, heights_ = false, design_ = false, difference_ = false;
    bool codes_ = false, descriptions_ = false, triangles_ = false, contours_ = true;
    bool edgeHeights_ = false, cutFill_ = true, gridHeights_ = false, images_ = true;
    bool rotate_ = false, points_ = true;
    DisplayToggleRefs refs_;
};

TEST_F(DisplayTogglesTest, OneLabelModeAtMostAndItsOwnCommandSwitchesItOff)
{
    ApplyDisplayToggle(refs_, toggle::kPointNumbers);
    ApplyDisplayToggle(refs_, toggle::kHeights);
    EXPECT_EQ(CheckedLabels(), (std::vector<int>{toggle::kHeights}));
    ApplyDisplayToggle(refs_, toggle::kHeights);
    EXPECT_TRUE(CheckedLabels().empty());
    ApplyDisplayToggle(refs_, toggle::kCodes);
    ApplyDisplayToggle(refs_, toggle::kDescriptions);
    ApplyDisplayToggle(refs_, toggle::kCodes);
    EXPECT_EQ(CheckedLabels(), (std::vector<int>{toggle::kCodes}));
    // Difference heights redraws with erase, the others without.
    EXPECT_TRUE(ApplyDisplayToggle(refs_, toggle::kDifferenceHeights).erase);
    EXPECT_FALSE(ApplyDisplayToggle(refs_, toggle::kDesignHeights).erase);
}

TEST_F(DisplayTogglesTest, TheGridSwitchesExcludeEachOtherAndHeightsRecomputeTheGrid)
{
    ToggleOutcome out = ApplyDisplayToggle(refs_, toggle::kGridHeights);
    EXPECT_TRUE(gridHeights_);
    EXPECT_FALSE(cutFill_);
    EXPECT_TRUE(out.recomputeGrid);
    out = ApplyDisplayToggle(refs_, toggle::kGridHeights);
    EXPECT_FALSE(gridHeights_);
    EXPECT_FALSE(cutFill_);
    EXPECT_TRUE(out.recomputeGrid);
    out = ApplyDisplayToggle(refs_, toggle::kGridCutFill);
    EXPECT_TRUE(cutFill_);
    EXPECT_FALSE(out.recomputeGrid);
    EXPECT_TRUE(IsDisplayToggleChecked(refs_, toggle::kGridCutFill));
}

TEST_F(DisplayTogglesTest, ThePositionFormatIsASettingMissingMeaningEastNorth)
{
    EXPECT_TRUE(IsDisplayToggleChecked(refs_, toggle::kEastNorth));
    EXPECT_FALSE(IsDisplayToggleChecked(refs_, toggle::kDmsLatLon));
    const ToggleOutcome out = ApplyDisplayToggle(refs_, toggle::kDmsLatLon);
    EXPECT_TRUE(out.handled);
    EXPECT_FALSE(out.redraw);
    EXPECT_EQ(platform::CurrentSettings().GetInt("Options", "EastNorth", -1), 2);
    EXPECT_TRUE(IsDisplayToggleChecked(refs_, toggle::kDmsLatLon));
    ApplyDisplayToggle(refs_, toggle::kDecLatLon);
    EXPECT_EQ(PositionFormat(), 1);
    EXPECT_FALSE(IsDisplayToggleChecked(refs_, toggle::kEastNorth));
}

TEST_F(DisplayTogglesTest, EachLayerSwitchChangesWhatTheNextPassDraws)
{
    for (auto [id, layer] : {std::pair{toggle::kTriangles, PlanLayer::Triangles},
                             {toggle::kContours, PlanLayer::Contours},
                             {toggle::kImage, PlanLayer::BackgroundImages}}) {
        const std::vector<PlanLayer> before = Scene();
        const bool had = std::count(before.begin(), before.end(), layer) == 1;
        EXPECT_TRUE(ApplyDisplayToggle(refs_, id).redraw) << id;
        const std::vector<PlanLayer> after = Scene();
        EXPECT_EQ(std::count(after.begin(), after.end(), layer) == 1, !had) << id;
        EXPECT_EQ(after.size(), before.size() + (had ? -1 : 1)) << id;
        EXPECT_EQ(IsDisplayToggleChecked(refs_, id), !had) << id;
    }
    // The point crosses go and come back; the labels' layer stays, so the
    // scene is redrawn over without erasing.
    const ToggleOutcome off = ApplyDisplayToggle(refs_, toggle::kPoints);
    EXPECT_TRUE(off.redraw && !off.erase);
    EXPECT_FALSE(points_);
    EXPECT_FALSE(IsDisplayToggleChecked(refs_, toggle::kPoints));
    ApplyDisplayToggle(refs_, toggle::kPoints);
    EXPECT_TRUE(points_);
    // The rotated page is read by printing only: no redraw.
    EXPECT_FALSE(ApplyDisplayToggle(refs_, toggle::kRotateGdi).redraw);
    EXPECT_TRUE(rotate_);
}

TEST_F(DisplayTogglesTest, EverySwitchIsTheViewsOwnInTheMap)
{
    int count = 0;
    const int* ids = DisplayToggleIds(count);
    ASSERT_EQ(count, 17);
    for (int i = 0; i < count; ++i) {
        const PlanCommand* entry = FindPlanCommand(ids[i]);
        ASSERT_NE(entry, nullptr) << ids[i];
        EXPECT_EQ(entry->route, CommandRoute::View) << ids[i];
        EXPECT_TRUE(ApplyDisplayToggle(refs_, ids[i]).handled) << ids[i];
    }
    EXPECT_FALSE(ApplyDisplayToggle(refs_, 32925).handled);  // drains: their own subsystem
}

}  // namespace
