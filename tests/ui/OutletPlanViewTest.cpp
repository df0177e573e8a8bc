// Outlets and stops laid out, picked, dragged and deleted with the mouse on a
// real plan window of the sample job under Xvfb: the Outlets ribbon's Insert
// arms the tool, the presses and Enter make the outlet after the width
// question, the plan draws it, a press and a drag move a node, Delete asks
// and removes it.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/Tributaries.h"
#include "hydrology/ui/HydrologyCommands.h"
#include "hydrology/ui/OutletParameters.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/ProgressStatusBar.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "surface/ui/SurfaceCommands.h"

using hydrologyui::RegisterHydrologyCommands;
using planview::WorldPoint;

namespace {

namespace fs = std::filesystem;

class OutletPlanViewTest : public PlanSampleViewTest {
protected:
    // The job parts are registered before start-up, ahead of the sample job being opened, since
    // the tests fetch the outlet and stop lists from that job.
    void BeforeStartUp() override { hydrology::RegisterHydrologyJobParts(); }
    void AfterStartUp() override
    {
        RegisterHydrologyCommands();
        // Takes the place of showing the dialog modally, which would block the test. A dialog that
        // is not a CAskQuestion is cancelled.
        hydrologyui::SetDialogRunnerForTesting([this](wxDialog& dialog) {
            auto* ask = dynamic_cast<CAskQuestion*>(&dialog);
            if (!ask) return static_cast<int>(wxID_CANCEL);
            // ShowModal would normally fill the controls; as it is not called, the transfer is
            // made here. It comes before the answer is set, so that it cannot overwrite it.
            dialog.TransferDataToWindow();
            m_asked.push_back(ask->QuestionCtrl()->GetLabel().utf8_string());
            ask->AnswerCtrl()->SetValue(wxString::FromUTF8(m_answer));
            return static_cast<int>(wxID_OK);
        });
    }
    // The runner captures this fixture, so it is removed before the fixture goes away.
    void BeforeShutDown() override { hydrologyui::SetDialogRunnerForTesting({}); }

    // A full pass of the plan, drawn and on the screen.
    static void RedrawAndWait(CBrantlowView* view)
    {
        // The count is taken before the scene is invalidated, so a pass that follows at once is
        // still noticed. The loop gives up after 40 waits of 50 ms, about two seconds, without
        // failing; the caller's checks must catch a pass that never came.
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    // The last argument tells whether the left button is down, which is why the press has true and
    // the release false. The motion comes first so that the pointer is already at the place when
    // it is pressed.
    void Click(wxWindow* w, wxPoint p)
    {
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }

    std::vector<std::string> m_asked;
    // A width unlike the offered default of 50, so the first test can tell the typed answer from
    // the default. An empty answer accepts the default.
    std::string m_answer = "20";
};

TEST_F(OutletPlanViewTest, AnOutletLaidOutWithTheMouseIsDrawnDraggedAndDeleted)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CAllwayOutletList* outlets = hydrology::GetOutlets(job);
    ASSERT_NE(outlets, nullptr);
    wxWindow* w = view->GetWindow();
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
    // Turns fractions of the job's extent into window pixels, so the presses fall inside the plan
    // whatever the sample's coordinates are.
    auto px = [&](double fx, double fy) {
        return At(view, x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy);
    };

    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandInsertOutlet));
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->m_toolInsertOutlet);
    const wxPoint a = px(0.25, 0.5), b = px(0.5, 0.5), c = px(0.5, 0.8);
    for (wxPoint p : {a, b, c}) Click(w, p);
    EXPECT_EQ(frame->GetStatusBar().GetMessageText(),
              "Hit enter key to end polyline entry or esc key to abort.");
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"Enter outlet width [50]?"}));
    ASSERT_EQ(outlets->GetCount(), 1);
    CAllwayOutlet& o = outlets->GetOutlet(0);
    EXPECT_EQ(o.name, "allwayoutlet");
    ASSERT_EQ(o.GetNodeCount(), 3);
    // The typed 20 wins over the 50 offered in the question.
    EXPECT_DOUBLE_EQ(o.defaultWidth, 20.0);
    // The tool disarms itself once the outlet is made, so the later presses pick and drag instead
    // of starting another line.
    EXPECT_FALSE(tools->m_toolInsertOutlet);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // The plan shows it: the outlet layer drew in the last full pass.
    RedrawAndWait(view);
    const auto& layers = view->GetLastPassLayers();
    // The layer list describes the last full pass, so it is checked after a redraw that began once
    // the outlet existed.
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Outlets), layers.end());
    EXPECT_TRUE(uitest::SaveScreenshot("OutletPlan.laidOut"));

    // A press marks the middle node, the next starts its drag, the release ends it.
    const wxPoint m = At(view, o.nodes[1].x, o.nodes[1].y);
    Click(w, m);
    EXPECT_TRUE(o.nodes[1].selected);
    // The node was marked by the click before; this press, on the same pixel, takes hold of it and
    // sets selectedNode.
    Mouse(w, wxEVT_LEFT_DOWN, m, true);
    EXPECT_EQ(o.selectedNode, 1);
    const wxPoint to(m.x + 30, m.y - 20);
    // Five steps of 6 right and 4 up end at 30 and -20, exactly the release point. The button is
    // held throughout, which makes the motions a drag.
    for (int i = 1; i <= 5; ++i) Mouse(w, wxEVT_MOTION, wxPoint(m.x + 6 * i, m.y - 4 * i), true);
    EXPECT_EQ(tools->m_dragMode, CAllwayOutletList::kDragMode);
    Mouse(w, wxEVT_LEFT_UP, to, false);
    uitest::Pump(std::chrono::milliseconds(200));
    const WorldPoint moved = view->ScreenToWorld(to.x, to.y);
    // The node is compared with the release point to within a hundredth of the job's extent, as a
    // position taken from pixels is not exact.
    EXPECT_NEAR(o.nodes[1].x, moved.x, (x1 - x0) / 100);
    EXPECT_NEAR(o.nodes[1].y, moved.y, (y1 - y0) / 100);
    // -1 means that no node is held; together with the cleared drag mode it shows that the release
    // ended the drag.
    EXPECT_EQ(o.selectedNode, -1);
    EXPECT_EQ(tools->m_dragMode, 0);

    // A press on the line selects it; Delete asks and removes it.
    const wxPoint on =
        At(view, (o.nodes[0].x + o.nodes[1].x) / 2, (o.nodes[0].y + o.nodes[1].y) / 2);
    // The middle of the first segment, worked out from the moved node, is on the line but away
    // from both its nodes, so the press selects the outlet and not a node.
    Click(w, on);
    EXPECT_TRUE(outlets->IsCurrentSelected());
    // The answer has to be waiting before Delete is pressed, because the question comes up while
    // the key is handled.
    m_prompt->Script(platform::Answer::Yes);
    Key(w, WXK_DELETE);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(m_prompt->Saw("Do you want to delete outlet: allwayoutlet"));
    EXPECT_EQ(outlets->GetCount(), 0);
}

