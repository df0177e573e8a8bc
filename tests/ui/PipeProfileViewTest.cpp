// The pipe profile window and the Pipe Profile pane on the sample job under
// Xvfb: the profile of a designed pipe with its readouts, a node moved with
// the mouse, Add, Table and Raise, Run from the pane, and the pane's rows
// written back with unset values kept unset. Screenshots of each state.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/DrainProfilePane.h"
#include "drains/ui/ProfileDialogs.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/PropGridItems.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/ShellIds.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeJobDialogs.h"
#include "pipes/ui/PipeProfilePane.h"
#include "pipes/ui/PipeProfileView.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/UiTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using pipesui::CKelvaropipeView;
using pipesui::CPipeFrame;
using pipesui::CPipeProfileParamsView;

namespace pipeprofileviewtest {

class PipeProfileViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        pipes::RegisterPipeJobParts();
        drains::RegisterDrainJobPart();
        CMainFrame::RegisterPaneFactory(kit::kPipeProfilePane, pipesui::MakePipeProfilePane);
        CMainFrame::RegisterPaneFactory(kit::kDrainProfilePane, drainsui::MakeDrainProfilePane);
    }
    void AfterStartUp() override
    {
        pipesui::RegisterPipeCommands();
        drainsui::RegisterDrainCommands();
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
    }
    void BeforeShutDown() override
    {
        drainsui::SetDialogRunnerForTesting({});
        pipes::UnregisterPipePlanObjects();
        pipes::SetPipeDialogs({});
        CMainFrame::RegisterPaneFactory(kit::kPipeProfilePane, nullptr);
        CMainFrame::RegisterPaneFactory(kit::kDrainProfilePane, nullptr);
    }

    // The sample job with a main, a submain and laterals over it, designed
    // by Recalculate All.
    void OpenDesigned(int count)
    {
        m_view = OpenSample();
        ASSERT_NE(m_view, nullptr);
        m_view->PrepareTools();
        auto* objects = dynamic_cast<pipes::IPipePlanView*>(
            m_view->GetTools()->GetObjects(planview::CPlanToolController::ObjectKind::Pipes));
        ASSERT_NE(objects, nullptr);
        Network().SetView(objects);
        const CBrantlowDoc& job = *m_view->GetJob();
        pipetest::NetworkBox box;
        box.west = job.m_points.GetMinX() + 8;
        box.east = job.m_points.GetMaxX() - 8;
        box.south = job.m_points.GetMinY() + 8;
        box.north = job.m_points.GetMaxY() - 8;
        box.mainEast = false;
        pipetest::LayGradeNetwork(Network(), count, 1, box);
        ASSERT_TRUE(Frame()->RunCommand(pipesui::kCommandRecalculateAll));
        WaitForDesign();
        for (const auto& p : Network().pipes) ASSERT_TRUE(p->IsSolved()) << p->name;
        m_prompt->Clear();
    }
    void WaitForDesign()
    {
        for (int i = 0; i < 1200 && pipesui::IsPipeDesignBusy(Document()); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        ASSERT_FALSE(pipesui::IsPipeDesignBusy(Document()));
    }
    // The profile window of the current pipe opened from the ribbon.
    CKelvaropipeView* OpenProfile()
    {
        EXPECT_TRUE(Frame()->RunCommand(kit::kPipeProfile));
        uitest::Pump(std::chrono::milliseconds(400));
        for (wxView* v : Document().GetViewsVector())
            if (auto* p = dynamic_cast<CKelvaropipeView*>(v)) return p;
        return nullptr;
    }
    CPipeProfileParamsView* Pane()
    {
        return dynamic_cast<CPipeProfileParamsView*>(Frame()->GetPane(kit::kPipeProfilePane));
    }
    static CMainFrame* Frame() { return wxGetApp().GetMainFrame(); }
    CPipes& Network() { return *pipes::GetPipes(*m_view->GetJob()); }
    CBrantlowDocument& Document() { return *m_view->GetDocument(); }
    static void Press(wxWindow* bar, int id)
    {
        wxWindow* button = bar->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent ev(wxEVT_BUTTON, id);
        ev.SetEventObject(button);
        button->ProcessWindowEvent(ev);
    }
    static wxString Row(CPipeProfileParamsView* pane, const char* name)
    {
        wxPGProperty* p = pane->GetGrid()->GetPropertyByName(name);
        return p ? p->GetValueAsString() : wxString("<none>");
    }
    // How many pixels of the window's drawing have about the colour (lines are
    // smoothed at their edges).
    static int CountPixels(wxWindow* w, const wxColour& colour)
    {
        w->Refresh();
        w->Update();
        const wxImage image = uitest::ClientImage(w);
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (std::abs(image.GetRed(x, y) - colour.Red()) < 40 &&
                    std::abs(image.GetGreen(x, y) - colour.Green()) < 40 &&
                    std::abs(image.GetBlue(x, y) - colour.Blue()) < 40)
                    ++n;
        return n;
    }

    CBrantlowView* m_view = nullptr;
    std::function<int(wxDialog&)> m_onDialog;
    std::string m_answer;
    std::vector<std::string> m_asked;
};

