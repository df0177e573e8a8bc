// The main frame with its real ribbon: how commands find their handler
// (panes, view, document, the registered commands, the frame), the surface
// chooser, the Points pane following the active job, the companion programs
// at program level and the frame commands that wait for their subsystems.
#include "tests/ui/ShellTestSupport.h"

#include "document/ui/BrantlowDocument.h"
#include "platform/Messenger.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "kit/QrvLink.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/Companions.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/PointsView.h"
#include "kit/ui/ProgressStatusBar.h"
#include "shell/ui/Ribbon.h"
#include "kit/ui/ShellIds.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/textctrl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace fs = std::filesystem;

// A job window of the frame's own: a white drawing area that draws nothing,
// in a job notebook page as the plan view's.
class CPlanPlaceholderView : public wxView, public kit::IPlanSurfaceView {
public:
    CPlanPlaceholderView() = default;

    int GetCurrentSurfaceNumber() const override { return m_nCurrentSurface; }
    void SetCurrentSurfaceNumber(int number) override { m_nCurrentSurface = number; }

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;
    void OnChangeFilename() override;

private:
    // Starts at 1, the number the frame also falls back to when a position outside the surface
    // list is chosen.
    int m_nCurrentSurface = 1;

    wxDECLARE_DYNAMIC_CLASS(CPlanPlaceholderView);
};

namespace {

// The canvas borrows the view and does not own it. The window can still get paint or focus events
// after its view has closed, so both handlers test the pointer first, and the view must call
// Detach before it goes.
class CPlaceholderCanvas : public wxWindow {
public:
    CPlaceholderCanvas(wxWindow* parent, wxView* view)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
          m_view(view)
    {
        SetBackgroundColour(*wxWHITE);
        // The wxPaintDC is made before the view is looked at, and also when there is none. A paint
        // handler has to create one on each call, or on some platforms the area stays invalid and
        // paint events keep coming.
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (m_view) m_view->OnDraw(&dc);
        });
        // Focus on the canvas makes its view the active one, which is how the frame learns which
        // job the user works in. Skip lets the normal focus handling go on.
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

// Builds the window chain from the outside in: a page in the frame's job notebook, then the canvas
// inside the page. The page is complete and set as the view's frame before the notebook shows it,
// and the view becomes active last. Without frame services it fails before any window is made. The
// tab title is the bare file name, so one.qrvdat shows as "one".
bool CPlanPlaceholderView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    kit::IFrameServices* frame = kit::GetFrameServices();
    if (!frame) return false;
    auto* page = new CChildFrame(frame->GetJobNotebookWindow(), this);
    page->SetViewWindow(new CPlaceholderCanvas(page, this));
    SetFrame(page);
    frame->AddJobWindow(page, wxFileName(doc->GetFilename()).GetName());
    Activate(true);
    return true;
}

void CPlanPlaceholderView::OnDraw(wxDC*) {}

// The base class goes first because it may refuse the close, and then nothing here has been
// changed. After that the view takes itself out of everything that points at it, canvas first,
// before the page is handed back to the frame.
bool CPlanPlaceholderView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow)) return false;
    Activate(false);
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame())) {
        if (auto* canvas = dynamic_cast<CPlaceholderCanvas*>(page->GetViewWindow()))
            canvas->Detach();
        page->DetachView();
        SetFrame(nullptr);
        // With deleteWindow false the page is left to the caller; its canvas has already let go of
        // the view. The frame services are asked for again and may be gone by now.
        if (kit::IFrameServices* frame = kit::GetFrameServices(); frame && deleteWindow)
            frame->RemoveJobWindow(page);
    }
    return true;
}

// Does nothing while the view has no page or no document, as before OnCreate has set the page and
// after OnClose has cleared it.
void CPlanPlaceholderView::OnChangeFilename()
{
    if (auto* page = dynamic_cast<CChildFrame*>(GetFrame()); page && GetDocument())
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            frame->SetJobWindowTitle(page, GetDocument()->GetUserReadableName());
}

// A plan view standing in for the real one: it takes part in the frame's
// grid, rainfall and receiver services and records what it is asked.
class CShellTestPlanView : public CPlanPlaceholderView,
                           public kit::IPlanGridView,
                           public kit::IPlanRainfallView,
                           public kit::IGpsInputView {
public:
    CGrid* GetFirstGrid() override { return grid; }
    // Refuses without a grid and leaves the recorded origin as it was, so an origin other than 0,
    // 0 shows that the frame came here with a grid present.
    bool SetFirstGridOrigin(double x, double y) override
    {
        if (!grid) return false;
        originX = x;
        originY = y;
        return true;
    }
    // Keeps the arguments of each call in order, so a test can check both how often the frame
    // asked and with which values.
    int StartRainfallSimulation(int gridSize, std::uint32_t colour) override
    {
        started.emplace_back(gridSize, colour);
        return 1001;
    }
    void StopRainfallSimulation() override { ++stopped; }
    // Keeps each fix it hears. An empty list afterwards tells a test that the frame passed this
    // view by.
    int OnGpsInput(const std::string& fix) override
    {
        fixes.push_back(fix);
        return 7;
    }

    // Borrowed, never read through or deleted here. Null means that the view has no grid, which is
    // what keeps the reset command disabled.
    CGrid* grid = nullptr;
    double originX = 0, originY = 0;
    std::vector<std::pair<int, std::uint32_t>> started;
    int stopped = 0;
    std::vector<std::string> fixes;

private:
    wxDECLARE_DYNAMIC_CLASS(CShellTestPlanView);
};
// AddTestView hands this class's CLASSINFO to a document template, which creates the view from it
// by way of the default constructor. It has to stand outside the unnamed namespace, next to the
// class it belongs to.
wxIMPLEMENT_DYNAMIC_CLASS(CShellTestPlanView, CPlanPlaceholderView);

