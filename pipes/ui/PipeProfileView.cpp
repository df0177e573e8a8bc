/*
 * Shows the network's current pipe in a notebook page and turns mouse, button and dialog input
 * into changes of its design chainages and heights. OnCreate connects the page's events and the
 * design's hooks, and OnClose takes the pane hook off before the page goes. Drawing and mouse
 * handlers start with UpdateScale, so pixels and chainages are converted for the pipe as it is at
 * that moment. An edit alters the pipe, marks the document modified and asks for a repaint. No
 * pipe pointer is kept as a member; m_drawnSerial tells the idle handler when the picture shows
 * another pipe.
 */
#include "pipes/ui/PipeProfileView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/ProfileDialogs.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipeProfilePlot.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "platform/Prompt.h"

namespace pipesui {

namespace {

using pipes::CPipe;
using pipes::CPipes;
using pipes::IsNoValue;

inline constexpr const char* kLockedPipe = "The pipe is locked: its design stays as it is.";
inline constexpr const char* kNotANumber = "The distance to raise must be a number.";

// Three decimals for the readouts and the design table, so 12.34567 becomes 12.346. The table's
// cells start from this text, so an accepted table is read from the rounded figures.
wxString Fixed(double v)
{
    return wxString::Format("%.3f", v);
}

wxFont TitleFont()
{
    wxFont font(wxFontInfo().Family(wxFONTFAMILY_MODERN).FaceName("Modern").Bold());
    // A width of 0 leaves the width to the platform, to go with a height of 16 pixels.
    font.SetPixelSize(wxSize(0, 16));
    return font;
}

}  // namespace

// ---- frame ------------------------------------------------------------------------------

CPipeFrame::CPipeFrame(wxWindow* notebook, wxView* view)
    : CProfileEditFrame(notebook, view, IDD_BAR)
{
    m_grip = new wxCheckBox(GetBar(), IDC_GRIP, "Grip");
    GetBar()->GetSizer()->Add(m_grip, 0, wxALL, 3);
    AddReadout(IDC_X, "X");
    AddReadout(IDC_Y, "Y");
    AddReadout(IDC_SURFACE, "Surface");
    AddReadout(IDC_DEPTH, "Depth");
    AddReadout(IDC_GRADE, "Grade");
    AddReadout(IDC_DIAMETER, "Diameter");
    AddReadout(IDC_FLOW, "Flow");
    AddReadout(IDC_VELOCITY, "Velocity");
    AddButton(IDC_TABLE, "Table");
    AddButton(IDC_RAISE, "Raise");
    // Grip repaints the drawing.
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            if (wxWindow* w = GetViewWindow()) w->Refresh();
        },
        IDC_GRIP);
}

bool CPipeFrame::IsGripTicked() const
{
    return m_grip && m_grip->GetValue();
}

void CPipeFrame::SetGrip(bool ticked)
{
    // Setting the tick from code sends no wxEVT_CHECKBOX, so the handler bound in the constructor
    // does not run and the repaint has to be asked for here.
    if (m_grip) m_grip->SetValue(ticked);
    if (wxWindow* w = GetViewWindow()) w->Refresh();
}

// ---- view ---------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CKelvaropipeView, wxView);

CKelvaropipeView::~CKelvaropipeView() = default;

CBrantlowDocument* CKelvaropipeView::GetJobDocument() const
{
    // Null without a document or when it is of another class; GetJob and GetPipes pass that null
    // on, and their callers test for it.
    return dynamic_cast<CBrantlowDocument*>(GetDocument());
}

CBrantlowDoc* CKelvaropipeView::GetJob() const
{
    CBrantlowDocument* doc = GetJobDocument();
    return doc ? &doc->GetJob() : nullptr;
}

CPipes* CKelvaropipeView::GetPipes() const
{
    CBrantlowDoc* job = GetJob();
    return job ? pipes::GetPipes(*job) : nullptr;
}

