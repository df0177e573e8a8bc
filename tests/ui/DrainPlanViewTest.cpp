// A drain drawn, picked, dragged and given a node with the mouse on a real
// plan window of the sample job under Xvfb: the Drain ribbon's Insert Drain
// arms the tool, the presses and Enter make the drain, the plan draws it
// with its sections, a press and a drag move a node, Insert Node and a press
// add one, and the status bar reads the drain's height under the cursor.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/dcmemory.h>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/DrainDialogs.h"
#include <wx/propgrid/propgrid.h>

#include "drains/ui/DrainProfilePane.h"
#include "drains/ui/DrainProfileView.h"
#include "drains/ui/SectionProfileView.h"
#include "drains/DrainProfile.h"
#include "kit/ui/ShellIds.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "reports/ReportShell.h"
#include "kit/ui/SectionLine.h"
#include "kit/ui/SharedDialogs.h"
#include "planview/DrawingPass.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"

namespace {

class DrainPlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        drains::RegisterDrainJobPart();
        CMainFrame::RegisterPaneFactory(kit::kDrainProfilePane, drainsui::MakeDrainProfilePane);
    }
    void AfterStartUp() override
    {
        drainsui::RegisterDrainCommands();
        // The drains' dialogs are shown, looked at and answered by the
        // test's handler for their kind.
        drainsui::SetDialogRunnerForTesting([this](wxDialog& dialog) {
            dialog.TransferDataToWindow();
            dialog.Show();
            uitest::Pump(std::chrono::milliseconds(100));
            int answer = wxID_CANCEL;
            if (auto* ask = dynamic_cast<CAskQuestion*>(&dialog)) {
                m_asked.push_back(ask->QuestionCtrl()->GetLabel().utf8_string());
                ask->AnswerCtrl()->SetValue(wxString::FromUTF8(m_answer));
                answer = wxID_OK;
            } else if (m_onDialog) {
                answer = m_onDialog(dialog);
            }
            dialog.Hide();
            return answer;
        });
        reports::SetReportOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    void BeforeShutDown() override
    {
        drainsui::SetDialogRunnerForTesting({});
        reports::SetReportOpenerForTesting(nullptr);
        CMainFrame::RegisterPaneFactory(kit::kDrainProfilePane, nullptr);
    }
    static bool Enabled(int id)
    {
        CMainFrame* frame = wxGetApp().GetMainFrame();
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return ev.GetSetEnabled() && ev.GetEnabled();
    }

    std::function<int(wxDialog&)> m_onDialog;
    std::string m_answer;
    std::vector<std::string> m_asked, m_opened;

    // The profile drawn afresh: a tick and a label at every round height on
    // the height axis, and grade labels none of which writes over another,
    // each of them inked (of `segments`, at least one in four is labelled).
    static void ExpectHeightAxisAndClearGrades(drainsui::CKelvarodrainageView* profile,
                                               std::size_t segments)
    {
        const wxSize size = profile->GetWindow()->GetClientSize();
        wxBitmap shot(size);
        {
            wxMemoryDC dc(shot);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            profile->OnDraw(&dc);
        }
        const wxImage image = shot.ConvertToImage();
        auto dark = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
                   image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 &&
                   image.GetBlue(x, y) < 100;
        };
        auto inked = [&](const wxRect& r) {
            int n = 0;
            for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
                for (int x = r.GetLeft(); x <= r.GetRight(); ++x) n += dark(x, y);
            return n;
        };
        const drains::ProfileScale& scale = profile->GetScale();
        const drains::HeightTicks ticks = drains::ProfileHeightTicks(scale.h0, scale.h1);
        EXPECT_GE(ticks.heights.size(), 4u);
        for (double v : ticks.heights) {
            const int y = wxRound(scale.Y(v));
            EXPECT_EQ(inked(wxRect(21, y, 4, 1)), 4) << "no tick at " << v;
            EXPECT_GT(inked(wxRect(28, y - 6, 40, 13)), 10) << "no label at " << v;
        }
        // Between the ticks, beside the axis, nothing is written.
        if (ticks.heights.size() > 1) {
            const int y0 = wxRound(scale.Y(ticks.heights[0]));
            const int y1 = wxRound(scale.Y(ticks.heights[1]));
            if (std::abs(y0 - y1) > 30) {
                EXPECT_EQ(inked(wxRect(21, (y0 + y1) / 2 - 2, 4, 5)), 0);
            }
        }
        const auto& labels = profile->GetGradeLabels();
        EXPECT_GE(labels.size(), std::min<std::size_t>(segments, 3)) << " of " << segments;
        const drains::CDrain& d = *profile->GetDrains()->GetCurrent();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const wxRect& box = labels[i].box;
            EXPECT_GT(inked(box), 20) << "grade label " << i << " not written";
            EXPECT_GE(box.x, 20);
            EXPECT_LE(box.GetRight(), size.x) << "grade label " << i << " runs out of the window";
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(box.Intersects(labels[j].box))
                    << "grade labels " << j << " and " << i << " overlap";
            // Its own segment runs clear of it.
            const std::size_t k = labels[i].segment;
            ASSERT_GT(k, 0u);
            ASSERT_LT(k, d.m_GradeChainages.size());
            const wxRect inner = wxRect(box).Deflate(1);
            for (int step = 0; step <= 100; ++step) {
                const double f = step / 100.0;
                const double c = d.m_GradeChainages[k - 1] +
                                 f * (d.m_GradeChainages[k] - d.m_GradeChainages[k - 1]);
                const double h =
                    d.m_GradeHeights[k - 1] + f * (d.m_GradeHeights[k] - d.m_GradeHeights[k - 1]);
                const wxPoint on(wxRound(scale.X(c - drains::StartChainageOf(d))),
                                 wxRound(scale.Y(h)));
                EXPECT_FALSE(inner.Contains(on))
                    << "grade label " << i << " lies on its segment " << k;
            }
        }
    }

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
    // Insert Drain, three presses across the sample and Enter: drain1 with
    // three nodes; then a grade line a metre under the ground and
    // Recalculate, so that the plan draws it with its sections, triangles
    // and contours.
    void DrawDrain(CBrantlowView* view)
    {
        CBrantlowDoc& job = *view->GetJob();
        drains::CDrains* drains = drains::GetDrains(job);
        ASSERT_NE(drains, nullptr);
        const int before = drains->GetCount();
        wxWindow* w = view->GetWindow();
        const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
        const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
        auto px = [&](double fx, double fy) {
            return At(view, x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy);
        };
        CMainFrame* frame = wxGetApp().GetMainFrame();
        ASSERT_TRUE(frame->RunCommand(drainsui::kCommandInsertDrain));
        planview::CPlanToolController* tools = view->GetTools();
        ASSERT_NE(tools, nullptr);
        EXPECT_TRUE(tools->m_toolInsertDrain);
        for (wxPoint p : {px(0.2, 0.3), px(0.5, 0.35), px(0.75, 0.7)}) Click(w, p);
        Key(w, WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(300));
        ASSERT_EQ(drains->GetCount(), before + 1);
        drains::CDrain& d = drains->GetDrain(before);
        EXPECT_EQ(d.m_Name, "drain" + std::to_string(before + 1));
        ASSERT_EQ(d.m_NodeX.size(), 3u);
        EXPECT_DOUBLE_EQ(d.m_CorridorWidth, 40.0);
        EXPECT_GT(d.GetStationCount(), 3);
        EXPECT_TRUE(view->GetDocument()->IsModified());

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
    CMainFrame* frame = wxGetApp().GetMainFrame();

    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_EQ(drains->GetCount(), 1);
    drains::CDrain& d = drains->GetDrain(0);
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

// Drain Properties on a drawn drain: renamed and given a corridor; Merge
// locks it, so a rename is refused and the delete asks about the locked
// drain (No keeps it, Yes deletes it and its data). The commands that wait
// for drains are enabled and do their work on it.
TEST_F(DrainPlanViewTest, ADrawnDrainIsRenamedMergedAndDeletedInItsProperties)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_NE(drains, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    wxWindow* w = view->GetWindow();
    for (int id : {drainsui::kCommandProperties, drainsui::kCommandShowDrains})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {drainsui::kCommandEdgesToLinks, drainsui::kCommandSectionFromDrain,
                   drainsui::kCommandVolumes, drainsui::kCommandMerge})
        EXPECT_FALSE(Enabled(id)) << id << " without a drain";
    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    drains::CDrain& d = drains->GetDrain(0);
    for (int id : {drainsui::kCommandEdgesToLinks, drainsui::kCommandSectionFromDrain,
                   drainsui::kCommandVolumes, drainsui::kCommandMerge, drainsui::kCommandUnmerge,
                   drainsui::kCommandInsertNode})
        EXPECT_TRUE(Enabled(id)) << id;

    // Properties: the drain's values shown; Rename asks with its name, a
    // corridor of 30 taken at OK.
    m_answer = "Main Ditch";
    m_onDialog = [&](wxDialog& dialog) {
        auto& props = dynamic_cast<drainsui::CDrainageProperties&>(dialog);
        EXPECT_EQ(props.NameCtrl()->GetStringSelection().utf8_string(), "drain1");
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainPlan.properties",
                                           std::chrono::milliseconds(200)));
        props.RenameSelected();
        EXPECT_EQ(props.NameCtrl()->GetStringSelection().utf8_string(), "Main Ditch");
        auto* corridor = dynamic_cast<wxTextCtrl*>(
            dialog.FindWindow(drainsui::CDrainageProperties::IDC_CORRIDOR));
        EXPECT_NE(corridor, nullptr);
        if (corridor) corridor->SetValue("30");
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandProperties));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "Enter new drain name [drain1]?");
    EXPECT_EQ(d.m_Name, "Main Ditch");
    EXPECT_DOUBLE_EQ(d.m_CorridorWidth, 30);

    // The Drains toggle hides and shows every drain.
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandShowDrains));
    EXPECT_FALSE(drains->IsDisplayed());
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "DrainPlan.hidden", std::chrono::milliseconds(200)));
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandShowDrains));
    EXPECT_TRUE(drains->IsDisplayed());

    // A section line across the drain at its current station; its edges
    // become links of the field.
    drains->m_CurrentStation = 2;
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSectionFromDrain));
    const planview::SectionLine& line = kit::GetSectionLine();
    ASSERT_EQ(line.X.size(), 2u);
    double x1, y1, x2, y2, offset;
    ASSERT_TRUE(d.GetSectionLine(2, x1, y1, x2, y2, offset));
    EXPECT_EQ(line.X[0], x1);
    EXPECT_EQ(line.Y[1], y2);
    CField& field = *fields::GetField(job);
    const int links = field.GetLinkCount();
    std::vector<double> lx, ly, rx, ry;
    d.GetEdges(lx, ly, rx, ry);
    ASSERT_GT(lx.size(), 1u);
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandEdgesToLinks));
    EXPECT_EQ(field.GetLinkCount(), links + static_cast<int>(lx.size() + rx.size()) - 2);

    // Volumes: the summary alone writes the field report and opens it.
    m_onDialog = [&](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<drainsui::CDrainageVolume*>(&dialog), nullptr);
        EXPECT_TRUE(
            uitest::SaveWindowShot(&dialog, "DrainPlan.volume", std::chrono::milliseconds(200)));
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandVolumes));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(m_opened[0])) << m_opened[0];
    EXPECT_TRUE(m_prompt->Saw("Drain Name: Main Ditch")) << m_prompt->LastText();

    // Merged into the design surface, the drain is locked.
    m_answer = "";
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandMerge));
    ASSERT_EQ(d.m_Locked, 1);
    ASSERT_TRUE(job.OnSaveDocument(job.GetPathName()));
    ASSERT_TRUE(job.GetJobStorage()->HasElement("Main Ditch"));

    // In the properties a rename is refused; the delete asks about the
    // locked drain: No keeps it, Yes deletes it, and the list is empty.
    m_answer = "Other";
    m_prompt->Clear();
    m_onDialog = [&](wxDialog& dialog) {
        auto& props = dynamic_cast<drainsui::CDrainageProperties&>(dialog);
        props.RenameSelected();
        EXPECT_TRUE(m_prompt->Saw("This drain is locked. Unmerge from job and try again."));
        EXPECT_EQ(props.NameCtrl()->GetStringSelection().utf8_string(), "Main Ditch");
        m_prompt->Script(platform::Answer::No);
        props.DeleteSelected();
        EXPECT_TRUE(m_prompt->Saw("Are you sure you wish to Delete the Locked Drain ?"));
        EXPECT_EQ(drains->GetCount(), 1);
        EXPECT_EQ(props.NameCtrl()->GetCount(), 1u);
        m_prompt->Script(platform::Answer::Yes);
        props.DeleteSelected();
        EXPECT_EQ(drains->GetCount(), 0);
        EXPECT_EQ(props.NameCtrl()->GetCount(), 0u);
        EXPECT_EQ(props.NameCtrl()->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(
            uitest::SaveWindowShot(&dialog, "DrainPlan.deleted", std::chrono::milliseconds(200)));
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandProperties));
    EXPECT_EQ(drains->GetCount(), 0);
    EXPECT_FALSE(job.GetJobStorage()->HasElement("Main Ditch"));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "DrainPlan.afterDelete", std::chrono::milliseconds(200)));
}