TEST_F(PipeProfileViewTest, TheProfileOfAJoinedPipeWithItsReadouts)
{
    OpenDesigned(4);
    // The submain: a lateral joins it, and it joins the main.
    Network().currentIndex = 1;
    CPipe& sub = Network().GetPipe(1);
    ASSERT_EQ(sub.kind, CPipe::kSubmain);
    sub.maxHeightOn = false;
    sub.maxHeight = pipes::kNoValue;
    CKelvaropipeView* profile = OpenProfile();
    ASSERT_NE(profile, nullptr);
    CPipeFrame* page = profile->GetPipeFrame();
    wxWindow* w = profile->GetWindow();
    page->SetGrip(true);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(uitest::SaveWindowShot(page, "PipeProfile.opened", std::chrono::milliseconds(200)));

    // The pane shows the pipe: its name, the parent it joins with the
    // outlet held at the parent's height, and unset values empty.
    CPipeProfileParamsView* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsShownOnScreen());
    EXPECT_EQ(Row(pane, "Name"), wxString::FromUTF8(sub.name));
    EXPECT_EQ(Row(pane, "Joins To"), wxString::FromUTF8(Network().GetPipe(0).name));
    EXPECT_EQ(Row(pane, "PipeType"), "SubMain");
    EXPECT_EQ(Row(pane, "Max Height"), "");
    EXPECT_TRUE(sub.minHeightOn);
    EXPECT_EQ(Row(pane, "Min Height"), wxString::Format("%.3f", sub.minHeight));
    EXPECT_EQ(pane->GetRow("Outlet Ht"), pane->GetGrid()->GetPropertyByName("Min Height"));

    // The drawing: the ground in cyan, the ideal depth line in green, the
    // design in black.
    EXPECT_GT(CountPixels(w, wxColour(0, 255, 255)), 100);
    EXPECT_GT(CountPixels(w, wxColour(0, 255, 0)), 100);
    EXPECT_GT(CountPixels(w, *wxBLACK), 300);

    // Readouts at the middle of the pipe.
    const drains::ProfileScale& scale = profile->GetScale();
    const double c = sub.naturalChainages.back() / 2;
    const wxPoint at(wxRound(scale.X(c)), wxRound(scale.Y(sub.GetNaturalHeightAt(c))));
    Mouse(w, wxEVT_MOTION, at, false);
    const double x = std::atof(page->GetReadout(CPipeFrame::IDC_X).utf8_string().c_str());
    EXPECT_NEAR(x, c, (scale.c1 - scale.c0) / scale.width * 2);
    const double ground =
        std::atof(page->GetReadout(CPipeFrame::IDC_SURFACE).utf8_string().c_str());
    EXPECT_NEAR(ground, sub.GetNaturalHeightAt(x), 0.01);
    const double depth = std::atof(page->GetReadout(CPipeFrame::IDC_DEPTH).utf8_string().c_str());
    EXPECT_GE(depth, 0.3 - 0.01);
    EXPECT_LE(depth, 4.0 + 0.01);
    const double grade = std::atof(page->GetReadout(CPipeFrame::IDC_GRADE).utf8_string().c_str());
    EXPECT_LE(std::fabs(grade), 5.0 + 0.01);

    // The plan marks where on the pipe the cursor is: a cross of two world
    // lines centred on the pipe's point at the cursor's chainage.
    uitest::Pump(std::chrono::milliseconds(100));
    double ex = 0, ey = 0;
    ASSERT_TRUE(Network().GetCurrentPointAtChainage(scale.Chainage(at.x), ex, ey));
    const CTempLines& lines = m_view->m_tempLines;
    ASSERT_EQ(lines.GetCount(), 2);
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    lines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_EQ(kind, CTempLines::kWorldLine);
    EXPECT_NEAR((x1 + x2) / 2, ex, 1e-6);
    EXPECT_NEAR((y1 + y2) / 2, ey, 1e-6);

    // The second press of Profile closes the window; the Field pane returns.
    ASSERT_TRUE(Frame()->RunCommand(kit::kPipeProfile));
    uitest::Pump(std::chrono::milliseconds(300));
    for (wxView* v : Document().GetViewsVector())
        EXPECT_EQ(dynamic_cast<CKelvaropipeView*>(v), nullptr);
}

