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
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>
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
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/MainFrame.h"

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

TEST_F(HydrologyPlanViewTest, CalculatePondingSetsThePondDepths)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandCalculatePonding));
    EXPECT_EQ(m_prompt->LastText(),
              "PondDepth attribute has been set. You can triangulate and "
              "create contours now for ponding.");
    EXPECT_GE(view->GetJob()->m_attributes.FindColumn("PondDepth"), 0);
}

TEST_F(HydrologyPlanViewTest, TheRainfallPaneStartsARunThatDrawsWaterAndEndsIt)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    auto* pane =
        dynamic_cast<hydrologyui::CRainfallParamsView*>(frame->GetPane(kit::kRainfallPane));
    ASSERT_NE(pane, nullptr);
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
    EXPECT_GE(pane->m_series[0].size(), 25u);
    EXPECT_FALSE(pane->ChartLines().empty());
    EXPECT_EQ(pane->m_iterations->GetValue().GetLong(), view->GetRainfallPassCount());
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "HydrologyPlan.rainfall",
                                       std::chrono::milliseconds(200)));
    EXPECT_TRUE(
        uitest::SaveWindowShot(pane, "HydrologyPlan.rainfallPane", std::chrono::milliseconds(200)));

    wxCommandEvent end(wxEVT_BUTTON, kit::kRainfallStop);
    end.SetEventObject(pane->m_end);
    pane->m_end->GetEventHandler()->ProcessEvent(end);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(view->IsRainfallRunning());
    const int passes = view->GetRainfallPassCount();
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(view->GetRainfallPassCount(), passes);
    EXPECT_FALSE(view->GetRainfall().IsPassRunning());

    // A grid of two cells is refused with a message; nothing starts.
    pane->m_grid->SetPropertyValue("Grid", wxString("2"));
    pane->m_start->GetEventHandler()->ProcessEvent(press);
    EXPECT_FALSE(view->IsRainfallRunning());
    EXPECT_NE(m_prompt->LastText().find("between 3 and"), std::string::npos);
}

}  // namespace hydrologyplantest
