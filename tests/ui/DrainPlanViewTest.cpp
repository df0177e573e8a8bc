// A drain drawn, picked, dragged and given a node with the mouse on a real
// plan window of the sample job under Xvfb: the Drain ribbon's Insert Drain
// arms the tool, the presses and Enter make the drain, the plan draws it
// with its sections, a press and a drag move a node, Insert Node and a press
// add one, and the status bar reads the drain's height under the cursor.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "planview/DrawingPass.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"

namespace {

class DrainPlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { drains::RegisterDrainJobPart(); }
    void AfterStartUp() override { drainsui::RegisterDrainCommands(); }

    static void RedrawAndWait(CBrantlowView* view)
    {
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    void Click(wxWindow* w, wxPoint p)
    {
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
};

TEST_F(DrainPlanViewTest, ADrainDrawnWithTheMouseIsPickedDraggedAndGivenANode)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_NE(drains, nullptr);
    wxWindow* w = view->GetWindow();
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
    auto world = [&](double fx, double fy) {
        return planview::WorldPoint{x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy};
    };
    auto px = [&](double fx, double fy) {
        const auto p = world(fx, fy);
        return At(view, p.x, p.y);
    };
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // Insert Drain, three presses, Enter.
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandInsertDrain));
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->m_toolInsertDrain);
    for (wxPoint p : {px(0.2, 0.3), px(0.5, 0.35), px(0.75, 0.7)}) Click(w, p);
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(drains->GetCount(), 1);
    drains::CDrain& d = drains->GetDrain(0);
    EXPECT_EQ(d.m_Name, "drain1");
    ASSERT_EQ(d.m_NodeX.size(), 3u);
    EXPECT_DOUBLE_EQ(d.m_CorridorWidth, 40.0);
    EXPECT_GT(d.GetStationCount(), 3);
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // A grade line a metre under the ground, and Recalculate: the plan draws
    // the drain with its sections, triangles and contours.
    FormTri* model = surface::GetWorkingModel(job);
    ASSERT_NE(model, nullptr);
    const double top = model->NaturalHeightAt(d.m_NodeX[0], d.m_NodeY[0]);
    ASSERT_LT(std::fabs(top), 1e10);
    double length = 0;
    for (std::size_t i = 1; i < d.m_NodeX.size(); ++i)
        length += std::hypot(d.m_NodeX[i] - d.m_NodeX[i - 1], d.m_NodeY[i] - d.m_NodeY[i - 1]);
    d.m_GradeChainages = {0, length};
    d.m_GradeHeights = {top - 1.0, top - 1.0 - 0.001 * length};
    d.m_DrainWidth = 4;
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandRecalculate));
    EXPECT_FALSE(d.m_TriX1.empty());
    RedrawAndWait(view);
    const auto& layers = view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Drains), layers.end());
    EXPECT_TRUE(uitest::SaveWindowShot(w, "DrainPlan.drawn", std::chrono::milliseconds(200)));

    // The height of the drain under the cursor in pane 6.
    const double mx = (d.m_NodeX[0] + d.m_NodeX[1]) / 2, my = (d.m_NodeY[0] + d.m_NodeY[1]) / 2;
    Mouse(w, wxEVT_MOTION, At(view, mx, my), false);
    uitest::Pump(std::chrono::milliseconds(50));
    const std::string pane = frame->GetStatusBar().GetPaneText(6);
    EXPECT_EQ(pane.substr(0, 4), "drh:") << pane;
    const planview::WorldPoint under = view->ScreenToWorld(At(view, mx, my).x, At(view, mx, my).y);
    EXPECT_NEAR(std::atof(pane.c_str() + 4), d.HeightAt(under.x, under.y), 0.002);

    // A press marks the middle node, the next starts its drag, the release
    // ends it and the drain is built again along the moved node.
    const wxPoint m = At(view, d.m_NodeX[1], d.m_NodeY[1]);
    Click(w, m);
    EXPECT_EQ(d.m_NodeSelected[1], 1);
    Mouse(w, wxEVT_LEFT_DOWN, m, true);
    EXPECT_EQ(d.m_PickedNode, 1);
    const wxPoint to(m.x + 40, m.y + 30);
    for (int i = 1; i <= 5; ++i) Mouse(w, wxEVT_MOTION, wxPoint(m.x + 8 * i, m.y + 6 * i), true);
    EXPECT_EQ(tools->m_dragMode, planview::kRedrawDrains);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "DrainPlan.dragging", std::chrono::milliseconds(200)));
    Mouse(w, wxEVT_LEFT_UP, to, false);
    uitest::Pump(std::chrono::milliseconds(200));
    const planview::WorldPoint moved = view->ScreenToWorld(to.x, to.y);
    EXPECT_NEAR(d.m_NodeX[1], moved.x, (x1 - x0) / 100);
    EXPECT_NEAR(d.m_NodeY[1], moved.y, (y1 - y0) / 100);
    EXPECT_EQ(d.m_PickedNode, -1);
    EXPECT_EQ(tools->m_dragMode, planview::kRedrawFull);
    bool onNode = false;
    for (int i = 0; i < d.GetStationCount(); ++i)
        onNode = onNode || (d.m_CentreX[i] == d.m_NodeX[1] && d.m_CentreY[i] == d.m_NodeY[1]);
    EXPECT_TRUE(onNode);
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "DrainPlan.dragged", std::chrono::milliseconds(200)));

    // Insert Node, then a press beside the first segment: a fourth node there.
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandInsertNode));
    EXPECT_EQ(drains->m_InsertNode, 1);
    const double ix = d.m_NodeX[0] + (d.m_NodeX[1] - d.m_NodeX[0]) * 0.4;
    const double iy = d.m_NodeY[0] + (d.m_NodeY[1] - d.m_NodeY[0]) * 0.4;
    Click(w, At(view, ix, iy));
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_EQ(d.m_NodeX.size(), 4u);
    EXPECT_NEAR(d.m_NodeX[1], ix, (x1 - x0) / 100);
    EXPECT_EQ(drains->m_InsertNode, 0);
    RedrawAndWait(view);
    EXPECT_TRUE(
        uitest::SaveWindowShot(w, "DrainPlan.nodeInserted", std::chrono::milliseconds(200)));
}

}  // namespace
