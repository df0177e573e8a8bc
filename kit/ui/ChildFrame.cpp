/*
 * A notebook page whose vertical sizer, made in the constructor, stretches the view's window over
 * the whole page once SetViewWindow adds it.
 */
#include "kit/ui/ChildFrame.h"

#include <wx/sizer.h>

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