namespace {

// Both a window and a grid pane, since the frame places it as the first and talks to it as the
// second. Tests set show and read grid directly.
class FakeGridPane : public wxPanel, public kit::IGridPane {
public:
    FakeGridPane(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}
    void SetGrid(CGrid* g) override { grid = g; }
    bool GetShowGrid() const override { return show; }
    CGrid* grid = nullptr;
    bool show = false;
};

// Gives fixed answers that can be followed through the frame: size 100 and colour 0xFF0000 should
// arrive at the view's StartRainfallSimulation, and 12 should come back as the frame's rainfall
// rate. The chart calls are accepted and dropped.
class FakeRainfallPane : public wxPanel, public kit::IRainfallPane {
public:
    FakeRainfallPane(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}
    int GetGridSize() const override { return 100; }
    std::uint32_t GetWaterColor() const override { return 0xFF0000; }
    int GetRainfallRate() const override { return 12; }
    void SetPassCount(int n) override { passes = n; }
    void AddVolume(double) override {}
    void SetCellHeight(double) override {}
    void SetChartMode(int) override {}
    void ClearChart() override {}
    void DrawChart() override {}
    int passes = 0;
};

// Each test calls Start itself and not SetUp, because some have to register pane factories or
// begin listening before the frame exists.
class ShellFrame : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be asked for
        // here before going on with a directory that may not exist.
        if (HasFatalFailure()) return;
        // The messenger gets a folder inside the test's own directory, open to its owner only. The
        // program and the peers of these tests then meet there under their fixed names, apart from
        // any other running copy. This must be in place before Start, as the frame's receiver is
        // already listening when Start returns.
        fs::create_directory(dir + "sockets");
        fs::permissions(dir + "sockets", fs::perms::owner_all);
        platform::SetMessengerFolderForTesting(dir + "sockets");
    }
    // The program is stopped first, while its directory and the messenger folder are still in
    // place. Factories, hooks and the folder belong to the whole process and would otherwise carry
    // over into the next test; some hooks also hold references to locals of the test that set
    // them.
    void TearDown() override
    {
        Stop();
        CMainFrame::RegisterPaneFactory(kit::kGridPane, nullptr);
        CMainFrame::RegisterPaneFactory(kit::kRainfallPane, nullptr);
        kit::SetFieldSectionHooks({});
        kit::SetGpsUtilitiesHook({});
        platform::SetMessengerFolderForTesting("");
        ShellTest::TearDown();
    }

    // Creates the job file, opens it through the application and then lets the frame do its
    // after-open work, pumping events so that the new view is settled. Returns null when no
    // document of the expected class came out, so callers assert on the result.
    CBrantlowDocument* Open(const std::string& name)
    {
        auto* doc = dynamic_cast<CBrantlowDocument*>(wxGetApp().OpenDocumentFile(MakeJob(name)));
        if (CMainFrame* frame = wxGetApp().GetMainFrame()) frame->AfterDocumentOpened();
        uitest::Pump();
        return doc;
    }
    // What the frame answers for a command's state; false when nobody answers.
    static bool Enabled(CMainFrame* frame, int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        // GetSetEnabled is true only once some handler has called Enable. A number nobody handles
        // therefore gives the same false as one whose handler says no.
        return event.GetSetEnabled() && event.GetEnabled();
    }
    // Sends from another thread while this one keeps the program running.
    platform::SendResult SendToProgram(std::uint32_t code, const std::string& bytes)
    {
        // The async policy is needed. A deferred task would not start until get, so the loop below
        // would never see it ready, and the blocking send would end up on the very thread that has
        // to answer it.
        auto result = std::async(std::launch::async, [&] {
            return platform::SendMessage(kit::kBrantlowName, code, bytes.data(), bytes.size());
        });
        // The sender waits for the program's reply, which only this thread can give, so events are
        // pumped between checks and the future is polled without waiting.
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            uitest::Pump(std::chrono::milliseconds(20));
        // One more round of events after the reply, so that anything the message left in the queue
        // has run before the caller checks the result.
        uitest::Pump(std::chrono::milliseconds(100));
        return result.get();
    }
    // Adds a second view to a document that is already open, so the job's own plan view stays the
    // first one. OnCreate activates the new view, which makes it the frame's active view on
    // return.
    CShellTestPlanView* AddTestView(CBrantlowDocument* doc)
    {
        // The document manager takes ownership of a template made for it, hence no delete.
        // Invisible keeps it out of the file dialogs.
        auto* tmpl = new wxDocTemplate(wxGetApp().GetDocManager(), "test", "*.qrvdat", "", "qrvdat",
                                       "test.Document", "test.View", CLASSINFO(CBrantlowDocument),
                                       CLASSINFO(CShellTestPlanView), wxTEMPLATE_INVISIBLE);
        auto* view = dynamic_cast<CShellTestPlanView*>(tmpl->CreateView(doc));
        uitest::Pump();
        return view;
    }
};