bool CKelvaropipeView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) return false;
    m_page = new CPipeFrame(frame->GetJobNotebookWindow(), this);
    drainsui::ProfileMouse mouse;
    // The callbacks hold a bare `this`, so they may run only while the view exists.
    mouse.move = [this](int x, int y) { OnMouseMove(x, y); };
    mouse.down = [this](int x, int y) { OnLButtonDown(x, y); };
    mouse.up = [this](int x, int y) { OnLButtonUp(x, y); };
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTable(); }, CPipeFrame::IDC_TABLE);
    m_page->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRaise(); }, CPipeFrame::IDC_RAISE);
    m_page->Open(*this, *doc, std::move(mouse), "Pipe Profile");
    m_window = m_page->GetDrawing();
    Activate(true);
    // The window always shows the network's current pipe, whatever made it
    // current.
    m_page->Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        // Skip lets the other idle handlers run too. The serials agree again once OnDraw has drawn
        // the new pipe, which ends the repainting.
        e.Skip();
        CPipes* network = GetPipes();
        const CPipe* p = network ? network->GetCurrent() : nullptr;
        if (p && p->serial != m_drawnSerial) Repaint();
    });

    // While the window is open the design shows the pipe it works on in the
    // pane (Recalculate All moves from pipe to pipe).
    if (CBrantlowDocument* document = GetJobDocument()) {
        // The hooks capture the document or nothing, not the view, because the design can outlive
        // this window. OnClose replaces them with a set that no longer refreshes the pane.
        PipeDesignOf(*document).SetHooks({
            [document] { document->UpdateAllViews(); },
            [](int) {
                if (kit::IFrameServices* f = kit::GetFrameServices()) f->RefreshPipeProfilePane();
            },
            {},
        });
    }
    // The first update waits until OnCreate has returned and the event loop runs. The view may be
    // deleted before that; m_alive dies with it, the weak pointer expires and the queued call does
    // nothing.
    m_window->CallAfter([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) OnInitialUpdate();
    });
    return true;
}

void CKelvaropipeView::OnInitialUpdate()
{
    // The method is public and also queued by OnCreate, so whichever call comes second must not
    // recalculate or open the pane again.
    if (m_initialised) return;
    m_initialised = true;
    if (CPipes* network = GetPipes()) {
        // GetPipes can return a network only when there is a job, so GetJob may be dereferenced in
        // the branch below without a test.
        if (network->GetView())
            network->RecalculateSelected();
        else if (CPipe* p = network->GetCurrent())
            p->Recalculate(*GetJob());
    }
    // The pane is asked for after the recalculation, so that it does not come up on the figures
    // from before it.
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->ShowPipeProfile(1);
    Repaint();
}

bool CKelvaropipeView::OnClose(bool deleteWindow)
{
    // The base class can refuse, for example when the user cancels at the question about saving.
    // Nothing may be taken down before this line, since the window then stays open and in use.
    if (!wxView::OnClose(deleteWindow)) return false;
    // The design goes on without the window; it no longer fills the pane.
    if (CBrantlowDocument* document = GetJobDocument())
        PipeDesignOf(*document).SetHooks({[document] { document->UpdateAllViews(); }, {}, {}});
    Activate(false);
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (frame) frame->OnProfileViewClosed();
    if (m_page) {
        // Both pointers are cleared once the page is closed, because Repaint, UpdateScale and the
        // mouse handlers take null as the sign that the window is gone.
        m_page->Close(*this, deleteWindow);
        m_window = nullptr;
        m_page = nullptr;
    }
    return true;
}

void CKelvaropipeView::OnUpdate(wxView*, wxObject*)
{
    // Sender and hint are not looked at: whatever changed, the whole drawing is redone.
    Repaint();
}

void CKelvaropipeView::Repaint()
{
    if (m_window) m_window->Refresh(true);
}

void CKelvaropipeView::Changed()
{
    // Asks for a repaint of this window alone and does not call UpdateAllViews, which matters
    // during a drag, when this runs at each mouse move.
    if (CBrantlowDocument* doc = GetJobDocument()) doc->Modify(true);
    Repaint();
}

// Fits the scale to the drawing first and then sets its range from the pipe. True also promises
// that the network, its current pipe and m_page exist: OnDraw and the mouse handlers dereference
// them on the strength of it.
bool CKelvaropipeView::UpdateScale()
{
    CPipes* network = GetPipes();
    const CPipe* p = network ? network->GetCurrent() : nullptr;
    if (!p || !m_page || !m_page->FitScale(m_scale)) return false;
    return pipes::PipeProfileRange(*p, m_scale);
}

