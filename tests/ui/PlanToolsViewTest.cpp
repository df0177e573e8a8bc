// The plan view's mouse tools on a real plan window under Xvfb: a line drawn
// with the mouse on the sample job shows its length, bearing and grade in
// the status bar and on the plan, Esc clears it, Delete removes a selected
// point and the Points pane follows; every command of the view's map is
// either answered or shown disabled.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/PointsView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/ProgressStatusBar.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "surface/ui/SurfaceCommands.h"
#include "tests/support/TestNames.h"

using planview::WorldPoint;

namespace {

namespace fs = std::filesystem;

// Drives the plan window through synthetic mouse, key and menu-update events and checks what comes
// out on the other side. Each test opens the sample job first. The tool tests then start a tool by
// command, turn world positions into client pixels with At, send the events, and read the tool
// controller, the status bar, the scripted prompt or the painted pixels. Answers to prompts have
// to be scripted before the key or button that raises them. At gives whole pixels, so exact
// expected values are worked out from those pixels turned back to world positions.
class PlanToolsViewTest : public PlanSampleViewTest {
protected:
    // The motion comes first so the window has seen the pointer at p before the button goes down.
    // The last argument is true only for the press, the one event here during which the button
    // counts as held.
    static void Click(wxWindow* w, wxPoint p)
    {
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
};

TEST_F(PlanToolsViewTest, ALineDrawnWithTheMouseShowsLengthBearingAndGradeAndEscClearsIt)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    // The grade is read from surface heights under both ends of the line, so a sample with little
    // or no model stops here instead of failing later on status text.
    ASSERT_GT(surface::GetWorkingModel(job)->GetTriangleCount(), 100);
    wxWindow* w = view->GetWindow();
    // The line runs between the quarter points of the survey's width at its middle height. With x
    // from 1000 to 1400, x0 is (3000 + 1400) / 4 = 1100 and x1 is (1000 + 4200) / 4 = 1300. Both
    // ends share y, so the line runs due east.
    const double x0 = (job.m_points.GetMinX() * 3 + job.m_points.GetMaxX()) / 4;
    const double x1 = (job.m_points.GetMinX() + job.m_points.GetMaxX() * 3) / 4;
    const double y = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;

    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kMeasureLengthGrade));
    const wxPoint a = At(view, x0, y), b = At(view, x1, y);
    Mouse(w, wxEVT_MOTION, a, false);
    Mouse(w, wxEVT_LEFT_DOWN, a, true);
    // Ten moves with the button held make this a drag. Multiplying before dividing lets the last
    // step land exactly on b.x: for a width of 205 the steps are 20, 41 and so on up to 205. The
    // row stays at a.y because both ends have the same y.
    for (int i = 1; i <= 10; ++i)
        Mouse(w, wxEVT_MOTION, wxPoint(a.x + (b.x - a.x) * i / 10, a.y), true);
    Mouse(w, wxEVT_LEFT_UP, b, false);
    uitest::Pump(std::chrono::milliseconds(200));

    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_FALSE(tools->m_toolLengthGrade);  // the release ends the tool
    EXPECT_TRUE(tools->m_showLengthGrade);
    // What the status bar reads is the measure of the entered line.
    const WorldPoint s = view->ScreenToWorld(a.x, a.y), e = view->ScreenToWorld(b.x, b.y);
    // The heights are taken at s and e, the picked pixels turned back to world positions, because
    // that is all the tool can know of the line. Index 0 is the current surface and index 1 the
    // design.
    CSurfaceServices surfaces(job);
    const double z0[2] = {surfaces.CurrentHeightAt(s.x, s.y), surfaces.DesignHeightAt(s.x, s.y)};
    const double z1[2] = {surfaces.CurrentHeightAt(e.x, e.y), surfaces.DesignHeightAt(e.x, e.y)};
    const std::string text = Bar().GetMessageText();
    // Three decimals would show the difference between x1 - x0 and the length between the rounded
    // pixels, so the expected text uses the latter.
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", std::hypot(e.x - s.x, e.y - s.y));
    // A reverse search limited to position 0 can match only at the start, so this checks that the
    // text begins with the length.
    EXPECT_EQ(text.rfind(length, 0), 0u) << text;
    // A line pointing due east has a bearing of 90 degrees, counted clockwise from north.
    EXPECT_NE(text.find("90.0000 dms"), std::string::npos) << text;
    char grade[32];
    // Grade is rise over horizontal run in percent, signed from the first end to the second: a
    // rise of 1.5 over a run of 60 gives 2.500%, and a fall of the same size gives -2.500%.
    std::snprintf(grade, sizeof grade, "%.03f%%",
                  (z1[0] - z0[0]) * 100.0 / std::hypot(e.x - s.x, e.y - s.y));
    EXPECT_NE(text.find(grade), std::string::npos) << text;
    EXPECT_NE(text.find("no design grade"), std::string::npos) << text;
    // The cursor's readouts.
    EXPECT_EQ(Bar().GetPaneText(1).rfind("E:", 0), 0u);
    EXPECT_EQ(Bar().GetPaneText(2).rfind("N:", 0), 0u);
    EXPECT_EQ(Bar().GetPaneText(3).rfind("H:", 0), 0u);
    EXPECT_EQ(Bar().GetPaneText(5), "m");
    // The moves redrew overlays, not the whole plan.
    EXPECT_GT(view->GetOverlayPassCount(), 0);
    EXPECT_TRUE(uitest::SaveScreenshot("PlanTools.lengthGrade"));

    // Esc: no tool, no measure, no temporary line, an empty prompt line.
    Key(w, WXK_ESCAPE);
    uitest::Pump(std::chrono::milliseconds(100));
    // The measure outlives the tool. The release ended the tool but left this flag set, so Esc is
    // what clears it.
    EXPECT_FALSE(tools->m_showLengthGrade);
    EXPECT_EQ(view->m_tempLines.GetCount(), 0);
    EXPECT_EQ(Bar().GetMessageText(), "");
}