TEST_F(ShellFrame, FrameAndApplicationCommandsAnswerTheirState)
{
    CMainFrame* frame = Start();
    // The frame's and the application's own commands show enabled.
    for (int id :
         {131, 1003, 32805, 33442, 32911, 32916, 33462, 32946, 32948, 33358, 33364, 33365, 33474,
          33376, 33378, 33381, 33389, 33407, 33421, 33427, 33438, 33401, 33356, 36000, 36003, 36005,
          36014, 36015, 32874, 57665, 57600, 57601, 57616, 57664, 205, 210,
          // The receiver link's GPS Start/Stop and Utilities.
          132, 32852})
        EXPECT_TRUE(Enabled(frame, id)) << id;
    // No key has number 36004; the commands that wait for a subsystem are
    // disabled until it is there.
    for (int id : {36004, 1000, 1011, 2373, 2374}) EXPECT_FALSE(Enabled(frame, id)) << id;

    // The ribbon shows what the frame answers.
    CBrantlowRibbon* ribbon = frame->GetRibbon();
    ASSERT_NE(ribbon, nullptr);
    // The states are refreshed by hand, so the check does not depend on when the ribbon would next
    // ask by itself.
    ribbon->RefreshCommandStates();
    for (int id : {57600, 57601, 33381, 57665}) EXPECT_TRUE(ribbon->IsCommandEnabled(id)) << id;
}

TEST_F(ShellFrame, RegisteredCommandsComeAfterTheViewAndBeforeNothing)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("reg.qrvdat");
    ASSERT_NE(doc, nullptr);
    CBrantlowRibbon* ribbon = frame->GetRibbon();
    ribbon->RefreshCommandStates();

    // Every button of the job form has someone who answers it now (the
    // ribbon's offer test holds that); the Window tab's Cascade is answered
    // by the frame's own handler, which comes after the registered commands.
    const int free = kit::kWindowCascade;
    // The steps below rely on the number being free in the registry while the frame itself answers
    // it; only then do they show which of the two comes first.
    ASSERT_FALSE(kit::IsRegistered(free));
    EXPECT_TRUE(Enabled(frame, free));
    EXPECT_TRUE(ribbon->IsCommandEnabled(free));

    // Registered, it follows its enabler and runs once per click.
    int runs = 0;
    bool allow = false;
    kit::Context seen;
    kit::Register(
        free, [&](const kit::Context& c, int) { ++runs, seen = c; },
        [&](const kit::Context&, int) { return allow; });
    // The frame's own handler would say enabled here. A disabled answer shows that the registry is
    // asked first and that its refusal is final.
    EXPECT_FALSE(Enabled(frame, free));
    // Running goes by the enabler as well, so a disabled command does nothing even when called
    // directly.
    frame->RunCommand(free);
    EXPECT_EQ(runs, 0);
    allow = true;
    EXPECT_TRUE(Enabled(frame, free));
    ribbon->RefreshCommandStates();
    EXPECT_TRUE(ribbon->IsCommandEnabled(free));
    // This goes the way of a ribbon click and not through RunCommand, so both routes are covered.
    // The count of 1 after pumping also rules out a second delivery.
    ribbon->SendCommand(free);
    uitest::Pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen.frame, frame);
    EXPECT_EQ(seen.document, doc);
    EXPECT_EQ(seen.view, frame->GetActiveView());

    // A command that needs a job is disabled without one.
    wxGetApp().GetMainFrame()->RunCommand(kit::kCloseJob);
    uitest::Pump();
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 0);
    // The enabler still says yes, as allow has stayed true, so it is the missing job that disables
    // the command. Register asks for a job unless told otherwise.
    EXPECT_FALSE(Enabled(frame, free));
    frame->RunCommand(free);
    EXPECT_EQ(runs, 1);
    // One that needs nothing runs without a job.
    kit::Register(
        free, [&](const kit::Context&, int) { ++runs; }, {}, kit::Needs::Nothing);
    // An empty enabler counts as yes, and registering the number again puts the new entry in place
    // of the old one.
    EXPECT_TRUE(Enabled(frame, free));
    frame->RunCommand(free);
    EXPECT_EQ(runs, 2);
    // The registry outlives the test and its entry refers to local variables, so it has to be
    // taken out here.
    kit::Unregister(free);
    // The frame's own handling is back, but no job is open now, so Cascade is not enabled as it
    // was at the start.
    EXPECT_FALSE(Enabled(frame, free));
}

TEST_F(ShellFrame, TheViewWinsOverARegisteredCommand)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("view.qrvdat");
    ASSERT_NE(doc, nullptr);
    constexpr int kId = 39990;
    int viewRuns = 0, registryRuns = 0;
    kit::Register(kId, [&](const kit::Context&, int) { ++registryRuns; });
    wxView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++viewRuns; }, kId);
    // The document answers the same number too: the view still wins.
    int docRuns = 0;
    doc->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++docRuns; }, kId);
    // Three handlers answer this number. Only the first in line may run, because a handler that
    // does not skip the event ends the search.
    frame->RunCommand(kId);
    EXPECT_EQ(viewRuns, 1);
    EXPECT_EQ(docRuns, 0);
    EXPECT_EQ(registryRuns, 0);
    // The document must come out of the dispatch still enabled as an event handler, or it would
    // miss every later command, including the next one here.
    EXPECT_TRUE(doc->GetEvtHandlerEnabled());
    // A number only the document answers reaches it.
    doc->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++docRuns; }, kId + 1);
    frame->RunCommand(kId + 1);
    EXPECT_EQ(docRuns, 1);
    view->Unbind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++viewRuns; }, kId);
    kit::Unregister(kId);
}

