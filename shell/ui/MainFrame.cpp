#include "shell/ui/MainFrame.h"

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "brantlow", wxDefaultPosition, wxSize(1280, 800))
{
    CreateStatusBar();
}
