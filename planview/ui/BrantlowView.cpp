/*
 * Puts the plan view on a wxWidgets window: a child window passes its paint, size, mouse, key and
 * gesture events to the view, which turns them into zooms, pans, commands or calls on a tool
 * controller. The handlers change the zoom state or the overlays and then ask for a repaint, and
 * the paint chooses between copying the cached scene, moving or scaling it, and running a drawing
 * pass into it. The redraw mode, the armed reuse, the validity of the cache and its stamp carry
 * that choice from the handlers to the paint. The transform is derived from the zoom state, so
 * code that converts coordinates brings it up to date first. Messages of the job arrive through
 * one subscription and end in the same repaints.
 */
#include "planview/ui/BrantlowView.h"
#include "planview/ui/PlanPrintout.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "core/Arcs.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "core/HookList.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "planview/DisplayToggles.h"
#include "planview/MarkPoints.h"
#include "planview/MeasureOverlays.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanPainters.h"
#include "planview/PlotControlParams.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "planview/ui/PlanSmallDialogs.h"
#include "planview/ui/PlanViewBinding.h"
#include "planview/ui/StringDisplayDialog.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"
#include "kit/ui/SectionLine.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"

using planview::BuildViewTransform;
using planview::GestureZoomFactor;
using planview::PanByPixels;
using planview::PointExtents;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WheelZoomFactor;
using planview::WorldPoint;
using planview::WorldWindow;
using planviewui::InstallPlanViewBinding;

namespace {

// The key of the view's paint state and the view the painters get: the plan
// view as the kit's interface, which the subsystems' painters cast it back to.
void* PaintKey(CBrantlowView* view)
{
    // The cast to the interface comes before the conversion to void*, because the address of a
    // base can differ from that of the whole object and a void* may only be cast back to the type
    // it was made from. Use this function wherever the paint state is looked up or released, or
    // the key will not match.
    return static_cast<kit::IPlanView*>(view);
}

constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kProfileCursorColour = 0x0000FF;  // red
constexpr int kSurfaceFailedText = 64101;
constexpr int kZoomWindowPrompt = 64102;
constexpr int kCmdViewStrings = 33490;
constexpr int kCmdViewDesignContours = 32787;
// Forming progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

}  // namespace

// ---- the drawing window ---------------------------------------------------------------------

CPlanViewWindow::CPlanViewWindow(wxWindow* parent, CBrantlowView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS | wxNO_BORDER),
      m_view(view)
{
    // Every pixel is painted by the view (the scene cache or white).
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    // wxWidgets delivers gesture events only for the kinds enabled here, so the zoom and pan
    // handlers bound below depend on this call.
    EnableTouchEvents(wxTOUCH_ZOOM_GESTURE | wxTOUCH_PAN_GESTURES);

    // The wxPaintDC is made even when no view is attached, since wxWidgets wants one created in
    // every paint handler. The handlers test m_view because the window can live on after the view
    // has let go of it.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        if (m_view) m_view->PaintWindow(dc);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (m_view) {
            const wxSize size = GetClientSize();
            m_view->HandleSize(size.x, size.y);
        }
        // The event is passed on so that the default size handling of the toolkit still runs.
        e.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        if (m_view && e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
            m_view->HandleMouseWheel(e.GetWheelRotation(), e.GetX(), e.GetY());
    });
    Bind(wxEVT_MIDDLE_DOWN, [this](wxMouseEvent& e) {
        // Key events go to the window with the focus, so a press has to take it before Ctrl, Esc
        // or Enter can reach the view. Gaining the focus also activates the view, through the
        // handler bound at the end.
        SetFocus();
        if (m_view) m_view->HandleMiddleDown(e.GetX(), e.GetY());
    });
    Bind(wxEVT_MIDDLE_UP, [this](wxMouseEvent& e) {
        if (m_view) m_view->HandleMiddleUp(e.GetX(), e.GetY());
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        if (m_view) m_view->HandleLeftDown(e.GetX(), e.GetY());
        e.Skip();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (m_view) m_view->HandleLeftUp(e.GetX(), e.GetY());
        e.Skip();
    });
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
        if (m_view) m_view->HandleRightUp(e.GetX(), e.GetY());
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (m_view) m_view->HandleMouseMove(e.GetX(), e.GetY(), e.MiddleIsDown(), e.LeftIsDown());
        e.Skip();
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!m_view) {
            e.Skip();
            return;
        }
        // Enter, Esc and Delete reach the view as its commands.
        switch (e.GetKeyCode()) {
        // These three groups of keys return without Skip, so nobody else sees them. Keys that
        // reach the default case are noted by the view and then passed on. Enter arrives here
        // because the window was created with wxWANTS_CHARS.
        case WXK_ESCAPE:
            m_view->RunViewCommand(planview::cmd::kEscape);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            m_view->RunViewCommand(planview::cmd::kEnterKey);
            return;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            m_view->RunViewCommand(planview::cmd::kDeleteKey);
            return;
        default:
            m_view->HandleKeyDown(e.GetKeyCode());
        }
        e.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        if (m_view) m_view->HandleKeyUp(e.GetKeyCode());
        e.Skip();
    });
    Bind(wxEVT_GESTURE_ZOOM, [this](wxZoomGestureEvent& e) {
        if (m_view) m_view->HandleZoomGesture(e);
    });
    Bind(wxEVT_GESTURE_PAN, [this](wxPanGestureEvent& e) {
        if (m_view) m_view->HandlePanGesture(e);
    });
    // wxWidgets demands a handler for this event from a window that captures the mouse. The
    // capture is already gone at this point, so only the flag is cleared and ReleaseMouse must not
    // be called.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_view) m_view->m_captured = false;
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        if (m_view) m_view->Activate(true);
        e.Skip();
    });
}

CPlanViewWindow::~CPlanViewWindow()
{
    // When the window dies first, the view's pointer to it is cleared. The tests of m_window
    // throughout the view rely on this to avoid touching a deleted window.
    if (m_view) m_view->m_window = nullptr;
}

// ---- construction ------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CBrantlowView, wxView);

namespace {

// The template's view class is a protected member of the framework's
// template; this reaches it without a template class of our own.
struct TemplateAccess : wxDocTemplate {
    // A derived struct may name the protected member, and the resulting pointer to member has the
    // type of the base class, so it can be applied to a plain wxDocTemplate. No TemplateAccess
    // object is ever created.
    static wxClassInfo* wxDocTemplate::*ViewClassMember()
    {
        return &TemplateAccess::m_viewClassInfo;
    }
};

}  // namespace

namespace {

// One factory shared by all views, held in a function so that it exists from its first use. While
// it is empty, EnsureSceneCache makes an ordinary ImageSurface.
CBrantlowView::SceneSurfaceFactory& SurfaceFactory()
{
    static CBrantlowView::SceneSurfaceFactory factory;
    return factory;
}

}  // namespace

void CBrantlowView::SetSceneSurfaceFactoryForTesting(SceneSurfaceFactory factory)
{
    SurfaceFactory() = std::move(factory);
}

namespace {
// Shared by all views like the surface factory. While it is empty, ShowContextMenu opens the real
// popup menu, which waits for the user; a runner set here answers with an item id instead.
CBrantlowView::ContextMenuRunner& MenuRunner()
{
    static CBrantlowView::ContextMenuRunner runner;
    return runner;
}
}  // namespace

void CBrantlowView::SetContextMenuRunnerForTesting(ContextMenuRunner runner)
{
    MenuRunner() = std::move(runner);
}

// Choosing the surface already current costs nothing. A real change invalidates the working
// model's edge cache and has the contours prepared for the new number before the full redraw is
// asked for. The number is kept in 16 bits, so it must lie within -32768 to 32767.
void CBrantlowView::SetCurrentSurfaceNumber(int number)
{
    if (number == m_currentSurface) return;
    m_currentSurface = static_cast<std::int16_t>(number);
    if (CBrantlowDoc* job = GetJob()) {
        if (FormTri* model = surface::GetWorkingModel(*job)) model->m_edgeCacheValid = false;
        planview::PrepareContoursFor(*job, number);
    }
    InvalidateScene();
}

// The document template creates its views from the class info stored in it, so replacing that
// pointer makes each plan window opened afterwards a CBrantlowView. This relies on the class being
// registered as a dynamic class with a default constructor. A null template leaves only the
// binding installed.
void CBrantlowView::UseForPlanWindows(wxDocTemplate* planTemplate)
{
    InstallPlanViewBinding();
    if (planTemplate) planTemplate->*TemplateAccess::ViewClassMember() = ClassInfo();
}

CBrantlowView::CBrantlowView()
{
    m_profile.Read(platform::CurrentSettings());
    GetGpsFix();  // the recording rules are read as the view is made
    m_zoom.tempLines = &m_tempLines;
    m_zoom.pointsOpen = false;
    // The zoom state and the paint state both keep the address of m_tempLines, a member of this
    // view. The destructor therefore releases the paint state, which must not be used with this
    // key afterwards.
    planview::GetViewPaintState(PaintKey(this)).tempLines = &m_tempLines;
    BindCommands();
    // The timer is started after a scaled preview was painted. Its tick asks for a full redraw,
    // which replaces the stretched picture with a sharp one.
    m_refineTimer = std::make_unique<wxTimer>(this, kTimerRefineScene);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { InvalidateScene(); }, kTimerRefineScene);
    // The observer hears of every document that is written, so it compares the document with its
    // own before saving the grids. The token is kept because the destructor must remove the
    // observer; the lambda holds this.
    m_writeObserver = CBrantlowDocument::AddWriteObserver([this](CBrantlowDocument& doc) {
        if (&doc == GetDocument()) SaveGridList();
    });
}

// Everything that could call back is switched off before the state is released: the timer, the
// rainfall pass, the write observer, the job's messages and then the window. The grid list is
// saved here while the document, and through it the job's storage, can still be reached.
CBrantlowView::~CBrantlowView()
{
    if (m_refineTimer) m_refineTimer->Stop();
    EndRainfall();
    CBrantlowDocument::RemoveWriteObserver(m_writeObserver);
    Unsubscribe();
    SaveGridList();
    m_profile.WriteBands(platform::CurrentSettings());
    if (m_window) m_window->DetachView();
    planview::ReleaseViewPaintState(PaintKey(this));
    planviewui::ReleasePlanPrintState(this);
    // The job's drawing caches go with its last window.
    if (CBrantlowDocument* doc = GetDocument()) {
        // The drawing caches belong to the job and are shared by its plan views. This view may
        // still be in the document's list, so it is left out of the search. With two plan views
        // open, destroying the first finds the second and keeps the caches; destroying the second
        // finds none and releases them.
        bool others = false;
        for (wxView* view : doc->GetViewsVector())
            others = others || (view != this && dynamic_cast<CBrantlowView*>(view));
        if (!others) planview::ReleaseDocPaintCaches(&doc->GetJob());
    }
}

