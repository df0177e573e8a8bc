// The surface commands on a real plan view: a job opened after an import
// gets its natural surface on the first pass (command 32860 run by the
// view), and the view then draws its contours.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"

#include <wx/combobox.h>
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/ProgressStatusBar.h"
#include "planview/ContourDrawing.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/SurfaceCommands.h"

using planview::GetContourRenderSet;
using planview::RegisterContourLayers;
using surfaceui::RegisterSurfaceCommands;

namespace {

// Starts the whole program, opens a sample job through it and follows the plan view from pass to
// pass. The opening test installs an import hook, waits for the view's full passes, then checks
// what they left in the job, status line, surface chooser and drawn scene. Passes run from the
// event loop, so a test must pump events until the pass count has moved before it looks at
// results. Layer painters, the import hook and the started-with-imports flag are set globally, and
// TearDown resets them for later tests.
class SurfaceCommandsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        RegisterContourLayers();
        RegisterSurfaceCommands();
        ASSERT_TRUE(m_jobs.Make("surface-view"));
        ASSERT_TRUE(wxGetApp().StartUp({}));
        // Comes after StartUp, since the plan template is taken from the running program.
        CBrantlowView::UseForPlanWindows(wxGetApp().GetPlanTemplate());
        wxGetApp().m_bStartedWithImports = 1;  // no question before the surfaces
        uitest::Pump(std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        // The hook captures a local variable of the test by reference, so it is cleared before
        // shutting down can run more of the program's code.
        documentui::SetImportPendingFile(nullptr);
        wxGetApp().m_bStartedWithImports = 0;
        // There is no frame to shut down if SetUp stopped before the program had started.
        if (wxGetApp().GetMainFrame()) {
            wxGetApp().ShutDown();
            uitest::Pump();
        }
        // An empty painter replaces the one for the contour layer, which would otherwise stay
        // registered after this fixture.
        planview::RegisterLayerPainter(planview::PlanLayer::Contours, {});
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    // The bundled sample survey in a new job, as an import leaves it.
    std::string SampleJob() { return m_jobs.SampleJob(); }

    // Pumps events until the view has finished more than the given number of full passes, or for
    // about 100 * 50 ms = 5 seconds. It does not report a timeout; the checks after it fail
    // instead.
    static void WaitForPasses(CBrantlowView* view, int after)
    {
        for (int i = 0; i < 100 && view->GetFullPassCount() <= after; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
    }

    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    uitest::TempJobFolder m_jobs;
};

TEST_F(SurfaceCommandsViewTest, TheFirstPassAfterAnImportFormsTheSurfaceAndDrawsItsContours)
{
    const std::string path = SampleJob();
    int imports = 0;
    // Stands in for the import step: it imports nothing, counts its calls and returns 1. The count
    // must still be 1 after two passes, so a later pass may not import again.
    documentui::SetImportPendingFile([&](wxWindow*, CBrantlowDocument&) {
        ++imports;
        return 1;
    });
    // Taken before the job is opened, so the difference below counts only the messages of this
    // opening.
    const int changesBefore = wxGetApp().GetMainFrame()->GetStatusBar().MessageChanges();
    wxDocument* document = wxGetApp().OpenDocumentFile(path);
    ASSERT_NE(document, nullptr) << m_prompt->LastText();
    auto* view = dynamic_cast<CBrantlowView*>(document->GetFirstView());
    ASSERT_NE(view, nullptr);
    // Two waits, because the first pass runs the command that forms the surface and the contours
    // are looked for only after a further pass.
    WaitForPasses(view, 0);
    WaitForPasses(view, 1);
    EXPECT_EQ(imports, 1);

    CBrantlowDoc& job = static_cast<CBrantlowDocument*>(document)->GetJob();
    // Forming the sample's 21,000 points showed its progress on the status
    // line, and the line is empty again afterwards.
    CProgressStatusBar1& bar = wxGetApp().GetMainFrame()->GetStatusBar();
    EXPECT_GT(bar.MessageChanges() - changesBefore, 2);
    EXPECT_TRUE(kit::Trimmed(bar.GetMessageText()).empty()) << bar.GetMessageText();
    CSurfaceParamsList* list = surface::GetSurfaceList(job);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->PeekAt(0)->GetKind(), 0);
    EXPECT_GT(surface::GetWorkingModel(job)->GetTriangleCount(), 2000);
    EXPECT_TRUE(job.GetSurfaceStorage()->OpenStream("contour1"));
    EXPECT_EQ(view->GetCurrentSurface(), 1);
    // The frame's surface chooser lists it.
    if (CMainFrame* frame = wxGetApp().GetMainFrame(); frame && frame->GetSurfaceCombo()) {
        // An entry is the surface's name followed by its kind in brackets.
        ASSERT_EQ(frame->GetSurfaceCombo()->GetCount(), 1u);
        EXPECT_EQ(frame->GetSurfaceCombo()->GetString(0), "Surface1 (Natural)");
    }

    // A later pass draws the contour layer from the new contours.
    const int passes = view->GetFullPassCount();
    view->InvalidateScene();
    WaitForPasses(view, passes);
    const auto& layers = view->GetLastPassLayers();
    // The list holds the layers of the last pass, which shows that the contour layer was really
    // drawn and not merely registered.
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Contours), layers.end());
    CContours* contours = surface::GetContours(job);
    EXPECT_TRUE(contours->IsRenderSetValid());
    EXPECT_GT(GetContourRenderSet(*contours).GetContourCount(), 5);
    if (const platform::ImageSurface* scene = view->GetSceneCache()) {
        int inked = 0;
        // Looks at each third pixel in both directions, about one in nine, which is enough to tell
        // a drawn scene from a blank white one.
        for (int y = 0; y < scene->Height(); y += 3)
            for (int x = 0; x < scene->Width(); x += 3)
                if (scene->PixelRgb(x, y) != 0xFFFFFF) ++inked;
        EXPECT_GT(inked, 100);
        // With the variable set, the scene is also written to that path so that it can be looked
        // at.
        if (const char* out = std::getenv("BRANTLOW_SURFACE_SCREENSHOT")) scene->WritePng(out);
    }
}

}  // namespace
