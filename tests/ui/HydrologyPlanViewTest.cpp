// The drainage lines, catchments, ponding and rainfall on a real plan
// window of the sample job under Xvfb: Catch ments shows the catchments and
// hides them, Tributaries calculates the drainage lines through the
// Tributary setup and shows them, Calculate traces Rolling Ball lines,
// Calculate Ponding sets the pond depths, and the Rainfall pane starts a run
// that draws water on the plan and a chart, and ends it. Screenshots after
// each step.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/propgrid/propgrid.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <wx/combobox.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "core/AttributeTable.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/ui/DrainCommands.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/ui/BankCommands.h"
#include "hydrology/ui/HydrologyCommands.h"
#include "hydrology/ui/OutletParameters.h"
#include "hydrology/ui/RainfallPane.h"
#include "hydrology/ui/TributarySetup.h"
#include "kit/ui/ShellIds.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeCommands.h"
#include "planview/PlanTools.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Canvas.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/Ribbon.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/PipeGradeNetwork.h"

namespace hydrologyplantest {

using planview::PlanLayer;

class HydrologyPlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        drains::RegisterDrainJobPart();
        hydrology::RegisterHydrologyJobParts();
        CMainFrame::RegisterPaneFactory(kit::kRainfallPane, hydrologyui::MakeRainfallPane);
    }
    void AfterStartUp() override
    {
        drainsui::RegisterDrainCommands();
        hydrologyui::RegisterHydrologyCommands();
        hydrologyui::SetDialogRunnerForTesting([this](wxDialog& dialog) {
            dialog.Show();
            uitest::Pump(std::chrono::milliseconds(150));
            int result = wxID_CANCEL;
            if (auto* setup = dynamic_cast<CTributarySetup*>(&dialog)) {
                ++m_setups;
                setup->TransferDataToWindow();
                EXPECT_EQ(setup->m_gridEdit->GetValue(), "100");
                EXPECT_EQ(setup->m_thresholdEdit->GetValue(), "30");
                EXPECT_EQ(setup->m_lineEdit->GetValue(), "100");
                EXPECT_TRUE(setup->m_pondingCheck->GetValue());
                // It opens in the Tributary state.
                EXPECT_FALSE(setup->m_lineEdit->IsEnabled());
                if (m_fillSetup) m_fillSetup(*setup);
                EXPECT_TRUE(uitest::SaveWindowShot(setup, "HydrologyPlan.setup",
                                                   std::chrono::milliseconds(200)));
                result = setup->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
            }
            dialog.Hide();
            return result;
        });
    }
    void BeforeShutDown() override
    {
        hydrologyui::SetDialogRunnerForTesting({});
        CMainFrame::RegisterPaneFactory(kit::kRainfallPane, nullptr);
    }

    static void RedrawAndWait(CBrantlowView* view)
    {
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    static bool Drew(CBrantlowView* view, PlanLayer layer)
    {
        const auto& layers = view->GetLastPassLayers();
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    }
    static bool Checked(int id)
    {
        CMainFrame* frame = wxGetApp().GetMainFrame();
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return ev.GetSetChecked() && ev.GetChecked();
    }
    static bool Enabled(int id)
    {
        CMainFrame* frame = wxGetApp().GetMainFrame();
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return ev.GetSetEnabled() && ev.GetEnabled();
    }

    int m_setups = 0;
    std::function<void(CTributarySetup&)> m_fillSetup;
};

TEST_F(HydrologyPlanViewTest, EveryDrainBankAndHydrologyCommandIsEnabledOnTheSampleField)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    for (int id : {drainsui::kCommandProperties, drainsui::kCommandMerge,
                   drainsui::kCommandMergeAll, drainsui::kCommandUnmerge,
                   drainsui::kCommandUnmergeAll, hydrologyui::kCommandBankProperties,
                   hydrologyui::kCommandInsertContourBank, CBrantlowView::kCmdShowDrainageLines,
                   CBrantlowView::kCmdCalculateDrainageLines, CBrantlowView::kCmdCatchments,
                   hydrology::kCommandCalculatePonding, CBrantlowView::kCmdRainfall}) {
        // The drain commands ask for a drain; the others for the job alone.
        const bool drainCommand =
            id == drainsui::kCommandProperties || id == drainsui::kCommandMerge ||
            id == drainsui::kCommandMergeAll || id == drainsui::kCommandUnmerge ||
            id == drainsui::kCommandUnmergeAll;
        if (!drainCommand) EXPECT_TRUE(Enabled(id)) << id;
        EXPECT_TRUE(view->HandlesCommand(id) || kit::IsRegistered(id)) << id;
    }
}