TEST_F(ShellFrame, SurfaceChooserListsTheJobsSurfacesAndSelectsByWholeName)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("surfaces.qrvdat");
    ASSERT_NE(doc, nullptr);
    CBrantlowDoc& job = doc->GetJob();
    CSurfaceParamsList* list = surface::GetSurfaceList(job);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->GetCount(), 1);
    auto design = std::make_unique<CSurfaceParams>();
    design->SetNumber(2);
    design->SetName("Design Two");
    design->SetKind(1);
    // The list takes over the object, and design is empty afterwards. The job had at least one
    // surface, so position 0 and the last position are now different entries.
    ASSERT_TRUE(list->Add(std::move(design)));
    // This flag is what tells UpdateSurfaceCombo that there is something to rebuild. The update
    // clears it, as the check further down expects.
    list->SetChanged(true);

    frame->UpdateSurfaceCombo();
    wxComboBox* combo = frame->GetSurfaceCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), static_cast<unsigned>(list->GetCount()));
    const int last = list->GetCount() - 1;
    EXPECT_EQ(combo->GetString(last), "Design Two (Design)");
    EXPECT_EQ(combo->GetString(0), wxString::FromUTF8(list->PeekAt(0)->GetName() + " (" +
                                                      list->PeekAt(0)->GetKindName() + ")"));
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_FALSE(list->GetChanged());
    // Unchanged, the chooser is left alone.
    combo->Append("stale");
    frame->UpdateSurfaceCombo();
    EXPECT_EQ(combo->GetCount(), static_cast<unsigned>(list->GetCount() + 1));
    list->SetChanged(true);
    frame->RefreshSurfaceCombo(1);
    EXPECT_EQ(combo->GetCount(), static_cast<unsigned>(list->GetCount()));

    // Picking the design surface makes it current for the view and the job.
    auto* view = dynamic_cast<kit::IPlanSurfaceView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    // SetSelection sends no event, so the user's pick is made by hand below, with the position as
    // the event's integer.
    combo->SetSelection(last);
    wxCommandEvent pick(wxEVT_COMBOBOX, combo->GetId());
    pick.SetEventObject(combo);
    pick.SetInt(last);
    combo->ProcessWindowEvent(pick);
    // The event carries a position, but the view and the job keep the surface's number. In a list
    // of two the position is 1 and the number 2.
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), 2);
    EXPECT_EQ(job.m_nCurrentSurface, 2);
    // The working model may be absent, and then there is nothing to compare. When it exists it
    // must have moved to the chosen surface too.
    if (FormTri* model = surface::GetWorkingModel(job)) {
        EXPECT_EQ(model->GetModelNumber(), 2);
    }

    // A typed name chooses only when it is a surface's whole name.
    frame->SelectSurface(0);
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), list->PeekAt(0)->GetNumber());
    // Acts as the user pressing Enter in the chooser: the typed text travels in the event and the
    // box itself is not edited.
    auto type = [&](const char* text) {
        wxCommandEvent typed(wxEVT_TEXT_ENTER, combo->GetId());
        typed.SetEventObject(combo);
        typed.SetString(text);
        combo->ProcessWindowEvent(typed);
    };
    // "Design" is the start of the name and also the kind shown in brackets. Neither is enough, so
    // the first surface stays current.
    type("Design");
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), list->PeekAt(0)->GetNumber());
    // Upper and lower case do not matter.
    type("design two");
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), 2);
    // Back to the first surface, so that the next name has a change to make. The full label with
    // the kind in brackets is accepted as well as the plain name.
    frame->SelectSurface(0);
    type("Design Two (Design)");
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), 2);
    EXPECT_EQ(combo->GetSelection(), last);

    // The position outside the list gives surface 1.
    frame->SelectSurface(99);
    EXPECT_EQ(view->GetCurrentSurfaceNumber(), 1);
    frame->SetSurfaceComboSel(last);
    EXPECT_EQ(combo->GetSelection(), last);
    // Unlike SelectSurface, which falls back to surface 1, this leaves the selection alone when
    // the position does not exist.
    frame->SetSurfaceComboSel(99);
    EXPECT_EQ(combo->GetSelection(), last);
}

