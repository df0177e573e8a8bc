// Pipes drawn, picked, dragged, deleted, copied, trimmed and extended with
// the mouse on a real plan window of the sample job under Xvfb, through the
// ribbon's Pipes commands, with screenshots of each step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <wx/radiobut.h>

#include "core/Geometry.h"
#include "core/NumberEntry.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/Pipes.h"
#include "pipes/ui/LateralPipeCopy.h"
#include "pipes/ui/PipeCommands.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "planview/ui/TrimExtend.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/PlanSampleViewTest.h"

using pipes::CPipe;
using pipes::CPipes;
using uitest::Choose;
using uitest::Press;
using uitest::WhenModal;

namespace {

class PipePlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { pipes::RegisterPipeJobParts(); }
    void AfterStartUp() override { pipesui::RegisterPipeCommands(); }
    void BeforeShutDown() override
    {
        pipes::UnregisterPipePlanObjects();
        pipes::SetPipeDialogs({});
    }

    // Opens the sample and keeps its extents for the fractions below.
    CBrantlowView* Open()
    {
        m_view = OpenSample();
        if (!m_view) return nullptr;
        CBrantlowDoc& job = *m_view->GetJob();
        m_x0 = job.m_points.GetMinX();
        m_x1 = job.m_points.GetMaxX();
        m_y0 = job.m_points.GetMinY();
        m_y1 = job.m_points.GetMaxY();
        m_window = m_view->GetWindow();
        return m_view;
    }
    double Wx(double f) const { return m_x0 + (m_x1 - m_x0) * f; }
    double Wy(double f) const { return m_y0 + (m_y1 - m_y0) * f; }
    wxPoint Px(double x, double y) const { return At(m_view, x, y); }
    CPipes& Network() { return *pipes::GetPipes(*m_view->GetJob()); }