TEST_F(HydrologyPlanViewTest, CatchmentsAreComputedAtEveryPressShownAndHidden)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    EXPECT_FALSE(Checked(CBrantlowView::kCmdCatchments));
    m_prompt->Clear();  // what opening the sample said
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    const hydrology::CCatchmentAreas& areas = *view->GetCatchments();
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    EXPECT_GT(areas.CatchmentCount(), 0);
    EXPECT_EQ(areas.columns, 100);  // the longer side
    EXPECT_TRUE(Checked(CBrantlowView::kCmdCatchments));
    RedrawAndWait(view);
    EXPECT_TRUE(Drew(view, PlanLayer::Catchments));
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.catchments",
                                       std::chrono::milliseconds(200)));
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    EXPECT_FALSE(Checked(CBrantlowView::kCmdCatchments));
    RedrawAndWait(view);
    EXPECT_FALSE(Drew(view, PlanLayer::Catchments));
}

TEST_F(HydrologyPlanViewTest, DrainageLinesAreCalculatedShownTracedAndHidden)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    hydrology::CDrainageLines& lines = view->GetDrainageLines();

    // Showing them with none calculated opens the setup first: Tributary.
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdShowDrainageLines));
    EXPECT_EQ(m_setups, 1);
    EXPECT_TRUE(Checked(CBrantlowView::kCmdShowDrainageLines));
    EXPECT_FALSE(lines.naturalLinks.empty());
    EXPECT_GT(lines.tributaries.GetCount(), 0);
    EXPECT_TRUE(lines.showPonding);
    RedrawAndWait(view);
    EXPECT_TRUE(Drew(view, PlanLayer::Tributaries));
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.tributaries",
                                       std::chrono::milliseconds(200)));
    // Shown again after hiding: the lines exist, no new setup.
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdShowDrainageLines));
    EXPECT_FALSE(Checked(CBrantlowView::kCmdShowDrainageLines));
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdShowDrainageLines));
    EXPECT_EQ(m_setups, 1);

    // A grid count below three is refused in the setup, which stays open.
    m_fillSetup = [](CTributarySetup& s) { s.m_gridEdit->SetValue("2"); };
    const auto links = lines.naturalLinks.size();
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCalculateDrainageLines));
    EXPECT_NE(m_prompt->LastText().find("between 3 and"), std::string::npos)
        << m_prompt->LastText();
    EXPECT_EQ(lines.naturalLinks.size(), links);

    // Rolling Ball: 30 lines traced from the start points.
    m_fillSetup = [](CTributarySetup& s) {
        s.m_rollingRadio->SetValue(true);
        s.m_tributaryRadio->SetValue(false);
        s.OnRollingBall();
        s.m_lineEdit->SetValue("30");
    };
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCalculateDrainageLines));
    EXPECT_TRUE(lines.IsTraceMode());
    EXPECT_EQ(std::count(lines.naturalTraceX.begin(), lines.naturalTraceX.end(),
                         hydrology::CDrainageLines::kSeparator),
              30);
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.rollingBall",
                                       std::chrono::milliseconds(200)));
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdShowDrainageLines));
    RedrawAndWait(view);
    EXPECT_FALSE(Drew(view, PlanLayer::Tributaries));
}

// Pond-blue pixels of the plan's picture within `radius` of a point.
int PondPixels(CBrantlowView* view, double x, double y, int radius)
{
    const platform::ImageSurface* scene = view->GetSceneCache();
    if (!scene) return -1;
    const planview::ScreenPoint centre = view->WorldToScreen(x, y);
    int n = 0;
    for (int py = static_cast<int>(centre.y) - radius; py <= centre.y + radius; ++py)
        for (int px = static_cast<int>(centre.x) - radius; px <= centre.x + radius; ++px) {
            if (px < 0 || py < 0 || px >= scene->Width() || py >= scene->Height()) continue;
            const std::uint32_t rgb = scene->PixelRgb(px, py);
            const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
            n += b > 90 && b > r + 60 && b >= g;
        }
    return n;
}

