// The plan view under Xvfb reuses what it drew: a middle-button pan moves
// the cached scene and draws only what comes into view, a wheel step shows
// the cached scene scaled and draws the scene afresh when the wheel pauses.
// Either way the window must end up showing what a fresh redraw of the view
// shows, and an edit of the job (a point moved, a surface formed, a layer
// hidden) must never be hidden behind a reused scene.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "kit/ui/CommandRegistry.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace plan_view_scene_reuse_test {
namespace {

constexpr double kOriginX = 5000.0, kOriginY = 3000.0;
constexpr int kColumns = 24, kRows = 16;
constexpr double kSpacing = 10.0;

class PlanViewSceneReuseTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        ASSERT_TRUE(m_jobs.Make("planview-reuse"));
        m_dir = m_jobs.Dir() + "/";
        ASSERT_TRUE(wxGetApp().StartUp({}));
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        wxGetApp().m_bStartedWithImports = 0;
        uitest::Pump(std::chrono::milliseconds(200));
    }

    void TearDown() override
    {
        documentui::SetImportPendingFile(nullptr);
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // A jittered grid of points with two triangles a cell, in surface 1.
    std::string MakeJob(const std::string& name)
    {
        const std::string path = m_dir + name;
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        std::mt19937 random(11);
        std::uniform_real_distribution<double> jitter(-3.0, 3.0);
        int number = 1;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c, ++number)
                doc.AddPoint("0", number, kOriginX + c * kSpacing + jitter(random),
                             kOriginY + r * kSpacing + jitter(random),
                             100.0f + 0.1f * static_cast<float>(c + r),
                             number % 37 == 0 ? "bm" : "NS", "", 0, 0, 0, 0, 0, 0, true);
        FormTri* model = surface::GetWorkingModel(doc);
        EXPECT_NE(model, nullptr);
        model->SetModelNumber(1);
        model->SetSurfaceKind(0);
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c) {
                const int a = r * kColumns + c + 1, b = a + 1, d = a + kColumns, e = d + 1;
                model->AddTriangle(a, b, e);
                model->AddTriangle(a, e, d);
            }
        EXPECT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
        return path;
    }

    CBrantlowView* Open(const std::string& path)
    {
        wxDocument* doc = wxGetApp().OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr) << m_prompt->LastText();
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CBrantlowView*>(doc->GetFirstView());
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        WaitForFullPass(view);
        // Triangles and point numbers on, drawn once.
        view->m_showTriangles = true;
        view->m_labelNumbers = true;
        Redraw(view);
        return view;
    }

    static void WaitForFullPass(CBrantlowView* view, int after = 0)
    {
        for (int i = 0; i < 60 && view->GetFullPassCount() <= after; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
    }

    // A full redraw, finished.
    static void Redraw(CBrantlowView* view)
    {
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        view->GetWindow()->Update();
        WaitForFullPass(view, passes);
        ASSERT_GT(view->GetFullPassCount(), passes);
    }

    static void Mouse(wxWindow* w, wxEventType type, int x, int y, bool middle = false,
                      int rotation = 0)
    {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_middleDown = middle;
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }

    // A middle-button drag through the points, released at the last.
    static void Pan(wxWindow* w, const std::vector<wxPoint>& path)
    {
        Mouse(w, wxEVT_MIDDLE_DOWN, path.front().x, path.front().y, true);
        for (std::size_t i = 1; i < path.size(); ++i)
            Mouse(w, wxEVT_MOTION, path[i].x, path[i].y, true);
        Mouse(w, wxEVT_MIDDLE_UP, path.back().x, path.back().y, false);
        uitest::Pump();
    }

    struct Difference {
        int pixels = 0;
        int largest = 0;
    };
    static Difference Compare(const wxImage& a, const wxImage& b)
    {
        Difference d;
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
            d.pixels = -1;
            return d;
        }
        const unsigned char* p = a.GetData();
        const unsigned char* q = b.GetData();
        const int n = a.GetWidth() * a.GetHeight();
        for (int i = 0; i < n; ++i) {
            int most = 0;
            for (int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(p[3 * i + k] - q[3 * i + k]));
            if (most) ++d.pixels;
            d.largest = std::max(d.largest, most);
        }
        return d;
    }

    // A picture drawn from the moved cache against a fresh redraw: Cairo's
    // strokes may round a sample otherwise where they were moved by whole
    // pixels (a level of colour at a few pixels); nothing else may differ.
    static void ExpectSame(const Difference& d, const std::string& what)
    {
        EXPECT_GE(d.pixels, 0) << what;
        EXPECT_LE(d.largest, 2) << what;
        EXPECT_LE(d.pixels, 200) << what;
    }

    // Pixels that are not white.
    static int Inked(const wxImage& image)
    {
        int inked = 0;
        const unsigned char* p = image.GetData();
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
            inked += p[3 * i] < 250 || p[3 * i + 1] < 250 || p[3 * i + 2] < 250;
        return inked;
    }

    // What the window shows now, and what it shows after a fresh redraw of
    // the same view; both saved for a look when they differ.
    static Difference AgainstFreshRedraw(CBrantlowView* view, const std::string& name)
    {
        wxWindow* win = view->GetWindow();
        const wxImage shown = uitest::ClientImage(win);
        Redraw(view);
        const wxImage fresh = uitest::ClientImage(win);
        const Difference d = Compare(shown, fresh);
        if (d.pixels != 0) {
            shown.SaveFile(wxString::Format("%s/%s.shown.png", BRANTLOW_SCREENSHOT_DIR, name),
                           wxBITMAP_TYPE_PNG);
            fresh.SaveFile(wxString::Format("%s/%s.fresh.png", BRANTLOW_SCREENSHOT_DIR, name),
                           wxBITMAP_TYPE_PNG);
        }
        EXPECT_GT(Inked(fresh), 1000) << name << ": the job is drawn";
        return d;
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::MemorySettings> m_settings;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

TEST_F(PlanViewSceneReuseTest, APanShowsWhatAFreshRedrawOfTheMovedViewShows)
{
    CBrantlowView* view = Open(MakeJob("pan.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const wxSize client = win->GetClientSize();
    const int cx = client.x / 2, cy = client.y / 2;
    // Steps across, up, down and both ways, some longer than a label.
    const std::vector<std::vector<wxPoint>> drags = {
        {{cx, cy}, {cx + 9, cy}, {cx + 20, cy + 3}, {cx + 31, cy + 11}},
        {{cx, cy}, {cx - 40, cy}, {cx - 41, cy - 25}},
        {{cx, cy}, {cx - 3, cy + 60}, {cx + 120, cy + 61}},
    };
    int k = 0;
    for (const auto& drag : drags) {
        const int full = view->GetFullPassCount(), shifts = view->GetShiftPassCount();
        Pan(win, drag);
        EXPECT_EQ(view->GetFullPassCount(), full) << "drag " << k << " drew the whole job";
        EXPECT_GE(view->GetShiftPassCount(), shifts + static_cast<int>(drag.size()) - 1)
            << "drag " << k;
        const Difference d = AgainstFreshRedraw(view, "PlanViewSceneReuse.pan" + std::to_string(k));
        ExpectSame(d, "drag " + std::to_string(k));
        ++k;
    }
    EXPECT_TRUE(uitest::SaveWindowShot(win, "PlanViewSceneReuse.panned"));
}

TEST_F(PlanViewSceneReuseTest, AWheelStepShowsTheCacheAtOnceAndRefinesAfter)
{
    CBrantlowView* view = Open(MakeJob("wheel.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const wxSize client = win->GetClientSize();
    const wxImage before = uitest::ClientImage(win);
    for (int rotation : {120, 120, -240}) {
        const int full = view->GetFullPassCount(), previews = view->GetPreviewPassCount();
        const auto sent = std::chrono::steady_clock::now();
        Mouse(win, wxEVT_MOUSEWHEEL, client.x / 3, client.y / 3, false, rotation);
        uitest::Pump(std::chrono::milliseconds(10));
        // At once: the cached scene, scaled; the fresh redraw is still to come
        // (unless a loaded machine kept the pump past the refine's delay).
        const bool inTime = std::chrono::steady_clock::now() - sent <
                            std::chrono::milliseconds(CBrantlowView::kRefineDelayMs);
        EXPECT_EQ(view->GetPreviewPassCount(), previews + 1) << rotation;
        if (inTime) {
            EXPECT_EQ(view->GetFullPassCount(), full) << rotation;
            EXPECT_TRUE(view->IsRefinePending()) << rotation;
            const wxImage preview = uitest::ClientImage(win);
            EXPECT_GT(Inked(preview), 1000) << rotation;
            EXPECT_NE(Compare(preview, before).pixels, 0) << rotation << ": the preview is zoomed";
        }
        // When the wheel pauses, the scene is drawn afresh.
        WaitForFullPass(view, full);
        EXPECT_EQ(view->GetFullPassCount(), full + 1) << rotation;
        EXPECT_FALSE(view->IsRefinePending());
        const Difference d =
            AgainstFreshRedraw(view, "PlanViewSceneReuse.wheel" + std::to_string(rotation));
        EXPECT_EQ(d.pixels, 0) << rotation << ": largest difference " << d.largest
                               << " (the refined picture is a fresh redraw)";
    }
    // Steps in quick succession refine once, after the last.
    const int full = view->GetFullPassCount();
    for (int i = 0; i < 3; ++i)
        Mouse(win, wxEVT_MOUSEWHEEL, client.x / 2, client.y / 2, false, 120);
    WaitForFullPass(view, full);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(view->GetFullPassCount(), full + 1);
}

// An edit of the job between two paints, with or without the view being
// told, is shown by the next pan as a fresh redraw would show it.
TEST_F(PlanViewSceneReuseTest, EditsOfTheJobAreNeverHiddenBehindTheCache)
{
    CBrantlowView* view = Open(MakeJob("edits.qrvdat"));
    ASSERT_NE(view, nullptr);
    wxWindow* win = view->GetWindow();
    const wxSize client = win->GetClientSize();
    const int cx = client.x / 2, cy = client.y / 2;
    CBrantlowDoc& job = *view->GetJob();
    struct Edit {
        const char* what;
        std::function<void()> apply;
        bool tell;  // the view is told (as the commands do) before the pan
    };
    const Edit edits[] = {
        {"a point moved", [&] { job.m_points.SetX(30, job.m_points.GetX(30) + 25.0, true); },
         false},
        {"a point moved, the view told",
         [&] { job.m_points.SetY(50, job.m_points.GetY(50) - 25.0, true); }, true},
        {"a surface formed",
         [&] {
             FormTri* model = surface::GetWorkingModel(job);
             model->AddTriangle(1, kColumns * (kRows - 1) + 1, kColumns * kRows);
         },
         false},
        {"the triangles hidden", [&] { view->m_showTriangles = false; }, false},
        {"the labels switched", [&] { view->m_labelNumbers = false; }, false},
        {"the triangles shown, the view told", [&] { view->m_showTriangles = true; }, true},
    };
    int k = 0;
    for (const Edit& e : edits) {
        const wxImage before = uitest::ClientImage(win);
        e.apply();
        if (e.tell) view->InvalidateScene();
        Pan(win, {{cx, cy}, {cx + 7, cy + 4}, {cx + 15, cy + 9}});
        const Difference d =
            AgainstFreshRedraw(view, "PlanViewSceneReuse.edit" + std::to_string(k));
        ExpectSame(d, e.what);
        // The edit shows: the same pan of the old picture would not be this.
        EXPECT_NE(Compare(before, uitest::ClientImage(win)).pixels, 0) << e.what;
        ++k;
    }
}

}  // namespace
}  // namespace plan_view_scene_reuse_test
