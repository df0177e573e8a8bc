// The plan window's own menu on the frame: there while a job window is open,
// each entry sending the command it carries and showing that command's state.
#include "tests/ui/PlanSampleViewTest.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "shell/PlanMenu.h"
#include "shell/ui/PlanMenuBar.h"
#include "tests/ui/DialogDriving.h"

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

TEST_F(PlanMenuTest, TheCommandsWithoutARibbonButtonRunFromTheirEntries)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);
    // The grade strings, plane and minimum-grade grading, the simplex
    // grading of the first section, the best fit of every section, the
    // height grid's ponds and the multi-surface Tillvane export.
    const int commands[] = {33247, 33255, 33246, 33250, 33252, 33256, 33261, 33257, 33259};
    for (int id : commands) {
        SCOPED_TRACE(id);
        wxMenuItem* item = bar->FindCommandItem(id);
        ASSERT_NE(item, nullptr) << "no menu entry";
        bar->UpdateStates(*MenuOf(item));
        EXPECT_TRUE(item->IsEnabled());
        // What the command shows: its dialog (closed again) or its message.
        // (Shared: a wait still looking after this command must not outlive it.)
        auto seen = std::make_shared<std::string>();
        std::string& shown = *seen;
        uitest::WhenModal([seen](wxDialog* d) {
            *seen = "dialog \"" + d->GetTitle().utf8_string() + "\"";
            d->EndModal(wxID_CANCEL);
        });
        m_prompt->Clear();
        const bool modifiedBefore = view->GetJob()->IsModified();
        view->GetJob()->SetModifiedFlag(false);
        wxCommandEvent chosen(wxEVT_MENU, item->GetId());
        chosen.SetEventObject(MenuOf(item));
        MenuOf(item)->ProcessEvent(chosen);
        for (int i = 0; i < 100 && shown.empty() && m_prompt->Count() == 0; ++i)
            uitest::Pump(std::chrono::milliseconds(30));
        if (shown.empty() && m_prompt->Count() > 0)
            shown = "message \"" + m_prompt->LastText() + "\"";
        if (shown.empty() && view->GetJob()->IsModified()) shown = "a changed job";
        EXPECT_FALSE(shown.empty()) << "choosing the entry ran nothing";
        std::printf("%d: %s\n", id, shown.c_str());
        if (modifiedBefore) view->GetJob()->SetModifiedFlag(true);
        // A dialog the command opened later than the wait is closed too.
        while (wxDialog* d = uitest::ModalDialog()) d->EndModal(wxID_CANCEL);
        uitest::Pump(std::chrono::milliseconds(100));
    }
}

}  // namespace
