#include "tests/ui/UiTestSupport.h"

#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"

#include <gtest/gtest.h>

TEST(MainFrameUi, OpensWithProgramTitle)
{
    CMainFrame* frame = wxGetApp().CreateMainFrame();
    frame->Show(true);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "brantlow");
    frame->Destroy();
    uitest::Pump();
}