TEST_F(PipeProfileViewTest, MoveAddTableAndRaiseEditTheDesign)
{
    OpenDesigned(4);
    Network().currentIndex = 0;
    CPipe& main = Network().GetPipe(0);
    CKelvaropipeView* profile = OpenProfile();
    ASSERT_NE(profile, nullptr);
    CPipeFrame* page = profile->GetPipeFrame();
    wxWindow* w = profile->GetWindow();
    page->SetGrip(true);
    uitest::Pump(std::chrono::milliseconds(200));
    Document().Modify(false);

    // Move: the second node dragged 40 pixels up; Move ends at the release.
    Press(page->GetBar(), CPipeFrame::IDC_MOVE);
    EXPECT_TRUE(page->m_bMove);
    const drains::ProfileScale scale = profile->GetScale();
    ASSERT_GT(main.designHeights.size(), 2u);
    const double before = main.designHeights[1];
    const double chainage = main.designChainages[1];
    const wxPoint node(wxRound(scale.X(chainage)), wxRound(scale.Y(before)));
    Mouse(w, wxEVT_LEFT_DOWN, node, true);
    EXPECT_EQ(page->m_nPicked, 1);
    Mouse(w, wxEVT_MOTION, node - wxPoint(0, 40), true);
    Mouse(w, wxEVT_LEFT_UP, node - wxPoint(0, 40), false);
    const double rise = 40 * (scale.h1 - scale.h0) / (scale.height - 40);
    EXPECT_NEAR(main.designHeights[1] - before, rise, 0.05 * rise);
    EXPECT_NEAR(main.designChainages[1], chainage, (scale.c1 - scale.c0) / scale.width * 2);
    EXPECT_FALSE(page->m_bMove);
    EXPECT_EQ(page->m_nPicked, -1);
    EXPECT_TRUE(Document().IsModified());
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(page, "PipeProfile.moved", std::chrono::milliseconds(200)));

    // Add beyond the last node appends one.
    const std::size_t nodes = main.designChainages.size();
    Press(page->GetBar(), CPipeFrame::IDC_ADD);
    const drains::ProfileScale now = profile->GetScale();
    const wxPoint beyond(now.width - 21, wxRound(now.Y(main.designHeights.back())));
    Mouse(w, wxEVT_LEFT_DOWN, beyond, true);
    Mouse(w, wxEVT_LEFT_UP, beyond, false);
    ASSERT_EQ(main.designChainages.size(), nodes + 1);
    EXPECT_GT(main.designChainages.back(), main.designChainages[nodes - 1]);

    // Delete the node just added.
    Press(page->GetBar(), CPipeFrame::IDC_DELETE);
    const drains::ProfileScale del = profile->GetScale();
    const wxPoint added(wxRound(del.X(main.designChainages.back())),
                        wxRound(del.Y(main.designHeights.back())));
    Mouse(w, wxEVT_LEFT_DOWN, added, true);
    Mouse(w, wxEVT_LEFT_UP, added, false);
    EXPECT_EQ(main.designChainages.size(), nodes);

    // Table: the rows come as "%.3f" texts; a junk row is told and changes
    // nothing; good rows replace the design.
    std::vector<std::string> shown;
    m_onDialog = [&](wxDialog& d) {
        auto* table = dynamic_cast<drainsui::CProfileDesignTable*>(&d);
        if (!table) return wxID_CANCEL;
        shown = table->m_distances;
        table->m_distances = {"0", "junk"};
        table->m_heights = {"10", "9"};
        return wxID_OK;
    };
    const std::vector<double> kept = main.designHeights;
    Press(page->GetBar(), CPipeFrame::IDC_TABLE);
    ASSERT_EQ(shown.size(), nodes);
    EXPECT_EQ(shown[1], wxString::Format("%.3f", main.designChainages[1]).utf8_string());
    EXPECT_EQ(main.designHeights, kept);
    ASSERT_FALSE(m_prompt->Texts().empty());
    EXPECT_NE(m_prompt->LastText().find("Row 2"), std::string::npos);
    m_onDialog = [&](wxDialog& d) {
        auto* table = dynamic_cast<drainsui::CProfileDesignTable*>(&d);
        if (!table) return wxID_CANCEL;
        table->m_distances = {"0", "50", "100"};
        table->m_heights = {"100", "99.5", "99"};
        return wxID_OK;
    };
    Press(page->GetBar(), CPipeFrame::IDC_TABLE);
    EXPECT_EQ(main.designChainages, (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(main.designHeights, (std::vector<double>{100, 99.5, 99}));

    // Raise by -0.25 lowers every node.
    m_answer = "-0.25";
    Press(page->GetBar(), CPipeFrame::IDC_RAISE);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "Enter distance to raise (negative drops profile) ?");
    EXPECT_EQ(main.designHeights, (std::vector<double>{99.75, 99.25, 98.75}));
}

