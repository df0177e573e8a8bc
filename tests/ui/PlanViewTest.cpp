// The plan view under Xvfb: a job with points and triangles opens in a plan
// window, zooms to its extents, zooms with the wheel about the cursor, pans
// with the middle button, keeps its scale when resized, asks about automatic
// surfaces after an import, and answers calculation messages.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "planview/PlanViewProfile.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "resources/StringTable.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using planview::ScreenPoint;
using planview::WorldPoint;
using planview::WorldWindow;

namespace fs = std::filesystem;

namespace {

// With these values the grid covers X 5000 to 5100 and Y 3000 to 3060: 24 points, 15 cells and so
// 30 triangles. The extents, index and refusal checks below rest on these numbers, so a change
// here must still keep 999 above the highest point number.
constexpr double kOriginX = 5000.0, kOriginY = 3000.0;
constexpr int kColumns = 6, kRows = 4;
constexpr double kSpacing = 20.0;

// A test writes a job to disk with MakeJob, opens it through the application with Open, and then
// drives the view by synthetic mouse events, commands or calculation messages. Painting happens in
// the event loop, so tests note a pass counter, cause a change, pump events and compare the
// counter again. The application object outlives a single test, which is why SetUp and TearDown
// also set and clear process-wide hooks.
class PlanViewTest : public testing::Test {
protected:
    // Settings, prompt, surface parts and layers are put in place before StartUp, so the
    // application starts with the in-memory ones. If an ASSERT here fails, the test body is
    // skipped but TearDown still runs.
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        ASSERT_TRUE(m_jobs.Make("planview-ui"));
        m_dir = m_jobs.Dir() + "/";
        ASSERT_TRUE(wxGetApp().StartUp({}));
        // Must come before a job is opened, since the template decides which view class a new plan
        // window gets.
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        // The import test sets this flag to 1, so each test begins from 0 rather than from what an
        // earlier one left.
        wxGetApp().m_bStartedWithImports = 0;
        uitest::Pump(std::chrono::milliseconds(200));
    }

    void TearDown() override
    {
        // The factory, the import hook and the command handler are held outside the fixture. The
        // lambdas of the import test refer to locals that are gone by now, so they are removed
        // before ShutDown can cause another paint or command.
        CBrantlowView::SetSceneSurfaceFactoryForTesting(nullptr);
        documentui::SetImportPendingFile(nullptr);
        kit::Unregister(CBrantlowView::kCmdAutomaticSurfaces);
        // SetUp may have stopped before StartUp made a main frame, and then there is nothing to
        // shut down.
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        // The prompt and settings stay in place until the application is down, because closing
        // windows can still ask or store something. The job folder goes last, once the jobs in it
        // are closed.
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // A job with a grid of points 1..n and two triangles per grid cell in
    // the working model of surface 1.
    std::string MakeJob(const std::string& name)
    {
        const std::string path = m_dir + name;
        // The job is built in a document of its own, without a window. Opening a path that does
        // not exist yet has to succeed and give an empty job.
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        uitest::AddGridPoints(doc, kOriginX, kOriginY, kColumns, kRows, kSpacing);
        FormTri* model = surface::GetWorkingModel(doc);
        EXPECT_NE(model, nullptr);
        model->SetModelNumber(1);
        model->SetSurfaceKind(0);
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c) {
                // Point numbers run along the rows from 1. The first cell has a = 1, b = 2, d = 7,
                // e = 8 and gives triangles 1-2-8 and 1-8-7, which share the diagonal a-e.
                const int a = r * kColumns + c + 1, b = a + 1, d = a + kColumns, e = d + 1;
                model->AddTriangle(a, b, e);
                model->AddTriangle(a, e, d);
            }
        // Saved and closed before the path is handed out, because Open reads the job back from the
        // file.
        EXPECT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
        return path;
    }