kit::IFrameServices* CBrantlowView::GetMainFrame() const
{
    // Without an application object there is no frame to ask, for example while the program shuts
    // down. Callers have to accept null.
    return wxTheApp ? kit::GetFrameServices() : nullptr;
}

CBrantlowDocument* CBrantlowView::GetDocument() const
{
    // The result is null without a document and also for a document of another class. GetJob
    // passes that null on, so one test of the job covers both cases.
    return dynamic_cast<CBrantlowDocument*>(wxView::GetDocument());
}

CBrantlowDoc* CBrantlowView::GetJob() const
{
    CBrantlowDocument* doc = GetDocument();
    return doc ? &doc->GetJob() : nullptr;
}

// Returns false when the base class refuses or when there is no main frame. The template has given
// the view its document before this call, which is why Subscribe can already reach the job.
bool CBrantlowView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = GetMainFrame();
    if (!frame) return false;
    auto* page = new CChildFrame(frame->GetJobNotebookWindow(), this);
    m_window = new CPlanViewWindow(page, this);
    page->SetViewWindow(m_window);
    SetFrame(page);
    frame->AddJobWindow(page, wxFileName(doc->GetFilename()).GetName());
    Subscribe();
    Activate(true);
    // The job is read after the view is made: the initial update follows
    // (OnUpdate from the open, or this call when no update comes).
    m_window->CallAfter([this, alive = std::weak_ptr<bool>(m_alive)] {
        // The call is queued and the view may be gone when it runs. The weak pointer does not keep
        // the view alive, it only tells whether m_alive still exists, and it must be tested before
        // any member is touched.
        if (alive.expired()) return;
        if (!m_initialised && GetJob() && GetJob()->IsJobRead()) OnInitialUpdate();
    });
    return true;
}

// The base class comes first because it asks the document, which can refuse, for instance when the
// user cancels the question about saving. Only after it agrees is anything taken apart, so a
// refused close leaves the view working.
bool CBrantlowView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow)) return false;
    // The rainfall pass under way ends before the view lets go of anything.
    EndRainfall();
    Activate(false);
    Unsubscribe();
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame())) {
        // The links between window, page and view are cut before the page goes back to the frame,
        // so events that still arrive find no view. The page is removed from the frame only when
        // the caller wants the window deleted.
        if (m_window) m_window->DetachView();
        m_window = nullptr;
        page->DetachView();
        SetFrame(nullptr);
        if (kit::IFrameServices* frame = GetMainFrame(); frame && deleteWindow)
            frame->RemoveJobWindow(page);
    }
    return true;
}

void CBrantlowView::OnChangeFilename()
{
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame()); page && GetDocument())
        if (kit::IFrameServices* frame = GetMainFrame())
            frame->SetJobWindowTitle(page, GetDocument()->GetUserReadableName());
}

// The first update after the job has been read does the one-time setup. This call and the one
// queued in OnCreate can come in either order; m_initialised lets only the first of them do the
// work. Before the job is read, the repaint asked for below draws nothing.
void CBrantlowView::OnUpdate(wxView*, wxObject*)
{
    if (!m_initialised && GetJob() && GetJob()->IsJobRead()) {
        OnInitialUpdate();
        return;
    }
    FirstGridFollowsPoints();
    // A change of the job's unit shows in the status bar at once.
    if (m_tools) m_tools->ShowUnitPane();
    InvalidateScene();
}

void CBrantlowView::OnInitialUpdate()
{
    if (m_initialised) return;
    LoadGridList();
    if (CBrantlowDoc* job = GetJob()) {
        m_plotParams = std::make_shared<planview::CPlotControlParams>(
            job->GetDrive(), job->GetDirectory(), job->GetJobName(), &job->m_points, job);
        m_showStrings = m_plotParams->GetDisplayStrings();
    }
    // From here on the paint draws and the mouse events reach the tools; both hold back while this
    // flag is false. It is set after the grids and the strings switch are loaded, so the first
    // scene already uses them.
    m_initialised = true;
    // The Field pane shows the field of the job just read, when it is the
    // job the frame shows.
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (CBrantlowDoc* job = GetJob(); job && frame && frame->GetActiveJob() == GetDocument())
        if (CField* field = fields::GetField(*job))
            kit::ShowFieldInPane(*field, field->GetCurrentSection());
    if (m_window) m_window->Refresh(true);
}

// A token of 0 means not subscribed. The test keeps a second call from adding another
// subscription, with which each message would be handled twice.
void CBrantlowView::Subscribe()
{
    if (m_calcSubscription || !GetJob()) return;
    m_calcSubscription =
        document::Subscribe(*GetJob(), [this](const document::Message& m) { OnCalcMsg(m); });
}

// Both OnClose and the destructor call this, so it must be harmless the second time; setting the
// token back to 0 sees to that.
void CBrantlowView::Unsubscribe()
{
    if (!m_calcSubscription) return;
    document::Unsubscribe(m_calcSubscription);
    m_calcSubscription = 0;
}

// ---- grids --------------------------------------------------------------------------------------

void CBrantlowView::LoadGridList()
{
    if (CBrantlowDoc* job = GetJob()) m_grids.Load(job->GetJobStorage(), job->m_points);
}

void CBrantlowView::SaveGridList()
{
    if (CBrantlowDoc* job = GetJob()) m_grids.Save(job->GetJobStorage());
}

// ---- tools
// ---------------------------------------------------------------------------------------

namespace {

const core::ListedHook kRegraderListing(
    "plan view: the best-fit regrading and design contours of its sections (grids)",
    [] { return static_cast<bool>(kit::GetSectionRegrader()); });

// A pane of the frame by its id, as the interface it offers.
template <class Pane>
Pane* FramePane(kit::IFrameServices* frame, int id)
{
    // The search covers only the frame's own windows. Null comes back without a frame, when no
    // window has the id, and when the window found does not offer the interface, so callers test
    // the pointer before use.
    wxWindow* top = frame ? frame->GetFrameWindow() : nullptr;
    return top ? dynamic_cast<Pane*>(wxWindow::FindWindowById(id, top)) : nullptr;
}

}  // namespace

void CBrantlowView::OnViewDesignContours()
{
    if (m_showDesignContours) {
        m_showDesignContours = false;
    } else {
        // The switch is set before the regrader runs, so anything that asks IsDesignContoursShown
        // during the regrading already gets true. A field with three sections passes 0, 1 and 2.
        // Without a field the list is empty and an installed regrader is still called. Switching
        // off recalculates nothing.
        m_showDesignContours = true;
        CBrantlowDoc* job = GetJob();
        const CField* field = job ? fields::GetField(*job) : nullptr;
        std::vector<std::uint16_t> sections;
        if (field)
            for (int s = 0; s < field->GetSectionCount(); ++s)
                sections.push_back(static_cast<std::uint16_t>(s));
        if (const kit::SectionRegrader& regrade = kit::GetSectionRegrader())
            regrade(*this, sections);
    }
    m_skipErase = true;
    InvalidateScene();
}

// The window around the tools: the frame's status bar and panes, the
// view's redraws and the dialogs the tools ask.
class CBrantlowView::ToolHost : public planview::IToolHost {
public:
    // Keeps a reference to the view, which owns the host and so outlives it. The frame is looked
    // up at the time of each call, and requests meant for it do nothing while there is none.
    explicit ToolHost(CBrantlowView& view) : m_view(view) {}

    void SetStatusText(const std::string& text) override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame())
            frame->GetStatusBar().SetMessageText(text);
    }
    void SetPaneText(int pane, const std::string& text) override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame())
            frame->GetStatusBar().SetPaneText(pane, text);
    }
    void Redraw(bool) override { m_view.InvalidateScene(); }
    void RedrawOverlay(int mode) override { m_view.InvalidateOverlay(mode); }
    void RunCommand(int id) override
    {
        // The command is queued instead of run at once, so the tool that asked for it can finish
        // its own event first. Without a window the request is dropped.
        if (m_view.m_window)
            m_view.m_window->CallAfter(
                [&view = m_view, id, alive = std::weak_ptr<bool>(m_view.m_alive)] {
                    // The order of the two tests matters: the view may be used only after the weak
                    // pointer has shown that it still exists. When RunViewCommand returns false
                    // the view does not know the id, and the command goes to the shell's registry
                    // with this view as its context.
                    if (alive.expired() || view.RunViewCommand(id)) return;
                    // A subsystem's command (the contour bank's, after its pick).
                    kit::Context context;
                    kit::IFrameServices* frame = view.GetMainFrame();
                    context.frame = frame ? frame->GetFrameWindow() : nullptr;
                    context.document = view.GetDocument();
                    context.view = &view;
                    kit::Run(id, context);
                });
    }
    void CaptureMouse() override
    {
        // A window that already has the capture is not captured again, since wxWidgets expects
        // captures and releases in pairs. m_captured marks the capture as belonging to a tool or
        // the zoom window, which HandleMiddleUp and HandleEscape look at.
        if (m_view.m_window && !m_view.m_window->HasCapture()) m_view.m_window->CaptureMouse();
        m_view.m_captured = true;
    }
    void ReleaseMouse() override
    {
        if (m_view.m_window && m_view.m_window->HasCapture()) m_view.m_window->ReleaseMouse();
        m_view.m_captured = false;
    }
    int GetActivePane() const override
    {
        kit::IFrameServices* frame = m_view.GetMainFrame();
        return frame ? frame->GetActivePane() : 0;
    }
    void DeletePointsSelection() override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame()) frame->DeletePointsSelection();
    }
    void ClearPointsSelection() override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame()) frame->ClearPointsSelection();
    }
    void ShowPointInTable(int number) override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame()) frame->ShowPointInTable(number);
    }
    void PointsChanged() override
    {
        // No sender is named, so this view is updated as well. UpdateOtherViews passes the view as
        // sender and thereby leaves it out.
        if (CBrantlowDocument* doc = m_view.GetDocument()) doc->UpdateAllViews();
        if (kit::IFrameServices* frame = m_view.GetMainFrame()) frame->RefreshPointsPane();
    }
    void SelectFieldSection(int section) override
    {
        if (kit::IFrameServices* frame = m_view.GetMainFrame()) frame->SelectFieldSection(section);
    }
    // Returns an index into records, not a record number. The dialog works on a copy and its
    // choice is read from the front of that copy. With records 12, 40, 7 and 7 chosen, the search
    // finds index 2. No job, no user to ask, an empty list, a cancelled dialog and a choice that
    // is not found all give 0.
    int ChooseClosestPoint(const std::vector<std::int32_t>& records) override
    {
        CBrantlowDoc* job = m_view.GetJob();
        if (!job || !m_view.m_interactive || records.empty()) return 0;
        std::vector<std::int32_t> candidates = records;
        planviewui::CClosestSelection dialog(job->m_points, candidates, m_view.m_window);
        if (dialog.DoModal() != wxID_OK) return 0;
        const auto it = std::find(records.begin(), records.end(), candidates[0]);
        return it == records.end() ? 0 : static_cast<int>(it - records.begin());
    }
    // The caller's coordinates are changed only when the dialog ends with OK. When it returns
    // false they are as they were.
    bool EditCoordinates(double& x, double& y) override
    {
        if (!m_view.m_interactive) return false;
        planviewui::CCoordinates dialog(m_view.m_window);
        dialog.m_easting = x;
        dialog.m_northing = y;
        if (dialog.DoModal() != wxID_OK) return false;
        x = dialog.m_easting;
        y = dialog.m_northing;
        return true;
    }
    // The result is -1 when nothing was chosen, either because nobody can be asked or because the
    // dialog was cancelled.
    int AskDeleteConstraint() override
    {
        if (!m_view.m_interactive) return -1;
        planviewui::CDeleteConstraint dialog(m_view.m_window);
        return dialog.DoModal() == wxID_OK ? dialog.m_choice : -1;
    }
    void ShowContextMenu() override { m_view.ShowContextMenu(); }
    void ReloadGrids() override { m_view.LoadGridList(); }
    void UpdateGridPane() override
    {
        // The pane shows the first grid of the list, so an empty list has to be caught before
        // GetAt(0).
        if (m_view.m_grids.GetCount() == 0) return;
        if (auto* pane = FramePane<kit::IGridPane>(m_view.GetMainFrame(), kit::kGridPane))
            pane->SetGrid(&gridlp::CGridToolAdapter::GridOf(m_view.m_grids.GetAt(0)));
    }
    void UpdateFieldPane() override
    {
        CBrantlowDoc* job = m_view.GetJob();
        CField* field = job ? fields::GetField(*job) : nullptr;
        // Without a field the pane is given a null field and section 0, which replaces the field
        // it showed before.
        UpdateFieldPaneSection(field ? field->GetCurrentSection() : 0);
    }
    void UpdateFieldPaneSection(int section) override
    {
        CBrantlowDoc* job = m_view.GetJob();
        CField* field = job ? fields::GetField(*job) : nullptr;
        if (auto* pane = FramePane<kit::IFieldPane>(m_view.GetMainFrame(), kit::kFieldPane))
            pane->SetField(field, section);
    }
    void UpdateOtherViews() override
    {
        if (CBrantlowDocument* doc = m_view.GetDocument()) doc->UpdateAllViews(&m_view);
    }
    bool IsDesignContoursShown() const override { return m_view.m_showDesignContours; }
    void RegradeSections(const std::vector<std::uint16_t>& sections) override
    {
        if (const kit::SectionRegrader& regrade = kit::GetSectionRegrader())
            regrade(m_view, sections);
    }