    void Click(wxPoint p)
    {
        Mouse(m_window, wxEVT_MOTION, p, false);
        Mouse(m_window, wxEVT_LEFT_DOWN, p, true);
        Mouse(m_window, wxEVT_LEFT_UP, p, false);
    }
    // A pipe drawn with the tool of the command through world points.
    void Draw(int command, const std::vector<std::pair<double, double>>& points)
    {
        ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(command));
        for (auto [x, y] : points) Click(Px(x, y));
        Key(m_window, WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(20));
    }
    void Redraw()
    {
        const int passes = m_view->GetFullPassCount();
        m_view->InvalidateScene();
        for (int i = 0; i < 40 && m_view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    // A main along the bottom, two submains up from it and ten laterals on
    // each, drawn from 2 short of their submain outwards.
    void DrawNetwork()
    {
        Draw(planview::cmd::kInsertMainPipe, {{Wx(0.05), Wy(0.1)}, {Wx(0.95), Wy(0.1)}});
        for (double f : {0.3, 0.7})
            Draw(planview::cmd::kInsertSubmainPipe, {{Wx(f), Wy(0.1)}, {Wx(f), Wy(0.9)}});
        for (double f : {0.3, 0.7})
            for (int k = 0; k < 10; ++k) {
                const double y = Wy(0.2 + 0.15 * (k / 2)), side = k % 2 ? 1 : -1;
                Draw(planview::cmd::kInsertLateralPipe,
                     {{Wx(f) + 2 * side, y}, {Wx(f) + side * (m_x1 - m_x0) * 0.15, y}});
            }
    }

    CBrantlowView* m_view = nullptr;
    wxWindow* m_window = nullptr;
    double m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
};

// Cells of 0.5 by 0.5 whose centres lie in the pipe's catch corridor: its
// catchment, as the catchment command would give it.
void CatchmentFromCorridor(CPipe& p)
{
    std::vector<double> cx, cy;
    ASSERT_TRUE(p.GetCatchCorridor(cx, cy));
    const double cell = 0.5;
    p.catchmentOriginX = std::floor(p.corridorMinX) - 1;
    p.catchmentOriginY = std::floor(p.corridorMinY) - 1;
    p.catchmentColumns = std::ceil((p.corridorMaxX - p.catchmentOriginX + 1) / cell);
    p.catchmentRows = std::ceil((p.corridorMaxY - p.catchmentOriginY + 1) / cell);
    p.catchmentCellWidth = p.catchmentCellHeight = cell;
    p.catchmentCells.clear();
    for (int r = 0; r < p.catchmentRows; ++r)
        for (int c = 0; c < p.catchmentColumns; ++c)
            if (p.ContainsPoint(p.catchmentOriginX + (c + 0.5) * cell,
                                p.catchmentOriginY + (r + 0.5) * cell))
                p.catchmentCells.push_back(static_cast<int>(r * p.catchmentColumns + c));
}

TEST_F(PipePlanViewTest, AMainTwoSubmainsAndTwentyLateralsDrawnWithTheMouseJoin)
{
    ASSERT_NE(Open(), nullptr);
    DrawNetwork();
    CPipes& network = Network();
    ASSERT_EQ(network.GetPipeCount(), 23);
    EXPECT_TRUE(m_view->GetDocument()->IsModified());
    for (int i = 0; i < 23; ++i) EXPECT_EQ(network.GetName(i), "pipe_" + std::to_string(i));
    EXPECT_EQ(network.GetPipe(0).kind, CPipe::kMain);
    EXPECT_EQ(network.GetPipe(1).kind, CPipe::kSubmain);
    EXPECT_EQ(network.GetPipe(3).kind, CPipe::kLateral);
    // Every lateral's outlet went onto its submain.
    for (int i = 3; i < 23; ++i) {
        const CPipe& lat = network.GetPipe(i);
        const CPipe& sub = network.GetPipe(i < 13 ? 1 : 2);
        double fx = 0, fy = 0;
        EXPECT_LT(PointToSegment(sub.alignmentX[0], sub.alignmentY[0], sub.alignmentX[1],
                                 sub.alignmentY[1], lat.alignmentX[0], lat.alignmentY[0], &fx, &fy),
                  1e-6)
            << i << ": " << lat.alignmentX[0] << ", " << lat.alignmentY[0];
        // The natural profile from the sample's surface along the samples.
        EXPECT_FALSE(lat.sampleX.empty()) << i;
        EXPECT_EQ(lat.naturalHeights.size(), lat.sampleX.size()) << i;
    }
    Redraw();
    const auto& layers = m_view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Pipes), layers.end());
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.network"));

    network.UpdateParentNames();
    for (int i = 1; i < 3; ++i) EXPECT_EQ(network.GetPipe(i).GetJoinsTo(), "pipe_0") << i;
    for (int i = 3; i < 23; ++i)
        EXPECT_EQ(network.GetPipe(i).GetJoinsTo(), i < 13 ? "pipe_1" : "pipe_2") << i;

    // With design nodes (1 below the ground) the submain lists its laterals
    // by where they join, pairs from both sides at each height.
    for (const auto& p : network.pipes) {
        p->designChainages = p->naturalChainages;
        p->designHeights = p->naturalHeights;
        for (double& h : p->designHeights) h -= 1;
    }
    network.currentIndex = 1;
    std::vector<std::string> names;
    std::vector<unsigned> indices;
    std::vector<double> chainages, heights;
    network.FindJoiningPipes(names, indices, chainages, heights);
    ASSERT_EQ(names.size(), 10u);
    for (std::size_t k = 1; k < chainages.size(); ++k) EXPECT_LE(chainages[k - 1], chainages[k]);
    EXPECT_NEAR(chainages[0], Wy(0.2) - network.GetPipe(1).alignmentY[0], 1.5);
    EXPECT_NEAR(chainages[9], Wy(0.8) - network.GetPipe(1).alignmentY[0], 1.5);
    // The main lists its two submains from the outlet up.
    network.currentIndex = 0;
    names.clear();
    chainages.clear();
    network.FindJoiningPipes(names, indices, chainages, heights);
    EXPECT_EQ(names, (std::vector<std::string>{"pipe_1", "pipe_2"}));
    ASSERT_EQ(chainages.size(), 2u);
    EXPECT_NEAR(chainages[1] - chainages[0], Wx(0.7) - Wx(0.3), 1.5);

    // The main drains everything: its upstream area is the sum of every
    // corridor's area, 2 w (L + w) for these straight pipes (w = 10).
    double hand = 0;
    for (const auto& p : network.pipes) {
        CatchmentFromCorridor(*p);
        const double w = p->GetCatchWidth();
        hand += 2 * w * (p->GetLength() + w);
    }
    network.currentIndex = 0;
    const double upstream = network.GetCurrentUpstreamArea();
    EXPECT_DOUBLE_EQ(upstream, network.GetTotalCatchmentArea());
    EXPECT_NEAR(upstream, hand, hand * 0.005);
}

