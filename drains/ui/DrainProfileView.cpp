/*
 * Shows the current drain as a long section and lets its grade line be edited by mouse, table,
 * offset, balancing or an automatic design. Drawing and mouse handling first refresh the scale,
 * which also proves that a current drain exists, and then convert between pixels and chainage or
 * height. Edits change the drain directly, mark the job modified and ask for a repaint. A design
 * is started and then polled by a timer until it ends, so the window stays usable meanwhile.
 * Closing stops both and clears the window pointers that the other methods test.
 */
#include "drains/ui/DrainProfileView.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/ProfileDialogs.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

using drains::CDrain;
using drains::IsMissing;

// A running design is asked for its state about ten times a second.
constexpr int kPollMs = 100;

wxString Fixed(double v)
{
    return wxString::Format("%.3f", v);
}

}  // namespace

// ---- frame ------------------------------------------------------------------------------

CDrainageFrame::CDrainageFrame(wxWindow* notebook, wxView* view)
    : CProfileEditFrame(notebook, view, IDD_BAR)
{
    AddReadout(IDC_X, "X");
    AddReadout(IDC_Y, "Y");
    AddReadout(IDC_HT_NATURAL, "Ht Natural");
    AddReadout(IDC_HT_DESIGN, "Ht Design");
    // The view binds the buttons by these ids in OnCreate and fills the readouts by theirs.
    AddButton(IDC_TABLE, "Table");
    AddButton(IDC_UP_DOWN, "Up Down");
    AddButton(IDC_BALANCE, "Balance");
    AddButton(IDC_VOLUME, "Volume");
    AddReadout(IDC_CUT, "Cut");
    AddReadout(IDC_FILL, "Fill");
    AddReadout(IDC_NET, "Net");
}

// ---- view ---------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CKelvarodrainageView, wxView);

// The tick handler is bound once here; the timer itself is started by OptimiseGrades.
CKelvarodrainageView::CKelvarodrainageView() : m_design(drains::DrainGradeLpRun())
{
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PollDesign(); });
}

CKelvarodrainageView::~CKelvarodrainageView()
{
    // The tick handler holds a pointer to this view, so no tick may arrive after it is gone.
    m_timer.Stop();
}

// Null when the view has no document or one of another type.
CBrantlowDoc* CKelvarodrainageView::GetJob() const
{
    auto* doc = dynamic_cast<CBrantlowDocument*>(GetDocument());
    return doc ? &doc->GetJob() : nullptr;
}

// Looked up again at each call, so no pointer to the list outlives the job.
drains::CDrains* CKelvarodrainageView::GetDrains() const
{
    CBrantlowDoc* job = GetJob();
    return job ? drains::GetDrains(*job) : nullptr;
}

bool CKelvarodrainageView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = kit::GetFrameServices();
    // Returning false makes the view's creation fail, as there is no notebook to put the page in.
    if (!frame) return false;
    m_page = new CDrainageFrame(frame->GetJobNotebookWindow(), this);
    ProfileMouse mouse;
    mouse.move = [this](int x, int y) { OnMouseMove(x, y); };
    mouse.down = [this](int x, int y) { OnLButtonDown(x, y); };
    mouse.up = [this](int x, int y) { OnLButtonUp(x, y); };
    m_page->Open(*this, *doc, std::move(mouse), "Drain Profile");
    m_window = m_page->GetDrawing();
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTable(); }, CDrainageFrame::IDC_TABLE);
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpDown(); }, CDrainageFrame::IDC_UP_DOWN);
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnVolume(); }, CDrainageFrame::IDC_VOLUME);
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBalance(); }, CDrainageFrame::IDC_BALANCE);
    Activate(true);
    // Runs after control returns to the event loop. The view may be destroyed before then; the
    // weak pointer expires with m_alive, and the call then touches nothing.
    m_window->CallAfter([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) OnInitialUpdate();
    });
    return true;
}

void CKelvarodrainageView::OnInitialUpdate()
{
    // The work is done once, however often this is called.
    if (m_initialised) return;
    m_initialised = true;
    // The drain is recalculated before the repaint is asked for, so that repaint draws the new
    // results.
    if (drains::CDrains* list = GetDrains()) {
        drains::CDrainView view(GetJob());
        list->RecalculateSelected(view);
    }
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->ShowDrainProfile(0);
    Repaint();
}