TEST_F(PlanToolsViewTest, TheAreaToolDrawsItsPolygonAndArea)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    const double cx = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double cy = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kMeasureAreaVolume));
    // The offsets are world units, giving a square of 100 by 100 around the middle of the survey.
    // The corners must go round the outline in order: swapping the last two would make a bow tie
    // whose two halves cancel to a shoelace area of 0.
    for (auto [dx, dy] :
         std::vector<std::pair<double, double>>{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}) {
        const wxPoint p = At(view, cx + dx, cy + dy);
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
    uitest::Pump(std::chrono::milliseconds(200));
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    // Four rounds of motion and click leave eight stored values, two per corner, so the number of
    // corners cannot be read straight from the size.
    EXPECT_EQ(tools->m_toolX.size(), 8u);
    // The expected text is built from the tool's own stored points before Enter, so it describes
    // the very polygon the prompt reports, pixel rounding included.
    const std::string area =
        planview::AreaText(planview::ShoelaceArea(tools->m_toolX, tools->m_toolY), 0);
    EXPECT_NE(area.find("Hectares"), std::string::npos);
    EXPECT_TRUE(uitest::SaveScreenshot("PlanTools.area"));
    // The prompt is raised and answered while the key event is being processed, which is why the
    // answer is queued first and Saw can be asked right after Key without pumping.
    m_prompt->Script(platform::Answer::Ok);
    Key(w, WXK_RETURN);
    EXPECT_TRUE(m_prompt->Saw(area));
    Key(w, WXK_ESCAPE);
    EXPECT_TRUE(tools->m_toolX.empty());
}

