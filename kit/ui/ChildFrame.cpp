#include "kit/ui/ChildFrame.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "kit/ui/FrameServices.h"

CChildFrame::CChildFrame(wxWindow* notebook, wxView* view)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxNO_BORDER),
      m_view(view)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetViewWindow(wxWindow* window)
{
    m_viewWindow = window;
    GetSizer()->Add(window, 1, wxEXPAND);
    Layout();
}

namespace {

class CPlanCanvas : public wxWindow {
public:
    CPlanCanvas(wxWindow* parent, wxView* view)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
          m_view(view)
    {
        SetBackgroundColour(*wxWHITE);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (m_view) m_view->OnDraw(&dc);
        });
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            if (m_view) m_view->Activate(true);
            e.Skip();
        });
    }
    void Detach() { m_view = nullptr; }

private:
    wxView* m_view;
};

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CPlanPlaceholderView, wxView);

bool CPlanPlaceholderView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) return false;
    auto* page = new CChildFrame(frame->GetJobNotebookWindow(), this);
    page->SetViewWindow(new CPlanCanvas(page, this));
    SetFrame(page);
    frame->AddJobWindow(page, wxFileName(doc->GetFilename()).GetName());
    Activate(true);
    return true;
}

void CPlanPlaceholderView::OnDraw(wxDC*) {}

bool CPlanPlaceholderView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow)) return false;
    Activate(false);
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame())) {
        if (auto* canvas = dynamic_cast<CPlanCanvas*>(page->GetViewWindow())) canvas->Detach();
        page->DetachView();
        SetFrame(nullptr);
        if (kit::IFrameServices* frame = kit::GetFrameServices(); frame && deleteWindow)
            frame->RemoveJobWindow(page);
    }
    return true;
}

void CPlanPlaceholderView::OnChangeFilename()
{
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame()); page && GetDocument())
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            frame->SetJobWindowTitle(page, GetDocument()->GetUserReadableName());
}