bool CKelvarodrainageView::OnClose(bool deleteWindow)
{
    // The base class closes the document, which can refuse, for instance when the user cancels
    // saving. Nothing is taken down until it has agreed.
    if (!wxView::OnClose(deleteWindow)) return false;
    m_timer.Stop();
    // A design still solving is stopped; its result is dropped.
    if (m_design.IsGoing()) m_design.Cancel();
    Activate(false);
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (frame) frame->OnProfileViewClosed();
    if (m_page) {
        m_page->Close(*this, deleteWindow);
        // Cleared so that later calls to Repaint, UpdateScale or the mouse handlers find no window
        // and return.
        m_window = nullptr;
        m_page = nullptr;
    }
    return true;
}

void CKelvarodrainageView::OnUpdate(wxView*, wxObject*)
{
    Repaint();
}

void CKelvarodrainageView::Repaint()
{
    // This only marks the window for redrawing; OnDraw does the work when the paint event comes.
    if (m_window) m_window->Refresh(true);
}

// True means there is a page, a current drain and a usable range. OnDraw and the mouse handlers
// rely on this when they use GetDrains() and GetCurrent() without testing them. It is recomputed
// on each use, so a resize or an edit cannot leave an old scale behind.
bool CKelvarodrainageView::UpdateScale()
{
    drains::CDrains* list = GetDrains();
    const CDrain* d = list ? list->GetCurrent() : nullptr;
    if (!d || !m_page || !m_page->FitScale(m_scale)) return false;
    std::vector<double> jc, jh;
    list->GetJunctionHeights(jc, jh);
    return drains::LongSectionRange(*d, jc, jh, m_scale);
}