TEST_F(PlanToolsViewTest, DeleteRemovesASelectedPointAndThePointsPaneFollows)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    // The point nearest the middle, enclosed by a small points polygon.
    const double cx = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double cy = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    // FindNearest gives a record index, not a point number, and a negative result means nothing
    // was found. The selection holds record indexes too, so the two can be compared directly.
    const std::int32_t record = job.m_points.FindNearest(cx, cy);
    ASSERT_GE(record, 0);
    // The number is noted before the deletion, because it is later used to ask the database
    // whether the point is still there.
    const std::int32_t number = job.m_points.GetPointNumber(record);
    const double px = job.m_points.GetX(record), py = job.m_points.GetY(record);
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kPointsSelectPolygon));
    // A square two world units wide around the point, meant to hold that point alone. If a
    // neighbour fell inside as well, the check for a selection of exactly one would stop the test.
    for (auto [dx, dy] :
         std::vector<std::pair<double, double>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const wxPoint p = At(view, px + dx, py + dy);
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
    m_prompt->Script(platform::Answer::Ok);
    Key(w, WXK_RETURN);
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->m_selectedPointIndexes.size(), 1u);
    EXPECT_EQ(tools->m_selectedPointIndexes[0], record);

    // The Points pane shows the active job (as when its page is chosen).
    wxGetApp().GetMainFrame()->BindPointsPane(view->GetDocument());
    CPointsView* pane = wxGetApp().GetMainFrame()->GetPointsView();
    ASSERT_NE(pane, nullptr);
    CPointCug* grid = pane->GetGrid();
    // The grid is asked for the row instead of assuming that row and record index are equal. A
    // negative row means the record is not listed.
    const int row = grid->RowOfRecord(record);
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->GetTable()->GetValue(row, 0), wxString::Format("%d", number));

    // Each prompt needs its own answer: the earlier Ok went with closing the polygon, this one
    // goes with the deletion.
    m_prompt->Script(platform::Answer::Ok);
    Key(w, WXK_DELETE);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(m_prompt->Saw("Deleting 1 points."));
    // A negative result means no point carries this number any more.
    EXPECT_LT(job.m_points.FindPoint(number), 0);
    EXPECT_TRUE(job.IsModified());
    // The pane shows the record as deleted.
    EXPECT_NE(grid->GetTable()->GetValue(row, 0), wxString::Format("%d", number));
    // With the selection emptied, a second Delete has no stale record indexes to act on.
    EXPECT_TRUE(tools->m_selectedPointIndexes.empty());
}

// Showing the points table first must not redirect the Delete key. The key is sent to the plan
// window and has to remove what the polygon chose, which is checked for each number and by the
// count of remaining points.
TEST_F(PlanToolsViewTest, DeleteAfterThePointsTableWasShownRemovesThePolygonsPoints)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    // The user looked at the points table first: the Points pane is the
    // pane shown last.
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_TRUE(frame->RunCommand(kit::kPointsTable));
    uitest::Pump(std::chrono::milliseconds(100));
    // Counts records with a number above zero instead of using GetCount, so a record that stays in
    // the table without a number is not taken for a live point. Numbers 5, 0 and 7 count as two.
    auto live = [&job] {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < job.m_points.GetCount(); ++i)
            n += job.m_points.GetPointNumber(i) > 0 ? 1 : 0;
        return n;
    };
    const std::int32_t before = live();
    const double cx = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double cy = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    ASSERT_TRUE(frame->RunCommand(planview::cmd::kPointsSelectPolygon));
    // Half the side of the square, scaled to the job so that it takes in several points: a survey
    // 400 wide gives r = 20 and a square of 40 by 40.
    const double r = (job.m_points.GetMaxX() - job.m_points.GetMinX()) / 20;
    for (auto [dx, dy] :
         std::vector<std::pair<double, double>>{{-r, -r}, {r, -r}, {r, r}, {-r, r}}) {
        const wxPoint p = At(view, cx + dx, cy + dy);
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
    m_prompt->Script(platform::Answer::Ok);
    Key(w, WXK_RETURN);
    EXPECT_TRUE(m_prompt->Saw("Hit delete key to delete points - escape to cancel"));
    // The size is copied now because the deletion is expected to empty the selection, and both the
    // prompt text and the final count need it afterwards.
    const std::size_t chosen = view->GetTools()->m_selectedPointIndexes.size();
    ASSERT_GT(chosen, 2u);
    // Record indexes are turned into point numbers while the points still exist. After the
    // deletion the numbers are what FindPoint can be asked for.
    std::vector<std::int32_t> numbers;
    for (std::int32_t record : view->GetTools()->m_selectedPointIndexes)
        numbers.push_back(job.m_points.GetPointNumber(record));

    m_prompt->Script(platform::Answer::Ok);
    Key(w, WXK_DELETE);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(m_prompt->Saw("Deleting " + std::to_string(chosen) + " points."));
    for (std::int32_t number : numbers) EXPECT_LT(job.m_points.FindPoint(number), 0) << number;
    // An exact difference also catches points removed from outside the polygon, which the check by
    // number would not notice.
    EXPECT_EQ(live(), before - static_cast<std::int32_t>(chosen));
    EXPECT_TRUE(job.IsModified());
}