// The drain profile window on a drawn drain: the pane filled from it, a
// grade node moved with the mouse, Balance bringing cut and fill together,
// Run designing the grade line at the ideal depth, limits that cannot be met
// told and the grade line left as it was, and the pane's rows stored into
// the drain when the window closes.
TEST_F(DrainPlanViewTest, RecalculateAllFollowsAGradeLineLoweredByAMetre)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(drainsui::kCommandRecalculateAll)) << "no drain";
    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    drains::CDrains* drains = drains::GetDrains(*view->GetJob());
    drains::CDrain& d = drains->GetDrain(0);
    const std::vector<double> before = d.m_StationGradeHeights;
    const int current = drains->m_Current;
    ASSERT_FALSE(before.empty());
    for (double& h : d.m_GradeHeights) h -= 1.0;
    EXPECT_TRUE(Enabled(drainsui::kCommandRecalculateAll));
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(drainsui::kCommandRecalculateAll));
    ASSERT_EQ(d.m_StationGradeHeights.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (std::fabs(before[i]) < 1e10) {
            EXPECT_NEAR(d.m_StationGradeHeights[i], before[i] - 1.0, 1e-6) << i;
        }
    }
    EXPECT_EQ(drains->m_Current, current);
}

TEST_F(DrainPlanViewTest, TheProfileWindowMovesBalancesAndDesignsTheGradeLine)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    drains::CDrains* drains = drains::GetDrains(*view->GetJob());
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    drains::CDrain& d = drains->GetDrain(0);
    d.m_CutFillRatio = 100;

    ASSERT_TRUE(frame->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(400));
    drainsui::CKelvarodrainageView* profile = drainsui::DrainProfileViewOf(view->GetDocument());
    ASSERT_NE(profile, nullptr);
    auto* pane =
        dynamic_cast<drainsui::CDrainProfileParamsView*>(frame->GetPane(kit::kDrainProfilePane));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsShownOnScreen());
    EXPECT_EQ(pane->GetRow("Name")->GetValueAsString(), "drain1");
    EXPECT_EQ(pane->GetRow("Max Depth")->GetValueAsString(), "");  // no value
    drainsui::CDrainageFrame* page = profile->GetDrainageFrame();
    wxWindow* w = profile->GetWindow();
    profile->GetWindow()->Update();
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(
        uitest::SaveWindowShot(page, "DrainProfile.opened", std::chrono::milliseconds(200)));

    // Move: the grade line's last node dragged 40 pixels up.
    page->OnMove();
    const drains::ProfileScale& scale = profile->GetScale();
    ASSERT_EQ(d.m_GradeHeights.size(), 2u);
    const double before = d.m_GradeHeights[1];
    const wxPoint node(wxRound(scale.X(d.m_GradeChainages[1])), wxRound(scale.Y(before)));
    Mouse(w, wxEVT_LEFT_DOWN, node, true);
    Mouse(w, wxEVT_MOTION, node - wxPoint(0, 40), true);
    Mouse(w, wxEVT_LEFT_UP, node - wxPoint(0, 40), false);
    // Forty pixels of the plot's height (the range follows the node a little).
    const double rise = 40 * (scale.h1 - scale.h0) / (scale.height - 40);
    EXPECT_NEAR(d.m_GradeHeights[1] - before, rise, 0.05 * rise);
    EXPECT_FALSE(page->m_bMove);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(page, "DrainProfile.moved", std::chrono::milliseconds(200)));

    auto press = [&](int id) {
        wxWindow* button = page->GetBar()->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent ev(wxEVT_BUTTON, id);
        ev.SetEventObject(button);
        button->ProcessWindowEvent(ev);
    };
    auto net = [&] {
        return std::atof(page->GetReadout(drainsui::CDrainageFrame::IDC_NET).utf8_string().c_str());
    };
    press(drainsui::CDrainageFrame::IDC_VOLUME);
    const double unbalanced = net();
    EXPECT_LT(unbalanced, -100);  // a metre deep: mostly cut
    press(drainsui::CDrainageFrame::IDC_BALANCE);
    EXPECT_LT(std::fabs(net()), 0.05 * std::fabs(unbalanced)) << net();

    // Run with depth limits alone: the grade line follows the ground a
    // metre under it, a node every 10.
    drains::CDrain::Constraints c;
    c.designDist = 10;
    c.idealDepth = 1;
    c.useMinDepth = true;
    c.minDepth = 0.5;
    c.useMaxDepth = true;
    c.maxDepth = 3;
    c.useMinGrade = c.useMaxGrade = false;
    pane->ShowConstraints(c);
    auto run = [&] {
        wxCommandEvent ev(wxEVT_BUTTON, pane->GetRunButton()->GetId());
        ev.SetEventObject(pane->GetRunButton());
        pane->GetRunButton()->ProcessWindowEvent(ev);
        for (int i = 0; i < 100 && profile->IsDesignGoing(); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(300));
    };
    run();
    ASSERT_GT(d.m_GradeChainages.size(), 10u);
    EXPECT_DOUBLE_EQ(d.m_GradeChainages[1], 10);
    for (std::size_t i = 0; i < d.m_GradeChainages.size(); ++i)
        EXPECT_NEAR(d.m_GradeHeights[i], d.NaturalHeightAtChainage(d.m_GradeChainages[i]) - 1, 1e-6)
            << i;
    profile->OnUpdate(nullptr, nullptr);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(
        uitest::SaveWindowShot(page, "DrainProfile.designed", std::chrono::milliseconds(200)));
    ExpectHeightAxisAndClearGrades(profile, d.m_GradeChainages.size() - 1);

    // Deeper than the deepest allowed: no solution, the grade line kept.
    const std::vector<double> kept = d.m_GradeHeights;
    c.minDepth = 4;
    pane->ShowConstraints(c);
    m_prompt->Clear();
    run();
    EXPECT_TRUE(m_prompt->Saw("no optimal solution")) << m_prompt->LastText();
    EXPECT_EQ(d.m_GradeHeights, kept);

    // Closing the window stores the pane's rows into the drain.
    ASSERT_TRUE(frame->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(drainsui::DrainProfileViewOf(view->GetDocument()), nullptr);
    EXPECT_DOUBLE_EQ(d.GetConstraints().minDepth, 4);
    EXPECT_DOUBLE_EQ(d.GetConstraints().maxDepth, 3);
}