private:
    CBrantlowView& m_view;
};

// The view's drainage lines in the selection chain: a tributary is hit only
// while the lines are shown, since only then is it on the plan to be clicked.
class CBrantlowView::DrainageLineTools final : public planview::IToolDrainageLines {
public:
    // Both arguments are kept as references. The conversion is the one the tool controller hands
    // out, so this object must not be used after the controller is gone.
    DrainageLineTools(CBrantlowView& view, const ViewConversion& conversion)
        : m_view(view), m_conversion(conversion)
    {
    }
    bool OnLButtonDown(int x, int y) override
    {
        // While the lines are hidden the && stops before the hit test, so the click goes
        // unanswered here and changes no tributary selection.
        return m_view.m_showTributaries && m_view.m_drainageLines.OnLButtonDown(m_conversion, x, y);
    }
    void ClearTributarySelections() override { m_view.m_drainageLines.ClearTributarySelections(); }

private:
    CBrantlowView& m_view;
    const ViewConversion& m_conversion;
};

// Brings the tool controller in line with the view and has to run before the controller is used.
// The controller and its adapters are made once, as soon as there is a job. The lines after that
// block run on every call, because the zoom, the window size, the field or the keys may have
// changed since the last one. Without a job m_tools can stay null, so callers test it.
void CBrantlowView::PrepareTools()
{
    CBrantlowDoc* job = GetJob();
    if (!job) return;
    if (!m_tools) {
        // The order of creation follows the references: the controller is given the host, and both
        // adapters are given the controller's conversion. The paint state gets the controller too,
        // so that painters can reach the tools of this view.
        m_toolHost = std::make_unique<ToolHost>(*this);
        m_tools = std::make_unique<planview::CPlanToolController>(*job, m_tempLines, *m_toolHost);
        planview::GetViewPaintState(PaintKey(this)).tools = m_tools.get();
        m_gridTools = std::make_unique<gridlp::CGridToolAdapter>(m_grids, m_tools->GetConversion());
        m_tools->SetGrids(m_gridTools.get());
        m_drainageLineTools = std::make_unique<DrainageLineTools>(*this, m_tools->GetConversion());
        m_tools->SetDrainageLines(m_drainageLineTools.get());
        m_tools->SetSectionLine(&kit::GetSectionLine());
    }
    // The transform is rebuilt before it is copied into the controller. In the other order the
    // tools would measure the next click with the zoom of an earlier moment.
    UpdateViewTransform();
    m_tools->SetConversion(GetViewConversion());
    m_tools->SetWorldWindowSet(!m_zoom.window.IsUnset());
    CField* field = fields::GetField(*job);
    m_fieldAdapter.SetField(field);
    m_tools->SetField(field ? &m_fieldAdapter : nullptr);
    m_tools->m_ctrlDown = m_ctrlDown;
    m_tools->m_arcNext = m_arcNext;
}

void CBrantlowView::ResetToolPoints()
{
    PrepareTools();
    if (m_tools) m_tools->ResetToolPoints();
}

void CBrantlowView::OnInsertFieldEdge()
{
    PrepareTools();
    if (m_tools) m_tools->OnInsertFieldEdge();
}

// The receiver is kept as a plain pointer here and in the controller. It must be taken back before
// the receiver is destroyed, which the message kReleasePointReceiver does for both places.
void CBrantlowView::SetPointReceiver(planview::IPointReceiver* receiver)
{
    m_pointReceiver = receiver;
    PrepareTools();
    if (m_tools) m_tools->SetPointReceiver(receiver);
}

// Knows the ids that were entered in m_boundCommands. A command bound without being entered there
// would work from the menu but be refused by RunViewCommand.
bool CBrantlowView::HandlesCommand(int id) const
{
    return std::find(m_boundCommands.begin(), m_boundCommands.end(), id) != m_boundCommands.end();
}

// Sends the same menu event a menu choice would send, so keys, context menu and tools share the
// menu's handlers. The test comes first because an unknown id must give false, which tells the
// tool host to try the shell's registry.
bool CBrantlowView::RunViewCommand(int id)
{
    if (!HandlesCommand(id)) return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(m_window);
    return ProcessEvent(event);
}

// Fills the view's event table and the list of ids that HandlesCommand searches. Each command
// needs three things: a handler, an update handler for its enabled state, and its entry in
// m_boundCommands. It is called once from the constructor, before there is a job, so the handlers
// look the job up when they run.
void CBrantlowView::BindCommands()
{
    using planview::CPlanToolController;
    namespace cmd = planview::cmd;
    // A tool command: the tools made current, the call, then a redraw of the overlay.
    auto tool = [this](void (CPlanToolController::*call)()) {
        // The inner lambda copies the member pointer, because the parameter of the outer one no
        // longer exists when the command arrives.
        return [this, call](wxCommandEvent&) {
            PrepareTools();
            if (!m_tools) return;
            (m_tools.get()->*call)();
            // The controller may have used up the arc flag during the call. Without copying it
            // back, the next PrepareTools would hand the old value to the controller again.
            m_arcNext = m_tools->m_arcNext;
            InvalidateOverlay(planview::kRedrawRubberBand);
        };
    };
    const std::vector<std::pair<int, std::function<void(wxCommandEvent&)>>> handlers = {
        {kCmdZoomExtents, [this](wxCommandEvent&) { OnZoomExtents(); }},
        {kCmdZoomWindow, [this](wxCommandEvent&) { OnZoomWindow(); }},
        {cmd::kInsertFieldEdge, tool(&CPlanToolController::OnInsertFieldEdge)},
        {cmd::kAddField, tool(&CPlanToolController::OnAddField)},
        {cmd::kMeasureLengthGrade, tool(&CPlanToolController::OnMeasureLengthGrade)},
        {cmd::kMeasureAreaVolume, tool(&CPlanToolController::OnMeasureAreaVolume)},
        {cmd::kDefineSection, tool(&CPlanToolController::OnDefineSection)},
        {cmd::kDefineSectionAlignment, tool(&CPlanToolController::OnDefineSectionAlignment)},
        {cmd::kPointsSelectPolygon, tool(&CPlanToolController::OnPointsSelectPolygon)},
        {cmd::kSelectTrianglesByPolygon, tool(&CPlanToolController::OnSelectTrianglesByPolygon)},
        {cmd::kSelectTrianglesByLine, tool(&CPlanToolController::OnSelectTrianglesByLine)},
        {cmd::kSelectSingleTriangles, tool(&CPlanToolController::OnSelectSingleTriangles)},
        {cmd::kClearTriangleSelection, tool(&CPlanToolController::OnClearTriangleSelection)},
        {cmd::kDeleteSelectedTriangles, tool(&CPlanToolController::OnDeleteSelectedTriangles)},
        {cmd::kSelectTrianglesNotInSection,
         tool(&CPlanToolController::OnSelectTrianglesNotInSection)},
        {cmd::kEnterKey, tool(&CPlanToolController::OnEnterKey)},
        {cmd::kEscape, [this](wxCommandEvent&) { HandleEscape(); }},
        {cmd::kDeleteKey, tool(&CPlanToolController::OnDeleteKey)},
        {cmd::kReloadGrids, tool(&CPlanToolController::OnReloadGrids)},
        {cmd::kAddPointConstraint,
         [this](wxCommandEvent&) {
             PrepareTools();
             CBrantlowDoc* job = GetJob();
             if (!job || !m_tools || !m_interactive) return;
             // What a pick of the dialog's Pick buttons found comes in preset.
             planviewui::CAddPointConstraint dialog(m_tools.get(), m_window);
             // A negative picked number is shown as 0. The position beside it is taken as it
             // stands.
             dialog.m_number = std::max(0, m_tools->m_pickedPointNumber);
             dialog.m_easting = m_tools->m_pickedPosition[0];
             dialog.m_northing = m_tools->m_pickedPosition[1];
             if (dialog.DoModal() != wxID_OK) return;
             planview::PointConstraint c;
             c.source = dialog.m_source == 0 ? planview::MarkSource::ExistingPoint
                                             : planview::MarkSource::Coordinates;
             c.number = dialog.m_number;
             c.easting = dialog.m_easting;
             c.northing = dialog.m_northing;
             c.designHeight = dialog.m_designHeight;
             // A negative result means the point was not found in the job. The user is told, and
             // the handler leaves without updating the views.
             if (planview::ApplyPointConstraint(*job, c) < 0) {
                 platform::CurrentPrompt().Message("Point " + std::to_string(c.number) +
                                                   " is not in the job.");
                 return;
             }
             m_toolHost->PointsChanged();
             InvalidateScene();
         }},
        {cmd::kAddTriangles,
         [this](wxCommandEvent&) {
             // Modeless: the points picked on the plan fill it until its Cancel.
             CBrantlowDoc* job = GetJob();
             if (!job || !m_window) return;
             // The dialog is modeless and so must live on after this handler, which is why it is
             // created on the heap with the view's window as parent. It is made the point receiver
             // before it is shown, so the first pick on the plan already reaches it.
             auto* dialog = new planviewui::CAddTriangle(*job, m_window);
             SetPointReceiver(dialog);
             dialog->Show();
         }},
    };
    auto enabled = [this](wxUpdateUIEvent& e) { e.Enable(GetJob() != nullptr); };
    for (const auto& [id, handler] : handlers) {
        Bind(wxEVT_MENU, handler, id);
        Bind(wxEVT_UPDATE_UI, enabled, id);
        m_boundCommands.push_back(id);
    }
    // "Strings": the string display dialog; its check mark is the strings switch.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CBrantlowDoc* job = GetJob();
            if (!job || !m_interactive) return;
            planviewui::CStringDisplay dialog(*job, m_showStrings, m_window);
            if (dialog.DoModal() == wxID_OK) {
                // The plot parameters keep the switch for the job. OnInitialUpdate reads it back
                // from them when a view starts.
                if (m_plotParams) m_plotParams->SetDisplayStrings(m_showStrings);
                m_skipErase = false;
                InvalidateScene();
            }
        },
        kCmdViewStrings);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(GetJob() != nullptr);
            e.Check(m_showStrings);
        },
        kCmdViewStrings);
    m_boundCommands.push_back(kCmdViewStrings);
    // The display switches with their check marks.
    const planview::DisplayToggleRefs refs{&m_labelNumbers,
                                           &m_labelHeights,
                                           &m_labelDesignHeights,
                                           &m_labelDifferenceHeights,
                                           &m_labelCodes,
                                           &m_labelDescriptions,
                                           &m_showTriangles,
                                           &m_showContours,
                                           &m_showFieldEdgeHeights,
                                           &m_gridShowCutFill,
                                           &m_gridShowHeights,
                                           &m_showImages,
                                           &m_rotateGdi,
                                           &m_showPoints};
    int toggleCount = 0;
    const int* toggles = planview::DisplayToggleIds(toggleCount);
    for (int i = 0; i < toggleCount; ++i) {
        // Each handler captures its own copy of the id, so the loop can bind one handler pair per
        // switch. refs holds the addresses of this view's members and is copied into every
        // handler, which is valid since the handlers are bound to the view itself.
        const int id = toggles[i];
        Bind(
            wxEVT_MENU,
            [this, refs, id](wxCommandEvent&) {
                const planview::ToggleOutcome out = planview::ApplyDisplayToggle(refs, id);
                // The grid's node heights and cell volumes follow the switch.
                if (out.recomputeGrid) SetGridHeightsAndVolumes();
                if (out.redraw) {
                    m_skipErase = !out.erase;
                    InvalidateScene();
                }
            },
            id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, refs, id](wxUpdateUIEvent& e) {
                e.Enable(GetJob() != nullptr);
                e.Check(planview::IsDisplayToggleChecked(refs, id));
            },
            id);
        m_boundCommands.push_back(id);
    }
    // Design Contours: switched on, every section is graded by its best-fit
    // plane (without a report) and the design contours are built from the
    // planes; the printed page draws them.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnViewDesignContours(); }, kCmdViewDesignContours);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(GetJob() != nullptr);
            e.Check(m_showDesignContours);
        },
        kCmdViewDesignContours);
    m_boundCommands.push_back(kCmdViewDesignContours);
    // The grid gradings solve the whole raster (and each profile) as linear
    // programmes while this is on.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_gradeRasterByLp = !m_gradeRasterByLp; },
        planview::cmd::kGradeRasterByLp);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(GetJob() != nullptr);
            e.Check(m_gradeRasterByLp);
        },
        planview::cmd::kGradeRasterByLp);
    m_boundCommands.push_back(planview::cmd::kGradeRasterByLp);
    BindToolCommands();
    BindHydrologyCommands();
}

