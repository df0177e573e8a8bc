// Outlets and stops on the plan through the plan view's tool controller:
// laying them out with the Insert tools and the width question, marking
// and dragging nodes and edge points, selecting by the line, Delete and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

#include "hydrology/AlignmentPlanObjects.h"
#include "planview/DrawingPass.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "tests/support/HydrologyJobTest.h"

using planview::BuildViewTransform;
using planview::CPlanToolController;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldWindow;

namespace {

// Stands in for the view the tool controller talks to and only records what it is asked to do, so
// a test can check the status text, the erasing redraws, the overlay modes and the point changes
// after simulated mouse and key input.
struct RecordingHost : planview::IToolHost {
    void SetStatusText(const std::string& text) override { status = text; }
    // The conditional picks one of the two counters and the increment lands on that one alone, so
    // an erasing redraw is not counted in redraws as well.
    void Redraw(bool erase) override { ++(erase ? erasing : redraws); }
    void RedrawOverlay(int mode) override { overlays.push_back(mode); }
    void PointsChanged() override { ++pointChanges; }
    std::string status;
    int redraws = 0, erasing = 0, pointChanges = 0;
    std::vector<int> overlays;
};

// Drives the controller with world coordinates: they are turned into pixels through its own
// conversion and sent as mouse events, and the results are read back from the outlet and stop
// lists, the host and the recorded questions.
class OutletPlanToolsTest : public hydrotest::HydrologyJobTest {
protected:
    // The plan objects have to be registered before the controller is built: one made while they
    // are unregistered returns a null object for the outlets, as the last test on the lists shows.
    void SetUp() override
    {
        HydrologyJobTest::SetUp();
        hydrology::RegisterHydrologyPlanObjects();
        // Each question is recorded, then the next scripted answer is taken from the front of the
        // queue. With the queue empty, answer is left untouched and the call succeeds, so a
        // question repeated after a refused answer ends with the default width instead of being
        // refused again.
        hydrology::SetAnswerAsker([this](const std::string& question, std::string& answer) {
            m_questions.push_back(question);
            if (m_answers.empty()) return true;  // an empty answer
            const std::string a = m_answers.front();
            m_answers.pop_front();
            // "<cancel>" is a marker of this fixture, not an answer: it makes the asker return
            // false and is never passed on as text.
            if (a == "<cancel>") return false;
            answer = a;
            return true;
        });
        m_tools = std::make_unique<CPlanToolController>(*m_doc, m_temp, m_host);
        // 4 pixels a world unit.
        ViewConversion c;
        // The window spans 250 world units on 1000 pixels, so one pixel is 0.25 units. Positions
        // that went through the mouse are therefore compared within 0.3, while values set directly
        // are compared far more tightly.
        c.transform = BuildViewTransform(WorldWindow{-12.5, 237.5, -12.5, 237.5}, 1000.0f, 1000.0f);
        m_tools->SetConversion(c);
    }
    // The controller goes first, while the document, lines and host it was given still exist. The
    // asker captures this fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override
    {
        m_tools.reset();
        hydrology::SetAnswerAsker({});
        hydrology::UnregisterHydrologyPlanObjects();
        HydrologyJobTest::TearDown();
    }

    ScreenPoint Px(double x, double y) const { return m_tools->WorldToScreen(x, y); }
    // The button press is preceded by a move to the same pixel, so each press also runs the mouse
    // move handling once.
    void Press(double x, double y)
    {
        const ScreenPoint p = Px(x, y);
        m_tools->OnMouseMove(p.x, p.y);
        m_tools->OnLButtonDown(p.x, p.y);
    }
    void Release(double x, double y)
    {
        const ScreenPoint p = Px(x, y);
        m_tools->OnLButtonUp(p.x, p.y);
    }
    void Move(double x, double y)
    {
        const ScreenPoint p = Px(x, y);
        m_tools->OnMouseMove(p.x, p.y);
    }
    void Click(double x, double y)
    {
        Press(x, y);
        Release(x, y);
    }
    // Lays a line out with an Insert tool, pressing at each position, then Enter.
    void LayOut(bool& tool, const std::vector<std::pair<double, double>>& positions)
    {
        // The points of an earlier entry are dropped before the tool is armed, so each line starts
        // empty. The tool argument is a reference to one of the controller's own flags, which is
        // how a test can see it switched off after Enter.
        m_tools->ResetToolPoints();
        tool = true;
        for (auto [x, y] : positions) Click(x, y);
        m_tools->OnEnterKey();
    }
    // An outlet along (20,20) (120,20) (120,120), 10 to each side.
    CAllwayOutlet& AddOutlet()
    {
        Outlets().AddOutlet("main", {20, 120, 120}, {20, 20, 120}, 10.0, 0.0);
        // Returns the current outlet, so this relies on the list making a newly added outlet
        // current.
        return *Outlets().GetCurrent();
    }