// The Drain Profile pane shows the drain of the job shown: another job's
// window brought to the front fills it from that job's current drain (and
// its edits go there), back again from the first; a renamed drain is
// named anew; with no job open it names no drain.
TEST_F(DrainPlanViewTest, TheDrainProfilePaneFollowsTheJobShownAndItsCurrentDrain)
{
    CBrantlowView* first = OpenSample();
    ASSERT_NE(first, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NO_FATAL_FAILURE(DrawDrain(first));
    drains::CDrains* firstDrains = drains::GetDrains(*first->GetJob());
    drains::CDrain::Constraints c = firstDrains->GetDrain(0).GetConstraints();
    c.useMinDepth = true;
    c.minDepth = 0.4;
    ASSERT_TRUE(firstDrains->SetDesignConstraints(c));
    ASSERT_TRUE(frame->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(400));
    auto* pane =
        dynamic_cast<drainsui::CDrainProfileParamsView*>(frame->GetPane(kit::kDrainProfilePane));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsShownOnScreen());
    auto row = [&](const char* caption) { return pane->GetRow(caption)->GetValueAsString(); };
    EXPECT_EQ(row("Name"), "drain1");
    EXPECT_EQ(row("Min Depth"), "0.400");

    CBrantlowView* second = OpenJobView(m_jobs.SampleJob("other.qrvdat"), 2);
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(DrawDrain(second));
    drains::CDrains* secondDrains = drains::GetDrains(*second->GetJob());
    ASSERT_TRUE(secondDrains->RenameDrain(0, "east ditch"));
    c.minDepth = 0.9;
    ASSERT_TRUE(secondDrains->SetDesignConstraints(c));
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(&frame->GetActiveJob()->GetJob(), second->GetJob());
    ASSERT_TRUE(pane->IsShownOnScreen());
    EXPECT_EQ(row("Name"), "east ditch");
    EXPECT_EQ(row("Min Depth"), "0.900");
    EXPECT_TRUE(
        uitest::SaveWindowShot(pane, "DrainProfile.paneOtherJob", std::chrono::milliseconds(100)));
    // An edit now is the shown drain's, not the first job's.
    pane->GetRow("Min Depth")->SetValueFromString("1.1");
    pane->ApplyToDrain();
    EXPECT_DOUBLE_EQ(secondDrains->GetDrain(0).GetConstraints().minDepth, 1.1);
    EXPECT_DOUBLE_EQ(firstDrains->GetDrain(0).GetConstraints().minDepth, 0.4);

    // The first job's plan in front again.
    CJobNotebook* jobs = frame->GetJobNotebook();
    const int page = jobs->GetPageIndex(first->GetFrame());
    ASSERT_NE(page, wxNOT_FOUND);
    jobs->SetSelection(static_cast<size_t>(page));
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(row("Name"), "drain1");
    EXPECT_EQ(row("Min Depth"), "0.400");
    ASSERT_TRUE(firstDrains->RenameDrain(0, "west ditch"));
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(row("Name"), "west ditch");

    // No job open: no drain named.
    ASSERT_TRUE(wxGetApp().GetDocManager()->CloseDocuments(true));
    uitest::Pump(std::chrono::milliseconds(300));
    if (pane->IsShownOnScreen()) {
        EXPECT_EQ(row("Name"), "");
    }
}