void CKelvaropipeView::OnDraw(wxDC* dcp)
{
    if (!dcp || !UpdateScale()) return;
    wxDC& dc = *dcp;
    CPipes& network = *GetPipes();
    const CPipe& p = *network.GetCurrent();
    m_drawnSerial = p.serial;
    const int W = m_scale.width, H = m_scale.height;
    auto at = [&](double c, double h) {
        return wxPoint(wxRound(m_scale.X(c)), wxRound(m_scale.Y(h)));
    };

    const wxFont font = TitleFont();
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(wxString::Format("Name: %s Length: %.3f", wxString::FromUTF8(p.name),
                                 p.naturalChainages.back()),
                20, 20);
    dc.SetPen(*wxBLACK_PEN);
    // The axes stand 20 pixels in from the edges: in a window 400 high the chainage axis runs at y
    // = 380.
    dc.DrawLine(20, H - 20, W - 20, H - 20);
    dc.DrawLine(20, H - 20, 20, 20);

    for (double v : pipes::PipeHeightTicks(m_scale.h0, m_scale.h1)) {
        const wxPoint q = at(0, v);
        dc.DrawText(wxString::Format("%.0f", v), q.x + 5, q.y);
        dc.DrawLine(q.x, q.y, q.x + 3, q.y);
    }
    for (double u : pipes::PipeChainageTicks(m_scale.c1)) {
        const wxPoint q = at(u, m_scale.h0);
        const wxString label = wxString::Format("%.0f", u);
        // The label is lifted by its own height plus 5 to stay clear of the axis: with the axis at
        // 380 and text 16 high, it starts at 359.
        dc.DrawText(label, q.x, q.y - 5 - dc.GetTextExtent(label).y);
        dc.DrawLine(q.x, q.y, q.x, q.y - 3);
    }

    // The ground, and the ground lowered by each depth that is set.
    const std::vector<double>& c = p.naturalChainages;
    const std::vector<double>& g = p.naturalHeights;
    const std::size_t n = std::min(c.size(), g.size());
    // Draws the ground lowered by `depth`, so ground at 50 with a depth of 1.2 gives 48.8. A piece
    // is drawn only when both its ends have a height: with heights 10, none, 12, 13 only the last
    // piece appears, and the gap stays visible.
    auto ground = [&](double depth, const wxPen& pen) {
        dc.SetPen(pen);
        for (std::size_t i = 1; i < n; ++i)
            if (!IsNoValue(g[i - 1]) && !IsNoValue(g[i]))
                dc.DrawLine(at(c[i - 1], g[i - 1] - depth), at(c[i], g[i] - depth));
    };
    ground(0, wxPen(wxColour(0, 255, 255), 2));
    // A depth counts as set when its size is below 100. A depth of 0 passes the test and draws its
    // thin line along the ground itself.
    for (const auto& [depth, colour] :
         {std::pair{p.minDepth, wxColour(255, 0, 0)}, std::pair{p.idealDepth, wxColour(0, 255, 0)},
          std::pair{p.maxDepth, wxColour(255, 0, 0)}})
        if (std::fabs(depth) < 100) ground(depth, wxPen(colour, 1));

    DrawDesign(dc, network, p);
}

