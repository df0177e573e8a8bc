#include "shell/ui/BrantlowApp.h"

#include "shell/ui/MainFrame.h"

#include "platform/ui/WxPrompt.h"
#include "platform/ui/WxSettings.h"

CMainFrame* CBrantlowApp::CreateMainFrame()
{
    m_pMainFrame = new CMainFrame();
    SetTopWindow(m_pMainFrame);
    return m_pMainFrame;
}

bool CBrantlowApp::OnInit()
{
    // The command line is read by the program itself (import flags), not by wx's parser.
    SetVendorName("Quillmar");
    SetAppName("brantlow");
    platform::UseWxSettings();
    platform::UseWxPrompt();

    CMainFrame* frame = CreateMainFrame();
    frame->Maximize(true);
    frame->Show(true);
    return true;
}