// The plan follows the drain profile's cursor: a cross on the plan at the
// drain's point under the cursor's chainage, moved with the cursor and left
// where it was when the cursor passes the drain's end.
TEST_F(DrainPlanViewTest, ThePlanMarksWhereOnTheDrainTheProfileCursorIs)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    drains::CDrains* drains = drains::GetDrains(*view->GetJob());
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    drains::CDrain& d = drains->GetDrain(0);
    ASSERT_TRUE(frame->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(400));
    drainsui::CKelvarodrainageView* profile = drainsui::DrainProfileViewOf(view->GetDocument());
    ASSERT_NE(profile, nullptr);
    wxWindow* w = profile->GetWindow();
    w->Update();
    uitest::Pump(std::chrono::milliseconds(200));
    const drains::ProfileScale& scale = profile->GetScale();
    const double length = d.StationDistances().back();

    // The cross's centre and half-size (10 pixels of the plan in world units).
    auto cross = [&](double& x, double& y, double& half) {
        const CTempLines& lines = view->m_tempLines;
        if (lines.GetCount() != 2) return false;
        double x1, y1, x2, y2;
        std::uint32_t colour, style, flag, kind;
        float opacity;
        lines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
        x = (x1 + x2) / 2;
        y = (y1 + y2) / 2;
        half = (x2 - x1) / 2;
        return kind == CTempLines::kWorldLine && y1 == y2;
    };
    const planview::WorldPoint a = view->GetViewConversion().ScreenToWorld(0, 0),
                               b = view->GetViewConversion().ScreenToWorld(10, 0);
    const double tenPixels = std::hypot(b.x - a.x, b.y - a.y);
    for (double f : {0.25, 0.6}) {
        SCOPED_TRACE(f);
        const int px = wxRound(scale.X(f * length));
        Mouse(w, wxEVT_MOTION, wxPoint(px, w->GetClientSize().y / 2), false);
        uitest::Pump(std::chrono::milliseconds(100));
        double ex = 0, ey = 0, x = 0, y = 0, half = 0;
        d.GetPointAtChainage(scale.Chainage(px), ex, ey);
        ASSERT_TRUE(cross(x, y, half));
        EXPECT_NEAR(x, ex, 1e-6);
        EXPECT_NEAR(y, ey, 1e-6);
        EXPECT_NEAR(half, tenPixels, 1e-6 * tenPixels);
    }
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "DrainPlan.profileCursor",
                                       std::chrono::milliseconds(200)));
    EXPECT_TRUE(uitest::SaveWindowShot(profile->GetDrainageFrame(), "DrainProfile.cursor",
                                       std::chrono::milliseconds(200)));

    // Past the drain's end there is no plan point: the cross stays.
    double x = 0, y = 0, half = 0;
    ASSERT_TRUE(cross(x, y, half));
    Mouse(w, wxEVT_MOTION, wxPoint(w->GetClientSize().x - 2, w->GetClientSize().y / 2), false);
    uitest::Pump(std::chrono::milliseconds(100));
    double x2 = 0, y2 = 0;
    ASSERT_TRUE(cross(x2, y2, half));
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
}