TEST_F(PlanToolsViewTest, TheContextMenuOpensWhereTheRightButtonWasReleased)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    wxWindow* w = view->GetWindow();
    std::vector<wxPoint> shownAt;
    // Collects the labels of both menus in the order shown, without mnemonics or accelerators, so
    // the first entry belongs to the first menu.
    std::vector<std::string> items;
    // The runner takes the place of the popup, which would otherwise wait for a user. It notes
    // where the menu was to open and what it held, and returns wxID_NONE so that no command is
    // chosen.
    CBrantlowView::SetContextMenuRunnerForTesting([&](wxMenu& menu, const wxPoint& at) {
        shownAt.push_back(at);
        for (const wxMenuItem* item : menu.GetMenuItems())
            items.push_back(item->GetItemLabelText().utf8_string());
        return wxID_NONE;
    });
    // Two different places, so a menu that opens at a fixed spot or at the previous position
    // fails.
    for (const wxPoint p : {wxPoint(420, 310), wxPoint(150, 90)}) {
        Mouse(w, wxEVT_MOTION, p, false);
        wxMouseEvent down(wxEVT_RIGHT_DOWN), up(wxEVT_RIGHT_UP);
        for (wxMouseEvent* e : {&down, &up}) {
            e->SetPosition(p);
            e->SetEventObject(w);
            w->ProcessWindowEvent(*e);
        }
    }
    // The runner holds references to the local vectors, so it is taken out before they go out of
    // scope and before the first assertion that can leave the test.
    CBrantlowView::SetContextMenuRunnerForTesting(nullptr);
    ASSERT_EQ(shownAt.size(), 2u);
    EXPECT_EQ(shownAt[0], wxPoint(420, 310));
    EXPECT_EQ(shownAt[1], wxPoint(150, 90));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "Delete Selected Points");
}

TEST_F(PlanToolsViewTest, EveryCommandOfTheMapIsAnsweredOrDisabled)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    for (const planview::PlanCommand& c : planview::PlanCommandMap()) {
        // Asks for the command's state the way wxWidgets does for menus and toolbars. If no
        // handler answers, GetSetEnabled stays false and the command counts as not enabled.
        wxUpdateUIEvent ev(c.id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        const bool enabled = ev.GetSetEnabled() && ev.GetEnabled();
        // A command can be answered in two places: by the view itself or by a handler in the
        // command registry.
        const bool handled = view->HandlesCommand(c.id) || kit::IsRegistered(c.id);
        if (enabled) {
            EXPECT_TRUE(handled) << c.id << " \"" << c.label << "\" is enabled with no handler";
        }
        // Each route makes its own promise. View commands must be handled by the view and be
        // enabled, while for the other three routes a claim by the view is either an error or not
        // looked at.
        switch (c.route) {
        case planview::CommandRoute::View:
            EXPECT_TRUE(view->HandlesCommand(c.id)) << c.id;
            EXPECT_TRUE(enabled) << c.id;
            break;
        // Only the presence of a handler is demanded here. Whether the command is enabled at this
        // moment is not judged for this route.
        case planview::CommandRoute::Registered:
            EXPECT_TRUE(kit::IsRegistered(c.id)) << c.id << " " << c.label;
            break;
        case planview::CommandRoute::Disabled:
            // Disabled until its subsystem registers a handler.
            EXPECT_FALSE(view->HandlesCommand(c.id)) << c.id;
            // Once a handler is registered the command may be enabled, so the disabled state is
            // required only while there is none.
            if (!kit::IsRegistered(c.id)) {
                EXPECT_FALSE(enabled) << c.id << " " << c.label << ": " << c.reason;
            }
            break;
        case planview::CommandRoute::Elsewhere:
            EXPECT_FALSE(view->HandlesCommand(c.id)) << c.id;
            break;
        }
    }
    // The frame's "Tablet Small" is not taken by the plan view.
    EXPECT_FALSE(view->HandlesCommand(planview::cmd::kTabletSmall));
    wxUpdateUIEvent tablet(planview::cmd::kTabletSmall);
    frame->ProcessWindowEvent(tablet);
    // Only checks that something reached through the frame has set the state, whether to on or to
    // off.
    EXPECT_TRUE(tablet.GetSetEnabled());
}

