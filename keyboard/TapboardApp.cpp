// Tapboard: the on-screen keyboard that brantlow starts on tablets.
#include <wx/wx.h>

namespace {

class CTapboardFrame : public wxFrame
{
public:
    CTapboardFrame()
        : wxFrame(nullptr, wxID_ANY, "Tapboard", wxDefaultPosition, wxSize(640, 240),
                  wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP)
    {
    }
};

class CTapboardApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The base call parses the command line, and a false result from it ends the program
        // before any window exists.
        if (!wxApp::OnInit())
            return false;
        SetVendorName("Quillmar");
        SetAppName("Tapboard");
        // wxWidgets destroys a top-level window itself once it is closed, so nothing here deletes
        // the frame.
        auto* frame = new CTapboardFrame();
        frame->Show(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(CTapboardApp);
