// The main window of brantlow.
#pragma once

#include <wx/frame.h>

class CMainFrame : public wxFrame
{
public:
    CMainFrame();
};