TEST_F(PipePlanViewTest, APipeIsPickedItsNodeDraggedAndThePipeDeleted)
{
    ASSERT_NE(Open(), nullptr);
    Draw(planview::cmd::kInsertMainPipe, {{Wx(0.1), Wy(0.2)}, {Wx(0.9), Wy(0.2)}});
    Draw(planview::cmd::kInsertSubmainPipe, {{Wx(0.5), Wy(0.2)}, {Wx(0.5), Wy(0.8)}});
    Draw(planview::cmd::kInsertLateralPipe, {{Wx(0.5) + 2, Wy(0.5)}, {Wx(0.8), Wy(0.5)}});
    CPipes& network = Network();
    ASSERT_EQ(network.GetPipeCount(), 3);
    CPipe& lat = network.GetPipe(2);

    // A press on the lateral selects it alone.
    Click(Px(Wx(0.65), Wy(0.5)));
    EXPECT_TRUE(lat.selected);
    EXPECT_EQ(network.currentIndex, 2);
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.selected"));
    // A press on its end marks the node, the next starts the drag.
    const wxPoint end = Px(lat.alignmentX[1], lat.alignmentY[1]);
    Click(end);
    EXPECT_EQ(lat.nodeFlags[1], 1);
    Mouse(m_window, wxEVT_LEFT_DOWN, end, true);
    EXPECT_EQ(lat.draggedNode, 1);
    const wxPoint to(end.x + 20, end.y - 30);
    for (int i = 1; i <= 5; ++i)
        Mouse(m_window, wxEVT_MOTION, wxPoint(end.x + 4 * i, end.y - 6 * i), true);
    EXPECT_EQ(m_view->GetTools()->m_dragMode, CPipes::kDragMode);
    Mouse(m_window, wxEVT_LEFT_UP, to, false);
    uitest::Pump(std::chrono::milliseconds(100));
    const planview::WorldPoint moved = m_view->ScreenToWorld(to.x, to.y);
    const double pixel = (m_x1 - m_x0) / 200;
    EXPECT_NEAR(lat.alignmentX[1], moved.x, pixel);
    EXPECT_NEAR(lat.alignmentY[1], moved.y, pixel);
    EXPECT_EQ(lat.draggedNode, -1);
    EXPECT_EQ(m_view->GetTools()->m_dragMode, 0);
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.dragged"));

    // Delete asks about the marked node, then the pipe.
    m_prompt->Script({platform::Answer::No, platform::Answer::Yes});
    Key(m_window, WXK_DELETE);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_prompt->Saw("Do you wish to delete 1 point nodes"));
    EXPECT_TRUE(m_prompt->Saw("Are you sure you wish to delete the pipe"));
    EXPECT_EQ(network.GetPipeCount(), 2);

    // The Pipes switch hides them all and shows them again.
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_TRUE(frame->RunCommand(33493));
    EXPECT_FALSE(network.IsShown());
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.hidden"));
    ASSERT_TRUE(frame->RunCommand(33493));
    EXPECT_TRUE(network.IsShown());
}