void CBrantlowView::ShowContextMenu()
{
    if (!m_window || !m_interactive) return;
    // Menu items take window ids, which end below the commands' numbers.
    const struct {
        int command;
        const char* label;
        bool enabled;
    } items[] = {
        {planview::cmd::kDeleteKey, "Delete Selected Points", true},
        {planview::cmd::kAddField, "Add Section (select all boundary links first)", true},
        {planview::cmd::kRedefineSection,
         "Redefine Section Boundary (select all boundary links first)", false},
    };
    wxMenu menu;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        // The item's id is built from its position in the table and turned back into that position
        // after the choice. An answer of wxID_HIGHEST + 2 gives index 1, which is "Add Section". A
        // menu closed without a choice gives wxID_NONE, which makes the index negative, so no
        // command runs.
        menu.Append(wxID_HIGHEST + 1 + static_cast<int>(i), items[i].label);
        menu.Enable(wxID_HIGHEST + 1 + static_cast<int>(i), items[i].enabled);
    }
    // At the click, as every desktop program opens its context menu.
    const wxPoint at = m_contextMenuAt;
    const int chosen =
        MenuRunner() ? MenuRunner()(menu, at) : m_window->GetPopupMenuSelectionFromUser(menu, at);
    const int index = chosen - (wxID_HIGHEST + 1);
    if (index >= 0 && index < static_cast<int>(std::size(items)))
        RunViewCommand(items[index].command);
}

// ---- conversions
// -----------------------------------------------------------------------------------

double CBrantlowView::GetDpiScale() const
{
    // The number of device pixels in one window unit: 2.0 means a window 800 units wide has 1600
    // pixels. Without a window the two are taken as equal.
    return m_window ? m_window->GetContentScaleFactor() : 1.0;
}

PointExtents CBrantlowView::GetExtents() const
{
    PointExtents e;
    CBrantlowDoc* job = GetJob();
    // Points whose file has no header yet leave the extents at their default values, which are
    // handed on to the zoom functions.
    if (!job || !job->m_points.GetHeader()) return e;
    e.minX = job->m_points.GetMinX();
    e.maxX = job->m_points.GetMaxX();
    e.minY = job->m_points.GetMinY();
    e.maxY = job->m_points.GetMaxY();
    return e;
}

// Copies the view's state into the zoom state before a zoom function works on it. Those functions
// count in device pixels while wxWidgets reports window units, so a client 800 units wide at scale
// 1.5 is entered as 1200. The marked position goes in too and comes back through
// TakeMarkedPosition.
void CBrantlowView::SyncZoomState()
{
    const double s = GetDpiScale();
    if (m_window) {
        const wxSize size = m_window->GetClientSize();
        m_zoom.clientWidth = static_cast<std::int32_t>(std::lround(size.x * s));
        m_zoom.clientHeight = static_cast<std::int32_t>(std::lround(size.y * s));
    }
    CBrantlowDoc* job = GetJob();
    m_zoom.pointsOpen = job && job->m_points.GetHeader() != nullptr;
    m_zoom.markedX = m_markedPosition[0];
    m_zoom.markedY = m_markedPosition[1];
}

// The second half of SyncZoomState. A zoom function may move the marked position in the zoom
// state, and without this copy the next synchronisation would overwrite it with the old one.
void CBrantlowView::TakeMarkedPosition()
{
    m_markedPosition[0] = m_zoom.markedX;
    m_markedPosition[1] = m_zoom.markedY;
}

void CBrantlowView::UpdateViewTransform()
{
    if (!m_window) return;
    SyncZoomState();
    // A zoom window that was never set is fitted to the points first, since no transform can be
    // built from it. Later calls keep the window as it is.
    if (m_zoom.window.IsUnset()) ::ZoomExtents(m_zoom, GetExtents());
    TakeMarkedPosition();
    // The transform is built for the size in window units, not pixels. The scale factor travels
    // beside it in ViewConversion, so sizes must not be multiplied by the scale here as
    // SyncZoomState does.
    const wxSize size = m_window->GetClientSize();
    m_viewTransform =
        BuildViewTransform(m_zoom.window, static_cast<float>(size.x), static_cast<float>(size.y));
}

ViewConversion CBrantlowView::GetViewConversion() const
{
    ViewConversion c;
    c.transform = m_viewTransform;
    c.dpiScale = GetDpiScale();
    return c;
}

ScreenPoint CBrantlowView::WorldToScreen(double x, double y) const
{
    return GetViewConversion().WorldToScreen(x, y);
}

WorldPoint CBrantlowView::ScreenToWorld(int x, int y) const
{
    return GetViewConversion().ScreenToWorld(x, y);
}

// ---- zoom and pan
// -------------------------------------------------------------------------------------

namespace {

// Window coordinates (DIPs on this toolkit) to client pixels.
ScreenPoint ToPixels(int x, int y, double scale)
{
    // Rounds to the nearest pixel instead of cutting off: 101 units at scale 1.5 are 151.5 and
    // become 152. Halves go away from zero, so negative positions from a drag beyond the window
    // edge behave alike.
    return {static_cast<std::int32_t>(std::lround(x * scale)),
            static_cast<std::int32_t>(std::lround(y * scale))};
}

}  // namespace

void CBrantlowView::FirstGridFollowsPoints()
{
    CBrantlowDoc* job = GetJob();
    if (!job || !m_initialised) return;
    // The callback tells FollowPoints whether a grid still has the geometry recorded in its entry.
    // An entry without an object counts as unchanged. A difference in any origin, bearing, extent
    // or cell size makes the answer false, with no tolerance.
    const bool moved = m_grids.FollowPoints(job->m_points, [](const CPlanGrid& entry) {
        if (!entry.object) return true;
        const auto& g = *static_cast<const gridlp::CGrid*>(entry.object.get());
        return g.m_originX == entry.originX && g.m_originY == entry.originY &&
               g.m_xBearing == entry.xBearing && g.m_yBearing == entry.yBearing &&
               g.m_extentX == entry.extentX && g.m_extentY == entry.extentY &&
               g.m_cellX == entry.cellX && g.m_cellY == entry.cellY;
    });
    if (!moved) return;
    InvalidateScene();
    if (auto* pane = FramePane<kit::IGridPane>(GetMainFrame(), kit::kGridPane))
        pane->SetGrid(&gridlp::CGridToolAdapter::GridOf(m_grids.GetAt(0)));
}

// Works on the state only and does not ask for a repaint, so it can also serve the first-draw
// steps, which redraw at their end. OnZoomExtents is the version for the command.
void CBrantlowView::ZoomExtents()
{
    // After an import into a new job its first grid comes over the points.
    FirstGridFollowsPoints();
    SyncZoomState();
    ::ZoomExtents(m_zoom, GetExtents());
    TakeMarkedPosition();
    UpdateViewTransform();
}