TEST_F(PipeProfileViewTest, RunFromThePaneAndItsRowsWrittenBack)
{
    OpenDesigned(4);
    // Run without a profile window is told.
    CPipeProfileParamsView* pane = Pane();
    ASSERT_NE(pane, nullptr);
    Press(pane, pane->GetRunButton()->GetId());
    ASSERT_FALSE(m_prompt->Texts().empty());
    EXPECT_EQ(m_prompt->LastText(), "Please display pipe profile pcreen.");

    // A lateral without a design, designed by Run.
    Network().currentIndex = 2;
    CPipe& lateral = Network().GetPipe(2);
    lateral.designChainages.clear();
    lateral.designHeights.clear();
    lateral.SetSolved(false);
    lateral.maxHeightOn = false;
    lateral.maxHeight = pipes::kNoValue;
    CKelvaropipeView* profile = OpenProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(uitest::SaveWindowShot(profile->GetPipeFrame(), "PipeProfile.beforeRun",
                                       std::chrono::milliseconds(200)));
    m_prompt->Clear();
    Press(pane, pane->GetRunButton()->GetId());
    EXPECT_TRUE(pipesui::IsPipeDesignBusy(Document()));
    WaitForDesign();
    EXPECT_TRUE(m_prompt->Texts().empty()) << m_prompt->LastText();
    EXPECT_TRUE(lateral.IsSolved());
    ASSERT_GT(lateral.designChainages.size(), 1u);
    // The outlet sits at or up to the offset above the parent's height there.
    std::string parent;
    const double outlet = Network().GetOutletHeight(lateral, parent);
    EXPECT_GE(lateral.designHeights.front(), outlet - 1e-6);
    EXPECT_LE(lateral.designHeights.front(), outlet + 0.5 + 1e-6);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(uitest::SaveWindowShot(profile->GetPipeFrame(), "PipeProfile.afterRun",
                                       std::chrono::milliseconds(200)));

    // An edit writes the whole grid: the unset max height stays unset, the
    // catch width and extra area (hectares) go in.
    pane->UpdateFromPipe();
    wxPropertyGrid* grid = pane->GetGrid();
    ASSERT_TRUE(grid->ChangePropertyValue("Catch Width", "7.5"));
    wxPropertyGridEvent changed(wxEVT_PG_CHANGED, grid->GetId());
    changed.SetProperty(grid->GetPropertyByName("Catch Width"));
    changed.SetEventObject(grid);
    grid->ProcessWindowEvent(changed);
    EXPECT_DOUBLE_EQ(lateral.GetCatchWidth(), 7.5);
    EXPECT_EQ(lateral.maxHeight, pipes::kNoValue);
    EXPECT_FALSE(lateral.maxHeightOn);
    EXPECT_DOUBLE_EQ(lateral.minDepth, 0.3);
    ASSERT_TRUE(grid->ChangePropertyValue("Catch Extra", "1.0"));
    changed.SetProperty(grid->GetPropertyByName("Catch Extra"));
    grid->ProcessWindowEvent(changed);
    EXPECT_DOUBLE_EQ(lateral.GetExtraArea(), 10000);
    // An emptied value is no value, not 0.
    grid->GetPropertyByName("Min Depth")->SetValueFromString("");
    pane->ApplyToPipe();
    EXPECT_EQ(lateral.minDepth, pipes::kNoValue);

    // Lock: the pipe is locked and Run leaves it as it is.
    pane->GetLockBox()->SetValue(true);
    wxCommandEvent lock(wxEVT_CHECKBOX, pane->GetLockBox()->GetId());
    lock.SetEventObject(pane->GetLockBox());
    pane->GetLockBox()->ProcessWindowEvent(lock);
    EXPECT_TRUE(lateral.IsLocked());
    const std::vector<double> kept = lateral.designHeights;
    m_prompt->Clear();
    Press(pane, pane->GetRunButton()->GetId());
    WaitForDesign();
    EXPECT_EQ(lateral.designHeights, kept);
    EXPECT_FALSE(m_prompt->Texts().empty());
}