void CKelvaropipeView::DrawDesign(wxDC& dc, CPipes& network, const CPipe& p)
{
    // Design chainages are moved back by this shift to share the ground's axis: with a shift of 5,
    // a node at 12 is drawn at 7. The line, the drop and the grips must all use the same shift, or
    // they come apart.
    const double s = pipes::PipeStartShift(p);
    const std::vector<double>& c = p.designChainages;
    const std::vector<double>& h = p.designHeights;
    const std::size_t n = std::min(c.size(), h.size());
    auto at = [&](double chainage, double height) {
        return wxPoint(wxRound(m_scale.X(chainage)), wxRound(m_scale.Y(height)));
    };
    dc.SetPen(wxPen(*wxBLACK, 3));
    if (n > 0) {
        // The drop from the parent's design height at the join.
        std::string parent;
        const double outlet = network.GetOutletHeight(p, parent);
        if (!IsNoValue(outlet)) dc.DrawLine(at(c[0] - s, outlet), at(c[0] - s, h[0]));
    }
    // Starts at 1 because each piece joins a node to the one before it; a design with a single
    // node draws no line.
    for (std::size_t i = 1; i < n; ++i) dc.DrawLine(at(c[i - 1] - s, h[i - 1]), at(c[i] - s, h[i]));
    if (m_page && m_page->IsGripTicked()) drainsui::DrawNodeGrips(dc, m_scale, c, h, s);

    // The pipes joining this one, their names upright above the join.
    std::vector<std::string> names;
    std::vector<unsigned> indices;
    std::vector<double> jc, jh;
    // The call names no pipe; it works on the network's current one, which is the pipe OnDraw
    // passes in as `p`.
    network.FindJoiningPipes(names, indices, jc, jh);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxFont font(wxFontInfo().FaceName("arial"));
    font.SetPixelSize(wxSize(0, 12));
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    for (std::size_t j = 0; j < names.size() && j < jc.size() && j < jh.size(); ++j) {
        const wxPoint q = at(jc[j], jh[j]);
        // Seven pixels either side of the join and the join itself make the 15. The name starts 25
        // above the join, 18 clear of the box, and runs upwards.
        dc.DrawRectangle(q.x - 7, q.y - 7, 15, 15);
        dc.DrawRotatedText(wxString::FromUTF8(names[j]), q.x - 6, q.y - 25, 90);
    }
}

void CKelvaropipeView::OnMouseMove(int x, int y)
{
    if (!UpdateScale() || !m_page) return;
    CPipes& network = *GetPipes();
    CPipe& p = *network.GetCurrent();
    const double c = m_scale.Chainage(x), z = m_scale.Height(y);
    // A drag goes on while Move is on and OnLButtonDown has picked a node. The node is moved
    // before the readouts are taken, so they describe the design after the move.
    if (m_page->m_bMove && m_page->m_nPicked >= 0) {
        pipes::MovePipeDesignNode(p, m_page->m_nPicked, c, z);
        Changed();
    }
    const pipes::PipeProfileReadouts r = pipes::PipeReadoutsAt(network, *GetJob(), c, z);
    m_page->SetReadout(CPipeFrame::IDC_X, Fixed(r.x));
    m_page->SetReadout(CPipeFrame::IDC_Y, Fixed(r.y));
    m_page->SetReadout(CPipeFrame::IDC_SURFACE, Fixed(r.surface));
    m_page->SetReadout(CPipeFrame::IDC_DEPTH, Fixed(r.depth));
    m_page->SetReadout(CPipeFrame::IDC_GRADE, Fixed(r.grade));
    m_page->SetReadout(CPipeFrame::IDC_DIAMETER, Fixed(r.diameter));
    m_page->SetReadout(CPipeFrame::IDC_FLOW, Fixed(r.flow));
    m_page->SetReadout(CPipeFrame::IDC_VELOCITY, Fixed(r.velocity));
    // The plan views mark where on the pipe the cursor is.
    double px = 1e15, py = 1e15;
    network.GetCurrentPointAtChainage(c, px, py);
    document::TrackProfileCursor(*GetJob(), px, py);
}

void CKelvaropipeView::OnLButtonDown(int x, int y)
{
    if (!UpdateScale() || !m_page) return;
    CPipe& p = *GetPipes()->GetCurrent();
    const double c = m_scale.Chainage(x), z = m_scale.Height(y);
    bool changed = false;
    // One mode acts per click, Add before Delete before Move. Add and Delete change the pipe at
    // once; Move only notes the node, and OnMouseMove does the moving.
    if (m_page->m_bAdd) {
        changed = pipes::AddPipeDesignNode(p, c, z);
    } else if (m_page->m_bDelete) {
        // The node is looked for with the pointer's pixels and the scale, while adding uses
        // chainage and height. The result goes on untested, and the document is marked only if a
        // deletion is reported.
        changed = pipes::DeletePipeDesignNode(p, pipes::FindPipeDesignNode(p, m_scale, x, y));
    } else if (m_page->m_bMove) {
        m_page->m_nPicked = pipes::FindPipeDesignNode(p, m_scale, x, y);
    }
    if (changed) Changed();
}

