/*
 * Plots the surfaces and the drain along the section line and lets the user move that line or
 * choose a section by number. The line is shared and comes from kit::GetSectionLine: the buttons
 * and the number box change it and call UpdateAllViews, upon which OnUpdate rebuilds m_profile and
 * asks for a repaint. OnDraw works out the range of the plot and keeps it in members, and
 * OnMouseMove uses the same range to turn pixels back into distance and height.
 */
#include "drains/ui/SectionProfileView.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainProfile.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SectionLine.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

using drains::IsMissing;

// Null when there is no view, no document or a document of another class, so callers need no check
// of their own before asking.
drains::CDrains* DrainsOf(wxView* view)
{
    auto* doc = view ? dynamic_cast<CBrantlowDocument*>(view->GetDocument()) : nullptr;
    return doc ? drains::GetDrains(doc->GetJob()) : nullptr;
}

}  // namespace

// ---- frame --------------------------------------------------------------------------------

CProfileFrame::CProfileFrame(wxWindow* notebook, wxView* view)
    : CProfileFrameBase(notebook, view, IDD_BAR)
{
    AddButton(IDC_LEFT, "Left");
    AddButton(IDC_RIGHT, "Right");
    AddReadout(IDC_DIST, "Dist");
    AddReadout(IDC_HEIGHT, "Height");
    AddReadout(IDC_SECTION, "Sect #", true);
    AddNote("type number and tab key");
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLeftRight(-1); }, IDC_LEFT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLeftRight(1); }, IDC_RIGHT);
    // Focus events do not travel up to the parent, so the handler is bound to the box itself. It
    // runs whenever the focus leaves, whether or not the number was changed; Skip lets the text
    // box finish its own focus handling.
    if (wxWindow* edit = GetBar()->FindWindow(IDC_SECTION))
        edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            OnSectionNumber();
        });
}

void CProfileFrame::OnLeftRight(int direction)
{
    wxView* view = GetView();
    auto* doc = view ? dynamic_cast<CBrantlowDocument*>(view->GetDocument()) : nullptr;
    if (!doc) {
        platform::CurrentPrompt().Message(2338);
        return;
    }
    const bool metric = doc->GetJob().m_nLengthUnit2 == 0;
    if (!drains::MoveSectionLine(kit::GetSectionLine(), DrainsOf(view), direction, metric,
                                 &doc->GetJob()))
        return;
    // Reached only when the line really was moved; a refused move costs no rebuild of the views.
    doc->UpdateAllViews();
}

void CProfileFrame::OnSectionNumber()
{
    wxView* view = GetView();
    auto* doc = view ? dynamic_cast<CBrantlowDocument*>(view->GetDocument()) : nullptr;
    if (!doc) {
        platform::CurrentPrompt().Message(2338);
        return;
    }
    const wxString text = GetReadout(IDC_SECTION).Strip(wxString::both);
    if (text.empty()) return;
    drains::CDrains* list = DrainsOf(view);
    if (!list) return;
    // atoi reads leading digits only, so "12a" asks for section 12 and "abc" for section 0. When
    // the call returns false the views are left alone.
    if (!drains::DefineSectionFromDrain(kit::GetSectionLine(), *list,
                                        std::atoi(text.utf8_string().c_str())))
        return;
    doc->UpdateAllViews();
}

// ---- view ---------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CKelvaroprofileView, wxView);

CBrantlowDoc* CKelvaroprofileView::GetJob() const
{
    auto* doc = dynamic_cast<CBrantlowDocument*>(GetDocument());
    return doc ? &doc->GetJob() : nullptr;
}

bool CKelvaroprofileView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) return false;
    m_page = new CProfileFrame(frame->GetJobNotebookWindow(), this);
    ProfileMouse mouse;
    mouse.move = [this](int x, int y) { OnMouseMove(x, y); };
    m_page->Open(*this, *doc, std::move(mouse), "Profile");
    // The drawing exists only after Open. Until this is set, OnDraw, OnUpdate and OnMouseMove
    // leave the window alone.
    m_window = m_page->GetDrawing();
    Activate(true);
    return true;
}

bool CKelvaroprofileView::OnClose(bool deleteWindow)
{
    // The base class closes the document, which can be refused, for instance when the user cancels
    // at the question about saving. The page must then stay as it is, so nothing is taken down
    // before this.
    if (!wxView::OnClose(deleteWindow)) return false;
    Activate(false);
    if (m_page) {
        m_page->Close(*this, deleteWindow);
        m_window = nullptr;
        m_page = nullptr;
    }
    return true;
}