TEST_F(PlanToolsViewTest, ADisplaySwitchChangesTheNextPassAndShowsItsCheckMark)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // A command counts as checked only if a handler has set the mark and set it to true; an
    // unanswered event reads as unchecked.
    auto checked = [frame](int id) {
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return ev.GetSetChecked() && ev.GetChecked();
    };
    // Waits for the full pass counter to move, for at most 100 rounds of 20 ms, about two seconds.
    // Call it right after something that asks for a redraw: if no new pass comes, it returns the
    // layers of the previous one, and a comparison that expects a change then fails.
    auto nextPass = [view] {
        const int before = view->GetFullPassCount();
        for (int i = 0; i < 100 && view->GetFullPassCount() == before; ++i)
            uitest::Pump(std::chrono::milliseconds(20));
        return view->GetLastPassLayers();
    };
    auto has = [](const std::vector<planview::PlanLayer>& layers, planview::PlanLayer l) {
        return std::find(layers.begin(), layers.end(), l) != layers.end();
    };
    view->InvalidateScene();
    // The starting state is read from a fresh pass instead of assumed, so the test holds whether
    // the triangles begin shown or hidden.
    const bool trianglesBefore = has(nextPass(), planview::PlanLayer::Triangles);
    EXPECT_EQ(checked(32785), trianglesBefore);
    ASSERT_TRUE(view->RunViewCommand(32785));
    const std::vector<planview::PlanLayer> after = nextPass();
    EXPECT_NE(has(after, planview::PlanLayer::Triangles), trianglesBefore);
    EXPECT_NE(checked(32785), trianglesBefore);
    uitest::SaveScreenshot("plan-triangles-switched");
    // The label radio rule on the real commands.
    ASSERT_TRUE(view->RunViewCommand(32781));
    ASSERT_TRUE(view->RunViewCommand(32782));
    // The two label commands exclude each other, so choosing 32782 must take the mark away from
    // 32781. Independent switches could leave both checked.
    EXPECT_FALSE(checked(32781));
    EXPECT_TRUE(checked(32782));
    // The position format.
    EXPECT_TRUE(checked(33471));
    ASSERT_TRUE(view->RunViewCommand(33473));
    EXPECT_TRUE(checked(33473));
    EXPECT_FALSE(checked(33471));
    // The choice is also kept in the settings, as 2 for command 33473. The last argument is the
    // fallback, so a setting that was never written reads as 0 and fails.
    EXPECT_EQ(platform::CurrentSettings().GetInt("Options", "EastNorth", 0), 2);
}

}  // namespace

// ---- what the tools draw, as the plan window paints it
// ------------------------------------------------