void CKelvaropipeView::OnLButtonUp(int, int)
{
    if (m_page && m_page->EndDrag()) Repaint();
}

void CKelvaropipeView::OnTable()
{
    CPipes* network = GetPipes();
    CPipe* p = network ? network->GetCurrent() : nullptr;
    if (!p) return;
    std::vector<std::string> chainages, heights;
    // Stops at the shorter list, so each row of the table has both a chainage and a height.
    for (std::size_t i = 0; i < p->designChainages.size() && i < p->designHeights.size(); ++i) {
        chainages.push_back(Fixed(p->designChainages[i]).utf8_string());
        heights.push_back(Fixed(p->designHeights[i]).utf8_string());
    }
    drainsui::CProfileDesignTable table(m_page, chainages, heights);
    if (drainsui::RunDialog(table) != wxID_OK) return;
    std::vector<double> c, h;
    std::string error;
    // The table is read into local lists, so a table that cannot be read gives its message and
    // leaves the pipe's design untouched.
    if (!pipes::ReadPipeDesignTable(table.m_distances, table.m_heights, c, h, error)) {
        platform::CurrentPrompt().Message(error);
        return;
    }
    // Both lists are replaced together, since a node is the same index in each.
    p->designChainages = std::move(c);
    p->designHeights = std::move(h);
    if (CBrantlowDocument* doc = GetJobDocument()) {
        doc->Modify(true);
        doc->UpdateAllViews();
    }
}

void CKelvaropipeView::OnRaise()
{
    CPipes* network = GetPipes();
    CPipe* p = network ? network->GetCurrent() : nullptr;
    if (!p) return;
    CAskQuestion ask(m_page);
    ask.m_strQuestion = "Enter distance to raise (negative drops profile) ?";
    ask.m_strQuestion2.clear();
    ask.m_strAnswer.clear();
    ask.TransferDataToWindow();
    if (drainsui::RunDialog(ask) == wxID_OK) {
        ask.TransferDataFromWindow();
        const char* text = ask.m_strAnswer.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would make a good number look bad.
        errno = 0;
        const double by = std::strtod(text, &end);
        // Refuses text without a leading number, numbers out of range, and "inf" or "nan", which
        // strtod accepts. An empty answer is dropped without a message, and 0 leaves the document
        // unmarked. "-0.25" passes and lowers the design by 0.25.
        if (end == text || errno == ERANGE || !std::isfinite(by)) {
            if (!ask.m_strAnswer.empty()) platform::CurrentPrompt().Message(kNotANumber);
        } else if (by != 0) {
            pipes::RaisePipeDesign(*p, by);
            if (CBrantlowDocument* doc = GetJobDocument()) doc->Modify(true);
        }
    }
    Repaint();
}

void CKelvaropipeView::OptimiseGrades(const pipes::PipeGradeRequest& request, int sweep)
{
    CBrantlowDocument* document = GetJobDocument();
    if (!document) return;
    pipes::CPipeGradeDesign& design = PipeDesignOf(*document);
    // Set ahead of the start, so that the run begins with the sweep asked for.
    design.SetSweep(sweep);
    switch (design.OptimiseGrades(request)) {
    // Started means only that the design is under way; DrivePipeDesign carries it on, and this
    // method does not wait for a solution. Of the other outcomes, only a locked pipe gives a
    // message.
    case pipes::CPipeGradeDesign::Start::Started:
        DrivePipeDesign(*document);
        break;
    case pipes::CPipeGradeDesign::Start::Locked:
        platform::CurrentPrompt().Message(kLockedPipe);
        break;
    case pipes::CPipeGradeDesign::Start::NoModel:
    case pipes::CPipeGradeDesign::Start::Busy:
    case pipes::CPipeGradeDesign::Start::WriteFailed:
        break;
    }
}

wxDocTemplate* CreatePipeProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass)
{
    // wxTEMPLATE_INVISIBLE keeps the template out of the choices offered to the user when a file
    // is opened or created.
    return new wxDocTemplate(manager, "Pipe Profile", "*.qrvdat", "", "qrvdat", "brantlow.Document",
                             "brantlow.PipeProfile", documentClass, wxCLASSINFO(CKelvaropipeView),
                             wxTEMPLATE_INVISIBLE);
}

}  // namespace pipesui