TEST_F(HydrologyPlanViewTest, CalculatePondingSetsThePondDepthsAndShowsThePonds)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // A hollow sunk 2 m into the middle of the field.
    const double cx = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double cy = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    const double radius = (job.m_points.GetMaxX() - job.m_points.GetMinX()) / 12;
    int sunk = 0;
    for (std::int32_t r = 0; r < job.m_points.GetCount(); ++r)
        if (std::hypot(job.m_points.GetX(r) - cx, job.m_points.GetY(r) - cy) < radius) {
            job.m_points.SetHeight(r, job.m_points.GetHeight(r) - 2.0f);
            ++sunk;
        }
    ASSERT_GT(sunk, 3);
    RedrawAndWait(view);
    const int before = PondPixels(view, cx, cy, 15);

    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandCalculatePonding));
    const std::string told = m_prompt->LastText();
    EXPECT_EQ(told.rfind("PondDepth attribute has been set. You can triangulate and "
                         "create contours now for ponding.",
                         0),
              0u)
        << told;
    EXPECT_NE(told.find("points lie under more than 1 cm of water"), std::string::npos) << told;
    EXPECT_GE(job.m_attributes.FindColumn("PondDepth"), 0);
    // The ponding surface is current on the plan and in the surface chooser.
    const CSurfaceParamsList* list = surface::GetSurfaceList(job);
    ASSERT_NE(list, nullptr);
    const CSurfaceParams* ponding = list->SurfaceByNumber(view->GetCurrentSurface());
    ASSERT_NE(ponding, nullptr);
    EXPECT_EQ(ponding->GetKind(), surface::kSurfacePonding);
    if (wxComboBox* chooser = frame->GetSurfaceCombo())
        EXPECT_NE(chooser->GetStringSelection().Find("Ponding"), wxNOT_FOUND)
            << chooser->GetStringSelection();
    // The pond is shaded on the plan.
    RedrawAndWait(view);
    const int after = PondPixels(view, cx, cy, 15);
    EXPECT_GT(after, before + 50) << before << " before, " << after << " after";
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.ponding",
                                       std::chrono::milliseconds(200)));
}

// The pane's font follows the display mode: the menu font's height, times
// 3/2 in Tablet and 2 in Tablet Small, on the settings and both buttons.
TEST_F(HydrologyPlanViewTest, TheRainfallPanesFontFollowsTheDisplayMode)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    auto heightIn = [&](int mode) {
        m_settings->SetInt("Options", "Display", mode);
        auto* pane = new hydrologyui::CRainfallParamsView(frame, wxID_ANY, wxSize(300, 700));
        const int start = pane->m_start->GetFont().GetPixelSize().GetHeight();
        EXPECT_EQ(pane->m_grid->GetFont().GetPixelSize().GetHeight(), start);
        EXPECT_EQ(pane->m_end->GetFont().GetPixelSize().GetHeight(), start);
        pane->Destroy();
        return start;
    };
    const int desktop = heightIn(0);
    ASSERT_GT(desktop, 0);
    // The toolkit sizes a font to a whole number of points: a pixel either way.
    EXPECT_NEAR(heightIn(1), desktop * 3 / 2, 1);
    EXPECT_NEAR(heightIn(2), desktop * 2, 1);
    m_settings->SetInt("Options", "Display", 0);
}

