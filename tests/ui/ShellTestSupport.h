// Shared pieces of the shell's UI tests: a test that starts and stops the
// program's main frame with in-memory settings, a scripted prompt and a
// private folder for its jobs, and a screenshot of a frame's own pixels.
#pragma once

#include "tests/ui/UiTestSupport.h"

#include "platform/Messenger.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "tests/ui/TempJobFolder.h"

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// The frame's own pixels (a capture of the whole screen can show what an
// earlier test's frame left there); false when the file was not written.
inline bool SaveFrameScreenshot(wxWindow* frame, const std::string& name)
{
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    frame->Refresh();
    frame->Update();
    // A window of its own is taken whole from the screen, with its status
    // bar (the client area stops above it); any other window by its client.
    const bool topLevel = frame->IsTopLevel();
    const wxSize size = topLevel ? frame->GetSize() : frame->GetClientSize();
    wxBitmap shot(size.x, size.y);
    {
        wxMemoryDC mem(shot);
        if (topLevel) {
            wxScreenDC screen;
            const wxPoint at = frame->GetScreenPosition();
            mem.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
        } else {
            wxClientDC client(frame);
            mem.Blit(0, 0, size.x, size.y, &client, 0, 0);
        }
    }
    return shot.SaveFile(wxString::Format("%s/%s.png", BRANTLOW_SCREENSHOT_DIR, name),
                         wxBITMAP_TYPE_PNG);
}

class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(settings);
        ASSERT_TRUE(jobs.Make("shelltest"));
        dir = jobs.Dir() + "/";
    }
    void TearDown() override
    {
        Stop();
        platform::SetCurrentSettings(nullptr);
        jobs.Remove();
    }

    CMainFrame* Start(const std::vector<std::string>& args = {})
    {
        EXPECT_TRUE(wxGetApp().StartUp(args));
        uitest::Pump(std::chrono::milliseconds(300));
        return wxGetApp().GetMainFrame();
    }
    void Stop()
    {
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
    }
    // The messenger's sockets in the test's folder, so that the frame meets
    // no other test's program.
    void UsePrivateMessengerFolder()
    {
        std::filesystem::create_directory(dir + "sockets");
        std::filesystem::permissions(dir + "sockets", std::filesystem::perms::owner_all);
        platform::SetMessengerFolderForTesting(dir + "sockets");
    }
    // An empty job file in the test's folder.
    std::string MakeJob(const std::string& name)
    {
        EXPECT_TRUE(platform::Storage::CreateFile(dir + name));
        return dir + name;
    }

    std::shared_ptr<platform::MemorySettings> settings;
    platform::ScopedPrompt prompt;
    uitest::TempJobFolder jobs;
    std::string dir;
};

}  // namespace shelltest