TEST_F(ShellFrame, PointsPaneFollowsTheActiveJob)
{
    CMainFrame* frame = Start();
    CPointsView* points = frame->GetPointsView();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetId(), kit::kPointsPane);
    EXPECT_EQ(points->GetGrid()->GetDatabase(), nullptr);

    CBrantlowDocument* one = Open("one.qrvdat");
    ASSERT_NE(one, nullptr);
    one->GetJob().AddPoint("0", 1, 500000.0, 6200000.0, 100.f, "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                           0, true);
    one->GetJob().AddPoint("0", 2, 500010.0, 6200005.0, 101.f, "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                           0, true);
    // Addresses are compared because the grid works on the job's own data and not on a copy. That
    // is why it must let go of them when the job closes, as the end of this test checks.
    EXPECT_EQ(points->GetGrid()->GetDatabase(), &one->GetJob().m_points);
    EXPECT_EQ(points->GetGrid()->GetAttributes(), &one->GetJob().m_attributes);
    EXPECT_EQ(points->GetGrid()->GetJob(), &one->GetJob());
    // The points went straight into the job, so the table is brought up to date before its rows
    // are counted.
    points->AdjustLayout();
    EXPECT_EQ(points->GetGrid()->GetNumberRows(), 2);

    // The frame's services reach the pane.
    frame->ShowPointInTable(2);
    // The frame is given the point's number, the grid counts rows from 0: point 2 sits in row 1.
    EXPECT_EQ(points->GetGrid()->GetGridCursorRow(), 1);
    frame->ClearPointsSelection();
    EXPECT_TRUE(points->GetGrid()->GetSelectedBlocks().begin() ==
                points->GetGrid()->GetSelectedBlocks().end());
    // Selects columns 0 to 5 of row 0 only. Deleting that selection removes the whole point behind
    // the row, not just the six cells, so one of the two points is left.
    points->GetGrid()->SelectBlock(0, 0, 0, 5);
    frame->DeletePointsSelection();
    EXPECT_EQ(one->GetJob().m_points.GetCount(), 1);
    EXPECT_EQ(points->GetGrid()->GetNumberRows(), 1);
    frame->RunCommand(kit::kPointsTable);
    uitest::Pump();
    EXPECT_EQ(frame->GetActivePane(), 6);

    // A second job takes the pane; closing it gives the pane back to the first.
    CBrantlowDocument* two = Open("two.qrvdat");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(points->GetGrid()->GetDatabase(), &two->GetJob().m_points);
    // Close acts on the active job, which is the second one here.
    frame->RunCommand(kit::kCloseJob);
    uitest::Pump();
    EXPECT_EQ(points->GetGrid()->GetDatabase(), &one->GetJob().m_points);
    frame->RunCommand(kit::kCloseJob);
    uitest::Pump();
    EXPECT_EQ(points->GetGrid()->GetDatabase(), nullptr);
    EXPECT_EQ(points->GetGrid()->GetNumberRows(), 0);
}

TEST_F(ShellFrame, PeerSendsAJobPathAndTheProgramOpensIt)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame->GetQrvReceiver(), nullptr);
    ASSERT_TRUE(frame->GetQrvReceiver()->IsListening());
    // The space in the name is deliberate: a path must come through whole.
    const std::string job = MakeJob("from qrv.qrvdat");

    // Not a job: ignored, nothing opens.
    std::ofstream(dir + "notes.txt") << "x";
    // The file exists and the message code is right, so it is the kind of file that gets it
    // rejected. The next line turns this round, with a real job under a code the program does not
    // take.
    EXPECT_EQ(SendToProgram(20, "\"" + dir + "notes.txt\""), platform::SendResult::Rejected);
    EXPECT_EQ(SendToProgram(21, job), platform::SendResult::Rejected);
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 0);
    EXPECT_FALSE(frame->IsDocumentRibbonShown());

    std::vector<std::uint8_t> block;
    ASSERT_TRUE(kit::BuildHandOffBlock(job, block));
    // Built from iterators, the string keeps the block's full length, zero bytes included. A
    // string made from a plain character pointer would stop at the first zero.
    EXPECT_EQ(SendToProgram(20, std::string(block.begin(), block.end())),
              platform::SendResult::Delivered);
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 1);
    EXPECT_EQ(frame->GetActiveDocument()->GetFilename(), wxString::FromUTF8(job));
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
    // The same path again activates the open job.
    EXPECT_EQ(SendToProgram(20, job), platform::SendResult::Delivered);
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 1);
}

TEST_F(ShellFrame, HandOffSendsTheQuotedPathAfterTheJobIsSaved)
{
    // Shared between this thread and the peer's, so these flags are atomic. The received bytes are
    // not, and may only be read after the join.
    std::atomic<bool> stop{false};
    std::vector<std::uint8_t> received;
    // Stays at -1 when the message never arrived or the job could not be opened, which sets both
    // apart from a job saved with 0 points.
    std::atomic<int> pointsOnDisk{-1};
    // The listener refers to this variable, but the path is known only once the job is open. It is
    // filled in before the peer thread starts and not changed afterwards.
    std::string job;
    platform::Messenger qrv;
    ASSERT_TRUE(qrv.Listen(kit::kQrvName, [&](const platform::MessengerMessage& m) {
        received = m.data;
        // QRV opens the job exclusively: it must be closed and hold the point.
        CBrantlowDoc reader;
        if (reader.OnOpenDocument(job)) pointsOnDisk = reader.m_points.GetCount();
        return m.code == 20;
    }));
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("hand off.qrvdat");
    ASSERT_NE(doc, nullptr);
    job = doc->GetFilename().utf8_string();
    doc->GetJob().AddPoint("0", 1, 1.0, 2.0, 3.f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    // The point was added directly to the job, so the document is told that it has something to
    // save.
    doc->Modify(true);

    // The peer needs a thread of its own because the command below holds this one while it waits
    // for the answer. It works in short rounds so that it notices the stop flag.
    std::thread peer([&] {
        while (!stop) qrv.ProcessPending(20);
    });
    frame->RunCommand(kit::kOpenInQrv);
    stop = true;
    // Joined before the first ASSERT, since a failing one leaves the test at once, and destroying
    // a running std::thread ends the whole program.
    peer.join();
    ASSERT_EQ(received.size(), 256u);
    // Reading as a C string stops at the first zero byte, so this compares the quoted path and
    // ignores the rest of the 256-byte block.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(received.data())), "\"" + job + "\"");
    // The listener counted this point while the message was being handled, so the save must have
    // come before the send.
    EXPECT_EQ(pointsOnDisk, 1);
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 0);
    EXPECT_FALSE(frame->IsDocumentRibbonShown());
}

