// The ribbon's command table: the tabs of both forms, what each form counts,
// the application menu, the quick-access lists and the font scaling. What the
// built ribbon offers in each state of the job is checked by the UI tests
// (tests/ui/RibbonOfferTest.cpp).
#include "shell/RibbonTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(RibbonTable, TabsOfBothForms)
{
    std::vector<std::string> noJob, job;
    for (const auto& c : shell::NoJobForm()) noJob.push_back(c.label);
    for (const auto& c : shell::JobForm()) job.push_back(c.label);
    EXPECT_EQ(noJob, (std::vector<std::string>{"&File", "Options", "Help"}));
    EXPECT_EQ(
        job, (std::vector<std::string>{"&File", "Import", "Export", "GPS", "Fields", "View",
                                       "Grading", "Contour", "Measure", "Tools", "Outlets", "Drain",
                                       "Banks", "Pipes", "Reports", "Window", "Keyboard", "Help"}));
}

TEST(RibbonTable, CountsOverBothForms)
{
    // Every element of the job form, plus what only the no-job form builds: the
    // category "Options" and the Exit appended to its panel "File".
    std::set<std::string> categories;
    int panels = 0, buttons = 0;
    for (const auto& c : shell::JobForm()) {
        categories.insert(c.label);
        panels += static_cast<int>(c.panels.size());
        for (const auto& p : c.panels)
            for (const auto& e : p.elements)
                buttons += e.kind == shell::ElementKind::ComboBox ? 0 : 1;
    }
    for (const auto& c : shell::NoJobForm()) {
        if (c.label == "&File") {
            EXPECT_EQ(c.panels.at(0).elements.size(), 4u);
            ++buttons;
        }
        if (c.label != "Options") continue;
        categories.insert(c.label);
        panels += static_cast<int>(c.panels.size());
        for (const auto& p : c.panels) buttons += static_cast<int>(p.elements.size());
    }
    EXPECT_EQ(categories.size(), 19u);
    // With the Reports tab's grading reports and plots and the AG3 export.
    EXPECT_EQ(panels, 74);
    EXPECT_EQ(buttons, 245);
}

TEST(RibbonTable, OutletsParametersAndInsertNodeBothSendParameters)
{
    int count = 0;
    for (const auto& c : shell::JobForm())
        for (const auto& p : c.panels)
            for (const auto& e : p.elements)
                if (e.id == 33419) {
                    EXPECT_EQ(c.label, "Outlets");
                    EXPECT_EQ(p.label, "Outlet");
                    ++count;
                }
    EXPECT_EQ(count, 2);
}

TEST(RibbonTable, EditModelSingleTriangleEntryNeverSendsClose)
{
    const auto menu = shell::MenuResource(314);
    ASSERT_FALSE(menu.empty());
    ASSERT_EQ(menu[0].submenu.size(), 1u);
    EXPECT_EQ(menu[0].submenu[0].label, "Select Drain Triangles");
    EXPECT_EQ(menu[0].submenu[0].id, 33413);
    for (const auto& e : menu) EXPECT_NE(e.id, 33381);
}

TEST(RibbonTable, ApplicationMenu)
{
    const auto& m = shell::ApplicationMenu();
    std::vector<std::string> got;
    for (const auto& item : m)
        got.push_back(std::to_string(item.id) + "|" + item.label + "|" +
                      std::to_string(item.level));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "57600|&New|0", "57601|&Open...|0", "57603|&Save|0", "57604|Save &As...|0",
                       "57607|&Print|0", "0|Preview and print the document|1", "57607|Print|1",
                       "57608|Quick Print|1", "57609|Print Preview|1", "0|Recent Documents|0",
                       "32883|Options|0", "57665|Exit|0"}));
    EXPECT_EQ(m[9].kind, shell::AppMenuKind::RecentFiles);
    EXPECT_EQ(m[10].kind, shell::AppMenuKind::BottomButton);
    EXPECT_EQ(m[11].kind, shell::AppMenuKind::BottomButton);
    EXPECT_TRUE(m[6].showDescription && m[7].showDescription && m[8].showDescription);
}

TEST(RibbonTable, QuickAccessLists)
{
    const auto def = shell::DefaultQuickAccess();
    EXPECT_EQ(def.size(), 26u);
    EXPECT_EQ(def[4], shell::kSurfaceCombo);
    EXPECT_EQ(shell::NoJobQuickAccess(), (std::vector<int>{57600, 57601, 57665}));
    // Every non-separator entry of the default list is carried by a job-form element.
    std::set<int> jobIds;
    for (const auto& c : shell::JobForm())
        for (const auto& p : c.panels)
            for (const auto& e : p.elements) jobIds.insert(e.id);
    for (int id : def) {
        if (id != 0) {
            EXPECT_TRUE(jobIds.count(id)) << id;
        }
    }
}

TEST(RibbonTable, FontScaling)
{
    EXPECT_EQ(shell::ScaleFontHeight(-12, 1), -16);
    EXPECT_EQ(shell::ScaleFontHeight(-12, 2), -14);
    EXPECT_EQ(shell::ScaleFontHeight(-12, 0), -12);
}

TEST(RibbonTable, KeyboardNumbersSkip36004)
{
    std::set<int> keys;
    for (int id : shell::CommandIds())
        if (id >= 36000 && id <= 36015) keys.insert(id);
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_FALSE(keys.count(36004));
}
