// The Tillvane export on the main frame of a program the guidance program
// started: after a checked export the path goes to the listening peer, and
// the program then closes through its normal close, which saves the changed
// job before anything is let go.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/GuidanceHandOff.h"
#include "export/ui/ExportTillvane.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Messenger.h"
#include "tests/ui/ShellTestSupport.h"

namespace {

namespace fs = std::filesystem;

class TillvaneHandOff : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directory(dir + "sockets");
        fs::permissions(dir + "sockets", fs::perms::owner_all);
        platform::SetMessengerFolderForTesting(dir + "sockets");
    }
    void TearDown() override
    {
        exportui::SetExportFileChooserForTesting(nullptr);
        Stop();
        platform::SetMessengerFolderForTesting("");
        ShellTest::TearDown();
    }
};

TEST_F(TillvaneHandOff, TheCloseAfterTheHandOffSavesTheChangedJob)
{
    std::atomic<bool> stop{false};
    std::string received;
    platform::Messenger peer;
    ASSERT_TRUE(peer.Listen(exportfmt::kGuidancePeer, [&](const platform::MessengerMessage& m) {
        if (m.code == exportfmt::kGuidancePathCode && !m.data.empty())
            received.assign(reinterpret_cast<const char*>(m.data.data()));
        return true;
    }));
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const std::string job = MakeJob("handed.qrvdat");
    auto* doc = dynamic_cast<CBrantlowDocument*>(wxGetApp().OpenDocumentFile(job));
    ASSERT_NE(doc, nullptr);
    frame->AfterDocumentOpened();
    uitest::Pump();
    // A change the job has not saved yet.
    doc->GetJob().AddPoint("0", 7, 500000.0, 6100000.0, 12.5f, "", "", 0, 1e15f, 1e15f, 13.0f, 0, 0,
                           true);
    doc->Modify(true);
    ASSERT_TRUE(doc->IsModified());

    const std::string exported = dir + "handed.brantlow";
    exportui::SetExportFileChooserForTesting(
        [&](wxWindow*, const std::string&, const std::string&) { return exported; });
    wxGetApp().m_bStartedWithImports = 1;   // as when started with /i
    prompt->Script(platform::Answer::Yes);  // return to the guidance program
    bool dialogShown = false;
    wxTimer robot;
    robot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CExportTillvane*>(w); d && d->IsShown() && !dialogShown) {
                dialogShown = true;
                d->CallAfter([d] {
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    ok.SetEventObject(d->FindWindow(wxID_OK));
                    d->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
                });
            }
    });
    robot.Start(30);
    std::thread listener([&] {
        while (!stop) peer.ProcessPending(20);
    });
    frame->RunCommand(32822);
    robot.Stop();
    uitest::Pump();
    stop = true;
    listener.join();

    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(prompt->Saw(exportfmt::kReturnQuestion));
    EXPECT_EQ(received, exported);
    // The frame closed as the user's close does, and the job was saved first.
    EXPECT_EQ(wxGetApp().GetMainFrame(), nullptr);
    CBrantlowDoc reader;
    ASSERT_TRUE(reader.OnOpenDocument(job));
    EXPECT_EQ(reader.m_points.GetCount(), 1);
    EXPECT_EQ(reader.m_points.GetPointNumber(0), 7);
}

}  // namespace
