// The "Data Thinning" dialog driven through its buttons: Check counts and
// changes nothing, OK thins, an abandoned Save As leaves the job alone, Cancel
// during a run stops it and closes with Cancel; and the Closest Point command.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/MinDistThinning.h"
#include "surface/SurfaceJobParts.h"
#include "surface/ui/MinDistDataThinningDlg.h"
#include "surface/ui/ModePropertySheet.h"
#include "surface/ui/ThinningCommands.h"
#include "tests/ui/TempJobFolder.h"

using surfaceui::RegisterThinningCommands;

namespace {

// Drives the thinning dialog on a small job in a temporary folder, with real button events but no
// user. SetUp opens the job and fills it with close pairs; Dialog builds the window, Press works
// its buttons and Live counts the points left. Tests that need the modal loop queue their presses
// with CallAfter before ShowModal, so the presses run once the dialog is up. Settings live in
// memory for the test, and the earlier ones are put back at the end.
class MinDistThinningDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("thin"));
        m_dir = m_jobs.Dir();
        m_previousSettings = platform::CurrentSettingsPtr();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        m_frame = new wxFrame(nullptr, wxID_ANY, "thinning");
        m_frame->Show();
        m_document = new CBrantlowDocument;
        ASSERT_TRUE(m_document->OnOpenDocument(m_dir + "/job.qrvdat"));
        // Pairs 0.3 apart: of each pair the higher number goes at 0.5.
        for (int k = 0; k < m_count / 2; ++k) {
            // For k = 3 this adds 1003 at 30.0 and 2003 at 30.3. The next pair starts at 40.0, far
            // beyond 0.5, so only partners within a pair are too close: 20 pairs, 20 points to
            // lose.
            Job().AddPoint("0", 1000 + k, 10.0 * k, 0, 5.0f, "GND", "", 0, 0, 0, 1e15f, 0, 0,
                           false);
            Job().AddPoint("0", 2000 + k, 10.0 * k + 0.3, 0, 5.0f, "GND", "", 0, 0, 0, 1e15f, 0, 0,
                           false);
        }
        // Done once after all points are in, before anything looks a point up by number.
        Job().m_points.RebuildIndexes(nullptr);
    }

    void TearDown() override
    {
        // The runner of a test may refer to its locals, which are gone by now, so it is dropped
        // first.
        surfaceui::SetDialogRunnerForTesting({});
        // SetUp can stop at its first ASSERT, before there is a document.
        if (m_document) {
            m_document->OnCloseDocument();
            delete m_document;
        }
        m_frame->Destroy();
        // Destroy only marks a top-level window for deletion; pumping lets that happen before the
        // settings are swapped back.
        uitest::Pump();
        platform::SetCurrentSettings(m_previousSettings);
        m_jobs.Remove();
    }

    CBrantlowDoc& Job() { return m_document->GetJob(); }

    // A deleted point keeps its record but has a negative number, so GetCount alone would still
    // include it.
    int Live()
    {
        int live = 0;
        for (int r = 0; r < Job().m_points.GetCount(); ++r)
            live += Job().m_points.GetPointNumber(r) >= 0;
        return live;
    }

    std::unique_ptr<CMinDistDataThinningDlg> Dialog()
    {
        auto dlg = std::make_unique<CMinDistDataThinningDlg>(Job(), m_frame);
        // The same presets the Closest Point command gives, where its test reads 1 and 40. They
        // are set on the thinning object, and TransferDataToWindow then copies them into the
        // controls.
        dlg->Thinning().m_createNewJob = 1;
        dlg->Thinning().m_existingSize = dlg->Thinning().m_newSize = Job().m_points.GetCount();
        dlg->TransferDataToWindow();
        // Never a real file dialog in a test.
        dlg->SetSaveAs([](CBrantlowDoc&, wxWindow*) { return false; });
        return dlg;
    }

    static void Press(wxDialog& dlg, int id)
    {
        wxWindow* button = dlg.FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        // The handler has finished when this returns, so a test can check the result on its next
        // line. For a run that means the whole run.
        button->ProcessWindowEvent(event);
    }

    static constexpr int m_count = 40;
    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::Settings> m_previousSettings;
    wxFrame* m_frame = nullptr;
    CBrantlowDocument* m_document = nullptr;
    platform::ScopedPrompt m_prompt;
};