void CKelvarodrainageView::OnDraw(wxDC* dcp)
{
    if (!dcp) return;
    wxDC& dc = *dcp;
    if (!UpdateScale()) return;
    drains::CDrains& list = *GetDrains();
    const CDrain& d = *list.GetCurrent();
    const int W = m_scale.width, H = m_scale.height;
    dc.SetPen(*wxBLACK_PEN);
    // The axes stand 20 pixels in from the edges: in a window of 800 by 400 they meet at (20, 380)
    // and end at (780, 380) and (20, 20).
    dc.DrawLine(20, H - 20, W - 20, H - 20);
    dc.DrawLine(20, H - 20, 20, 20);
    // The height axis: a tick and its height at every round step.
    dc.SetFont(*wxNORMAL_FONT);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const drains::HeightTicks ticks = drains::ProfileHeightTicks(m_scale.h0, m_scale.h1);
    for (double v : ticks.heights) {
        const int y = wxRound(m_scale.Y(v));
        const wxString label = wxString::Format("%.*f", ticks.decimals, v);
        dc.DrawLine(20, y, 25, y);
        // Raised by half the text's height, so the label is centred on its tick.
        dc.DrawText(label, 28, y - dc.GetTextExtent(label).y / 2);
    }

    // A profile: segments where both ends have a height, a circle at each.
    auto profile = [&](const std::vector<double>& h, const wxColour& colour) {
        const std::vector<double>& c = d.m_SurfaceChainages;
        // The two lists can differ in length, so the shorter one sets the limit.
        const std::size_t n = std::min(c.size(), h.size());
        dc.SetPen(wxPen(colour, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        for (std::size_t i = 1; i < n; ++i)
            if (!IsMissing(h[i - 1]) && !IsMissing(h[i]))
                dc.DrawLine(wxRound(m_scale.X(c[i - 1])), wxRound(m_scale.Y(h[i - 1])),
                            wxRound(m_scale.X(c[i])), wxRound(m_scale.Y(h[i])));
        // A separate pass, so a height with missing neighbours still shows as a circle though no
        // segment reaches it.
        for (std::size_t i = 0; i < n; ++i)
            if (!IsMissing(h[i]))
                dc.DrawCircle(wxRound(m_scale.X(c[i])), wxRound(m_scale.Y(h[i])), 2);
    };
    // Later drawing covers earlier: the grade line goes over both surfaces.
    profile(d.m_SurfaceNaturalHeights, wxColour(0, 255, 255));
    profile(d.m_SurfaceDesignHeights, wxColour(255, 0, 255));
    DrawGradeLine(dc, d);

    // The depth line under the cursor.
    if (m_cursorShown) {
        dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
        // The cursor is kept as chainage and heights, not pixels, so it lands in the right place
        // after the scale has changed.
        const int x = wxRound(m_scale.X(m_cursorC));
        dc.DrawLine(x, wxRound(m_scale.Y(m_cursorTop)), x, wxRound(m_scale.Y(m_cursorBottom)));
    }
}

void CKelvarodrainageView::DrawGradeLine(wxDC& dc, const CDrain& d)
{
    // Grade chainages include the drain's start chainage, while the scale counts from the drain's
    // own beginning. With a start of 100, a node at 150 is drawn at 50.
    const double start = drains::StartChainageOf(d);
    const std::vector<double>& c = d.m_GradeChainages;
    const std::vector<double>& h = d.m_GradeHeights;
    const std::size_t n = std::min(c.size(), h.size());
    auto at = [&](double chainage, double height) {
        return wxPoint(wxRound(m_scale.X(chainage - start)), wxRound(m_scale.Y(height)));
    };
    dc.SetPen(wxPen(*wxBLACK, 3));
    for (std::size_t i = 1; i < n; ++i) dc.DrawLine(at(c[i - 1], h[i - 1]), at(c[i], h[i]));
    DrawNodeGrips(dc, m_scale, c, h, start);
    // The grade of every segment at its middle, on the open side of the
    // line: below a rising segment, above a falling one (beside the middle
    // on the other side the line runs through the text). Where segments
    // are short a label would write over the one before it: it is left out
    // (the Table lists every node). A label is kept inside the window.
    wxFont font(wxFontInfo().Family(wxFONTFAMILY_MODERN).Bold());
    font.SetPixelSize(wxSize(0, 16));
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Rebuilt at each paint; while it fills, it also serves as the list of places already taken.
    m_gradeLabels.clear();
    for (std::size_t i = 1; i < n; ++i) {
        const double dc_ = c[i] - c[i - 1];
        const double g = (h[i] - h[i - 1]) / dc_;
        // Two nodes at the same chainage divide by zero; such a segment has no grade to show.
        if (!std::isfinite(g)) continue;
        const wxPoint p = at((c[i] + c[i - 1]) / 2, (h[i] + h[i - 1]) / 2);
        // A rise of 0.5 over 50 is 0.01, printed as 1.000% behind three blanks.
        const wxString label = wxString::Format("%8.3f%%", g * 100);
        // The ink: the label less the blanks it is padded with.
        wxString shown = label;
        shown.Trim(false);
        // The width of the leading blanks is added to x, so the visible text stays where the
        // padded label would have put it.
        const int pad = dc.GetTextExtent(label.Left(label.length() - shown.length())).x;
        const wxSize extent = dc.GetTextExtent(shown);
        // Pixel y grows downwards: a rising grade has its box start 3 pixels below the middle, a
        // falling or level one has it end 3 pixels above.
        wxRect ink(wxPoint(p.x + pad, g > 0 ? p.y + 3 : p.y - 3 - extent.y), extent);
        // In a window 800 wide, a label 60 wide that runs over is moved to x 738, but not further
        // left than 22, clear of the height axis.
        if (ink.GetRight() > m_scale.width - 2) ink.x = std::max(22, m_scale.width - 2 - ink.width);
        // Tested after the shift, since a label pushed back from the edge may land on the previous
        // one.
        if (std::any_of(m_gradeLabels.begin(), m_gradeLabels.end(),
                        [&](const GradeLabel& l) { return l.box.Intersects(ink); }))
            continue;
        // The number kept is that of the node at the segment's far end.
        m_gradeLabels.push_back({ink, i});
        dc.DrawText(shown, ink.GetTopLeft());
    }
    // Where other drains join: a star.
    std::vector<double> jc, jh;
    if (drains::CDrains* list = GetDrains()) list->GetJunctionHeights(jc, jh);
    dc.SetPen(*wxBLACK_PEN);
    for (std::size_t j = 0; j < jc.size() && j < jh.size(); ++j) {
        // Junction chainages are plotted as they are, without taking off the start as the grade
        // nodes need.
        const int x = wxRound(m_scale.X(jc[j])), y = wxRound(m_scale.Y(jh[j]));
        dc.DrawLine(x, y - 10, x, y + 10);
        dc.DrawLine(x - 10, y, x + 10, y);
        dc.DrawLine(x - 10, y - 10, x + 10, y + 10);
        dc.DrawLine(x - 10, y + 10, x + 10, y - 10);
    }
}

void CKelvarodrainageView::OnMouseMove(int x, int y)
{
    if (!UpdateScale() || !m_page) return;
    CDrain& d = *GetDrains()->GetCurrent();
    const double c = m_scale.Chainage(x), h = m_scale.Height(y);
    // The readout adds the start chainage back: 50 along a drain that starts at 100 reads 150.000.
    m_page->SetReadout(CDrainageFrame::IDC_X, Fixed(c + drains::StartChainageOf(d)));
    m_page->SetReadout(CDrainageFrame::IDC_Y, Fixed(h));
    if (m_page->m_bMove && m_page->m_nPicked >= 0) {
        // The node is moved before the heights below are read, so the readouts and the depth line
        // describe the new grade line.
        drains::MoveGradeNode(d, m_page->m_nPicked, c, h);
        if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
    }
    const double g = drains::GradeLineHeightAt(d, c);
    const double n = d.NaturalHeightAtChainage(c);
    const double s = drains::DesignSurfaceHeightAt(d, c);
    // Remembered because a line that has just disappeared needs one more repaint to be wiped.
    const bool before = m_cursorShown;
    m_cursorShown = false;
    // The depth line needs the grade line and at least one of the two surfaces at this chainage.
    if (!IsMissing(g) && (!IsMissing(n) || !IsMissing(s))) {
        // The line spans all known heights. With grade 10, natural 12 and design 9.5 it runs from
        // 12 down to 9.5, and the readouts show -2.000 and 0.500.
        double top = g, bottom = g;
        for (double v : {n, s})
            if (!IsMissing(v)) {
                top = std::max(top, v);
                bottom = std::min(bottom, v);
            }
        m_cursorShown = true;
        m_cursorC = c;
        m_cursorTop = top;
        m_cursorBottom = bottom;
        m_page->SetReadout(CDrainageFrame::IDC_HT_NATURAL,
                           IsMissing(n) ? wxString() : Fixed(g - n));
        m_page->SetReadout(CDrainageFrame::IDC_HT_DESIGN, IsMissing(s) ? wxString() : Fixed(g - s));
    }
    if (m_cursorShown || before || m_page->m_bMove) Repaint();
    // The plan views mark where on the drain the cursor is.
    double px = drains::kNoValue, py = drains::kNoValue;
    // Both coordinates start as no value and are passed on like that if no point is set for this
    // chainage.
    d.GetPointAtChainage(c, px, py);
    if (CBrantlowDoc* job = GetJob()) document::TrackProfileCursor(*job, px, py);
}

void CKelvarodrainageView::OnLButtonDown(int x, int y)
{
    if (!UpdateScale() || !m_page) return;
    CDrain& d = *GetDrains()->GetCurrent();
    const double c = m_scale.Chainage(x), h = m_scale.Height(y);
    bool changed = false;
    // One mode acts per click, with Add tested before Delete and Delete before Move.
    if (m_page->m_bAdd) {
        changed = drains::AddGradeNode(d, c, h);
    } else if (m_page->m_bDelete) {
        changed = drains::DeleteGradeNode(d, drains::FindGradeNode(d, m_scale, x, y));
    } else if (m_page->m_bMove) {
        // Pressing only picks the node and changes nothing; OnMouseMove shifts it while it stays
        // picked.
        m_page->m_nPicked = drains::FindGradeNode(d, m_scale, x, y);
    }
    if (changed) {
        if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
        Repaint();
    }
}

void CKelvarodrainageView::OnLButtonUp(int, int)
{
    if (m_page && m_page->EndDrag()) Repaint();
}

void CKelvarodrainageView::OnTable()
{
    drains::CDrains* list = GetDrains();
    CDrain* d = list ? list->GetCurrent() : nullptr;
    if (!d) return;
    // The dialog works on text copies, so cancelling leaves the drain untouched.
    std::vector<std::string> distances, heights;
    for (std::size_t i = 0; i < d->m_GradeChainages.size() && i < d->m_GradeHeights.size(); ++i) {
        distances.push_back(Fixed(d->m_GradeChainages[i]).utf8_string());
        heights.push_back(Fixed(d->m_GradeHeights[i]).utf8_string());
    }
    CProfileDesignTable table(m_page, distances, heights);
    if (RunDialog(table) != wxID_OK) return;
    // OK replaces all the nodes, even unedited ones, with the table's text. As that has three
    // decimals, 12.34567 comes back as 12.346.
    d->m_GradeChainages.clear();
    d->m_GradeHeights.clear();
    for (std::size_t i = 0; i < table.m_distances.size() && i < table.m_heights.size(); ++i) {
        // Text that is not a number becomes 0.
        d->m_GradeChainages.push_back(std::atof(table.m_distances[i].c_str()));
        d->m_GradeHeights.push_back(std::atof(table.m_heights[i].c_str()));
    }
    if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
    Repaint();
}

void CKelvarodrainageView::OnUpDown()
{
    drains::CDrains* list = GetDrains();
    if (!list || !list->HasCurrent()) return;
    CAskQuestion ask(m_page);
    ask.m_strQuestion = "Enter distance to raise (negative drops profile) ?";
    ask.m_strQuestion2.clear();
    ask.m_strAnswer.clear();
    // The texts were set after the dialog was built, so they have to be sent to its controls.
    ask.TransferDataToWindow();
    if (RunDialog(ask) == wxID_OK) {
        ask.TransferDataFromWindow();
        const double by = std::atof(ask.m_strAnswer.c_str());
        // Empty or non-numeric text reads as 0 and so moves nothing; the second test rejects "inf"
        // and "nan", which atof accepts.
        if (by != 0 && std::isfinite(by)) {
            list->OffsetDesignHeights(by);
            if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
        }
    }
    // Runs after a cancel too, so the button also refreshes the volumes.
    OnVolume();
    Repaint();
}

void CKelvarodrainageView::OnVolume()
{
    drains::CDrains* list = GetDrains();
    if (!list || !m_page) return;
    drains::CDrainView view(GetJob());
    drains::VolumeReadout v;
    // When the volumes cannot be read, the readouts keep their previous figures.
    if (!drains::ReadVolumes(*list, view, v)) return;
    m_page->SetReadout(CDrainageFrame::IDC_CUT, wxString::Format("%.0f", v.cut));
    m_page->SetReadout(CDrainageFrame::IDC_FILL, wxString::Format("%.0f", v.fill));
    m_page->SetReadout(CDrainageFrame::IDC_NET, wxString::Format("%.0f", v.net));
}

void CKelvarodrainageView::OnBalance()
{
    drains::CDrains* list = GetDrains();
    if (!list) return;
    drains::CDrainView view(GetJob());
    if (!drains::BalanceGradeLine(*list, view)) return;
    if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
    OnVolume();
    // Goes through the document so that its other views redraw as well; this one repaints through
    // OnUpdate.
    if (GetDocument()) GetDocument()->UpdateAllViews();
}

void CKelvarodrainageView::OptimiseGrades(const CDrain::Constraints& c)
{
    drains::CDrains* list = GetDrains();
    CBrantlowDoc* job = GetJob();
    if (!list || !job || !list->HasCurrent()) return;
    // A start that fails without an error text ends quietly. The constraints come from the caller,
    // so they may differ from those stored in the drain.
    if (!m_design.Start(*list, c, job->GetJobName())) {
        if (!m_design.Error().empty()) platform::CurrentPrompt().Message(m_design.Error());
        return;
    }
    m_timer.Start(kPollMs);
}

void CKelvarodrainageView::PollDesign()
{
    drains::CDrains* list = GetDrains();
    if (!list) return;
    // Going returns at once and leaves the timer running; the other results break out of the
    // switch and reach the Stop at the end.
    switch (m_design.Poll(*list)) {
    case drains::GradeRunEnd::Going:
        return;
    case drains::GradeRunEnd::Applied:
        // The new grade line is in the drain by now, so what remains is to mark the job and
        // redraw.
        if (CBrantlowDoc* job = GetJob()) job->SetModifiedFlag(true);
        Repaint();
        break;
    case drains::GradeRunEnd::NoSolution:
        platform::CurrentPrompt().Message(2036);
        break;
    case drains::GradeRunEnd::Failed:
        platform::CurrentPrompt().Message(m_design.Error());
        break;
    // There is no result to show, so polling ends without a message.
    case drains::GradeRunEnd::DrainGone:
    case drains::GradeRunEnd::Idle:
        break;
    }
    m_timer.Stop();
}

// Gives the first profile view found, or null for no document or none open.
CKelvarodrainageView* DrainProfileViewOf(wxDocument* doc)
{
    if (!doc) return nullptr;
    for (wxView* view : doc->GetViewsVector())
        if (auto* profile = dynamic_cast<CKelvarodrainageView*>(view)) return profile;
    return nullptr;
}

wxDocTemplate* CreateDrainProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass)
{
    // The view is created from its class info, which is why it needs a default constructor and the
    // dynamic class macro. The invisible flag keeps the template out of the choices offered to the
    // user. The manager takes ownership of it.
    return new wxDocTemplate(manager, "Drain Profile", "*.qrvdat", "", "qrvdat",
                             "brantlow.Document", "brantlow.DrainProfile", documentClass,
                             wxCLASSINFO(CKelvarodrainageView), wxTEMPLATE_INVISIBLE);
}

}  // namespace drainsui