TEST_F(OutletPlanViewTest, TheStopInsertLaysOutAStopAndEscAbandonsAnEntry)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CAllwayStopList* stops = hydrology::GetStops(job);
    ASSERT_NE(stops, nullptr);
    wxWindow* w = view->GetWindow();
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // Esc abandons the entry: nothing is made, nothing asked.
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandInsertStop));
    Click(w, At(view, x0 + (x1 - x0) * 0.3, y));
    Click(w, At(view, x0 + (x1 - x0) * 0.6, y));
    Key(w, WXK_ESCAPE);
    // Two points are enough for a stop, as the second half shows, so Enter would have made one
    // here if Esc had left the entry open.
    Key(w, WXK_RETURN);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(stops->GetCount(), 0);

    // An empty answer takes the default in the question's brackets, which gives the width of 30
    // checked below.
    m_answer = "";
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandInsertStop));
    Click(w, At(view, x0 + (x1 - x0) * 0.3, y));
    Click(w, At(view, x0 + (x1 - x0) * 0.6, y));
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"Enter Stop Bank width [30]?"}));
    ASSERT_EQ(stops->GetCount(), 1);
    EXPECT_EQ(stops->GetStop(0).name, "allway");
    EXPECT_DOUBLE_EQ(stops->GetStop(0).defaultWidth, 30.0);
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveScreenshot("OutletPlan.stop"));
}

TEST_F(OutletPlanViewTest, SelectedTributaryLaysAnOutletAlongEachPickedTributary)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CAllwayOutletList* outlets = hydrology::GetOutlets(job);
    ASSERT_NE(outlets, nullptr);
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
    auto at = [&](double fx, double fy, double flow) {
        return hydrology::TributaryPt{x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy, flow};
    };
    // Two tributaries of the drainage lines, downstream first; the second is picked.
    hydrology::CTributaryList& tributaries = view->GetDrainageLines().tributaries;
    for (auto points : {std::vector{at(0.2, 0.2, 40), at(0.3, 0.4, 20)},
                        std::vector{at(0.4, 0.3, 90), at(0.55, 0.5, 60), at(0.7, 0.75, 10)}}) {
        // Each tributary is built completely and then moved into the list, which takes over its
        // ownership; the test reaches it afterwards through GetAt.
        auto t = std::make_unique<hydrology::CTributary>();
        for (const auto& p : points) t->AddPoint(p);
        tributaries.Add(std::move(t));
    }
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // Nothing picked: nothing asked, nothing made, the job as it was.
    const bool modified = view->GetDocument()->IsModified();
    frame->RunCommand(hydrology::kCommandSelectedTributary);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(outlets->GetCount(), 0);
    EXPECT_EQ(view->GetDocument()->IsModified(), modified);

    // Index 1 is the tributary with three points; the other has two, so the node count below also
    // shows which one was followed.
    tributaries.GetAt(1)->Select();
    m_answer = "";
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandSelectedTributary));
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"Enter outlet width [50]?"}));
    ASSERT_EQ(outlets->GetCount(), 1);
    const CAllwayOutlet& o = outlets->GetOutlet(0);
    EXPECT_EQ(o.name, "allwayoutlet");
    EXPECT_DOUBLE_EQ(o.defaultWidth, 50.0);
    ASSERT_EQ(o.GetNodeCount(), 3);
    for (int k = 0; k < 3; ++k) {
        // The nodes take the tributary's points unchanged and in the same order, so the outlet
        // also starts at the downstream end.
        EXPECT_DOUBLE_EQ(o.nodes[static_cast<size_t>(k)].x, tributaries.GetAt(1)->GetPoint(k).x);
        EXPECT_DOUBLE_EQ(o.nodes[static_cast<size_t>(k)].y, tributaries.GetAt(1)->GetPoint(k).y);
    }
    EXPECT_TRUE(view->GetDocument()->IsModified());
    RedrawAndWait(view);
    const auto& layers = view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Outlets), layers.end());
    EXPECT_TRUE(uitest::SaveScreenshot("OutletPlan.tributary"));

    // Esc's clearing of the picks leaves the next run nothing to do.
    view->GetDrainageLines().ClearTributarySelections();
    ASSERT_TRUE(frame->RunCommand(hydrology::kCommandSelectedTributary));
    // m_asked is not cleared between runs, so a size of 1 means that the second run asked nothing,
    // though the command still reports success.
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(outlets->GetCount(), 1);
}

}  // namespace
