// What the program's ribbon offers: every command of the ribbon's table can be
// reached on the ribbon the program builds (a button, or an entry of a
// button's drop-down menu), and shows enabled or disabled as the job's state
// says: without a job, with a job and nothing in it, and with a job whose
// surface has triangles.
#include "tests/ui/ShellTestSupport.h"

#include "document/ui/BrantlowDocument.h"
#include "shell/RibbonTable.h"
#include "shell/ui/Ribbon.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace ribbon_offer_test {

namespace {

// The commands of one form: what its buttons send and what the entries of
// its drop-down menus send, with where they are.
struct Offered {
    std::map<int, std::string> buttons;  // command, "tab/panel/label"
    std::map<int, std::string> entries;  // command, "tab/panel/label > entry"
    std::set<int> menuResources;
};

void CollectEntries(const std::vector<shell::MenuEntry>& menu, const std::string& where,
                    std::map<int, std::string>& entries)
{
    for (const auto& entry : menu) {
        if (entry.IsSeparator()) continue;
        if (!entry.submenu.empty())
            CollectEntries(entry.submenu, where + " > " + entry.label, entries);
        else
            entries.emplace(entry.id, where + " > " + entry.label);
    }
}

Offered OfferedBy(bool job)
{
    Offered offered;
    for (const auto& category : shell::Form(job))
        for (const auto& panel : category.panels)
            for (const auto& element : panel.elements) {
                const std::string where = category.label + "/" + panel.label + "/" + element.label;
                switch (element.kind) {
                case shell::ElementKind::Button:
                case shell::ElementKind::ComboBox:
                    offered.buttons.emplace(element.id, where);
                    break;
                case shell::ElementKind::MenuButton:
                    offered.menuResources.insert(element.menuResource);
                    CollectEntries(element.menu, where, offered.entries);
                    break;
                }
            }
    return offered;
}

// The commands the entries of a built drop-down menu send.
void CommandsOfMenu(const CBrantlowRibbon& ribbon, const wxMenu& menu, std::set<int>& commands)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu())
            CommandsOfMenu(ribbon, *item->GetSubMenu(), commands);
        else
            commands.insert(ribbon.CommandOfMenuItem(item->GetId()));
    }
}

// What a job with neither drains nor outlets nor a selection cannot run,
// with or without a surface: each command waits for what it acts on.
const std::map<int, const char*>& DisabledInANewJob()
{
    static const std::map<int, const char*> disabled = {
        {32917, "Sections: no drains selected"},
        {32918, "Recalculate: no drains"},
        {32920, "Merge Drain: no current drain"},
        {32921, "Unmerge Drain: no current drain"},
        {32930, "Volumes: no current drain"},
        {33380, "Create Links: no current drain"},
        {33383, "Insert Node: no current drain"},
        {33415, "Unmerge All: no drains"},
        {33447, "Recalculate All: no drains"},
        {33449, "Measure Drain: no current drain"},
        {33459, "Merge All: no drains"},
        {33418, "Outlet Grid: no outlets"},
        {33481, "Outlet UnGrid: no outlets"},
        {33482, "Outlet Grid All: no outlets"},
        {33475, "Measure Outlet: no current outlet"},
        {33035, "Swap Triangle Sides: two triangles are not selected"},
    };
    return disabled;
}

class RibbonOffer : public shelltest::ShellTest {
protected:
    // What the frame answers for a command's state, as the ribbon asks it.
    static bool Enabled(CMainFrame* frame, int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetSetEnabled() && event.GetEnabled();
    }

    // Every command of the form is on the ribbon as built: a button that
    // sends it, or an entry of a drop-down menu the ribbon pops up.
    static void ExpectEveryCommandReachable(CMainFrame* frame, const Offered& offered)
    {
        CBrantlowRibbon& ribbon = *frame->GetRibbon();
        for (const auto& [id, where] : offered.buttons) {
            if (id == shell::kSurfaceCombo)
                EXPECT_NE(ribbon.GetSurfaceCombo(), nullptr) << where;
            else
                EXPECT_FALSE(ribbon.FindButtons(id).empty()) << where << " (" << id << ")";
        }
        std::set<int> inMenus;
        for (int resource : offered.menuResources) {
            std::unique_ptr<wxMenu> menu(ribbon.CreateDropdownMenu(resource));
            ASSERT_NE(menu, nullptr) << resource;
            CommandsOfMenu(ribbon, *menu, inMenus);
        }
        for (const auto& [id, where] : offered.entries)
            EXPECT_TRUE(inMenus.count(id)) << where << " (" << id << ")";
    }