// Presses Check twice and then OK with the new job box off, all within one modal session.
TEST_F(MinDistThinningDialogTest, CheckCountsThenOkThinsWithoutANewJob)
{
    auto dlg = Dialog();
    EXPECT_EQ(dlg->GetTitle(), "Data Thinning");
    EXPECT_EQ(dlg->ExistingSizeCtrl()->GetValue(), "40");
    EXPECT_FALSE(dlg->ExistingSizeCtrl()->IsEnabled());
    EXPECT_FALSE(dlg->NewSizeCtrl()->IsEnabled());
    EXPECT_TRUE(dlg->CreateNewJobCtrl()->GetValue());
    dlg->CallAfter([&] {
        dlg->MinDistanceCtrl()->SetValue("0.5");
        Press(*dlg, CMinDistDataThinningDlg::IDC_CHECK);
        // 40 less one from each of the 20 pairs. The count is only shown: all 40 points are still
        // live, so the second Check finds the same 20.
        EXPECT_EQ(dlg->NewSizeCtrl()->GetValue(), "20");
        EXPECT_EQ(Live(), 40);
        Press(*dlg, CMinDistDataThinningDlg::IDC_CHECK);
        EXPECT_EQ(dlg->NewSizeCtrl()->GetValue(), "20");
        dlg->CreateNewJobCtrl()->SetValue(false);
        Press(*dlg, wxID_OK);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    EXPECT_EQ(Live(), 20);
    EXPECT_GE(Job().m_points.FindPoint(1003, false), 0);
    EXPECT_EQ(Job().m_points.FindPoint(2003, false), -1);
}

// With the new job box on, OK has to save a copy before it deletes anything; when that fails the
// dialog stays open with all 40 points.
TEST_F(MinDistThinningDialogTest, AbandonedSaveAsLeavesTheOpenJobAlone)
{
    auto dlg = Dialog();
    int asked = 0;
    dlg->SetSaveAs([&](CBrantlowDoc&, wxWindow*) {
        ++asked;
        return false;
    });
    dlg->CallAfter([&] {
        dlg->MinDistanceCtrl()->SetValue("0.5");
        Press(*dlg, wxID_OK);
        // Still open, nothing removed, and it says why.
        EXPECT_TRUE(dlg->IsModal());
        EXPECT_EQ(dlg->ProgressTextCtrl()->GetValue(), CMinDistDataThinningDlg::kNotSaved);
        EXPECT_EQ(Live(), 40);
        Press(*dlg, wxID_CANCEL);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Live(), 40);
}

TEST_F(MinDistThinningDialogTest, SaveAsFirstThinsTheNewJobAndKeepsTheOldFile)
{
    const std::string original = Job().GetPathName();
    const std::string copy = m_dir + "/thinned";
    auto dlg = Dialog();
    dlg->SetSaveAs([&](CBrantlowDoc& doc, wxWindow*) { return doc.SaveAs(copy); });
    dlg->CallAfter([&] {
        dlg->MinDistanceCtrl()->SetValue("0.5");
        Press(*dlg, wxID_OK);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    EXPECT_EQ(Job().GetPathName(), copy + ".qrvdat");
    EXPECT_EQ(Live(), 20);
    // The dialog was built on this job, so it goes before the job is saved.
    dlg.reset();
    Job().OnFileSave();

    CBrantlowDoc old;
    // Read from disk into a separate document, so the 40 points counted are those of the file and
    // not of the job in memory.
    ASSERT_TRUE(old.OnOpenDocument(original));
    int live = 0;
    for (int r = 0; r < old.m_points.GetCount(); ++r) live += old.m_points.GetPointNumber(r) >= 0;
    EXPECT_EQ(live, 40);
}

TEST_F(MinDistThinningDialogTest, CancelDuringARunStopsItAndClosesWithCancel)
{
    // 1980 more pairs join the first 20, making 4000 points and a run long enough to be
    // interrupted. The second coordinate of 50 keeps them clear of the first row at 0, and their
    // numbers do not meet those in use.
    for (int k = 0; k < 1980; ++k) {
        Job().AddPoint("0", 5000 + k, 10.0 * k, 50, 5.0f, "GND", "", 0, 0, 0, 1e15f, 0, 0, false);
        Job().AddPoint("0", 8000 + k, 10.0 * k + 0.3, 50, 5.0f, "GND", "", 0, 0, 0, 1e15f, 0, 0,
                       false);
    }
    Job().m_points.RebuildIndexes(nullptr);
    // The user's presses arrive as events of the window system, which the
    // run lets through between points; a timer stands in for them here.
    struct Presser : wxEvtHandler {
        std::function<void()> action;
        wxTimer timer{this};
        Presser()
        {
            // The action is looked up when the timer fires, so it can be assigned after the object
            // is built.
            Bind(wxEVT_TIMER, [this](wxTimerEvent&) { action(); });
        }
    };
    {
        // Cancel while OK's run goes on: nothing deleted, the result is Cancel.
        auto dlg = Dialog();
        dlg->Thinning().m_createNewJob = 0;
        dlg->Thinning().m_minDistance = 0.5;
        Presser presser;
        bool wasRunning = false;
        presser.action = [&] {
            // Recorded because a Cancel before or after the run would end the dialog with the same
            // code; only this shows that the press fell within it.
            wasRunning = dlg->Thinning().IsRunning();
            // A second press during the run is refused.
            Press(*dlg, CMinDistDataThinningDlg::IDC_CHECK);
            Press(*dlg, wxID_CANCEL);
        };
        dlg->CallAfter([&] {
            // Started before the press, since Press does not return until the run is over.
            presser.timer.StartOnce(1);
            Press(*dlg, wxID_OK);
        });
        EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(wasRunning);
        EXPECT_EQ(dlg->ProgressTextCtrl()->GetValue(), CMinDistDataThinningDlg::kCancelled);
        EXPECT_EQ(Live(), 4000);
    }
    {
        // Cancel during Check: the timer closes the dialog once the run ended.
        auto dlg = Dialog();
        dlg->Thinning().m_minDistance = 0.5;
        Presser presser;
        bool wasRunning = false;
        presser.action = [&] {
            wasRunning = dlg->Thinning().IsRunning();
            Press(*dlg, wxID_CANCEL);
        };
        dlg->CallAfter([&] {
            presser.timer.StartOnce(1);
            Press(*dlg, CMinDistDataThinningDlg::IDC_CHECK);
            // The run has ended but the dialog is still up; this timer is what will end ShowModal.
            EXPECT_TRUE(dlg->IsCancelTimerRunning());
        });
        EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(wasRunning);
        EXPECT_EQ(Live(), 4000);
    }
}

// Text in place of a number must leave the new size at its preset of 40. OnCheck is called
// directly, so the dialog need not be shown.
TEST_F(MinDistThinningDialogTest, ABadDistanceIsRefused)
{
    auto dlg = Dialog();
    auto scripted = std::make_shared<platform::ScriptedPrompt>();
    platform::SetCurrentPrompt(scripted);
    dlg->MinDistanceCtrl()->SetValue("half a metre");
    dlg->OnCheck();
    EXPECT_EQ(dlg->NewSizeCtrl()->GetValue(), "40");
    EXPECT_EQ(Live(), 40);
    platform::SetCurrentPrompt(nullptr);
}

// Runs the registered command with a runner in place of ShowModal, so the dialog is filled in and
// confirmed without a modal loop.
TEST_F(MinDistThinningDialogTest, ClosestPointCommandThinsAndReloadsThePoints)
{
    RegisterThinningCommands();
    ASSERT_TRUE(kit::IsRegistered(surfaceui::kCommandClosestPointThinning));
    kit::Context context;
    context.frame = m_frame;
    context.document = m_document;
    int presets = -1;
    surfaceui::SetDialogRunnerForTesting([&](wxDialog& d) {
        auto& dlg = dynamic_cast<CMinDistDataThinningDlg&>(d);
        // Packs two presets into one number: box on and 40 points give 1 * 1000 + 40 = 1040. The
        // starting -1 would show that the runner was never called.
        presets = dlg.Thinning().m_createNewJob * 1000 + dlg.Thinning().m_existingSize;
        dlg.CreateNewJobCtrl()->SetValue(false);
        dlg.MinDistanceCtrl()->SetValue("0.5");
        dlg.OnOkButton();
        return dlg.GetReturnCode();
    });
    EXPECT_TRUE(kit::Run(surfaceui::kCommandClosestPointThinning, context));
    EXPECT_EQ(presets, 1040);
    // Reloaded: the deleted records are gone.
    EXPECT_EQ(Job().m_points.GetCount(), 20);
    // Equal to the record count, while right after a run in the dialog the deleted records still
    // stand in the table with negative numbers.
    EXPECT_EQ(Live(), 20);

    // A dialog that ends with Cancel changes nothing.
    surfaceui::SetDialogRunnerForTesting([](wxDialog&) { return int(wxID_CANCEL); });
    // Run is true after Cancel too: it tells that the command was carried out, not that points
    // were removed.
    EXPECT_TRUE(kit::Run(surfaceui::kCommandClosestPointThinning, context));
    EXPECT_EQ(Job().m_points.GetCount(), 20);
}

}  // namespace
