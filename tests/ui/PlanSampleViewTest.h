// The plan window of the bundled sample job under Xvfb, for the tests that
// drive its mouse tools: the program started with a memory settings store
// and a scripted prompt, the sample survey (or a job of the test's own)
// saved into a job of a private folder and opened as after its import, and
// mouse and key events sent to the view. Tests add what their subsystem
// needs through the two hooks.
#pragma once

#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/ProgressStatusBar.h"
#include "surface/SurfaceJobParts.h"
#include "surface/ui/SurfaceCommands.h"

class PlanSampleViewTest : public ::testing::Test {
protected:
    // Before the program starts (job parts), and once it runs (commands).
    virtual void BeforeStartUp() {}
    virtual void AfterStartUp() {}
    // Before the program shuts down.
    virtual void BeforeShutDown() {}

    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        surfaceui::RegisterSurfaceCommands();
        // The test's folder first: BeforeStartUp may put folders of its own
        // in it (a path taken from it before it is made is "/" + name).
        ASSERT_TRUE(m_jobs.Make("plan-view"));
        BeforeStartUp();
        ASSERT_TRUE(wxGetApp().StartUp({}));
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        AfterStartUp();
        wxGetApp().m_bStartedWithImports = 1;  // the surface is formed without a question
        uitest::Pump(std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        BeforeShutDown();
        documentui::SetImportPendingFile(nullptr);
        wxGetApp().m_bStartedWithImports = 0;
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // The bundled sample survey in a job, opened as after its import: the
    // first pass forms its natural surface.
    CBrantlowView* OpenSample()
    {
        const std::string path = m_jobs.SampleJob();
        documentui::SetImportPendingFile([](wxWindow*, CBrantlowDocument&) { return 1; });
        return OpenJobView(path, 2);
    }

    // A job file opened in the running program: its plan view once it has
    // drawn `passes` full passes (null when the job did not open).
    CBrantlowView* OpenJobView(const std::string& path, int passes)
    {
        wxDocument* document = wxGetApp().OpenDocumentFile(path);
        EXPECT_NE(document, nullptr) << m_prompt->LastText();
        if (!document) return nullptr;
        auto* view = dynamic_cast<CBrantlowView*>(document->GetFirstView());
        for (int i = 0; i < 100 && view && view->GetFullPassCount() < passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        return view;
    }

    // What a command run on the view is given: the frame, the view and its
    // document.
    static kit::Context ContextOf(CBrantlowView* view)
    {
        kit::Context c;
        c.frame = wxGetApp().GetMainFrame();
        c.view = view;
        c.document = view ? view->GetDocument() : nullptr;
        return c;
    }

    static void Mouse(wxWindow* w, wxEventType type, wxPoint p, bool left)
    {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.m_leftDown = left;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    static void Key(wxWindow* w, int code)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    static wxPoint At(CBrantlowView* view, double x, double y)
    {
        const planview::ScreenPoint p = view->WorldToScreen(x, y);
        const double s = view->GetDpiScale();
        return wxPoint(static_cast<int>(p.x / s), static_cast<int>(p.y / s));
    }
    static CProgressStatusBar1& Bar() { return wxGetApp().GetMainFrame()->GetStatusBar(); }

    std::shared_ptr<platform::MemorySettings> m_settings;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    uitest::TempJobFolder m_jobs;
};
