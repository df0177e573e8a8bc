// Main of the UI tests: starts wx on the X display (xvfb-run provides one), runs the
// tests with an active event loop and saves a screenshot of the screen for every
// failing test.
#include "tests/ui/UiTestSupport.h"

#include "shell/ui/BrantlowApp.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/wx.h>

#include <thread>

// Defines the application object's factory but no main, since the main below has to handle the
// test arguments first. wxEntryStart creates the object without calling its OnInit.
wxIMPLEMENT_APP_NO_MAIN(CBrantlowApp);

namespace uitest {

void Pump(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The body runs at least once, so even a zero duration handles the events already waiting.
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

bool SaveScreenshot(const std::string& name)
{
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap shot(size.x, size.y);
    {
        // The inner block ends the memory DC, which releases the bitmap before it is saved.
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return shot.SaveFile(
        wxString(BRANTLOW_SCREENSHOT_DIR) + "/" + wxString::FromUTF8(name) + ".png",
        wxBITMAP_TYPE_PNG);
}

wxImage ClientImage(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    wxBitmap shot(size.x, size.y);
    {
        wxClientDC client(window);
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return shot.ConvertToImage();
}

bool SaveWindowShot(wxWindow* window, const std::string& name, std::chrono::milliseconds settle)
{
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    window->Refresh();
    // Update paints at once what Refresh has only marked, so the copy shows the new state even
    // with no settle time.
    window->Update();
    if (settle.count() > 0) Pump(settle);
    return ClientImage(window).SaveFile(
        wxString::Format("%s/%s.png", BRANTLOW_SCREENSHOT_DIR, name), wxBITMAP_TYPE_PNG);
}

}  // namespace uitest

namespace {

class ScreenshotOnFailure : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (!info.result()->Failed()) return;
        // Suite and test name together keep the pictures of different suites apart.
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (uitest::SaveScreenshot(name))
            fprintf(stderr, "screenshot saved: %s/%s.png\n", BRANTLOW_SCREENSHOT_DIR, name.c_str());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Takes the test options out of the argument list before wx parses the rest.
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest reads the list) needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start wxWidgets (no display?)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    int result = 1;
    {
        // The loop is active for all the tests and ends with this block, before wx is shut down.
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        // The listener list takes ownership, so the object is not deleted here.
        testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
        result = RUN_ALL_TESTS();
        // Windows left by the tests are destroyed and their deferred deletion pumped while the
        // loop is still active.
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        uitest::Pump();
    }
    wxEntryCleanup();
    return result;
}
