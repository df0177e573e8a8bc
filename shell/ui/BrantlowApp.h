// The application object of brantlow.
#pragma once

#include <wx/app.h>

class CMainFrame;

class CBrantlowApp : public wxApp
{
public:
    bool OnInit() override;

    // Builds the main frame; the program and the UI tests share this path.
    CMainFrame* CreateMainFrame();

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }

private:
    CMainFrame* m_pMainFrame = nullptr;
};

wxDECLARE_APP(CBrantlowApp);