    // Returns null on failure after a non-fatal EXPECT, since ASSERT cannot be used in a function
    // that returns a value. Callers therefore check the result with ASSERT_NE before using it.
    CBrantlowView* Open(const std::string& path)
    {
        wxDocument* doc = wxGetApp().OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr) << m_prompt->LastText();
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CBrantlowView*>(doc->GetFirstView());
        EXPECT_NE(view, nullptr) << "the template does not make plan views";
        if (!view) return nullptr;
        WaitForFullPass(view);
        return view;
    }

    // Pumps events until the full pass count exceeds the given number, for at most 60 rounds of 50
    // ms, about 3 seconds. It gives up silently, so the caller must check the count itself. Take
    // the count before the change that causes the redraw, or a pass that has already run is
    // missed.
    static void WaitForFullPass(CBrantlowView* view, int after = 0)
    {
        for (int i = 0; i < 60 && view->GetFullPassCount() <= after; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
    }

    // Hands the event straight to the window's handler, so it is dealt with before this returns
    // and the real pointer plays no part. The button flags give the state during the event: true
    // while dragging, false on release. With a delta of 120, a rotation of 120 is one wheel notch
    // and 60 is half a notch.
    static void Mouse(wxWindow* w, wxEventType type, int x, int y, bool middle = false,
                      bool left = false, int rotation = 0)
    {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_middleDown = middle;
        e.m_leftDown = left;
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }

    // World units per DIP along X.
    static double UnitsPerDip(CBrantlowView* view)
    {
        // The world window spans nine tenths of the client width, not the whole of it. For a world
        // width of 126 and a client of 1000 this gives 126 / 900 = 0.14 units. The pan test
        // depends on the factor: without it a 60 DIP drag would seem to be 6 units off.
        const WorldWindow& w = view->GetWorldWindow();
        return (w.xmax - w.xmin) / (0.9 * view->GetWindow()->GetClientSize().x);
    }

    std::shared_ptr<platform::MemorySettings> m_settings;
    // Shared with the platform layer, so a test can script answers beforehand and count or search
    // the messages afterwards.
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder, with its closing separator
};

TEST_F(PlanViewTest, AJobOpensZoomedToTheExtentsOfItsPoints)
{
    CBrantlowView* view = Open(MakeJob("extents.qrvdat"));
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetFullPassCount(), 0);
    ASSERT_NE(view->GetSceneCache(), nullptr);
    const wxSize client = view->GetWindow()->GetClientSize();
    // The cache has the size of the client area, so it can be copied to the window without
    // scaling.
    EXPECT_EQ(view->GetSceneCache()->Width(), client.x);
    EXPECT_EQ(view->GetSceneCache()->Height(), client.y);

    // The window shows every point, the extents fill one axis (with the 5 %
    // margin) and the window has the client's shape.
    const WorldWindow& w = view->GetWorldWindow();
    const double minX = kOriginX, maxX = kOriginX + (kColumns - 1) * kSpacing;
    const double minY = kOriginY, maxY = kOriginY + (kRows - 1) * kSpacing;
    EXPECT_LE(w.xmin, minX);
    EXPECT_GE(w.xmax, maxX);
    EXPECT_LE(w.ymin, minY);
    EXPECT_GE(w.ymax, maxY);
    EXPECT_NEAR((w.xmin + w.xmax) / 2, (minX + maxX) / 2, 1e-6);
    EXPECT_NEAR((w.ymin + w.ymax) / 2, (minY + maxY) / 2, 1e-6);
    // Only the tighter axis reaches 1 / 1.05, which is why the larger fill is checked. In a client
    // of 1000 by 500, for example, Y binds: the window is 63 high and 126 wide, so fillY is 60 /
    // 63 = 0.952 and fillX is 100 / 126 = 0.794.
    const double fillX = (maxX - minX) / (w.xmax - w.xmin);
    const double fillY = (maxY - minY) / (w.ymax - w.ymin);
    EXPECT_NEAR(std::max(fillX, fillY), 1 / 1.05, 1e-9);
    EXPECT_NEAR((w.ymax - w.ymin) / (w.xmax - w.xmin), static_cast<double>(client.y) / client.x,
                1e-3);

    // The points are on the screen where the view transform puts them.
    const ScreenPoint corner = view->WorldToScreen(minX, minY);
    // The comparisons are strict because the margin keeps even the outermost point off the window
    // edge.
    EXPECT_GT(corner.x, 0);
    EXPECT_LT(corner.x, client.x);
    EXPECT_GT(corner.y, 0);
    EXPECT_LT(corner.y, client.y);

    // With triangles shown, the triangle layer is part of the pass.
    view->m_showTriangles = true;
    // The count is read before InvalidateScene, so the wait below ends only with a pass that
    // already knows about the triangles.
    const int passes = view->GetFullPassCount();
    view->InvalidateScene();
    WaitForFullPass(view, passes);
    const auto& layers = view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Triangles),
              layers.end());
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Points), layers.end());

    // A picture of the plan window with the job open.
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(uitest::SaveScreenshot("PlanView.job"));
    // This picture comes from the scene cache itself, while the screenshot above shows what
    // reached the screen.
    EXPECT_TRUE(view->GetSceneCache()->WritePng(std::string(BRANTLOW_SCREENSHOT_DIR) +
                                                "/PlanView.scene.png"));
}