// The drain view is a temporary set to the natural surface for this one build. Without a job the
// former profile is kept.
void CKelvaroprofileView::BuildProfile()
{
    CBrantlowDoc* job = GetJob();
    if (!job) return;
    drains::CDrainView view(job);
    view.SelectNaturalSurface();
    m_profile = drains::BuildSectionProfile(kit::GetSectionLine(), view, DrainsOf(this));
}

void CKelvaroprofileView::OnUpdate(wxView*, wxObject*)
{
    BuildProfile();
    if (m_window) m_window->Refresh(true);
}

void CKelvaroprofileView::OnDraw(wxDC* dcp)
{
    if (!dcp || !m_window) return;
    wxDC& dc = *dcp;
    const planview::SectionLine& line = kit::GetSectionLine();
    // The title comes before the check on the number of points, so an outlet section shows it even
    // when its line cannot be plotted.
    if (line.outletSection && GetJob()) {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString::FromUTF8(drains::OutletSectionTitle(*GetJob(), line)), 10, 10);
    }
    if (line.X.size() < 2) return;
    // Covers a first paint that comes before any OnUpdate.
    if (m_profile.distances.empty()) BuildProfile();
    const wxSize size = m_window->GetClientSize();
    const int W = size.x, H = size.y;
    const bool centred = line.drainSection || line.outletSection;
    if (line.drainSection && m_page)
        m_page->SetReadout(CProfileFrame::IDC_SECTION, wxString::Format("%d", line.sectionNumber));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(20, H - 20, W - 20, H - 20);
    const int axis = centred ? W / 2 : 20;
    dc.DrawLine(axis, H - 20, axis, 20);
    // Fills the four range members that OnMouseMove reads later, so the readouts match what was
    // last painted. Without a range only the base line and the axis are drawn.
    if (!drains::SectionProfileRange(m_profile, m_d0, m_d1, m_h0, m_h1)) return;
    drains::ProfileScale s;
    s.c0 = m_d0, s.c1 = m_d1, s.h0 = m_h0, s.h1 = m_h1, s.width = W, s.height = H;
    // A profile is broken where its surface ends.
    auto draw = [&](const std::vector<double>& h, const wxPen& pen) {
        dc.SetPen(pen);
        const std::vector<double>& d = m_profile.distances;
        // A piece is drawn only between two known heights: 5, missing, 7, 8 gives the single piece
        // from 7 to 8.
        for (std::size_t i = 1; i < d.size() && i < h.size(); ++i)
            if (!IsMissing(h[i - 1]) && !IsMissing(h[i]))
                dc.DrawLine(wxRound(s.X(d[i - 1])), wxRound(s.Y(h[i - 1])), wxRound(s.X(d[i])),
                            wxRound(s.Y(h[i])));
    };
    draw(m_profile.natural, *wxBLACK_PEN);
    draw(m_profile.design, wxPen(wxColour(255, 0, 255), 1));
    draw(m_profile.drain, wxPen(wxColour(50, 255, 255), 3));
    dc.SetPen(wxPen(wxColour(255, 0, 0), 3));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (std::size_t i = 0; i < m_profile.bankDistances.size(); ++i)
        if (!IsMissing(m_profile.bankHeights[i]))
            dc.DrawCircle(wxRound(s.X(m_profile.bankDistances[i])),
                          wxRound(s.Y(m_profile.bankHeights[i])), 5);
}

void CKelvaroprofileView::OnMouseMove(int x, int y)
{
    if (!m_window || !m_page || m_profile.distances.empty()) return;
    const wxSize size = m_window->GetClientSize();
    drains::ProfileScale s;
    s.c0 = m_d0, s.c1 = m_d1, s.h0 = m_h0, s.h1 = m_h1, s.width = size.x, s.height = size.y;
    double d = s.Chainage(x);
    const planview::SectionLine& line = kit::GetSectionLine();
    // Sections with the axis in the middle read their distance from it: in a drawing 400 pixels
    // wide, x = 200 shows 0.000. The halving must match the axis position in OnDraw.
    if (line.drainSection || line.outletSection) d -= s.Chainage(size.x / 2);
    m_page->SetReadout(CProfileFrame::IDC_DIST, wxString::Format("%.3f", d));
    m_page->SetReadout(CProfileFrame::IDC_HEIGHT, wxString::Format("%.3f", s.Height(y)));
}

// The new template registers itself with the manager, which owns and deletes it, so the caller
// must not. Being invisible, it is not offered to the user among the file types.
wxDocTemplate* CreateSectionProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass)
{
    return new wxDocTemplate(manager, "Profile", "*.qrvdat", "", "qrvdat", "brantlow.Document",
                             "brantlow.Profile", documentClass, wxCLASSINFO(CKelvaroprofileView),
                             wxTEMPLATE_INVISIBLE);
}

}  // namespace drainsui