    CTempLines m_temp;
    RecordingHost m_host;
    // Declared after the lines and the host it is built on, so it would also be destroyed before
    // them if TearDown had not already reset it.
    std::unique_ptr<CPlanToolController> m_tools;
    std::deque<std::string> m_answers;
    std::vector<std::string> m_questions;
};

TEST_F(OutletPlanToolsTest, TheOutletToolAsksTheWidthAndMakesAnOutletFromThePresses)
{
    LayOut(m_tools->m_toolInsertOutlet, {{10, 10}, {60, 10}, {60, 80}});
    ASSERT_EQ(Outlets().GetCount(), 1);
    // No answer was scripted, so the width of 50 checked below is the default offered in the
    // question.
    EXPECT_EQ(m_questions, (std::vector<std::string>{"Enter outlet width [50]?"}));
    // The entry's prompt goes with it.
    EXPECT_EQ(m_host.status, "");
    const CAllwayOutlet& o = Outlets().GetOutlet(0);
    EXPECT_EQ(o.name, "allwayoutlet");
    ASSERT_EQ(o.GetNodeCount(), 3);
    EXPECT_NEAR(o.nodes[1].x, 60, 0.3);
    EXPECT_NEAR(o.nodes[2].y, 80, 0.3);
    EXPECT_DOUBLE_EQ(o.defaultWidth, 50.0);
    EXPECT_DOUBLE_EQ(o.nodes[0].leftWidth, 50.0);
    EXPECT_FALSE(m_tools->m_toolInsertOutlet);
    EXPECT_TRUE(m_doc->IsModified());

    // A second one: the name is taken, so it gets the first free one.
    m_answers = {"12"};
    LayOut(m_tools->m_toolInsertOutlet, {{10, 100}, {80, 100}});
    ASSERT_EQ(Outlets().GetCount(), 2);
    EXPECT_EQ(Outlets().GetOutlet(1).name, "outlet1");
    EXPECT_DOUBLE_EQ(Outlets().GetOutlet(1).defaultWidth, 12.0);
    EXPECT_EQ(Outlets().GetCurrentIndex(), 1);
}

// One question and answer round for either tool. The unit is stored in the document and decides
// the default: 50 for an outlet and 30 for a stop with unit 0, 150 for an outlet with unit 1 and
// 100 for a stop with unit 4.
struct WidthCase {
    const char* name;
    bool outlet;
    int unit;
    const char* answer;
    const char* question;
    double width;   // < 0: nothing made
    int asked = 1;  // a refused answer is told and the question asked again
};

class OutletWidthTest : public OutletPlanToolsTest,
                        public ::testing::WithParamInterface<WidthCase> {};

TEST_P(OutletWidthTest, TheWidthAnswerGivesTheWidth)
{
    const WidthCase& w = GetParam();
    // The unit has to be set before the line is laid out, because the question with its default is
    // asked during that call.
    m_doc->m_nLengthUnit2 = w.unit;
    m_answers = {w.answer};
    LayOut(w.outlet ? m_tools->m_toolInsertOutlet : m_tools->m_toolInsertStop,
           {{10, 10}, {90, 10}});
    // Builds as many copies of the question as were expected, so both the count and the wording
    // are checked. For "0.5" that is two: the refused answer, then the empty one that gives 50.
    EXPECT_EQ(m_questions,
              (std::vector<std::string>(static_cast<std::size_t>(w.asked), w.question)));
    if (w.asked > 1) {
        EXPECT_EQ(m_prompt->LastText(), "The width must be a number of 1 or more.");
    }
    const int count = w.outlet ? Outlets().GetCount() : Stops().GetCount();
    if (w.width < 0) {
        EXPECT_EQ(count, 0);
        // Cancelling also has to put the tool away, not just leave the list empty.
        EXPECT_FALSE(w.outlet ? m_tools->m_toolInsertOutlet : m_tools->m_toolInsertStop);
        return;
    }
    ASSERT_EQ(count, 1);
    // Both branches are cast to the common base because the conditional needs one type, and the
    // checks below use only members of that base.
    const CAlignment& a = w.outlet ? static_cast<const CAlignment&>(Outlets().GetOutlet(0))
                                   : static_cast<const CAlignment&>(Stops().GetStop(0));
    EXPECT_DOUBLE_EQ(a.defaultWidth, w.width);
    EXPECT_DOUBLE_EQ(a.nodes[0].rightWidth, w.width);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OutletWidthTest,
    ::testing::Values(
        WidthCase{"OutletEmptyAnswerInMetres", true, 0, "", "Enter outlet width [50]?", 50},
        WidthCase{"OutletEmptyAnswerInFeet", true, 1, "  ", "Enter outlet width [150]?", 150},
        WidthCase{"OutletTypedWidth", true, 0, "22.5", "Enter outlet width [50]?", 22.5},
        WidthCase{"OutletWidthUnderOneIsAskedAgain", true, 0, "0.5", "Enter outlet width [50]?", 50,
                  2},
        WidthCase{"ANegativeOutletWidthIsAskedAgain", true, 0, "-20", "Enter outlet width [50]?",
                  50, 2},
        WidthCase{"OutletTextIsAskedAgain", true, 0, "wide", "Enter outlet width [50]?", 50, 2},
        WidthCase{"OutletCancelMakesNothing", true, 0, "<cancel>", "Enter outlet width [50]?", -1},
        WidthCase{"StopEmptyAnswerInMetres", false, 0, "", "Enter Stop Bank width [30]?", 30},
        WidthCase{"StopEmptyAnswerInFeet", false, 4, "", "Enter Stop Bank width [100]?", 100},
        WidthCase{"StopTypedWidth", false, 0, "8", "Enter Stop Bank width [30]?", 8},
        WidthCase{"StopCancelMakesNothing", false, 0, "<cancel>", "Enter Stop Bank width [30]?",
                  -1}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST_F(OutletPlanToolsTest, TheStopToolMakesAStopNamedAsGivenAndAStrayEnterMakesNothing)
{
    LayOut(m_tools->m_toolInsertStop, {{10, 10}, {60, 10}, {60, 80}});
    ASSERT_EQ(Stops().GetCount(), 1);
    EXPECT_EQ(Stops().GetStop(0).name, "allway");
    EXPECT_EQ(Stops().GetStop(0).GetNodeCount(), 3);
    // The stop tool is tested before the outlet tool when both are armed.
    m_tools->m_toolInsertOutlet = true;
    LayOut(m_tools->m_toolInsertStop, {{10, 100}, {90, 100}});
    EXPECT_EQ(Stops().GetCount(), 2);
    EXPECT_EQ(Outlets().GetCount(), 0);
    // Stops may share a name, unlike outlets, where the second one made by the tool becomes
    // "outlet1".
    EXPECT_EQ(Stops().GetStop(1).name, "allway");
    m_tools->OnEscape();
    // One press is no line: no question, no stop.
    m_questions.clear();
    LayOut(m_tools->m_toolInsertStop, {{10, 150}});
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(Stops().GetCount(), 2);
}

TEST_F(OutletPlanToolsTest, APressMarksANodeASecondStartsTheDragAndTheReleaseEndsIt)
{
    CAllwayOutlet& o = AddOutlet();
    // With no current outlet to begin with, the press itself has to make this one current.
    Outlets().SetCurrent(-1);
    Click(120, 20);
    EXPECT_EQ(Outlets().GetCurrentIndex(), 0);
    EXPECT_TRUE(o.nodes[1].selected);
    // Two separate states are checked here: selected on the node is the mark, while selectedNode
    // is the index being dragged and stays -1 until a second press on the marked node.
    EXPECT_EQ(o.selectedNode, -1);
    EXPECT_GE(m_host.erasing, 1);
    // Moving with the node only marked drags nothing.
    Move(150, 40);
    EXPECT_NEAR(o.nodes[1].x, 120, 1e-9);
    EXPECT_EQ(m_tools->m_dragMode, 0);

    Press(120, 20);
    EXPECT_EQ(o.selectedNode, 1);
    Move(125, 30);
    Move(130, 25);
    EXPECT_NEAR(o.nodes[1].x, 130, 0.3);
    EXPECT_NEAR(o.nodes[1].y, 25, 0.3);
    EXPECT_EQ(m_tools->m_dragMode, planview::kRedrawOutlets);
    ASSERT_FALSE(m_host.overlays.empty());
    EXPECT_EQ(m_host.overlays.back(), planview::kRedrawOutlets);
    EXPECT_TRUE(m_doc->IsModified());

    Release(130, 25);
    EXPECT_EQ(m_tools->m_dragMode, 0);
    // The end of a drag clears the whole selection.
    EXPECT_EQ(o.selectedNode, -1);
    EXPECT_FALSE(o.nodes[1].selected);
    const int moved = m_host.overlays.size();
    Move(160, 60);
    EXPECT_EQ(static_cast<int>(m_host.overlays.size()), moved);
    EXPECT_NEAR(o.nodes[1].x, 130, 0.3);
}

TEST_F(OutletPlanToolsTest, DraggingAnEdgePointChangesThatSidesWidth)
{
    CAllwayOutlet& o = AddOutlet();
    o.ResolveEdges();
    double ex = 0, ey = 0;
    // The first segment runs east: its left edge lies north.
    ASSERT_TRUE(o.GetLeftEdgePoint(0, ex, ey));
    EXPECT_NEAR(ey, 30, 1e-6);
    Click(ex, ey);
    EXPECT_TRUE(o.nodes[0].leftSelected);
    Press(ex, ey);
    Move(ex, ey + 5);
    // The node is at y = 20 and the edge point is dragged from 30 to 35, so the left width becomes
    // 35 - 20 = 15 and the right one keeps its 10.
    EXPECT_NEAR(o.nodes[0].leftWidth, 15, 0.3);
    EXPECT_DOUBLE_EQ(o.nodes[0].rightWidth, 10.0);
    Release(ex, ey + 5);
    EXPECT_EQ(o.selectedNode, -1);
}

TEST_F(OutletPlanToolsTest, ThePressOnTheLineSelectsTheOutletAndDeleteAsksBeforeRemovingIt)
{
    AddOutlet();
    Outlets().AddOutlet("side", {20, 20}, {60, 200}, 10.0, 0.0);
    Outlets().SetCurrent(1);
    Click(70, 20);  // on the first segment of "main", away from its nodes
    EXPECT_EQ(Outlets().GetCurrentIndex(), 0);
    EXPECT_TRUE(Outlets().IsCurrentSelected());
    EXPECT_FALSE(Outlets().GetOutlet(1).selected);

    m_prompt->Script(platform::Answer::No);
    m_tools->OnDeleteKey();
    EXPECT_TRUE(m_prompt->Saw("Do you want to delete outlet: main"));
    EXPECT_EQ(Outlets().GetCount(), 2);
    // Delete ends with Esc: the selection is gone.
    EXPECT_FALSE(Outlets().GetOutlet(0).selected);

    // The line has to be clicked again, because the refused delete cleared the selection too.
    Click(70, 20);
    m_prompt->Script(platform::Answer::Yes);
    m_tools->OnDeleteKey();
    ASSERT_EQ(Outlets().GetCount(), 1);
    EXPECT_EQ(Outlets().GetOutlet(0).name, "side");
    // The counter runs through the whole test, so 1 covers the refused and the accepted delete
    // together.
    EXPECT_EQ(m_host.pointChanges, 1);
}

TEST_F(OutletPlanToolsTest, DeleteRemovesTheMarkedNodesAfterAskingAndEscClearsTheMarks)
{
    CAllwayOutlet& o = AddOutlet();
    Click(120, 20);
    // The second click adds to the marks rather than replacing them, so the question speaks of 2
    // nodes and one of the three is left.
    Click(120, 120);
    EXPECT_TRUE(o.nodes[2].selected);
    m_prompt->Script(platform::Answer::Yes);
    m_tools->OnDeleteKey();
    EXPECT_TRUE(m_prompt->Saw("Do you wish to delete 2 allway stop alignment nodes"));
    ASSERT_EQ(o.GetNodeCount(), 1);
    // Only the nodes went: the outlet was not selected by its line.
    EXPECT_EQ(Outlets().GetCount(), 1);
    EXPECT_FALSE(m_prompt->Saw("Do you want to delete outlet"));

    CAllwayOutlet& other = AddOutlet();
    Click(20, 20);
    EXPECT_TRUE(other.nodes[0].selected);
    m_tools->OnEscape();
    EXPECT_FALSE(other.nodes[0].selected);
}

TEST_F(OutletPlanToolsTest, APressOverTwoOutletsMakesTheLaterCurrent)
{
    AddOutlet();
    Outlets().AddOutlet("copy", {20, 120, 120}, {20, 20, 120}, 10.0, 0.0);
    Outlets().SetCurrent(0);
    Click(120, 120);
    EXPECT_EQ(Outlets().GetCurrentIndex(), 1);
    EXPECT_TRUE(Outlets().GetOutlet(0).nodes[2].selected);
    EXPECT_TRUE(Outlets().GetOutlet(1).nodes[2].selected);
}

TEST_F(OutletPlanToolsTest, AStopIsDraggedInItsOwnModeAndDeletedWithoutAQuestion)
{
    Stops().AddStop("bank", {20, 120}, {50, 50}, 10.0);
    Stops().AddStop("other", {20, 120}, {150, 150}, 10.0);
    CAllwayStop& s = Stops().GetStop(0);
    Click(20, 50);
    EXPECT_EQ(Stops().GetCurrentIndex(), 0);
    Press(20, 50);
    Move(30, 60);
    EXPECT_NEAR(s.nodes[0].x, 30, 0.3);
    EXPECT_EQ(m_tools->m_dragMode, planview::kRedrawStops);
    EXPECT_EQ(m_host.overlays.back(), planview::kRedrawStops);
    Release(30, 60);
    EXPECT_EQ(m_tools->m_dragMode, 0);

    // The line test keeps the other stops' selected flags.
    Click(70, 150);
    // After the drag this stop runs from (30, 60) to (120, 50). At x = 75, halfway along, its line
    // is at y = 55, so the click hits it away from its nodes.
    Click(75, 55);
    EXPECT_EQ(Stops().GetCurrentIndex(), 0);
    EXPECT_TRUE(Stops().GetStop(1).selected);
    const std::size_t asked = m_prompt->QuestionCount();
    m_tools->OnDeleteKey();
    EXPECT_EQ(m_prompt->QuestionCount(), asked) << m_prompt->LastText();
    // Both stops are flagged as selected at this point, yet only the current one is removed;
    // "other" then moves down to index 0.
    ASSERT_EQ(Stops().GetCount(), 1);
    EXPECT_EQ(Stops().GetStop(0).name, "other");
    EXPECT_EQ(Stops().GetCurrentIndex(), 0);
}

TEST_F(OutletPlanToolsTest, WithoutTheListsThePressesReachNothing)
{
    // A controller of a job whose lists were never made stays usable.
    hydrology::UnregisterHydrologyPlanObjects();
    CPlanToolController bare(*m_doc, m_temp, m_host);
    EXPECT_EQ(bare.GetObjects(CPlanToolController::ObjectKind::Outlets), nullptr);
    // Registered again before the second controller is built, which also leaves things as TearDown
    // expects them.
    hydrology::RegisterHydrologyPlanObjects();
    CPlanToolController made(*m_doc, m_temp, m_host);
    EXPECT_NE(made.GetObjects(CPlanToolController::ObjectKind::Outlets), nullptr);
    EXPECT_NE(made.GetObjects(CPlanToolController::ObjectKind::Stops), nullptr);
    // The pixels below come from the fixture's controller, so this one needs the same conversion
    // for them to mean the same world position.
    made.SetConversion(m_tools->GetConversion());
    const ScreenPoint p = Px(50, 50);
    made.OnLButtonDown(p.x, p.y);
    made.OnMouseMove(p.x + 5, p.y);
    made.OnLButtonUp(p.x + 5, p.y);
    made.OnDeleteKey();
    EXPECT_EQ(Outlets().GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(OutletPlanToolsTest, AnOutletAlongALineAsksItsWidthAndNeedsTwoPositions)
{
    // A single position is turned down before the width is asked, so no question is recorded. The
    // result is otherwise the index of the new outlet, and -1 also stands for a cancelled
    // question.
    EXPECT_EQ(hydrology::CreateOutletAlongLine(*m_doc, {10}, {10}), -1);
    EXPECT_TRUE(m_questions.empty());
    m_answers = {"40"};
    EXPECT_EQ(hydrology::CreateOutletAlongLine(*m_doc, {10, 50, 90}, {10, 12, 30}), 0);
    EXPECT_EQ(m_questions, (std::vector<std::string>{"Enter outlet width [50]?"}));
    ASSERT_EQ(Outlets().GetCount(), 1);
    EXPECT_EQ(Outlets().GetOutlet(0).name, "allwayoutlet");
    EXPECT_DOUBLE_EQ(Outlets().GetOutlet(0).defaultWidth, 40.0);
    m_answers = {"<cancel>"};
    EXPECT_EQ(hydrology::CreateOutletAlongLine(*m_doc, {10, 50}, {60, 60}), -1);
    EXPECT_EQ(Outlets().GetCount(), 1);
}

}  // namespace