void CBrantlowView::OnZoomExtents()
{
    ZoomExtents();
    m_skipErase = true;
    InvalidateScene();
}

void CBrantlowView::FitWindowToClient()
{
    // The free functions of the same names are called with a leading ::, because inside the class
    // the plain name would find the method. The state is synchronised before such a call and the
    // marked position taken back after it.
    SyncZoomState();
    ::FitWindowToClient(m_zoom, GetExtents());
    TakeMarkedPosition();
}

void CBrantlowView::ZoomByFactor(double factor)
{
    SyncZoomState();
    ::ZoomByFactor(m_zoom, factor, GetExtents());
    TakeMarkedPosition();
}

void CBrantlowView::ZoomAtPoint(double factor, int x, int y)
{
    // The point under the cursor can only be converted with a transform that matches the current
    // window and size, so it is rebuilt first. It is rebuilt again at the end, since the zoom has
    // changed the world window it was made from.
    UpdateViewTransform();
    const ScreenPoint p = ToPixels(x, y, GetDpiScale());
    ::ZoomAtPoint(m_zoom, GetViewConversion(), factor, static_cast<float>(p.x),
                  static_cast<float>(p.y));
    TakeMarkedPosition();
    UpdateViewTransform();
}

void CBrantlowView::OnZoomWindow()
{
    if (!m_window) return;
    m_zoomWindowArmed = true;
    // The stages are 0 for idle, 1 for waiting for the press and 2 for dragging. A full run goes 1
    // here, 2 in HandleLeftDown and 0 in HandleLeftUp, which zooms and also clears
    // m_zoomWindowArmed. Esc during the drag goes back from 2 to 1 and leaves the command armed.
    m_zoomWindowStage = 1;
    m_window->SetCursor(wxCursor(wxCURSOR_CROSS));
    if (!m_window->HasCapture()) m_window->CaptureMouse();
    m_captured = true;
    if (kit::IFrameServices* frame = GetMainFrame())
        frame->GetStatusBar().SetMessageText(resources::LoadString(kZoomWindowPrompt));
}

// Update paints before it returns, while Refresh alone would wait for the event loop. Callers
// depend on this when they set the redraw mode for just one paint and restore it afterwards.
void CBrantlowView::RedrawNow()
{
    if (!m_window) return;
    m_window->Refresh(false);
    m_window->Update();
}

void CBrantlowView::HandleMouseWheel(int delta, int x, int y)
{
    // Input goes before drawing: a pass under way is asked to stop, as its picture would be out of
    // date after this step.
    RequestAbort();
    // The factor function takes 16 bits, and a plain cast could turn a large turn of the wheel
    // into the opposite direction: 40000 would become -25536. Clamped, it is 32767.
    const double factor =
        WheelZoomFactor(static_cast<std::int16_t>(std::clamp(delta, -32768, 32767)));
    if (factor == 1.0) return;
    ZoomAtPoint(factor, x, y);
    m_skipErase = true;
    // The cached scene is reused only in full redraw mode, so that mode is set for this one paint.
    // The old mode is put back afterwards, or an overlay redraw a tool had asked for would be
    // lost.
    const int mode = m_dragMode;
    m_dragMode = planview::kRedrawFull;
    m_reuseArmed = true;
    RedrawNow();
    m_dragMode = mode;
}

void CBrantlowView::HandleMiddleDown(int x, int y)
{
    m_panAnchor = ToPixels(x, y, GetDpiScale());
    m_middlePanning = true;
    if (m_sceneCache) m_backBuffer.CopyFrom(*m_sceneCache);
    // The capture lets the pan go on outside the window. m_captured is left alone on purpose: if
    // it is false at the release, the capture was taken for the pan only.
    if (m_window && !m_window->HasCapture()) m_window->CaptureMouse();
}

void CBrantlowView::HandleMiddleUp(int, int)
{
    m_middlePanning = false;
    // A capture that a tool or the zoom window holds, shown by m_captured, must survive the end of
    // a middle button pan, so it is released only when nobody else needs it.
    if (m_window && m_window->HasCapture() && !m_captured) m_window->ReleaseMouse();
    m_skipErase = true;
    // The moves have drawn the view as it now stands.
    RedrawMoved(false);
}

// Pans by the step since the last successful move, not since the press. A drag from 100 to 110 to
// 125 pans by 10 and then by 15, because the anchor follows the cursor. When the pan is refused
// the anchor stays, and the next move is measured from the same place.
void CBrantlowView::PanByDrag(int x, int y)
{
    const ScreenPoint to = ToPixels(x, y, GetDpiScale());
    UpdateViewTransform();
    SyncZoomState();
    if (!PanByPixels(m_zoom, GetViewConversion(), m_panAnchor, to, false)) return;
    UpdateViewTransform();
    m_reuseArmed = true;
    if (m_window) m_window->Refresh(false);
    m_skipErase = true;
    m_panAnchor = to;
}

// The first taker wins, in this order: a middle button pan, the band of the zoom window, the
// interceptor, and last the tools. While the zoom window waits for its press, moves that the
// interceptor does not take are dropped, so no tool draws a rubber band meanwhile.
void CBrantlowView::HandleMouseMove(int x, int y, bool middleDown, bool leftDown)
{
    if (middleDown && m_middlePanning) {
        RequestAbort();
        const int mode = m_dragMode;
        m_dragMode = planview::kRedrawFull;
        PanByDrag(x, y);
        RedrawNow();
        m_dragMode = mode;
        return;
    }
    if (leftDown && m_zoomWindowStage == 2) {
        DrawZoomBand(x, y);
        return;
    }
    if (m_mouseInterceptor && m_mouseInterceptor->move) {
        // The callback may end the interception and clear the member while it is still running.
        // The copy keeps the interceptor alive until the call has returned.
        const auto keep = m_mouseInterceptor;
        const ScreenPoint p = ToPixels(x, y, GetDpiScale());
        if (keep->move(p.x, p.y)) return;
    }
    if (m_zoomWindowStage != 0) return;
    PrepareTools();
    if (!m_tools || !m_initialised) return;
    const ScreenPoint p = ToPixels(x, y, GetDpiScale());
    m_tools->OnMouseMove(p.x, p.y);
}

// The interceptor is asked before the zoom window and the tools, and a true answer ends the
// matter. A press starts the zoom drag only at stage 1; in every other state it belongs to the
// tools.
void CBrantlowView::HandleLeftDown(int x, int y)
{
    if (m_mouseInterceptor && m_mouseInterceptor->leftDown) {
        const auto keep = m_mouseInterceptor;
        const ScreenPoint p = ToPixels(x, y, GetDpiScale());
        if (keep->leftDown(p.x, p.y)) return;
    }
    if (!(m_zoomWindowArmed && m_zoomWindowStage == 1)) {
        PrepareTools();
        if (!m_tools || !m_initialised) return;
        const ScreenPoint p = ToPixels(x, y, GetDpiScale());
        m_tools->OnLButtonDown(p.x, p.y);
        m_arcNext = m_tools->m_arcNext;
        return;
    }
    if (m_zoomWindowArmed && m_zoomWindowStage == 1) {
        m_zoomAnchor = ToPixels(x, y, GetDpiScale());
        m_zoomLast = {-1, -1};
        m_zoomBandShown = false;
        m_zoomWindowStage = 2;
        if (m_window && !m_window->HasCapture()) m_window->CaptureMouse();
        m_captured = true;
    }
}

// Only remembers the corner and repaints. The paint copies the cached scene and draws the band
// over it, so the previous band vanishes without the scene being drawn again.
void CBrantlowView::DrawZoomBand(int x, int y)
{
    m_zoomLast = ToPixels(x, y, GetDpiScale());
    m_zoomBandShown = true;
    RedrawNow();
}

void CBrantlowView::HandleRightUp(int x, int y)
{
    // The click is stored before the tools see it, because a tool may ask for the context menu
    // during OnRButtonUp and the menu opens at this place. It stays in window units, as the popup
    // call expects, while the tools get pixels.
    m_contextMenuAt = wxPoint(x, y);
    PrepareTools();
    if (!m_tools || !m_initialised) return;
    const ScreenPoint p = ToPixels(x, y, GetDpiScale());
    m_tools->OnRButtonUp(p.x, p.y);
}

void CBrantlowView::HandleLeftUp(int x, int y)
{
    if (m_zoomWindowStage != 2) {
        PrepareTools();
        if (m_tools && m_initialised) {
            const ScreenPoint p = ToPixels(x, y, GetDpiScale());
            m_tools->OnLButtonUp(p.x, p.y);
        }
        return;
    }
    // The end of the drag: idle again, the capture released.
    m_zoomWindowStage = 0;
    m_zoomBandShown = false;
    if (m_window) {
        if (m_window->HasCapture()) m_window->ReleaseMouse();
        m_window->SetCursor(wxNullCursor);
    }
    m_captured = false;
    if (kit::IFrameServices* frame = GetMainFrame())
        frame->GetStatusBar().SetMessageText(std::string());
    if (!m_zoomWindowArmed) return;
    m_zoomWindowArmed = false;
    // The corners of the band are pixels, so the transform must match what was on the screen when
    // they become a world window. After the zoom it is rebuilt for the new window.
    UpdateViewTransform();
    SyncZoomState();
    ::ZoomToWindow(m_zoom, GetViewConversion(), m_zoomAnchor, ToPixels(x, y, GetDpiScale()),
                   GetExtents());
    TakeMarkedPosition();
    UpdateViewTransform();
    m_skipErase = true;
    InvalidateScene();
}

void CBrantlowView::HandleKeyDown(int keyCode)
{
    // The key is only noted here. The tools learn of it at the next PrepareTools, which copies
    // both flags into the controller.
    if (keyCode == WXK_CONTROL)
        m_ctrlDown = true;
    else if (keyCode == 'A' || keyCode == WXK_NUMPAD1)
        m_arcNext = true;
}

void CBrantlowView::HandleKeyUp(int keyCode)
{
    if (keyCode == WXK_CONTROL)
        m_ctrlDown = false;
    else if (keyCode == 'A' || keyCode == WXK_NUMPAD1)
        m_arcNext = true;  // not cleared on release: the pipe tool clears it
}

void CBrantlowView::HandleEscape()
{
    RequestAbort();
    if (m_mouseInterceptor) {
        // The interceptor is taken out of the member before its cancel is called, so the callback
        // finds no interceptor installed and may set a new one.
        const auto keep = std::move(m_mouseInterceptor);
        if (keep->cancel) keep->cancel();
    }
    // The zoom window stays armed: the next left press still starts one.
    if (m_captured) {
        if (m_window && m_window->HasCapture()) m_window->ReleaseMouse();
        m_captured = false;
        if (m_zoomWindowStage == 2) m_zoomWindowStage = 1;
        m_zoomBandShown = false;
    }
    PrepareTools();
    if (m_tools) m_tools->OnEscape();
    // A pass the tools' redraw ran meanwhile took the request: it stands again.
    RequestAbort();
}