    // Each command shows enabled unless it is one of `disabled`; the ribbon's
    // buttons show what the frame answers.
    static void ExpectStates(CMainFrame* frame, const Offered& offered,
                             const std::map<int, const char*>& disabled)
    {
        CBrantlowRibbon& ribbon = *frame->GetRibbon();
        ribbon.RefreshCommandStates();
        std::ostringstream wrong;
        auto check = [&](int id, const std::string& where, bool shown) {
            const bool want = !disabled.count(id);
            if (shown != want)
                wrong << "\n  " << id << " " << where << ": " << (shown ? "enabled" : "disabled");
        };
        for (const auto& [id, where] : offered.buttons)
            check(id, where, ribbon.IsCommandEnabled(id));
        for (const auto& [id, where] : offered.entries) check(id, where, Enabled(frame, id));
        EXPECT_TRUE(wrong.str().empty())
            << "shown otherwise than the job's state says:" << wrong.str();
        // Nothing is listed as disabled that the form does not offer.
        for (const auto& [id, why] : disabled)
            EXPECT_TRUE(offered.buttons.count(id) || offered.entries.count(id)) << id << " " << why;
    }

    CBrantlowDocument* OpenEmptyJob(CMainFrame* frame)
    {
        auto* doc = dynamic_cast<CBrantlowDocument*>(
            wxGetApp().OpenDocumentFile(MakeJob("Home Paddock.qrvdat")));
        if (!doc) return nullptr;
        frame->AfterDocumentOpened();
        uitest::Pump(std::chrono::milliseconds(200));
        return doc;
    }

    CBrantlowDocument* OpenJobWithASurface(CMainFrame* frame)
    {
        CBrantlowDocument* doc = OpenEmptyJob(frame);
        if (!doc) return nullptr;
        CBrantlowDoc& job = doc->GetJob();
        uitest::AddGridPoints(job, 500000, 6200000, 4, 4, 20);
        job.m_points.RebuildIndexes(nullptr);
        std::vector<std::array<int, 3>> triangles;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int a = r * 4 + c + 1;
                triangles.push_back({a, a + 1, a + 5});
                triangles.push_back({a, a + 5, a + 4});
            }
        uitest::StoreSurface(job, 0, 1, "Surface1", triangles);
        surface::GetSurfaceList(job)->SetChanged(true);
        frame->UpdateSurfaceCombo();
        frame->SelectSurface(0);
        uitest::Pump(std::chrono::milliseconds(200));
        return doc;
    }
};

TEST_F(RibbonOffer, WithoutAJobEveryCommandOfTheNoJobFormIsThereAndEnabled)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->GetRibbon()->IsJobFormShown());
    const Offered offered = OfferedBy(false);
    EXPECT_EQ(offered.buttons.size(), 10u);
    ExpectEveryCommandReachable(frame, offered);
    ExpectStates(frame, offered, {});
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(frame, "RibbonOfferNoJob"));
}

TEST_F(RibbonOffer, WithAnEmptyJobEveryCommandIsThereAndShowsWhetherItCanRun)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenEmptyJob(frame), nullptr);
    ASSERT_TRUE(frame->GetRibbon()->IsJobFormShown());
    const Offered offered = OfferedBy(true);
    ExpectEveryCommandReachable(frame, offered);
    ExpectStates(frame, offered, DisabledInANewJob());
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(frame, "RibbonOfferEmptyJob"));
}

TEST_F(RibbonOffer, WithAJobAndASurfaceEveryCommandIsThereAndShowsWhetherItCanRun)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenJobWithASurface(frame), nullptr);
    ASSERT_TRUE(frame->GetRibbon()->IsJobFormShown());
    const Offered offered = OfferedBy(true);
    ExpectEveryCommandReachable(frame, offered);
    // A surface enables nothing the ribbon offers that an empty job lacks.
    ExpectStates(frame, offered, DisabledInANewJob());
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(frame, "RibbonOfferJobWithASurface"));
}

}  // namespace

}  // namespace ribbon_offer_test