TEST_F(ShellFrame, KeyboardCategoryKeysReachTheFocusedTextField)
{
    CMainFrame* frame = Start();
    ASSERT_NE(Open("keys.qrvdat"), nullptr);
    // The pane owns the control as its parent and deletes it with itself.
    auto* text = new wxTextCtrl(frame->GetPane(kit::kFieldPane), wxID_ANY, "", wxPoint(5, 5),
                                wxSize(200, -1));
    frame->ShowPane(kit::kFieldPane);
    frame->Raise();
    // Focus changes arrive through the event loop, so the frame gets time to come to the front
    // before the field asks for focus, and time again afterwards.
    uitest::Pump(std::chrono::milliseconds(200));
    text->SetFocus();
    uitest::Pump(std::chrono::milliseconds(200));
    // The keys have no target unless the field really has the focus, so the test stops here if it
    // does not.
    ASSERT_EQ(wxWindow::FindFocus(), text);
    CBrantlowRibbon* ribbon = frame->GetRibbon();
    ribbon->RefreshCommandStates();
    EXPECT_TRUE(ribbon->IsCommandEnabled(36006));
    EXPECT_FALSE(ribbon->FindButtons(36006).empty());
    // A click on the ribbon takes the focus; the keys still go to the field.
    ribbon->GetRibbonBar()->SetFocus();
    uitest::Pump(std::chrono::milliseconds(100));
    for (int command : {36006, 36007, 36002, 36014, 36003, 36005, 36015})  // 1 2 . 9 - 0 BS
        ribbon->SendCommand(command);
    // Waits up to 50 rounds of 20 ms, about a second, and leaves early once the text is right.
    for (int i = 0; i < 50 && text->GetValue() != "12.9-"; ++i)
        uitest::Pump(std::chrono::milliseconds(20));
    // The first six keys give "12.9-0" and the backspace takes the last 0 away again.
    EXPECT_EQ(text->GetValue(), "12.9-");

    // The keyboard option toggles and is stored.
    const int before = wxGetApp().m_nKeyboard;
    frame->RunCommand(kit::kKeyboardOption);
    EXPECT_EQ(wxGetApp().m_nKeyboard, before ? 0 : 1);
    // The default of -1 would show that the option was never written. The second toggle has to
    // bring back the value found at the start.
    EXPECT_EQ(settings->GetInt("Options", "Keyboard", -1), before ? 0 : 1);
    frame->RunCommand(kit::kKeyboardOption);
    EXPECT_EQ(settings->GetInt("Options", "Keyboard", -1), before);
}

TEST_F(ShellFrame, DeleteSectionWaitsForTheFieldsAndAsksFirst)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("fields.qrvdat");
    ASSERT_NE(doc, nullptr);
    // The program installs the fields' part at start-up; without it the
    // command stays disabled.
    kit::SetFieldSectionHooks({});
    EXPECT_FALSE(Enabled(frame, kit::kDeleteSection));
    // A disabled command must not even ask its question, so the prompt count stays at 0.
    frame->RunCommand(kit::kDeleteSection);
    EXPECT_EQ(prompt->Count(), 0u);

    std::vector<int> deleted;
    // The first hook tells the current section, counted from 0; the second one does the deleting.
    // The question shown to the user counts from 1, so section 2 is asked about as section 3.
    kit::SetFieldSectionHooks({[](CBrantlowDocument&) { return 2; },
                               [&](CBrantlowDocument& d, wxView* v, int section) {
                                   EXPECT_EQ(&d, doc);
                                   EXPECT_NE(v, nullptr);
                                   deleted.push_back(section);
                               }});
    EXPECT_TRUE(Enabled(frame, kit::kDeleteSection));
    // The answer is queued before the command, because the question is answered inside RunCommand.
    prompt->Script(platform::Answer::Cancel);
    frame->RunCommand(kit::kDeleteSection);
    EXPECT_EQ(prompt->LastText(), "Are you sure you wish to delete section 3?");
    EXPECT_TRUE(deleted.empty());
    prompt->Script(platform::Answer::Ok);
    frame->RunCommand(kit::kDeleteSection);
    EXPECT_EQ(deleted, std::vector<int>{2});
    // A field without a current section asks about the first one.
    kit::SetFieldSectionHooks({[](CBrantlowDocument&) { return -1; },
                               [&](CBrantlowDocument&, wxView*, int s) { deleted.push_back(s); }});
    prompt->Script(platform::Answer::Ok);
    frame->RunCommand(kit::kDeleteSection);
    EXPECT_EQ(prompt->LastText(), "Are you sure you wish to delete section 1?");
    // Both sets of hooks add to the same list: 2 from the earlier deletion, then 0, because -1 for
    // no current section is turned into the first one.
    EXPECT_EQ(deleted, (std::vector<int>{2, 0}));
}

