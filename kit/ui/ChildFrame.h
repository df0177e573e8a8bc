// A job window: one page of the main frame's job notebook, holding one view
// of a job (the plan view, later the profile views). It stands where the
// child frames of a multi-document frame stand: opened maximised (a page
// fills the notebook), closed with its view.
#pragma once

#include <wx/docview.h>
#include <wx/panel.h>

#include "kit/ui/FrameInterfaces.h"

class CChildFrame : public wxPanel {
public:
    CChildFrame(wxWindow* notebook, wxView* view);
    ~CChildFrame() override;

    wxView* GetView() const { return m_view; }
    // The view's drawing window placed inside the page.
    void SetViewWindow(wxWindow* window);
    wxWindow* GetViewWindow() const { return m_viewWindow; }
    // The view is going away: the page no longer refers to it.
    void DetachView() { m_view = nullptr; }

private:
    wxView* m_view;
    wxWindow* m_viewWindow = nullptr;
};