namespace {

// The plan window's pixels as its paint draws them: the cached scene with
// the tools' lines and measures over it.
wxImage PlanPixels(CBrantlowView* view)
{
    // Lets pending events and redraws finish first, so that the picture does not show an older
    // scene.
    uitest::Pump(std::chrono::milliseconds(100));
    const wxSize size = view->GetWindow()->GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    {
        // The inner block ends the memory DC's life, which releases the bitmap before it is
        // converted to an image.
        wxMemoryDC mem(shot);
        // A new bitmap has undefined contents. Without the white fill, two pictures could differ
        // where nothing was drawn.
        mem.SetBackground(*wxWHITE_BRUSH);
        mem.Clear();
        view->OnDraw(&mem);
    }
    return shot.ConvertToImage();
}

// The share of the pixels along the segment a-b (client pixels; the first
// and last `skip` pixels left out) where the two pictures differ within a
// pixel either side: the share of the segment that was inked or wiped.
double ChangedAlong(const wxImage& before, const wxImage& after, wxPoint a, wxPoint b, int skip = 0)
{
    // The segment is sampled about once per pixel of its length. From (10,10) to (40,50) the
    // length is 50, so a skip of 4 leaves s from 4 to 46, or 43 samples, and s = 25 falls on
    // (25,30).
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    int looked = 0, changed = 0;
    for (int s = skip; s <= static_cast<int>(length) - skip; ++s) {
        // If both ends coincide the length is 0, and the guard avoids a division by zero by
        // sampling the start point.
        const double t = length > 0 ? s / length : 0.0;
        const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t));
        const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
        // The comparison reads one pixel to every side, so samples on the border or outside the
        // picture are left out of both counts.
        if (x < 1 || y < 1 || x + 1 >= after.GetWidth() || y + 1 >= after.GetHeight()) continue;
        ++looked;
        // One changed pixel in the 3 by 3 block is enough, since a drawn line may lie a pixel away
        // from the position rounded here.
        bool differs = false;
        for (int dy = -1; dy <= 1 && !differs; ++dy)
            for (int dx = -1; dx <= 1 && !differs; ++dx)
                differs = before.GetRed(x + dx, y + dy) != after.GetRed(x + dx, y + dy) ||
                          before.GetGreen(x + dx, y + dy) != after.GetGreen(x + dx, y + dy) ||
                          before.GetBlue(x + dx, y + dy) != after.GetBlue(x + dx, y + dy);
        changed += differs ? 1 : 0;
    }
    // If no sample was usable, the result is 0.0 and reads as unchanged.
    return looked ? static_cast<double>(changed) / looked : 0.0;
}

}  // namespace

TEST_F(PlanToolsViewTest, LengthGradeByTwoClicksDrawsTheLineAndItsMeasureEveryTime)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    const double minX = job.m_points.GetMinX(), maxX = job.m_points.GetMaxX();
    const double minY = job.m_points.GetMinY(), maxY = job.m_points.GetMaxY();
    // Two measures, one after the other, as a user tries the tool again.
    const std::pair<double, double> lines[2][2] = {
        {{minX + (maxX - minX) * 0.3, minY + (maxY - minY) * 0.4},
         {minX + (maxX - minX) * 0.7, minY + (maxY - minY) * 0.6}},
        {{minX + (maxX - minX) * 0.2, minY + (maxY - minY) * 0.7},
         {minX + (maxX - minX) * 0.6, minY + (maxY - minY) * 0.3}}};
    // The first line climbs to the right and the second falls. In a survey 1000 wide and 500 high
    // from the origin they run from (300,200) to (700,300) and from (200,350) to (600,150).
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0].first);
        ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kMeasureLengthGrade));
        const wxPoint a = At(view, line[0].first, line[0].second);
        const wxPoint b = At(view, line[1].first, line[1].second);
        // Taken after the tool has started but before the first click, so the differences that
        // follow come from drawing the line.
        const wxImage before = PlanPixels(view);
        Click(w, a);
        // Unlike a drag, these moves are sent with the button up. The fifth one lands exactly on
        // b, where the second click follows.
        for (int i = 1; i <= 5; ++i)
            Mouse(w, wxEVT_MOTION, wxPoint(a.x + (b.x - a.x) * i / 5, a.y + (b.y - a.y) * i / 5),
                  false);
        Click(w, b);
        const wxImage after = PlanPixels(view);
        planview::CPlanToolController* tools = view->GetTools();
        ASSERT_NE(tools, nullptr);
        EXPECT_FALSE(tools->m_toolLengthGrade) << "the second click ends the line";
        // The status line reads the measure of the line from a to b.
        const WorldPoint s = view->ScreenToWorld(a.x, a.y), e = view->ScreenToWorld(b.x, b.y);
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", std::hypot(e.x - s.x, e.y - s.y));
        EXPECT_EQ(Bar().GetMessageText().rfind(length, 0), 0u) << Bar().GetMessageText();
        EXPECT_NE(Bar().GetMessageText().find('%'), std::string::npos) << "a grade is shown";
        // The grade readouts beside it show whole.
        for (int pane : {7, 8}) {
            const wxString text = wxString::FromUTF8(Bar().GetPaneText(pane));
            EXPECT_FALSE(text.empty()) << pane;
            // The text needs four spare pixels to count as whole: one that is 56 pixels wide
            // requires a field of at least 60.
            EXPECT_LE(Bar().GetTextExtent(text).x + 4, Bar().FieldWidth(pane))
                << pane << ": " << text;
        }
        // The line is drawn from a to b, and nothing from the plan's corner
        // (looked for along the first third of the way to each end, clear
        // of the measure written beside the line).
        EXPECT_GT(ChangedAlong(before, after, a, b, 4), 0.9);
        // The outermost pixel whose neighbours all lie inside the picture, so ChangedAlong does
        // not skip it.
        const wxPoint corner(1, 1);
        // For an end at (301,151) the stretch looked at runs from (1,1) to (101,51). The small
        // allowance lets a few pixels change for other reasons, while a line along this path would
        // change nearly all of them.
        for (const wxPoint& end : {a, b})
            EXPECT_LT(ChangedAlong(before, after, corner, corner + (end - corner) / 3, 4), 0.05)
                << "a line from the corner to " << end.x << "," << end.y;
        // Comparing addresses picks out the first round; this works because the loop variable is a
        // reference into the array.
        if (&line == &lines[0]) EXPECT_TRUE(uitest::SaveScreenshot("PlanTools.lengthGradeClicks"));
        // Clears the measure so that the next round's first picture does not already contain this
        // line.
        Key(w, WXK_ESCAPE);
    }
}