// The section profile window at a drain's station: the section centred on
// the drain with its design surface in the middle, Right moving a station;
// then at a line drawn on the plan, which Left moves 10 aside.
TEST_F(DrainPlanViewTest, TheSectionProfileShowsADrainStationAndAFreeLine)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    drains::CDrains* drains = drains::GetDrains(*view->GetJob());
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NO_FATAL_FAILURE(DrawDrain(view));
    drains->m_CurrentStation = 3;
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSectionFromDrain));
    ASSERT_TRUE(frame->RunCommand(kit::kDisplaySection));
    uitest::Pump(std::chrono::milliseconds(300));
    drainsui::CKelvaroprofileView* profile = nullptr;
    for (wxView* v : view->GetDocument()->GetViewsVector())
        if (auto* p = dynamic_cast<drainsui::CKelvaroprofileView*>(v)) profile = p;
    ASSERT_NE(profile, nullptr);
    profile->OnUpdate(nullptr, nullptr);
    const drains::SectionProfile& p = profile->GetProfile();
    ASSERT_EQ(p.distances.size(), 200u);
    EXPECT_LT(p.distances.front(), 0);
    std::size_t inDrain = 0;
    for (double h : p.drain) inDrain += drains::IsMissing(h) ? 0 : 1;
    EXPECT_GT(inDrain, 10u);
    EXPECT_EQ(drains::IsMissing(p.drain.front()), true);
    drainsui::CProfileFrame* page = profile->GetProfileFrame();
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(page->GetReadout(drainsui::CProfileFrame::IDC_SECTION), "3");
    EXPECT_TRUE(
        uitest::SaveWindowShot(page, "SectionProfile.drain", std::chrono::milliseconds(200)));
    page->OnLeftRight(1);
    EXPECT_EQ(kit::GetSectionLine().sectionNumber, 4);

    // A line drawn on the plan: no drain section; Left moves it 10 aside.
    planview::SectionLine& line = kit::GetSectionLine();
    const double x0 = view->GetJob()->m_points.GetMinX(), y0 = view->GetJob()->m_points.GetMinY();
    line.Clear();
    line.X = {x0 + 20, x0 + 220};
    line.Y = {y0 + 100, y0 + 100};
    page->OnLeftRight(-1);
    EXPECT_NEAR(line.Y[0], y0 + 110, 1e-9);
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_EQ(profile->GetProfile().distances.size(), 200u);
    EXPECT_DOUBLE_EQ(profile->GetProfile().distances.front(), 0);
    EXPECT_FALSE(drains::IsMissing(profile->GetProfile().natural[100]));

    // A bank alignment across the line is marked where it crosses.
    CBankAlignmentList* banks = hydrology::GetBanks(*view->GetJob());
    ASSERT_NE(banks, nullptr);
    banks->AddBank("bank", {x0 + 120, x0 + 120}, {y0, y0 + 300});
    view->GetDocument()->UpdateAllViews();
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_EQ(profile->GetProfile().bankDistances.size(), 1u);
    EXPECT_NEAR(profile->GetProfile().bankDistances[0], 100, 1e-6);
    EXPECT_FALSE(drains::IsMissing(profile->GetProfile().bankHeights[0]));
    EXPECT_TRUE(
        uitest::SaveWindowShot(page, "SectionProfile.free", std::chrono::milliseconds(200)));
}

}  // namespace