TEST_F(HydrologyPlanViewTest, TheRainfallPaneStartsARunThatDrawsWaterAndEndsIt)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    auto* pane =
        dynamic_cast<hydrologyui::CRainfallParamsView*>(frame->GetPane(kit::kRainfallPane));
    ASSERT_NE(pane, nullptr);
    // Its tab chosen among the frame's panes, as the user does.
    frame->ShowPane(kit::kRainfallPane);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(pane->IsShownOnScreen());
    EXPECT_TRUE(pane->m_note->IsShownOnScreen());
    EXPECT_GT(pane->m_note->GetSize().y, 10);
    EXPECT_GT(pane->m_chart->GetSize().y, 50);
    EXPECT_EQ(pane->GetGridSize(), 100);
    EXPECT_EQ(pane->GetWaterColor(), 0xFF0000u);
    EXPECT_EQ(pane->GetRainfallRate(), 0);
    pane->m_slider->SetValue(60);
    pane->m_grid->SetPropertyValue("Grid", wxString("60"));
    EXPECT_TRUE(Enabled(kit::kRainfallStart));

    wxCommandEvent press(wxEVT_BUTTON, kit::kRainfallStart);
    press.SetEventObject(pane->m_start);
    pane->m_start->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(view->IsRainfallRunning());
    EXPECT_EQ(view->GetRainfall().GetGridCount(), 60);
    for (int i = 0; i < 200 && view->GetRainfallPassCount() < 25; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    ASSERT_GE(view->GetRainfallPassCount(), 25);
    EXPECT_GT(view->m_tempLines.GetCount(), 0);
    {
        // Shaded by depth: not one flat colour over the whole field.
        float lightest = 2, darkest = -1;
        for (int k = 0; k < view->m_tempLines.GetCount(); ++k) {
            double x1, y1, x2, y2;
            std::uint32_t colour, style, flag, kind;
            float opacity;
            view->m_tempLines.GetAt(k, x1, y1, x2, y2, colour, opacity, style, flag, kind);
            lightest = std::min(lightest, opacity);
            darkest = std::max(darkest, opacity);
        }
        EXPECT_GT(darkest - lightest, 0.3f) << lightest << " to " << darkest;
    }
    // The pane says what the run shows and what it does not.
    EXPECT_NE(pane->m_note->GetLabel().Find("does not show"), wxNOT_FOUND);
    EXPECT_GE(pane->m_series[0].size(), 25u);
    EXPECT_FALSE(pane->ChartLines().empty());
    EXPECT_EQ(pane->m_iterations->GetValue().GetLong(), view->GetRainfallPassCount());
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.rainfall",
                                       std::chrono::milliseconds(200)));
    EXPECT_TRUE(
        uitest::SaveWindowShot(pane, "HydrologyPlan.rainfallPane", std::chrono::milliseconds(200)));
    EXPECT_TRUE(uitest::SaveWindowShot(frame, "HydrologyPlan.rainfallFrame"));

    wxCommandEvent end(wxEVT_BUTTON, kit::kRainfallStop);
    end.SetEventObject(pane->m_end);
    pane->m_end->GetEventHandler()->ProcessEvent(end);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(view->IsRainfallRunning());
    const int passes = view->GetRainfallPassCount();
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(view->GetRainfallPassCount(), passes);
    EXPECT_FALSE(view->GetRainfall().IsPassRunning());
    // End takes the water off the plan.
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);

    // A grid of two cells is refused with a message; nothing starts.
    pane->m_grid->SetPropertyValue("Grid", wxString("2"));
    pane->m_start->GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(view->IsRainfallRunning());
    EXPECT_NE(m_prompt->LastText().find("between 3 and"), std::string::npos);
}

}  // namespace hydrologyplantest