TEST_F(PlanToolsViewTest, APointsPaneRowMarksItsPointWithoutALineFromThePlansCorner)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    CMainFrame* frame = wxGetApp().GetMainFrame();
    frame->BindPointsPane(view->GetDocument());
    CPointCug* grid = frame->GetPointsView()->GetGrid();
    ASSERT_GT(grid->GetNumberRows(), 40);
    // Puts the grid cursor on a known row first, so that the later move to the middle row is a
    // real change of cell.
    grid->SetGridCursor(0, 0);
    uitest::Pump(std::chrono::milliseconds(100));
    // Removes any mark left by selecting the first row, so it is missing from the first picture.
    Key(w, WXK_ESCAPE);
    const wxImage before = PlanPixels(view);
    // A row in the middle of the survey.
    const int row = grid->GetNumberRows() / 2;
    grid->SetGridCursor(row, 1);
    const wxImage after = PlanPixels(view);
    // Columns 1 and 2 hold the coordinates as text. They are read from the grid itself, so the
    // mark is compared with the row the user sees.
    const double x = std::strtod(grid->GetTable()->GetValue(row, 1).utf8_str(), nullptr);
    const double y = std::strtod(grid->GetTable()->GetValue(row, 2).utf8_str(), nullptr);
    const wxPoint p = At(view, x, y);
    // Guards against text that is not a coordinate, which strtod turns into 0. With x from 1000 to
    // 1400, a value must lie within 400 of 1200, so 0 fails.
    ASSERT_NEAR(x, (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2,
                job.m_points.GetMaxX() - job.m_points.GetMinX());
    // Marked where it lies: the hairs left and right of the point are inked ...
    const int ring = static_cast<int>(CTempLines::kPointerRing);
    // Looks at the stretch from one to two ring radii beside the point, outside the ring itself.
    // With a ring of 10 and the point at x = 300, this is 280 to 290 here and 310 to 320 on the
    // other side.
    EXPECT_GT(ChangedAlong(before, after, wxPoint(p.x - 2 * ring, p.y), wxPoint(p.x - ring, p.y)),
              0.8);
    EXPECT_GT(ChangedAlong(before, after, wxPoint(p.x + ring, p.y), wxPoint(p.x + 2 * ring, p.y)),
              0.8);
    // ... and no line runs to it from the plan's top-left corner.
    EXPECT_LT(ChangedAlong(before, after, wxPoint(1, 1), p, 3 * ring), 0.05);
    // The mark is kept as a temporary line, and a count of one shows that marks do not pile up
    // from row to row.
    EXPECT_EQ(view->m_tempLines.GetCount(), 1);
    EXPECT_TRUE(uitest::SaveScreenshot("PlanTools.pointsPaneMark"));
}

