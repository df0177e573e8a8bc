// The plan window's own menu on the frame: there while a job window is open,
// each entry sending the command it carries and showing that command's state.
#include "tests/ui/PlanSampleViewTest.h"

#include <set>
#include <string>

#include "shell/PlanMenu.h"
#include "shell/ui/PlanMenuBar.h"

namespace {

class PlanMenuTest : public PlanSampleViewTest {
protected:
    static void Collect(const std::vector<shell::MenuEntry>& entries, std::vector<int>& ids)
    {
        for (const shell::MenuEntry& e : entries) {
            if (!e.submenu.empty()) Collect(e.submenu, ids);
            if (e.id) ids.push_back(e.id);
        }
    }
    static std::vector<int> AllCommands()
    {
        std::vector<int> ids;
        for (const shell::MenuPopup& popup : shell::PlanMenu()) Collect(popup.entries, ids);
        return ids;
    }
    // The menu of the bar's popups that holds `item`.
    static wxMenu* MenuOf(wxMenuItem* item) { return item ? item->GetMenu() : nullptr; }
};

TEST_F(PlanMenuTest, TheMenuStaysOnTheFrameAndAnswersWhileAJobIsOpen)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->GetMenuBar(), bar);
    ASSERT_EQ(bar->GetMenuCount(), shell::PlanMenu().size());
    for (size_t i = 0; i < shell::PlanMenu().size(); ++i)
        EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), shell::PlanMenu()[i].label);
    wxMenuItem* contours = bar->FindCommandItem(32787);
    ASSERT_NE(contours, nullptr);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_FALSE(contours->IsEnabled()) << "no plan window to show them in";

    ASSERT_NE(OpenSample(), nullptr);
    EXPECT_EQ(frame->GetPlanMenu(), bar);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsEnabled());
    uitest::SaveScreenshot("PlanMenuOnTheFrame");

    ASSERT_TRUE(frame->RunCommand(33381));  // File, Close
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(frame->GetMenuBar(), bar);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_FALSE(contours->IsEnabled());
}

TEST_F(PlanMenuTest, EveryEntryIsAnsweredAndDesignContoursFollowsItsCheck)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);

    // Every entry reaches a handler of the program: none is left enabled
    // for a command that nothing would run.
    std::set<int> unanswered;
    for (int id : AllCommands()) {
        ASSERT_NE(bar->FindCommandItem(id), nullptr) << id;
        wxUpdateUIEvent update(id);
        update.SetEventObject(frame);
        frame->ProcessWindowEvent(update);
        if (!update.GetSetEnabled()) unanswered.insert(id);
    }
    EXPECT_TRUE(unanswered.empty()) << "first unanswered: " << *unanswered.begin();

    wxMenuItem* contours = bar->FindCommandItem(32787);
    ASSERT_NE(contours, nullptr);
    ASSERT_TRUE(contours->IsCheckable());
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsEnabled());
    EXPECT_FALSE(contours->IsChecked());

    // Choosing the entry sends 32787: the display goes on and the entry
    // shows its check the next time its popup opens.
    wxCommandEvent chosen(wxEVT_MENU, contours->GetId());
    chosen.SetEventObject(MenuOf(contours));
    MenuOf(contours)->ProcessEvent(chosen);
    for (int i = 0; i < 100 && !view->m_showDesignContours; ++i)
        uitest::Pump(std::chrono::milliseconds(30));
    EXPECT_TRUE(view->m_showDesignContours);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsChecked());
}

}  // namespace