TEST_F(PipePlanViewTest, LateralsAreCopiedAlongTheirSubmain)
{
    ASSERT_NE(Open(), nullptr);
    Draw(planview::cmd::kInsertSubmainPipe, {{Wx(0.2), Wy(0.2)}, {Wx(0.2), Wy(0.9)}});
    Draw(planview::cmd::kInsertLateralPipe, {{Wx(0.2) + 2, Wy(0.3)}, {Wx(0.7), Wy(0.3)}});
    CPipes& network = Network();
    ASSERT_EQ(network.GetPipeCount(), 2);
    Click(Px(Wx(0.45), Wy(0.3)));
    ASSERT_TRUE(network.GetPipe(1).selected);

    // The dialog: 20 apart, five of them, upstream and parallel.
    WhenModal([](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), "Lateral Pipe Copy");
        uitest::SaveWindowShot(d, "PipePlan.copyDialog");
        uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_SPACING)->SetValue("0.05");
        uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_COUNT)->SetValue("5");
        Choose(d, pipesui::CLateralPipeCopy::IDC_PARALLEL);
        Press(d, wxID_OK);  // refused: the spacing is below 0.1
        uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_SPACING)->SetValue("20");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kCopyLateral));
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_prompt->Saw(core::NumberMessage("spacing", core::Between(0.1, 10000))))
        << m_prompt->LastText();
    ASSERT_EQ(network.GetPipeCount(), 7);
    const CPipe& lateral = network.GetPipe(1);
    for (int k = 0; k < 5; ++k) {
        const CPipe& copy = network.GetPipe(2 + k);
        EXPECT_EQ(copy.kind, CPipe::kLateral);
        EXPECT_NEAR(copy.alignmentY[1] - lateral.alignmentY[1], 20.0 * (k + 1), 1e-6) << k;
        EXPECT_NEAR(copy.alignmentX[0], lateral.alignmentX[0], 1e-6) << k;
    }
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.copied"));
}

TEST_F(PipePlanViewTest, DrawGuidesWaitsForALineAndTheCopiesBendAtIt)
{
    ASSERT_NE(Open(), nullptr);
    // A lateral that bends at its middle, where the guide line will cross it.
    Draw(planview::cmd::kInsertSubmainPipe, {{Wx(0.2), Wy(0.1)}, {Wx(0.2), Wy(0.9)}});
    Draw(planview::cmd::kInsertLateralPipe,
         {{Wx(0.2) + 2, Wy(0.3)}, {Wx(0.45), Wy(0.3)}, {Wx(0.6), Wy(0.4)}});
    CPipes& network = Network();
    ASSERT_EQ(network.GetPipeCount(), 2);
    Click(Px(Wx(0.3), Wy(0.3)));
    ASSERT_TRUE(network.GetPipe(1).selected);
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // First pass: the settings typed, then Draw Guides.
    WhenModal([](wxDialog* d) {
        uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_SPACING)->SetValue("25");
        uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_COUNT)->SetValue("2");
        Choose(d, pipesui::CLateralPipeCopy::IDC_GUIDE_LINES);
        Press(d, pipesui::CLateralPipeCopy::IDC_DRAW_GUIDES);
    });
    ASSERT_TRUE(frame->RunCommand(planview::cmd::kCopyLateral));
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_view->GetTools()->m_toolLateralCopy);
    EXPECT_EQ(frame->GetStatusBar().GetMessageText(), "Left click on pipe at start of knuckle");
    EXPECT_EQ(network.GetPipeCount(), 2);

    // The guide line across the bend; Enter opens the dialog again with what
    // it held: OK makes the copies.
    std::string spacing, count;
    bool guideLines = false;
    WhenModal([&](wxDialog* d) {
        spacing =
            uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_SPACING)->GetValue().utf8_string();
        count = uitest::Text(*d, pipesui::CLateralPipeCopy::IDC_COUNT)->GetValue().utf8_string();
        guideLines =
            dynamic_cast<wxRadioButton*>(d->FindWindow(pipesui::CLateralPipeCopy::IDC_GUIDE_LINES))
                ->GetValue();
        Press(d, wxID_OK);
    });
    Click(Px(Wx(0.45), Wy(0.2)));
    Click(Px(Wx(0.45), Wy(0.7)));
    Key(m_window, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(spacing, "25");
    EXPECT_EQ(count, "2");
    EXPECT_TRUE(guideLines);
    EXPECT_FALSE(m_view->GetTools()->m_toolLateralCopy);
    ASSERT_EQ(network.GetPipeCount(), 4);
    const double guideX = m_view->ScreenToWorld(Px(Wx(0.45), Wy(0.5)).x, 0).x;
    for (int k = 0; k < 2; ++k) {
        // Each copy bends on the guide line.
        const CPipe& copy = network.GetPipe(2 + k);
        ASSERT_EQ(copy.alignmentX.size(), 3u) << k;
        EXPECT_NEAR(copy.alignmentX[1], guideX, 1e-6) << k;
    }
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.guided"));
}