namespace hydrologyplantest {

// Pixels of the plan window as the screen shows it, of the given kind.
int WindowPixels(CBrantlowView* view, const std::function<bool(int, int, int)>& kind)
{
    const wxImage image = uitest::ClientImage(view->GetWindow());
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += kind(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return n;
}
// The catchments' ten colours are strong ones; the sample's plan is white
// with thin lines and crosses.
bool CatchmentColoured(int r, int g, int b)
{
    return std::max({r, g, b}) - std::min({r, g, b}) > 60 && !(r > 200 && g < 60 && b < 60);
}
// The tributaries are drawn in cyan.
bool Cyan(int r, int g, int b)
{
    return r < 90 && g > 170 && b > 170;
}

// The sample job with a pipe network and its pipe catchments, saved, closed
// and opened again: the ribbon's Catch ments, Tributaries and Calculate
// show their results on the plan at the first click, with no pipe clicked.
class HydrologyAfterReopenTest : public HydrologyPlanViewTest {
protected:
    void BeforeStartUp() override
    {
        HydrologyPlanViewTest::BeforeStartUp();
        pipes::RegisterPipeJobParts();
    }
    void AfterStartUp() override
    {
        HydrologyPlanViewTest::AfterStartUp();
        pipesui::RegisterPipeCommands();
    }
    void BeforeShutDown() override
    {
        pipes::UnregisterPipePlanObjects();
        pipes::SetPipeDialogs({});
        HydrologyPlanViewTest::BeforeShutDown();
    }
    // What the window shows once it has had time to paint, without a redraw asked for.
    static void Settle() { uitest::Pump(std::chrono::milliseconds(400)); }
    // A click on the ribbon's button of the command, as the mouse gives it.
    static void Click(int command)
    {
        CBrantlowRibbon* ribbon = wxGetApp().GetMainFrame()->GetRibbon();
        ASSERT_NE(ribbon, nullptr);
        ribbon->RefreshCommandStates();
        EXPECT_TRUE(ribbon->IsCommandEnabled(command)) << command;
        const auto buttons = ribbon->FindButtons(command);
        ASSERT_FALSE(buttons.empty()) << command;
        wxRibbonButtonBarEvent ev(wxEVT_RIBBONBUTTONBAR_CLICKED, buttons[0].second,
                                  buttons[0].first);
        ev.SetEventObject(buttons[0].first);
        buttons[0].first->ProcessWindowEvent(ev);
        uitest::Pump(std::chrono::milliseconds(50));
    }
};

TEST_F(HydrologyAfterReopenTest, CatchmentsAndTributariesShowAtOnceAfterAReopen)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    frame->AfterDocumentOpened();  // as File Open does
    view->PrepareTools();
    auto* objects = dynamic_cast<pipes::IPipePlanView*>(
        view->GetTools()->GetObjects(planview::CPlanToolController::ObjectKind::Pipes));
    ASSERT_NE(objects, nullptr);
    pipes::CPipes& network = *pipes::GetPipes(*view->GetJob());
    network.SetView(objects);
    const CBrantlowDoc& sample = *view->GetJob();
    pipetest::NetworkBox box;
    box.west = sample.m_points.GetMinX() + 8;
    box.east = sample.m_points.GetMaxX() - 8;
    box.south = sample.m_points.GetMinY() + 8;
    box.north = sample.m_points.GetMaxY() - 8;
    box.mainEast = false;
    pipetest::LayGradeNetwork(network, 6, 1, box);
    ASSERT_TRUE(frame->RunCommand(pipesui::kCommandCatchment));
    m_prompt->Clear();

    // Before the reopen, for comparison.
    view->InvalidateScene();
    Settle();
    const int plain = WindowPixels(view, CatchmentColoured);
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    Settle();
    const int coloured = WindowPixels(view, CatchmentColoured);
    EXPECT_GT(coloured, plain + 50000) << plain << " before";
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    Settle();

    // Saved, closed and opened again through the File menu.
    const std::string path = view->GetDocument()->GetFilename().utf8_string();
    ASSERT_TRUE(view->GetDocument()->Save());
    ASSERT_TRUE(frame->RunCommand(kit::kCloseJob));
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 0);
    wxGetApp().SetJobFileChooser([path](const CBrantlowApp::JobDialogRequest&) { return path; });
    ASSERT_TRUE(frame->RunCommand(kit::kFileOpen));
    wxGetApp().SetJobFileChooser(nullptr);
    view = dynamic_cast<CBrantlowView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 100 && view->GetFullPassCount() < 2; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    ASSERT_EQ(pipes::GetPipes(*view->GetJob())->GetPipeCount(), 6);
    Settle();
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyReopen.reopened"));
    const int reopened = WindowPixels(view, CatchmentColoured);
    EXPECT_LT(reopened, coloured / 2);

    Click(CBrantlowView::kCmdCatchments);
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    Settle();
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyReopen.catchments"));
    EXPECT_GT(WindowPixels(view, CatchmentColoured), reopened + 50000)
        << reopened << " before the press";
    Click(CBrantlowView::kCmdCatchments);
    Settle();

    // Tributaries: the setup, then the lines.
    const int noLines = WindowPixels(view, Cyan);
    Click(CBrantlowView::kCmdShowDrainageLines);
    EXPECT_EQ(m_setups, 1);
    Settle();
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyReopen.tributaries"));
    const int lines = WindowPixels(view, Cyan);
    EXPECT_GT(lines, noLines + 500) << noLines << " before the press";
    // Calculate again with fewer cells: other lines, shown at once.
    m_fillSetup = [](CTributarySetup& s) { s.m_gridEdit->SetValue("40"); };
    Click(CBrantlowView::kCmdCalculateDrainageLines);
    EXPECT_EQ(m_setups, 2);
    Settle();
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyReopen.calculated"));
    const int recalculated = WindowPixels(view, Cyan);
    EXPECT_GT(recalculated, noLines + 500) << noLines << " before the press";
    EXPECT_NE(recalculated, lines);
}

}  // namespace hydrologyplantest