// One way of closing the polygon: a right click if rightButton is set, otherwise Enter. The name
// only labels the case in the test output.
struct PolygonEnd {
    const char* name;
    bool rightButton;
};

class PointsPolygonEndTest : public PlanToolsViewTest,
                             public testing::WithParamInterface<PolygonEnd> {};

TEST_P(PointsPolygonEndTest, TheCursorIsNoCornerOfTheChosenPolygon)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    wxWindow* w = view->GetWindow();
    // The right button has two jobs: with a polygon open it closes it, otherwise it opens the
    // context menu. Counting the menus shows that only the first happened.
    int menus = 0;
    CBrantlowView::SetContextMenuRunnerForTesting([&](wxMenu&, const wxPoint&) {
        ++menus;
        return wxID_NONE;
    });
    const double cx = (job.m_points.GetMinX() + job.m_points.GetMaxX()) / 2;
    const double cy = (job.m_points.GetMinY() + job.m_points.GetMaxY()) / 2;
    const double r = (job.m_points.GetMaxX() - job.m_points.GetMinX()) / 20;
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(planview::cmd::kPointsSelectPolygon));
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{-r, -r}, {r, -r}, {r, r}, {-r, r}})
        Click(w, At(view, cx + dx, cy + dy));
    // The mouse goes well east of the square before the polygon is closed.
    const wxPoint away = At(view, cx + 4 * r, cy);
    // Four one-pixel steps, from three pixels left of the target to exactly on it. The target lies
    // 4r east of the centre, which is 3r beyond the square's side.
    for (int i = 1; i <= 4; ++i) Mouse(w, wxEVT_MOTION, wxPoint(away.x - 4 + i, away.y), false);
    m_prompt->Script(platform::Answer::Ok);
    if (GetParam().rightButton) {
        wxMouseEvent down(wxEVT_RIGHT_DOWN), up(wxEVT_RIGHT_UP);
        for (wxMouseEvent* e : {&down, &up}) {
            e->SetPosition(away);
            e->SetEventObject(w);
            w->ProcessWindowEvent(*e);
        }
    } else {
        Key(w, WXK_RETURN);
    }
    CBrantlowView::SetContextMenuRunnerForTesting(nullptr);
    EXPECT_EQ(menus, 0) << "the context menu opened instead";
    EXPECT_TRUE(m_prompt->Saw("Hit delete key to delete points - escape to cancel"));
    const auto& chosen = view->GetTools()->m_selectedPointIndexes;
    // Needed for the check below to mean anything, since an empty selection would have no points
    // outside the square either.
    ASSERT_GT(chosen.size(), 2u);
    // Every chosen point lies in the square of the four clicks (a pixel's
    // slack at its sides).
    const double slack = view->ScreenToWorld(1, 0).x - view->ScreenToWorld(0, 0).x;
    // With cx = 1200, r = 20 and a pixel worth 0.5, a point at x = 1220.4 still counts as inside
    // and one at 1225 does not. A polygon stretched to the cursor would reach towards 1280.
    int outside = 0;
    for (std::int32_t record : chosen)
        if (std::fabs(job.m_points.GetX(record) - cx) > r + slack ||
            std::fabs(job.m_points.GetY(record) - cy) > r + slack)
            ++outside;
    EXPECT_EQ(outside, 0) << "points between the square and the cursor were chosen";
}

// Runs the same body once for each way of closing, so both must choose the same kind of selection.
INSTANTIATE_TEST_SUITE_P(Ends, PointsPolygonEndTest,
                         testing::Values(PolygonEnd{"Enter", false},
                                         PolygonEnd{"RightButton", true}),
                         [](const auto& info) {
                             return testnames::CaseName(info.index, info.param.name);
                         });