void CBrantlowView::HandleZoomGesture(wxZoomGestureEvent& e)
{
    // The toolkit reports the zoom since the gesture began; the reference
    // turns it into the step since the last event.
    const double f = GestureZoomFactor(
        e.IsGestureStart(), e.IsGestureStart() ? 1.0 : e.GetZoomFactor() - m_gestureReference,
        m_gestureReference);
    if (e.IsGestureStart() || f == 1.0) return;
    const wxPoint p = e.GetPosition();
    ZoomAtPoint(f, p.x, p.y);
    m_skipErase = true;
    RedrawMoved(false);
}

void CBrantlowView::HandlePanGesture(wxPanGestureEvent& e)
{
    const wxPoint d = e.GetDelta();
    if (d.x == 0 && d.y == 0) return;
    const wxPoint p = e.GetPosition();
    const double s = GetDpiScale();
    UpdateViewTransform();
    SyncZoomState();
    // A gesture reports where it is and how far it moved, so the start is worked out backwards.
    // Position 300, 200 with a delta of 10, -5 gives a pan from 290, 205 to 300, 200.
    if (PanByPixels(m_zoom, GetViewConversion(), ToPixels(p.x - d.x, p.y - d.y, s),
                    ToPixels(p.x, p.y, s), true)) {
        TakeMarkedPosition();
        UpdateViewTransform();
        m_skipErase = true;
        RedrawMoved(false);
    }
}

// ---- size
// ------------------------------------------------------------------------------------------------

void CBrantlowView::HandleSize(int cx, int cy)
{
    // The scene cache belongs to the old size: it is made again at the next
    // paint, and what other objects cache for it is stale.
    if (m_sceneCache && (m_sceneCache->Width() != cx || m_sceneCache->Height() != cy ||
                         m_sceneCache->Scale() != GetDpiScale())) {
        // The surface is dropped before the caches made for it are marked stale. The comparison
        // includes the scale, as a window moved to a monitor with another density can keep its
        // size in units.
        DropSceneCache();
        if (CBrantlowDoc* job = GetJob()) planview::MarkTargetCachesStale(*job);
        if (m_window) m_window->Refresh(false);
    }
    if (m_lastClientWidth <= 0 || m_lastClientHeight <= 0) {
        FitWindowToClient();
    } else if (cx == m_lastClientWidth && cy == m_lastClientHeight) {
        return;
    } else if (cx > 0 && cy > 0 && !m_zoom.window.IsUnset()) {
        // Keep the plan's scale: the window keeps its centre and grows or
        // shrinks with the client.
        const double rx = static_cast<double>(cx) / m_lastClientWidth;
        // Both half sizes grow by the client's ratio. If the width goes from 800 to 1200, a window
        // from 0 to 400 becomes -100 to 500: its centre stays at 200 and a window unit still
        // covers 0.5 of the world, until the calls below adjust it.
        const double ry = static_cast<double>(cy) / m_lastClientHeight;
        WorldWindow& w = m_zoom.window;
        const double mx = (w.xmin + w.xmax) / 2.0, my = (w.ymin + w.ymax) / 2.0;
        const double hx = (w.xmax - w.xmin) / 2.0 * rx, hy = (w.ymax - w.ymin) / 2.0 * ry;
        w.xmin = mx - hx;
        w.xmax = mx + hx;
        w.ymin = my - hy;
        w.ymax = my + hy;
        ZoomByFactor(std::min(rx, ry));
        // Fitted to the client's shape without the fit's 5 % margin, so that a
        // run of size events (dragging a window edge) does not shrink the plan.
        FitWindowToClient();
        ZoomByFactor(1.05);
    }
    if (cx > 0 && cy > 0) m_backBuffer.Create(cx, cy, GetDpiScale());
    m_lastClientWidth = cx;
    m_lastClientHeight = cy;
}

// ---- the device
// ------------------------------------------------------------------------------------------------

void CBrantlowView::DropSceneCache()
{
    // The three belong together. With the surface gone, a valid mark left behind would let the
    // paint put an overlay, or the zoom band, on an empty new surface.
    m_sceneCache.reset();
    m_sceneValid = false;
    m_sceneStamp.valid = false;
}

// Returns true when a surface of this size and scale is ready, which does not mean that it holds a
// scene; m_sceneValid says that. A new surface replaces the old one, and a size below 1 leaves the
// view without any.
bool CBrantlowView::EnsureSceneCache(int width, int height, double scale)
{
    if (m_sceneCache && m_sceneCache->Width() == width && m_sceneCache->Height() == height &&
        m_sceneCache->Scale() == scale)
        return true;
    DropSceneCache();
    if (width < 1 || height < 1) return false;
    std::unique_ptr<platform::ImageSurface> surface =
        SurfaceFactory() ? SurfaceFactory()(width, height, scale)
                         : std::make_unique<platform::ImageSurface>(width, height, scale);
    if (!surface || !surface->Ok()) {
        // Drawn as nothing; the user hears of it once until a surface can be made.
        if (!m_surfaceFailureShown) {
            // The paint may fail many times in a row, so the flag limits the message to one until
            // a surface could be made again. The message is queued because a dialog must not open
            // in the middle of a paint.
            m_surfaceFailureShown = true;
            if (m_window)
                m_window->CallAfter([] { platform::CurrentPrompt().Message(kSurfaceFailedText); });
        }
        return false;
    }
    m_surfaceFailureShown = false;
    m_sceneCache = std::move(surface);
    return true;
}

planview::PlanDisplayFlags CBrantlowView::GetDisplayFlags() const
{
    planview::PlanDisplayFlags f;
    f.showImages = m_showImages;
    f.showCatchments = m_showCatchments;
    f.showPoints = m_showPoints;
    f.showTriangles = m_showTriangles;
    f.showStrings = m_showStrings;
    f.showContours = m_showContours;
    f.showFieldEdgeHeights = m_showFieldEdgeHeights;
    f.showTributaries = m_showTributaries;
    kit::IFrameServices* frame = GetMainFrame();
    f.showGrids = frame ? frame->IsGridShown() : m_showGridsWithoutFrame;
    // One label kind is drawn at a time, and the first switch in this order wins. With heights and
    // codes both on the mode is 2, the heights. 0 means no labels.
    f.labelMode = m_labelNumbers             ? 1
                  : m_labelHeights           ? 2
                  : m_labelDesignHeights     ? 3
                  : m_labelDifferenceHeights ? 4
                  : m_labelCodes             ? 5
                  : m_labelDescriptions      ? 6
                                             : 0;
    return f;
}

planview::PassTargets CBrantlowView::MakeTargets(platform::Canvas* scene, platform::Canvas* screen,
                                                 double width, double height)
{
    // The targets hold pointers to canvases on the caller's stack, and the copy function captures
    // one of them. They are good for the current paint only and must not be stored.
    planview::PassTargets t;
    t.scene = scene;
    t.sceneSurface = m_sceneCache.get();
    t.screen = screen;
    t.blitScene = [this, screen, width, height] {
        if (screen && m_sceneCache) screen->DrawImage(*m_sceneCache, 0, 0, width, height);
    };
    t.conversion = GetViewConversion();
    t.width = width;
    t.height = height;
    t.flags = GetDisplayFlags();
    t.textHeight = planview::ReadTextHeight();
    t.view = PaintKey(this);
    return t;
}

void CBrantlowView::OnDraw(wxDC* dc)
{
    if (dc) PaintWindow(*dc);
}

// Looks for the cheapest way to fill the window and returns as soon as one fits: nothing before
// the view is ready, a copy of the cache for forming progress, the cache with the zoom band, the
// cache moved or scaled, and last a drawing pass. Whatever the view draws on the window but not
// into the cache has to be drawn again at each paint.
void CBrantlowView::PaintWindow(wxDC& dc)
{
    if (!m_initialised || !m_window) return;
    CBrantlowDoc* job = GetJob();
    // A job on its way out has let go of its storages: its windows draw nothing.
    if (!job || job->IsClosed()) return;
    if (m_firstDraw) {
        // The one-time steps run outside the paint (they may show dialogs);
        // this paint draws nothing. The cache is made (white) so that the
        // forming those steps may start can show its progress.
        const wxSize size = m_window->GetClientSize();
        if (EnsureSceneCache(size.x, size.y, GetDpiScale())) {
            platform::Canvas(*m_sceneCache).Clear(0xFFFFFF);
            UpdateViewTransform();
        }
        m_window->CallAfter([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired()) RunFirstDrawDuties();
        });
        return;
    }

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    // The painters draw with cairo, so the native context of the wxGraphicsContext must be a cairo
    // context. Without one nothing is drawn.
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return;
    const wxSize size = m_window->GetClientSize();
    const double scale = GetDpiScale();
    platform::Canvas screen(cr, size.x, size.y, scale);

    UpdateViewTransform();
    const bool haveCache = EnsureSceneCache(size.x, size.y, scale);
    if (!haveCache) {
        screen.Clear(0xFFFFFF);
        return;
    }

    // Forming progress: the cache already holds the lines.
    if (m_progressPending) {
        m_progressPending = false;
        screen.DrawImage(*m_sceneCache, 0, 0, size.x, size.y);
        return;
    }
    // The zoom window's rubber band over the cached scene.
    if (m_zoomWindowStage == 2 && m_sceneValid) {
        screen.DrawImage(*m_sceneCache, 0, 0, size.x, size.y);
        if (m_zoomBandShown) {
            // The corners of the band are device pixels from ToPixels, while the canvas otherwise
            // takes window units. The mode is switched back before the canvas is used for anything
            // else.
            screen.SetDeviceMode(true);
            platform::Pen pen(0x000000, 1.0);
            pen.dashes = {4.0, 4.0};
            screen.DrawRectangle(m_zoomAnchor.x, m_zoomAnchor.y, m_zoomLast.x, m_zoomLast.y, &pen,
                                 nullptr);
            screen.SetDeviceMode(false);
        }
        return;
    }

    // The permission to reuse the cache is good for one paint. It is cleared before it is acted
    // on, so a repaint for another reason does not move an outdated scene.
    const bool reuse = m_reuseArmed;
    m_reuseArmed = false;
    if (reuse && m_dragMode == planview::kRedrawFull && PaintFromCache(*job, screen, size)) return;

    platform::Canvas scene(*m_sceneCache);
    planview::PassTargets targets = MakeTargets(&scene, &screen, size.x, size.y);
    planview::PassViewState state;
    state.initialised = m_initialised;
    state.firstDraw = false;
    state.currentSurface = m_currentSurface;
    state.abortDraw = &m_abortDraw;
    // Overlays need a scene in the cache: a new cache gets its full redraw first.
    const int mode = m_dragMode;
    // An overlay needs a finished scene beneath it. With a fresh cache the full pass runs first,
    // and the overlay that was asked for follows in the same paint, further down, where the two
    // modes are compared.
    state.dragMode =
        (planview::IsOverlayMode(mode) && !m_sceneValid) ? planview::kRedrawFull : mode;
    const int abortsBefore = m_abortRequests;
    planview::PassReport report = planview::RunDrawingPass(state, *job, targets, nullptr);
    if (report.result == planview::PassResult::FullScene) {
        m_sceneValid = true;
        ++m_fullPasses;
        // The stamp records the transform, switches and counts the scene was drawn with. Later
        // paints compare against it to decide whether the picture may be moved instead of drawn.
        m_sceneStamp = StampNow(*job);
        m_sceneStamp.fixedToWindow = report.fixedToWindow;
        // A pass cut short by input may have left layers half drawn: such a
        // scene is not moved for a pan.
        if (m_abortRequests != abortsBefore) m_sceneStamp.valid = false;
        if (m_refineTimer) m_refineTimer->Stop();
        if (state.dragMode != mode) {
            state.dragMode = mode;
            planview::PassReport overlay = planview::RunDrawingPass(state, *job, targets, nullptr);
            if (overlay.result == planview::PassResult::Overlay) {
                ++m_overlayPasses;
                report.layers.insert(report.layers.end(), overlay.layers.begin(),
                                     overlay.layers.end());
            }
        }
    } else if (report.result == planview::PassResult::Overlay) {
        ++m_overlayPasses;
    }
    const bool drew = report.result == planview::PassResult::FullScene ||
                      report.result == planview::PassResult::Overlay;
    // The mode is taken over only if something was drawn. A pass that drew nothing leaves the
    // request standing for the next paint.
    if (drew) {
        m_dragMode = state.dragMode;
        m_lastLayers = report.layers;
    }
    // The pass works on a copy of the surface number and may change it, so it is read back before
    // the frame's list is brought in line.
    m_currentSurface = static_cast<std::int16_t>(state.currentSurface);
    if (drew)
        if (kit::IFrameServices* frame = GetMainFrame())
            frame->RefreshSurfaceCombo(m_currentSurface);
    const planview::TributarySurfaces t =
        planview::TributariesForKind(planview::CurrentModelKind(*job));
    if (m_showTributaries && t.draw) {
        m_drainageOnNatural = t.onNatural;
        m_drainageOnDesign = t.onDesign;
    }
    if (m_windowLabel)
        planview::DrawTextLabel(screen, m_viewTransform, &job->m_points, *m_windowLabel);
    m_skipErase = false;
}