TEST_F(PlanViewTest, TheWheelZoomsAboutTheCursor)
{
    CBrantlowView* view = Open(MakeJob("wheel.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const wxSize client = win->GetClientSize();
    // A point off the centre, so that zooming about the middle of the window would fail the
    // checks.
    const int x = client.x / 3, y = client.y / 4;
    struct Step {
        int rotation;
        double factor;
    };
    // Two notches multiply to 1.1 * 1.1 = 1.21, a notch back gives 0.9 rather than 1 / 1.1, and
    // half a notch changes nothing. The steps build on each other: each one starts from the view
    // the previous one left.
    for (const Step& s : {Step{120, 1.1}, Step{240, 1.21}, Step{-120, 0.9}, Step{60, 1.0}}) {
        const WorldPoint before = view->ScreenToWorld(x, y);
        const double width = view->GetWorldWindow().xmax - view->GetWorldWindow().xmin;
        // Full and preview passes are added together, because a wheel step may be answered by
        // either.
        const int passes = view->GetFullPassCount() + view->GetPreviewPassCount();
        Mouse(win, wxEVT_MOUSEWHEEL, x, y, false, false, s.rotation);
        uitest::Pump();
        const WorldPoint after = view->ScreenToWorld(x, y);
        const double unit = UnitsPerDip(view);
        // The world point under the cursor may move by no more than one DIP.
        EXPECT_NEAR(after.x, before.x, unit) << s.rotation;
        EXPECT_NEAR(after.y, before.y, unit) << s.rotation;
        // Old width over new width, so a factor above 1 zooms in: a width of 126 becomes about
        // 114.5 at 1.1, and 140 at 0.9.
        EXPECT_NEAR(width / (view->GetWorldWindow().xmax - view->GetWorldWindow().xmin), s.factor,
                    1e-9)
            << s.rotation;
        if (s.factor != 1.0) {
            // At once from the cached scene (the fresh redraw follows).
            EXPECT_GT(view->GetFullPassCount() + view->GetPreviewPassCount(), passes)
                << "the wheel repaints at once";
        }
    }
}

TEST_F(PlanViewTest, TheMiddleButtonPansTheView)
{
    CBrantlowView* view = Open(MakeJob("pan.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const WorldPoint grabbed = view->ScreenToWorld(100, 100);
    // A copy, since GetWorldWindow returns a reference to the window that the pan is about to
    // change.
    const WorldWindow before = view->GetWorldWindow();
    Mouse(win, wxEVT_MIDDLE_DOWN, 100, 100, true);
    Mouse(win, wxEVT_MOTION, 130, 110, true);
    Mouse(win, wxEVT_MOTION, 160, 130, true);
    Mouse(win, wxEVT_MIDDLE_UP, 160, 130, false);
    uitest::Pump();
    // The drag ends 60 to the right of and 30 below its start, so the world point grabbed at (100,
    // 100) must now lie under (160, 130).
    const WorldPoint now = view->ScreenToWorld(160, 130);
    const double unit = UnitsPerDip(view);
    EXPECT_NEAR(now.x, grabbed.x, unit);
    EXPECT_NEAR(now.y, grabbed.y, unit);
    const WorldWindow& after = view->GetWorldWindow();
    // Dragging the plan to the right uncovers what lies to the west, so the window's X limits go
    // down by 60 DIPs' worth.
    EXPECT_NEAR(after.xmin - before.xmin, -60 * unit, unit);
    EXPECT_NEAR(after.ymin - before.ymin, 30 * unit, unit);  // Y points north
    EXPECT_NEAR(after.xmax - after.xmin, before.xmax - before.xmin, 1e-9);
    // The release must give the mouse back, or other windows would get no more mouse events.
    EXPECT_FALSE(win->HasCapture());
}

TEST_F(PlanViewTest, ResizingKeepsTheScale)
{
    CBrantlowView* view = Open(MakeJob("resize.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const wxSize start = win->GetClientSize();
    const double unit = UnitsPerDip(view);
    const double height = view->GetWorldWindow().ymax - view->GetWorldWindow().ymin;
    const double cy = (view->GetWorldWindow().ymin + view->GetWorldWindow().ymax) / 2;
    // Several size events in a row, as while dragging a window edge outwards:
    // the plan keeps its scale and centre.
    for (int grow : {40, 80, 120, 160}) {
        // SetSize takes the outer size while start is a client size. The ASSERT below makes sure
        // the two agree here, as the scale checks rely on the exact width.
        win->SetSize(start.x + grow, start.y);
        uitest::Pump();
        ASSERT_EQ(win->GetClientSize().x, start.x + grow);
        EXPECT_NEAR(UnitsPerDip(view), unit, unit * 1e-9) << grow;
        // Only the width grows, so at a fixed scale the height in world units stays and more of
        // the plan appears at the sides.
        EXPECT_NEAR(view->GetWorldWindow().ymax - view->GetWorldWindow().ymin, height,
                    height * 1e-9)
            << grow;
        EXPECT_NEAR((view->GetWorldWindow().ymin + view->GetWorldWindow().ymax) / 2, cy, 1e-6);
    }
    // Narrowing it again keeps what is shown across (the plan zooms out).
    const double across = view->GetWorldWindow().xmax - view->GetWorldWindow().xmin;
    // The way back is not the reverse of growing. The world width is kept on fewer pixels:
    // narrowing from 960 to 800, say, makes a DIP worth 1.2 times as many world units.
    win->SetSize(start.x, start.y);
    uitest::Pump();
    EXPECT_NEAR(view->GetWorldWindow().xmax - view->GetWorldWindow().xmin, across, across * 1e-9);
    // The same size again changes nothing.
    const WorldWindow same = view->GetWorldWindow();
    // The handler is called directly with the size it already has. The limits are compared
    // exactly, so even a rounding-sized drift from repeated size events would show.
    view->HandleSize(start.x, start.y);
    EXPECT_EQ(view->GetWorldWindow().xmin, same.xmin);
    EXPECT_EQ(view->GetWorldWindow().ymax, same.ymax);
    // The scene cache follows the new size.
    uitest::Pump(std::chrono::milliseconds(100));
    ASSERT_NE(view->GetSceneCache(), nullptr);
    EXPECT_EQ(view->GetSceneCache()->Width(), win->GetClientSize().x);
    // The back buffer has to follow the client size together with the scene cache.
    EXPECT_EQ(view->m_backBuffer.Width(), win->GetClientSize().x);
}

TEST_F(PlanViewTest, APaintBeforeTheInitialUpdateDrawsNothing)
{
    const std::string path = MakeJob("early.qrvdat");
    wxDocTemplate* tmpl = wxGetApp().GetPlanTemplate();
    // Document and view are made by hand instead of through OpenDocumentFile, so the test can stop
    // between the creation of the window and the reading of the job.
    auto* doc = static_cast<CBrantlowDocument*>(tmpl->GetDocClassInfo()->CreateObject());
    doc->SetDocumentTemplate(tmpl);
    // Once added, the document belongs to the manager and is closed along with the application.
    wxGetApp().GetDocManager()->AddDocument(doc);
    wxView* made = tmpl->CreateView(doc);
    auto* view = dynamic_cast<CBrantlowView*>(made);
    ASSERT_NE(view, nullptr);
    // Refresh marks the window as dirty and Update paints it at once, so a paint really arrives
    // while the view is not yet initialised.
    view->GetWindow()->Refresh();
    view->GetWindow()->Update();
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_FALSE(view->m_initialised);
    EXPECT_EQ(view->GetFullPassCount(), 0);
    EXPECT_EQ(view->GetSceneCache(), nullptr);

    // Once the job is read the view is initialised and draws.
    ASSERT_TRUE(doc->OnOpenDocument(wxString::FromUTF8(path)));
    WaitForFullPass(view);
    EXPECT_TRUE(view->m_initialised);
    EXPECT_GT(view->GetFullPassCount(), 0);
}

TEST_F(PlanViewTest, TheFirstPassAfterAnImportOffersAutomaticSurfaces)
{
    // One row holds what is set up (how the program was started, the scripted answer) and what
    // must follow (questions asked, runs of the surfaces command).
    struct Case {
        bool startedWithImports;
        platform::Answer answer;
        size_t questions;
        int surfaceRuns;
    };
    // After an ordinary start the user is asked, and only Yes runs the command. When the program
    // was started with imports, the command runs without a question.
    const Case cases[] = {
        {false, platform::Answer::Yes, 1, 1},
        {false, platform::Answer::No, 1, 0},
        {true, platform::Answer::Yes, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        int imports = 0, surfaceRuns = 0;
        // The hook reports 1 in each case, so the cases differ only in the start flag and the
        // answer. It is set anew in each round because it refers to that round's counters.
        documentui::SetImportPendingFile([&](wxWindow*, CBrantlowDocument&) {
            ++imports;
            return 1;
        });
        kit::Register(CBrantlowView::kCmdAutomaticSurfaces, [&](const kit::Context& ctx, int) {
            ++surfaceRuns;
            EXPECT_NE(ctx.view, nullptr);
        });
        wxGetApp().m_bStartedWithImports = c.startedWithImports ? 1 : 0;
        const std::string path = MakeJob("import" + std::to_string(n++) + ".qrvdat");
        // Cleared after MakeJob and scripted before Open: the question comes up in the first pass,
        // which Open already waits for.
        m_prompt->Clear();
        m_prompt->Script(c.answer);
        CBrantlowView* view = Open(path);
        ASSERT_NE(view, nullptr);
        uitest::Pump(std::chrono::milliseconds(100));
        EXPECT_EQ(imports, 1);
        EXPECT_EQ(m_prompt->QuestionCount(), c.questions);
        if (c.questions) {
            EXPECT_TRUE(m_prompt->Saw(resources::LoadString(CBrantlowView::kAskAutomaticSurfaces)));
        }
        EXPECT_EQ(surfaceRuns, c.surfaceRuns);
        // The pass after the one that ran the import draws the job.
        EXPECT_GT(view->GetFullPassCount(), 0);
        // The job is closed while this round's counters still exist, because the hooks refer to
        // them and a late paint could call them.
        wxGetApp().GetDocManager()->CloseDocuments(true);
        uitest::Pump();
    }
}

TEST_F(PlanViewTest, CalculationMessagesReachTheView)
{
    CBrantlowView* view = Open(MakeJob("calc.qrvdat"));
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();

    // 21: one pointer line to the point, drawn once over the cached scene.
    view->m_tempLines.Add(1, 1, 2, 2, 0, 1.0f, 0, 1, CTempLines::kWorldLine);
    // Both counters are kept, to show that the message costs one overlay pass and no redraw of the
    // whole scene.
    const int overlays = view->GetOverlayPassCount();
    const int full = view->GetFullPassCount();
    EXPECT_EQ(
        document::Send(job, {document::kMarkPoint, document::PointRecord{kOriginX, kOriginY}}), 1);
    // The world line added above is gone: the pointer line replaces the earlier temporary lines.
    // This is an ASSERT because GetAt(0) needs an entry.
    ASSERT_EQ(view->m_tempLines.GetCount(), 1);
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    view->m_tempLines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_EQ(kind, CTempLines::kPointerLine);
    EXPECT_EQ(colour, 0x808080u);
    EXPECT_DOUBLE_EQ(x2, kOriginX);
    // The redraw-once mode lasts for a single paint. After the pump the view is back in the full
    // mode.
    EXPECT_EQ(view->m_dragMode, planview::kRedrawOnce);
    uitest::Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(view->GetOverlayPassCount(), overlays + 1);
    EXPECT_EQ(view->GetFullPassCount(), full);
    EXPECT_EQ(view->m_dragMode, planview::kRedrawFull);

    // 12: a rubber-band line toggles and leaves the rubber-band mode.
    const document::LineRecord line{kOriginX, kOriginY, kOriginX + 50, kOriginY + 20, 0x0000FF};
    view->m_tempLines.Clear();
    // Sending the same line twice adds it and takes it away again, so the count goes 0, 1, 0,
    // while the mode stays on rubber band throughout.
    document::Send(job, {document::kRubberBandLine, line});
    EXPECT_EQ(view->m_tempLines.GetCount(), 1);
    EXPECT_EQ(view->m_dragMode, planview::kRedrawRubberBand);
    document::Send(job, {document::kRubberBandLine, line});
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);
    uitest::Pump();
    EXPECT_EQ(view->m_dragMode, planview::kRedrawRubberBand);  // stays until the tool ends
    view->InvalidateScene();
    uitest::Pump();

    // 25: back to the extents after a zoom.
    const WorldWindow home = view->GetWorldWindow();
    view->ZoomByFactor(4.0);
    EXPECT_LT(view->GetWorldWindow().xmax - view->GetWorldWindow().xmin, home.xmax - home.xmin);
    document::NotifyViewsImported(job);
    EXPECT_NEAR(view->GetWorldWindow().xmin, home.xmin, 1e-6);
    EXPECT_NEAR(view->GetWorldWindow().xmax, home.xmax, 1e-6);

    // Records that name what the job does not have are refused, nothing changed.
    FormTri* model = surface::GetWorkingModel(job);
    // Triangle indices run from 0 to 29, so the count itself is the first index out of range. The
    // refused records cover that, -1, a missing point 999, an index well past the end, and a
    // record of the wrong type for its code.
    const int triangles = model->GetTriangleCount();
    view->m_tempLines.Clear();
    EXPECT_FALSE(view->OnCalcMsg(
        {document::kSelectedTriangleOutline, document::TriangleIndexRecord{triangles}}));
    EXPECT_FALSE(
        view->OnCalcMsg({document::kSelectedTriangleOutline, document::TriangleIndexRecord{-1}}));
    EXPECT_FALSE(
        view->OnCalcMsg({document::kAddTriangle, document::TriangleCornersRecord{1, 2, 999}}));
    EXPECT_FALSE(
        view->OnCalcMsg({document::kDrawTriangle, document::TriangleIndexRecord{triangles + 5}}));
    EXPECT_FALSE(view->OnCalcMsg({document::kRubberBandLine, document::PointRecord{}}));
    EXPECT_EQ(model->GetTriangleCount(), triangles);
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);

    // 17 outlines an existing triangle (three more lines on every call); 18
    // adds a triangle of existing points.
    EXPECT_TRUE(
        view->OnCalcMsg({document::kSelectedTriangleOutline, document::TriangleIndexRecord{0}}));
    EXPECT_TRUE(
        view->OnCalcMsg({document::kSelectedTriangleOutline, document::TriangleIndexRecord{0}}));
    // Two calls with three lines each: outlining the same triangle again neither replaces nor
    // removes the first outline.
    EXPECT_EQ(view->m_tempLines.GetCount(), 6);
    EXPECT_TRUE(
        view->OnCalcMsg({document::kAddTriangle, document::TriangleCornersRecord{1, 2, 7}}));
    // Triangle 1-2-7 overlaps the two in the first grid cell and is added all the same. The view
    // asks only that the points exist.
    EXPECT_EQ(model->GetTriangleCount(), triangles + 1);
    // An unknown code returns true, unlike a known code with a bad record, which returns false.
    EXPECT_TRUE(view->OnCalcMsg({777, {}}));  // unknown codes change nothing

    // 33: a GPS cross of two lines; none when the half-size is 0.
    document::Send(job, {document::kGpsCross, document::CrossRecord{kOriginX, kOriginY, 5}});
    // The six outline lines are gone as well: a cross replaces the earlier temporary lines, and a
    // half-size of 0 just clears them.
    EXPECT_EQ(view->m_tempLines.GetCount(), 2);
    document::Send(job, {document::kGpsCross, document::CrossRecord{kOriginX, kOriginY, 0}});
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);
    // 2 releases the point receiver.
    int receiver = 0;
    // Any non-null address serves here. The message must clear it before the local variable goes
    // out of scope.
    view->m_pointReceiver = &receiver;
    document::Send(job, {document::kReleasePointReceiver, {}});
    EXPECT_EQ(view->m_pointReceiver, nullptr);
}

TEST_F(PlanViewTest, TheZoomWindowShowsTheDraggedRectangle)
{
    CBrantlowView* view = Open(MakeJob("zoomwindow.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(CBrantlowView::kCmdZoomWindow));
    EXPECT_TRUE(view->IsZoomWindowArmed());
    EXPECT_EQ(view->GetZoomWindowStage(), 1);
    // The corners are converted before the drag, because the zoom changes the transform and the
    // same pixels would then give other world points.
    const WorldPoint a = view->ScreenToWorld(100, 80);
    const WorldPoint b = view->ScreenToWorld(300, 200);
    // The stage goes from 1 (armed) to 2 (dragging) on the press, and back to 0 on the release.
    Mouse(win, wxEVT_LEFT_DOWN, 100, 80, false, true);
    EXPECT_EQ(view->GetZoomWindowStage(), 2);
    Mouse(win, wxEVT_MOTION, 200, 150, false, true);
    Mouse(win, wxEVT_MOTION, 300, 200, false, true);
    Mouse(win, wxEVT_LEFT_UP, 300, 200);
    uitest::Pump();
    EXPECT_FALSE(view->IsZoomWindowArmed());
    EXPECT_EQ(view->GetZoomWindowStage(), 0);
    EXPECT_FALSE(win->HasCapture());
    // The rectangle fills the window (fitted to the client with 5 %).
    const WorldWindow& w = view->GetWorldWindow();
    EXPECT_NEAR((w.xmin + w.xmax) / 2, (a.x + b.x) / 2, 1e-6);
    EXPECT_NEAR((w.ymin + w.ymax) / 2, (a.y + b.y) / 2, 1e-6);
    EXPECT_LE(w.xmin, std::min(a.x, b.x));
    EXPECT_GE(w.xmax, std::max(a.x, b.x));
    // The drag runs down the screen while world Y points up, so b.y is below a.y and the height
    // needs fabs. As with the extents, only the tighter side reaches 1 / 1.05.
    const double fill =
        std::max((b.x - a.x) / (w.xmax - w.xmin), std::fabs(a.y - b.y) / (w.ymax - w.ymin));
    EXPECT_NEAR(fill, 1 / 1.05, 1e-9);

    // Esc releases the capture but leaves the zoom window armed.
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(CBrantlowView::kCmdZoomWindow));
    view->HandleEscape();
    EXPECT_FALSE(win->HasCapture());
    EXPECT_TRUE(view->IsZoomWindowArmed());
    EXPECT_EQ(view->GetZoomWindowStage(), 1);
}

TEST_F(PlanViewTest, AFailedDrawingSurfaceDrawsNothingAndTellsOnce)
{
    CBrantlowView* view = Open(MakeJob("nosurface.qrvdat"));
    ASSERT_NE(view, nullptr);
    const int passes = view->GetFullPassCount();
    m_prompt->Clear();
    // A surface of 0 by 0 stands for one that could not be made. The factory is static and applies
    // to each view until it is set back to null.
    CBrantlowView::SetSceneSurfaceFactoryForTesting(
        [](int, int, double) { return std::make_unique<platform::ImageSurface>(0, 0); });
    wxWindow* win = view->GetWindow();
    // A new size drops the cache; every paint after it fails to make one.
    win->SetSize(win->GetClientSize().x + 30, win->GetClientSize().y);
    for (int i = 0; i < 3; ++i) {
        win->Refresh();
        win->Update();
        uitest::Pump();
    }
    EXPECT_EQ(view->GetSceneCache(), nullptr);
    EXPECT_EQ(view->GetFullPassCount(), passes);
    // Several paints failed but the user is told once. Without the reported flag, each repaint
    // would bring up another message.
    EXPECT_EQ(m_prompt->MessageCount(), 1u);
    EXPECT_TRUE(m_prompt->Saw("could not make its drawing surface"));
    EXPECT_TRUE(view->HasReportedSurfaceFailure());
    // Overlays and forming progress find no cache and do nothing.
    view->DrawWorldLine(kOriginX, kOriginY, kOriginX + 10, kOriginY, 0);
    document::Send(*view->GetJob(),
                   {document::kMarkPoint, document::PointRecord{kOriginX, kOriginY}});
    uitest::Pump();

    // Once a surface can be made again the plan is drawn.
    CBrantlowView::SetSceneSurfaceFactoryForTesting(nullptr);
    // The failed paints left no cache, and this asks for a new pass now that the default factory
    // is back. Its success clears the reported flag without a further message.
    view->InvalidateScene();
    WaitForFullPass(view, passes);
    EXPECT_NE(view->GetSceneCache(), nullptr);
    EXPECT_GT(view->GetFullPassCount(), passes);
    EXPECT_FALSE(view->HasReportedSurfaceFailure());
    EXPECT_EQ(m_prompt->MessageCount(), 1u);
}

TEST_F(PlanViewTest, ChoosingAnotherSurfaceRedrawsForIt)
{
    CBrantlowView* view = Open(MakeJob("surfaces.qrvdat"));
    ASSERT_NE(view, nullptr);
    kit::IPlanSurfaceView* plan = view;
    EXPECT_EQ(plan->GetCurrentSurfaceNumber(), 1);
    FormTri* model = surface::GetWorkingModel(*view->GetJob());
    // Set by hand, so that the check below can see the change of surface clear it.
    model->m_edgeCacheValid = true;
    const int passes = view->GetFullPassCount();
    plan->SetCurrentSurfaceNumber(2);
    // The number is taken as given at first, even though the job has no surface 2. It is corrected
    // only when the next pass runs.
    EXPECT_EQ(view->GetCurrentSurface(), 2);
    EXPECT_FALSE(model->m_edgeCacheValid);
    WaitForFullPass(view, passes);
    // The job has surface 1 only: the pass puts the view back on it.
    EXPECT_EQ(view->GetCurrentSurface(), 1);
}

TEST_F(PlanViewTest, ExtentsCommandAndKeys)
{
    CBrantlowView* view = Open(MakeJob("keys.qrvdat"));
    ASSERT_NE(view, nullptr);
    const WorldWindow home = view->GetWorldWindow();
    // Zooming about a corner shifts the centre as well as the scale, so the command has to restore
    // both.
    view->ZoomAtPoint(3.0, 10, 10);
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(CBrantlowView::kCmdZoomExtents));
    EXPECT_NEAR(view->GetWorldWindow().xmin, home.xmin, 1e-6);
    EXPECT_NEAR(view->GetWorldWindow().ymax, home.ymax, 1e-6);

    view->HandleKeyDown('A');
    view->HandleKeyUp('A');
    // The arc flag stays set after the key is released, while the Ctrl flag below lasts only as
    // long as the key is held.
    EXPECT_TRUE(view->m_arcNext);
    view->HandleKeyDown(WXK_CONTROL);
    EXPECT_TRUE(view->m_ctrlDown);
    view->HandleKeyUp(WXK_CONTROL);
    EXPECT_FALSE(view->m_ctrlDown);
    view->HandleEscape();
    EXPECT_EQ(view->m_abortDraw.load(), 1);
}

// ---- the profile and the grid list -------------------------------------------------------------

TEST(PlanViewProfileTest, BandsDefaultAndAreWrittenBackAsEightCharacters)
{
    // Empty settings, so this first Read yields nothing but defaults.
    platform::MemorySettings s;
    CPlanViewProfile p;
    p.Read(s);
    const std::vector<double> heights{-0.4, -0.2, -0.1, 0.0, 0.1, 0.2, 0.4, 999};
    EXPECT_EQ(p.m_elevationHeights, heights);
    EXPECT_EQ(p.m_elevationColours, std::vector<std::uint32_t>(8, 0));
    EXPECT_EQ(p.m_gpsTimeInterval, 5);
    EXPECT_DOUBLE_EQ(p.m_gpsPositionChange, 10.0);
    EXPECT_TRUE(p.m_gpsBeepOnPointAdd);
    EXPECT_TRUE(p.m_gpsSatelliteAlarm);
    EXPECT_FALSE(p.m_gpsLocal);
    p.WriteBands(s);
    // Heights are written right-aligned in eight characters with three decimals: -0.4 becomes two
    // spaces and -0.400.
    const char* texts[] = {"  -0.400", "  -0.200", "  -0.100", "   0.000",
                           "   0.100", "   0.200", "   0.400", " 999.000"};
    for (int n = 1; n <= 8; ++n) {
        // The keys count from 1 and the lists from 0, so Height3 and Color3 below belong to index
        // 2.
        EXPECT_EQ(s.GetString("SURFACEELEVATION", "Height" + std::to_string(n)), texts[n - 1]);
        EXPECT_TRUE(s.HasValue("SURFACEELEVATION", "Color" + std::to_string(n)));
    }
    // GPS values are only read.
    EXPECT_FALSE(s.HasValue("GPS", "TimeIntervalValue"));

    s.SetString("SURFACEELEVATION", "Height3", "1.25");
    s.SetInt("SURFACEELEVATION", "Color3", 255);
    s.SetInt("GPS", "Local", 1);
    s.SetInt("GPS", "BeepOnPointAdd", 0);
    p.Read(s);
    EXPECT_DOUBLE_EQ(p.m_elevationHeights[2], 1.25);
    EXPECT_EQ(p.m_elevationColours[2], 255u);
    EXPECT_TRUE(p.m_gpsLocal);
    EXPECT_FALSE(p.m_gpsBeepOnPointAdd);

    // Uneven lists are not written.
    platform::MemorySettings other;
    // Seven colours now face eight heights, and WriteBands writes none of them rather than the
    // first seven pairs.
    p.m_elevationColours.pop_back();
    p.WriteBands(other);
    EXPECT_FALSE(other.HasValue("SURFACEELEVATION", "Height1"));
}

TEST(PlanViewProfileTest, GridListCountsStoredGridsAndFallsBackToTheDefault)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path =
        (fs::temp_directory_path() / ("planview-grids-" + std::to_string(::getpid()) + ".qrvdat"))
            .string();
    auto job = platform::Storage::CreateFile(path);
    ASSERT_TRUE(job);
    CPointDatabase points;  // no header: extents 0..9999

    CPlanGridList list;
    list.Load(job.handle.get(), points);
    // A job without grid information still gives one grid, with the default layout.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_DOUBLE_EQ(list.GetAt(0).extentX, 300.0);
    EXPECT_DOUBLE_EQ(list.GetAt(0).cellY, 50.0);
    EXPECT_DOUBLE_EQ(list.GetAt(0).xBearing, 90.0);

    // Only the count is stored, with no grid streams. The hook below takes the place of reading
    // them.
    ASSERT_TRUE(CPlanGridList::WriteGridInformation(*job.handle, 3));
    EXPECT_EQ(CPlanGridList::ReadGridInformation(*job.handle), 3);
    int loads = 0;
    CPlanGridList::SetHooks(
        [&](platform::Storage&, int index, CPlanGrid& g) {
            ++loads;
            if (index == 1) return false;  // its stream is missing: the default layout
            // Index 0 gets 100 and index 2 gets 300. Index 1 is refused and keeps the default
            // extent, which is also 300.
            g.extentX = 100.0 * (index + 1);
            return true;
        },
        {});
    CPlanGridList three;
    three.Load(job.handle.get(), points);
    // The hooks are static and the loader refers to the local counter, so they are cleared before
    // an ASSERT can leave the test.
    CPlanGridList::SetHooks({}, {});
    ASSERT_EQ(three.GetCount(), 3);
    EXPECT_EQ(loads, 3);
    EXPECT_DOUBLE_EQ(three.GetAt(0).extentX, 100.0);
    EXPECT_DOUBLE_EQ(three.GetAt(1).extentX, 300.0);
    EXPECT_DOUBLE_EQ(three.GetAt(2).extentX, 300.0);

    three.Add(CPlanGrid{});
    three.Save(job.handle.get());
    EXPECT_EQ(CPlanGridList::ReadGridInformation(*job.handle), 4);
    // The first grid's stream has no number, and later ones have their index appended.
    EXPECT_EQ(CPlanGridList::GridStreamName(0), "gradinggrid");
    EXPECT_EQ(CPlanGridList::GridStreamName(12), "gradinggrid12");

    // A short stream reads as no grids.
    {
        auto s = job.handle->CreateStream("gridinformation");
        ASSERT_TRUE(s);
        // Four bytes are fewer than the stream needs, so the count must read as 0 and not as the 1
        // that stands in the first byte.
        const std::uint8_t four[4] = {1, 0, 0, 0};
        s->Write(four, 4);
    }
    EXPECT_EQ(CPlanGridList::ReadGridInformation(*job.handle), 0);
    // The storage is released first, so the file is no longer open when it is removed.
    job.handle.reset();
    fs::remove(path);
}

}  // namespace