// The pane and the profile window show one pipe, the network's current one,
// whatever makes another pipe current; Run designs the pipe both show.
TEST_F(PipeProfileViewTest, ThePaneAndTheProfileShowOnePipeAtEverySwitch)
{
    OpenDesigned(4);
    Network().currentIndex = 0;
    CKelvaropipeView* profile = OpenProfile();
    ASSERT_NE(profile, nullptr);
    CPipeProfileParamsView* pane = Pane();
    ASSERT_NE(pane, nullptr);
    auto same = [&](int index, const char* how) {
        uitest::Pump(std::chrono::milliseconds(300));
        const CPipe& p = Network().GetPipe(index);
        EXPECT_EQ(Network().currentIndex, index) << how;
        EXPECT_EQ(Row(pane, "Name"), wxString::FromUTF8(p.name)) << how;
        EXPECT_EQ(pane->GetShownSerial(), p.serial) << how;
        EXPECT_EQ(profile->GetDrawnSerial(), p.serial) << how;
    };
    same(0, "opened");
    // Made current by the network itself (the upstream sums move it).
    Network().GetUpstreamArea(2);
    same(2, "upstream area");
    // The diameter calculator's pipe list, and Calculate and Set All, which
    // leaves the last pipe current.
    {
        pipesui::CCalculatePipeDiameter calculator(*m_view->GetJob(), Frame());
        calculator.OnSelectPipe(1);
        same(1, "calculator");
        platform::ScopedPrompt quiet;
        calculator.OnCalculateAll();
        same(3, "calculate all");
    }
    // Set straight, as the plan's tools do.
    Network().currentIndex = 0;
    same(0, "set");

    // Run straight after a switch designs the new pipe with its own rows.
    CPipe& lateral = Network().GetPipe(2);
    lateral.idealDepth = 0.75;
    Network().GetPipe(0).idealDepth = 1.4;
    Network().currentIndex = 2;
    Press(pane, pane->GetRunButton()->GetId());
    EXPECT_EQ(pane->GetShownSerial(), lateral.serial);
    EXPECT_EQ(Row(pane, "Depth"), "0.750");
    WaitForDesign();
    EXPECT_DOUBLE_EQ(Network().GetPipe(0).idealDepth, 1.4);
    EXPECT_DOUBLE_EQ(lateral.idealDepth, 0.75);
    same(2, "run");
}

// The constraint, lock and reverse commands show the pipe pane with the
// current pipe afterwards.
TEST_F(PipeProfileViewTest, TheConstraintLockAndReverseCommandsShowThePipePane)
{
    OpenDesigned(4);
    Network().currentIndex = 1;
    Network().GetPipe(1).selected = true;
    const wxString name = wxString::FromUTF8(Network().GetPipe(1).name);
    struct Step {
        int command;
        bool locked;
    };
    const Step steps[] = {
        {33509, false},  // the selected pipes' constraints
        {33519, true},   // lock the selected
        {33520, false},  // unlock them
        {33500, false},  // every pipe's constraints
        {33521, true},   // lock all
        {33522, false},  // unlock all
        {pipesui::kCommandReverse, false},
    };
    for (const Step& step : steps) {
        Frame()->ShowPane(kit::kPointsPane);
        ASSERT_FALSE(Frame()->IsPaneShown(kit::kPipeProfilePane)) << step.command;
        ASSERT_TRUE(Frame()->RunCommand(step.command)) << step.command;
        uitest::Pump(std::chrono::milliseconds(100));
        EXPECT_TRUE(Frame()->IsPaneShown(kit::kPipeProfilePane)) << step.command;
        ASSERT_NE(Pane(), nullptr);
        EXPECT_EQ(Row(Pane(), "Name"), name) << step.command;
        EXPECT_EQ(Pane()->GetLockBox()->GetValue(), step.locked) << step.command;
        EXPECT_EQ(Network().GetPipe(1).IsLocked(), step.locked) << step.command;
    }
}