namespace hydrologyplantest {

// A 40-ha field, 800 m east by 500 m north, on a plane falling 0.1 % east to
// a V tail drain 6 m wide along its east side (centre 10 m in from the edge)
// that falls 0.1 % south to the field's low corner, 0.3 m deep at its head;
// shot every 10 m, with the drain's bottom, batters and edges every 10 m.
std::string TailDrainSurvey(const std::string& path)
{
    auto ground = [](double x, double y) {
        const double off = std::fabs(x - 790);
        const double depth = 0.3 + 0.001 * (500 - y);
        return 100.0 - 0.001 * x - (off < 3 ? depth * (1 - off / 3) : 0.0);
    };
    std::ofstream out(path);
    int number = 1;
    char line[120];
    auto shot = [&](double x, double y) {
        std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.4f,GND\n", number++, 500000 + x,
                      4650000 + y, ground(x, y));
        out << line;
    };
    for (int r = 0; r <= 50; ++r) {
        for (int c = 0; c <= 80; ++c)
            if (c != 79) shot(10.0 * c, 10.0 * r);
        for (double off : {-3.0, -1.5, 0.0, 1.5, 3.0}) shot(790 + off, 10.0 * r);
    }
    return path;
}

// The catchments, ponding and rainfall of the field seen on the plan: one
// catchment drains nearly all of it, out at the low corner down the drain.
TEST_F(HydrologyPlanViewTest, TheTailDrainFieldsCatchmentsPondingAndRainfallOnThePlan)
{
    const std::string csv = TailDrainSurvey(m_jobs.Path("taildrain.csv"));
    documentui::SetImportPendingFile([](wxWindow*, CBrantlowDocument&) { return 1; });
    CBrantlowView* view = OpenJobView(m_jobs.SampleJob("taildrain.qrvdat", csv), 2);
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    m_prompt->Clear();

    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));
    EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
    const hydrology::CCatchmentAreas& areas = *view->GetCatchments();
    std::map<int, int> sizes;
    int defined = 0;
    for (const auto& c : areas.cells)
        if (!hydrology::CCatchmentAreas::IsUndefined(c.height)) {
            ++sizes[c.catchment];
            ++defined;
        }
    int largest = -1;
    for (const auto& [k, n] : sizes)
        if (largest < 0 || n > sizes[largest]) largest = k;
    ASSERT_GE(largest, 0);
    EXPECT_GE(sizes[largest], 0.9 * defined) << sizes.size() << " catchments";
    for (const auto& c : areas.cells)
        if (c.catchment == largest && c.flowCode == -1) {
            EXPECT_NEAR(areas.originX + areas.cellSize * (c.column + 0.5), 500790, areas.cellSize);
            EXPECT_LT(areas.originY + areas.cellSize * (c.row + 0.5), 4650000 + areas.cellSize);
        }
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyTailDrain.catchments",
                                       std::chrono::milliseconds(200)));
    ASSERT_TRUE(frame->RunCommand(CBrantlowView::kCmdCatchments));

    // The rain on the natural surface (the chart records no other), then the ponds.
    auto* pane =
        dynamic_cast<hydrologyui::CRainfallParamsView*>(frame->GetPane(kit::kRainfallPane));
    ASSERT_NE(pane, nullptr);
    frame->ShowPane(kit::kRainfallPane);
    pane->m_slider->SetValue(50);
    wxCommandEvent press(wxEVT_BUTTON, kit::kRainfallStart);
    press.SetEventObject(pane->m_start);
    pane->m_start->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(view->IsRainfallRunning());
    for (int i = 0; i < 400 && view->GetRainfallPassCount() < 60; ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    EXPECT_GE(view->GetRainfallPassCount(), 60);
    EXPECT_GE(pane->m_series[0].size(), 60u);
    EXPECT_FALSE(pane->ChartLines().empty());
    EXPECT_TRUE(uitest::SaveWindowShot(frame, "HydrologyTailDrain.rainfall"));
    wxCommandEvent end(wxEVT_BUTTON, kit::kRainfallStop);
    end.SetEventObject(pane->m_end);
    pane->m_end->GetEventHandler()->ProcessEvent(end);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(view->IsRainfallRunning());

    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandCalculatePonding));
    EXPECT_EQ(m_prompt->LastText().rfind("PondDepth attribute has been set.", 0), 0u)
        << m_prompt->LastText();
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyTailDrain.ponding",
                                       std::chrono::milliseconds(200)));
}

}  // namespace hydrologyplantest