planview::SceneStamp CBrantlowView::StampNow(const CBrantlowDoc& job) const
{
    planview::SceneStamp stamp;
    stamp.valid = true;
    stamp.transform = m_viewTransform;
    stamp.deviceScale = GetDpiScale();
    const planview::PlanDisplayFlags f = GetDisplayFlags();
    stamp.labelMode = f.labelMode;
    // Each switch has a bit of its own, so two sets of switches are equal exactly when the numbers
    // are. Images, points and contours alone give 1 + 4 + 32 = 37. A new display flag needs the
    // next free bit, or switching it would not be noticed here.
    stamp.switches = (f.showImages ? 1u : 0u) | (f.showCatchments ? 2u : 0u) |
                     (f.showPoints ? 4u : 0u) | (f.showTriangles ? 8u : 0u) |
                     (f.showStrings ? 16u : 0u) | (f.showContours ? 32u : 0u) |
                     (f.showFieldEdgeHeights ? 64u : 0u) | (f.showTributaries ? 128u : 0u) |
                     (f.showGrids ? 256u : 0u);
    stamp.currentSurface = m_currentSurface;
    stamp.points = job.m_points.GetCount();
    // The model is noted by address, triangle count and number, so another model, or triangles
    // added to the same one, makes the stamps differ. Without a working model these fields keep
    // their defaults.
    if (const FormTri* model = surface::GetWorkingModel(job)) {
        stamp.model = model;
        stamp.triangles = model->GetTriangleCount();
        stamp.modelNumber = model->GetModelNumber();
    }
    return stamp;
}

// Returns true when the window has been painted and false when the caller must run a full pass. A
// shift changes the cache and brings its stamp along; a zoom leaves both alone and paints a scaled
// picture on the window only.
bool CBrantlowView::PaintFromCache(CBrantlowDoc& job, platform::Canvas& screen, const wxSize& size)
{
    // Only a scene drawn for the job as it is now, with nothing on the
    // window over it that a full pass would take away.
    if (!m_sceneValid || !m_sceneCache || m_windowLabel) return false;
    if (!job.m_points.IsUnchanged() || job.m_bDrawing) return false;
    if (!m_sceneStamp.SameJobState(StampNow(job))) return false;
    const double scale = GetDpiScale();
    const int pw = m_sceneCache->PixelWidth(), ph = m_sceneCache->PixelHeight();
    planview::SceneReusePlan plan =
        planview::PlanSceneReuse(m_sceneStamp.transform, m_viewTransform, scale, pw, ph);
    if (plan.kind == planview::SceneReuse::None) return false;
    if (plan.kind == planview::SceneReuse::Shift && m_sceneStamp.fixedToWindow) {
        // A legend must stay where it is: shown moved for now, drawn afresh after.
        plan.kind = planview::SceneReuse::Scale;
        plan.scale = 1.0;
        plan.offsetX = plan.dx;
        plan.offsetY = plan.dy;
    }

    if (plan.kind == planview::SceneReuse::Shift) {
        // The view moved by whole pixels: the cache moves with it and only
        // the strips that came into view are drawn.
        m_viewTransform.dx = m_sceneStamp.transform.dx + plan.dx / scale;
        // The transform is set to the whole-pixel shift that the cache really makes, converted to
        // window units: 3 pixels at scale 1.5 are 2 units. Otherwise the new strips would be drawn
        // a fraction of a pixel beside the moved picture, and the difference would grow with each
        // pan.
        m_viewTransform.dy = m_sceneStamp.transform.dy + plan.dy / scale;
        const planview::PlanDisplayFlags flags = GetDisplayFlags();
        planview::CullReach reach;
        // How far a drawing may stick out from its position, in device pixels. At scale 1.5 the 16
        // units become 24 pixels, by which strips must reach beyond the uncovered area.
        reach.edge = static_cast<int>(std::ceil(16 * scale));
        if (flags.labelMode >= planview::kLabelNumbers &&
            flags.labelMode <= planview::kLabelDescriptions) {
            // Labels are drawn right of and below their point, when the point is in view.
            const double font = 0.6 * planview::ReadTextHeight() * scale;
            // With a text height of 10 at scale 1 the font measure is 6, which allows 144 pixels
            // to the right and 18 down for the labels.
            reach.right = static_cast<int>(std::ceil(24 * font));
            reach.down = static_cast<int>(std::ceil(3 * font));
        }
        const std::vector<planview::PixelRect> regions =
            planview::StripsToRedraw(plan.dx, plan.dy, pw, ph, reach);
        platform::Canvas scene(*m_sceneCache);
        planview::PassTargets targets = MakeTargets(&scene, &screen, size.x, size.y);
        targets.regions = &regions;
        // The move is handed over as a function, so the pass decides when the cache is shifted.
        // Uncovered pixels are filled with white before the strips are drawn on them.
        targets.moveScene = [this, plan] { m_sceneCache->Shift(plan.dx, plan.dy, 0xFFFFFF); };
        planview::PassViewState state;
        state.initialised = m_initialised;
        state.firstDraw = false;
        state.currentSurface = m_currentSurface;
        state.abortDraw = &m_abortDraw;
        state.dragMode = planview::kRedrawFull;
        const int abortsBefore = m_abortRequests;
        planview::PassReport report = planview::RunDrawingPass(state, job, targets, nullptr);
        // The pass did not redraw the strips, so the picture cannot be used as it is and the
        // caller draws the whole scene.
        if (report.result != planview::PassResult::SceneRegions) return false;
        ++m_shiftPasses;
        // The cache now shows the moved view, so the next pan is measured from here. An abort
        // during the strips may have left them incomplete, and the stamp is then made invalid so
        // that the picture is not moved again.
        m_sceneStamp.transform = m_viewTransform;
        if (m_abortRequests != abortsBefore) m_sceneStamp.valid = false;
        m_lastLayers = report.layers;
        m_skipErase = false;
        return true;
    }

    // A zoom: the cached scene scaled at once, the scene drawn afresh when
    // the steps pause.
    screen.Clear(0xFFFFFF);
    // The plan's offsets are device pixels and the canvas takes window units, hence the division
    // by the scale. The picture's size is already in units and is only multiplied by the zoom.
    screen.DrawImage(*m_sceneCache, plan.offsetX / scale, plan.offsetY / scale,
                     m_sceneCache->Width() * plan.scale, m_sceneCache->Height() * plan.scale);
    {
        planview::PlanLayerContext context{screen,
                                           job,
                                           GetViewConversion(),
                                           static_cast<double>(size.x),
                                           static_cast<double>(size.y),
                                           m_currentSurface,
                                           GetDisplayFlags(),
                                           false,
                                           &m_abortDraw,
                                           planview::ReadTextHeight(),
                                           PaintKey(this)};
        // These two layers go straight to the window with the new transform, so they appear sharp
        // and in the right place over the stretched scene.
        for (planview::PlanLayer layer :
             {planview::PlanLayer::MeasureOverlays, planview::PlanLayer::TempLines})
            planview::PaintLayer(layer, context);
    }
    ++m_previewPasses;
    // Starting the timer again while it runs begins the delay anew, so a quick run of wheel steps
    // leads to one full redraw, after the last step.
    if (m_refineTimer) m_refineTimer->StartOnce(kRefineDelayMs);
    m_skipErase = false;
    return true;
}

planview::FirstDrawServices CBrantlowView::MakeFirstDrawServices()
{
    // The functions keep plain pointers to the view, the frame and the document. The set is used
    // by the first-draw steps straight after it is made and must not be kept for later.
    planview::FirstDrawServices s;
    kit::IFrameServices* frame = GetMainFrame();
    CBrantlowDocument* doc = GetDocument();
    s.viewCount = doc ? static_cast<int>(doc->GetViewsVector().size()) : 1;
    s.arrangeWindows = [frame](int views) {
        // One page already fills the job notebook; with more views of the
        // job the pages go back into one strip.
        if (frame && views >= 2) frame->UnsplitJobWindows();
    };
    s.refreshSurfaceCombo = [frame] {
        if (frame) frame->UpdateSurfaceCombo();
    };
    s.refreshPointsPane = [frame] {
        if (frame) frame->RefreshPointsPane();
    };
    s.importPendingFile = [this, doc]() -> int {
        if (!doc) return 0;
        return documentui::ImportPendingFile(m_window ? static_cast<wxWindow*>(m_window) : nullptr,
                                             *doc);
    };
    s.startedWithImports = [] { return kit::StartedWithImports(); };
    s.askAutomaticSurfaces = [] {
        return platform::CurrentPrompt().Question(kAskAutomaticSurfaces,
                                                  platform::QuestionButtons::YesNo) ==
               platform::Answer::Yes;
    };
    s.automaticSurfaces = [this, frame, doc] {
        kit::Context context;
        context.frame = frame ? frame->GetFrameWindow() : nullptr;
        context.document = doc;
        context.view = this;
        kit::Run(kCmdAutomaticSurfaces, context);
    };
    s.zoomExtents = [this] { ZoomExtents(); };
    s.tileWindows = [frame] {
        if (frame) frame->RecalcLayoutAndTile();
    };
    return s;
}