// With a drain's profile window open, the drain pane's Min Height row shows
// the current pipe's outlet height (its parent's design height where it
// joins), ticked, at every switch of pipe, and holds the pipe there; a pipe
// that joins none, or a locked one, leaves the drain's own row. The next
// write stores the shown height as the drain's minimum height.
TEST_F(PipeProfileViewTest, TheDrainPaneMinHeightIsTheCurrentPipesOutletAtEverySwitch)
{
    OpenDesigned(5);  // a main, a submain and three laterals
    CBrantlowDoc& job = *m_view->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_NE(drains, nullptr);
    // A drain drawn across the field with the mouse.
    wxWindow* w = m_view->GetWindow();
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
    ASSERT_TRUE(Frame()->RunCommand(drainsui::kCommandInsertDrain));
    for (auto [fx, fy] : {std::pair{0.2, 0.3}, {0.5, 0.35}, {0.75, 0.7}}) {
        const wxPoint p = At(m_view, x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy);
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(drains->GetCount(), 1);
    ASSERT_NE(drains->GetCurrent(), nullptr);
    // The drain's own minimum height: 5, switched off.
    drains::CDrain::Constraints own;
    ASSERT_TRUE(drains->GetDesignConstraints(own));
    own.useMinHeight = false;
    own.minHeight = 5;
    ASSERT_TRUE(drains->SetDesignConstraints(own));

    Network().currentIndex = 0;
    ASSERT_TRUE(Frame()->RunCommand(kit::kDrainProfile));
    uitest::Pump(std::chrono::milliseconds(400));
    auto* pane =
        dynamic_cast<drainsui::CDrainProfileParamsView*>(Frame()->GetPane(kit::kDrainProfilePane));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsShownOnScreen());
    auto* row = dynamic_cast<CPropertyGridTickBox*>(pane->GetRow("Min Height"));
    ASSERT_NE(row, nullptr);

    CPipe& locked = Network().GetPipe(4);
    locked.SetLocked(true);
    const double lockedHeight = locked.minHeight;
    for (int index : {0, 2, 1, 3, 0, 4, 2}) {
        Network().currentIndex = index;
        uitest::Pump(std::chrono::milliseconds(300));
        CPipe& p = Network().GetPipe(index);
        const std::string how = p.name;
        std::string parent;
        const double outlet = Network().GetOutletHeight(p, parent);
        if (index == 0 || index == 4) {
            EXPECT_EQ(row->GetValueAsString(), "5.000") << how;
            EXPECT_FALSE(row->m_bTicked) << how;
            if (index == 4) {
                EXPECT_FALSE(pipes::IsNoValue(outlet)) << how;
                EXPECT_EQ(p.minHeight, lockedHeight) << how;
            }
            continue;
        }
        ASSERT_FALSE(pipes::IsNoValue(outlet)) << how;
        EXPECT_EQ(row->GetValueAsString(), wxString::Format("%.3f", outlet)) << how;
        EXPECT_TRUE(row->m_bTicked) << how;
        EXPECT_TRUE(p.minHeightOn) << how;
        EXPECT_DOUBLE_EQ(p.minHeight, outlet) << how;
        EXPECT_EQ(p.GetJoinsTo(), parent) << how;
        // Switching alone writes nothing into the drain.
        drains::CDrain::Constraints now;
        ASSERT_TRUE(drains->GetDesignConstraints(now));
        EXPECT_FALSE(now.useMinHeight) << how;
        EXPECT_EQ(now.minHeight, 5) << how;
    }
    EXPECT_TRUE(uitest::SaveWindowShot(pane, "PipeProfile.drainPaneOutlet"));

    // The next write stores the lateral's outlet height in the drain.
    std::string parent;
    const double outlet = Network().GetOutletHeight(Network().GetPipe(2), parent);
    pane->ApplyToDrain();
    drains::CDrain::Constraints stored;
    ASSERT_TRUE(drains->GetDesignConstraints(stored));
    EXPECT_TRUE(stored.useMinHeight);
    EXPECT_NEAR(stored.minHeight, outlet, 0.0005);
}

}  // namespace pipeprofileviewtest
