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

namespace display_toggles_test {

using namespace planview;

namespace {

class DisplayTogglesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fresh settings held in memory for each test. The position format starts out missing and
        // nothing is written to the user's own settings.
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // The pointers are matched to the members of DisplayToggleRefs by position. They share one
        // type, so two in the wrong order would still compile and switch the wrong display.
        m_refs = {&m_numbers,      &m_heights,   &m_design,   &m_difference,  &m_codes,
                  &m_descriptions, &m_triangles, &m_contours, &m_edgeHeights, &m_cutFill,
                  &m_gridHeights,  &m_images,    &m_rotate,   &m_points};
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
    // Asks about the six label modes alone, in a fixed order, so the result compares directly with
    // a list of ids.
    std::vector<int> CheckedLabels() const
    {
        std::vector<int> on;
        for (int id : {toggle::kPointNumbers, toggle::kHeights, toggle::kDesignHeights,
                       toggle::kDifferenceHeights, toggle::kCodes, toggle::kDescriptions})
            if (IsDisplayToggleChecked(m_refs, id)) on.push_back(id);
        return on;
    }
    // Built from the same variables that the switches change through m_refs. A switch therefore
    // shows in the next Scene call without a real view.
    PlanDisplayFlags Flags() const
    {
        PlanDisplayFlags f;
        f.showTriangles = m_triangles;
        f.showContours = m_contours;
        f.showImages = m_images;
        return f;
    }
    std::vector<PlanLayer> Scene() const
    {
        std::vector<PlanLayer> layers;
        // Layer numbers run from 1 to kPlanLayerCount inclusive.
        for (int i = 1; i <= kPlanLayerCount; ++i)
            if (SceneLayerEnabled(static_cast<PlanLayer>(i), Flags(), 0))
                layers.push_back(static_cast<PlanLayer>(i));
        return layers;
    }