TEST_F(ShellFrame, GridRainfallAndFixesGoThroughThePlanView)
{
    // The factories are set before Start so that the frame finds them when it builds its panes.
    CMainFrame::RegisterPaneFactory(kit::kGridPane, [](wxWindow* p, wxWindowID id, const wxSize&) {
        return new FakeGridPane(p, id);
    });
    CMainFrame::RegisterPaneFactory(
        kit::kRainfallPane,
        [](wxWindow* p, wxWindowID id, const wxSize&) { return new FakeRainfallPane(p, id); });
    CMainFrame* frame = Start();
    auto* gridPane = dynamic_cast<FakeGridPane*>(frame->GetPane(kit::kGridPane));
    auto* rainPane = dynamic_cast<FakeRainfallPane*>(frame->GetPane(kit::kRainfallPane));
    ASSERT_NE(gridPane, nullptr);
    ASSERT_NE(rainPane, nullptr);
    EXPECT_FALSE(frame->IsGridShown());
    gridPane->show = true;
    EXPECT_TRUE(frame->IsGridShown());
    EXPECT_EQ(frame->GetRainfallRate(), 12);
    frame->SetRainfallPassCount(4);
    EXPECT_EQ(rainPane->passes, 4);

    // Without an active job a fix reaches nobody.
    frame->SetGpsRunning(true);
    EXPECT_EQ(frame->OnGpsInput("fix"), 0);
    // The question itself puts up the message when no job is open. With a job open, as further
    // down, it answers the same but stays quiet.
    EXPECT_TRUE(frame->HasPipeProfileView() == false);
    EXPECT_EQ(prompt->LastText(), "No active document for drainage command");

    CBrantlowDocument* doc = Open("grid.qrvdat");
    ASSERT_NE(doc, nullptr);
    doc->GetJob().AddPoint("0", 1, 100.0, 200.0, 1.f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    doc->GetJob().AddPoint("0", 2, 110.0, 240.0, 1.f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    // Drops the earlier message, so that the count of 0 below speaks only of the next call.
    prompt->Clear();
    EXPECT_FALSE(frame->HasPipeProfileView());
    EXPECT_EQ(prompt->Count(), 0u);
    // The job's plan view has no grid to reset; it runs the rainfall.
    EXPECT_FALSE(Enabled(frame, kit::kResetGrid));
    for (int id : {kit::kRainfallStart, kit::kRainfallStop}) EXPECT_TRUE(Enabled(frame, id)) << id;
    EXPECT_EQ(frame->OnGpsInput("fix"), 1);

    CShellTestPlanView* view = AddTestView(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(frame->GetActiveView(), view);
    // No grid in the view: reset stays disabled.
    EXPECT_FALSE(Enabled(frame, kit::kResetGrid));
    // Neither the view nor the fake pane looks inside the grid, they only keep the pointer and
    // hand it on, so a non-null address is all these steps need.
    int gridObject = 0;
    view->grid = reinterpret_cast<CGrid*>(&gridObject);
    EXPECT_TRUE(Enabled(frame, kit::kResetGrid));
    frame->RunCommand(kit::kResetGrid);
    // The new origin is the middle of the job's two points: (100 + 110) / 2 = 105 and (200 + 240)
    // / 2 = 220.
    EXPECT_DOUBLE_EQ(view->originX, 105.0);
    EXPECT_DOUBLE_EQ(view->originY, 220.0);
    EXPECT_EQ(gridPane->grid, view->grid);

    EXPECT_TRUE(Enabled(frame, kit::kRainfallStart));
    frame->RunCommand(kit::kRainfallStart);
    ASSERT_EQ(view->started.size(), 1u);
    // Both values come from the rainfall pane, which the frame asks when the simulation starts.
    EXPECT_EQ(view->started[0], (std::pair<int, std::uint32_t>{100, 0xFF0000}));
    frame->RunCommand(kit::kRainfallStop);
    EXPECT_EQ(view->stopped, 1);

    // Fixes go to the job's first plan view only: the job's own plan window
    // came first, so the second view hears none of them.
    frame->OnGpsInput("$GPGGA,1");
    EXPECT_TRUE(view->fixes.empty());
    frame->SetGpsRunning(false);
    // Turning the running state off does not stop a fix that is passed in directly: it is still
    // answered with 1.
    EXPECT_EQ(frame->OnGpsInput("$GPGGA,2"), 1);
    EXPECT_TRUE(view->fixes.empty());
}

TEST_F(ShellFrame, DocumentCommandsSaveSaveAsAndUnits)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("save me.qrvdat");
    ASSERT_NE(doc, nullptr);
    for (int id : {57603, 57604, 32954, 32955, 32808, 32809, 32878})
        EXPECT_TRUE(Enabled(frame, id)) << id;

    // Units: no conversion, the job's unit changes and shows checked.
    frame->RunCommand(32809);
    EXPECT_EQ(doc->GetJob().m_nLengthUnit2, 1);
    // The check mark is a separate part of the update event, which Enabled does not report, so the
    // event is sent by hand.
    wxUpdateUIEvent feet(32809);
    frame->ProcessWindowEvent(feet);
    EXPECT_TRUE(feet.GetChecked());
    frame->RunCommand(32808);
    EXPECT_EQ(doc->GetJob().m_nLengthUnit2, 0);

    // Save As writes the copy and the job goes on under its new name.
    doc->GetJob().AddPoint("0", 1, 1.0, 2.0, 3.f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    std::string asked;
    // Takes the place of the file dialog. It returns a path without an extension on purpose, and
    // the checks below expect .qrvdat to have been added.
    CBrantlowDocument::SetSaveAsChooser([&](wxWindow*, const std::string& current) {
        asked = current;
        return dir + "copy";
    });
    frame->RunCommand(57604);
    // The chooser is shared by all documents and refers to local variables, so it is removed as
    // soon as the command has run.
    CBrantlowDocument::SetSaveAsChooser(nullptr);
    EXPECT_EQ(asked, dir + "save me.qrvdat");
    EXPECT_TRUE(fs::exists(dir + "copy.qrvdat"));
    EXPECT_EQ(doc->GetFilename(), wxString::FromUTF8(dir + "copy.qrvdat"));
    EXPECT_EQ(wxGetApp().GetDocManager()->RecentFiles().front(), dir + "copy.qrvdat");

    // Save writes the new point to the job's own file.
    doc->GetJob().AddPoint("0", 2, 4.0, 5.0, 6.f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, true);
    frame->RunCommand(57603);
    // The job is closed before it is read back, so the reader has the file to itself and counts
    // what is on disk, not what is in memory.
    frame->RunCommand(kit::kCloseJob);
    uitest::Pump();
    CBrantlowDoc reader;
    ASSERT_TRUE(reader.OnOpenDocument(dir + "copy.qrvdat"));
    // One point was written by Save As and the other by Save.
    EXPECT_EQ(reader.m_points.GetCount(), 2);
}

TEST_F(ShellFrame, ApplicationMenuListsTheRecentFilesAndOpensThem)
{
    CMainFrame* frame = Start();
    std::vector<std::string> jobs;
    for (const char* name : {"first.qrvdat", "second.qrvdat"}) {
        ASSERT_NE(Open(name), nullptr);
        jobs.push_back(dir + name);
        // Each job is closed again, so that the one open document at the end can only have come
        // from the menu.
        frame->RunCommand(kit::kCloseJob);
        uitest::Pump();
    }
    wxMenu* recent = frame->GetRibbon()->GetRecentFilesMenu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->GetMenuItemCount(), 2u);
    // Newest first; a chosen entry reaches the application as the menu sends it.
    wxMenuItem* older = recent->FindItemByPosition(1);
    EXPECT_TRUE(older->GetItemLabelText().Contains("first.qrvdat"));
    frame->GetRibbon()->SendCommand(older->GetId());
    uitest::Pump();
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 1);
    EXPECT_EQ(frame->GetActiveDocument()->GetFilename(), wxString::FromUTF8(jobs[0]));
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
}

TEST_F(ShellFrame, GpsUtilitiesAreInstalledByTheProgram)
{
    CMainFrame* frame = Start();
    // The receiver link's monitor is there from the start; without its
    // hook the command shows disabled.
    EXPECT_TRUE(Enabled(frame, kit::kGpsUtilities));
    kit::SetGpsUtilitiesHook({});
    EXPECT_FALSE(Enabled(frame, kit::kGpsUtilities));
    wxWindow* parent = nullptr;
    kit::SetGpsUtilitiesHook([&](wxWindow* p) { parent = p; });
    EXPECT_TRUE(Enabled(frame, kit::kGpsUtilities));
    frame->RunCommand(kit::kGpsUtilities);
    // The hook is given the frame, so that the window it opens has a parent.
    EXPECT_EQ(parent, frame);
}

TEST_F(ShellFrame, ScreenshotWithAJobAndTheJobRibbon)
{
    CMainFrame* frame = Start();
    CBrantlowDocument* doc = Open("Home Paddock.qrvdat");
    ASSERT_NE(doc, nullptr);
    // Lays out 40 points in five rows of eight, 12.5 apart. The last one, i = 39, lies 87.5 along
    // and 50 up from the first. Every fifth point is a FENCE, and heights climb from 100 to
    // 101.95, so the table shows varied values.
    for (int i = 0; i < 40; ++i)
        doc->GetJob().AddPoint("0", i + 1, 500000.0 + (i % 8) * 12.5, 6200000.0 + (i / 8) * 12.5,
                               100.f + 0.05f * static_cast<float>(i), i % 5 ? "NS" : "FENCE", "", 0,
                               1e15f, 1e15f, 1e15f, 0, 0, true);
    frame->ShowPane(kit::kPointsPane);
    frame->GetPointsView()->AdjustLayout();
    frame->GetStatusBar().SetMessageText("Ready");
    frame->AddMessage("Job Home Paddock opened");
    frame->GetRibbonBar()->SetActivePage(static_cast<size_t>(5));  // View
    // A longer wait than elsewhere, so that layout and painting are done before the picture is
    // taken.
    uitest::Pump(std::chrono::milliseconds(400));
    EXPECT_EQ(frame->GetRibbonBar()->GetPageCount(), 18u);
    // A ribbon that is folded up or not yet laid out would be lower than this.
    EXPECT_GT(frame->GetRibbon()->GetSize().y, 80);
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(frame, "ShellJobFormWithPoints"));
}

}  // namespace