TEST_F(PipePlanViewTest, TrimAndExtendWithEscapeLeavingEverythingAsItWas)
{
    ASSERT_NE(Open(), nullptr);
    Draw(planview::cmd::kInsertSubmainPipe, {{Wx(0.2), Wy(0.1)}, {Wx(0.2), Wy(0.9)}});
    for (auto [f, end] : {std::pair{0.3, 0.45}, {0.5, 0.65}, {0.7, 0.75}})
        Draw(planview::cmd::kInsertLateralPipe, {{Wx(0.2) + 2, Wy(f)}, {Wx(end), Wy(f)}});
    CPipes& network = Network();
    ASSERT_EQ(network.GetPipeCount(), 4);
    // The Select tool: a line across the three laterals selects them.
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_TRUE(frame->RunCommand(planview::cmd::kSelectPipe));
    Click(Px(Wx(0.4), Wy(0.2)));
    Click(Px(Wx(0.4), Wy(0.8)));
    Key(m_window, WXK_RETURN);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(network.GetPipe(i).selected) << i;
    EXPECT_FALSE(network.GetPipe(0).selected);
    std::vector<std::vector<double>> before;
    for (const auto& p : network.pipes) before.push_back(p->alignmentX);

    // Trim against a line at 0.55: Escape in the choice trims nothing.
    auto drawTrimLine = [&]() {
        ASSERT_TRUE(frame->RunCommand(planview::cmd::kTrimPipe));
        Click(Px(Wx(0.55), Wy(0.2)));
        Click(Px(Wx(0.55), Wy(0.8)));
        Key(m_window, WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(100));
    };
    WhenModal([](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), "Trim Extend");
        d->EndModal(wxID_CANCEL);
    });
    drawTrimLine();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(network.pipes[i]->alignmentX, before[i]) << i;

    // Trim & Extend: the long ones end on the line, the short one reaches it.
    WhenModal([](wxDialog* d) {
        uitest::SaveWindowShot(d, "PipePlan.trimDialog");
        Choose(d, planviewui::CTrimExtend::IDC_TRIM_EXTEND);
    });
    drawTrimLine();
    const double line = m_view->ScreenToWorld(Px(Wx(0.55), Wy(0.5)).x, 0).x;
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(network.GetPipe(i).alignmentX.back(), line, (m_x1 - m_x0) / 100) << i;
    EXPECT_EQ(network.GetPipe(0).alignmentX, before[0]);
    Redraw();
    EXPECT_TRUE(uitest::SaveWindowShot(m_window, "PipePlan.trimmed"));
}

}  // namespace