    // The starting state matters to the tests: contours, cut and fill, images and points are on,
    // the rest are off.
    bool m_numbers = false, m_heights = false, m_design = false, m_difference = false;
    bool m_codes = false, m_descriptions = false, m_triangles = false, m_contours = true;
    bool m_edgeHeights = false, m_cutFill = true, m_gridHeights = false, m_images = true;
    bool m_rotate = false, m_points = true;
    DisplayToggleRefs m_refs;
};

TEST_F(DisplayTogglesTest, OneLabelModeAtMostAndItsOwnCommandSwitchesItOff)
{
    ApplyDisplayToggle(m_refs, toggle::kPointNumbers);
    ApplyDisplayToggle(m_refs, toggle::kHeights);
    EXPECT_EQ(CheckedLabels(), (std::vector<int>{toggle::kHeights}));
    // The command of the mode that is on turns it off and puts no other in its place, so having no
    // label mode is a valid state.
    ApplyDisplayToggle(m_refs, toggle::kHeights);
    EXPECT_TRUE(CheckedLabels().empty());
    ApplyDisplayToggle(m_refs, toggle::kCodes);
    ApplyDisplayToggle(m_refs, toggle::kDescriptions);
    ApplyDisplayToggle(m_refs, toggle::kCodes);
    EXPECT_EQ(CheckedLabels(), (std::vector<int>{toggle::kCodes}));
    // Difference heights redraws with erase, the others without.
    EXPECT_TRUE(ApplyDisplayToggle(m_refs, toggle::kDifferenceHeights).erase);
    EXPECT_FALSE(ApplyDisplayToggle(m_refs, toggle::kDesignHeights).erase);
}

TEST_F(DisplayTogglesTest, TheGridSwitchesExcludeEachOtherAndHeightsRecomputeTheGrid)
{
    ToggleOutcome out = ApplyDisplayToggle(m_refs, toggle::kGridHeights);
    EXPECT_TRUE(m_gridHeights);
    EXPECT_FALSE(m_cutFill);
    EXPECT_TRUE(out.recomputeGrid);
    out = ApplyDisplayToggle(m_refs, toggle::kGridHeights);
    EXPECT_FALSE(m_gridHeights);
    // Switching the grid heights off does not bring cut and fill back, so both may be off. They
    // exclude each other only when one is switched on.
    EXPECT_FALSE(m_cutFill);
    EXPECT_TRUE(out.recomputeGrid);
    out = ApplyDisplayToggle(m_refs, toggle::kGridCutFill);
    EXPECT_TRUE(m_cutFill);
    EXPECT_FALSE(out.recomputeGrid);
    EXPECT_TRUE(IsDisplayToggleChecked(m_refs, toggle::kGridCutFill));
}

TEST_F(DisplayTogglesTest, ThePositionFormatIsASettingMissingMeaningEastNorth)
{
    EXPECT_TRUE(IsDisplayToggleChecked(m_refs, toggle::kEastNorth));
    EXPECT_FALSE(IsDisplayToggleChecked(m_refs, toggle::kDmsLatLon));
    const ToggleOutcome out = ApplyDisplayToggle(m_refs, toggle::kDmsLatLon);
    EXPECT_TRUE(out.handled);
    // The choice goes to the settings and none of the drawing flags change, so no redraw is asked
    // for.
    EXPECT_FALSE(out.redraw);
    // The default of -1 would show a value that was never written. Degrees, minutes and seconds is
    // stored as 2 and decimal degrees as 1.
    EXPECT_EQ(platform::CurrentSettings().GetInt("Options", "EastNorth", -1), 2);
    EXPECT_TRUE(IsDisplayToggleChecked(m_refs, toggle::kDmsLatLon));
    ApplyDisplayToggle(m_refs, toggle::kDecLatLon);
    EXPECT_EQ(PositionFormat(), 1);
    EXPECT_FALSE(IsDisplayToggleChecked(m_refs, toggle::kEastNorth));
}

TEST_F(DisplayTogglesTest, EachLayerSwitchChangesWhatTheNextPassDraws)
{
    // Triangles start off and the other two on, so the loop covers switching on as well as off.
    for (auto [id, layer] : {std::pair{toggle::kTriangles, PlanLayer::Triangles},
                             {toggle::kContours, PlanLayer::Contours},
                             {toggle::kImage, PlanLayer::BackgroundImages}}) {
        const std::vector<PlanLayer> before = Scene();
        const bool had = std::count(before.begin(), before.end(), layer) == 1;
        EXPECT_TRUE(ApplyDisplayToggle(m_refs, id).redraw) << id;
        const std::vector<PlanLayer> after = Scene();
        EXPECT_EQ(std::count(after.begin(), after.end(), layer) == 1, !had) << id;
        // Exactly one layer comes or goes, so the switch has no side effect on the others. The -1
        // wraps round as an unsigned value and the sum still comes out one smaller.
        EXPECT_EQ(after.size(), before.size() + (had ? -1 : 1)) << id;
        EXPECT_EQ(IsDisplayToggleChecked(m_refs, id), !had) << id;
    }
    // The point crosses go and come back; the labels' layer stays, so the
    // scene is redrawn over without erasing.
    const ToggleOutcome off = ApplyDisplayToggle(m_refs, toggle::kPoints);
    EXPECT_TRUE(off.redraw && !off.erase);
    EXPECT_FALSE(m_points);
    EXPECT_FALSE(IsDisplayToggleChecked(m_refs, toggle::kPoints));
    ApplyDisplayToggle(m_refs, toggle::kPoints);
    EXPECT_TRUE(m_points);
    // The rotated page is read by printing only: no redraw.
    EXPECT_FALSE(ApplyDisplayToggle(m_refs, toggle::kRotateGdi).redraw);
    EXPECT_TRUE(m_rotate);
}

TEST_F(DisplayTogglesTest, EverySwitchIsTheViewsOwnInTheMap)
{
    int count = 0;
    const int* ids = DisplayToggleIds(count);
    // The 14 switches behind m_refs and the three position formats.
    ASSERT_EQ(count, 17);
    for (int i = 0; i < count; ++i) {
        const PlanCommand* entry = FindPlanCommand(ids[i]);
        // Must stop the test on failure, because the entry is dereferenced next.
        ASSERT_NE(entry, nullptr) << ids[i];
        EXPECT_EQ(entry->route, CommandRoute::View) << ids[i];
        EXPECT_TRUE(ApplyDisplayToggle(m_refs, ids[i]).handled) << ids[i];
    }
    // An id that is not a display switch comes back unhandled, which leaves the command to another
    // part of the program.
    EXPECT_FALSE(ApplyDisplayToggle(m_refs, 32925).handled);  // drains: their own subsystem
}

}  // namespace

}  // namespace display_toggles_test
