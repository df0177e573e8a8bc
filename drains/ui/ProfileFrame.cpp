/*
 * Builds the page of a profile view: a drawing that passes painting and the mouse on to the view,
 * beside a bar of buttons and text boxes. Derived constructors fill the bar from top to bottom;
 * Open then makes the drawing, ties it to the view and adds the page to the notebook. Close cuts
 * those ties, so a page that outlives its view paints plain white. The edit page adds the three
 * mouse modes and the picked node, which the view reads from its public fields.
 */
#include "drains/ui/ProfileFrame.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/FrameServices.h"

namespace drainsui {

CProfileDrawing::CProfileDrawing(wxWindow* parent, wxView* view, ProfileMouse mouse)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
               wxFULL_REPAINT_ON_RESIZE | wxNO_BORDER),
      m_view(view),
      m_mouse(std::move(mouse))
{
    // wxAutoBufferedPaintDC needs this style set, and since the window's background is then not
    // erased beforehand, the paint handler clears it itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (m_view) m_view->OnDraw(&dc);
    });
    using Handler = std::function<void(int, int)> ProfileMouse::*;
    // Makes one event handler for each member of ProfileMouse. Button events are skipped so that
    // wxWidgets still does its own work on a click, such as giving the drawing the focus; motion
    // ends here.
    auto hand = [this](Handler which, bool skip) {
        return [this, which, skip](wxMouseEvent& e) {
            if (skip) e.Skip();
            const std::function<void(int, int)>& handler = m_mouse.*which;
            if (m_view && handler) handler(e.GetX(), e.GetY());
        };
    };
    Bind(wxEVT_MOTION, hand(&ProfileMouse::move, false));
    Bind(wxEVT_LEFT_DOWN, hand(&ProfileMouse::down, true));
    Bind(wxEVT_LEFT_UP, hand(&ProfileMouse::up, true));
}

void CProfileDrawing::DetachView()
{
    m_view = nullptr;
}

CProfileFrameBase::CProfileFrameBase(wxWindow* notebook, wxView* view, int barId)
    : CChildFrame(notebook, view)
{
    // The drawing (placed by SetViewWindow) on the left, the bar on its right.
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
    auto* bar = new wxPanel(this, barId);
    m_bar = bar;
    m_column = new wxBoxSizer(wxVERTICAL);
    bar->SetSizer(m_column);
}

void CProfileFrameBase::AddButton(int id, const char* text)
{
    m_column->Add(new wxButton(m_bar, id, text), 0, wxEXPAND | wxALL, 2);
}

void CProfileFrameBase::AddReadout(int id, const char* label, bool editable)
{
    m_column->Add(new wxStaticText(m_bar, wxID_ANY, label), 0, wxLEFT | wxTOP, 3);
    m_column->Add(new wxTextCtrl(m_bar, id, wxEmptyString, wxDefaultPosition, wxSize(90, -1),
                                 editable ? 0L : wxTE_READONLY),
                  0, wxEXPAND | wxALL, 2);
}

void CProfileFrameBase::AddNote(const char* text)
{
    m_column->Add(new wxStaticText(m_bar, wxID_ANY, text), 0, wxALL, 3);
}

bool CProfileFrameBase::Open(wxView& view, wxDocument& doc, ProfileMouse mouse,
                             const wxString& title)
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) return false;
    m_drawing = new CProfileDrawing(this, &view, std::move(mouse));
    SetViewWindow(m_drawing);
    // The bar joins the horizontal sizer only now, after the drawing, which puts it on the right.
    GetSizer()->Add(m_bar, 0, wxEXPAND);
    Layout();
    view.SetFrame(this);
    // GetName drops folder and extension: a job file north.qrvdat opened with the title "Profile"
    // gives "north - Profile".
    frame->AddJobWindow(this, wxFileName(doc.GetFilename()).GetName() + " - " + title);
    return true;
}

void CProfileFrameBase::Close(wxView& view, bool deleteWindow)
{
    // The drawing lets go of the view first, because the window may still get paint and mouse
    // events after the view has gone.
    if (m_drawing) m_drawing->DetachView();
    DetachView();
    view.SetFrame(nullptr);
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (frame && deleteWindow) frame->RemoveJobWindow(this);
}

void CProfileFrameBase::SetReadout(int id, const wxString& text)
{
    // ChangeValue sends no text event, unlike SetValue. An id that is not a text box in the bar is
    // ignored.
    if (auto* t = dynamic_cast<wxTextCtrl*>(m_bar->FindWindow(id))) t->ChangeValue(text);
}

wxString CProfileFrameBase::GetReadout(int id) const
{
    auto* t = dynamic_cast<wxTextCtrl*>(m_bar->FindWindow(id));
    return t ? t->GetValue() : wxString();
}

CProfileEditFrame::CProfileEditFrame(wxWindow* notebook, wxView* view, int barId)
    : CProfileFrameBase(notebook, view, barId)
{
    AddButton(IDC_ADD, "Add");
    AddButton(IDC_DELETE, "Delete");
    AddButton(IDC_MOVE, "Move");
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(); }, IDC_MOVE);
}

void CProfileEditFrame::SetMode(bool add, bool del, bool move)
{
    m_bAdd = add;
    m_bDelete = del;
    m_bMove = move;
    m_nPicked = -1;
}

void CProfileEditFrame::OnAdd()
{
    SetMode(true, false, false);
}

void CProfileEditFrame::OnDelete()
{
    SetMode(false, true, false);
}

void CProfileEditFrame::OnMove()
{
    SetMode(false, false, true);
}

// Answers whether Move was on, even if no node had been picked. Move must be pressed again for the
// next drag, while Add and Delete stay on.
bool CProfileEditFrame::EndDrag()
{
    const bool dragging = m_bMove;
    m_nPicked = -1;
    m_bMove = false;
    return dragging;
}

bool CProfileEditFrame::FitScale(drains::ProfileScale& scale) const
{
    if (!GetDrawing()) return false;
    const wxSize size = GetDrawing()->GetClientSize();
    scale.width = size.x;
    scale.height = size.y;
    return true;
}

void DrawNodeGrips(wxDC& dc, const drains::ProfileScale& scale, const std::vector<double>& c,
                   const std::vector<double>& h, double shift)
{
    dc.SetBrush(*wxWHITE_BRUSH);
    for (std::size_t i = 0; i < c.size() && i < h.size(); ++i) {
        // With a shift of 100 a node at chainage 120 is drawn at 20 on the plot. The square runs 5
        // pixels to each side of the node's own pixel, 11 in all.
        const int x = wxRound(scale.X(c[i] - shift)), y = wxRound(scale.Y(h[i]));
        dc.DrawRectangle(x - 5, y - 5, 11, 11);
    }
}

}  // namespace drainsui