void CBrantlowView::RunFirstDrawDuties()
{
    // Several paints can come before the first queued call runs, and each of them queues another.
    // The flag is tested again here so that the steps do not run a second time.
    if (!m_firstDraw) return;
    planview::FirstDrawServices services = MakeFirstDrawServices();
    planview::RunFirstDrawDuties(m_firstDraw, services);
    // Either way the next pass draws.
    InvalidateScene();
}

// Asks for a full redraw after a change of content. The stamp is made invalid so that no pan moves
// the old picture, the timer is stopped because the redraw does its work, and the label on the
// window is dropped. m_sceneValid stays as it is: the cache still holds a finished picture, if an
// old one.
void CBrantlowView::InvalidateScene()
{
    // Whatever changed, the cached scene no longer shows it.
    m_sceneStamp.valid = false;
    m_reuseArmed = false;
    if (m_refineTimer) m_refineTimer->Stop();
    m_dragMode = planview::kRedrawFull;
    m_windowLabel.reset();
    if (m_window) m_window->Refresh(false);
}

// Sets the flag that a running pass is given and counts the request. The paint compares the count
// before and after a pass, which shows a request even when the pass has meanwhile taken the flag
// back.
void CBrantlowView::RequestAbort()
{
    ++m_abortRequests;
    m_abortDraw.store(1);
}

// For changes of the view's position or zoom only: the cached scene may be moved or scaled if its
// stamp still fits. After a change of the job or of a switch use InvalidateScene.
void CBrantlowView::RedrawMoved(bool now)
{
    m_reuseArmed = true;
    if (!m_window) return;
    m_window->Refresh(false);
    if (now) m_window->Update();
}

bool CBrantlowView::IsRefinePending() const
{
    return m_refineTimer && m_refineTimer->IsRunning();
}

// Leaves the stamp and the cache as they are, so only the overlay of this mode is drawn when the
// cache holds a finished scene.
void CBrantlowView::InvalidateOverlay(int dragMode)
{
    m_dragMode = dragMode;
    if (m_window) m_window->Refresh(false);
}

// Shows the forming of a surface line by line. Each line goes into the cache at once, but the
// window is repainted only when the interval has passed since the last time, so 1000 lines drawn
// within 200 ms cause about five repaints instead of 1000. Lines in between appear with the next
// repaint.
void CBrantlowView::DrawWorldLine(double x1, double y1, double x2, double y2, std::uint32_t colour)
{
    if (!m_sceneCache || !m_window) return;
    m_sceneStamp.valid = false;  // the cache now holds the line
    {
        platform::Canvas canvas(*m_sceneCache);
        planview::DrawWorldLine(canvas, m_viewTransform, x1, y1, x2, y2, colour);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastProgressBlit < kProgressInterval) return;
    m_lastProgressBlit = now;
    // Tells the paint to copy the cache and stop there. Without it the repaint could start a
    // drawing pass in the middle of the calculation. The repaint is immediate because the caller
    // may not return to the event loop for some time.
    m_progressPending = true;
    RedrawNow();
}

void CBrantlowView::DrawSegment(double x1, double y1, double x2, double y2)
{
    DrawWorldLine(x1, y1, x2, y2, 0x000000);
}

void CBrantlowView::AddMessage(const std::string& text)
{
    if (kit::IFrameServices* frame = GetMainFrame()) frame->AddMessage(text);
}

void CBrantlowView::ShowMessagePane()
{
    if (kit::IFrameServices* frame = GetMainFrame()) frame->ShowMessagePane();
}

// ---- calculation messages
// ----------------------------------------------------------------------------

bool CBrantlowView::OnCalcMsg(const document::Message& m)
{
    using namespace document;
    // The cases below read the record with std::get, which throws when the record is of another
    // type. This test must therefore stay ahead of the switch.
    if (!RecordFitsCode(m)) return false;
    CBrantlowDoc* job = GetJob();
    // Repaints in the given mode and keeps the stamp, unlike InvalidateScene, since these messages
    // change temporary lines and not the scene.
    auto redraw = [this](int mode) {
        m_dragMode = mode;
        if (m_window) m_window->Refresh(true);
    };
    // A triangle of the working model that exists (not deleted).
    auto triangle = [job](int index, double c[6]) -> bool {
        // Gives false, and leaves the coordinates unset, without a job or model, for an index
        // outside 0 to count - 1 and for a deleted triangle. The range is tested before IsDeleted
        // is asked about the index.
        FormTri* model = job ? surface::GetWorkingModel(*job) : nullptr;
        if (!model || index < 0 || index >= model->GetTriangleCount() || model->IsDeleted(index))
            return false;
        model->GetTriangleCoordinates(index, c[0], c[1], c[2], c[3], c[4], c[5]);
        return true;
    };

    switch (m.code) {
    case kReleasePointReceiver:
        m_pointReceiver = nullptr;
        if (m_tools) m_tools->SetPointReceiver(nullptr);
        return true;
    case kRubberBandLine:
    case kSelectedTriangleOutline:
    case kMoveAreaVertex:
    case kPointSelectionPolygon:
    case kPipeArc:
        // The tools' own lines and polygon.
        PrepareTools();
        return m_tools && m_tools->ApplySelfMessage(m);
    case kAddTriangle: {
        const auto& r = std::get<TriangleCornersRecord>(m.record);
        FormTri* model = job ? surface::GetWorkingModel(*job) : nullptr;
        if (!model) return false;
        // Every corner must be a live point of the job.
        const std::int32_t i0 = job->m_points.FindPoint(r.p0);
        const std::int32_t i1 = job->m_points.FindPoint(r.p1);
        const std::int32_t i2 = job->m_points.FindPoint(r.p2);
        // A negative index means that the point was not found. One missing corner refuses the
        // whole triangle before the model is touched.
        if (i0 < 0 || i1 < 0 || i2 < 0) return false;
        const int index = model->AppendTriangle(r.p0, r.p1, r.p2, i0, i1, i2);
        // The new triangle brings edges that the cache does not know, so it is marked for
        // rebuilding. The job counts as modified from here on, even if the drawing below fails.
        model->m_edgeCacheValid = false;
        job->SetModifiedFlag(true);
        return OnCalcMsg({kDrawTriangle, TriangleIndexRecord{index}});
    }
    case kDrawTriangle: {
        double c[6];
        if (!triangle(std::get<TriangleIndexRecord>(m.record).index, c)) return false;
        DrawWorldLine(c[0], c[1], c[2], c[3], 0x000000);
        DrawWorldLine(c[0], c[1], c[4], c[5], 0x000000);
        // Setting the time of the last repaint back to zero makes the third line repaint
        // regardless of the interval. The whole triangle thus shows at once; otherwise its last
        // sides could stay invisible until some later paint.
        m_lastProgressBlit = {};
        DrawWorldLine(c[2], c[3], c[4], c[5], 0x000000);
        return true;
    }
    case kMarkPoint: {
        const auto& r = std::get<document::PointRecord>(m.record);
        // The temporary lines are shared with the tools, so clearing them removes whatever a tool
        // had there. One mark is shown at a time.
        m_tempLines.Clear();
        m_tempLines.Add(0.0, 0.0, r.x, r.y, kGrey, 1.0f, 0, 1, CTempLines::kPointerLine);
        redraw(planview::kRedrawOnce);
        return true;
    }
    case kZoomExtents:
        OnZoomExtents();
        return true;
    case kShowTextLabel:
    case kEraseTextLabel: {
        // On the window over the scene; erasing paints it white into the
        // scene as well, so that it stays covered.
        const auto& r = std::get<TextLabelRecord>(m.record);
        planview::PlanTextLabel label;
        label.text = r.text;
        label.x = r.x;
        label.y = r.y;
        label.angle = r.bearing;
        label.colour = m.code == kEraseTextLabel ? 0xFFFFFF : r.colour;
        // A height of zero or less keeps the label's default size.
        if (r.height > 0) label.size = r.height;
        if (m.code == kEraseTextLabel && m_sceneCache && m_sceneValid && job) {
            platform::Canvas scene(*m_sceneCache);
            planview::DrawTextLabel(scene, m_viewTransform, &job->m_points, label);
        }
        m_windowLabel = label;
        if (m_window) m_window->Refresh(false);
        return true;
    }
    case kInvalidate:
        redraw(m_dragMode);
        return true;
    case kGpsCross: {
        const auto& r = std::get<CrossRecord>(m.record);
        m_tempLines.Clear();
        // The arms are in world units and so grow with the zoom. A point at 100, 50 with a half
        // size of 2 gives lines from 98 to 102 across and from 48 to 52 upwards.
        m_tempLines.Add(r.x - r.halfSize, r.y, r.x + r.halfSize, r.y, kGrey, 1.0f, 0, 1,
                        CTempLines::kWorldLine);
        m_tempLines.Add(r.x, r.y - r.halfSize, r.x, r.y + r.halfSize, kGrey, 1.0f, 0, 1,
                        CTempLines::kWorldLine);
        redraw(planview::kRedrawOnce);
        return true;
    }
    case kProfileCursor: {
        // A cross 10 pixels either side of the point, whatever the zoom.
        const auto& r = std::get<document::PointRecord>(m.record);
        const ViewConversion c = GetViewConversion();
        // Measures how much of the world ten pixels cover by converting two screen points. If a
        // pixel covers 0.5, each arm is 5 long. The distance is taken with hypot, so it also holds
        // for a view that is turned.
        const planview::WorldPoint a = c.ScreenToWorld(0, 0), b = c.ScreenToWorld(10, 0);
        const double half = std::hypot(b.x - a.x, b.y - a.y);
        m_tempLines.Clear();
        m_tempLines.Add(r.x - half, r.y, r.x + half, r.y, kProfileCursorColour, 1.0f, 0, 1,
                        CTempLines::kWorldLine);
        m_tempLines.Add(r.x, r.y - half, r.x, r.y + half, kProfileCursorColour, 1.0f, 0, 1,
                        CTempLines::kWorldLine);
        redraw(planview::kRedrawOnce);
        return true;
    }
    default:
        return true;  // unknown codes change nothing
    }
}

CBrantlowView* planviewui::BrantlowViewOf(const kit::Context& context)
{
    // Null comes back when the context has no plan view or one of another class, so command
    // handlers must test it.
    return dynamic_cast<CBrantlowView*>(kit::PlanViewOf(context));
}
