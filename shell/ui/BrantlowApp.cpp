#include "shell/ui/BrantlowApp.h"

#include "shell/ui/MainFrame.h"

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

    CMainFrame* frame = CreateMainFrame();
    frame->Maximize(true);
    frame->Show(true);
    return true;
}
